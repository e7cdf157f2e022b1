// The sales bill list: views by payment state, the count of each view, and pages that follow a
// cursor, so a bill saved while someone pages on never moves a row onto the next page twice.
#include <string>
#include <vector>

#include "server.h"

namespace dc {

namespace {

const char* const VIEWS[] = {"all", "paid", "pending", "overdue", "draft", "sent", "cancelled"};

bool knownView(const std::string& v) {
  for (auto* k : VIEWS) if (v == k) return true;
  return false;
}

// The conditions of a view on the list keys (the payment state sits in tags, the due day in category).
void addView(App::ListQuery& q, const std::string& view, const std::string& today) {
  if (view == "paid") q.where.push_back({"status='ISSUED' AND tags LIKE 'paid%'", {}});
  else if (view == "pending") q.where.push_back({"status='ISSUED' AND tags LIKE 'pending%'", {}});
  else if (view == "overdue") q.where.push_back({"status='ISSUED' AND tags LIKE 'pending%' AND category IS NOT NULL AND category<>'' AND category<?", {today}});
  else if (view == "sent") q.where.push_back({"status='ISSUED' AND tags LIKE '% sent'", {}});
  else if (view == "draft") q.where.push_back({"status=?", {std::string("DRAFT")}});
  else if (view == "cancelled") q.where.push_back({"status=?", {std::string("CANCELLED")}});
}

// The filters every view shares: search, dates, customer, salesperson.
App::ListQuery baseQuery(Ctx& c) {
  App::ListQuery q{"invoices", c.shopId};
  q.newestFirst = true;
  auto eq = [&](const char* param, const char* column) {
    auto v = c.query(param);
    if (!v.empty()) q.where.push_back({std::string(column) + "=?", {v}});
  };
  eq("contactId", "contact");
  eq("status", "status");
  eq("salespersonUserId", "person");
  if (auto from = c.query("from"); !from.empty()) q.where.push_back({"day>=?", {from.substr(0, 10)}});
  if (auto to = c.query("to"); !to.empty()) q.where.push_back({"day<=?", {to.substr(0, 10)}});
  q.search(trimmed(c.query("search")));
  return q;
}

std::string viewOf(Ctx& c) {
  auto v = c.query("view");
  if (v.empty()) return "all";
  if (!knownView(v)) throw ApiFail{400, "view must be one of all, paid, pending, overdue, draft, sent, cancelled", "QUERY_VALUE", {{"field", "view"}}};
  return v;
}

const char HEX[] = "0123456789abcdef";

// A cursor is the sort key of the last row shown: its creation time and id, as hex.
std::string cursorOf(const json& row) {
  std::string raw = row.value("createdAt", std::string()) + '\x1f' + row.value("id", std::string());
  std::string out;
  for (unsigned char ch : raw) { out.push_back(HEX[ch >> 4]); out.push_back(HEX[ch & 15]); }
  return out;
}

std::pair<std::string, std::string> readCursor(const std::string& text) {
  auto bad = [] { return ApiFail{400, "That page cursor is not one this list gave", "QUERY_VALUE", {{"field", "cursor"}}}; };
  if (text.size() % 2 || text.size() > 400) throw bad();
  std::string raw;
  for (size_t i = 0; i < text.size(); i += 2) {
    auto hi = std::string(HEX).find(text[i]), lo = std::string(HEX).find(text[i + 1]);
    if (hi == std::string::npos || lo == std::string::npos) throw bad();
    raw.push_back(static_cast<char>(hi * 16 + lo));
  }
  auto sep = raw.find('\x1f');
  if (sep == std::string::npos || sep == 0 || sep + 1 == raw.size()) throw bad();
  return {raw.substr(0, sep), raw.substr(sep + 1)};
}

}  // namespace

void registerInvoiceList(App& app) {
  // The shop's team, for the salesperson filter: who, by name, e-mail and role.
  app.route("GET", "/businesses/team-members", [](Ctx& c) {
    auto st = c.app.db().prepare("SELECT u.id, u.name, u.email, m.role FROM members m JOIN users u ON u.id = m.user_id WHERE m.shop_id=? ORDER BY u.name, u.id");
    st.bind(1, c.shopId);
    json out = json::array();
    while (st.step()) out.push_back({{"userId", st.text(0)}, {"name", st.isNull(1) ? json(nullptr) : json(st.text(1))}, {"email", st.text(2)}, {"role", st.text(3)}});
    return out;
  }, {true, "billing.read"});

  // Before /invoices/{id}, which would take "status-counts" for an id.
  app.route("GET", "/invoices/status-counts", [](Ctx& c) {
    json out = json::object();
    auto today = c.app.todayIst();
    for (auto* v : VIEWS) {
      auto q = baseQuery(c);
      addView(q, v, today);
      q.limit = 0;
      out[v] = c.app.listPage(q).total;
    }
    return out;
  }, {true, "billing.read"});

  app.route("GET", "/invoices", [](Ctx& c) {
    auto a = pageAsk(c, 20, 100);
    auto q = baseQuery(c);
    addView(q, viewOf(c), c.app.todayIst());
    q.limit = a.limit;
    // The total counts the whole view; the rows follow the cursor when one is given.
    auto counted = q;
    counted.limit = 0;
    int64_t total = c.app.listPage(counted).total;
    if (auto cur = c.query("cursor"); !cur.empty()) {
      q.after = readCursor(cur);
      q.offset = 0;
    } else {
      q.offset = static_cast<int64_t>(a.page - 1) * a.limit;
    }
    if (q.offset >= total) q.limit = 0;
    q.counted = false;
    auto page = c.app.listPage(q);
    json items = json::array();
    for (auto& r : page.rows) items.push_back(publicInvoice(*r));
    auto reply = pageReply(std::move(items), a, total);
    bool more = !page.rows.empty() && static_cast<int64_t>(page.rows.size()) == a.limit && static_cast<int64_t>(a.page) * a.limit < total;
    reply["pagination"]["nextCursor"] = more ? json(cursorOf(*page.rows.back())) : json(nullptr);
    return reply;
  }, {true, "billing.read"});
}

}  // namespace dc
