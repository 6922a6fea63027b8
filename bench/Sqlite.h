// The SQLite side of the suite: an in-memory database per run, the equivalent schema and row
// triggers of each workload, and prepared statements run inside one transaction with recursive
// triggers on. A failing statement ends the program: a benchmark of a broken schema measures
// nothing.
#pragma once

#include <sqlite3.h>

#include <string>

namespace zorbench {

class Sqlite {
  public:
    Sqlite();
    ~Sqlite();
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    void exec(const std::string& sql);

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

      private:
        sqlite3* db_;
        sqlite3_stmt* statement_ = nullptr;
    };

  private:
    sqlite3* db_ = nullptr;
};

// The workloads' schemas and triggers; `triggers` false leaves the triggers out.
void sqliteBillItems(Sqlite& db, int items, int titles, bool triggers);
void sqliteTitleTree(Sqlite& db, int depth, int fanout, bool triggers);  // ids breadth-first
void sqliteMaterials(Sqlite& db, int groups, int rows, bool triggers);

}  // namespace zorbench
