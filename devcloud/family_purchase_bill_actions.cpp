// What the bill view does to a saved supplier bill besides taking its goods in and correcting its
// header: payments out (one or more, each with its mode, money account and TDS), the undo of a
// payment, and the withdrawal of the whole bill. Each moves the bill's payable and payment status,
// the ledger (its payments post as payments out) and the money account named.
//
// A payment's own key (the body's idempotencyKey, beside the request's Idempotency-Key) records it
// once: the same key again answers the payment first recorded. Withdrawing keeps the bill on record
// as WITHDRAWN: its stock receipt is reversed, its payments undone, its draft returns cancelled and
// it leaves the books and gives back what it billed on its purchase order; refused once a debit
// note is issued on it or its goods have been sold.
#include <algorithm>
#include <map>

#include "billing.h"
#include "purchases.h"
#include "server.h"

namespace dc {

namespace {

const char* const BILLS = "purchaseBills";
const char* const PAYMENT_REFS = "purchasePayments";
const char* const DEBIT_NOTES = "debitNotes";
// Cash above this to one supplier in a day can cost the shop the expense (Income-tax section 40A(3)).
const int64_t CASH_DAY_LIMIT_PAISE = 1'000'000;

std::string billLabel(const json& b) {
  return b["billNumber"].is_string() ? b["billNumber"].get<std::string>() : std::string("(no number)");
}

std::string reasonOf(Ctx& c, const char* fallback) {
  auto r = trimmed(optString(c.body, "reason", 2000).value_or(""));
  if (r.empty()) r = trimmed(c.header("X-Edit-Reason"));
  if (r.size() > 300) throw ApiFail{400, "A reason of at most 300 characters.", "FIELD_TOO_LONG", {{"field", "reason"}}};
  return r.empty() ? fallback : r;
}

// Cash paid to the bill's supplier (the picked party, else the name) on that day, on any of its bills.
int64_t cashToSupplierOn(Ctx& c, const json& b, const std::string& day) {
  auto st = c.app.db().prepare(b["contactId"].is_string()
                                   ? "SELECT id FROM listing WHERE shop=? AND kind='purchaseBills' AND contact=?"
                                   : "SELECT id FROM listing WHERE shop=? AND kind='purchaseBills' AND contact IS NULL AND name=?");
  st.bindAll({c.shopId, b["contactId"].is_string() ? b["contactId"].get<std::string>() : App::searchKey(textOr(b, "vendorName"))});
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.text(0));
  int64_t sum = 0;
  for (auto& id : ids) {
    auto other = id == b["id"] ? std::make_shared<const json>(b) : c.app.shopDocRef(BILLS, c.shopId, id);
    if (!other || textOr(*other, "status") == "WITHDRAWN") continue;
    for (auto& p : other->value("payments", json::array()))
      if (textOr(p, "mode") == "CASH" && textOr(p, "status") != "VOIDED" && textOr(p, "paidAt") == day) sum += intOr(p, "amountPaise");
  }
  return sum;
}

json cashWarningOf(Ctx& c, const json& b, const json& payment) {
  if (textOr(payment, "mode") != "CASH") return nullptr;
  int64_t today = cashToSupplierOn(c, b, textOr(payment, "paidAt"));
  if (today <= CASH_DAY_LIMIT_PAISE) return nullptr;
  return {{"code", "CASH_PAYMENT_LINE"}, {"todayPaise", today}, {"limitPaise", CASH_DAY_LIMIT_PAISE}};
}

json paymentReply(Ctx& c, const json& b, const json& payment) {
  return {{"payment", payment}, {"bill", b}, {"cashWarning", cashWarningOf(c, b, payment)}};
}

// A payment out of the body, checked against what the bill still owes.
json paymentOfBody(Ctx& c, const json& b) {
  const auto& body = c.body;
  auto amount = optInt(body, "amountPaise");
  if (!amount) throw ApiFail{400, "amountPaise is required", "FIELD_REQUIRED", {{"field", "amountPaise"}}};
  if (*amount <= 0) throw ApiFail{400, "A payment is above zero.", "FIELD_VALUE", {{"field", "amountPaise"}}};
  int64_t payable = intOr(b, "payablePaise");
  if (payable <= 0)
    throw ApiFail{409, "Nothing is owed on this bill.", "NOTHING_TO_PAY", {{"payablePaise", payable}, {"stage", b["stage"]}}};
  if (*amount > payable)
    throw ApiFail{422, "Only " + bill::rupeesText(payable) + " is still owed on this bill.", "OVERPAID",
                  {{"field", "amountPaise"}, {"payablePaise", payable}}};
  auto mode = trimmed(optString(body, "mode", 20).value_or("CASH"));
  if (!isPurchasePayMode(mode))
    throw ApiFail{400, "mode must be one of CASH, UPI, BANK, CHEQUE, CARD, OTHER", "FIELD_VALUE", {{"field", "mode"}}};
  std::string day = c.app.todayIst();
  if (body.contains("paidAt") && !body["paidAt"].is_null()) {
    auto d = dayField(body, "paidAt");
    if (!d || *d > day) throw ApiFail{400, "paidAt is a day YYYY-MM-DD, not after today", "FIELD_VALUE", {{"field", "paidAt"}}};
    day = *d;
  }
  auto reference = trimmed(optString(body, "reference", 100).value_or(""));
  json p = {{"id", newId("pp_")}, {"amountPaise", *amount}, {"paidAt", day}, {"mode", mode},
            {"reference", reference.empty() ? json(nullptr) : json(reference)}, {"bankAccountId", nullptr}, {"bankAccount", nullptr},
            {"status", "RECORDED"}, {"recordedAt", c.app.nowIso()}, {"recordedBy", c.userId}};
  auto account = trimmed(optString(body, "bankAccountId", 100).value_or(""));
  if (!account.empty()) nameMoneyAccount(c, p, account, "bankAccountId");
  takeTds(c, body, p, *amount);
  auto key = trimmed(optString(body, "idempotencyKey", 200).value_or(""));
  if (!key.empty()) p["clientKey"] = key;
  return p;
}

// The payment of the body's own key already on the bill; the same key with another payment is refused.
const json* paymentOfKey(Ctx& c, const json& b) {
  auto key = trimmed(optString(c.body, "idempotencyKey", 200).value_or(""));
  if (key.empty()) return nullptr;
  for (auto& p : b["payments"]) {
    if (textOr(p, "clientKey") != key) continue;
    if (optInt(c.body, "amountPaise") != std::optional<int64_t>(intOr(p, "amountPaise")) ||
        trimmed(optString(c.body, "mode", 20).value_or("CASH")) != textOr(p, "mode"))
      throw ApiFail{422, "This payment key was used for another payment.", "IDEMPOTENCY_KEY_REUSED", {{"field", "idempotencyKey"}}};
    return &p;
  }
  return nullptr;
}

// The bill a payment is on: by the kept pointer, else by looking through the shop's bills.
json billOfPayment(Ctx& c, const std::string& paymentId) {
  if (auto ref = c.app.shopDocRef(PAYMENT_REFS, c.shopId, paymentId))
    if (auto b = c.app.getShopDoc(BILLS, c.shopId, textOr(*ref, "purchaseBillId"))) return *b;
  for (auto& b : c.app.listDocs(BILLS, c.shopId))
    for (auto& p : b.value("payments", json::array()))
      if (textOr(p, "id") == paymentId) return b;
  throw ApiFail{404, "Payment not found", "NOT_FOUND", {{"id", paymentId}}};
}

// ---- withdrawal ---------------------------------------------------------------------------------

struct Reversal {
  std::string pid, name;
  int64_t millis = 0;
  std::string batchNo;
  json serials = json::array();
};

// What taking the bill's goods out again moves; refused when any of them is no longer in stock.
std::vector<Reversal> reversalOf(Ctx& c, const json& b) {
  std::vector<Reversal> out;
  std::map<std::string, int64_t> byItem;
  std::map<std::pair<std::string, std::string>, int64_t> byBatch;
  for (auto& l : b["lines"]) {
    if (!l["productId"].is_string()) continue;
    Reversal r{l["productId"], textOr(l, "description"), stockMillisOf(l), textOr(l, "batchNo"), l.value("serials", json::array())};
    byItem[r.pid] += r.millis;
    if (!r.batchNo.empty()) byBatch[{r.pid, r.batchNo}] += r.millis;
    out.push_back(std::move(r));
  }
  auto sold = [&](const std::string& name, const std::string& pid) {
    return ApiFail{409, "Some of " + name + " from this bill has already gone out of stock, so the bill cannot be withdrawn — raise a debit note instead.",
                   "GOODS_SOLD", {{"productId", pid}}};
  };
  for (auto& r : out) {
    auto inv = c.app.shopDocRef("inventory", c.shopId, "inv_" + r.pid);
    if ((inv ? inv->value("onHandMillis", int64_t(0)) : 0) < byItem[r.pid]) throw sold(r.name, r.pid);
    if (!r.batchNo.empty()) {
      int64_t have = 0;
      for (auto& bt : c.app.listDocs("batches", c.shopId))
        if (textOr(bt, "productId") == r.pid && textOr(bt, "batchNo") == r.batchNo)
          have = bill::parseQtyMillis(textOr(bt, "quantityInStock", "0")).value_or(0);
      if (have < byBatch[{r.pid, r.batchNo}]) throw sold(r.name, r.pid);
    }
    for (auto& no : r.serials) {
      bool held = false;
      for (auto& u : c.app.listDocs("serials", c.shopId))
        held = held || (textOr(u, "productId") == r.pid && u.value("serialNo", json()) == no && textOr(u, "status") == "IN_STOCK");
      if (!held) throw sold(r.name, r.pid);
    }
  }
  return out;
}

void takeOutOfStock(Ctx& c, const json& b, const std::vector<Reversal>& moves) {
  std::string note = "Bill " + billLabel(b) + " withdrawn · " + textOr(b, "vendorName");
  for (auto& m : moves) {
    auto inv = *c.app.getShopDoc("inventory", c.shopId, "inv_" + m.pid);
    int64_t on = inv.value("onHandMillis", int64_t(0)) - m.millis;
    inv["onHandMillis"] = on;
    inv["quantityOnHand"] = on < 0 ? "-" + bill::qtyText(-on) : bill::qtyText(on);
    c.app.putDoc("inventory", c.shopId, inv);
    if (!m.batchNo.empty())
      for (auto& bt : c.app.listDocs("batches", c.shopId))
        if (textOr(bt, "productId") == m.pid && textOr(bt, "batchNo") == m.batchNo) {
          bt["quantityInStock"] = bill::qtyText(bill::parseQtyMillis(textOr(bt, "quantityInStock", "0")).value_or(0) - m.millis);
          c.app.putDoc("batches", c.shopId, bt);
        }
    logStockMove(c.app, c.shopId, m.pid, "PURCHASE_REVERSED", -m.millis, on, note, textOr(b, "godownId"));
    if (!m.serials.empty()) keepSerials(c.app, c.shopId, m.pid, m.serials, false);
  }
}

void withdraw(Ctx& c, json& b) {
  for (auto& n : c.app.listDocs(DEBIT_NOTES, c.shopId))
    if (textOr(n, "originalPurchaseBillId") == b["id"] && textOr(n, "status") == "ISSUED")
      throw ApiFail{409, "A debit note is issued on this bill, so it cannot be withdrawn.", "BILL_DEBITED",
                    {{"debitNoteId", n["id"]}, {"debitNoteNumber", n["debitNoteNumber"]}}};
  if (b["receivedAt"].is_string()) takeOutOfStock(c, b, reversalOf(c, b));
  std::string reason = reasonOf(c, "Bill withdrawn");
  auto at = c.app.nowIso();
  for (auto& p : b["payments"]) {
    if (textOr(p, "status") == "VOIDED") continue;
    p["status"] = "VOIDED";
    p["voidReason"] = "Bill withdrawn";
    p["voidedAt"] = at;
    p["voidedBy"] = c.userId;
  }
  for (auto& n : c.app.listDocs(DEBIT_NOTES, c.shopId))
    if (textOr(n, "originalPurchaseBillId") == b["id"] && textOr(n, "status") == "DRAFT") {
      n["status"] = "CANCELLED";
      n["cancelledAt"] = at;
      c.app.putDoc(DEBIT_NOTES, c.shopId, n);
    }
  b["status"] = "WITHDRAWN";
  b["withdrawnAt"] = at;
  b["withdrawnBy"] = c.userId;
  b["withdrawReason"] = reason;
  settlePurchaseBill(b);
}

}  // namespace

