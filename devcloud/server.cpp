#include "server.h"
#include "ledger.h"
#include "offers.h"

#include "jsonout.h"

#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <set>
#include <sstream>

namespace dc {

namespace {

const std::vector<std::string> ALL_BOXES = {
    "dashboard.read", "billing.read", "billing.write", "billing.cancel", "billing.share", "billing.adjust",
    "billing.refund", "invoice.create", "payments.read", "payments.write", "pos.read", "contacts.read",
    "contacts.write", "contacts.edit", "contacts.delete", "suppliers.read", "catalog.read", "catalog.write",
    "inventory.read", "inventory.write", "purchases.read", "purchases.write", "finance.read", "finance.write",
    "banking.read", "banking.write", "accounting.read", "accounting.write", "accounting.reports", "reports.read",
    "gst.read", "gst.file", "data.export", "exports.read", "settings.read", "modules.read", "documents.read",
    "ai.read", "security.read"};

json roleBoxes(const std::string& role) {
  json out = json::array();
  auto add = [&](std::initializer_list<const char*> l) { for (auto b : l) out.push_back(b); };
  if (role == "owner" || role == "admin") { for (auto& b : ALL_BOXES) out.push_back(b); }
  else if (role == "accountant" || role == "ca") {
    for (auto& b : ALL_BOXES) if (b != "catalog.write" && b != "inventory.write") out.push_back(b);
  } else if (role == "sales") {
    add({"dashboard.read", "billing.read", "billing.write", "billing.share", "invoice.create", "payments.read",
         "payments.write", "pos.read", "contacts.read", "contacts.write", "contacts.edit", "catalog.read",
         "inventory.read", "documents.read", "reports.read"});
  } else if (role == "staff" || role == "captain") {
    add({"billing.read", "billing.write", "billing.share", "invoice.create", "payments.read", "payments.write",
         "pos.read", "contacts.read", "contacts.write", "catalog.read", "inventory.read", "documents.read"});
  } else if (role == "viewer") {
    for (auto& b : ALL_BOXES) if (b.size() > 5 && b.substr(b.size() - 5) == ".read") out.push_back(b);
  }
  return out;
}

std::vector<std::string> splitPath(const std::string& p) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : p) {
    if (c == '/') { if (!cur.empty()) out.push_back(cur); cur.clear(); }
    else cur.push_back(c);
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

const char* API = "/api/v1";

}  // namespace

std::string dumpJson(const json& j) {
  std::string out;
  appendJson(j, out);
  return out;
}

namespace {
// envelopeOk(data) as text without copying data into an envelope first; keys in the library's order.
std::string okText(const json& data) {
  std::string out = "{\"data\":";
  appendJson(data, out);
  out += ",\"details\":null,\"error\":null,\"success\":true}";
  return out;
}
}  // namespace
json envelopeOk(const json& data) { return json{{"success", true}, {"data", data}, {"error", nullptr}, {"details", nullptr}}; }
json envelopeFail(const std::string& message, const std::string& code, const json& extra) {
  json d = extra.is_object() ? extra : json::object();
  d["code"] = code;
  return json{{"success", false}, {"data", nullptr}, {"error", message}, {"details", d}};
}

std::string needString(const json& b, const char* f, size_t maxLen) {
  if (!b.contains(f) || b[f].is_null()) throw ApiFail{400, std::string(f) + " is required", "FIELD_REQUIRED", {{"field", f}}};
  if (!b[f].is_string()) throw ApiFail{400, std::string(f) + " must be text", "FIELD_TYPE", {{"field", f}}};
  auto s = b[f].get<std::string>();
  if (s.find_first_not_of(" \t\r\n") == std::string::npos)
    throw ApiFail{400, std::string(f) + " is required", "FIELD_REQUIRED", {{"field", f}}};
  if (s.size() > maxLen) throw ApiFail{400, std::string(f) + " is too long", "FIELD_TOO_LONG", {{"field", f}}};
  return s;
}
std::optional<std::string> optString(const json& b, const char* f, size_t maxLen) {
  if (!b.contains(f) || b[f].is_null()) return std::nullopt;
  if (!b[f].is_string()) throw ApiFail{400, std::string(f) + " must be text", "FIELD_TYPE", {{"field", f}}};
  auto s = b[f].get<std::string>();
  if (s.size() > maxLen) throw ApiFail{400, std::string(f) + " is too long", "FIELD_TOO_LONG", {{"field", f}}};
  return s;
}
int64_t needInt(const json& b, const char* f) {
  auto v = optInt(b, f);
  if (!v) throw ApiFail{400, std::string(f) + " is required", "FIELD_REQUIRED", {{"field", f}}};
  return *v;
}
std::optional<int64_t> optInt(const json& b, const char* f) {
  if (!b.contains(f) || b[f].is_null()) return std::nullopt;
  if (!b[f].is_number_integer()) throw ApiFail{400, std::string(f) + " must be a whole number", "FIELD_TYPE", {{"field", f}}};
  // Money beyond 2^53 paise cannot travel as a JSON number to the interface without rounding.
  std::string name = f;
  if (name.size() >= 5 && name.compare(name.size() - 5, 5, "Paise") == 0) {
    const json& v = b[f];
    bool tooBig = v.is_number_unsigned() ? v.get<uint64_t>() > static_cast<uint64_t>(MAX_SAFE_PAISE)
                                         : (v.get<int64_t>() > MAX_SAFE_PAISE || v.get<int64_t>() < -MAX_SAFE_PAISE);
    if (tooBig) throw ApiFail{400, name + " is too large", "FIELD_VALUE", {{"field", f}, {"max", MAX_SAFE_PAISE}}};
  }
  return b[f].get<int64_t>();
}

bool jsonDeeperThan(const std::string& text, int limit) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char ch : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (ch == '\\') escaped = true;
      else if (ch == '"') inString = false;
    } else if (ch == '"') inString = true;
    else if (ch == '[' || ch == '{') { if (++depth > limit) return true; }
    else if (ch == ']' || ch == '}') --depth;
  }
  return false;
}
std::optional<bool> optBool(const json& b, const char* f) {
  if (!b.contains(f) || b[f].is_null()) return std::nullopt;
  if (!b[f].is_boolean()) throw ApiFail{400, std::string(f) + " must be true or false", "FIELD_TYPE", {{"field", f}}};
  return b[f].get<bool>();
}

