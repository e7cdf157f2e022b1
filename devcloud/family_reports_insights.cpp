// What the reports screen asks beyond the books: the sale bills of a period, what each party
// bought, sold or owes, the top lists, customers gone quiet, this month against the one before and
// the daily khata. Each is worked out here from the kept totals and the list keys, so a shop with
// 100,000 bills reads a few index rows per request, never every record.
#include <algorithm>
#include <map>
#include <set>

#include "family_reports.h"

namespace dc {

namespace {

const int64_t MAX_BILL_ROWS = 200;
const int64_t MAX_PARTY_ROWS = 500;

struct Period { std::string from, to; };

bool isDay(const std::string& s) { return s.size() == 10 && !istDayOf(s).empty(); }

// The days asked, else this India month to today; a period that ends before it starts is refused.
Period periodOf(Ctx& c) {
  auto today = c.app.todayIst();
  Period p{c.query("from").substr(0, 10), c.query("to").substr(0, 10)};
  if (!c.query("from").empty() && !isDay(p.from)) throw ApiFail{400, "from must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "from"}}};
  if (!c.query("to").empty() && !isDay(p.to)) throw ApiFail{400, "to must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "to"}}};
  if (p.from.empty()) p.from = today.substr(0, 8) + "01";
  if (p.to.empty()) p.to = today;
  if (p.to < p.from) throw ApiFail{400, "to is before from", "FIELD_VALUE", {{"field", "to"}}};
  return p;
}

json periodJson(const Period& p) { return {{"from", p.from}, {"to", p.to}}; }

std::string kindOf(Ctx& c) {
  auto kind = c.query("kind", "customers");
  if (kind != "customers" && kind != "suppliers") throw ApiFail{400, "kind must be customers or suppliers", "FIELD_VALUE", {{"field", "kind"}}};
  return kind;
}

// A party's name and phone, read by id: only for the rows a reply lists.
std::pair<std::string, std::string> partyOf(App& app, const std::string& shop, const std::string& id) {
  if (id.empty()) return {"Walk-in customer", ""};
  auto d = app.shopDocRef("contacts", shop, id);
  if (!d) return {"(removed party)", ""};
  return {d->value("displayName", std::string("(no name)")), d->value("phone", std::string())};
}

// What each customer holds paid ahead, by the payments the advances were taken on. An advance whose
// payment names no customer is held by the walk-in customer ("").
std::map<std::string, int64_t> advancesHeld(App& app, const std::string& shop) {
  std::vector<std::pair<std::string, int64_t>> held;
  auto st = app.db().prepare("SELECT payment_id, held_paise FROM advances WHERE shop=?1 AND held_paise>0");
  st.bindAll({shop});
  while (st.step()) held.emplace_back(st.text(0), st.integer(1));
  std::map<std::string, int64_t> out;
  for (auto& [payment, paise] : held) {
    auto p = app.shopDocRef("payments", shop, payment);
    out[p ? textOr(*p, "contactId") : std::string()] += paise;
  }
  return out;
}

// Purchase bills that count: booked, not drafts nor cancelled.
const char* const PURCHASES_COUNT = "kind='purchaseBills' AND coalesce(status,'') NOT IN ('DRAFT','CANCELLED','VOID')";

}  // namespace

// The day `days` before an India day, as text.
std::string reportDayBefore(const std::string& day, int days) {
  std::tm tm{};
  tm.tm_year = std::stoi(day.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(day.substr(5, 2)) - 1;
  tm.tm_mday = std::stoi(day.substr(8, 2)) - days;
  std::time_t t = timegm(&tm);
  std::tm out{};
  gmtime_r(&t, &out);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", out.tm_year + 1900, out.tm_mon + 1, out.tm_mday);
  return buf;
}

// The prior span of a period: the same number of days ending the day before it starts.
std::pair<std::string, std::string> priorSpan(const std::string& from, const std::string& to) {
  std::tm a{}, b{};
  a.tm_year = std::stoi(from.substr(0, 4)) - 1900; a.tm_mon = std::stoi(from.substr(5, 2)) - 1; a.tm_mday = std::stoi(from.substr(8, 2));
  b.tm_year = std::stoi(to.substr(0, 4)) - 1900; b.tm_mon = std::stoi(to.substr(5, 2)) - 1; b.tm_mday = std::stoi(to.substr(8, 2));
  int days = static_cast<int>((timegm(&b) - timegm(&a)) / 86400);
  auto end = reportDayBefore(from, 1);
  return {reportDayBefore(end, days), end};
}

// The top customers (by billed value), items (by value before tax) or suppliers (by purchases).
static json topOf(Ctx& c) {
  auto kind = c.query("kind", "customers");
  if (kind != "customers" && kind != "items" && kind != "suppliers")
    throw ApiFail{400, "kind must be customers, items or suppliers", "FIELD_VALUE", {{"field", "kind"}}};
  int64_t n = std::atoll(c.query("n", "10").c_str());
  if (n < 1 || n > 100) throw ApiFail{400, "n must be 1 to 100", "FIELD_VALUE", {{"field", "n"}}};
  auto p = periodOf(c);
  std::string sql =
      kind == "customers" ? "SELECT contact, SUM(total), SUM(bills), 0 FROM bill_totals WHERE shop=?1 AND day>=?2 AND day<=?3 GROUP BY contact"
      : kind == "items" ? "SELECT product, SUM(taxable), 0, SUM(millis) FROM sales_totals WHERE shop=?1 AND day>=?2 AND day<=?3 GROUP BY product"
      : std::string("SELECT coalesce(contact,''), coalesce(SUM(amount),0), COUNT(*), 0 FROM listing WHERE shop=?1 AND ") + PURCHASES_COUNT +
            " AND substr(day,1,10)>=?2 AND substr(day,1,10)<=?3 GROUP BY coalesce(contact,'')";
  auto st = c.app.db().prepare(sql + " ORDER BY 2 DESC, 1 LIMIT ?4");
  st.bindAll({c.shopId, p.from, p.to, n});
  json rows = json::array();
  while (st.step()) {
    json row = {{"key", st.text(0)}, {"valuePaise", st.integer(1)}};
    if (kind == "items") {
      auto item = c.app.shopDocRef("products", c.shopId, st.text(0));
      row["label"] = item ? item->value("name", std::string("(no name)")) : std::string("(removed item)");
      int64_t millis = st.integer(3);
      std::string q = std::to_string(millis / 1000);
      if (millis % 1000) { char frac[8]; std::snprintf(frac, sizeof frac, ".%03d", static_cast<int>(std::llabs(millis % 1000))); q += frac;
        while (q.back() == '0') q.pop_back(); }
      row["quantity"] = q;
      // Lines are not kept per item here: the count is of the days the item sold on.
      auto days = c.app.db().prepare("SELECT COUNT(*) FROM sales_totals WHERE shop=?1 AND product=?2 AND day>=?3 AND day<=?4");
      days.bindAll({c.shopId, st.text(0), p.from, p.to});
      days.step();
      row["count"] = days.integer(0);
    } else {
      auto [name, phone] = partyOf(c.app, c.shopId, st.text(0));
      row["label"] = name;
      if (!phone.empty()) row["sub"] = phone;
      row["count"] = st.integer(2);
    }
    rows.push_back(row);
  }
  return json{{"period", periodJson(p)}, {"kind", kind}, {"rows", rows}};
}

// Each customer's last bill: inactive when none came in the days asked, never when none at all.
static json activityOf(Ctx& c) {
  int64_t days = std::atoll(c.query("days", "90").c_str());
  if (days < 1 || days > 3650) throw ApiFail{400, "days must be 1 to 3650", "FIELD_VALUE", {{"field", "days"}}};
  auto today = c.app.todayIst();
  auto since = reportDayBefore(today, static_cast<int>(days));
  auto st = c.app.db().prepare(
      "SELECT l.id, b.last, coalesce(b.total,0) FROM listing l LEFT JOIN (SELECT contact, MAX(day) AS last, SUM(total) AS total "
      "FROM bill_totals WHERE shop=?1 GROUP BY contact) b ON b.contact=l.id "
      "WHERE l.shop=?1 AND l.kind='contacts' AND l.status IN ('CUSTOMER','BOTH') AND coalesce(l.active,1)=1 ORDER BY 3 DESC, l.name LIMIT ?2");
  st.bindAll({c.shopId, MAX_PARTY_ROWS});
  json rows = json::array();
  int64_t inactive = 0, active = 0, never = 0;
  while (st.step()) {
    auto [name, phone] = partyOf(c.app, c.shopId, st.text(0));
    json row = {{"id", st.text(0)}, {"name", name}, {"phone", phone.empty() ? json(nullptr) : json(phone)}, {"lifetimePaise", st.integer(2)}};
    if (st.isNull(1)) {
      row["status"] = "never"; row["lastBillOn"] = nullptr; row["daysSince"] = nullptr; ++never;
    } else {
      auto last = st.text(1);
      int since_days = 0;
      while (since_days < 3650 && reportDayBefore(today, since_days) > last) ++since_days;
      row["lastBillOn"] = last;
      row["daysSince"] = since_days;
      bool quiet = last <= since;
      row["status"] = quiet ? "inactive" : "active";
      ++(quiet ? inactive : active);
    }
    rows.push_back(row);
  }
  return json{{"days", days}, {"inactiveCount", inactive}, {"activeCount", active}, {"neverCount", never}, {"rows", rows}};
}

static std::string spanText(const json& period) { return period["from"].get<std::string>() + " to " + period["to"].get<std::string>(); }

static json cashByModeOf(Ctx& c) {
  auto p = periodOf(c);
  struct Sum { int64_t in = 0, out = 0; };
  std::map<std::string, Sum> byMode, byAccount;
  int64_t in = 0, out = 0;
  auto add = [&](const std::string& mode, const std::string& account, int64_t paise, bool incoming) {
    auto& m = byMode[mode];
    auto& a = byAccount[account];
    (incoming ? m.in : m.out) += paise;
    (incoming ? a.in : a.out) += paise;
    (incoming ? in : out) += paise;
  };
  auto pays = c.app.db().prepare("SELECT id FROM listing WHERE shop=?1 AND kind='payments' AND coalesce(status,'')<>'CANCELLED' "
                                 "AND day>=?2 AND day<=?3");
  pays.bindAll({c.shopId, p.from, p.to});
  while (pays.step()) {
    auto d = c.app.shopDocRef("payments", c.shopId, pays.text(0));
    if (!d || d->contains("storeCreditOf")) continue;  // credit kept on a return: no money came in
    auto account = d->value("bankAccountId", json());
    auto mode = d->value("source", std::string("OTHER"));
    add(mode, account.is_string() ? account.get<std::string>() : "", d->value("amountPaise", int64_t(0)), true);
    // Money handed back on the payment goes out the way it came, on the day it was handed back.
    for (auto& r : d->value("refunds", json::array())) {
      if (!r.is_object() || r.value("status", std::string()) == "VOIDED") continue;
      auto day = istDayOf(r.value("at", r.value("recordedAt", std::string())));
      if (day < p.from || day > p.to) continue;
      auto own = r.value("bankAccountId", json());
      add(mode, own.is_string() ? own.get<std::string>() : account.is_string() ? account.get<std::string>() : "", r.value("amountPaise", int64_t(0)), false);
    }
  }
  // Money paid back on a return (a credit note), by the way it was paid back; credit kept for the next bill moves none.
  for (auto& n : c.app.listDocs("creditNotes", c.shopId)) {
    auto back = n.value("payBack", json());
    if (n.value("status", std::string()) != "ISSUED" || !back.is_object() || back.value("way", std::string()) == "NEXT") continue;
    auto day = istDayOf(back.value("at", std::string()));
    if (day < p.from || day > p.to) continue;
    auto account = back.value("bankAccountId", json());
    add(back.value("way", std::string("CASH")), account.is_string() ? account.get<std::string>() : "", back.value("amountPaise", int64_t(0)), false);
  }
  auto spent = c.app.db().prepare("SELECT id FROM listing WHERE shop=?1 AND kind='expenses' AND coalesce(status,'')<>'VOIDED' "
                                  "AND day>=?2 AND day<=?3");
  spent.bindAll({c.shopId, p.from, p.to});
  while (spent.step()) {
    auto d = c.app.shopDocRef("expenses", c.shopId, spent.text(0));
    if (!d) continue;
    auto account = d->value("bankAccountId", json());
    auto type = d->value("accountType", std::string());
    // An expense says only which account paid it: a cash box is cash, any other account the bank.
    std::string mode = !account.is_string() ? "OTHER" : type == "CASH" ? "CASH" : "BANK";
    add(mode, account.is_string() ? account.get<std::string>() : "", d->value("totalPaise", int64_t(0)), false);
  }
  json modes = json::array(), accounts = json::array();
  for (auto& [mode, s] : byMode) modes.push_back({{"mode", mode}, {"inPaise", s.in}, {"outPaise", s.out}, {"netPaise", s.in - s.out}});
  for (auto& [id, s] : byAccount) {
    json name = nullptr;
    if (!id.empty()) if (auto a = c.app.shopDocRef("bankAccounts", c.shopId, id)) name = a->value("name", json());
    accounts.push_back({{"accountId", id.empty() ? json(nullptr) : json(id)}, {"name", name}, {"inPaise", s.in}, {"outPaise", s.out}, {"netPaise", s.in - s.out}});
  }
  return json{{"period", periodJson(p)}, {"totals", {{"inPaise", in}, {"outPaise", out}, {"netPaise", in - out}}}, {"byMode", modes}, {"byAccount", accounts}};
}

static json discountsOf(Ctx& c) {
  auto by = c.query("by", "bill");
  if (by != "bill" && by != "party" && by != "item") throw ApiFail{400, "by must be bill, party or item", "FIELD_VALUE", {{"field", "by"}}};
  auto p = periodOf(c);
  struct Row { std::string label, sub; int64_t gross = 0, discount = 0, count = 0; };
  std::map<std::string, Row> rows;
  int64_t gross = 0, discount = 0;
  auto st = c.app.db().prepare("SELECT id FROM listing WHERE shop=?1 AND kind='invoices' AND status='ISSUED' "
                               "AND substr(day,1,10)>=?2 AND substr(day,1,10)<=?3");
  st.bindAll({c.shopId, p.from, p.to});
  while (st.step()) {
    auto d = c.app.shopDocRef("invoices", c.shopId, st.text(0));
    if (!d) continue;
    int64_t off = d->value("discountPaise", int64_t(0));
    int64_t before = d->value("subtotalPaise", int64_t(0)) + off + d->value("landDeductionPaise", int64_t(0));
    gross += before;
    discount += off;
    auto buyer = d->value("buyerSnapshot", json::object());
    std::string name = buyer.is_object() ? buyer.value("displayName", std::string("Walk-in customer")) : "Walk-in customer";
    if (by == "item") {
      auto lines = d->value("lines", json::array());
      for (auto& l : lines) {
        if (!l.is_object()) continue;
        int64_t lineOff = l.value("discountPaise", int64_t(0));
        if (lineOff <= 0) continue;
        auto& r = rows[l.value("productId", l.value("description", std::string()))];
        r.label = l.value("description", l.value("name", std::string("(no name)")));
        r.gross += l.value("taxableAmountPaise", int64_t(0)) + lineOff;
        r.discount += lineOff;
        r.count += 1;
      }
      continue;
    }
    if (off <= 0) continue;
    auto& r = rows[by == "bill" ? st.text(0) : d->value("contactId", std::string())];
    r.label = by == "bill" ? d->value("invoiceNumber", std::string()) : name;
    if (by == "bill") r.sub = name;
    r.gross += before;
    r.discount += off;
    r.count += 1;
  }
  std::vector<std::pair<std::string, Row>> sorted(rows.begin(), rows.end());
  std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.second.discount != b.second.discount ? a.second.discount > b.second.discount : a.first < b.first; });
  json out = json::array();
  for (auto& [key, r] : sorted) {
    json row = {{"key", key}, {"label", r.label}, {"grossPaise", r.gross}, {"discountPaise", r.discount}, {"count", r.count}};
    if (!r.sub.empty()) row["sub"] = r.sub;
    out.push_back(row);
    if (out.size() >= static_cast<size_t>(MAX_PARTY_ROWS)) break;
  }
  return json{{"period", periodJson(p)}, {"by", by}, {"totals", {{"discountPaise", discount}, {"grossPaise", gross}}}, {"rows", out}};
}

// The bill day's India day leads the order: the same order as the day's own, and one the index
// listing_bill_day hands over as it stands, so only the rows listed are read.
const char* const SALE_BILLS_SQL =
    "SELECT id FROM listing WHERE shop=?1 AND kind='invoices' AND status='ISSUED' AND substr(day,1,10)>=?2 AND substr(day,1,10)<=?3 "
    "ORDER BY substr(day,1,10) DESC, day DESC, newest DESC, id DESC LIMIT ?4";

void registerReportInsights(App& app) {
  app.db().exec("CREATE INDEX IF NOT EXISTS listing_bill_day ON listing(shop, kind, status, substr(day,1,10), day, newest, id)");
  // The issued bills of a period and its returns (credit notes, as minus amounts), newest first, and
  // their total over all of them: bills less returns, as the sale figures count them.
  app.route("GET", "/insights/sale-bills", [](Ctx& c) {
    auto p = periodOf(c);
    auto sum = c.app.db().prepare("SELECT coalesce(SUM(total),0), coalesce(SUM(bills),0) FROM bill_totals WHERE shop=?1 AND day>=?2 AND day<=?3");
    sum.bindAll({c.shopId, p.from, p.to});
    sum.step();
    int64_t total = sum.integer(0), count = sum.integer(1);
    auto st = c.app.db().prepare(SALE_BILLS_SQL);
    st.bindAll({c.shopId, p.from, p.to, MAX_BILL_ROWS});
    std::vector<std::pair<std::string, json>> rows;  // by day and moment made, newest first
    while (st.step()) {
      auto d = c.app.shopDocRef("invoices", c.shopId, st.text(0));
      if (!d) continue;
      auto buyer = d->value("buyerSnapshot", json::object());
      rows.push_back({d->value("invoiceDate", std::string()).substr(0, 10) + d->value("createdAt", std::string()),
                      {{"id", st.text(0)}, {"kind", "bill"}, {"date", d->value("invoiceDate", std::string())},
                       {"number", d->value("invoiceNumber", std::string())},
                       {"customer", buyer.is_object() ? buyer.value("displayName", std::string()) : std::string()},
                       {"totalPaise", d->value("totalPaise", int64_t(0))}, {"balancePaise", d->value("balanceDuePaise", int64_t(0))}}});
    }
    auto returns = saleReturnsOf(c.app, c.shopId, p.from, p.to);
    for (auto& n : returns) {
      auto buyer = n.value("buyerSnapshot", json::object());
      auto day = textOr(n, "creditNoteDate").substr(0, 10);
      rows.push_back({day + textOr(n, "createdAt"),
                      {{"id", n.value("id", json())}, {"kind", "return"}, {"date", day}, {"number", n.value("creditNoteNumber", json())},
                       {"customer", buyer.is_object() ? buyer.value("displayName", std::string()) : std::string()},
                       {"totalPaise", -n.value("totalPaise", int64_t(0))}, {"balancePaise", nullptr}}});
    }
    std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first > b.first; });
    json out = json::array();
    for (auto& [_, r] : rows) if (out.size() < static_cast<size_t>(MAX_BILL_ROWS)) out.push_back(std::move(r));
    int64_t entries = count + static_cast<int64_t>(returns.size());
    return json{{"period", periodJson(p)}, {"rows", out}, {"totalPaise", total - saleReturnsPaise(returns)}, {"count", entries},
                {"billCount", count}, {"returnCount", returns.size()}, {"truncated", entries > MAX_BILL_ROWS}};
  }, {true, "reports.read"});

