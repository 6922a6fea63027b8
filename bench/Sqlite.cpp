/*
 * Opens a database in memory, keeps compiled statements for reuse, and fills it with one of three
 * schemas: bill items, a tree of titles, or materials with their resources. Each fill function
 * creates its tables and the chosen rules through exec, then inserts rows with bound statements
 * inside one transaction. It needs a fresh database, since creating a table that exists already
 * aborts the program. Row ids are computed, so callers can address a row without a query.
 */
#include "Sqlite.h"

#include <cstdio>
#include <cstdlib>

namespace zorbench {

namespace {

// sqlite3_errmsg describes the latest call on the connection, so call this before any other call
// on it. The abort runs no destructors.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    std::fprintf(stderr, "sqlite: %s: %s\n", what.c_str(), sqlite3_errmsg(db));
    std::abort();
}

}  // namespace

Sqlite::Sqlite() {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) fail(db_, "open");
    begin_ = std::make_unique<Statement>(*this, "BEGIN");
    commit_ = std::make_unique<Statement>(*this, "COMMIT");
}

Sqlite::~Sqlite() {
    // Finalized before the close: sqlite3_close refuses with SQLITE_BUSY while a prepared
    // statement remains. For the same reason a caller's own Statement must be destroyed before its
    // Sqlite.
    begin_.reset();
    commit_.reset();
    sqlite3_close(db_);
}

void Sqlite::exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", message ? message : "?");
        std::abort();
    }
}

long long Sqlite::queryInteger(const std::string& sql) {
    Statement query(*this, sql);
    return query.firstInteger();
}

Sqlite::Statement::Statement(Sqlite& db, const std::string& sql) : db_(db.db_) {
    // With no tail pointer passed, only the first statement of the text is compiled; text with
    // several belongs in exec.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) fail(db_, sql);
}

Sqlite::Statement::~Statement() {
    sqlite3_finalize(statement_);
}

Sqlite::Statement& Sqlite::Statement::bind(int index, double value) {
    sqlite3_bind_double(statement_, index, value);
    return *this;
}

// A plain int or bool argument is ambiguous between this overload and the double one, so callers
// pass a long long or cast to it.
Sqlite::Statement& Sqlite::Statement::bind(int index, long long value) {
    sqlite3_bind_int64(statement_, index, value);
    return *this;
}

