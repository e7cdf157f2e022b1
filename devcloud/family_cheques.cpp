// The cheque register: cheques received from customers and issued to suppliers, pending until
// cleared or bounced. A payment recorded by cheque brings its own cheque (PENDING, received,
// linked to it); a bounce of such a cheque takes the payment back, so its bills owe again. An
// issued cheque is only marked.
#include <algorithm>
#include <cctype>
#include <map>

#include "money.h"

namespace dc {

namespace {

// Tests for the closed states rather than for PENDING, so a cheque without a status counts as
// open.
bool isOpen(const json& q) {
  auto s = q.value("status", "");
  return s != "CLEARED" && s != "BOUNCED" && s != "CANCELLED";
}

// Gives an empty string both for an id that is not text and for an account the shop does not have.
std::string knownAccount(App& app, const std::string& shop, const json& id) {
  if (!id.is_string()) return "";
  return app.shopDocRef(BANK_ACCOUNTS, shop, id.get<std::string>()) ? id.get<std::string>() : "";
}

json chequeOr404(Ctx& c, const std::string& id) {
  auto q = c.app.getShopDoc(CHEQUES, c.shopId, id);
  if (!q) throw ApiFail{404, "No such cheque in this shop.", "NOT_FOUND", {{"id", id}}};
  return *q;
}

// Replies carry only the fields named here, and a null one is left out, so a newly stored field
// stays hidden until it is added to the list.
json publicCheque(App& app, const std::string& shop, const json& q) {
  json out = json::object();
  for (auto k : {"id", "direction", "chequeNumber", "partyName", "amountPaise", "chequeDate", "status", "bankAccountId",
                 "bounceReason", "paymentId", "chequeBank", "clearedAt", "bouncedAt", "cancelledAt", "createdAt"})
    if (q.contains(k) && !q[k].is_null()) out[k] = q[k];
  // The account's name is not kept on the cheque but read for each reply, so a renamed account
  // shows its present name.
  if (q.value("bankAccountId", json()).is_string())
    if (auto a = app.shopDocRef(BANK_ACCOUNTS, shop, q["bankAccountId"].get<std::string>())) out["bankAccountName"] = (*a)["name"];
  return out;
}

// Both clear and bounce fetch the cheque through here, so a cheque that is cleared, bounced or
// cancelled stays that way.
json openChequeOr409(Ctx& c) {
  auto q = chequeOr404(c, c.params[0]);
  if (!isOpen(q))
    throw ApiFail{409, "This cheque is " + q.value("status", "") + "; only a pending cheque can change.", "CHEQUE_CLOSED", {{"status", q["status"]}}};
  return q;
}

}  // namespace

void noteChequePayment(App& app, const std::string& shop, const json& p) {
  auto pid = p.value("id", "");
  // The cheque's id is made from the payment's id, so calling this again for the same payment
  // updates its one cheque instead of adding another.
  std::string id = "cq_" + pid;
  bool cheque = p.value("source", "") == "CHEQUE", cancelled = p.value("status", "") == "CANCELLED";
  auto kept = app.getShopDoc(CHEQUES, shop, id);
  json q;
  if (!kept) {
    // A payment that is not by cheque, or is already cancelled, gets no new cheque.
    if (!cheque || cancelled) return;
    q = {{"id", id}, {"direction", "INBOUND"}, {"status", "PENDING"}, {"paymentId", pid}};
  } else {
    // A closed cheque is left alone whatever happens to its payment; a bounced one thus keeps
    // BOUNCED and is not turned into CANCELLED.
    if (!isOpen(*kept)) return;
    q = *kept;
  }
  // Also covers a payment changed from cheque to another way of paying: its pending cheque is
  // cancelled, not deleted.
  if (!cheque || cancelled) {
    q["status"] = "CANCELLED";
    q["cancelledAt"] = app.nowIso();
  } else {
    q["amountPaise"] = p.value("amountPaise", int64_t(0));
    auto number = trimmed(p.value("reference", json()).is_string() ? p["reference"].get<std::string>() : "");
    q["chequeNumber"] = number.empty() ? json(nullptr) : json(number);
    q["partyName"] = p.value("payerName", json(nullptr));
    auto day = p.value("chequeDate", json()).is_string() ? p["chequeDate"].get<std::string>() : "";
    // Without a valid date on the cheque, the day the payment was received is used.
    q["chequeDate"] = isDayText(day) ? day : istDayOf(p.value("receivedAt", ""));
    auto acct = knownAccount(app, shop, p.value("bankAccountId", json()));
    q["bankAccountId"] = acct.empty() ? json(nullptr) : json(acct);
    q["chequeBank"] = p.value("chequeBank", json(nullptr));
    q["contactId"] = p.value("contactId", json(nullptr));
  }
  // Nothing is written when the payment's change did not touch the cheque.
  if (kept && q == *kept) return;
  app.putDoc(CHEQUES, shop, q);
}

void registerCheques(App& app) {
  // Newest cheque date first; the summary counts every cheque of the shop by status.
  app.route("GET", "/cheques", [](Ctx& c) {
    int64_t limit = 100;
    if (auto l = c.query("limit"); !l.empty()) {
      // The length is tested first, so std::stoll sees at most three digits and cannot overflow. 0
      // and anything from 101 up are refused.
      if (l.size() > 3 || l.find_first_not_of("0123456789") != std::string::npos || std::stoll(l) < 1 || std::stoll(l) > 100)
        throw ApiFail{400, "limit must be 1 to 100", "FIELD_VALUE", {{"field", "limit"}}};
      limit = std::stoll(l);
    }
    auto all = c.app.listDocs(CHEQUES, c.shopId);
    std::stable_sort(all.begin(), all.end(), [](const json& a, const json& b) {
      // Dates written YYYY-MM-DD sort correctly as text. Cheques of the same date are ordered by
      // when they were created, newest first.
      auto da = a.value("chequeDate", ""), db = b.value("chequeDate", "");
      return da != db ? da > db : a.value("createdAt", "") > b.value("createdAt", "");
    });
    json summary = json::object(), cheques = json::array();
    for (auto& q : all) {
      auto status = q.value("status", "PENDING");
      if (!summary.contains(status)) summary[status] = {{"count", 0}, {"amountPaise", 0}};
      auto& s = summary[status];
      s["count"] = s["count"].get<int64_t>() + 1;
      s["amountPaise"] = s["amountPaise"].get<int64_t>() + q.value("amountPaise", int64_t(0));
      // The limit holds back only the listed cheques. With 150 cheques and a limit of 100, the
      // summary still counts all 150.
      if (static_cast<int64_t>(cheques.size()) < limit) cheques.push_back(publicCheque(c.app, c.shopId, q));
    }
    return json{{"cheques", cheques}, {"summary", summary}};
  }, {true, "banking.read"});

  app.route("POST", "/cheques", [](Ctx& c) {
    needMoneyWrite(c);
    auto direction = needString(c.body, "direction", 20);
    if (direction != "INBOUND" && direction != "OUTBOUND")
      throw ApiFail{400, "direction must be INBOUND or OUTBOUND", "FIELD_VALUE", {{"field", "direction"}}};
    // A cheque entered by hand has no paymentId, so a later bounce only marks it, even when it is
    // INBOUND.
    json q = {{"id", newId("cq_")}, {"direction", direction}, {"status", "PENDING"}, {"by", c.userId}};
    // The number is optional and a blank one is left out. The 40 allows for outer spaces; the
    // trimmed number may have at most 20 characters.
    if (auto n = optString(c.body, "chequeNumber", 40); n && !trimmed(*n).empty()) {
      auto number = trimmed(*n);
      bool ok = number.size() <= 20 && std::all_of(number.begin(), number.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-';
      });
      if (!ok) throw ApiFail{400, "A cheque number is 1 to 20 letters, digits or hyphens.", "FIELD_VALUE", {{"field", "chequeNumber"}}};
      q["chequeNumber"] = number;
    }
    // The amount is a whole number of paise, so 150000 stands for 1,500 rupees.
    auto amount = needInt(c.body, "amountPaise");
    if (amount <= 0) throw ApiFail{400, "amountPaise must be above 0", "FIELD_VALUE", {{"field", "amountPaise"}}};
    q["amountPaise"] = amount;
    auto day = needString(c.body, "chequeDate", 40);
    if (!isDayText(day)) throw ApiFail{400, "chequeDate must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "chequeDate"}}};
    q["chequeDate"] = day;
    if (auto party = optString(c.body, "partyName", 200); party && !trimmed(*party).empty()) q["partyName"] = trimmed(*party);
    if (auto acct = optString(c.body, "bankAccountId", 100); acct && !acct->empty()) {
      auto a = c.app.getShopDoc(BANK_ACCOUNTS, c.shopId, *acct);
      if (!a) throw ApiFail{422, "That account is not in this shop.", "ACCOUNT_UNKNOWN", {{"field", "bankAccountId"}}};
      // An account that does not say whether it is active counts as active, but its type must be
      // BANK.
      if (!a->value("isActive", true) || a->value("type", "") != "BANK")
        throw ApiFail{422, "A cheque goes into or out of an active bank account.", "ACCOUNT_NOT_BANK", {{"field", "bankAccountId"}}};
      q["bankAccountId"] = *acct;
    }
    c.app.putDoc(CHEQUES, c.shopId, q);
    c.status = 201;
    return publicCheque(c.app, c.shopId, q);
  }, {true, "banking.write"});

  app.route("POST", "/cheques/{id}/clear", [](Ctx& c) {
    needMoneyWrite(c);
    auto q = openChequeOr409(c);
    // Clearing changes only the cheque; the linked payment is not touched here.
    q["status"] = "CLEARED";
    q["clearedAt"] = c.app.nowIso();
    c.app.putDoc(CHEQUES, c.shopId, q);
    return publicCheque(c.app, c.shopId, q);
  }, {true, "banking.write"});

  // A received cheque's bounce takes back the payment it recorded; an issued one is only marked.
  app.route("POST", "/cheques/{id}/bounce", [](Ctx& c) {
    needMoneyWrite(c);
    auto reason = trimmed(needString(c.body, "reason", 300));
    if (reason.size() < 3) throw ApiFail{400, "Give the bank's reason (at least 3 characters).", "FIELD_VALUE", {{"field", "reason"}}};
    auto q = openChequeOr409(c);
    q["status"] = "BOUNCED";
    q["bounceReason"] = reason;
    q["bouncedAt"] = c.app.nowIso();
    // The bounce is stored before the payment is reversed, so the cheque is already closed if the
    // cancelled payment is passed to noteChequePayment.
    c.app.putDoc(CHEQUES, c.shopId, q);
    if (q.value("direction", "") == "INBOUND" && q.value("paymentId", json()).is_string()) {
      auto p = c.app.getShopDoc("payments", c.shopId, q["paymentId"].get<std::string>());
      // A payment that is gone or already cancelled is skipped, so it is not reversed a second
      // time; the cheque still stays bounced.
      if (p && p->value("status", "") != "CANCELLED") reversePayment(c, *p, "Cheque bounced: " + reason);
    }
    return publicCheque(c.app, c.shopId, q);
  }, {true, "banking.write"});
}

}  // namespace dc