  // What each customer bought, or each supplier sold, in a period: largest first.
  app.route("GET", "/insights/party-totals", [](Ctx& c) {
    auto kind = kindOf(c);
    auto p = periodOf(c);
    std::string sql = kind == "customers"
        ? "SELECT contact, SUM(bills), SUM(total) FROM bill_totals WHERE shop=?1 AND day>=?2 AND day<=?3 GROUP BY contact"
        : std::string("SELECT coalesce(contact,''), COUNT(*), coalesce(SUM(amount),0) FROM listing WHERE shop=?1 AND ") + PURCHASES_COUNT +
              " AND substr(day,1,10)>=?2 AND substr(day,1,10)<=?3 GROUP BY coalesce(contact,'')";
    auto st = c.app.db().prepare(sql + " ORDER BY 3 DESC, 1");
    st.bindAll({c.shopId, p.from, p.to});
    json rows = json::array();
    int64_t total = 0, n = 0;
    while (st.step()) {
      total += st.integer(2);
      if (n++ >= MAX_PARTY_ROWS) continue;
      rows.push_back({{"id", st.text(0)}, {"label", partyOf(c.app, c.shopId, st.text(0)).first}, {"count", st.integer(1)}, {"valuePaise", st.integer(2)}});
    }
    return json{{"period", periodJson(p)}, {"kind", kind}, {"rows", rows}, {"totalPaise", total}, {"truncated", n > MAX_PARTY_ROWS}};
  }, {true, "reports.read"});

