// Payments: record money received, allocate it to issued bills (with the cash-limit refusals of
// Income-tax s.269ST), read, list and cancel.
#include <algorithm>
#include <cctype>
#include <map>

#include "money.h"
#include "server.h"

namespace dc {

namespace {

// The limit is in paise, and the checks refuse or warn at it, not only above it: a total of
// 19999999 passes and 20000000 does not.
const int64_t CASH_LIMIT_PAISE = 20000000;  // Rs 2,00,000

// Both recording and editing a payment check against this list. The cash-limit code looks for
// exactly "CASH".
const std::vector<std::string> SOURCES = {"CASH", "UPI", "BANK", "BANK_TRANSFER", "CARD", "CHEQUE", "OTHER"};

// Returns the caller's own copy of the document, so a handler that changes it must call putDoc for
// the change to be kept.
json paymentOr404(Ctx& c, const std::string& id) {
  auto p = c.app.getShopDoc("payments", c.shopId, id);
  if (!p) throw ApiFail{404, "Payment not found", "NOT_FOUND", {{"id", id}}};
  return *p;
}

// The day comes from receivedAt, not from when the record was made, so a payment entered late
// counts toward the day the money came in.
std::string dayOfPayment(const json& p) { return istDayOf(p.value("receivedAt", "")); }

// What is still unpaid of a party's opening balance: the balance less what payments that are not
// cancelled set against it.
int64_t openingOutstanding(Ctx& c, const json& contact) {
  int64_t opening = contact.value("openingBalancePaise", int64_t(0));
  // A zero or negative opening balance means the party owes nothing from before, so there is no
  // need to read the payments.
  if (opening <= 0) return 0;
  int64_t paid = 0;
  for (auto& p : c.app.listDocs("payments", c.shopId)) {
    // A payment without a customer has a null contactId, which never equals the party's id, so it
    // drops out here.
    if (p.value("status", "") == "CANCELLED" || p.value("contactId", json()) != contact["id"]) continue;
    // Shares against the opening balance carry the openingBalance flag instead of an invoiceId. No
    // running total is kept on the contact: the sum is worked out afresh from the payments at each
    // call.
    for (auto& a : p.value("allocations", json::array()))
      if (a.value("openingBalance", false)) paid += a.value("amountPaise", int64_t(0));
  }
  // If the opening balance is lower than what was already set against it, the answer stops at
  // zero: 50000 less 60000 paid gives 0, not -10000.
  return std::max<int64_t>(0, opening - paid);
}

// Cash this customer paid on a day, over payments that are not cancelled. Only the customer's
// payments of that day are read, found by the list keys: reading every payment of the shop held
// each payment's write (and every other call) for longer the more payments the shop had.
int64_t cashOnDay(Ctx& c, const std::string& contactId, const std::string& day, const std::string& exceptId) {
  // The ids are gathered first, in a block of their own, so the statement is gone before the
  // documents are read.
  std::vector<std::string> ids;
  {
    auto st = c.app.db().prepare("SELECT id FROM listing WHERE shop=? AND kind='payments' AND contact=? AND day=?");
    st.bindAll({c.shopId, contactId, day});
    while (st.step()) ids.push_back(st.text(0));
  }
  int64_t sum = 0;
  for (auto& id : ids) {
    auto found = c.app.shopDocRef("payments", c.shopId, id);
    if (!found) continue;
    auto& p = *found;
    // exceptId leaves out a payment whose amount the caller adds itself. Allocation passes the
    // payment's own id; recording passes an empty one, as the new payment is not stored yet.
    if (p.value("source", "") != "CASH" || p.value("status", "") == "CANCELLED" || p.value("id", "") == exceptId) continue;
    // The listing row only narrows the search. Customer and day are checked again on the document
    // itself, so a row that disagrees with its document adds nothing.
    if (p.value("contactId", json()) != json(contactId) || dayOfPayment(p) != day) continue;
    sum += p.value("amountPaise", int64_t(0));
  }
  return sum;
}

// Cash already set against one bill by other payments.
int64_t cashOnBill(Ctx& c, const std::string& invoiceId) {
  // Shares live inside the payments, not on the bill, so every payment of the shop is read. The
  // sum covers all days, and shares an earlier call made from the same payment count too.
  int64_t sum = 0;
  for (auto& p : c.app.listDocs("payments", c.shopId)) {
    if (p.value("source", "") != "CASH" || p.value("status", "") == "CANCELLED") continue;
    for (auto& a : p.value("allocations", json::array()))
      if (a.value("invoiceId", "") == invoiceId) sum += a.value("amountPaise", int64_t(0));
  }
  return sum;
}

// Derives the status from what is left to apply. For an amount of 1000: 0 left is MATCHED, 1000
// left is UNMATCHED and 400 left is PARTIALLY_ALLOCATED. Call it after changing either amount and
// before putDoc. A cancelled payment keeps its status.
void setStatus(json& p) {
  int64_t un = p.value("unappliedAmountPaise", int64_t(0)), amt = p.value("amountPaise", int64_t(0));
  if (p.value("status", "") == "CANCELLED") return;
  p["status"] = un == 0 ? "MATCHED" : un == amt ? "UNMATCHED" : "PARTIALLY_ALLOCATED";
}

}  // namespace

// Takes each bill share back off its bill, then stores the payment as cancelled. The caller's p is
// changed too, so it can be returned as the reply. Callers must first refuse a payment that is
// already cancelled: a second run would overwrite reversedAllocations with an empty list.
void reversePayment(Ctx& c, json& p, const std::string& reason) {
  // Money already handed back cannot be made never received.
  if (!p.value("refunds", json::array()).empty())
    throw ApiFail{409, "A payment with a refund cannot be cancelled.", "PAYMENT_REFUNDED"};
  for (auto& a : p.value("allocations", json::array())) {
    // An opening balance share has no document to correct: openingOutstanding skips cancelled
    // payments, so the debt comes back by itself.
    if (!a.contains("invoiceId")) continue;
    auto inv = c.app.getShopDoc("invoices", c.shopId, a["invoiceId"]);
    if (!inv) continue;
    (*inv)["amountPaidPaise"] = inv->value("amountPaidPaise", int64_t(0)) - a.value("amountPaise", int64_t(0));
    // The balance is worked out again after amountPaidPaise goes down and before the bill is
    // stored, so the two figures are saved together.
    setBalance(*inv);
    c.app.putDoc("invoices", c.shopId, *inv);
  }
  // The shares are kept here before the live list is emptied, because the bill history shows them
  // as reversed rows.
  p["reversedAllocations"] = p["allocations"];
  p["allocations"] = json::array();
  p["unappliedAmountPaise"] = p["amountPaise"];
  p["status"] = "CANCELLED";
  p["cancelReason"] = reason.empty() ? json(nullptr) : json(reason);
  p["cancelledAt"] = c.app.nowIso();
  c.app.putDoc("payments", c.shopId, p);
}

// Handlers load a document, check the request, change their copy and store it last. A refusal is
// thrown as ApiFail, and the checks come before the first putDoc, so a refused request leaves the
// stored documents as they were.
void registerPayments(App& app) {
  app.route("POST", "/payments", [](Ctx& c) {
    // A payment sent without a source is taken as cash and so comes under the cash limits.
    auto source = optString(c.body, "source", 20).value_or("CASH");
    if (std::find(SOURCES.begin(), SOURCES.end(), source) == SOURCES.end())
      throw ApiFail{400, "source must be one of CASH, UPI, BANK, CARD, CHEQUE, OTHER", "FIELD_VALUE", {{"field", "source"}}};
    auto amount = needInt(c.body, "amountPaise");
    if (amount <= 0) throw ApiFail{400, "amountPaise must be above 0", "FIELD_VALUE", {{"field", "amountPaise"}}};
    // A new payment starts wholly unapplied. From here on, amountPaise less unappliedAmountPaise
    // is what has been set against bills and the opening balance, and the PATCH route relies on
    // that difference.
    json p = {{"id", newId("pm_")}, {"source", source}, {"amountPaise", amount}, {"unappliedAmountPaise", amount},
              {"allocations", json::array()}, {"refunds", json::array()}, {"receipts", json::array()}, {"suggestions", json::array()},
              {"recordedBy", c.userId}};
    if (auto ct = optString(c.body, "contactId", 100)) {
      auto contact = c.app.getShopDoc("contacts", c.shopId, *ct);
      if (!contact) throw ApiFail{422, "This customer is not in the shop.", "CONTACT_UNKNOWN", {{"field", "contactId"}, {"id", *ct}}};
      p["contactId"] = *ct;
      // The name is copied into the payment, so a later change to the contact does not alter it
      // here.
      p["payerName"] = optString(c.body, "payerName", 200).value_or(contact->value("displayName", ""));
    } else {
      // A null contactId marks a payment with no named customer. The is_string() tests further on
      // then skip the day limit and the check that bill and payment share a customer.
      p["contactId"] = nullptr;
      p["payerName"] = optString(c.body, "payerName", 200) ? json(*optString(c.body, "payerName", 200)) : json(nullptr);
    }
    auto received = optString(c.body, "receivedAt", 40).value_or(c.app.nowIso());
    // An empty day means the text could not be read as a date. It is refused because the cash
    // limit and the ledger both depend on the day.
    if (istDayOf(received).empty()) throw ApiFail{400, "receivedAt must be a date or an ISO moment", "FIELD_VALUE", {{"field", "receivedAt"}}};
    p["receivedAt"] = received;
    // These keys are set only when sent, so an absent key means not given.
    for (auto f : {"reference", "bankAccountId", "chequeDate", "chequeBank", "tdsSection", "tdsDeclaration", "tdsDeclarationPan",
                   "tdsOverrideCode", "tdsOverrideReason"})
      if (auto v = optString(c.body, f, 240)) p[f] = trimmed(*v);
    for (auto f : {"tdsPaise", "tdsRateBps", "tdsBasePaise"})
      if (auto v = optInt(c.body, f)) p[f] = *v;
    if (c.body.contains("counterSessionId") && !c.body["counterSessionId"].is_null()) {
      auto sid = needString(c.body, "counterSessionId", 100);
      if (!c.app.getShopDoc("counterSessions", c.shopId, sid))
        throw ApiFail{422, "That shift is not in the shop.", "SHIFT_UNKNOWN", {{"field", "counterSessionId"}}};
      p["counterSessionId"] = sid;
    }
    if (auto store = optString(c.body, "storeId", 100)) p["storeId"] = *store;
    if (c.body.contains("forInvoices") && !c.body["forInvoices"].is_null()) {
      if (!c.body["forInvoices"].is_array()) throw ApiFail{400, "forInvoices must be a list", "FIELD_TYPE", {{"field", "forInvoices"}}};
      // The bills named here are checked and stored with the payment, but their balances do not
      // move. Only the allocate route sets money against a bill.
      for (auto& f : c.body["forInvoices"]) {
        if (!f.is_object()) throw ApiFail{400, "forInvoices entries must be objects", "FIELD_TYPE", {{"field", "forInvoices"}}};
        auto iid = needString(f, "invoiceId", 100);
        // Called only for its check that the amount is a whole number; the value is not used here.
        needInt(f, "amountPaise");
        if (!c.app.getShopDoc("invoices", c.shopId, iid))
          throw ApiFail{422, "A bill named here is not in the shop.", "INVOICE_UNKNOWN", {{"field", "forInvoices"}, {"id", iid}}};
      }
      p["forInvoices"] = c.body["forInvoices"];
    }
    p["status"] = "UNMATCHED";
    // Recording cash over the line only adds a warning, and the payment is still stored with 201.
    // The refusal comes when it is allocated to a bill.
    if (source == "CASH" && p["contactId"].is_string()) {
      // The new payment is not in the store yet, so its amount is added by hand: 15000000 earlier
      // that day plus 5000000 now reaches 20000000 and gives the warning.
      int64_t today = cashOnDay(c, p["contactId"], istDayOf(received), "") + amount;
      if (today >= CASH_LIMIT_PAISE)
        p["cashWarning"] = {{"code", "CASH_RECEIPT_LINE"}, {"todayPaise", today}, {"dayCashPaise", today}, {"limitPaise", CASH_LIMIT_PAISE}, {"section", "269ST"},
                            {"message", "Cash of Rs 2,00,000 or more from one customer in a day is not allowed (Income-tax section 269ST)."}};
    }
    c.app.putDoc("payments", c.shopId, p);
    c.status = 201;
    return p;
  }, {true, "payments.write"});

  // Works in two passes: the first checks each share and gathers the bills, the second writes the
  // bills and then the payment. Keep new checks in the first pass, or a refusal could leave some
  // bills changed and others not.
  app.route("POST", "/payments/{id}/allocate", [](Ctx& c) {
    auto p = paymentOr404(c, c.params[0]);
    auto status = p.value("status", "");
    if (status == "CANCELLED" || status == "REFUNDED") throw ApiFail{409, "This payment is " + std::string(status == "CANCELLED" ? "cancelled." : "refunded."), "PAYMENT_CLOSED"};
    if (!c.body.contains("allocations") || !c.body["allocations"].is_array())
      throw ApiFail{400, "allocations must be a list", "FIELD_TYPE", {{"field", "allocations"}}};
    int64_t opening = optInt(c.body, "openingBalancePaise").value_or(0);
    if (opening < 0) throw ApiFail{400, "openingBalancePaise cannot be negative", "FIELD_VALUE", {{"field", "openingBalancePaise"}}};
    int64_t openingLeft = 0;
    if (opening > 0) {
      // A payment without a known customer has no opening balance to pay, so openingLeft stays 0
      // and a request above 0 is refused.
      auto party = p["contactId"].is_string() ? c.app.getShopDoc("contacts", c.shopId, p["contactId"]) : std::nullopt;
      openingLeft = party ? openingOutstanding(c, *party) : 0;
      if (opening > openingLeft)
        throw ApiFail{422, "That is more than the opening balance still owes.", "OVER_OPENING", {{"outstandingPaise", openingLeft}}};
    }
    // Holds the bill as loaded during the checks with the amount meant for it, so the second pass
    // need not read it again.
    struct A { json inv; int64_t amt; };
    std::vector<A> list;
    // The opening balance share draws on the same unapplied money as the bills, so it is counted
    // from the start.
    int64_t sum = opening;
    bool cash = p.value("source", "") == "CASH";
    for (auto& a : c.body["allocations"]) {
      if (!a.is_object()) throw ApiFail{400, "Each allocation must be an object", "FIELD_TYPE", {{"field", "allocations"}}};
      auto iid = needString(a, "invoiceId", 100);
      auto amt = needInt(a, "amountPaise");
      if (amt <= 0) throw ApiFail{400, "An allocation needs an amount above 0", "FIELD_VALUE", {{"field", "allocations.amountPaise"}}};
      auto inv = c.app.getShopDoc("invoices", c.shopId, iid);
      if (!inv) throw ApiFail{422, "A bill named here is not in the shop.", "INVOICE_UNKNOWN", {{"id", iid}}};
      if (inv->value("status", "") != "ISSUED") throw ApiFail{409, "Only an issued bill can take a payment.", "INVOICE_NOT_ISSUED", {{"id", iid}}};
      // This applies only when the payment names a customer; one without can be set against the
      // bill of any customer.
      if (p["contactId"].is_string() && inv->value("contactId", "") != p["contactId"].get<std::string>())
        throw ApiFail{422, "This bill belongs to another customer.", "PARTY_MISMATCH", {{"id", iid}}};
      if (amt > inv->value("balanceDuePaise", int64_t(0)))
        throw ApiFail{422, "That is more than the bill still owes.", "OVER_BALANCE", {{"id", iid}, {"balanceDuePaise", (*inv)["balanceDuePaise"]}}};
      // With 15000000 of cash already on the bill, a further 4999999 is accepted and 5000000 is
      // refused.
      if (cash && cashOnBill(c, iid) + amt >= CASH_LIMIT_PAISE)
        throw ApiFail{422, "Cash of Rs 2,00,000 or more on one bill is not allowed (Income-tax section 269ST).", "CASH_LIMIT", {{"id", iid}}};
      sum += amt;
      list.push_back({*inv, amt});
    }
    // Tested on the total after the loop, since shares that each fit can together exceed what the
    // payment has left.
    if (sum > p.value("unappliedAmountPaise", int64_t(0)))
      throw ApiFail{422, "More than this payment has unapplied.", "OVER_ALLOCATED", {{"unappliedAmountPaise", p["unappliedAmountPaise"]}}};
    if (cash && !list.empty() && p["contactId"].is_string()) {
      auto day = dayOfPayment(p);
      // The whole payment counts toward the day, not just the part allocated now. It is left out
      // of the sum by its id and its full amount added once, so it is not counted twice.
      if (cashOnDay(c, p["contactId"], day, p["id"]) + p.value("amountPaise", int64_t(0)) >= CASH_LIMIT_PAISE)
        throw ApiFail{422, "Cash of Rs 2,00,000 or more from one customer in a day is not allowed (Income-tax section 269ST).",
                      "CASH_LIMIT_DAY", {{"day", day}}};
    }
    if (!p.contains("allocations") || !p["allocations"].is_array()) p["allocations"] = json::array();
    // Marks where this call's shares begin, so the reply can leave out those of earlier calls.
    size_t firstNew = p["allocations"].size();
    for (auto& a : list) {
      a.inv["amountPaidPaise"] = a.inv.value("amountPaidPaise", int64_t(0)) + a.amt;
      // Must run before the bill is stored and before the share is built, because the share keeps
      // a copy of the balance left after this payment.
      setBalance(a.inv);
      c.app.putDoc("invoices", c.shopId, a.inv);
      p["allocations"].push_back({{"id", newId("al_")}, {"invoiceId", a.inv["id"]}, {"amountPaise", a.amt},
                                  {"invoice", {{"invoiceNumber", a.inv["invoiceNumber"]}, {"balanceDuePaise", a.inv["balanceDuePaise"]}}}});
    }
    // Added after the bill shares on purpose: the reply takes list.size() entries from firstNew,
    // which are then exactly the bills.
    if (opening > 0) p["allocations"].push_back({{"id", newId("al_")}, {"openingBalance", true}, {"amountPaise", opening}});
    // A suggestion of a bill now paid from here was taken up: it no longer waits for the clerk.
    if (p.contains("suggestions") && p["suggestions"].is_array())
      for (auto& s : p["suggestions"])
        for (auto& a : list)
          if (s.value("invoiceId", "") == a.inv["id"].get<std::string>()) s["status"] = "ACCEPTED";
    // With 100000 unapplied, 60000 to bills and 10000 to the opening balance leave 30000, and
    // setStatus then gives PARTIALLY_ALLOCATED.
    p["unappliedAmountPaise"] = p.value("unappliedAmountPaise", int64_t(0)) - sum;
    setStatus(p);
    c.app.putDoc("payments", c.shopId, p);
    // The reply names what this call applied: its bills (with what each still owes) and the opening balance.
    json reply = p;
    json made = json::array();
    for (size_t i = firstNew; i < firstNew + list.size(); ++i) made.push_back(p["allocations"][i]);
    // Only the reply is cut down to the new shares. The stored payment keeps its full list.
    reply["allocations"] = made;
    reply["openingBalanceAppliedPaise"] = opening;
    return reply;
  }, {true, "payments.write"});

  // Taking back money recorded as received is a cancel: the cancel box, not only the payments one.
  app.route("POST", "/payments/{id}/cancel", [](Ctx& c) {
    c.needBox("billing.cancel");
    auto p = paymentOr404(c, c.params[0]);
    // This check keeps reversePayment from running twice on one payment.
    if (p.value("status", "") == "CANCELLED") throw ApiFail{409, "This payment is already cancelled.", "PAYMENT_CLOSED"};
    reversePayment(c, p, optString(c.body, "reason", 300) ? trimmed(*optString(c.body, "reason", 300)) : "");
    return p;
  }, {true, "payments.write"});

  app.route("PATCH", "/payments/{id}", [](Ctx& c) {
    auto p = paymentOr404(c, c.params[0]);
    if (p.value("status", "") == "CANCELLED") throw ApiFail{409, "This payment is cancelled.", "PAYMENT_CLOSED"};
    // What is already applied stays fixed while the amount changes. With 100000 received and 40000
    // unapplied, 60000 is applied: a new amount of 80000 leaves 20000 unapplied, and 50000 is
    // refused.
    int64_t applied = p.value("amountPaise", int64_t(0)) - p.value("unappliedAmountPaise", int64_t(0));
    if (auto a = optInt(c.body, "amountPaise")) {
      if (*a <= 0) throw ApiFail{400, "amountPaise must be above 0", "FIELD_VALUE", {{"field", "amountPaise"}}};
      if (*a < applied) throw ApiFail{409, "More than this is already set against bills.", "BELOW_ALLOCATED", {{"appliedPaise", applied}}};
      p["amountPaise"] = *a;
      p["unappliedAmountPaise"] = *a - applied;
    }
    if (auto s = optString(c.body, "source", 20)) {
      if (std::find(SOURCES.begin(), SOURCES.end(), *s) == SOURCES.end())
        throw ApiFail{400, "source must be one of CASH, UPI, BANK, CARD, CHEQUE, OTHER", "FIELD_VALUE", {{"field", "source"}}};
      p["source"] = *s;
    }
    if (auto r = optString(c.body, "receivedAt", 40)) {
      if (istDayOf(*r).empty()) throw ApiFail{400, "receivedAt must be a date or an ISO moment", "FIELD_VALUE", {{"field", "receivedAt"}}};
      p["receivedAt"] = *r;
    }
    // A new amount can move the payment between statuses: lowering it to exactly what is applied
    // makes it MATCHED.
    setStatus(p);
    c.app.putDoc("payments", c.shopId, p);
    return p;
  }, {true, "payments.write"});

  app.route("GET", "/payments/{id}", [](Ctx& c) { return paymentOr404(c, c.params[0]); }, {true, "payments.read"});

  // A party's statement from the stand-in's own bills and payments: the opening balance, each issued
  // bill as a debit and each payment received (not cancelled) as a credit, by day, with the running
  // balance; what is owed on open bills and the opening balance, and advances held.
  app.route("GET", "/contacts/{id}/ledger", [](Ctx& c) {
    auto party = c.app.getShopDoc("contacts", c.shopId, c.params[0]);
    if (!party) throw ApiFail{404, "Party not found", "NOT_FOUND", {{"id", c.params[0]}}};
    std::string from = c.query("from"), to = c.query("to");
    struct Line { std::string date, type, id, number, narration; int64_t debit, credit; };
    std::vector<Line> lines;
    // Dues and advances are totals as they stand now; the from and to dates do not limit them.
    int64_t dues = openingOutstanding(c, *party), advances = 0;
    // Only the party's own issued bills are read.
    auto bills = billsOfContact(c.app, c.shopId, c.params[0], true);
    for (auto& inv : bills) {
      if (inv.value("contactId", json()) != (*party)["id"] || inv.value("status", "") != "ISSUED") continue;
      dues += inv.value("balanceDuePaise", int64_t(0));
      // The date is cut to its first ten characters so that it compares as text with the other
      // days and with from and to.
      lines.push_back({inv.value("invoiceDate", "").substr(0, 10), "INVOICE", inv["id"], inv.value("invoiceNumber", ""), "",
                       inv.value("totalPaise", int64_t(0)), 0});
    }
    // Only the party's own payments are read, found by the list keys, in id order as before.
    std::vector<std::string> payIds;
    {
      auto st = c.app.db().prepare("SELECT id FROM listing WHERE shop=? AND kind='payments' AND contact=? ORDER BY id");
      st.bindAll({c.shopId, c.params[0]});
      while (st.step()) payIds.push_back(st.text(0));
    }
    for (auto& id : payIds) {
      auto found = c.app.getShopDoc("payments", c.shopId, id);
      if (!found) continue;
      auto& pay = *found;
      if (pay.value("contactId", json()) != (*party)["id"] || pay.value("status", "") == "CANCELLED") continue;
      // Counted before the store credit test below, so credit not yet used is still an advance
      // held although it gets no line of its own.
      advances += pay.value("unappliedAmountPaise", int64_t(0));
      if (pay.contains("storeCreditOf")) continue;  // no money came in: its credit note is the line
      lines.push_back({dayOfPayment(pay), "PAYMENT_IN", pay["id"], pay.value("receiptNumber", ""), pay.value("source", ""),
                       0, pay.value("amountPaise", int64_t(0))});
    }
    // An issued credit note comes off what the party owes; money handed back on it goes on again.
    for (auto& n : c.app.listDocs("creditNotes", c.shopId)) {
      if (n.value("contactId", json()) != (*party)["id"] || n.value("status", "") != "ISSUED") continue;
      std::string number = n.value("creditNoteNumber", "");
      lines.push_back({n.value("creditNoteDate", ""), "CREDIT_NOTE", n["id"], number, n.value("reason", ""), 0, n.value("totalPaise", int64_t(0))});
      auto back = n.value("payBack", json());
      // A credit note to be used against a later bill ("NEXT") gets no refund line. Otherwise the
      // debit offsets the credit: a note of 5000 with 5000 handed back leaves the balance
      // unchanged.
      if (back.is_object() && back.value("way", "") != "NEXT")
        lines.push_back({istDayOf(back.value("at", "")), "CREDIT_NOTE_REFUND", n["id"], number, back.value("way", ""), back.value("amountPaise", int64_t(0)), 0});
    }
    // A stable sort keeps lines of the same day in the order they were added: bills, then
    // payments, then credit notes.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.date < b.date; });
    int64_t opening = party->value("openingBalancePaise", int64_t(0));
    json out = json::array();
    int64_t running = opening, debit = 0, credit = 0;
    for (auto& l : lines) {
      // Lines after the end date are left out of the running balance too, so the closing balance
      // is the one at that date.
      if (!to.empty() && l.date > to) continue;
      running += l.debit - l.credit;
      // Earlier lines are rolled into the opening figure instead of being listed. With 10000 at
      // the start and a bill of 5000 before from, the statement opens at 15000; a payment of 4000
      // inside the range closes it at 11000.
      if (!from.empty() && l.date < from) { opening = running; continue; }
      debit += l.debit;
      credit += l.credit;
      out.push_back({{"voucherType", l.type}, {"voucherId", l.id}, {"voucherNumber", l.number}, {"date", l.date},
                     {"partyName", (*party)["displayName"]}, {"narration", l.narration}, {"debitPaise", l.debit},
                     {"creditPaise", l.credit}, {"runningBalancePaise", running}});
    }
    // The start shown is the from date, else the opening balance date, else the day of the
    // earliest line, else today. lines.front() is the earliest only because the lines are sorted
    // by now.
    std::string first = !from.empty() ? from : party->value("openingBalanceDate", lines.empty() ? c.app.todayIst() : lines.front().date);
    return json{{"name", (*party)["displayName"]}, {"from", first.substr(0, 10)}, {"to", to.empty() ? c.app.todayIst() : to},
                {"openingBalancePaise", opening}, {"closingBalancePaise", running}, {"lines", out},
                {"totals", {{"debitPaise", debit}, {"creditPaise", credit}}}, {"duesPaise", dues}, {"advancesHeldPaise", advances}};
  }, {true, "payments.read"});

  app.route("GET", "/payments/opening-balance/{id}", [](Ctx& c) {
    auto party = c.app.getShopDoc("contacts", c.shopId, c.params[0]);
    if (!party) throw ApiFail{404, "Party not found", "NOT_FOUND", {{"id", c.params[0]}}};
    return json{{"contactId", (*party)["id"]}, {"openingBalancePaise", party->value("openingBalancePaise", int64_t(0))},
                {"outstandingPaise", openingOutstanding(c, *party)}, {"asOf", party->value("openingBalanceDate", json(""))}};
  }, {true, "payments.read"});

  app.route("GET", "/payments", [](Ctx& c) {
    App::ListQuery q{"payments"};
    q.newestFirst = true;
    if (auto v = c.query("status"); !v.empty()) q.where.push_back({"status=?", {v}});
    if (auto v = c.query("contactId"); !v.empty()) q.where.push_back({"contact=?", {v}});
    return listReply(c, q, 20, 100);
  }, {true, "payments.read"});

  app.route("GET", "/payments/invoices/{id}/history", [](Ctx& c) {
    // Called only to refuse an unknown bill; the document it returns is not used.
    invoiceOr404(c, c.params[0]);
    json out = json::array();
    for (auto& p : c.app.listDocs("payments", c.shopId)) {
      // Run on both lists of a payment. Cancelling moves the shares from allocations to
      // reversedAllocations, so a cancelled payment still shows in the history, with the time it
      // was reversed.
      auto check = [&](const json& list, bool reversed) {
        for (size_t i = 0; i < list.size(); ++i) {
          auto& a = list[i];
          // Opening balance shares have no invoiceId, so they never match a bill here.
          if (a.value("invoiceId", "") != c.params[0]) continue;
          // A row is the share set against this bill; its payment is named inside it. Shares made
          // at issue (old gold) have no id of their own and take one from their place.
          json rowId = a.contains("id") ? a["id"] : json(p["id"].get<std::string>() + "-" + std::to_string(i));
          out.push_back({{"id", rowId}, {"amountPaise", a["amountPaise"]},
                         {"reversedAt", reversed ? p.value("cancelledAt", json(c.app.nowIso())) : json(nullptr)},
                         {"payment", {{"id", p["id"]}, {"receivedAt", p["receivedAt"]}, {"source", p["source"]},
                                      {"reference", p.value("reference", json())}}}});
        }
      };
      check(p.value("allocations", json::array()), false);
      check(p.value("reversedAllocations", json::array()), true);
    }
    return json{{"items", out}};
  }, {true, "payments.read"});

  // A TDS quote: the base the TDS is worked on (a known base, the bills' share without GST, the
  // amount without a GST rate, or the whole amount), the TDS at the rate rounded to the rupee
  // (or the amount typed), what changes hands, and the warnings a clerk should see.
  app.route("GET", "/tds/quote", [](Ctx& c) {
    // Reads a query value made only of digits, so signs and decimal points are refused. At most 15
    // digits are taken, which keeps std::stoll within range. An empty result means not sent, which
    // differs from a sent 0.
    auto whole = [&](const char* name, bool required) -> std::optional<int64_t> {
      auto v = c.query(name);
      if (v.empty()) {
        if (required) throw ApiFail{400, std::string(name) + " is required", "FIELD_REQUIRED", {{"field", name}}};
        return std::nullopt;
      }
      if (v.size() > 15 || v.find_first_not_of("0123456789") != std::string::npos)
        throw ApiFail{400, std::string(name) + " must be a whole number of paise", "FIELD_VALUE", {{"field", name}}};
      return std::stoll(v);
    };
    int64_t gross = *whole("grossPaise", true);
    if (gross <= 0) throw ApiFail{400, "grossPaise must be above zero", "FIELD_VALUE", {{"field", "grossPaise"}}};
    int64_t rate = whole("rateBps", false).value_or(0);
    if (rate > 10000) throw ApiFail{400, "rateBps is at most 10000", "FIELD_VALUE", {{"field", "rateBps"}}};
    auto section = c.query("section");
    int64_t base = gross;
    // The first of these that was sent decides the base, capped at the gross. For a gross of
    // 118000, a bill with 200000 taxable out of 236000 gives 100000, and so does a GST rate of
    // 1800 bps. Adding half the divisor rounds to the nearest paisa.
    if (auto b = whole("basePaise", false)) base = std::min(*b, gross);
    else if (auto t = whole("billTaxablePaise", false), tot = whole("billTotalPaise", false); t && tot && *tot > 0)
      base = (gross * std::min(*t, *tot) + *tot / 2) / *tot;
    else if (auto g = whole("gstRateBps", false)) base = (gross * 10000 + (10000 + *g) / 2) / (10000 + *g);
    auto typed = whole("typedTdsPaise", false);
    // Dividing before multiplying by 100 is what drops the paise. A base of 123450 at 1000 bps is
    // 12345 paise; the code gets 123950000 / 1000000 = 123, so 12300. A typed amount is taken as
    // it is, without rounding.
    int64_t tds = typed ? *typed : (base * rate + 500000) / 1000000 * 100;  // to the nearest rupee
    json warnings = json::array();
    // Rates are in basis points. The first of each list is the one named in the warning, so the
    // order matters.
    static const std::map<std::string, std::vector<int64_t>> USUAL = {
        {"194C", {100, 200}}, {"194J", {1000, 200}}, {"194H", {200}}, {"194I", {1000, 200}}, {"194IB", {200}},
        {"194M", {200}}, {"194T", {1000}}, {"194A", {1000}}, {"194Q", {10}}, {"194O", {10}}};
    std::string code;
    // Keeps letters and digits in upper case, so "194-c" finds "194C". The cast is needed because
    // isalnum and toupper are undefined for negative char values.
    for (char ch : section) if (std::isalnum(static_cast<unsigned char>(ch))) code.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
    // The warning is for a known section with a rate outside its list. A typed amount makes the
    // rate irrelevant, so it is skipped then; a rate not sent counts as 0 and does warn.
    if (auto u = USUAL.find(code); u != USUAL.end() && !typed && std::find(u->second.begin(), u->second.end(), rate) == u->second.end()) {
      auto pct = std::to_string(u->second.front() / 100);
      // Handles rates below one percent: 10 bps gives 10 / 10 = 1 and so "0.1%", while 1000 bps
      // has no remainder and stays "10%".
      if (u->second.front() % 100) pct = "0." + std::to_string(u->second.front() % 100 / 10);
      warnings.push_back({{"code", "RATE_UNUSUAL"}, {"section", section}, {"usual", pct + "%"}});
    }
    // Compares the gross, not the base, and includes the limit itself: 3000000 paise is Rs 30,000.
    if (code == "194C" && gross <= 3000000) warnings.push_back({{"code", "SMALL_194C"}, {"section", section}});
    // Only a typed amount can have odd paise, since the calculated one is a multiple of 100.
    if (typed && *typed % 100) warnings.push_back({{"code", "NOT_WHOLE_RUPEE"}});
    if (tds > base) warnings.push_back({{"code", "MORE_THAN_BASE"}});
    // Warnings do not stop the quote: the figures are returned along with them.
    return json{{"tdsPaise", tds}, {"basePaise", base}, {"netPaise", gross - tds}, {"typed", typed.has_value()}, {"warnings", warnings}};
  }, {true, "payments.read"});
}

}  // namespace dc