void checkTradeFields(const json& b, const std::string& where) {
  if (!b.contains("tradeFields") || b["tradeFields"].is_null() || b["tradeFields"].is_object()) return;
  throw ApiFail{400, "Trade fields must be an object", "FIELD_TYPE", {{"field", where}}};
}

std::string Ctx::query(const std::string& k, const std::string& dflt) const {
  return req.has_param(k.c_str()) ? req.get_param_value(k.c_str()) : dflt;
}
bool Ctx::hasBox(const std::string& box) const {
  for (auto& b : boxes) if (b.is_string() && b.get<std::string>() == box) return true;
  return false;
}
void Ctx::needBox(const std::string& box) const {
  if (!hasBox(box))
    throw ApiFail{403, "Your role in this shop does not allow this (" + box + ").", "FORBIDDEN", {{"box", box}}};
}
void Ctx::needRole(std::initializer_list<const char*> roles) const {
  for (auto r : roles) if (role == r) return;
  throw ApiFail{403, "Only the shop's owner or an admin can change this.", "FORBIDDEN_ROLE", {{"role", role}}};
}

App::App(Config cfg) : cfg_(std::move(cfg)), db_(cfg_.dataPath), key_(randomBytes(32)) {
  createSchema();
  // Node clients close a pooled connection 1 s before the Keep-Alive timeout the server announces,
  // so 1 s would mean a new connection per request; stop() waits at most this long for idle ones.
  svr_.set_keep_alive_timeout(3);
  svr_.set_keep_alive_max_count(10000);
  svr_.set_tcp_nodelay(true);
  // cpp-httplib keeps a thread per open keep-alive connection: room for several counters and browsers.
  // (The library takes ownership of the queue it is handed.)
  svr_.new_task_queue = [] { return new httplib::ThreadPool(48); };  // replies go out in two writes; without it each waits on a delayed ACK
  svr_.set_payload_max_length(8 * 1024 * 1024);
  auto h = [this](const httplib::Request& q, httplib::Response& r) { handle(q, r); };
  svr_.Get(".*", h);
  svr_.Post(".*", h);
  svr_.Put(".*", h);
  svr_.Patch(".*", h);
  svr_.Delete(".*", h);
  svr_.Options(".*", h);
  registerAuth(*this);
  registerBusiness(*this);
  registerCatalog(*this);
  registerItems(*this);
  registerMetalRates(*this);
  registerSync(*this);
  registerInvoiceList(*this);
  registerConsent(*this);
  registerInvoices(*this);
  registerOffers(*this);
  registerPayments(*this);
  registerPos(*this);
  registerLabels(*this);
  registerReports(*this);
  registerReminders(*this);
  registerShifts(*this);
  registerMisc(*this);
  registerDocumentsRender(*this);
  registerStock(*this);
  registerBooks(*this);
  registerPartyStanding(*this);
  registerSalesDocs(*this);
  registerEInvoice(*this);
  registerSalesOrders(*this);
  registerPriceLists(*this);
  registerChallans(*this);
  registerCreditNotes(*this);
  registerEstimates(*this);
  registerCustomFields(*this);
  registerProjects(*this);
  registerInbox(*this);
  registerAllDocuments(*this);
  registerBalanceLinks(*this);  // a customer's private balance link
  registerSalesDebitNotes(*this);
  registerRecurring(*this);
  registerInvoiceCards(*this);
  registerMoneyAccounts(*this);
  registerPurchases(*this);
}

App::~App() {
  stop();
  for (auto* secret : {&cfg_.demoPassword, &cfg_.demoPin, &cfg_.controlToken})
    if (!secret->empty()) OPENSSL_cleanse(secret->data(), secret->size());
  std::lock_guard<std::mutex> g(codesMu_);
  for (auto& [k, v] : codes_) OPENSSL_cleanse(v.code.data(), v.code.size());
}

int App::start() {
  port_ = cfg_.port == 0 ? svr_.bind_to_any_port("127.0.0.1") : (svr_.bind_to_port("127.0.0.1", cfg_.port) ? cfg_.port : -1);
  if (port_ <= 0) return -1;
  thread_ = std::thread([this] { svr_.listen_after_bind(); });
  return port_;
}

void App::stop() {
  if (thread_.joinable()) {
    svr_.stop();
    thread_.join();
  }
}

void App::createSchema() {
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
  fillListing();
  fillLedger(*this);
}

namespace {

const std::set<std::string> LISTED = {"invoices", "payments", "contacts", "products", "service-items", "inventory", "stores", "heldBills", "challans"};

std::string textAt(const json& d, const char* k) {
  auto it = d.find(k);
  return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}
DbValue textOrNull(const json& d, const char* k) {
  auto it = d.find(k);
  return it != d.end() && it->is_string() ? DbValue(it->get<std::string>()) : DbValue(nullptr);
}
bool flagAt(const json& d, const char* k, bool dflt) {
  auto it = d.find(k);
  return it != d.end() && it->is_boolean() ? it->get<bool>() : dflt;
}

}  // namespace

namespace {
const char* const TEXT_MATCH = "rowid IN (SELECT rowid FROM listing_text WHERE listing_text MATCH ?)";
const char* const TEXT_HOLDS = "instr(search, ?) > 0";
const int64_t FEW_FOUND = 2000;
}  // namespace

void App::ListQuery::search(const std::string& text) {
  auto needle = searchKey(text);
  if (needle.empty()) return;
  // Three letters or more are found through the text index; fewer are looked for row by row.
  if (needle.size() >= 3) {
    std::string phrase = "\"";
    for (char ch : needle) { phrase.push_back(ch); if (ch == '"') phrase.push_back('"'); }
    phrase += "\"";
    where.push_back({TEXT_MATCH, {phrase}});
  }
  where.push_back({TEXT_HOLDS, {needle}});
}

std::string App::searchKey(const std::string& s) {
  std::string o = s;
  for (auto& ch : o) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return o;
}

