// The GST returns as the stand-in drafts them: GSTR-1 sections from the period's bills and credit
// notes, GSTR-3B from its sales and supplier bills, and the match of a GSTR-2B against the supplier
// bills. The arithmetic is plain functions of records, kept apart from the routes so it is tested alone.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server.h"

namespace dc::gstret {

// A return period MMYYYY or QnYYYY as India days, first and last ("YYYY-MM-DD").
struct Period {
  std::string code, firstDay, lastDay;
  bool quarterly = false;
  int startMonth = 0, year = 0, months = 1;
  int monthIndex() const { return year * 12 + startMonth - 1; }  // orders periods
};
std::optional<Period> parsePeriod(const std::string& code);
// The period of that frequency that holds a day.
Period periodOfDay(const std::string& day, bool quarterly);
// GSTR-3B's due day: the 20th after a month; the 22nd or 24th after a quarter by the shop's state.
std::string dueDay3b(const Period& p, const std::string& stateCode);

struct Heads {
  int64_t cgst = 0, sgst = 0, utgst = 0, igst = 0, cess = 0;
  int64_t tax() const { return cgst + sgst + utgst + igst + cess; }
  Heads& operator+=(const Heads& o);
  Heads& operator-=(const Heads& o);
};

// A sale or a credit note of the period as the returns read it.
struct Sale {
  bool creditNote = false;
  bool reverseCharge = false;  // the buyer pays the tax: none of it is the shop's
  bool taxKept = false;        // a credit note past its deadline: the tax stays paid
  int64_t taxablePaise = 0;
  Heads heads;
};

// A supplier bill of the period.
struct Buy {
  int64_t chargedGstPaise = 0;        // the GST on the supplier's bill
  int64_t reverseChargeGstPaise = 0;  // the GST the shop pays itself
  int64_t claimablePaise = 0;         // what the shop may claim of both
};

struct Summary3b {
  int64_t outwardTaxablePaise = 0, outputTaxPaise = 0, reverseChargePaise = 0;
  Heads outputHeads;
  int64_t eligibleItcPaise = 0, itcBlockedPaise = 0, itcBroughtForwardPaise = 0;
  int64_t paidThroughItcPaise = 0, paidInCashPaise = 0, itcCarryForwardPaise = 0, netPayablePaise = 0;
};
// Output tax less credit notes; input credit with what came forward set against it; the tax under
// reverse charge is paid in cash whatever credit there is.
Summary3b summarise3b(const std::vector<Sale>& sales, const std::vector<Buy>& buys, int64_t broughtForwardPaise);

// ---- the period's records, as the returns and the reports read them ----------------------------

Heads headsOf(const json& r);
// A bill counted in the returns: neither a draft nor cancelled nor void.
bool countedBill(const json& inv);
// The India day of a credit note.
std::string noteDay(const json& n);
struct PeriodRecords {
  std::vector<json> bills, notes, buys;  // counted bills, issued credit notes, supplier bills
  int draftBills = 0;
};
// The records of a listed kind dated within the India days, found by their list keys.
std::vector<json> datedRecords(App& app, const std::string& shop, const char* kind, const std::string& first, const std::string& last);
PeriodRecords recordsOf(App& app, const std::string& shop, const std::string& first, const std::string& last);
std::vector<Sale> salesOf(const PeriodRecords& r);
std::vector<Buy> buysOf(const PeriodRecords& r);
json business(App& app, const std::string& shop);
std::string shopGstin(const json& biz);
bool quarterlyFiler(const json& biz);
int64_t broughtForward(App& app, const std::string& shop, const Period& p);
std::string buyerGstin(const json& inv);
// A buyer with a GSTIN or a legal name: a business, whose tax invoices are B2B rows.
bool businessBuyer(const json& inv);

// ---- GSTR-2B against the books -----------------------------------------------------------------

struct BookBill {
  std::string id, supplierGstin, supplierName, billNumber, billDate;
  int64_t gstPaise = 0;  // GST charged on the bill, which the supplier's filing should show
};
struct PortalInvoice {
  std::string supplierGstin, supplierName, invoiceNumber, invoiceDate;
  int64_t taxPaise = 0;  // IGST, CGST, SGST and cess of the invoice
  bool itcAvailable = true;
};
struct MatchRow {
  std::string supplierName, supplierGstin, billNumber, billDate, purchaseBillId;
  int64_t bookItcPaise = 0, portalItcPaise = 0, deltaPaise = 0;
};
struct Match {
  std::vector<MatchRow> matched, mismatched, missingIn2b, missingInBooks;
};
// Differences up to this are the portal's rounding to the rupee, not a different amount.
inline constexpr int64_t MATCH_TOLERANCE_PAISE = 100;
// Supplier invoice numbers as the match compares them: letters and digits only, upper case.
std::string invoiceKey(const std::string& gstin, const std::string& number);
// `periodBills` are the period's bills; `otherBills` the shop's other bills, where a 2B invoice of
// an earlier month may already be booked.
Match matchTwoB(const std::vector<BookBill>& periodBills, const std::vector<BookBill>& otherBills,
                const std::vector<PortalInvoice>& portal);

// The gstPayable block of the billing dashboard for India days from..to.
json gstPayableOf(App& app, const std::string& shop, const std::string& fromDay, const std::string& toDay);

// Whether the returns desk holds that return as filed.
bool returnFiled(App& app, const std::string& shop, const std::string& type, const std::string& periodCode);
// The portal's ARN for a return filed through the portal: the desk's record marked filed with it
// (drafted first when the desk has none yet).
void fileByPortal(Ctx& c, const std::string& type, const std::string& periodCode, const std::string& arn);

// A warning that the financial year's turnover nears the shop's limit: the composition limit for a
// composition shop, else the e-invoice limit.
struct TurnoverWarning {
  std::string code;
  int percent = 0;
  int64_t limitPaise = 0;
};
std::vector<TurnoverWarning> turnoverWarnings(int64_t yearTurnoverPaise, bool composition);

}  // namespace dc::gstret