  // What every customer owes today (and how much of it is late), or what is owed to each supplier.
  app.route("GET", "/insights/party-balances", [](Ctx& c) {
    auto kind = kindOf(c);
    auto today = c.app.todayIst();
    std::string sql = kind == "customers"
        ? "SELECT contact, SUM(due), SUM(CASE WHEN overdue<?2 THEN due ELSE 0 END) FROM bill_totals WHERE shop=?1 AND contact<>'' "
          "GROUP BY contact HAVING SUM(due)>0"
        : std::string("SELECT coalesce(contact,''), SUM(due), SUM(CASE WHEN coalesce(category,'')<>'' AND substr(category,1,10)<?2 THEN due ELSE 0 END) "
                      "FROM listing WHERE shop=?1 AND ") + PURCHASES_COUNT + " AND coalesce(due,0)>0 GROUP BY coalesce(contact,'')";
    auto st = c.app.db().prepare(sql + " ORDER BY 2 DESC, 1 LIMIT ?3");
    st.bindAll({c.shopId, today, MAX_PARTY_ROWS});
    json rows = json::array();
    std::map<std::string, int64_t> advances;  // by customer id: paid ahead, not yet against a bill
    int64_t advanced = 0;
    if (kind == "customers") {
      advances = advancesHeld(c.app, c.shopId);
      for (auto& [_, paise] : advances) advanced += paise;
    }
    std::set<std::string> listed;
    while (st.step()) {
      auto [name, phone] = partyOf(c.app, c.shopId, st.text(0));
      json row = {{"id", st.text(0)}, {"name", name}, {"phone", phone}, {"owedPaise", st.integer(1)}, {"overduePaise", st.integer(2)}};
      if (kind == "customers") row["advancePaise"] = advances.count(st.text(0)) ? advances[st.text(0)] : 0;
      listed.insert(st.text(0));
      rows.push_back(row);
    }
    // A customer who owes nothing but holds an advance is listed too, owing nothing.
    for (auto& [id, paise] : advances) {
      if (listed.count(id) || rows.size() >= static_cast<size_t>(MAX_PARTY_ROWS)) continue;
      auto [name, phone] = partyOf(c.app, c.shopId, id);
      rows.push_back({{"id", id}, {"name", name}, {"phone", phone}, {"owedPaise", 0}, {"overduePaise", 0}, {"advancePaise", paise}});
    }
    // The totals over every party, not only the listed ones.
    std::string totals = kind == "customers"
        ? "SELECT coalesce(SUM(due),0), coalesce(SUM(CASE WHEN overdue<?2 THEN due ELSE 0 END),0) FROM bill_totals WHERE shop=?1 AND contact<>''"
        : std::string("SELECT coalesce(SUM(due),0), coalesce(SUM(CASE WHEN coalesce(category,'')<>'' AND substr(category,1,10)<?2 THEN due ELSE 0 END),0) "
                      "FROM listing WHERE shop=?1 AND ") + PURCHASES_COUNT + " AND coalesce(due,0)>0";
    auto t = c.app.db().prepare(totals);
    t.bindAll({c.shopId, today});
    t.step();
    json out = {{"asOf", today}, {"kind", kind}, {"rows", rows}, {"totalPaise", t.integer(0)}, {"overduePaise", t.integer(1)}};
    if (kind == "customers") out["advancesPaise"] = advanced;
    return out;
  }, {true, "reports.read"});