void registerPurchaseBillActions(App& app) {
  app.route("POST", "/purchases/bills/{id}/payments", [](Ctx& c) {
    needBookWriter(c);
    auto b = purchaseBillOr404(c, c.params[0]);
    needBillStanding(b);
    if (auto kept = paymentOfKey(c, b)) return paymentReply(c, b, *kept);
    auto p = paymentOfBody(c, b);
    b["payments"].push_back(p);
    settlePurchaseBill(b);
    notePurchasePayment(c, p["id"], b["id"]);
    auto stored = c.app.putDoc(BILLS, c.shopId, std::move(b));
    c.status = 201;
    return paymentReply(c, *stored, p);
  }, {true, "purchases.write"});

  app.route("POST", "/purchases/payments/{id}/void", [](Ctx& c) {
    needBookWriter(c);
    auto b = billOfPayment(c, c.params[0]);
    needBillStanding(b);
    auto reason = reasonOf(c, "");
    if (reason.empty()) throw ApiFail{400, "Say why the payment is undone", "FIELD_REQUIRED", {{"field", "reason"}}};
    json* found = nullptr;
    for (auto& p : b["payments"])
      if (textOr(p, "id") == c.params[0]) found = &p;
    if (!found) throw ApiFail{404, "Payment not found", "NOT_FOUND", {{"id", c.params[0]}}};
    if (textOr(*found, "status") == "VOIDED")
      throw ApiFail{409, "This payment was undone already.", "PAYMENT_VOIDED", {{"id", c.params[0]}, {"status", "VOIDED"}}};
    (*found)["status"] = "VOIDED";
    (*found)["voidReason"] = reason;
    (*found)["voidedAt"] = c.app.nowIso();
    (*found)["voidedBy"] = c.userId;
    json payment = *found;
    settlePurchaseBill(b);
    auto stored = c.app.putDoc(BILLS, c.shopId, std::move(b));
    return json{{"payment", payment}, {"bill", *stored}};
  }, {true, "purchases.write"});

  app.route("DELETE", "/purchases/bills/{id}", [](Ctx& c) {
    needBookWriter(c);
    auto b = purchaseBillOr404(c, c.params[0]);
    needBillStanding(b);
    withdraw(c, b);
    unlinkBillFromPurchaseOrder(c, b);
    c.replyDoc = c.app.putDoc(BILLS, c.shopId, std::move(b));
    return json();
  }, {true, "purchases.write"});
}

}  // namespace dc
