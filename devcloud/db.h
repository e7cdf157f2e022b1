// A thin RAII layer over SQLite. Every value reaches SQL through a bound parameter.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace dc {

struct DbError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using DbValue = std::variant<std::nullptr_t, int64_t, std::string>;

class Stmt {
 public:
  explicit Stmt(sqlite3_stmt* s) : s_(s) {}
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt() { sqlite3_reset(s_); sqlite3_clear_bindings(s_); }

  Stmt& bind(int i, const DbValue& v);
  Stmt& bindAll(const std::vector<DbValue>& vs);
  bool step();  // true while a row is available
  std::string text(int col) const;
  int64_t integer(int col) const;
  bool isNull(int col) const;

 private:
  sqlite3_stmt* s_;
  sqlite3* db() const { return sqlite3_db_handle(s_); }
};

class Db {
 public:
  // path "" opens a private in-memory database.
  explicit Db(const std::string& path);
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  ~Db();

  void exec(const std::string& sql);
  // Statements are prepared once and kept; a Stmt resets itself when it goes out of scope.
  Stmt prepare(const std::string& sql);
  void run(const std::string& sql, const std::vector<DbValue>& args);
  std::optional<std::string> oneText(const std::string& sql, const std::vector<DbValue>& args);
  std::optional<int64_t> oneInt(const std::string& sql, const std::vector<DbValue>& args);
  int64_t changes() const { return sqlite3_changes64(h_); }
  // How many transactions have ended, and how many of them by rolling back (for caches above the table).
  uint64_t txEnds() const { return txEnds_; }
  uint64_t txRollbacks() const { return txRollbacks_; }
  void noteTxEnd(bool rolledBack) { ++txEnds_; if (rolledBack) ++txRollbacks_; }

 private:
  sqlite3* h_ = nullptr;
  struct Finalizer { void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); } };
  std::map<std::string, std::unique_ptr<sqlite3_stmt, Finalizer>> cache_;
  uint64_t txEnds_ = 0, txRollbacks_ = 0;
};

// Begins a transaction; rolls back unless commit() was called.
class Tx {
 public:
  explicit Tx(Db& db) : db_(db) { db_.run("BEGIN IMMEDIATE", {}); }
  Tx(const Tx&) = delete;
  Tx& operator=(const Tx&) = delete;
  ~Tx() { if (open_) { db_.noteTxEnd(true); try { db_.run("ROLLBACK", {}); } catch (...) {} } }
  void commit() {
    try { db_.run("COMMIT", {}); } catch (...) { open_ = false; db_.noteTxEnd(true); try { db_.run("ROLLBACK", {}); } catch (...) {} throw; }
    open_ = false;
    db_.noteTxEnd(false);
  }
  void rollback() { open_ = false; db_.noteTxEnd(true); db_.run("ROLLBACK", {}); }

 private:
  Db& db_;
  bool open_ = true;
};

}  // namespace dc
