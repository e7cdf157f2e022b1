// Exchanges: goods come back on a credit note against an issued bill and new goods go out on a new
// issued bill, in one request (one transaction: a refusal anywhere stores nothing). What the
// customer had already paid for the goods that came back moves to the new bill as a payment, up to
// its total; the rest stays owed back on the note. The figures are the credit note's and the new
// bill's own pricing.
#include "family_exchanges.h"

#include <algorithm>

#include "billing.h"
#include "money.h"
#include "sales_docs.h"
#include "server.h"

namespace dc {

namespace {

const size_t MAX_LINES = 500;

json needArray(const json& body, const char* field, const char* message) {
  if (!body.contains(field) || !body[field].is_array()) throw ApiFail{400, std::string(field) + " must be a list", "FIELD_TYPE", {{"field", field}}};
  const json& a = body[field];
  if (a.empty()) throw ApiFail{422, message, "LINES_EMPTY", {{"field", field}}};
  if (a.size() > MAX_LINES) throw ApiFail{422, "At most 500 lines", "LINES_TOO_MANY", {{"field", field}}};
  return a;
}

// The credit note's lines: goods lines of the bill only, each named once with its quantity text.
json returnLinesOf(const json& inv, const json& asked) {
  json out = json::array();
  for (auto& l : asked) {
    if (!l.is_object()) throw ApiFail{400, "Each line must be an object", "FIELD_TYPE", {{"field", "returnLines"}}};
    auto lid = needString(l, "originalInvoiceLineId", 100);
    const json* line = invoiceLineById(inv, lid);
    if (!line) throw ApiFail{422, "That line is not on this bill.", "LINE_UNKNOWN", {{"field", "returnLines.originalInvoiceLineId"}, {"id", lid}}};
    if (line->value("isCharge", false) || !line->value("productId", json()).is_string())
      throw ApiFail{422, "Only goods come back in an exchange.", "EXCHANGE_NOT_GOODS", {{"id", lid}}};
    out.push_back({{"originalInvoiceLineId", lid}, {"quantity", needString(l, "quantity", 20)}});
  }
  return out;
}

// The new bill's lines: items of the shop, each with a quantity text; priced by the bill itself.
json newLinesOf(const json& asked) {
  json out = json::array();
  for (auto& l : asked) {
    if (!l.is_object()) throw ApiFail{400, "Each line must be an object", "FIELD_TYPE", {{"field", "newBill.lines"}}};
    out.push_back({{"productId", needString(l, "productId", 100)}, {"quantity", needString(l, "quantity", 20)}});
  }
  return out;
}


json exchange(Ctx& c) {
  c.needBox("invoice.create");
  const json& body = c.body;
  auto old = issuedInvoiceForNote(c, needString(body, "originalInvoiceId", 100), "credit");
  auto reason = trimmed(optString(body, "reason", 240).value_or(""));
  if (reason.empty()) throw ApiFail{400, "Say why it is coming back.", "REASON_REQUIRED", {{"field", "reason"}}};
  auto back = returnLinesOf(old, needArray(body, "returnLines", "Pick what comes back."));
  if (!body.contains("newBill") || !body["newBill"].is_object()) throw ApiFail{400, "newBill must be an object", "FIELD_TYPE", {{"field", "newBill"}}};
  const json& nb = body["newBill"];
  auto out = newLinesOf(needArray(nb, "lines", "Pick what goes out."));
  std::string contactId = trimmed(optString(nb, "contactId", 100).value_or(""));
  if (contactId.empty()) contactId = textOr(old, "contactId");

  // Goods back first: the note takes no more than each line sold less what came back already.
  json note = issueCreditNoteFor(c, old, back, reason);
  std::string noteNumber = note["creditNoteNumber"];

  json extras = {{"notes", "Exchange: goods back on credit note " + noteNumber + " against bill " + textOr(old, "invoiceNumber")}};
  if (old.value("placeOfSupplyStateCode", json()).is_string()) extras["placeOfSupplyStateCode"] = old["placeOfSupplyStateCode"];
  auto draftId = makeDraftInvoiceFrom(c, contactId, out, extras);
  json fresh = *issueInvoice(c, invoiceOr404(c, draftId), json::object());

  // The part of the return the customer had paid (what the note owes back) pays the new bill first.
  int64_t owed = intOr(note, "owedPaise");
  int64_t moved = std::clamp<int64_t>(intOr(fresh, "balanceDuePaise"), 0, owed);
  if (moved > 0) takePayment(c, fresh, "OTHER", moved, "Exchange: credit note " + noteNumber);
  note["owedPaise"] = owed - moved;
  note["exchange"] = {{"invoiceId", fresh["id"]}, {"invoiceNumber", fresh["invoiceNumber"]}, {"movedPaidPaise", moved}};
  c.app.putDoc("creditNotes", c.shopId, note);

  json reply = {{"creditNote", {{"id", note["id"]}, {"creditNoteNumber", noteNumber}}},
                {"returnedPaise", intOr(note, "totalPaise")},
                {"invoice", {{"id", fresh["id"]}, {"invoiceNumber", fresh["invoiceNumber"]}}},
                {"newBillPaise", intOr(fresh, "totalPaise")},
                {"movedPaidPaise", moved},
                {"refundDuePaise", owed - moved},
                {"balanceDuePaise", intOr(fresh, "balanceDuePaise")}};
  json kept = {{"id", newId("ex_")}, {"originalInvoiceId", old["id"]}, {"creditNoteId", note["id"]}, {"invoiceId", fresh["id"]},
               {"reason", reason}, {"by", c.userId}, {"at", c.app.nowIso()}, {"reply", reply}};
  c.app.putDoc("exchanges", c.shopId, kept);
  c.status = 201;
  return reply;
}

}  // namespace

void registerExchanges(App& app) {
  app.route("POST", "/exchanges", exchange, {true, "billing.write"});
}

}  // namespace dc