Sqlite::Statement& Sqlite::Statement::bind(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, because the binding outlives temporaries such
    // as std::to_string(t).
    sqlite3_bind_text(statement_, index, value.c_str(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
    return *this;
}

void Sqlite::Statement::step() {
    int rc;
    while ((rc = sqlite3_step(statement_)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) fail(db_, "step");
    // Without the reset the next bind would be refused. Bound values survive it, so a parameter
    // not bound again keeps its last value.
    sqlite3_reset(statement_);
}

long long Sqlite::Statement::firstInteger() {
    const int rc = sqlite3_step(statement_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(db_, "query");
    // A NULL in the first column also reads as 0, just like a missing row.
    const long long value = rc == SQLITE_ROW ? sqlite3_column_int64(statement_, 0) : 0;
    sqlite3_reset(statement_);
    return value;
}

void sqliteBillItems(Sqlite& db, int items, int titles, unsigned rules) {
    // The zero flag is a stored generated column, as the platform stores the flag; a fresh
    // identifier is the column's default.
    const std::string zero = (rules & kZeroFlag)
                                 ? "is_zero INT GENERATED ALWAYS AS (abs(quantity) <= 1e-12) STORED"
                                 : "is_zero INT";
    const std::string guid =
        (rules & kFreshId) ? "guid TEXT DEFAULT (hex(randomblob(16)))" : "guid TEXT";
    db.exec(
        "CREATE TABLE title(id INTEGER PRIMARY KEY, code TEXT, locked INT);"
        "CREATE TABLE item(id INTEGER PRIMARY KEY, pid INT, code TEXT, quantity REAL, " +
        zero + ", " + guid +
        ");"
        "CREATE INDEX item_pid ON item(pid);");
    // One transaction for the whole fill spares a separate implicit one per insert.
    db.begin();
    {
        Sqlite::Statement title(db, "INSERT INTO title(id, code, locked) VALUES (?1, ?2, 0)");
        for (long long t = 1; t <= titles; ++t) title.bind(1, t).bind(2, std::to_string(t)).step();
        // is_zero and guid are left out: a generated column cannot be written, and a default
        // applies only to an omitted column. Without their rules both stay NULL.
        Sqlite::Statement item(
            db, "INSERT INTO item(id, pid, code, quantity) VALUES (?1, ?2, ?3, 1.0)");
        // Items go round the titles, so titles must be at least 1 when there are items. With 2
        // titles, i = 3 gives id 4, pid 2 and code 01013.
        for (long long i = 0; i < items; ++i)
            item.bind(1, i + 1).bind(2, i % titles + 1).bind(3, "0101" + std::to_string(i)).step();
    }
    db.commit();
}

void sqliteTitleTree(Sqlite& db, int depth, int fanout, unsigned rules) {
    db.exec(
        "CREATE TABLE title(id INTEGER PRIMARY KEY, pid INT, trade INT, locked INT);"
        "CREATE INDEX title_pid ON title(pid);");
    // Both rules go down a tree: each level's update sets off the next.
    if (rules & (kTradeDown | kLockDown)) db.exec("PRAGMA recursive_triggers = ON");
    if (rules & kTradeDown)
        // A title's trade summary goes to the titles below, unless it is a top-level title.
        db.exec(
            "CREATE TRIGGER trade_down AFTER UPDATE OF trade ON title"
            "  WHEN NEW.pid IS NOT NULL AND NEW.trade IS NOT OLD.trade"
            "  BEGIN UPDATE title SET trade = NEW.trade WHERE pid = NEW.id; END;");
    // Unlike the trade rule, this one also starts from the top-level title. A title that already
    // has the new value ends the cascade there, and the titles below it are not visited.
    if (rules & kLockDown)
        db.exec(
            "CREATE TRIGGER lock_down AFTER UPDATE OF locked ON title"
            "  WHEN NEW.locked IS NOT OLD.locked"
            "  BEGIN UPDATE title SET locked = NEW.locked WHERE pid = NEW.id; END;");
    db.begin();
    {
        Sqlite::Statement add(db,
                              "INSERT INTO title(id, pid, trade, locked) VALUES (?1, ?2, 1, 0)");
        db.exec("INSERT INTO title(id, pid, trade, locked) VALUES (1, NULL, 1, 0)");
        // Ids from levelBegin up to, but not including, levelEnd are the parents being expanded.
        // With depth 2 and fanout 3, title 1 gets 2 to 4, and those get 5 to 13. Callers compute
        // child ids from this numbering.
        long long next = 2, levelBegin = 1, levelEnd = 2;
        for (int d = 1; d <= depth; ++d) {
            for (long long p = levelBegin; p < levelEnd; ++p)
                for (int c = 0; c < fanout; ++c) add.bind(1, next++).bind(2, p).step();
            levelBegin = levelEnd;
            levelEnd = next;
        }
    }
    db.commit();
}

void sqliteMaterials(Sqlite& db, int groups, int rows, unsigned rules) {
    db.exec(
        "CREATE TABLE resource(id INTEGER PRIMARY KEY, code TEXT, rate REAL, tax REAL,"
        "  source TEXT, locked INT);"
        "CREATE TABLE material(id INTEGER PRIMARY KEY, code TEXT);"
        "CREATE TABLE detail(id INTEGER PRIMARY KEY, mfe INT, res INT, factor REAL);"
        "CREATE INDEX detail_mfe ON detail(mfe);"
        "CREATE INDEX detail_res ON detail(res);");
    // Tax and source are overwritten even on a locked resource; only its rate is kept. With equal
    // factors the rate passes unchanged: 5 * 1 / 1 = 5.
    if (rules & kRateGroup)
        // A market rate goes to the other resources of the group, scaled by the unit factors,
        // with the tax ratio and price source; a locked rate stays. Recursive triggers are off,
        // so the trigger's own writes do not set it off again.
        db.exec(
            "CREATE TRIGGER rate_group AFTER UPDATE OF rate ON resource"
            "  WHEN NEW.rate IS NOT OLD.rate BEGIN"
            "  UPDATE resource SET"
            "    rate = CASE WHEN locked THEN rate ELSE NEW.rate"
            "      * (SELECT factor FROM detail WHERE res = NEW.id)"
            "      / (SELECT factor FROM detail WHERE res = resource.id) END,"
            "    tax = NEW.tax, source = NEW.source"
            "  WHERE id IN (SELECT res FROM detail WHERE mfe ="
            "    (SELECT mfe FROM detail WHERE res = NEW.id)) AND id <> NEW.id; END;");
    db.begin();
    {
        Sqlite::Statement material(db, "INSERT INTO material(id, code) VALUES (?1, ?2)");
        Sqlite::Statement resource(db,
                                   "INSERT INTO resource(id, code, rate, tax, source, locked)"
                                   " VALUES (?1, ?2, ?3, 0.09, 'info', ?4)");
        // ?1 serves as both id and res, giving each resource exactly one detail row, so the
        // trigger's factor subqueries have a single match.
        Sqlite::Statement detail(
            db, "INSERT INTO detail(id, mfe, res, factor) VALUES (?1, ?2, ?1, ?3)");
        // Ids run on across groups: with 10 rows, group 2 holds 11 to 20. Callers find a group's
        // first and third rows by this arithmetic.
        long long id = 1;
        for (long long g = 1; g <= groups; ++g) {
            material.bind(1, g).bind(2, "M" + std::to_string(g)).step();
            for (int r = 0; r < rows; ++r, ++id) {
                const bool big = r % 2 == 1;
                // The last row of each group is locked, so the trigger meets a rate it must keep.
                resource.bind(1, id)
                    .bind(2, "C" + std::to_string(id))
                    .bind(3, big ? 4000.0 : 4.0)
                    .bind(4, static_cast<long long>(r == rows - 1))
                    .step();
                detail.bind(1, id).bind(2, g).bind(3, big ? 1000.0 : 1.0).step();
            }
        }
    }
    db.commit();
}

}  // namespace zorbench