// The keys each list filters, orders and searches by, as the list reads them from the record.
void App::keepListKeys(const std::string& kind, const std::string& shop, const json& d) {
  if (!LISTED.count(kind)) return;
  ++listingWrites_;
  DbValue newest = nullptr, name = nullptr, status = nullptr, contact = nullptr, day = nullptr, person = nullptr,
          category = nullptr, parent = nullptr, tags = nullptr, search = nullptr, amount = nullptr, due = nullptr;
  auto paiseAt = [&](const char* f) {
    auto v = d.find(f);
    return v != d.end() && v->is_number_integer() ? DbValue(v->get<int64_t>()) : DbValue(nullptr);
  };
  int64_t active = flagAt(d, "isActive", true), hidden = 0;
  // Text searched field by field: joined with a separator no search text holds.
  auto searchOf = [&](std::initializer_list<const char*> fields, const char* sep) {
    std::string s;
    bool first = true;
    for (auto f : fields) { if (!first) s += sep; first = false; s += textAt(d, f); }
    return DbValue(searchKey(s));
  };
  if (kind == "invoices") {
    newest = textAt(d, "createdAt");
    status = textAt(d, "status");
    contact = textAt(d, "contactId");
    day = textAt(d, "invoiceDate");
    person = textAt(d, "salespersonUserId");
    // The payment state of an issued bill ("paid" or "pending", then " sent" once sent) and its due day.
    if (textAt(d, "status") == "ISSUED") {
      auto bal = d.find("balanceDuePaise");
      bool paid = bal != d.end() && bal->is_number_integer() && bal->get<int64_t>() <= 0;
      auto sent = d.find("sentAt");
      tags = std::string(paid ? "paid" : "pending") + (sent != d.end() && sent->is_string() ? " sent" : "");
    }
    if (auto dueDay = textAt(d, "dueDate"); !dueDay.empty()) category = dueDay.substr(0, 10);
    // The figures the report totals add up, so they sum these columns rather than every record.
    amount = paiseAt("totalPaise");
    due = paiseAt("balanceDuePaise");
    auto b = d.find("buyerSnapshot");
    search = searchKey(textAt(d, "invoiceNumber") + " " + (b != d.end() && b->is_object() ? textAt(*b, "displayName") : ""));
  } else if (kind == "payments") {
    newest = textAt(d, "createdAt");
    status = textAt(d, "status");
    contact = textOrNull(d, "contactId");
  } else if (kind == "contacts") {
    name = searchKey(textAt(d, "displayName"));
    status = d.contains("type") ? textAt(d, "type") : "CUSTOMER";
    search = searchOf({"displayName", "phone", "gstin"}, "\x1f");
    auto t = d.find("tags");
    if (t != d.end() && t->is_array()) {
      std::string all = "\x1f";
      for (auto& v : *t) if (v.is_string()) all += v.get<std::string>() + "\x1f";
      tags = all;
    }
  } else if (kind == "products") {
    name = searchKey(textAt(d, "name"));
    category = textOrNull(d, "categoryId");
    parent = textOrNull(d, "parentProductId");
    hidden = flagAt(d, "notForSale", false);
    search = searchOf({"name", "sku", "barcode", "aliases"}, "\x1f");
  } else if (kind == "service-items") {
    name = searchKey(textAt(d, "name"));
    search = searchOf({"name", "sacCode"}, "\x1f");
  } else if (kind == "challans") {
    newest = textAt(d, "createdAt");
    status = textAt(d, "status");
    contact = textAt(d, "contactId");
  } else if (kind == "heldBills") {
    name = "";
    person = textAt(d, "sessionId");
    hidden = d.contains("recalledAt") && d["recalledAt"].is_string();
  } else {
    name = "";  // stock rows and stores: in id order
  }
  db_.run("INSERT INTO listing(kind,id,shop,newest,name,status,contact,day,person,category,parent,active,hidden,tags,search,amount,due) "
          "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(kind,id) DO UPDATE SET shop=excluded.shop, newest=excluded.newest, "
          "name=excluded.name, status=excluded.status, contact=excluded.contact, day=excluded.day, person=excluded.person, "
          "category=excluded.category, parent=excluded.parent, active=excluded.active, hidden=excluded.hidden, tags=excluded.tags, "
          "search=excluded.search, amount=excluded.amount, due=excluded.due",
          {kind, d["id"].get<std::string>(), shop, newest, name, status, contact, day, person, category, parent, active, hidden, tags, search,
           amount, due});
}

// A data file written before the lists kept their keys gets them once.
void App::fillListing() {
  // Version 2: bills keep their payment state and due day; version 3: their total and balance.
  if (db_.oneText("SELECT v FROM meta WHERE k='listing'", {}) == std::optional<std::string>("3")) return;
  Tx tx(db_);
  for (auto col : {"amount", "due"})
    if (db_.oneInt("SELECT COUNT(*) FROM pragma_table_info('listing') WHERE name=?", {std::string(col)}).value_or(0) == 0)
      db_.exec(std::string("ALTER TABLE listing ADD COLUMN ") + col + " INTEGER");
  ++listingWrites_;
  db_.run("DELETE FROM listing", {});
  db_.run("DELETE FROM listing_counts", {});
  {
    auto st = db_.prepare("SELECT kind, shop, body FROM docs ORDER BY kind, id");
    std::vector<std::tuple<std::string, std::string, json>> rows;
    while (st.step())
      if (LISTED.count(st.text(0))) rows.emplace_back(st.text(0), st.text(1), json::parse(st.text(2)));
    for (auto& [kind, shop, doc] : rows) keepListKeys(kind, shop, doc);
  }
  db_.run("INSERT INTO meta(k,v) VALUES('listing', '3') ON CONFLICT(k) DO UPDATE SET v=excluded.v", {});
  tx.commit();
}