  app.route("GET", "/insights/top", [](Ctx& c) { return topOf(c); }, {true, "reports.read"});
  app.route("GET", "/insights/customer-activity", [](Ctx& c) { return activityOf(c); }, {true, "reports.read"});

  // The file of an insight view: its rows as a report table, in CSV or PDF.
  app.route("GET", "/insights/export", [](Ctx& c) {
    auto format = c.query("format");
    if (format != "csv" && format != "xlsx" && format != "pdf")
      throw ApiFail{400, "format must be csv, xlsx or pdf", "FIELD_VALUE", {{"field", "format"}}};
    if (format == "xlsx") throw ApiFail{501, "Excel files are not made by the stand-in cloud. Choose CSV or PDF.", "NOT_MADE_HERE"};
    auto report = c.query("report");
    json table;
    if (report == "top") {
      auto reply = topOf(c);
      bool items = reply["kind"] == "items";
      table = {{"title", "Top " + reply["kind"].get<std::string>()}, {"subtitle", reply["period"]["from"].get<std::string>() + " to " + reply["period"]["to"].get<std::string>()},
               {"columns", json::array({{{"label", "#"}}, {{"label", "Name"}}, {{"label", "Quantity"}}, {{"label", "Value"}, {"money", true}}, {{"label", items ? "Days sold" : "Bills"}}})},
               {"rows", json::array()}};
      int rank = 0;
      for (auto& r : reply["rows"]) table["rows"].push_back({++rank, r["label"], r.value("quantity", json(nullptr)), r["valuePaise"], r["count"]});
    } else if (report == "customers") {
      auto reply = activityOf(c);
      auto status = c.query("status", "inactive");
      table = {{"title", "Customers: " + status}, {"subtitle", "No bill in " + std::to_string(reply["days"].get<int64_t>()) + " days = inactive"},
               {"columns", json::array({{{"label", "Customer"}}, {{"label", "Phone"}}, {{"label", "Last bill"}}, {{"label", "Days since"}},
                                        {{"label", "All-time sales"}, {"money", true}}})},
               {"rows", json::array()}};
      for (auto& r : reply["rows"])
        if (r["status"] == status) table["rows"].push_back({r["name"], r["phone"], r["lastBillOn"], r["daysSince"], r["lifetimePaise"]});
    } else if (report == "discounts") {
      auto reply = discountsOf(c);
      auto by = reply["by"].get<std::string>();
      const char* group = by == "bill" ? "Bill" : by == "party" ? "Customer" : "Item";
      table = {{"title", "Discount Report"}, {"subtitle", spanText(reply["period"])},
               {"columns", json::array({{{"label", group}}, {{"label", "Before discount"}, {"money", true}}, {{"label", "Discount"}, {"money", true}},
                                        {{"label", by == "item" ? "Lines" : "Bills"}}})},
               {"rows", json::array()},
               {"totals", json::array({"Total", reply["totals"]["grossPaise"], reply["totals"]["discountPaise"], nullptr})}};
      for (auto& r : reply["rows"]) table["rows"].push_back({r["label"], r["grossPaise"], r["discountPaise"], r["count"]});
    } else if (report == "cash") {
      auto reply = cashByModeOf(c);
      table = {{"title", "Cash in and out by mode"}, {"subtitle", spanText(reply["period"])},
               {"columns", json::array({{{"label", "Payment mode"}}, {{"label", "Money in"}, {"money", true}}, {{"label", "Money out"}, {"money", true}},
                                        {{"label", "Net"}, {"money", true}}})},
               {"rows", json::array()}};
      for (auto& r : reply["byMode"]) table["rows"].push_back({r["mode"], r["inPaise"], r["outPaise"], r["netPaise"]});
      table["rows"].push_back({"Total", reply["totals"]["inPaise"], reply["totals"]["outPaise"], reply["totals"]["netPaise"]});
      // The accounts follow in the same table, under a heading row of their own.
      table["rows"].push_back({"ACCOUNT", nullptr, nullptr, nullptr});
      for (auto& r : reply["byAccount"])
        table["rows"].push_back({r["name"].is_string() ? r["name"] : json("No account chosen"), r["inPaise"], r["outPaise"], r["netPaise"]});
    } else if (report == "profit") {
      auto reply = profitInsightOf(c);
      auto by = reply["by"].get<std::string>();
      bool items = by == "item";
      const char* group = by == "item" ? "Item" : by == "bill" ? "Bill" : by == "party" ? "Customer" : "Category";
      json cols = json::array({{{"label", group}}});
      if (items) cols.push_back({{"label", "Quantity"}});
      for (auto l : {"Sales", "Cost", "Profit"}) cols.push_back({{"label", l}, {"money", true}});
      cols.push_back({{"label", "Margin"}});
      auto margin = [](const json& bps) {
        if (!bps.is_number_integer()) return json(nullptr);
        int64_t v = bps.get<int64_t>(), a = v < 0 ? -v : v;
        char buf[40];
        std::snprintf(buf, sizeof buf, "%s%lld.%02lld%%", v < 0 ? "-" : "", static_cast<long long>(a / 100), static_cast<long long>(a % 100));
        return json(std::string(buf));
      };
      table = {{"title", std::string(group) + "-wise Profit"}, {"subtitle", spanText(reply["period"])}, {"columns", cols}, {"rows", json::array()}};
      auto line = [&](json first, const json& r, json qty) {
        json row = json::array({first});
        if (items) row.push_back(qty);
        for (auto k : {"salesPaise", "costPaise", "profitPaise"}) row.push_back(r.value(k, json(nullptr)));
        row.push_back(margin(r.value("marginBps", json(nullptr))));
        return row;
      };
      for (auto& r : reply["rows"]) table["rows"].push_back(line(r["label"], r, r.value("quantity", json(nullptr))));
      table["totals"] = line("Total", reply["totals"], nullptr);
    } else {
      throw ApiFail{404, "This insight file is not made by this server", "NOT_FOUND", {{"report", report}}};
    }
    c.fileType = format == "csv" ? "text/csv; charset=utf-8" : "application/pdf";
    c.fileBody = format == "csv" ? reportTablesCsv({table}) : reportTablesPdf({table});
    c.headers["Content-Disposition"] = "attachment; filename=\"" + report + "." + format + "\"";
    return json(nullptr);
  }, {true, "reports.read"});

