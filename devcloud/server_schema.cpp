// The tables of the data file, and the upgrades a file written by an older server gets once.
#include "server.h"
#include "ledger.h"
#include "money.h"
#include "totals.h"
#include "server_internal.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace dc {

// Sets up the data file at start: exec creates the tables, indexes and triggers, and the calls
// after it fill or upgrade what is derived from them. Records live as JSON text in docs, while
// listing holds the keys that lists are filtered and sorted by. Triggers on listing keep
// listing_counts, listing_text and listing_late in step, so code that writes listing leaves those
// three alone. fillListing compares the version kept in meta with the current one and either adds
// the late bills or rebuilds listing from docs, in one transaction.
void App::createSchema() {
  // IF NOT EXISTS lets this run on every start, but it also leaves an older table's columns as
  // they are. In listing_counts the row with facet '' and value '' counts the whole list, and a
  // NULL status or contact counts under ''. An update takes one from the old keys and adds one to
  // the new, so a changed status moves between two rows while the list's total ends where it
  // began. listing_text keeps no copy of the text, so its 'delete' must be given exactly the old
  // rowid and search text, or stale pieces stay in the index.
  db_.exec(R"SQL(
CREATE TABLE IF NOT EXISTS docs(kind TEXT NOT NULL, id TEXT NOT NULL, shop TEXT NOT NULL,
  updated_at TEXT NOT NULL, body TEXT NOT NULL, PRIMARY KEY(kind, id));
CREATE INDEX IF NOT EXISTS docs_shop_kind ON docs(shop, kind, id);
CREATE INDEX IF NOT EXISTS docs_sync ON docs(shop, updated_at, id);
CREATE TABLE IF NOT EXISTS users(id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE COLLATE NOCASE, name TEXT,
  password TEXT, totp_secret TEXT, totp_on INTEGER NOT NULL DEFAULT 0, two_step_required INTEGER NOT NULL DEFAULT 0,
  recovery TEXT, app_lock TEXT);
CREATE TABLE IF NOT EXISTS members(user_id TEXT NOT NULL, shop_id TEXT NOT NULL, role TEXT NOT NULL, boxes TEXT,
  PRIMARY KEY(user_id, shop_id));
CREATE TABLE IF NOT EXISTS refresh(hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, shop_id TEXT, family TEXT NOT NULL,
  used INTEGER NOT NULL DEFAULT 0, expires INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS idem(shop TEXT NOT NULL, user_id TEXT NOT NULL, key TEXT NOT NULL, fingerprint TEXT NOT NULL,
  status INTEGER NOT NULL, reply TEXT NOT NULL, PRIMARY KEY(shop, user_id, key));
CREATE TABLE IF NOT EXISTS numbers(shop TEXT NOT NULL, number TEXT NOT NULL, invoice_id TEXT NOT NULL,
  PRIMARY KEY(shop, number));
CREATE TABLE IF NOT EXISTS seqs(shop TEXT NOT NULL, series TEXT NOT NULL, fy TEXT NOT NULL, last INTEGER NOT NULL,
  PRIMARY KEY(shop, series, fy));
CREATE TABLE IF NOT EXISTS meta(k TEXT PRIMARY KEY, v TEXT);
-- Searched text by its three-letter pieces, so a search reads only the records that hold it.
CREATE VIRTUAL TABLE IF NOT EXISTS listing_text USING fts5(search, content='listing', content_rowid='rowid', tokenize='trigram');
CREATE TABLE IF NOT EXISTS listing(kind TEXT NOT NULL, id TEXT NOT NULL, shop TEXT NOT NULL, newest TEXT, name TEXT,
  status TEXT, contact TEXT, day TEXT, person TEXT, category TEXT, parent TEXT, active INTEGER, hidden INTEGER,
  tags TEXT, search TEXT, amount INTEGER, due INTEGER, PRIMARY KEY(kind, id));
CREATE INDEX IF NOT EXISTS listing_newest ON listing(shop, kind, newest DESC, id);
CREATE INDEX IF NOT EXISTS listing_name ON listing(shop, kind, name, id);
CREATE INDEX IF NOT EXISTS listing_status ON listing(shop, kind, status, newest DESC, id);
CREATE INDEX IF NOT EXISTS listing_contact ON listing(shop, kind, contact, newest DESC, id);
CREATE INDEX IF NOT EXISTS listing_person ON listing(shop, kind, person, id);
-- The searched text beside its list, so a search that holds most of a list is counted from the index alone.
CREATE INDEX IF NOT EXISTS listing_search ON listing(shop, kind, search);
-- Counts of each list, of each status and of each customer's records, kept as the keys change.
CREATE TABLE IF NOT EXISTS listing_counts(shop TEXT NOT NULL, kind TEXT NOT NULL, facet TEXT NOT NULL, value TEXT NOT NULL,
  n INTEGER NOT NULL, PRIMARY KEY(shop, kind, facet, value));
-- Bills written after a newer bill of their shop; the others stand in the text index in the order they were made.
CREATE TABLE IF NOT EXISTS listing_late(rowid INTEGER PRIMARY KEY, shop TEXT NOT NULL, kind TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS listing_late_list ON listing_late(shop, kind);
CREATE TRIGGER IF NOT EXISTS listing_late_added AFTER INSERT ON listing WHEN new.kind = 'invoices' AND (new.newest IS NULL
    OR EXISTS(SELECT 1 FROM listing WHERE shop = new.shop AND kind = new.kind AND newest > new.newest)) BEGIN
  INSERT OR REPLACE INTO listing_late VALUES(new.rowid, new.shop, new.kind);
END;
CREATE TRIGGER IF NOT EXISTS listing_late_changed AFTER UPDATE ON listing WHEN new.kind = 'invoices'
    AND (old.newest IS NOT new.newest OR old.shop IS NOT new.shop) BEGIN
  INSERT OR REPLACE INTO listing_late VALUES(new.rowid, new.shop, new.kind);
END;
CREATE TRIGGER IF NOT EXISTS listing_late_removed AFTER DELETE ON listing BEGIN
  DELETE FROM listing_late WHERE rowid = old.rowid;
END;
CREATE TRIGGER IF NOT EXISTS listing_added AFTER INSERT ON listing BEGIN
  INSERT INTO listing_counts VALUES(new.shop, new.kind, '', '', 1), (new.shop, new.kind, 'status', coalesce(new.status, ''), 1),
    (new.shop, new.kind, 'contact', coalesce(new.contact, ''), 1) ON CONFLICT DO UPDATE SET n = n + 1;
  INSERT INTO listing_text(rowid, search) VALUES(new.rowid, new.search);
END;
CREATE TRIGGER IF NOT EXISTS listing_removed AFTER DELETE ON listing BEGIN
  UPDATE listing_counts SET n = n - 1 WHERE shop = old.shop AND kind = old.kind AND ((facet = '' AND value = '')
    OR (facet = 'status' AND value = coalesce(old.status, '')) OR (facet = 'contact' AND value = coalesce(old.contact, '')));
  INSERT INTO listing_text(listing_text, rowid, search) VALUES('delete', old.rowid, old.search);
END;
CREATE TRIGGER IF NOT EXISTS listing_changed AFTER UPDATE ON listing BEGIN
  UPDATE listing_counts SET n = n - 1 WHERE shop = old.shop AND kind = old.kind AND ((facet = '' AND value = '')
    OR (facet = 'status' AND value = coalesce(old.status, '')) OR (facet = 'contact' AND value = coalesce(old.contact, '')));
  INSERT INTO listing_counts VALUES(new.shop, new.kind, '', '', 1), (new.shop, new.kind, 'status', coalesce(new.status, ''), 1),
    (new.shop, new.kind, 'contact', coalesce(new.contact, ''), 1) ON CONFLICT DO UPDATE SET n = n + 1;
  INSERT INTO listing_text(listing_text, rowid, search) VALUES('delete', old.rowid, old.search);
  INSERT INTO listing_text(rowid, search) VALUES(new.rowid, new.search);
END;
)SQL");
  createTotals(*this);
  // fillListing empties bill_totals and payment_totals, which are not among the tables made above,
  // so it must come after createTotals.
  fillListing();
  fillLedger(*this);
  fillSalesTotals(*this);
  createMoneyTables(*this);
}

// A data file written before the lists kept their keys gets them once.
void App::fillListing() {
  // Version 2: bills keep their payment state and due day; version 3: their total and balance;
  // version 4: payments their day and amount (and the bill and payment totals are kept); version 5:
  // the bills written after a newer one are known.
  auto version = db_.oneText("SELECT v FROM meta WHERE k='listing'", {});
  // A new file has no version row and takes the full rebuild below, which finds no docs and just
  // stamps the version.
  if (version == std::optional<std::string>("5")) return;
  // The changes and the new version commit together, so a start cut short leaves the old version
  // in meta and the next start does the whole upgrade again.
  Tx tx(db_);
  // At version 4 the keys are already right and just the late bills are unknown, because the
  // triggers see only rows written after the triggers were made.
  if (version == std::optional<std::string>("4")) {
    // The inserts below are plain ones on a primary key, so a row left here would make them fail.
    db_.run("DELETE FROM listing_late", {});
    auto st = db_.prepare("SELECT rowid, shop, newest FROM listing WHERE kind='invoices' ORDER BY rowid");
    std::map<std::string, std::string> newestOf;
    std::vector<std::pair<int64_t, std::string>> late;
    while (st.step()) {
      auto shop = st.text(1);
      auto seen = newestOf.find(shop);
      // Follows the rule of the listing_late_added trigger: a bill is late if it has no newest or
      // an earlier one of its shop is strictly greater. With newest values 03, 05, 04 in rowid
      // order the third is late and the mark stays at 05; a second 05 would not be late.
      if (st.isNull(2) || (seen != newestOf.end() && st.text(2) < seen->second)) late.emplace_back(st.integer(0), shop);
      else newestOf[shop] = st.text(2);
    }
    for (auto& [row, shop] : late) db_.run("INSERT INTO listing_late VALUES(?, ?, 'invoices')", {row, shop});
  } else {
    // A listing table from an older file lacks these columns, and ALTER TABLE fails on a column
    // that is already there, so each is looked up first.
    for (auto col : {"amount", "due"})
      if (db_.oneInt("SELECT COUNT(*) FROM pragma_table_info('listing') WHERE name=?", {std::string(col)}).value_or(0) == 0)
        db_.exec(std::string("ALTER TABLE listing ADD COLUMN ") + col + " INTEGER");
    ++listingWrites_;
    // The delete triggers run for each row, taking its text out of the index and its rowid out of
    // listing_late. They only lower the counts, so the rows left in listing_counts are removed by
    // the next statement.
    db_.run("DELETE FROM listing", {});
    db_.run("DELETE FROM listing_counts", {});
    db_.run("DELETE FROM bill_totals", {});
    db_.run("DELETE FROM payment_totals", {});
    auto st = db_.prepare("SELECT kind, shop, body FROM docs ORDER BY kind, id");
    // The sort needs createdAt from inside the bodies, so all listed documents are held parsed in
    // memory. A body that does not parse throws here, before anything is committed.
    std::vector<std::tuple<std::string, std::string, json>> rows;
    while (st.step())
      if (LISTED.count(st.text(0))) rows.emplace_back(st.text(0), st.text(1), json::parse(st.text(2)));
    // Oldest first, so the bills stand in the text index in the order they were made.
    auto madeAt = [](const json& d) { return d.contains("createdAt") && d["createdAt"].is_string() ? d["createdAt"].get<std::string>() : std::string(); };
    // Dates compare as text, and a document without createdAt sorts first in its kind. The stable
    // sort keeps the query's id order among equals. Since the late trigger compares a new bill
    // with those already in, going oldest first also keeps listing_late short.
    std::stable_sort(rows.begin(), rows.end(), [&](auto& a, auto& b) {
      return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) < std::get<0>(b) : madeAt(std::get<2>(a)) < madeAt(std::get<2>(b));
    });
    for (auto& [kind, shop, doc] : rows) keepListKeys(kind, shop, doc);
  }
  // The row may be missing or hold an older version, so it is inserted or overwritten.
  db_.run("INSERT INTO meta(k,v) VALUES('listing', '5') ON CONFLICT(k) DO UPDATE SET v=excluded.v", {});
  tx.commit();
}

}  // namespace dc
