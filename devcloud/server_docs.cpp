// Kept records: one JSON body per (kind, id) in the table "docs", with the parsed ones cached.
#include "server.h"
#include "ledger.h"
#include "money.h"
#include "totals.h"
#include "server_internal.h"

namespace dc {

namespace {
// Upper bound on cached records. rememberDoc inserts first and trims afterwards, so the map
// briefly holds 4097 entries before the least recently used one goes.
const size_t DOC_CACHE_MAX = 4096;
// The zero byte between the parts keeps pairs apart that would otherwise join to the same text,
// such as ("ab", "c") and ("a", "bc").
std::string docKey(const std::string& kind, const std::string& id) {
  std::string k;
  k.reserve(kind.size() + id.size() + 1);
  k.append(kind).push_back('\0');
  k.append(id);
  return k;
}
}  // namespace

// Runs before the cache is read or written. While no transaction has ended since the last call it
// returns at once; otherwise it starts a new list of written keys.
void App::settleCache() {
  // Entries written in a transaction that has since been rolled back no longer match the table.
  if (db_.txEnds() == docWrittenEnds_) return;
  // A changed rollback count drops all keys written since the last settling, including those that
  // did commit. That costs a reload, not correctness.
  if (db_.txRollbacks() != docWrittenRollbacks_)
    for (auto& k : docWritten_) forgetDoc(k);
  docWritten_.clear();
  docWrittenEnds_ = db_.txEnds();
  docWrittenRollbacks_ = db_.txRollbacks();
}

// A null shop accepts a record of any shop. With a shop given, another shop's record counts as a
// miss, so the caller falls back to its SQL, which filters by shop too.
std::shared_ptr<const json> App::cachedDoc(const std::string& key, const std::string* shop) {
  auto it = docCache_.find(key);
  if (it == docCache_.end()) return nullptr;
  if (shop && it->second.shop != *shop) return nullptr;
  // splice relinks the node without copying it, so the iterator stored in the cache entry stays
  // valid.
  docLru_.splice(docLru_.begin(), docLru_, it->second.lru);
  return it->second.doc;
}

// Puts a parsed record at the front of the LRU list. With written set, the key is also noted so
// that settleCache can drop it after a rollback.
std::shared_ptr<const json> App::rememberDoc(const std::string& key, const std::string& shop, json doc, bool written) {
  if (written) docWritten_.push_back(key);
  auto kept = std::make_shared<const json>(std::move(doc));
  auto it = docCache_.find(key);
  if (it != docCache_.end()) {
    it->second.shop = shop;
    // The replaced pointer is moved to released_, so this line does not destroy the old JSON even
    // if the cache held the last reference.
    released_.push_back(std::move(it->second.doc));
    it->second.doc = kept;
    docLru_.splice(docLru_.begin(), docLru_, it->second.lru);
    return kept;
  }
  docLru_.push_front(key);
  docCache_.emplace(key, CachedDoc{shop, kept, docLru_.begin()});
  while (docCache_.size() > DOC_CACHE_MAX) {
    // The map entry is erased before pop_back because the list's last node supplies the key for
    // the lookup.
    auto old = docCache_.find(docLru_.back());
    released_.push_back(std::move(old->second.doc));
    docCache_.erase(old);
    docLru_.pop_back();
  }
  return kept;
}

void App::forgetDoc(const std::string& key) {
  auto it = docCache_.find(key);
  if (it == docCache_.end()) return;
  docLru_.erase(it->second.lru);
  released_.push_back(std::move(it->second.doc));
  docCache_.erase(it);
}

std::shared_ptr<const json> App::docRef(const std::string& kind, const std::string& id) {
  std::lock_guard<std::recursive_mutex> g(mu_);
  settleCache();
  auto key = docKey(kind, id);
  if (auto d = cachedDoc(key, nullptr)) return d;
  auto st = db_.prepare("SELECT body, shop FROM docs WHERE kind=? AND id=?");
  st.bindAll({kind, id});
  if (!st.step() || st.isNull(0)) return nullptr;
  return rememberDoc(key, st.text(1), json::parse(st.text(0)), false);
}

std::shared_ptr<const json> App::shopDocRef(const std::string& kind, const std::string& shop, const std::string& id) {
  std::lock_guard<std::recursive_mutex> g(mu_);
  settleCache();
  auto key = docKey(kind, id);
  if (auto d = cachedDoc(key, &shop)) return d;
  auto t = db_.oneText("SELECT body FROM docs WHERE kind=? AND id=? AND shop=?", {kind, id, shop});
  if (!t) return nullptr;
  return rememberDoc(key, shop, json::parse(*t), false);
}

std::optional<json> App::getDoc(const std::string& kind, const std::string& id) {
  auto d = docRef(kind, id);
  if (!d) return std::nullopt;
  return *d;
}

std::optional<json> App::getShopDoc(const std::string& kind, const std::string& shop, const std::string& id) {
  auto d = shopDocRef(kind, shop, id);
  if (!d) return std::nullopt;
  return *d;
}

// Stamps and writes the record; returns the text written. The caller puts it in the cache.
std::string App::storeDoc(const std::string& kind, const std::string& shop, json& doc) {
  // Settling must come before this write is noted. Otherwise a rollback that happened earlier
  // would be judged together with the new key.
  settleCache();
  doc["updatedAt"] = nowIso();
  doc["tenantId"] = shop;
  if (!doc.contains("createdAt")) doc["createdAt"] = doc["updatedAt"];
  const auto& id = doc["id"].get_ref<const std::string&>();
  forgetDoc(docKey(kind, id));  // a failed write below leaves no entry behind
  std::string text = dumpJson(doc);
  db_.run("INSERT INTO docs(kind,id,shop,updated_at,body) VALUES(?,?,?,?,?) "
          "ON CONFLICT(kind,id) DO UPDATE SET shop=excluded.shop, updated_at=excluded.updated_at, body=excluded.body",
          {kind, id, shop, doc["updatedAt"].get<std::string>(), text});
  keepListKeys(kind, shop, doc);
  if (kind == "invoices") keepBillSales(*this, shop, doc);
  postRecord(*this, kind, shop, doc);
  keepMoneyMoves(*this, kind, shop, doc);
  if (kind == "payments") noteChequePayment(*this, shop, doc);
  return text;
}

void App::putDoc(const std::string& kind, const std::string& shop, json& doc) {
  std::lock_guard<std::recursive_mutex> g(mu_);
  storeDoc(kind, shop, doc);
  rememberDoc(docKey(kind, doc["id"].get<std::string>()), shop, doc, true);  // a copy: the caller goes on with its own
}

// Takes over the caller's JSON instead of copying it, and keeps the serialized text beside the
// shared record in putTexts_. The key is built before the move, while doc still has its id.
std::shared_ptr<const json> App::putDoc(const std::string& kind, const std::string& shop, json&& doc) {
  std::lock_guard<std::recursive_mutex> g(mu_);
  auto text = storeDoc(kind, shop, doc);
  auto key = docKey(kind, doc["id"].get<std::string>());
  auto kept = rememberDoc(key, shop, std::move(doc), true);
  putTexts_.emplace_back(kept, std::move(text));
  return kept;
}

// The cache entry goes whatever its shop, while the SQL deletes just a row of the given shop. A
// record of another shop is simply read again later.
void App::deleteDoc(const std::string& kind, const std::string& shop, const std::string& id) {
  std::lock_guard<std::recursive_mutex> g(mu_);
  settleCache();
  forgetDoc(docKey(kind, id));
  db_.run("DELETE FROM docs WHERE kind=? AND id=? AND shop=?", {kind, id, shop});
  if (LISTED.count(kind)) {
    ++listingWrites_;
    db_.run("DELETE FROM listing WHERE kind=? AND id=? AND shop=?", {kind, id, shop});
  }
  if (kind == "invoices") dropBillSales(*this, shop, id);
  if (postsToLedger(kind)) unpostRecord(*this, kind, shop, id);
  dropMoneyMoves(*this, kind, shop, id);
}

// Reads and parses the rows straight from the table, past the cache, in id order. It takes no lock
// itself.
std::vector<json> App::listDocs(const std::string& kind, const std::string& shop) {
  std::vector<json> out;
  auto st = db_.prepare("SELECT body FROM docs WHERE shop=? AND kind=? ORDER BY id");
  st.bindAll({shop, kind});
  while (st.step()) out.push_back(json::parse(st.text(0)));
  return out;
}

}  // namespace dc
