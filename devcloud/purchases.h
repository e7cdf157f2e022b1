// What supplier bills and expenses share: who may write them, the days and codes their bodies
// carry, the state each side of a supply is in, and the input-credit choice.
#pragma once
#include <optional>
#include <string>

#include "server.h"

namespace dc {

// A captain, a viewer and a ca keep no books of buying and spending (403).
void needBookWriter(Ctx& c);

// A day "YYYY-MM-DD" from a field that holds one, or an ISO moment whose first ten characters are one.
std::optional<std::string> dayField(const json& body, const char* field);

// The state code of the shop (its own, else its GSTIN's first two digits), and of a supplier: its
// GSTIN's first two digits, else the state of its party record, else "" (not known).
std::string shopStateOf(App& app, const std::string& shop);
std::string supplierStateOf(const std::string& gstin, const json* contact);
// The shop is on the composition scheme: it claims no input credit at all.
bool onCompositionScheme(App& app, const std::string& shop);

// An input-credit choice of a body: ALLOW, BLOCK or none, and with BLOCK its clause of section 17(5)
// ("owner" when none is given). Refused when either is unknown.
struct ItcChoice {
  std::string decision;  // "" = the default
  std::string clause;    // with BLOCK only
};
ItcChoice itcChoiceOf(const json& body, const char* decisionField, const char* clauseField);

// A supplier party of the shop (VENDOR or BOTH), refused with 422 when it is not one.
json supplierOf(Ctx& c, const std::string& contactId);

// The TDS fields of a payment out (tdsPaise, tdsSection, its rate and base, a declaration, an
// override) from a body onto the record, checked against the amount paid.
void takeTds(Ctx& c, const json& body, json& rec, int64_t grossPaise);

// The type of the shop's money account of that id ("" when no account of that id is kept here),
// refused (422) when it is another shop's or closed.
std::string moneyAccountTypeOf(Ctx& c, const std::string& id, const char* field);

// ---- supplier bills ----------------------------------------------------------------------------

// A bill of the shop (404 when it is not one).
json purchaseBillOr404(Ctx& c, const std::string& id);
// A withdrawn bill is kept on record and changes no more (409 BILL_WITHDRAWN).
void needBillStanding(const json& bill);
// Its paid amount, what is still owed (the total less what was paid and what went back on debit
// notes), its payment status and its stage.
void settlePurchaseBill(json& bill);
// A bill line's quantity with its free goods, and any quantity of it, in the item's own unit (thousandths).
int64_t stockMillisOf(const json& line);
int64_t inItemUnit(const json& line, int64_t millis);
bool isPurchasePayMode(const std::string& mode);
// Names the money account a payment out left (bankAccountId, and with an account kept here its
// type and name), refused as moneyAccountTypeOf refuses.
void nameMoneyAccount(Ctx& c, json& payment, const std::string& accountId, const char* field);
// Keeps which bill a payment is on, for its undo by the payment's id alone.
void notePurchasePayment(Ctx& c, const std::string& paymentId, const std::string& billId);

// Payments out on a bill, their undo, and the withdrawal of a bill.
void registerPurchaseBillActions(App& app);

// Purchase orders. A new bill naming one (purchaseOrderId) counts its lines against the order's
// (refused past what is left on them, or when the order is a draft, closed or cancelled); a
// withdrawn bill gives them back; a corrected bill number is shown on the order.
void registerPurchaseOrders(App& app);
void linkBillToPurchaseOrder(Ctx& c, json& bill);
void unlinkBillFromPurchaseOrder(Ctx& c, const json& bill);
void noteBillOnPurchaseOrder(Ctx& c, const json& bill);

// Debit notes to suppliers: goods sent back against a bill's lines.
void registerSupplierDebitNotes(App& app);
// A DRAFT note for a body as POST /debit-notes takes it, checked and priced, stored nowhere; and its keeping.
json supplierDebitNoteDraft(Ctx& c, const json& body);
std::shared_ptr<const json> keepSupplierDebitNote(Ctx& c, json note);
// What a bill line may still send back: its billed quantity less its drafts and issued notes (the line's unit, thousandths).
int64_t debitLeftOnLine(Ctx& c, const std::string& billId, const json& line);

// A school-kit shop's books by publisher, and their unsold copies drafted back to the bills they came on.
void registerStationery(App& app);

// What is owed to each supplier with its ageing, a supplier's statement, and the bills of micro and
// small suppliers near or past the days they must be paid in.
void registerSupplierPayables(App& app);

// One name for one expense category however it is typed (the list is filtered and grouped by it).
std::string categoryKey(const std::string& name);

}  // namespace dc
