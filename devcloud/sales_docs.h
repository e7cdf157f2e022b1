// What the sales paper families share: a DRAFT invoice made from a paper, the buyer frozen on a
// paper, the check of a status move, and the advances held against customers.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "server.h"

namespace dc {

// A new DRAFT invoice for the party with these invoice lines, priced like any bill; extras are
// further draft fields (notes, terms, tradeFields, invoiceDate...). Returns the invoice id.
std::string makeDraftInvoiceFrom(Ctx& c, const std::string& contactId, const json& lines, const json& extras = json::object());

// {displayName, gstin} of the shop's contact as it is now, to be frozen on a paper; 422 when unknown.
json buyerSnapshotOf(Ctx& c, const std::string& contactId);

// For each status, the statuses it may move to.
using StatusMoves = std::map<std::string, std::set<std::string>>;

// Refuses a move the table does not allow with 409 and the given code; details name both statuses.
void checkStatusMove(const StatusMoves& moves, const std::string& from, const std::string& to, const std::string& code);

// An advance a customer paid ahead, as the advances report lists it.
struct HeldAdvance {
  std::string paymentId;
  std::string customer;
  std::string source;    // "sales-order", "job-order", "room-stay", "rental", "project" or ""
  std::string sourceId;
  std::string reference;
  std::string receivedAt;
  int64_t heldPaise = 0;
  std::string voucherId;      // the receipt voucher, when one was made
  std::string voucherNumber;
  int64_t receivedPaise = 0;  // what the customer paid; 0 takes the held amount
};

// An issued bill of the shop that a note is raised on ("credit" or "debit" names the note in the
// refusal): 422 when the bill is not the shop's, 409 when it is not issued.
json issuedInvoiceForNote(Ctx& c, const std::string& id, const std::string& noteWord);
// A DRAFT sales debit note from a body as POST /sales-debit-notes takes it (c.body).
json createSalesDebitNote(Ctx& c);

// The bill's line with this id, if any.
const json* invoiceLineById(const json& inv, const std::string& id);

// The bill line a note's body line names by originalInvoiceLineId; refuses a body line that is not
// an object, names a line already in `seen`, or names one that is not on the bill.
struct NamedBillLine {
  std::string id;
  const json& line;
};
NamedBillLine namedBillLine(const json& inv, const json& bodyLine, std::set<std::string>& seen);

// Records or replaces an advance of the shop; a held amount of zero leaves it off the report, and
// its voucher still prints the amount received.
void holdAdvance(App& app, const std::string& shop, const HeldAdvance& a);

// Puts what a paper's advance payments still hold against its bill, up to what the bill owes, and
// tells `keep` what each advance holds after; answers the amount applied.
int64_t applyHeldAdvances(Ctx& c, json& advances, json& inv, const std::function<void(const json& advance, int64_t held)>& keep);

// Records the refund voucher of an advance, for its PDF.
void recordAdvanceRefund(App& app, const std::string& shop, const std::string& id, const std::string& paymentId, const std::string& number,
                         const std::string& refundedOn, int64_t amountPaise);

}  // namespace dc