  // This India month to today against the same number of days just before it.
  app.route("GET", "/insights/compare", [](Ctx& c) {
    auto today = c.app.todayIst();
    Period cur{today.substr(0, 8) + "01", today};
    auto [pf, pt] = priorSpan(cur.from, cur.to);
    Period prior{pf, pt};
    auto two = [&](const std::string& sql) {
      json out;
      for (auto* span : {&cur, &prior}) {
        auto st = c.app.db().prepare(sql);
        st.bindAll({c.shopId, span->from, span->to});
        st.step();
        out[span == &cur ? "current" : "prior"] = st.integer(0);
      }
      return out;
    };
    return json{
        {"period", periodJson(cur)}, {"prior", periodJson(prior)},
        {"salesPaise", two("SELECT coalesce(SUM(total),0) FROM bill_totals WHERE shop=?1 AND day>=?2 AND day<=?3")},
        {"collectionsPaise", two("SELECT coalesce(SUM(amount),0) FROM payment_totals WHERE shop=?1 AND day>=?2 AND day<=?3")},
        {"purchasesPaise", two(std::string("SELECT coalesce(SUM(amount),0) FROM listing WHERE shop=?1 AND ") + PURCHASES_COUNT +
                               " AND substr(day,1,10)>=?2 AND substr(day,1,10)<=?3")},
        {"expensesPaise", two("SELECT coalesce(SUM(amount),0) FROM listing WHERE shop=?1 AND kind='expenses' AND coalesce(status,'')<>'VOIDED' "
                              "AND day>=?2 AND day<=?3")},
        // A new customer is one whose first bill falls in the span.
        {"newCustomers", two("SELECT COUNT(*) FROM (SELECT contact, MIN(day) AS first FROM bill_totals WHERE shop=?1 AND contact<>'' "
                             "GROUP BY contact) WHERE first>=?2 AND first<=?3")},
    };
  }, {true, "reports.read"});

