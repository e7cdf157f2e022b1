// Counter roles on the server, shifts with their cash arithmetic, and cash refunds at the counter.
// A write from the counter names the person at it (counterStaffId); that person's counter role
// decides whether the write runs, needs a manager's recorded approval, or is refused, whatever the
// counter's own screen decided.
#include <algorithm>
#include <map>
#include <set>

#include "server.h"

namespace dc {

namespace {

// The action matrix, columns admin, manager, cashier, floor: 'y' runs, 'p' needs a manager, 'n' no.
const std::map<std::string, std::string> MATRIX = {
    {"sell", "yyyn"},          {"takePayment", "yyyn"}, {"holdBill", "yyyn"},      {"discountOverCap", "yypn"},
    {"priceChange", "yypn"},   {"void", "yypn"},        {"refund", "yypn"},        {"openDrawer", "yypn"},
    {"deleteLine", "yypn"},    {"closeShift", "yyyn"},  {"priceCheck", "yyyy"},    {"addCustomer", "yyyy"},
    {"labelList", "yyyy"},     {"stockCount", "yyny"},  {"addItem", "yyny"},       {"sendToCounter", "yyny"},
    {"editItemPrice", "yynp"}, {"approveCount", "ynnn"}, {"seeCost", "yynn"},      {"seeReports", "yynn"},
    {"billHistory", "yynn"}};
const std::vector<std::string> ROLES = {"admin", "manager", "cashier", "floor"};
const std::set<std::string> GUARDABLE = {"void", "refund", "priceChange", "discountOverCap", "openDrawer", "deleteLine"};

char cellOf(const std::string& posRole, const std::string& action) {
  auto row = MATRIX.find(action);
  auto col = std::find(ROLES.begin(), ROLES.end(), posRole);
  if (row == MATRIX.end() || col == ROLES.end()) return 'n';
  return row->second[col - ROLES.begin()];
}

// Whether the shop's counter rules ask a cashier for a manager's PIN for this action.
bool rulesAskPin(Ctx& c, const std::string& action) {
  json list = json::array({"void", "refund", "discountOverCap"});
  auto cfg = c.app.getShopDoc("posConfig", c.shopId, "pc_" + hex(sha256("shop\n" + c.shopId + "\n")).substr(0, 24));
  if (cfg && (*cfg)["config"].is_object() && (*cfg)["config"].value("rules", json::object()).is_object()) {
    auto r = (*cfg)["config"]["rules"];
    if (r.contains("managerPinFor") && r["managerPinFor"].is_array()) list = r["managerPinFor"];
  }
  for (auto& a : list)
    if (a == action) return true;
  return false;
}

bool hasApprover(Ctx& c, const std::string& action) {
  for (auto& s : c.app.listDocs("posStaff", c.shopId))
    if (s.value("isActive", true) && s["pin"].is_object() && counterApprover(s.value("posRole", ""), action)) return true;
  return false;
}

int64_t refundedIn(const json& p, const std::string& shift) {
  int64_t sum = 0;
  for (auto& r : p.value("refunds", json::array()))
    if (r.value("counterSessionId", "") == shift && r.value("status", "") != "VOIDED") sum += r.value("amountPaise", int64_t(0));
  return sum;
}

json shiftReport(Ctx& c, const json& s) {
  std::map<std::string, std::pair<int, int64_t>> tenders;
  std::set<std::string> bills;
  std::string id = s["id"];
  int64_t cashTaken = 0, refunded = 0, cashRefunded = 0;
  for (auto& p : c.app.listDocs("payments", c.shopId)) {
    // A refund counts in the shift it was paid out in, whichever shift took the payment.
    int64_t back = refundedIn(p, id);
    refunded += back;
    if (p.value("source", "") == "CASH") cashRefunded += back;
    if (p.value("counterSessionId", json()) != s["id"] || p.value("status", "") == "CANCELLED") continue;
    auto& t = tenders[p.value("source", "OTHER")];
    t.first += 1;
    t.second += p.value("amountPaise", int64_t(0));
    if (p.value("source", "") == "CASH") cashTaken += p.value("amountPaise", int64_t(0));
    for (auto& a : p.value("allocations", json::array()))
      if (a.contains("invoiceId")) bills.insert(a["invoiceId"].get<std::string>());
  }
  int64_t issued = 0;
  int issuedCount = 0, cancelled = 0;
  for (auto& b : bills) {
    auto inv = c.app.getShopDoc("invoices", c.shopId, b);
    if (!inv) continue;
    if (inv->value("status", "") == "CANCELLED") ++cancelled;
    else { ++issuedCount; issued += inv->value("totalPaise", int64_t(0)); }
  }
  json tl = json::array();
  for (auto& [mode, t] : tenders) tl.push_back({{"mode", mode}, {"count", t.first}, {"amountPaise", t.second}});
  int64_t opening = s.value("openingFloatPaise", int64_t(0));
  int64_t expected = opening + cashTaken - cashRefunded;
  auto counted = s.value("closingCashPaise", json());
  return json{{"session", {{"id", s["id"]}, {"status", s["status"]}, {"stationName", s["stationName"]}, {"openedAt", s["openedAt"]},
                           {"closedAt", s.value("closedAt", json())}}},
              {"sales", {{"issuedTotalPaise", issued}, {"issuedCount", issuedCount}, {"cancelledCount", cancelled}}},
              {"tenders", tl}, {"refundedPaise", refunded},
              {"cash", {{"openingFloatPaise", opening}, {"cashTakenPaise", cashTaken}, {"expectedPaise", expected},
                        {"countedPaise", counted},
                        {"differencePaise", counted.is_number_integer() ? json(counted.get<int64_t>() - expected) : json(nullptr)}}}};
}

json openShiftOr(Ctx& c, const std::string& id) {
  auto s = c.app.getShopDoc("counterSessions", c.shopId, id);
  if (!s) throw ApiFail{404, "No such shift", "NOT_FOUND"};
  return *s;
}

}  // namespace

bool isCounterAction(const std::string& action) { return MATRIX.count(action) > 0; }

bool counterApprover(const std::string& posRole, const std::string& action) {
  return (posRole == "admin" || posRole == "manager") && cellOf(posRole, action) == 'y';
}

std::optional<json> counterStaffOf(Ctx& c) {
  if (!c.body.contains("counterStaffId") || c.body["counterStaffId"].is_null()) return std::nullopt;
  auto id = needString(c.body, "counterStaffId", 100);
  auto s = c.app.getShopDoc("posStaff", c.shopId, id);
  if (!s || !s->value("isActive", true))
    throw ApiFail{403, "That person is not on this shop's counter staff.", "STAFF_UNKNOWN", {{"field", "counterStaffId"}}};
  return s;
}

void needCounterRole(Ctx& c, const std::string& action) {
  auto who = counterStaffOf(c);
  if (who && cellOf(who->value("posRole", ""), action) == 'n')
    throw ApiFail{403, "Your counter role does not allow this.", "COUNTER_ROLE", {{"action", action}}};
}

namespace {

[[noreturn]] void approvalNeeded(const std::string& action, const std::string& target, std::optional<int64_t> amount) {
  throw ApiFail{403, "A manager must approve this first.", "APPROVAL_NEEDED",
                {{"action", action}, {"targetId", target}, {"amountPaise", amount ? json(*amount) : json(nullptr)}}};
}

// An approval counts once, for the action, the record and the amount its manager's PIN was given for.
std::string takeApproval(Ctx& c, const std::string& action, const std::string& target, std::optional<int64_t> amount) {
  auto aid = optString(c.body, "approvalId", 100);
  auto ap = aid ? c.app.getShopDoc("posApprovals", c.shopId, *aid) : std::nullopt;
  if (!ap || ap->value("action", "") != action || ap->value("targetId", json()) != json(target) ||
      (amount && ap->value("amountPaise", json()) != json(*amount)) || ap->value("usedAt", json()).is_string())
    approvalNeeded(action, target, amount);
  auto by = c.app.getShopDoc("posStaff", c.shopId, ap->value("staffId", ""));
  if (!by || !by->value("isActive", true) || !(*by)["pin"].is_object() || !counterApprover(by->value("posRole", ""), action))
    approvalNeeded(action, target, amount);
  (*ap)["usedAt"] = c.app.nowIso();
  (*ap)["usedBy"] = c.userId;
  c.app.putDoc("posApprovals", c.shopId, *ap);
  return *aid;
}

}  // namespace

std::optional<std::string> needApproval(Ctx& c, const std::string& action, const std::string& box, const std::string& target,
                                        std::optional<int64_t> amount) {
  // The member's own box first: no one at the counter and no approval lends a right the sign-in lacks.
  c.needBox(box);
  bool ask = false;
  if (auto who = counterStaffOf(c)) {
    std::string role = who->value("posRole", "");
    char cell = cellOf(role, action);
    if (cell == 'n') throw ApiFail{403, "Your counter role does not allow this.", "COUNTER_ROLE", {{"action", action}}};
    if (cell == 'p') {
      // The counter's own rule: a cashier's guardable action asks only when the rules list it and a
      // manager who could approve exists; any other "pin" cell needs an approver to exist at all.
      bool rule = hasApprover(c, action) && (role != "cashier" || !GUARDABLE.count(action) || rulesAskPin(c, action));
      if (rule) ask = true;
      else if (role != "cashier" || !GUARDABLE.count(action))
        throw ApiFail{403, "Your counter role does not allow this.", "COUNTER_ROLE", {{"action", action}}};
    }
  }
  if (!ask) return std::nullopt;
  return takeApproval(c, action, target, amount);
}

void registerShifts(App& app) {
  app.route("POST", "/pos-counter-sessions", [](Ctx& c) {
    needCounterRole(c, "sell");
    auto name = trimmed(needString(c.body, "stationName", 40));
    auto opening = optInt(c.body, "openingFloatPaise").value_or(0);
    if (opening < 0) throw ApiFail{400, "openingFloatPaise cannot be negative", "FIELD_VALUE", {{"field", "openingFloatPaise"}}};
    json s = {{"id", newId("cs_")}, {"stationName", name}, {"openingFloatPaise", opening}, {"status", "OPEN"},
              {"openedAt", c.app.nowIso()}, {"openedBy", c.userId}, {"deviceId", c.deviceId}};
    if (auto who = counterStaffOf(c)) s["openedByStaffId"] = (*who)["id"];
    c.app.putDoc("counterSessions", c.shopId, s);
    c.status = 201;
    return s;
  }, {true, "pos.read"});

  app.route("POST", "/pos-counter-sessions/{id}/close", [](Ctx& c) {
    needCounterRole(c, "closeShift");
    auto s = openShiftOr(c, c.params[0]);
    auto counted = needInt(c.body, "closingCashPaise");
    if (counted < 0) throw ApiFail{400, "closingCashPaise cannot be negative", "FIELD_VALUE", {{"field", "closingCashPaise"}}};
    if (s.value("status", "") == "CLOSED") {
      // A close sent again after its answer was lost is the same close.
      if (s.value("closingCashPaise", json()) == json(counted)) return s;
      throw ApiFail{409, "This shift is already closed.", "SHIFT_CLOSED"};
    }
    s["status"] = "CLOSED";
    s["closingCashPaise"] = counted;
    s["closedAt"] = c.app.nowIso();
    s["closedBy"] = c.userId;
    if (auto who = counterStaffOf(c)) s["closedByStaffId"] = (*who)["id"];
    c.app.putDoc("counterSessions", c.shopId, s);
    return s;
  }, {true, "pos.read"});

  app.route("GET", "/pos-counter-sessions/{id}/shift-report", [](Ctx& c) {
    return shiftReport(c, openShiftOr(c, c.params[0]));
  }, {true, "pos.read"});

  // Cash handed back at the counter against a payment, in an open shift: a guarded write.
  app.route("POST", "/payments/{id}/refund", [](Ctx& c) {
    c.needBox("billing.refund");  // money handed back, by either path
    // Without a shift it is the inbox's refund of money not set against bills.
    if (!c.body.contains("counterSessionId")) return refundFromInbox(c);
    auto p = c.app.getShopDoc("payments", c.shopId, c.params[0]);
    if (!p) throw ApiFail{404, "No such payment", "NOT_FOUND"};
    if (p->value("status", "") == "CANCELLED") throw ApiFail{409, "This payment is cancelled.", "PAYMENT_CLOSED"};
    auto amount = needInt(c.body, "amountPaise");
    auto shift = openShiftOr(c, needString(c.body, "counterSessionId", 100));
    if (shift.value("status", "") != "OPEN") throw ApiFail{409, "This shift is closed.", "SHIFT_CLOSED"};
    // Every earlier refund counts, whichever screen made it.
    if (amount <= 0 || amount > p->value("amountPaise", int64_t(0)) - refundedPaise(*p))
      throw ApiFail{400, "amountPaise must be above 0 and at most what is left of the payment", "FIELD_VALUE", {{"field", "amountPaise"}}};
    auto approval = needApproval(c, "refund", "billing.refund", c.params[0], amount);
    json r = {{"id", newId("rf_")}, {"amountPaise", amount}, {"counterSessionId", shift["id"]}, {"at", c.app.nowIso()},
              {"by", c.userId}, {"status", "RECORDED"}};
    if (approval) r["approvalId"] = *approval;
    noteRefund(*p, std::move(r));
    c.app.putDoc("payments", c.shopId, *p);
    return *p;
  }, {true, "payments.write"});
}

}  // namespace dc