App::ListPage App::listPage(const ListQuery& q) {
  std::lock_guard<std::recursive_mutex> g(mu_);
  // The text index only narrows what the instr test decides. It leads when the search holds few
  // records (they are read by rowid and sorted); when it holds many, the list's own order leads and
  // the page fills from its first rows, so the index is left out.
  std::vector<std::pair<std::string, std::vector<DbValue>>> conds;
  const std::vector<DbValue>* phrase = nullptr;
  for (auto& w : q.where) {
    if (w.first == TEXT_MATCH) phrase = &w.second;
    else conds.push_back(w);
  }
  bool few = phrase && db_.oneInt("SELECT COUNT(*) FROM (SELECT 1 FROM listing_text WHERE listing_text MATCH ? LIMIT ?)",
                                  {(*phrase)[0], FEW_FOUND + 1}).value_or(0) <= FEW_FOUND;
  if (few) conds.push_back({TEXT_MATCH, *phrase});
  std::string where = few ? " WHERE +shop=? AND +kind=?" : " WHERE shop=? AND kind=?";
  std::vector<DbValue> args = {q.shop, q.kind};
  for (auto& [sql, vals] : conds) {
    where += " AND (" + sql + ")";
    args.insert(args.end(), vals.begin(), vals.end());
  }
  ListPage out;
  bool oneFacet = conds.size() == 1 && (conds[0].first == "status=?" || conds[0].first == "contact=?");
  if (conds.empty()) {
    out.total = db_.oneInt("SELECT n FROM listing_counts WHERE shop=? AND kind=? AND facet='' AND value=''", {q.shop, q.kind}).value_or(0);
  } else if (oneFacet) {
    out.total = db_.oneInt("SELECT n FROM listing_counts WHERE shop=? AND kind=? AND facet=? AND value=?",
                           {q.shop, q.kind, conds[0].first.substr(0, conds[0].first.size() - 2), conds[0].second[0]}).value_or(0);
  } else if (few) {
    out.total = db_.oneInt("SELECT COUNT(*) FROM listing" + where, args).value_or(0);
  } else {
    // Counting a search that holds many records reads every one of them; paging through the same
    // search asks the same count again, so it is kept until the listed records change.
    std::string key = where;
    for (auto& a : args) {
      key += '\x1f';
      if (auto t = std::get_if<std::string>(&a)) key += *t;
      else if (auto n = std::get_if<int64_t>(&a)) key += std::to_string(*n);
    }
    uint64_t stamp = listingWrites_ + db_.txRollbacks();
    auto it = countsKept_.find(key);
    if (it != countsKept_.end() && it->second.first == stamp) {
      out.total = it->second.second;
    } else {
      bool searchOnly = conds.size() == 1 && conds[0].first == TEXT_HOLDS;
      out.total = (searchOnly ? db_.oneInt("SELECT COUNT(*) FROM listing INDEXED BY listing_search WHERE shop=? AND kind=? AND instr(search, ?) > 0", args)
                              : db_.oneInt("SELECT COUNT(*) FROM listing" + where, args)).value_or(0);
      if (countsKept_.size() >= 256) countsKept_.clear();
      countsKept_[key] = {stamp, out.total};
    }
  }
  if (out.total == 0 || q.offset >= out.total) return out;
  std::vector<std::string> ids;
  {
    std::string order = q.newestFirst ? (few ? " ORDER BY +newest DESC, id" : " ORDER BY newest DESC, id")
                                      : (few ? " ORDER BY +name, id" : " ORDER BY name, id");
    auto st = db_.prepare("SELECT id FROM listing" + where + order + " LIMIT ? OFFSET ?");
    st.bindAll(args);
    st.bind(static_cast<int>(args.size()) + 1, q.limit);
    st.bind(static_cast<int>(args.size()) + 2, q.offset);
    while (st.step()) ids.push_back(st.text(0));
  }
  for (auto& id : ids)
    if (auto d = shopDocRef(q.kind, q.shop, id)) out.rows.push_back(std::move(d));
  return out;
}

std::vector<BillFigures> issuedBillFigures(App& app, const std::string& shop) {
  // Parsing every bill took seconds at 100,000 bills, and the shop's other calls waited behind it.
  auto st = app.db().prepare(
      "SELECT substr(coalesce(day,''),1,10), category, coalesce(amount,0), coalesce(due,0), contact "
      "FROM listing WHERE shop=? AND kind='invoices' AND status='ISSUED'");
  st.bindAll({shop});
  std::vector<BillFigures> out;
  while (st.step()) {
    BillFigures b;
    b.invoiceDay = st.text(0);
    if (!st.isNull(1)) b.dueDay = st.text(1);
    b.overdueDay = b.dueDay.empty() ? b.invoiceDay : b.dueDay;
    b.totalPaise = st.integer(2);
    b.duePaise = st.integer(3);
    if (!st.isNull(4)) b.contactId = st.text(4);
    b.hasContact = !b.contactId.empty();
    out.push_back(std::move(b));
  }
  return out;
}

std::vector<json> billsOfContact(App& app, const std::string& shop, const std::string& contactId, bool issuedOnly) {
  std::vector<std::string> ids;
  {
    auto st = app.db().prepare(issuedOnly ? "SELECT id FROM listing WHERE shop=? AND kind='invoices' AND contact=? AND status='ISSUED' ORDER BY id"
                                          : "SELECT id FROM listing WHERE shop=? AND kind='invoices' AND contact=? AND coalesce(status,'')<>'CANCELLED' ORDER BY id");
    st.bindAll({shop, contactId});
    while (st.step()) ids.push_back(st.text(0));
  }
  std::vector<json> out;
  for (auto& id : ids)
    if (auto inv = app.getShopDoc("invoices", shop, id)) out.push_back(std::move(*inv));
  return out;
}

void App::log(const std::string& line) {
  std::lock_guard<std::mutex> g(codesMu_);
  std::cout << "devcloud: " << line << std::endl;
}

