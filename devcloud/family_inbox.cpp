// The payments inbox: suggestions of the open bills a payment may be for (only a guess; nothing is
// matched until the clerk allocates), and refunds of money handed back, never beyond what is left
// unapplied.
#include <algorithm>
#include <cctype>

#include "server.h"

namespace dc {

namespace {

json paymentOr404(Ctx& c, const std::string& id) {
  auto p = c.app.getShopDoc("payments", c.shopId, id);
  if (!p) throw ApiFail{404, "Payment not found", "NOT_FOUND", {{"id", id}}};
  return *p;
}

void refuseClosed(const json& p) {
  auto s = p.value("status", "");
  if (s == "CANCELLED" || s == "REFUNDED")
    throw ApiFail{409, "This payment is " + std::string(s == "CANCELLED" ? "cancelled." : "refunded."), "PAYMENT_CLOSED"};
}

std::string lower(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

int64_t intAt(const json& d, const char* k) {
  auto it = d.find(k);
  return it != d.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// How sure a suggestion is, in basis points, from what matched.
int64_t confidenceOf(bool exact, bool named, bool sameParty) {
  int64_t bps = exact ? 6000 : 3000;
  if (named) bps += 3000;
  if (sameParty) bps += 750;
  return std::min<int64_t>(bps, 9900);
}

}  // namespace

int64_t refundedPaise(const json& p) {
  int64_t back = 0;
  for (auto& r : p.value("refunds", json::array()))
    if (r.value("status", "") != "VOIDED") back += intAt(r, "amountPaise");
  return back;
}

void noteRefund(json& p, json refund) {
  int64_t amount = intAt(refund, "amountPaise");
  if (!p.contains("refunds") || !p["refunds"].is_array()) p["refunds"] = json::array();
  p["refunds"].push_back(std::move(refund));
  // Money handed back comes first out of what is not set against a bill, so it cannot be set again.
  int64_t unapplied = intAt(p, "unappliedAmountPaise");
  p["unappliedAmountPaise"] = unapplied - std::min(unapplied, amount);
  if (refundedPaise(p) >= intAt(p, "amountPaise")) p["status"] = "REFUNDED";
  else if (unapplied > 0 && intAt(p, "unappliedAmountPaise") == 0) p["status"] = "MATCHED";
}

// Money handed back out of what is still unapplied, and never past what every earlier refund of the
// payment (the counter's too) has left; once all of it has gone back it is REFUNDED.
json refundFromInbox(Ctx& c) {
  auto p = paymentOr404(c, c.params[0]);
  refuseClosed(p);
  auto amount = needInt(c.body, "amountPaise");
  if (amount <= 0) throw ApiFail{400, "amountPaise must be above 0", "FIELD_VALUE", {{"field", "amountPaise"}}};
  auto reason = trimmed(needString(c.body, "reason", 500));
  if (reason.empty()) throw ApiFail{400, "A refund needs a reason", "FIELD_VALUE", {{"field", "reason"}}};
  auto reference = optString(c.body, "reference", 120);
  int64_t refundable = std::min(intAt(p, "unappliedAmountPaise"), intAt(p, "amountPaise") - refundedPaise(p));
  if (amount > refundable)
    throw ApiFail{422, "That is more than this payment can still refund.", "OVER_REFUNDABLE", {{"refundablePaise", std::max<int64_t>(0, refundable)}}};
  auto approval = needApproval(c, "refund", "billing.refund", c.params[0], amount);
  json r = {{"id", newId("rf_")}, {"recordedAt", c.app.nowIso()}, {"reason", reason}, {"status", "RECORDED"},
            {"amountPaise", amount}, {"reference", reference ? json(trimmed(*reference)) : json(nullptr)}, {"by", c.userId}};
  if (approval) r["approvalId"] = *approval;
  noteRefund(p, std::move(r));
  p["suggestions"] = json::array();
  c.app.putDoc("payments", c.shopId, p);
  return p;
}

void registerInbox(App& app) {
  // Fresh suggestions: the issued bills with money owed, of the payment's customer (of any customer
  // when the payment names none), read through the bill list's keys, best first.
  app.route("POST", "/payments/{id}/reconcile", [](Ctx& c) {
    auto p = paymentOr404(c, c.params[0]);
    refuseClosed(p);
    int64_t unapplied = intAt(p, "unappliedAmountPaise");
    std::string ref = lower(p.value("reference", json()).is_string() ? p["reference"].get<std::string>() : std::string());
    bool party = p.value("contactId", json()).is_string();
    json found = json::array();
    if (unapplied > 0) {
      App::ListQuery q{"invoices", c.shopId};
      q.newestFirst = true;
      q.limit = 50;
      q.where.push_back({"status='ISSUED' AND tags LIKE 'pending%'", {}});
      if (party) q.where.push_back({"contact=?", {p["contactId"].get<std::string>()}});
      for (auto& row : c.app.listPage(q).rows) {
        const json& inv = *row;
        int64_t due = intAt(inv, "balanceDuePaise");
        if (due <= 0) continue;
        std::string number = inv.value("invoiceNumber", json()).is_string() ? inv["invoiceNumber"].get<std::string>() : "";
        bool exact = unapplied == due, named = !number.empty() && !ref.empty() && ref.find(lower(number)) != std::string::npos;
        json reasons = json::array();
        if (exact) reasons.push_back("amount_matches_balance_due");
        else if (unapplied < due) reasons.push_back("partial_amount_possible");
        if (named) reasons.push_back("reference_mentions_invoice_number");
        // Without a customer, only a bill the amount or the reference points at is worth a guess.
        if (!party && !exact && !named) continue;
        auto buyer = inv.find("buyerSnapshot");
        found.push_back({{"id", newId("ms_")}, {"status", "PENDING"}, {"invoiceId", inv["id"]},
                         {"invoice", {{"invoiceNumber", inv.value("invoiceNumber", json())},
                                      {"buyerSnapshot", {{"displayName", buyer != inv.end() && buyer->is_object() ? buyer->value("displayName", json()) : json()}}},
                                      {"balanceDuePaise", due}}},
                         {"confidenceBps", confidenceOf(exact, named, party)}, {"reasons", reasons}});
      }
      std::stable_sort(found.begin(), found.end(), [](const json& a, const json& b) { return a["confidenceBps"] > b["confidenceBps"]; });
      if (found.size() > 5) found.erase(found.begin() + 5, found.end());
    }
    p["suggestions"] = found;
    if (p.value("status", "") == "UNMATCHED" && !found.empty()) p["status"] = "SUGGESTED";
    else if (p.value("status", "") == "SUGGESTED" && found.empty()) p["status"] = "UNMATCHED";
    c.app.putDoc("payments", c.shopId, p);
    return p;
  }, {true, "payments.write"});

}

}  // namespace dc
