// Sale orders: what a customer ordered before it is billed. An open order ("draft") moves forward
// through its work steps one at a time, takes advances (each a payment of its own with a receipt
// voucher), and is converted once into a draft invoice that carries the advances taken.
#include <algorithm>

#include "billing.h"
#include "sales_docs.h"
#include "server.h"

namespace dc {

namespace {

const std::vector<std::string> WORK_STEPS = {"NEW", "CONFIRMED", "IN_PROGRESS", "READY", "DELIVERED"};
const std::vector<std::string> ADVANCE_MODES = {"CASH", "UPI", "CARD", "BANK", "CHEQUE"};

json orderOr404(Ctx& c, const std::string& id) {
  auto o = c.app.getShopDoc("salesOrders", c.shopId, id);
  if (!o) throw ApiFail{404, "Sale order not found", "NOT_FOUND", {{"id", id}}};
  return *o;
}

// Only an open order may change; a cancelled or billed one answers 409 with what it became.
void needOpen(const json& o) {
  auto status = o.value("status", "");
  if (status == "cancelled") throw ApiFail{409, "This order is cancelled.", "ORDER_CANCELLED"};
  if (status != "draft") throw ApiFail{409, "This order has become a bill.", "ORDER_BILLED", {{"invoiceId", o.value("invoiceId", json())}}};
}

bool isDayText(const std::string& d) { return d.size() == 10 && istDayOf(d) == d; }

std::optional<std::string> optDay(const json& body, const char* field) {
  auto v = optString(body, field, 40);
  if (!v || trimmed(*v).empty()) return std::nullopt;
  if (!isDayText(*v)) throw ApiFail{400, std::string(field) + " must be a date YYYY-MM-DD", "FIELD_VALUE", {{"field", field}}};
  return *v;
}

// The short summary of the goods: the first line's name, and how many more.
std::string summaryOf(const json& pricedLines) {
  std::vector<std::string> names;
  for (auto& l : pricedLines)
    if (!l.value("isCharge", false)) names.push_back(l.value("sourceName", ""));
  if (names.empty()) return "";
  if (names.size() == 1) return names[0];
  return names[0] + " + " + std::to_string(names.size() - 1) + " more";
}

void setMoney(json& o) {
  int64_t adv = 0;
  for (auto& a : o.value("advances", json::array())) adv += a.value("amountPaise", int64_t(0));
  o["advancePaise"] = adv;
  o["balancePaise"] = std::max<int64_t>(0, o.value("totalPaise", int64_t(0)) - adv);
}

// Prices the order's lines as a bill of its order date would be priced and keeps the totals.
void price(Ctx& c, json& o) {
  json body = {{"contactId", o["contactId"]}, {"invoiceDate", o["orderDate"]}, {"lines", o["lines"]}};
  json priced = pricedBill(c, body);
  o["customerName"] = priced["buyerSnapshot"].value("displayName", "");
  o["buyerSnapshot"] = {{"displayName", o["customerName"]}, {"gstin", priced["buyerSnapshot"].value("gstin", json())}};
  o["pricedLines"] = json::array();
  for (auto& l : priced["lines"]) {
    if (l.value("isCharge", false)) continue;
    o["pricedLines"].push_back({{"sourceName", l.value("sourceName", "")}, {"gstRateBps", l.value("gstRateBps", 0)},
                                {"isService", l.contains("serviceItemId")}, {"tradeFields", l.value("tradeFields", json())}});
  }
  o["interState"] = priced.value("interState", false);
  o["itemName"] = summaryOf(priced["lines"]);
  o["taxablePaise"] = priced["taxableAmountPaise"];
  o["gstPaise"] = priced["totalTaxPaise"];
  o["totalPaise"] = priced["totalPaise"];
  setMoney(o);
}

// Reads the fields a create or an update may carry into the order.
void takeFields(Ctx& c, json& o, bool creating) {
  const json& b = c.body;
  if (creating || b.contains("contactId")) o["contactId"] = needString(b, "contactId", 100);
  if (auto d = optDay(b, "orderDate")) o["orderDate"] = *d;
  else if (creating) o["orderDate"] = c.app.todayIst();
  if (b.contains("deliveryDueDate")) o["deliveryDueDate"] = optDay(b, "deliveryDueDate") ? json(*optDay(b, "deliveryDueDate")) : json(nullptr);
  auto due = o.value("deliveryDueDate", json());
  if (due.is_string() && due.get<std::string>() < o["orderDate"].get<std::string>())
    throw ApiFail{400, "The delivery date cannot be before the order date.", "FIELD_VALUE", {{"field", "deliveryDueDate"}}};
  for (auto f : {"customerReference", "notes", "terms", "deliveryAddress"}) {
    if (!b.contains(f)) continue;
    auto v = optString(b, f, std::string(f) == "customerReference" ? 60 : 4000);
    o[f] = v && !trimmed(*v).empty() ? json(trimmed(*v)) : json(nullptr);
  }
  if (b.contains("tradeFields")) {
    checkTradeFields(b);
    o["tradeFields"] = b["tradeFields"];
  }
  if (creating || b.contains("lines")) {
    if (!b.contains("lines") || !b["lines"].is_array() || b["lines"].empty())
      throw ApiFail{400, "An order needs at least one line", "FIELD_VALUE", {{"field", "lines"}}};
    o["lines"] = b["lines"];
  }
}

// The receipt voucher of an advance: goods carry no GST on an advance; a service advance has the
// GST inside it at the highest rate among the order's services.
json voucherFor(Ctx& c, const json& o, int64_t amount) {
  std::string fy = bill::fiscalYearOf(c.app.todayIst());
  int64_t seq = lastSequence(c.app, c.shopId, "RV", fy) + 1;
  setLastSequence(c.app, c.shopId, "RV", fy, seq);
  json v = {{"id", newId("rv_")}, {"number", bill::renderNumber(DEFAULT_INVOICE_FORMAT, fy, seq, "RV")}, {"kind", "GOODS"}, {"gstRateBps", 0},
            {"cgstPaise", 0}, {"sgstPaise", 0}, {"igstPaise", 0}};
  int rate = -1;
  for (auto& l : o.value("pricedLines", json::array()))
    if (l.value("isService", false)) rate = std::max(rate, l.value("gstRateBps", 0));
  if (rate < 0) return v;
  v["kind"] = "SERVICE";
  v["gstRateBps"] = rate;
  int64_t tax = bill::divRound(amount * rate, 10000 + rate);
  if (o.value("interState", false)) v["igstPaise"] = tax;
  else {
    // The odd paisa goes to CGST, as on every bill.
    auto h = bill::splitTax(tax, true, false);
    v["cgstPaise"] = h.cgst;
    v["sgstPaise"] = h.sgst;
  }
  return v;
}

// The advance in the shop's advances report, with what it still holds.
void keepHeld(Ctx& c, const json& o, const json& a, int64_t held) {
  holdAdvance(c.app, c.shopId, {a.value("id", ""), o.value("customerName", ""), "sales-order", o.value("id", ""), o.value("orderNumber", ""),
                                a.value("receivedAt", ""), held, a["voucher"].value("id", ""), a["voucher"].value("number", ""),
                                a.value("amountPaise", int64_t(0))});
}

// Puts what the order's advance payments still hold against its bill, up to what the bill owes.
// Answers the amount applied.
int64_t applyAdvances(Ctx& c, json& o, json& inv) {
  return applyHeldAdvances(c, o["advances"], inv, [&](const json& a, int64_t held) { keepHeld(c, o, a, held); });
}

}  // namespace

void registerSalesOrders(App& app) {
  app.route("GET", "/sales-orders", [](Ctx& c) {
    auto rows = c.app.listDocs("salesOrders", c.shopId);
    std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
      return a.value("createdAt", "") != b.value("createdAt", "") ? a.value("createdAt", "") > b.value("createdAt", "")
                                                                  : a.value("id", "") > b.value("id", "");
    });
    return pageOf(rows, c, 50, 100);
  }, {true, "billing.read"});

  app.route("GET", "/sales-orders/{id}", [](Ctx& c) { return orderOr404(c, c.params[0]); }, {true, "billing.read"});

  app.route("POST", "/sales-orders", [](Ctx& c) {
    if (auto k = optString(c.body, "kind", 20); k && *k != "SALE_ORDER")
      throw ApiFail{400, "kind must be SALE_ORDER", "FIELD_VALUE", {{"field", "kind"}}};
    json o = {{"id", newId("so_")}, {"status", "draft"}, {"workStep", "NEW"}, {"advances", json::array()}, {"invoiceId", nullptr},
              {"deliveryDueDate", nullptr}, {"customerReference", nullptr}, {"notes", nullptr}, {"terms", nullptr},
              {"tradeFields", nullptr}, {"createdBy", c.userId}};
    takeFields(c, o, true);
    price(c, o);
    std::string fy = bill::fiscalYearOf(o["orderDate"].get<std::string>());
    int64_t seq = lastSequence(c.app, c.shopId, "SO", fy) + 1;
    setLastSequence(c.app, c.shopId, "SO", fy, seq);
    o["orderNumber"] = bill::renderNumber(DEFAULT_INVOICE_FORMAT, fy, seq, "SO");
    c.app.putDoc("salesOrders", c.shopId, o);
    c.status = 201;
    return o;
  }, {true, "invoice.create"});

  app.route("PATCH", "/sales-orders/{id}", [](Ctx& c) {
    auto o = orderOr404(c, c.params[0]);
    needOpen(o);
    takeFields(c, o, false);
    price(c, o);
    c.app.putDoc("salesOrders", c.shopId, o);
    return o;
  }, {true, "invoice.create"});

  app.route("POST", "/sales-orders/{id}/step", [](Ctx& c) {
    auto o = orderOr404(c, c.params[0]);
    auto step = needString(c.body, "step", 20);
    auto to = std::find(WORK_STEPS.begin(), WORK_STEPS.end(), step);
    if (to == WORK_STEPS.end())
      throw ApiFail{400, "step must be one of NEW, CONFIRMED, IN_PROGRESS, READY, DELIVERED", "FIELD_VALUE", {{"field", "step"}}};
    needOpen(o);
    auto at = std::find(WORK_STEPS.begin(), WORK_STEPS.end(), o.value("workStep", "NEW"));
    if (at == WORK_STEPS.end()) at = WORK_STEPS.begin();
    if (to != at + 1)
      throw ApiFail{409, "An order moves one work step forward at a time.", "STEP_NOT_NEXT", {{"workStep", *at}}};
    o["workStep"] = step;
    c.app.putDoc("salesOrders", c.shopId, o);
    return o;
  }, {true, "invoice.create"});

  app.route("POST", "/sales-orders/{id}/cancel", [](Ctx& c) {
    auto o = orderOr404(c, c.params[0]);
    needOpen(o);
    o["status"] = "cancelled";
    o["cancelledAt"] = c.app.nowIso();
    auto reason = trimmed(c.header("X-Edit-Reason"));
    o["cancelReason"] = reason.empty() ? json(nullptr) : json(reason);
    c.app.putDoc("salesOrders", c.shopId, o);
    return o;
  }, {true, "invoice.create"});

  // An advance is a payment of its own, named for the order. The caller's idempotency key makes a
  // retry give back the same payment.
  app.route("POST", "/sales-orders/{id}/advance", [](Ctx& c) {
    auto o = orderOr404(c, c.params[0]);
    auto amount = needInt(c.body, "amountPaise");
    if (amount <= 0) throw ApiFail{400, "amountPaise must be above 0", "FIELD_VALUE", {{"field", "amountPaise"}}};
    auto source = optString(c.body, "source", 20).value_or("CASH");
    if (std::find(ADVANCE_MODES.begin(), ADVANCE_MODES.end(), source) == ADVANCE_MODES.end())
      throw ApiFail{400, "source must be one of CASH, UPI, CARD, BANK, CHEQUE", "FIELD_VALUE", {{"field", "source"}}};
    needOpen(o);
    auto voucher = voucherFor(c, o, amount);
    auto received = c.app.nowIso();
    json p = {{"id", newId("pm_")}, {"source", source}, {"amountPaise", amount},
              {"unappliedAmountPaise", amount}, {"allocations", json::array()}, {"refunds", json::array()}, {"receipts", json::array()},
              {"suggestions", json::array()}, {"recordedBy", c.userId}, {"contactId", o["contactId"]},
              {"payerName", o.value("customerName", "")}, {"receivedAt", received}, {"status", "UNMATCHED"},
              {"reference", "Sale order " + o.value("orderNumber", "")}, {"salesOrderId", o["id"]}, {"receiptVoucher", voucher}};
    c.app.putDoc("payments", c.shopId, p);
    o["advances"].push_back({{"id", p["id"]}, {"receivedAt", received}, {"source", source}, {"amountPaise", amount},
                             {"unappliedAmountPaise", amount}, {"voucher", voucher}, {"refundVouchers", json::array()}});
    keepHeld(c, o, o["advances"].back(), amount);
    setMoney(o);
    c.app.putDoc("salesOrders", c.shopId, o);
    c.status = 201;
    return o;
  }, {true, "payments.write"});

  // One conversion per order: a DRAFT invoice of the order's lines at today's prices, carrying the
  // advances taken so far. The clerk issues it.
  app.route("POST", "/sales-orders/{id}/convert-to-invoice", [](Ctx& c) {
    auto o = orderOr404(c, c.params[0]);
    needOpen(o);
    json extras = json::object();
    for (auto f : {"notes", "terms"})
      if (o.value(f, json()).is_string()) extras[f] = o[f];
    if (o.value("customerReference", json()).is_string()) extras["poNumber"] = o["customerReference"];
    auto invId = makeDraftInvoiceFrom(c, o["contactId"], o["lines"], extras);
    json inv = invoiceOr404(c, invId);
    inv["salesOrderId"] = o["id"];
    applyAdvances(c, o, inv);
    c.app.putDoc("invoices", c.shopId, inv);
    o["status"] = "billed";
    o["invoiceId"] = inv["id"];
    c.app.putDoc("salesOrders", c.shopId, o);
    c.status = 201;
    return json{{"invoiceId", inv["id"]}};
  }, {true, "invoice.create"});

  // Puts what the advances still hold against the order's bill.
  app.route("POST", "/sales-orders/{id}/apply-advance", [](Ctx& c) {
    auto o = orderOr404(c, c.params[0]);
    if (!o.value("invoiceId", json()).is_string()) throw ApiFail{409, "This order has no bill yet.", "ORDER_NOT_BILLED"};
    auto inv = invoiceOr404(c, o["invoiceId"]);
    if (inv.value("status", "") == "CANCELLED") throw ApiFail{409, "The order's bill is cancelled.", "INVOICE_CANCELLED"};
    if (applyAdvances(c, o, inv) == 0) throw ApiFail{409, "Nothing of the advance is left to put against the bill.", "NOTHING_TO_APPLY"};
    c.app.putDoc("invoices", c.shopId, inv);
    c.app.putDoc("salesOrders", c.shopId, o);
    return o;
  }, {true, "payments.write"});
}

}  // namespace dc
