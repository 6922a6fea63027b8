/*
 * Wraps the sqlite3 C API and builds the three databases of generated rows that the benchmarks
 * then update or add to. Each builder creates its tables, then the triggers if asked for, then
 * fills the rows in one transaction through prepared statements, bound and stepped once per row.
 * As the triggers come before the rows, an insert trigger already fires during the fill.
 * Statements borrow the connection's raw handle, so a Sqlite object must outlive every Statement
 * made on it.
 */
#include "Sqlite.h"

#include <cstdio>
#include <cstdlib>

namespace zorbench {

namespace {

// sqlite3_errmsg tells of the latest call on the connection, so this must run before any other
// call on it.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    std::fprintf(stderr, "sqlite: %s: %s\n", what.c_str(), sqlite3_errmsg(db));
    std::abort();
}

}  // namespace

Sqlite::Sqlite() {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) fail(db_, "open");
    // SQLite has this off by default, and a trigger then cannot fire itself: the title triggers
    // below would stop after one level.
    exec("PRAGMA recursive_triggers = ON");
}

Sqlite::~Sqlite() {
    // sqlite3_close refuses to close while a statement is not finalized, so all statements must be
    // gone by now.
    sqlite3_close(db_);
}

void Sqlite::exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", message ? message : "?");
        std::abort();
    }
}

Sqlite::Statement::Statement(Sqlite& db, const std::string& sql) : db_(db.db_) {
    // Compiles only the first statement of the text; text with several belongs in exec().
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) fail(db_, sql);
}

Sqlite::Statement::~Statement() {
    sqlite3_finalize(statement_);
}

Sqlite::Statement& Sqlite::Statement::bind(int index, double value) {
    sqlite3_bind_double(statement_, index, value);
    return *this;
}

// A plain int fits this overload and the double one equally well and does not compile, so callers
// pass or cast to long long.
Sqlite::Statement& Sqlite::Statement::bind(int index, long long value) {
    sqlite3_bind_int64(statement_, index, value);
    return *this;
}

