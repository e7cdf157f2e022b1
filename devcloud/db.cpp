/*
 * Opens a SQLite connection and runs statements on it, reporting failures as DbError. Queries go
 * through prepare, which hands out a Stmt borrowing a cached statement; values are bound, rows
 * stepped and columns read, and the Stmt's destructor resets it for the next use. Two live Stmts
 * with the same SQL would share one statement, so let one go before preparing the same text again.
 */
#include "db.h"

namespace dc {

Stmt& Stmt::bind(int i, const DbValue& v) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::nullptr_t>(v)) rc = sqlite3_bind_null(s_, i);
  else if (auto n = std::get_if<int64_t>(&v)) rc = sqlite3_bind_int64(s_, i, *n);
  else {
    const auto& t = std::get<std::string>(v);
    // SQLITE_TRANSIENT makes SQLite copy the text, since v may be gone before step() runs; the
    // explicit size keeps embedded zero bytes.
    rc = sqlite3_bind_text(s_, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) throw DbError(sqlite3_errmsg(db()));
  return *this;
}

Stmt& Stmt::bindAll(const std::vector<DbValue>& vs) {
  // Parameters count from 1, while the columns read back count from 0.
  for (size_t i = 0; i < vs.size(); ++i) bind(static_cast<int>(i + 1), vs[i]);
  return *this;
}

bool Stmt::step() {
  int rc = sqlite3_step(s_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw DbError(sqlite3_errmsg(db()));
}

std::string Stmt::text(int col) const {
  auto p = sqlite3_column_text(s_, col);
  if (!p) return {};
  // The size is asked for after the text, because fetching the text may convert the value and
  // change its length.
  return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(s_, col)));
}
int64_t Stmt::integer(int col) const { return sqlite3_column_int64(s_, col); }
bool Stmt::isNull(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }

Db::Db(const std::string& path) {
  // No path: a private database in memory, through the memdb file system in place of ":memory:",
  // whose pager walks every cached page at the end of each transaction (each bill cost more than
  // the one before it). A name without a leading "/" is private to this connection.
  int rc = sqlite3_open_v2(path.empty() ? "file:devcloud?vfs=memdb" : path.c_str(), &h_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX |
                               (path.empty() ? SQLITE_OPEN_URI : 0), nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still leave a handle. Its message is copied before the close, and the
    // close happens here because a throwing constructor runs no destructor.
    std::string msg = h_ ? sqlite3_errmsg(h_) : "cannot open database";
    sqlite3_close(h_);
    h_ = nullptr;
    throw DbError(msg);
  }
  if (!path.empty()) {
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
  } else {
    exec("PRAGMA journal_mode=MEMORY");  // nothing outlives the process; rollback still works
    exec("PRAGMA synchronous=OFF");
  }
  exec("PRAGMA foreign_keys=ON");
}

Db::~Db() {
  // Cached statements are finalized first: sqlite3_close refuses with SQLITE_BUSY while one is
  // left.
  cache_.clear();
  if (h_) sqlite3_close(h_);
}

void Db::exec(const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(h_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "sqlite error";
    sqlite3_free(err);
    throw DbError(msg);
  }
}

Stmt Db::prepare(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(h_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw DbError(sqlite3_errmsg(h_));
    it = cache_.emplace(sql, std::unique_ptr<sqlite3_stmt, Finalizer>(s)).first;
  }
  return Stmt(it->second.get());
}

void Db::run(const std::string& sql, const std::vector<DbValue>& args) {
  auto st = prepare(sql);
  st.bindAll(args);
  while (st.step()) {}
}

std::optional<std::string> Db::oneText(const std::string& sql, const std::vector<DbValue>& args) {
  auto st = prepare(sql);
  st.bindAll(args);
  // No row and a NULL in the first column give the caller the same nullopt.
  if (!st.step() || st.isNull(0)) return std::nullopt;
  return st.text(0);
}

std::optional<int64_t> Db::oneInt(const std::string& sql, const std::vector<DbValue>& args) {
  auto st = prepare(sql);
  st.bindAll(args);
  if (!st.step() || st.isNull(0)) return std::nullopt;
  return st.integer(0);
}

}  // namespace dc