  // Money received from customers and paid out on expenses in a period, by how it moved and by
  // the account it used. Only the period's records are read, found by their list keys; moves
  // between the shop's own accounts are not in either list.
  app.route("GET", "/insights/cash-by-mode", [](Ctx& c) { return cashByModeOf(c); }, {true, "reports.read"});

  // The discounts on the period's issued bills, before GST: by bill, by customer or by item. Only
  // the period's bills are read, found by their list keys.
  app.route("GET", "/insights/discounts", [](Ctx& c) { return discountsOf(c); }, {true, "reports.read"});

  // What is still to pay on booked purchase bills, by how many days past their due day (the bill
  // day when none is set), and in the total the suppliers' opening balances.
  app.route("GET", "/billing-reports/payables-aging", [](Ctx& c) {
    auto today = c.app.todayIst();
    auto st = c.app.db().prepare(std::string(
        "SELECT CASE WHEN late<=0 THEN 0 WHEN late<=30 THEN 1 WHEN late<=60 THEN 2 WHEN late<=90 THEN 3 ELSE 4 END, SUM(due) FROM "
        "(SELECT due, julianday(?2) - julianday(substr(CASE WHEN coalesce(category,'')<>'' THEN category ELSE day END,1,10)) AS late "
        "FROM listing WHERE shop=?1 AND ") + PURCHASES_COUNT + " AND coalesce(due,0)>0) GROUP BY 1");
    st.bindAll({c.shopId, today});
    int64_t buckets[5] = {0, 0, 0, 0, 0};
    while (st.step()) buckets[std::clamp<int64_t>(st.integer(0), 0, 4)] += st.integer(1);
    // What the shop owed its suppliers from before their bills here: each supplier's opening balance
    // (kept signed from the shop's side, so owed is below zero). It is in the total, not in a row.
    auto sup = c.app.db().prepare("SELECT id FROM listing WHERE shop=?1 AND kind='contacts' AND coalesce(status,'')<>'CUSTOMER'");
    sup.bindAll({c.shopId});
    std::vector<std::string> suppliers;
    while (sup.step()) suppliers.push_back(sup.text(0));
    int64_t opening = 0;
    for (auto& id : suppliers) {
      auto d = c.app.shopDocRef("contacts", c.shopId, id);
      if (!d || !d->value("deletedAt", json()).is_null() || d->value("type", std::string("CUSTOMER")) == "CUSTOMER") continue;
      auto v = d->value("openingBalancePaise", json());
      if (v.is_number_integer() && v.get<int64_t>() < 0) opening += -v.get<int64_t>();
    }
    int64_t total = buckets[0] + buckets[1] + buckets[2] + buckets[3] + buckets[4] + opening;
    return json{{"asOf", today}, {"current", buckets[0]}, {"days1To30", buckets[1]}, {"days31To60", buckets[2]}, {"days61To90", buckets[3]},
                {"days90Plus", buckets[4]}, {"openingBalancesPaise", opening}, {"totalPayablePaise", total}};
  }, {true, "purchases.read"});
}

}  // namespace dc
