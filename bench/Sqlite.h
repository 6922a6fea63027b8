// The SQLite side of the suite: an in-memory database per run, each workload's schema with its
// rules written as a SQLite user writes them (a generated column, a column default, a trigger
// with a WHEN clause, recursive triggers only where a rule goes down a tree), and prepared
// statements. A failing statement ends the program: a benchmark of a broken schema measures
// nothing.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

namespace zorbench {

class Sqlite {
  public:
    Sqlite();
    ~Sqlite();
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    // Runs SQL text, parsing included (several statements may follow one another).
    void exec(const std::string& sql);
    // The first column of the first row of a query, as an integer (0 without a row).
    long long queryInteger(const std::string& sql);

    // One prepared statement; bind, step() runs it to the end and resets it.
    class Statement {
      public:
        Statement(Sqlite& db, const std::string& sql);
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        Statement& bind(int index, double value);
        Statement& bind(int index, long long value);
        Statement& bind(int index, const std::string& value);
        void step();
        long long firstInteger();  // runs a query: its first row's first column, or 0

      private:
        sqlite3* db_;
        sqlite3_stmt* statement_ = nullptr;
    };

    // An edit's transaction, as prepared statements: the journal as our edits keep it.
    void begin() { begin_->step(); }
    void commit() { commit_->step(); }

  private:
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statement> begin_, commit_;  // prepared once the database is open
};

// The rules of the workloads' schemas, as a set of bits; a schema creates those of its own
// tables and ignores the others.
enum SqliteRule : unsigned {
    kZeroFlag = 1,    // bill items: the zero flag follows the quantity (a generated column)
    kFreshId = 2,     // bill items: an inserted item takes a fresh identifier (a default)
    kTradeDown = 4,   // titles: a trade summary goes to the titles below (a trigger)
    kLockDown = 8,    // titles: a lock goes to the titles below (a trigger)
    kRateGroup = 16,  // materials: a market rate goes to its group (a trigger)
    kAllRules = ~0u,
};

void sqliteBillItems(Sqlite& db, int items, int titles, unsigned rules);
void sqliteTitleTree(Sqlite& db, int depth, int fanout, unsigned rules);  // ids breadth-first
void sqliteMaterials(Sqlite& db, int groups, int rows, unsigned rules);

}  // namespace zorbench
