// List keys: what each listed kind is filtered, ordered and searched by, and the pages read from them.
#include "purchases.h"
#include "server.h"
#include "server_internal.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace dc {

const std::set<std::string> LISTED = {"invoices", "payments", "contacts", "products", "service-items", "inventory", "stores", "heldBills", "challans",
                                     "purchaseBills", "purchaseOrders", "debitNotes", "expenses", "otherIncome"};

namespace {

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


const char* const TEXT_MATCH = "rowid IN (SELECT rowid FROM listing_text WHERE listing_text MATCH ?)";
const char* const TEXT_HOLDS = "instr(search, ?) > 0";
const char* const AFTER_ROW = "newest<? OR (newest=? AND id>?)";
const int64_t FEW_FOUND = 2000;
// Bills written after a newer bill of their shop (listing_late): a search reads all of them beside
// the text index, so past this many it reads the list in its own order instead.
const int64_t LATE_MOST = 2000;

// Letters, not bytes: the text index holds pieces of three letters, and a Hindi letter is three bytes.
size_t lettersOf(const std::string& s) {
  size_t n = 0;
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}
}  // namespace

void App::ListQuery::search(const std::string& text) {
  auto needle = searchKey(text);
  if (needle.empty()) return;
  // Three letters or more are found through the text index; fewer are looked for row by row.
  if (lettersOf(needle) >= 3) {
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
    // The India day it was received and its amount, which the payment totals add up.
    day = istDayOf(textAt(d, "receivedAt"));
    amount = paiseAt("amountPaise");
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
  } else if (kind == "purchaseBills") {
    // Stage and supplier filter the list; the totals of its summary are summed from these columns:
    // the supplier's name (how many suppliers), the due day, the payment state, the total less what
    // went back on debit notes, and what is still to pay.
    newest = textAt(d, "createdAt");
    status = textAt(d, "stage");
    contact = textOrNull(d, "contactId");
    day = textAt(d, "billDate");
    name = searchKey(textAt(d, "vendorName"));
    category = textOrNull(d, "dueDate");
    tags = textAt(d, "paymentStatus");
    auto returned = d.find("debitNotesPaise");
    auto total = d.find("totalPaise");
    if (total != d.end() && total->is_number_integer())
      amount = total->get<int64_t>() - (returned != d.end() && returned->is_number_integer() ? returned->get<int64_t>() : 0);
    due = paiseAt("payablePaise");
    search = searchOf({"billNumber", "vendorName", "vendorGstin"}, "\x1f");
  } else if (kind == "purchaseOrders") {
    newest = textAt(d, "createdAt");
    status = textAt(d, "status");
    contact = textOrNull(d, "contactId");
    day = textAt(d, "orderDate");
    name = searchKey(textAt(d, "vendorName"));
    amount = paiseAt("committedPaise");
    search = searchOf({"orderNumber", "vendorName", "vendorGstin"}, "\x1f");
  } else if (kind == "debitNotes") {
    // Supplier debit notes, by status and by the bill they go back on.
    newest = textAt(d, "createdAt");
    status = textAt(d, "status");
    contact = textOrNull(d, "contactId");
    parent = textOrNull(d, "originalPurchaseBillId");
    day = textAt(d, "debitNoteDate");
    amount = paiseAt("totalPaise");
    search = searchOf({"debitNoteNumber", "vendorName", "purchaseBillNumber"}, "\x1f");
  } else if (kind == "expenses" || kind == "otherIncome") {
    // Newest by the day of the entry, then as made; filtered by the category's key; the summary sums
    // the total, the GST (input or output) and, by the credit state or the way the money came, its parts.
    bool out = kind == "expenses";
    auto entryDay = istDayOf(textAt(d, out ? "expenseDate" : "incomeDate"));
    newest = entryDay + "|" + textAt(d, "createdAt");
    status = textAt(d, "status");
    day = entryDay;
    category = categoryKey(textAt(d, "category"));
    name = textAt(d, "category");
    tags = textAt(d, out ? "itcState" : "receiptSource");
    amount = paiseAt("totalPaise");
    due = paiseAt(out ? "inputGstPaise" : "outputGstPaise");
    search = out ? searchOf({"notes", "vendorName", "category"}, "\x1f") : searchOf({"payerName", "reference", "category"}, "\x1f");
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

App::ListPage App::listPage(const ListQuery& q) {
  std::lock_guard<std::recursive_mutex> g(mu_);
  // The text index only narrows what the instr test decides. A bill search, newest first, walks the
  // index in its own order (searchNewest). Otherwise the index leads when the search holds few
  // records (they are read by rowid and sorted); when it holds many, the list's own order leads and
  // the page fills from its first rows, so the index is left out.
  std::vector<std::pair<std::string, std::vector<DbValue>>> conds;
  const std::vector<DbValue>* phrase = nullptr;
  for (auto& w : q.where) {
    if (w.first == TEXT_MATCH) phrase = &w.second;
    else conds.push_back(w);
  }
  if (q.after) conds.push_back({AFTER_ROW, {q.after->first, q.after->first, q.after->second}});
  std::optional<bool> fewFound;
  auto few = [&] {
    if (!fewFound)
      fewFound = phrase && db_.oneInt("SELECT COUNT(*) FROM (SELECT 1 FROM listing_text WHERE listing_text MATCH ? LIMIT ?)",
                                      {(*phrase)[0], FEW_FOUND + 1}).value_or(0) <= FEW_FOUND;
    return *fewFound;
  };
  auto whereOf = [&](bool byText, std::vector<DbValue>& args) {
    std::string where = byText ? " WHERE +shop=? AND +kind=?" : " WHERE shop=? AND kind=?";
    args = {q.shop, q.kind};
    for (auto& [sql, vals] : conds) {
      where += " AND (" + sql + ")";
      args.insert(args.end(), vals.begin(), vals.end());
    }
    if (byText) {
      where += std::string(" AND (") + TEXT_MATCH + ")";
      args.push_back((*phrase)[0]);
    }
    return where;
  };
  ListPage out;
  if (q.counted) {
    bool oneFacet = conds.size() == 1 && (conds[0].first == "status=?" || conds[0].first == "contact=?");
    if (conds.empty()) {
      out.total = db_.oneInt("SELECT n FROM listing_counts WHERE shop=? AND kind=? AND facet='' AND value=''", {q.shop, q.kind}).value_or(0);
    } else if (oneFacet) {
      out.total = db_.oneInt("SELECT n FROM listing_counts WHERE shop=? AND kind=? AND facet=? AND value=?",
                             {q.shop, q.kind, conds[0].first.substr(0, conds[0].first.size() - 2), conds[0].second[0]}).value_or(0);
    } else {
      // Counting a search that holds many records reads every one of them; paging through the same
      // search asks the same count again, so it is kept until the listed records change.
      std::vector<DbValue> args;
      std::string where = whereOf(false, args), key = where;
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
        if (few()) {
          std::vector<DbValue> textArgs;
          out.total = db_.oneInt("SELECT COUNT(*) FROM listing" + whereOf(true, textArgs), textArgs).value_or(0);
        } else {
          out.total = (searchOnly ? db_.oneInt("SELECT COUNT(*) FROM listing INDEXED BY listing_search WHERE shop=? AND kind=? AND instr(search, ?) > 0", args)
                                  : db_.oneInt("SELECT COUNT(*) FROM listing" + where, args)).value_or(0);
        }
        if (countsKept_.size() >= 256) countsKept_.clear();
        countsKept_[key] = {stamp, out.total};
      }
    }
    if (out.total == 0 || q.offset >= out.total) return out;
  }
  if (q.limit <= 0) return out;
  std::optional<std::vector<std::string>> ids;
  bool walks = phrase && q.newestFirst && q.kind == "invoices";
  for (auto& c : conds) walks = walks && (c.first == TEXT_HOLDS || c.first == AFTER_ROW);
  if (walks) ids = searchNewest(q, (*phrase)[0], conds);
  if (!ids) {
    ids.emplace();
    bool byText = phrase && few();
    std::vector<DbValue> args;
    std::string where = whereOf(byText, args);
    std::string order = q.newestFirst ? (byText ? " ORDER BY +newest DESC, id" : " ORDER BY newest DESC, id")
                                      : (byText ? " ORDER BY +name, id" : " ORDER BY name, id");
    auto st = db_.prepare("SELECT id FROM listing" + where + order + " LIMIT ? OFFSET ?");
    st.bindAll(args);
    st.bind(static_cast<int>(args.size()) + 1, q.limit);
    st.bind(static_cast<int>(args.size()) + 2, q.offset);
    while (st.step()) ids->push_back(st.text(0));
  }
  for (auto& id : *ids)
    if (auto d = shopDocRef(q.kind, q.shop, id)) out.rows.push_back(std::move(d));
  return out;
}

// A shop's bills enter the list as they are made, so the text index, read from its last written
// record down, hands out the bills that hold a search newest first: the page is found after reading
// about as many as it shows, however many bills the search holds. Bills written after a newer one
// (listing_late: copies brought in, a changed creation time) break that order and are read apart.
std::optional<std::vector<std::string>> App::searchNewest(const ListQuery& q, const DbValue& phrase,
                                                          const std::vector<std::pair<std::string, std::vector<DbValue>>>& conds) {
  if (db_.oneInt("SELECT COUNT(*) FROM (SELECT 1 FROM listing_late WHERE shop=? AND kind=? LIMIT ?)", {q.shop, q.kind, LATE_MOST + 1})
          .value_or(0) > LATE_MOST)
    return std::nullopt;
  std::string holds = "1";
  std::vector<DbValue> holdArgs;
  for (auto& [sql, vals] : conds) {
    holds += " AND (" + sql + ")";
    holdArgs.insert(holdArgs.end(), vals.begin(), vals.end());
  }
  std::vector<std::pair<std::string, std::string>> found;  // createdAt, id
  std::unordered_set<int64_t> late;
  {
    auto st = db_.prepare("SELECT l.rowid, l.newest, l.id, " + holds +
                          " FROM listing_late x JOIN listing l ON l.rowid = x.rowid WHERE x.shop=? AND x.kind=?");
    auto args = holdArgs;
    args.insert(args.end(), {q.shop, q.kind});
    st.bindAll(args);
    while (st.step()) {
      late.insert(st.integer(0));
      if (st.integer(3)) found.emplace_back(st.text(1), st.text(2));
    }
  }
  // A search of more than three letters is looked for by its piece of three that is rarest among the
  // newest records: the index reads one piece faster than the whole phrase, and instr decides anyway.
  DbValue term = phrase;
  std::string needle;
  for (auto& [sql, vals] : conds)
    if (sql == TEXT_HOLDS) needle = std::get<std::string>(vals[0]);
  std::vector<size_t> starts;
  for (size_t i = 0; i < needle.size(); ++i)
    if ((static_cast<unsigned char>(needle[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() > 3) {
    starts.push_back(needle.size());
    std::set<std::string> pieces;
    for (size_t i = 0; i + 3 < starts.size(); ++i) pieces.insert(needle.substr(starts[i], starts[i + 3] - starts[i]));
    std::optional<int64_t> sparsest;
    for (auto& p : pieces) {
      std::string quoted = "\"";
      for (char ch : p) { quoted.push_back(ch); if (ch == '"') quoted.push_back(ch); }
      quoted += "\"";
      // Fewer than 33 records hold it: none is rarer worth finding.
      int64_t at = db_.oneInt("SELECT rowid FROM listing_text WHERE listing_text MATCH ? ORDER BY rowid DESC LIMIT 1 OFFSET 32", {quoted}).value_or(-1);
      if (!sparsest || at < *sparsest) { sparsest = at; term = quoted; }
      if (at < 0) break;
    }
  }
  // The rest come newest first, so once the page is full the first older bill ends the walk; bills
  // made at the same moment are all taken, as they are put in order by id below.
  auto want = static_cast<size_t>(q.offset + q.limit), taken = size_t{0};
  std::string bound;
  {
    auto st = db_.prepare("SELECT l.rowid, l.shop=? AND l.kind=?, l.newest, l.id, " + holds +
                          " FROM (SELECT rowid AS r FROM listing_text WHERE listing_text MATCH ?) m JOIN listing l ON l.rowid = m.r ORDER BY m.r DESC");
    std::vector<DbValue> args = {q.shop, q.kind};
    args.insert(args.end(), holdArgs.begin(), holdArgs.end());
    args.push_back(term);
    st.bindAll(args);
    while (st.step()) {
      if (!st.integer(1) || late.count(st.integer(0))) continue;
      auto newest = st.text(2);
      if (taken >= want && newest < bound) break;
      if (!st.integer(4)) continue;
      found.emplace_back(newest, st.text(3));
      if (++taken == want) bound = newest;
    }
  }
  std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  std::vector<std::string> ids;
  for (size_t i = static_cast<size_t>(q.offset); i < found.size() && i < want; ++i) ids.push_back(found[i].second);
  return ids;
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

}  // namespace dc