Sqlite::Statement& Sqlite::Statement::bind(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once. Callers pass temporaries such as
    // std::to_string(t), while the binding lasts beyond the call.
    sqlite3_bind_text(statement_, index, value.c_str(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
    return *this;
}

void Sqlite::Statement::step() {
    int rc;
    while ((rc = sqlite3_step(statement_)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) fail(db_, "step");
    // Makes the statement ready to run again but keeps its bound values: a parameter not bound
    // anew repeats the last one.
    sqlite3_reset(statement_);
}

void sqliteBillItems(Sqlite& db, int items, int titles, bool triggers) {
    db.exec(
        "CREATE TABLE title(id INTEGER PRIMARY KEY, code TEXT, locked INT);"
        "CREATE TABLE item(id INTEGER PRIMARY KEY, pid INT, code TEXT, quantity REAL,"
        "  is_zero INT, guid TEXT);"
        "CREATE INDEX item_pid ON item(pid);");
    // Without the triggers, guid stays null and is_zero keeps the 0 it was inserted with, whatever
    // the quantity becomes.
    if (triggers)
        db.exec(
            // The zero flag follows the quantity; a flag already right is not written.
            "CREATE TRIGGER zero_flag AFTER UPDATE OF quantity ON item BEGIN"
            "  UPDATE item SET is_zero = (abs(NEW.quantity) <= 1e-12)"
            "  WHERE id = NEW.id AND is_zero IS NOT (abs(NEW.quantity) <= 1e-12); END;"
            // Every inserted item takes a fresh identifier.
            "CREATE TRIGGER fresh_guid AFTER INSERT ON item BEGIN"
            "  UPDATE item SET guid = hex(randomblob(16)) WHERE id = NEW.id; END;");
    db.exec("BEGIN");
    {
        Sqlite::Statement title(db, "INSERT INTO title(id, code, locked) VALUES (?1, ?2, 0)");
        for (long long t = 1; t <= titles; ++t) title.bind(1, t).bind(2, std::to_string(t)).step();
        Sqlite::Statement item(
            db, "INSERT INTO item(id, pid, code, quantity, is_zero) VALUES (?1, ?2, ?3, 1.0, 0)");
        // Deals the items out to the titles in turn: with 50 titles, i = 49 goes to title 50 and i
        // = 50 to title 1 again. With any items, titles must be at least 1.
        for (long long i = 0; i < items; ++i)
            item.bind(1, i + 1).bind(2, i % titles + 1).bind(3, "0101" + std::to_string(i)).step();
    }
    db.exec("COMMIT");
}

void sqliteTitleTree(Sqlite& db, int depth, int fanout, bool triggers) {
    db.exec(
        "CREATE TABLE title(id INTEGER PRIMARY KEY, pid INT, trade INT, locked INT);"
        "CREATE INDEX title_pid ON title(pid);");
    // Each trigger writes the column it watches, so it fires again for the next level down. A
    // child that already has the value is not written, and the push ends there even if titles
    // below it differ.
    if (triggers)
        db.exec(
            // A title's trade summary goes to the titles below, unless it is a top-level title.
            "CREATE TRIGGER trade_down AFTER UPDATE OF trade ON title WHEN NEW.pid IS NOT NULL"
            "  BEGIN UPDATE title SET trade = NEW.trade WHERE pid = NEW.id"
            "  AND trade IS NOT NEW.trade; END;"
            // A title's lock goes to the titles below.
            "CREATE TRIGGER lock_down AFTER UPDATE OF locked ON title BEGIN"
            "  UPDATE title SET locked = NEW.locked WHERE pid = NEW.id"
            "  AND locked IS NOT NEW.locked; END;");
    db.exec("BEGIN");
    {
        Sqlite::Statement add(db,
                              "INSERT INTO title(id, pid, trade, locked) VALUES (?1, ?2, 1, 0)");
        db.exec("INSERT INTO title(id, pid, trade, locked) VALUES (1, NULL, 1, 0)");
        // A level is the half-open id range from levelBegin to levelEnd. With fanout 6 the levels
        // are 1, 2 to 7, then 8 to 43, so the children of id p start at (p - 1) * 6 + 2. The
        // push-down benchmark finds subtrees by this numbering.
        long long next = 2, levelBegin = 1, levelEnd = 2;
        for (int d = 1; d <= depth; ++d) {
            for (long long p = levelBegin; p < levelEnd; ++p)
                for (int c = 0; c < fanout; ++c) add.bind(1, next++).bind(2, p).step();
            levelBegin = levelEnd;
            levelEnd = next;
        }
    }
    db.exec("COMMIT");
}

void sqliteMaterials(Sqlite& db, int groups, int rows, bool triggers) {
    db.exec(
        "CREATE TABLE resource(id INTEGER PRIMARY KEY, code TEXT, rate REAL, tax REAL,"
        "  source TEXT, locked INT);"
        "CREATE TABLE material(id INTEGER PRIMARY KEY, code TEXT);"
        "CREATE TABLE detail(id INTEGER PRIMARY KEY, mfe INT, res INT, factor REAL);"
        "CREATE INDEX detail_mfe ON detail(mfe);"
        "CREATE INDEX detail_res ON detail(res);"
        "CREATE TABLE busy(flag INT); INSERT INTO busy VALUES (0);");
    // UPDATE OF rate fires even where a locked row is given its own rate back, so without the flag
    // each row written would start the trigger again. The flag must be 0 again at the end, or
    // later edits would reach no other row.
    if (triggers)
        db.exec(
            // A market rate goes to the other resources of the group, scaled by the unit factors,
            // with the tax ratio and price source; a locked rate stays. The flag row keeps the
            // trigger's own writes from going round again.
            "CREATE TRIGGER rate_group AFTER UPDATE OF rate ON resource"
            "  WHEN (SELECT flag FROM busy) = 0 BEGIN"
            "  UPDATE busy SET flag = 1;"
            "  UPDATE resource SET"
            "    rate = CASE WHEN locked THEN rate ELSE NEW.rate"
            "      * (SELECT factor FROM detail WHERE res = NEW.id)"
            "      / (SELECT factor FROM detail WHERE res = resource.id) END,"
            "    tax = NEW.tax, source = NEW.source"
            "  WHERE id IN (SELECT res FROM detail WHERE mfe ="
            "    (SELECT mfe FROM detail WHERE res = NEW.id)) AND id <> NEW.id;"
            "  UPDATE busy SET flag = 0; END;");
    db.exec("BEGIN");
    {
        Sqlite::Statement material(db, "INSERT INTO material(id, code) VALUES (?1, ?2)");
        Sqlite::Statement resource(db,
                                   "INSERT INTO resource(id, code, rate, tax, source, locked)"
                                   " VALUES (?1, ?2, ?3, 0.09, 'info', ?4)");
        // ?1 is both the id and res, which gives each resource exactly one detail row; the
        // trigger's subqueries count on that.
        Sqlite::Statement detail(
            db, "INSERT INTO detail(id, mfe, res, factor) VALUES (?1, ?2, ?1, ?3)");
        // Runs on across the groups: with 10 rows the third group has ids 21 to 30. The rate
        // benchmark finds the first resource of each group this way.
        long long id = 1;
        for (long long g = 1; g <= groups; ++g) {
            material.bind(1, g).bind(2, "M" + std::to_string(g)).step();
            for (int r = 0; r < rows; ++r, ++id) {
                // Odd rows get factor 1000 and rate 4000, even ones 1 and 4. Only the last row of
                // a group is locked, so the first, whose rate is edited, is locked only when rows
                // is 1.
                const bool big = r % 2 == 1;
                resource.bind(1, id)
                    .bind(2, "C" + std::to_string(id))
                    .bind(3, big ? 4000.0 : 4.0)
                    .bind(4, static_cast<long long>(r == rows - 1))
                    .step();
                detail.bind(1, id).bind(2, g).bind(3, big ? 1000.0 : 1.0).step();
            }
        }
    }
    db.exec("COMMIT");
}

}  // namespace zorbench