int64_t App::nowSec() const {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

static std::string isoOfMs(int64_t ms) {
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

std::string App::nowIso() {
  int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::lock_guard<std::recursive_mutex> g(mu_);
  if (ms <= lastMs_) ms = lastMs_ + 1;
  lastMs_ = ms;
  return isoOfMs(ms);
}

std::string App::todayIst() const {
  std::time_t t = static_cast<std::time_t>(nowSec() + 330 * 60);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

namespace {
const size_t DOC_CACHE_MAX = 4096;
std::string docKey(const std::string& kind, const std::string& id) {
  std::string k;
  k.reserve(kind.size() + id.size() + 1);
  k.append(kind).push_back('\0');
  k.append(id);
  return k;
}
}  // namespace

void App::settleCache() {
  // Entries written in a transaction that has since been rolled back no longer match the table.
  if (db_.txEnds() == docWrittenEnds_) return;
  if (db_.txRollbacks() != docWrittenRollbacks_)
    for (auto& k : docWritten_) forgetDoc(k);
  docWritten_.clear();
  docWrittenEnds_ = db_.txEnds();
  docWrittenRollbacks_ = db_.txRollbacks();
}

std::shared_ptr<const json> App::cachedDoc(const std::string& key, const std::string* shop) {
  auto it = docCache_.find(key);
  if (it == docCache_.end()) return nullptr;
  if (shop && it->second.shop != *shop) return nullptr;
  docLru_.splice(docLru_.begin(), docLru_, it->second.lru);
  return it->second.doc;
}

std::shared_ptr<const json> App::rememberDoc(const std::string& key, const std::string& shop, json doc, bool written) {
  if (written) docWritten_.push_back(key);
  auto kept = std::make_shared<const json>(std::move(doc));
  auto it = docCache_.find(key);
  if (it != docCache_.end()) {
    it->second.shop = shop;
    released_.push_back(std::move(it->second.doc));
    it->second.doc = kept;
    docLru_.splice(docLru_.begin(), docLru_, it->second.lru);
    return kept;
  }
  docLru_.push_front(key);
  docCache_.emplace(key, CachedDoc{shop, kept, docLru_.begin()});
  while (docCache_.size() > DOC_CACHE_MAX) {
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
  postRecord(*this, kind, shop, doc);
  return text;
}

void App::putDoc(const std::string& kind, const std::string& shop, json& doc) {
  std::lock_guard<std::recursive_mutex> g(mu_);
  storeDoc(kind, shop, doc);
  rememberDoc(docKey(kind, doc["id"].get<std::string>()), shop, doc, true);  // a copy: the caller goes on with its own
}

std::shared_ptr<const json> App::putDoc(const std::string& kind, const std::string& shop, json&& doc) {
  std::lock_guard<std::recursive_mutex> g(mu_);
  auto text = storeDoc(kind, shop, doc);
  auto key = docKey(kind, doc["id"].get<std::string>());
  auto kept = rememberDoc(key, shop, std::move(doc), true);
  putTexts_.emplace_back(kept, std::move(text));
  return kept;
}

void App::deleteDoc(const std::string& kind, const std::string& shop, const std::string& id) {
  std::lock_guard<std::recursive_mutex> g(mu_);
  settleCache();
  forgetDoc(docKey(kind, id));
  db_.run("DELETE FROM docs WHERE kind=? AND id=? AND shop=?", {kind, id, shop});
  if (LISTED.count(kind)) {
    ++listingWrites_;
    db_.run("DELETE FROM listing WHERE kind=? AND id=? AND shop=?", {kind, id, shop});
  }
  if (postsToLedger(kind)) unpostRecord(*this, kind, shop, id);
}

std::vector<json> App::listDocs(const std::string& kind, const std::string& shop) {
  std::vector<json> out;
  auto st = db_.prepare("SELECT body FROM docs WHERE shop=? AND kind=? ORDER BY id");
  st.bindAll({shop, kind});
  while (st.step()) out.push_back(json::parse(st.text(0)));
  return out;
}

std::string App::roleOf(const std::string& userId, const std::string& shopId) {
  return db_.oneText("SELECT role FROM members WHERE user_id=? AND shop_id=?", {userId, shopId}).value_or("");
}

json App::boxesOf(const std::string& userId, const std::string& shopId) {
  auto st = db_.prepare("SELECT role, boxes FROM members WHERE user_id=? AND shop_id=?");
  st.bindAll({userId, shopId});
  if (!st.step()) return json::array();
  if (!st.isNull(1)) {
    auto b = json::parse(st.text(1), nullptr, false);
    if (b.is_array()) return b;
  }
  return roleBoxes(st.text(0));
}

json App::issueTokens(const std::string& userId, const std::string& shopId, const std::string& family) {
  int64_t now = nowSec();
  json claims = {{"sub", userId}, {"businessId", shopId.empty() ? json(nullptr) : json(shopId)}, {"ctry", "IN"},
                 {"role", shopId.empty() ? json(nullptr) : json(roleOf(userId, shopId))},
                 {"typ", "access"}, {"iat", now}, {"exp", now + cfg_.accessTtlSec}, {"jti", randomToken(8)}};
  std::string refresh = randomToken(32);
  db_.run("INSERT INTO refresh(hash,user_id,shop_id,family,used,expires) VALUES(?,?,?,?,0,?)",
          {hex(sha256(refresh)), userId, shopId, family.empty() ? randomToken(9) : family, now + 30 * 86400});
  return json{{"accessToken", signJwt(claims, key_)}, {"refreshToken", refresh}, {"expiresIn", cfg_.accessTtlSec}};
}

std::string App::makeCode(const std::string& email, const std::string& purpose) {
  auto code = randomDigits(6);
  {
    std::lock_guard<std::mutex> g(codesMu_);
    codes_[email + "|" + purpose] = {code, nowSec() + 600, 0};
    // The interactive demo stands in for a console mail backend; nothing else sees the code.
    if (cfg_.printCodes) std::cout << "devcloud: one-time code for " << email << " (" << purpose << "): " << code << std::endl;
  }
  return code;
}

bool App::takeCode(const std::string& email, const std::string& purpose, const std::string& code) {
  std::lock_guard<std::mutex> g(codesMu_);
  auto it = codes_.find(email + "|" + purpose);
  if (it == codes_.end() || it->second.expires < nowSec()) return false;
  if (!sameBytes(it->second.code, code)) {
    if (++it->second.tries >= 5) codes_.erase(it);  // a code survives five wrong tries at most
    return false;
  }
  codes_.erase(it);
  return true;
}

std::optional<std::string> App::peekCode(const std::string& email, const std::string& purpose) {
  std::lock_guard<std::mutex> g(codesMu_);
  auto it = codes_.find(email + "|" + purpose);
  if (it == codes_.end()) return std::nullopt;
  return it->second.code;
}

void App::checkTries(Ctx& c, const std::string& key) {
  std::lock_guard<std::mutex> g(triesMu_);
  auto it = tries_.find(key);
  if (it == tries_.end()) return;
  int64_t now = nowSec();
  if (it->second.second > now) {
    auto wait = it->second.second - now;
    c.headers["retry-after"] = std::to_string(wait);
    throw ApiFail{429, "Too many wrong tries. Wait a few minutes, then try again.", "TOO_MANY_TRIES", {{"retryAfterSeconds", wait}}};
  }
}

void App::noteTry(const std::string& key, bool right) {
  std::lock_guard<std::mutex> g(triesMu_);
  if (right) { tries_.erase(key); return; }
  int64_t now = nowSec();
  if (tries_.size() > 100000)  // unknown names must not grow this without bound
    for (auto it = tries_.begin(); it != tries_.end();) it = it->second.second <= now ? tries_.erase(it) : std::next(it);
  auto& t = tries_[key];
  if (t.second != 0 && t.second <= now) t = {0, 0};  // an earlier wait is over: count afresh
  if (++t.first >= TRY_LIMIT) t = {0, now + TRY_WAIT_SEC};
}

bool App::takeTotpStep(const std::string& userId, int64_t step) {
  std::lock_guard<std::mutex> g(triesMu_);
  auto& last = totpSteps_[userId];
  if (step <= last) return false;
  last = step;
  return true;
}

void App::route(const std::string& method, const std::string& pattern, Handler h, RouteOpts o) {
  Route r{method, splitPath(pattern), {}, std::move(h), std::move(o)};
  for (auto& seg : r.segs) r.isParam.push_back(seg == "{id}");
  routes_.push_back(std::move(r));
}

bool App::originAllowed(const std::string& origin) const {
  if (origin.empty()) return false;
  for (auto& o : cfg_.allowOrigins) if (o == origin) return true;
  auto starts = [&](const char* p) { return origin.rfind(p, 0) == 0; };
  auto loopbackHost = [&](const std::string& rest) {
    // rest is what follows "http://": host, optionally ":port", nothing else.
    for (const char* h : {"127.0.0.1", "localhost", "[::1]"}) {
      std::string hs = h;
      if (rest == hs) return true;
      if (rest.rfind(hs + ":", 0) == 0) {
        auto port = rest.substr(hs.size() + 1);
        return !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
      }
    }
    return false;
  };
  if (starts("http://")) return loopbackHost(origin.substr(7));
  if (starts("https://") || starts("file:") || origin == "null") return false;
  // The desktop shell serves its pages from a custom scheme of its own; only programs on this
  // computer can send such an origin, and this server listens on loopback only.
  auto colon = origin.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    char c = origin[i];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return false;
  }
  return true;
}

namespace {
bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

bool App::aimedDrop(const std::string& path) {
  std::lock_guard<std::mutex> fg(faultMu_);
  if (dropCount_ <= 0 || dropPathEnd_.empty() || !endsWith(path, dropPathEnd_)) return false;
  --dropCount_;
  return true;
}

void App::dropConnection(const httplib::Request& req) {
  // cpp-httplib does not hand the socket to handlers: find it by the peer's address and port
  // and shut it down, so the client sees the connection close without an answer.
  for (int fd = 3; fd < 65536; ++fd) {
    sockaddr_storage peer{}, local{};
    socklen_t pl = sizeof peer, ll = sizeof local;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) {
      if (errno == EBADF && fd > 4096) break;
      continue;
    }
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0) continue;
    int lport = 0, pport = 0;
    char addr[INET6_ADDRSTRLEN] = {0};
    if (peer.ss_family == AF_INET) {
      auto p = reinterpret_cast<sockaddr_in*>(&peer);
      pport = ntohs(p->sin_port);
      inet_ntop(AF_INET, &p->sin_addr, addr, sizeof addr);
      lport = ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    } else continue;
    if (lport == port_ && pport == req.remote_port && req.remote_addr == addr) {
      shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

std::optional<json> App::checkToken(const std::string& token) {
  int64_t now = nowSec();
  {
    std::lock_guard<std::mutex> g(tokensMu_);
    auto it = tokensSeen_.find(token);
    if (it != tokensSeen_.end()) {
      if (it->second["exp"].get<int64_t>() <= now) return std::nullopt;
      return it->second;
    }
  }
  auto claims = verifyJwt(token, key_, now);
  if (claims) {
    std::lock_guard<std::mutex> g(tokensMu_);
    if (tokensSeen_.size() >= 1024) tokensSeen_.clear();
    tokensSeen_.emplace(token, *claims);
  }
  return claims;
}

void App::authenticate(Ctx& c, const std::optional<json>& claims, bool hadBearer) {
  if (!hadBearer) throw ApiFail{401, "Signed out", "UNAUTHENTICATED"};
  if (!claims || claims->value("typ", "") != "access") throw ApiFail{401, "Session expired. Sign in again.", "TOKEN_INVALID"};
  c.userId = claims->value("sub", "");
  if ((*claims)["businessId"].is_string()) c.shopId = (*claims)["businessId"].get<std::string>();
  if (!c.shopId.empty()) {
    // roleOf and boxesOf in one read of the member row.
    auto st = db_.prepare("SELECT role, boxes FROM members WHERE user_id=? AND shop_id=?");
    st.bindAll({c.userId, c.shopId});
    if (st.step()) c.role = st.text(0);
    if (c.role.empty()) throw ApiFail{403, "You are no longer a member of this shop.", "NOT_A_MEMBER"};
    json b;
    if (!st.isNull(1)) b = json::parse(st.text(1), nullptr, false);
    c.boxes = b.is_array() ? std::move(b) : roleBoxes(c.role);
  }
}

void App::control(const httplib::Request& req, httplib::Response& res) {
  auto reply = [&](int st, const json& env) { res.status = st; res.set_content(dumpJson(env), "application/json"); };
  auto tok = req.get_header_value("X-Control-Token");
  if (cfg_.controlToken.empty() || !sameBytes(sha256(tok), sha256(cfg_.controlToken))) {
    reply(401, envelopeFail("Control token missing or wrong", "CONTROL_TOKEN", {}));
    return;
  }
  if (jsonDeeperThan(req.body, MAX_JSON_DEPTH)) { reply(400, envelopeFail("Body is nested too deeply", "JSON_TOO_DEEP", {})); return; }
  auto b = json::parse(req.body.empty() ? "{}" : req.body, nullptr, false);
  if (!b.is_object()) { reply(400, envelopeFail("Body is not JSON", "BAD_JSON", {})); return; }
  std::string a = b.value("action", "");
  json data = json::object();
  {
    std::lock_guard<std::mutex> g(faultMu_);
    if (a == "delay") delayMs_ = std::max(0, b.value("ms", 0));
    else if (a == "fail") {
      failCount_ = std::max(0, b.value("count", 1));
      failStatus_ = b.value("status", 503);
      failRetryAfter_ = b.value("retryAfter", failStatus_ == 429 ? 2 : 0);
    } else if (a == "dropReplies") {
      dropCount_ = std::max(0, b.value("count", 1));
      dropPathEnd_ = b.value("pathEnds", "");
    }
    else if (a == "offline") offline_ = b.value("on", true);
    else if (a == "reset") { delayMs_ = 0; failCount_ = 0; dropCount_ = 0; dropPathEnd_.clear(); offline_ = false; }
    if (a == "delay" || a == "fail" || a == "dropReplies" || a == "offline" || a == "reset" || a == "state") {
      data = {{"delayMs", delayMs_}, {"failCount", failCount_}, {"failStatus", failStatus_},
              {"dropReplies", dropCount_}, {"offline", offline_}};
      reply(200, envelopeOk(data));
      return;
    }
  }
  try {
    std::lock_guard<std::recursive_mutex> g(mu_);
    if (a == "code") {
      auto c = peekCode(b.value("email", ""), b.value("purpose", "login"));
      if (!c) throw ApiFail{404, "No code is waiting for that address", "NO_CODE"};
      data = {{"code", *c}};
    } else if (a == "totp") {
      auto s = db_.oneText("SELECT totp_secret FROM users WHERE email=?", {b.value("email", "")});
      if (!s) throw ApiFail{404, "That user has no authenticator", "NO_TOTP"};
      data = {{"code", totpCode(*unbase32(*s), nowSec())}};
    } else if (a == "copyBills") {
      // Benchmarks of the lists: copies of one stored bill under new ids, written as any record is.
      auto shop = b.value("shopId", ""), from = b.value("invoiceId", "");
      auto src = getShopDoc("invoices", shop, from);
      if (!src) throw ApiFail{404, "No such bill in that shop", "NOT_FOUND"};
      int count = std::clamp(b.value("count", 0), 0, 200000);
      src->erase("createdAt");
      Tx tx(db_);
      for (int i = 0; i < count; ++i) {
        json d = *src;
        d["id"] = newId("in_");
        if (d["invoiceNumber"].is_string()) d["invoiceNumber"] = "COPY/" + std::to_string(i + 1);
        putDoc("invoices", shop, d);
        released_.clear();
      }
      tx.commit();
      data = {{"copied", count}};
    } else if (a == "releases") {
      if (!b.contains("releases") || !b["releases"].is_array()) throw ApiFail{400, "releases must be a list", "FIELD_TYPE"};
      releases = b["releases"];
    } else if (extraControl) {
      data = extraControl(b);
    } else throw ApiFail{400, "Unknown control action", "UNKNOWN_ACTION"};
    reply(200, envelopeOk(data));
  } catch (const ApiFail& f) {
    reply(f.status, envelopeFail(f.message, f.code, f.extra));
  }
}

// Requests wait on one lock, each holding it well under a millisecond: a waiter that spins a
// little takes the lock as it is let go, where one put to sleep leaves it idle while the
// kernel wakes it (most of the time between two requests on a busy counter).
void App::lockSoon(std::unique_lock<std::recursive_mutex>& g) {
  for (int i = 0; i < 4000; ++i) {
    if (g.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  g.lock();
}

void App::handle(const httplib::Request& req, httplib::Response& res) {
  auto origin = req.get_header_value("Origin");
  if (originAllowed(origin)) {
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Vary", "Origin");
    res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    res.set_header("Access-Control-Allow-Headers",
                   "Authorization, Content-Type, Idempotency-Key, X-Device-Id, X-Edit-Reason, X-Base-Version, "
                   "X-Step-Up, X-Ask-Risk, If-None-Match");
    res.set_header("Access-Control-Expose-Headers", "x-ratelimit-remaining, x-ratelimit-reset, retry-after, ETag");
    res.set_header("Access-Control-Max-Age", "600");
    if (req.has_header("Access-Control-Request-Private-Network")) res.set_header("Access-Control-Allow-Private-Network", "true");
  }
  auto send = [&](int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "application/json; charset=utf-8");
  };
  if (req.path == "/__devcloud/control") {
    if (req.method == "OPTIONS") { res.status = 204; return; }
    control(req, res);
    return;
  }
  int delay;
  {
    std::lock_guard<std::mutex> g(faultMu_);
    if (offline_) { dropConnection(req); res.status = 500; return; }
    delay = delayMs_;
  }
  if (req.method == "OPTIONS") { res.status = 204; return; }
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  {
    std::lock_guard<std::mutex> g(faultMu_);
    if (failCount_ > 0) {
      --failCount_;
      if (failStatus_ == 429) {
        res.set_header("retry-after", std::to_string(failRetryAfter_));
        res.set_header("x-ratelimit-remaining", "0");
        res.set_header("x-ratelimit-reset", std::to_string(failRetryAfter_));
        send(429, dumpJson(envelopeFail("Too many requests", "RATE_LIMITED", {{"retryAfterSeconds", failRetryAfter_}})));
      } else {
        if (failRetryAfter_ > 0) res.set_header("retry-after", std::to_string(failRetryAfter_));
        send(failStatus_, dumpJson(envelopeFail("The service is not available right now", "UNAVAILABLE", {})));
      }
      return;
    }
  }

  std::string path = req.path;
  if (path == "/health") { send(200, dumpJson(envelopeOk({{"status", "ok"}}))); return; }
  if (path.rfind(API, 0) != 0) { send(404, dumpJson(envelopeFail("No such endpoint", "NOT_FOUND", {{"path", path}}))); return; }
  // Split the raw target before decoding, so an encoded "/" inside an id stays within its segment.
  std::string raw = req.target.substr(0, req.target.find('?'));
  std::vector<std::string> segs;
  if (raw.rfind(API, 0) == 0) {
    for (auto& s : splitPath(raw.substr(std::string(API).size()))) segs.push_back(httplib::detail::decode_url(s, false));
  } else {
    segs = splitPath(path.substr(std::string(API).size()));
  }

  // Rate window per client: bearer token or remote address.
  {
    std::lock_guard<std::mutex> g(rateMu_);
    auto keyH = req.get_header_value("Authorization");
    std::string k = keyH.empty() ? req.remote_addr : hex(sha256(keyH)).substr(0, 16);
    int64_t minute = nowSec() / 60;
    auto& w = rate_[k];
    if (w.first != minute) w = {minute, 0};
    ++w.second;
    int left = std::max(0, cfg_.rateLimitPerMinute - w.second);
    int reset = static_cast<int>(60 - nowSec() % 60);
    res.set_header("x-ratelimit-remaining", std::to_string(left));
    res.set_header("x-ratelimit-reset", std::to_string(reset));
    if (w.second > cfg_.rateLimitPerMinute) {
      res.set_header("retry-after", std::to_string(reset));
      send(429, dumpJson(envelopeFail("Too many requests from this shop in the last minute", "RATE_LIMITED",
                                      {{"retryAfterSeconds", reset}})));
      return;
    }
  }

  const Route* found = nullptr;
  std::vector<std::string> params;
  bool pathKnown = false;
  // A path's named segment beats an {id} in the same place (/businesses/team-members before
  // /businesses/{id}), whatever order the families registered them in.
  size_t foundParams = 0;
  for (auto& r : routes_) {
    if (r.segs.size() != segs.size()) continue;
    bool ok = true;
    size_t named = 0;
    for (size_t i = 0; i < segs.size() && ok; ++i) {
      if (r.isParam[i]) ++named;
      else if (r.segs[i] != segs[i]) ok = false;
    }
    if (!ok) continue;
    pathKnown = true;
    if (r.method == req.method && (!found || named < foundParams)) {
      found = &r;
      foundParams = named;
      if (named == 0) break;
    }
  }
  if (found)
    for (size_t i = 0; i < segs.size(); ++i) if (found->isParam[i]) params.push_back(segs[i]);
  if (!found) {
    if (pathKnown) send(405, dumpJson(envelopeFail("Method not allowed here", "METHOD_NOT_ALLOWED", {{"method", req.method}})));
    else send(404, dumpJson(envelopeFail("No such endpoint", "NOT_FOUND", {{"path", path}})));
    return;
  }

  bool write = req.method != "GET";
  bool dropAfter = false;
  // Token check and body parsing need no shared state: done before taking the lock.
  std::optional<json> claims;
  auto bearer = req.get_header_value("Authorization");
  bool hadBearer = bearer.rfind("Bearer ", 0) == 0;
  if (found->o.auth && hadBearer) claims = checkToken(bearer.substr(7));
  json parsed = json::object();
  int bodyProblem = 0;
  if (write && !req.body.empty()) {
    if (jsonDeeperThan(req.body, MAX_JSON_DEPTH)) bodyProblem = 3;
    else {
      parsed = json::parse(req.body, nullptr, false);
      bodyProblem = parsed.is_discarded() ? 1 : parsed.is_object() ? 0 : 2;
    }
  }
  auto key = req.get_header_value("Idempotency-Key");
  std::string fp;
  if (write && !key.empty() && key.size() <= 200)
    fp = hex(sha256(req.method + " " + path + "\n" + req.body));  // the same key must come with the same bytes
  // What the request builds is freed after the lock is let go (declared before the guard).
  std::vector<std::shared_ptr<const json>> released;
  std::optional<Ctx> cx;
  json data;
  {
    std::unique_lock<std::recursive_mutex> g(mu_, std::defer_lock);
    lockSoon(g);
    struct TakeReleased {
      std::vector<std::shared_ptr<const json>>& from;
      std::vector<std::shared_ptr<const json>>& to;
      ~TakeReleased() { to.swap(from); }
    } takeReleased{released_, released};
    Ctx& c = cx.emplace(*this, req, params);
    putTexts_.clear();
    std::optional<Tx> tx;
    c.deviceId = req.get_header_value("X-Device-Id");
    try {
      if (found->o.auth) {
        authenticate(c, claims, hadBearer);
        if (!found->o.box.empty()) {
          if (c.shopId.empty()) throw ApiFail{403, "Open a shop first.", "NO_SHOP"};
          c.needBox(found->o.box);
        }
      }
      if (bodyProblem == 1) throw ApiFail{400, "The request body is not valid JSON.", "BAD_JSON"};
      if (bodyProblem == 2) throw ApiFail{400, "The request body must be a JSON object.", "BAD_BODY"};
      if (bodyProblem == 3)
        throw ApiFail{400, "The request body is nested too deeply.", "JSON_TOO_DEEP", {{"maxDepth", MAX_JSON_DEPTH}}};
      if (write && !req.body.empty()) c.body = std::move(parsed);
      if (write && !key.empty()) {
        if (key.size() > 200) throw ApiFail{400, "Idempotency-Key is too long", "IDEMPOTENCY_KEY"};
        auto st = db_.prepare("SELECT fingerprint, status, reply FROM idem WHERE shop=? AND user_id=? AND key=?");
        st.bindAll({c.shopId, c.userId, key});
        if (st.step()) {
          if (st.text(0) != fp)
            throw ApiFail{422, "This Idempotency-Key was already used for a different request.", "IDEMPOTENCY_KEY_REUSED"};
          res.set_header("Idempotent-Replayed", "true");
          send(static_cast<int>(st.integer(1)), st.text(2));
          // An aimed drop loses the replays of its path too, as a connection that stays down would.
          if (aimedDrop(path)) dropConnection(req);
          return;
        }
      }
      tx.emplace(db_);
      data = found->h(c);
      if (!c.fileType.empty()) {
        tx->commit();
        for (auto& [k, v] : c.headers) res.set_header(k, v);
        res.status = c.status;
        res.set_content(c.fileBody, c.fileType.c_str());
        return;
      }
      std::string body;
      if (c.replyDoc) {
        const std::string* stored = nullptr;
        for (auto& [doc, text] : putTexts_) if (doc == c.replyDoc) stored = &text;
        if (stored) {
          body.reserve(stored->size() + 64);
          body.append("{\"data\":").append(*stored).append(",\"details\":null,\"error\":null,\"success\":true}");
        } else body = okText(*c.replyDoc);
      } else body = okText(data);
      putTexts_.clear();
      if (write && !key.empty())
        db_.run("INSERT INTO idem(shop,user_id,key,fingerprint,status,reply) VALUES(?,?,?,?,?,?)",
                {c.shopId, c.userId, key, fp, int64_t(c.status), body});
      tx->commit();
      for (auto& [k, v] : c.headers) res.set_header(k, v);
      send(c.status, body);
      if (write) {
        std::lock_guard<std::mutex> fg(faultMu_);
        bool matches = dropPathEnd_.empty() || endsWith(path, dropPathEnd_);
        if (dropCount_ > 0 && matches) { --dropCount_; dropAfter = true; }
      }
    } catch (const ApiFail& f) {
      if (f.keepWrites && tx) tx->commit();
      for (auto& [k, v] : c.headers) res.set_header(k, v);
      send(f.status, dumpJson(envelopeFail(f.message, f.code, f.extra)));
    } catch (const json::exception& e) {
      send(400, dumpJson(envelopeFail("A field has the wrong type or shape.", "BAD_INPUT", {{"reason", e.what()}})));
    } catch (const DbError& e) {
      send(500, dumpJson(envelopeFail("Storage error", "STORAGE", {{"reason", e.what()}})));
    } catch (const std::exception& e) {
      send(500, dumpJson(envelopeFail("Internal error", "INTERNAL", {{"reason", e.what()}})));
    }
  }
  if (dropAfter) dropConnection(req);
}

std::string markupEscape(const std::string& s) {
  std::string o;
  for (char ch : s) {
    switch (ch) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      case '\'': o += "&#39;"; break;
      default: o.push_back(ch);
    }
  }
  return o;
}

}  // namespace dc
