// GST returns: the period's GSTR-1 and GSTR-3B drafted from the shop's own records, the ARN of a
// return filed on the portal, the GSTR-1 file for the portal, the pre-check of a period, and the
// GSTR-2B import with its match against the supplier bills. Every figure is added up here from
// the stored bills, apart from the interface's own arithmetic.
#include "family_gst_returns.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <set>

#include "billing.h"
#include "crypto.h"
#include "purchases.h"

namespace dc::gstret {

namespace {

// The kind under which drafted and filed returns are kept, one document per shop, return type and
// period code.
const char* const FILINGS = "gstFilings";
// The kind under which imported 2Bs are kept, one document per shop and period code.
const char* const TWOB = "gstr2b";
// A 2B of a big shop runs to a few thousand invoices; far past that is not a portal file.
constexpr size_t MAX_2B_INVOICES = 200'000;
// A rupee figure of a 2B row past this (Rs 10,000 crore) is not a supplier invoice.
constexpr double MAX_2B_RUPEES = 1e11;

// Zero-padded YYYY-MM-DD, so that comparing two days as text also compares them in time. The range
// checks in this code rest on that.
std::string dayText(int y, int m, int d) {
  char buf[40];  // room for any int in each field
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

// The month must be 1 to 12, as it indexes the table directly. Century years are leap years only
// when 400 divides them: 2000 gives 29 for February, 2100 gives 28.
int daysIn(int y, int m) {
  static const int D[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : D[m - 1];
}

// A missing field, null or text counts as 0, so a record without some tax head still adds up.
// Fractional numbers are rounded to the nearest whole paisa, not cut off.
int64_t num(const json& o, const char* f) {
  auto it = o.find(f);
  if (it == o.end() || !it->is_number()) return 0;
  return it->is_number_integer() ? it->get<int64_t>() : static_cast<int64_t>(std::llround(it->get<double>()));
}

std::string str(const json& o, const char* f) { return textOr(o, f); }

// Months count from 1 and the table from 0, so startMonth + 1 is the index of a quarter's third
// month: for a start in April, M[3] is "Apr" and M[5] is "Jun", giving "Apr–Jun 2026".
std::string periodLabel(const Period& p) {
  static const char* M[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string first = M[p.startMonth - 1];
  if (!p.quarterly) return first + " " + std::to_string(p.year);
  return first + "–" + M[p.startMonth + 1] + " " + std::to_string(p.year);
}

// Compares as text and takes in both ends. The day must already be cut to ten characters: a full
// moment on the last day would sort after lastDay and fall out.
bool inPeriod(const std::string& day, const Period& p) { return !day.empty() && day >= p.firstDay && day <= p.lastDay; }

}  // namespace

Heads& Heads::operator+=(const Heads& o) {
  cgst += o.cgst; sgst += o.sgst; utgst += o.utgst; igst += o.igst; cess += o.cess;
  return *this;
}
Heads& Heads::operator-=(const Heads& o) {
  cgst -= o.cgst; sgst -= o.sgst; utgst -= o.utgst; igst -= o.igst; cess -= o.cess;
  return *this;
}

// Turns MMYYYY or QnYYYY into a checked period with its first and last day; any other text gives
// nullopt, which callers must handle. "022024" runs from 2024-02-01 to 2024-02-29, "Q12026" from
// 2026-04-01 to 2026-06-30.
std::optional<Period> parsePeriod(const std::string& code) {
  static const std::regex MONTH("^(0[1-9]|1[0-2])(\\d{4})$"), QUARTER("^Q([1-4])(\\d{4})$");
  std::smatch m;
  Period p;
  p.code = code;
  if (std::regex_match(code, m, MONTH)) {
    p.startMonth = std::stoi(m[1]);
    p.year = std::stoi(m[2]);
  } else if (std::regex_match(code, m, QUARTER)) {
    // Quarters follow the financial year that begins in April, but the year in the code is the
    // calendar year the quarter lies in: Q42026 is January to March 2026, not 2027.
    static const int STARTS[] = {4, 7, 10, 1};
    p.quarterly = true;
    p.months = 3;
    p.startMonth = STARTS[std::stoi(m[1]) - 1];
    p.year = std::stoi(m[2]);
  } else {
    return std::nullopt;
  }
  int lastMonth = p.startMonth + p.months - 1;  // a quarter never crosses a calendar year
  p.firstDay = dayText(p.year, p.startMonth, 1);
  p.lastDay = dayText(p.year, lastMonth, daysIn(p.year, lastMonth));
  return p;
}

// The day must begin with a valid YYYY-MM, because the code built here is parsed and dereferenced
// unchecked. For quarterly filers May gives (5 - 4) / 3 + 1 = Q1, and January to March give Q4
// with their own calendar year, the same convention parsePeriod reads.
Period periodOfDay(const std::string& day, bool quarterly) {
  int y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2));
  char code[24];
  if (quarterly) std::snprintf(code, sizeof code, "Q%d%04d", m >= 4 ? (m - 4) / 3 + 1 : 4, y);
  else std::snprintf(code, sizeof code, "%02d%04d", m, y);
  return *parsePeriod(code);
}

// The day GSTR-3B falls due, in the month after the period ends: the 20th for a monthly return,
// and the 22nd or 24th for a quarterly one, by the shop's state.
std::string dueDay3b(const Period& p, const std::string& stateCode) {
  static const std::set<std::string> DAY_22 = {"22", "23", "24", "26", "27", "29", "30", "31", "32", "33", "34", "35", "36", "37"};
  // Start plus length lands on the month after the period. For October to December that is 10 + 3
  // = 13, which wraps to January of the next year.
  int m = p.startMonth + p.months, y = p.year;
  if (m > 12) { m -= 12; ++y; }
  // An unknown state gets the 22nd, the earlier of the two quarterly days, so the shop is not told
  // a date that is too late for it.
  int day = !p.quarterly ? 20 : stateCode.empty() || DAY_22.count(stateCode) ? 22 : 24;
  return dayText(y, m, day);
}

// Pure arithmetic with no store behind it, shared by the drafted return, the dashboard figure and
// the tax summary. Worked through: output tax 18000, credit of the period 12000, brought forward
// 1000 and reverse charge 5000 give 13000 paid by credit, nothing carried on, and 18000 - 13000 +
// 5000 = 10000 in cash.
Summary3b summarise3b(const std::vector<Sale>& sales, const std::vector<Buy>& buys, int64_t broughtForwardPaise) {
  Summary3b s;
  for (auto& x : sales) {
    // On such a sale the buyer owes the tax, so neither its value nor its tax enters the shop's
    // figures.
    if (x.reverseCharge) continue;
    if (!x.creditNote) {
      s.outwardTaxablePaise += x.taxablePaise;
      s.outputHeads += x.heads;
    } else {
      // A credit note lowers the turnover in any case, but lowers the tax only when the shop may
      // still take it back; with taxKept set, the tax of the original bill stays owed.
      s.outwardTaxablePaise -= x.taxablePaise;
      if (!x.taxKept) s.outputHeads -= x.heads;
    }
  }
  // When credit notes outweigh the sales, the tax shown is 0, so that it cannot act as a negative
  // amount in the credit arithmetic below. The separate heads keep their sign.
  s.outputTaxPaise = std::max<int64_t>(0, s.outputHeads.tax());
  for (auto& b : buys) {
    s.reverseChargePaise += b.reverseChargeGstPaise;
    s.eligibleItcPaise += b.claimablePaise;
    // What was charged plus what is owed under reverse charge, less what may be claimed, is tax
    // the shop bears itself. It is worked out per entry and held at zero, so one entry cannot
    // offset another.
    s.itcBlockedPaise += std::max<int64_t>(0, b.chargedGstPaise + b.reverseChargeGstPaise - b.claimablePaise);
  }
  s.itcBroughtForwardPaise = std::max<int64_t>(0, broughtForwardPaise);
  int64_t credit = s.eligibleItcPaise + s.itcBroughtForwardPaise;
  // Credit is used up to the output tax and no further; what is left over moves to the next
  // period.
  s.paidThroughItcPaise = std::min(credit, s.outputTaxPaise);
  s.itcCarryForwardPaise = credit - s.paidThroughItcPaise;
  // Reverse-charge tax is added after the credit has been taken off, so credit can never reduce
  // it.
  s.paidInCashPaise = s.outputTaxPaise - s.paidThroughItcPaise + s.reverseChargePaise;
  s.netPayablePaise = s.paidInCashPaise;
  return s;
}

// Suppliers and shops write the same number differently, so only letters and digits count, in
// upper case: "ST/101" and "st 101" both become ST101. The bar keeps the GSTIN and the number
// apart, so the end of one cannot run into the start of the other.
std::string invoiceKey(const std::string& gstin, const std::string& number) {
  std::string out;
  for (char ch : gstin) if (std::isalnum(static_cast<unsigned char>(ch))) out += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  out += '|';
  for (char ch : number) if (std::isalnum(static_cast<unsigned char>(ch))) out += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

// Sorts bills and 2B rows into four lists in two passes: first the period's bills look for their
// 2B row, then the 2B rows left over look among the bills of other periods. A key is used once, so
// a 2B row is not matched to two bills.
Match matchTwoB(const std::vector<BookBill>& periodBills, const std::vector<BookBill>& otherBills,
                const std::vector<PortalInvoice>& portal) {
  Match out;
  std::map<std::string, const PortalInvoice*> byKey;
  // emplace keeps the first row of a key, so a repeat of the same invoice in the 2B is ignored
  // here, and in the second pass too because its key is then used. The map points into the portal
  // list, which must outlive it.
  for (auto& p : portal) byKey.emplace(invoiceKey(p.supplierGstin, p.invoiceNumber), &p);
  std::set<std::string> used;
  // The difference is portal less books: positive when the 2B shows more tax than the bill,
  // negative when it shows less.
  auto rowOf = [](const BookBill& b, int64_t portalTax) {
    MatchRow r{b.supplierName, b.supplierGstin, b.billNumber, b.billDate, b.id, b.gstPaise, portalTax, portalTax - b.gstPaise};
    return r;
  };
  // A pair counts as matched within MATCH_TOLERANCE_PAISE either way, the limit included. The name
  // from the 2B fills in only where the bill has none.
  auto place = [&](const BookBill& b, const PortalInvoice& p) {
    auto r = rowOf(b, p.taxPaise);
    if (r.supplierName.empty()) r.supplierName = p.supplierName;
    (std::llabs(r.deltaPaise) <= MATCH_TOLERANCE_PAISE ? out.matched : out.mismatched).push_back(r);
  };
  for (auto& b : periodBills) {
    auto key = invoiceKey(b.supplierGstin, b.billNumber);
    auto it = byKey.find(key);
    // A bill without a number cannot be looked up, as its key would be the GSTIN alone. A second
    // bill with the same key also lands here, because the first one has taken the 2B row.
    if (b.billNumber.empty() || it == byKey.end() || used.count(key)) {
      out.missingIn2b.push_back(rowOf(b, 0));
      continue;
    }
    used.insert(key);
    place(b, *it->second);
  }
  // A supplier may report an invoice in a different month from the one the shop booked it in.
  // Looking through the other bills keeps such a row from being listed as missing in the books.
  std::map<std::string, const BookBill*> others;
  for (auto& b : otherBills) if (!b.billNumber.empty()) others.emplace(invoiceKey(b.supplierGstin, b.billNumber), &b);
  for (auto& p : portal) {
    auto key = invoiceKey(p.supplierGstin, p.invoiceNumber);
    if (used.count(key)) continue;
    used.insert(key);
    if (auto it = others.find(key); it != others.end()) {
      place(*it->second, p);
      continue;
    }
    // Found in no bill at all: there is no bill id, the book amount is 0 and the whole tax is the
    // difference.
    out.missingInBooks.push_back({p.supplierName, p.supplierGstin, p.invoiceNumber, p.invoiceDate, "", 0, p.taxPaise, p.taxPaise});
  }
  return out;
}

namespace {

// ---- kept day totals ---------------------------------------------------------------------------

// What each bill and supplier bill adds to its India day's GST figures, kept by triggers as the
// records are written, so the dashboard's tax position costs the same at a hundred thousand bills
// as at a thousand. `r` is new or old, `sign` 1 or -1.
std::string dayTotalsBy(const char* r, const char* sign) {
  // Builds the SQL body of a trigger as text. The row name and the sign come from the fixed
  // strings in keepDayTotals, not from user data, so joining them into the statement is how one
  // text serves inserts, deletes and updates.
  std::string R = r, S = sign, body = R + ".body";
  auto j = [&](const char* path) { return "coalesce(json_extract(" + body + ", '$." + path + "'), 0)"; };
  std::string status = "coalesce(json_extract(" + body + ", '$.status'), '')";
  // The condition gives 1 or 0 and is multiplied into each amount, so a draft, cancelled or
  // reverse-charge bill adds zero. When an issued bill of 1000 is cancelled, the update takes 1000
  // off for the old row and adds 0 for the new one.
  std::string counted = "(" + status + " NOT IN ('DRAFT', 'CANCELLED', 'VOID', '') AND coalesce(json_extract(" + body +
                        ", '$.reverseCharge'), 0) <> 1)";
  // The nine figures must stand in the column order of gst_day_totals, as the insert names no
  // columns: six for sales, then three zeros for the purchase side. A record without a date goes
  // to the empty day, which no range of real days takes in.
  std::string sale = "INSERT INTO gst_day_totals SELECT " + R + ".shop, substr(coalesce(json_extract(" + body + ", '$.invoiceDate'), ''), 1, 10), " +
                     S + "*(" + counted + ")*" + j("taxableAmountPaise") + ", " + S + "*(" + counted + ")*" + j("cgstPaise") + ", " +
                     S + "*(" + counted + ")*" + j("sgstPaise") + ", " + S + "*(" + counted + ")*" + j("utgstPaise") + ", " +
                     S + "*(" + counted + ")*" + j("igstPaise") + ", " + S + "*(" + counted + ")*" + j("cessPaise") +
                     ", 0, 0, 0 WHERE " + R + ".kind = 'invoices' ";
  // The purchase half of the same row: six zeros, then tax charged, reverse-charge tax and
  // claimable credit. Withdrawn bills are left out by the WHERE here, so their old row is
  // subtracted when they are withdrawn and no new one is added.
  std::string buy = "INSERT INTO gst_day_totals SELECT " + R + ".shop, substr(coalesce(json_extract(" + body + ", '$.billDate'), ''), 1, 10), " +
                    "0, 0, 0, 0, 0, 0, " + S + "*" + j("inputGstPaise") + ", " + S + "*" + j("reverseChargeGstPaise") + ", " + S + "*" +
                    j("itcClaimablePaise") + " WHERE " + R + ".kind = 'purchaseBills' AND " + status + " <> 'WITHDRAWN' ";
  // Adds to the day's row when it already exists. With sign -1 the excluded values are negative,
  // so the same addition also takes a record back out.
  std::string upsert = "ON CONFLICT DO UPDATE SET taxable = taxable + excluded.taxable, cgst = cgst + excluded.cgst, sgst = sgst + excluded.sgst, "
                       "utgst = utgst + excluded.utgst, igst = igst + excluded.igst, cess = cess + excluded.cess, "
                       "charged = charged + excluded.charged, rcm = rcm + excluded.rcm, claimable = claimable + excluded.claimable;\n";
  return sale + upsert + buy + upsert;
}

// Sets up the table and its triggers once per data file and may run on every start. From then on
// any write to docs keeps the totals in step, without the code that writes bills knowing of them.
void keepDayTotals(App& app) {
  std::lock_guard<std::recursive_mutex> g(app.mu());
  // Must be asked before the table is created below, since afterwards the answer would be yes in
  // every case and the older records would never be counted.
  bool fresh = app.db().oneInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'gst_day_totals'", {}).value_or(0) == 0;
  app.db().exec(
      "CREATE TABLE IF NOT EXISTS gst_day_totals(shop TEXT NOT NULL, day TEXT NOT NULL, taxable INTEGER NOT NULL, cgst INTEGER NOT NULL, "
      "sgst INTEGER NOT NULL, utgst INTEGER NOT NULL, igst INTEGER NOT NULL, cess INTEGER NOT NULL, "
      "charged INTEGER NOT NULL, rcm INTEGER NOT NULL, claimable INTEGER NOT NULL, PRIMARY KEY(shop, day));\n"
      "CREATE TRIGGER IF NOT EXISTS gst_day_totals_added AFTER INSERT ON docs WHEN new.kind IN ('invoices', 'purchaseBills') BEGIN\n" +
      dayTotalsBy("new", "1") + "END;\n"
      "CREATE TRIGGER IF NOT EXISTS gst_day_totals_removed AFTER DELETE ON docs WHEN old.kind IN ('invoices', 'purchaseBills') BEGIN\n" +
      dayTotalsBy("old", "-1") + "END;\n"
      "CREATE TRIGGER IF NOT EXISTS gst_day_totals_changed AFTER UPDATE ON docs WHEN new.kind IN ('invoices', 'purchaseBills') BEGIN\n" +
      dayTotalsBy("old", "-1") + dayTotalsBy("new", "1") + "END;\n");
  // A data file written before the totals were kept gets them once.
  if (fresh) {
    // The triggers on docs see only later writes, so existing records are passed through a
    // temporary table whose trigger runs the same SQL. Dropping that table removes its trigger
    // too. Running this a second time would count every record twice, which is why it depends on
    // fresh.
    app.db().exec("CREATE TEMP TABLE gst_fill(kind TEXT, shop TEXT, body TEXT);\n"
                  "CREATE TEMP TRIGGER gst_fill_each AFTER INSERT ON gst_fill BEGIN\n" + dayTotalsBy("new", "1") + "END;\n"
                  "INSERT INTO gst_fill SELECT kind, shop, body FROM docs WHERE kind IN ('invoices', 'purchaseBills');\n"
                  "DROP TABLE gst_fill;");
  }
}

// A range of days folded into a single sale and a single purchase, in the types summarise3b takes,
// so the dashboard goes through the same arithmetic as a return.
struct DayTotals {
  Sale sales;
  Buy buys;
};

// Both days are included. Credit notes are not in these totals, so a caller that needs them must
// add them itself, as gstPayableOf does.
DayTotals dayTotals(App& app, const std::string& shop, const std::string& first, const std::string& last) {
  auto st = app.db().prepare("SELECT coalesce(SUM(taxable),0), coalesce(SUM(cgst),0), coalesce(SUM(sgst),0), coalesce(SUM(utgst),0), "
                             "coalesce(SUM(igst),0), coalesce(SUM(cess),0), coalesce(SUM(charged),0), "
                             "coalesce(SUM(rcm),0), coalesce(SUM(claimable),0) FROM gst_day_totals WHERE shop = ?1 AND day BETWEEN ?2 AND ?3");
  st.bindAll({shop, first, last});
  // A sum without GROUP BY gives one row even when no day matches, and coalesce turns its nulls
  // into 0, so an empty range reads as zeros.
  st.step();
  DayTotals t;
  t.sales.taxablePaise = st.integer(0);
  // The order is that of the Heads fields: CGST, SGST, UTGST, IGST, cess. It has to follow the
  // SELECT above, or tax would move from one head to another unnoticed.
  t.sales.heads = {st.integer(1), st.integer(2), st.integer(3), st.integer(4), st.integer(5)};
  t.buys = {st.integer(6), st.integer(7), st.integer(8)};
  return t;
}

}  // namespace

// ---- reading the shop's records ----------------------------------------------------------------

Heads headsOf(const json& r) { return {num(r, "cgstPaise"), num(r, "sgstPaise"), num(r, "utgstPaise"), num(r, "igstPaise"), num(r, "cessPaise")}; }

// The trigger SQL in dayTotalsBy holds the same list of statuses. Change both together, or the
// dashboard and the drafted return will disagree. A bill with no status is not counted.
bool countedBill(const json& inv) {
  auto st = str(inv, "status");
  return st != "DRAFT" && st != "CANCELLED" && st != "VOID" && st != "";
}

// The note's own date decides its period; the moment it was issued stands in only when that date
// is missing.
std::string noteDay(const json& n) {
  auto d = str(n, "creditNoteDate");
  if (!d.empty()) return istDayOf(d);
  return istDayOf(str(n, "issuedAt"));
}

// The records of a listed kind dated within the days, found by the day kept in their list keys, so a
// shop of a hundred thousand bills reads only the period's.
std::vector<json> datedRecords(App& app, const std::string& shop, const char* kind, const std::string& first, const std::string& last) {
  // The listing's day only picks the candidates. recordsOf checks the date inside each record
  // again before it counts one.
  auto st = app.db().prepare("SELECT id FROM listing WHERE shop=?1 AND kind=?2 AND substr(coalesce(day,''),1,10) BETWEEN ?3 AND ?4");
  st.bindAll({shop, std::string(kind), first, last});
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.text(0));
  std::vector<json> out;
  // An id whose record cannot be found is passed over. The record is copied, so callers may move
  // from or change what they get.
  for (auto& id : ids)
    if (auto d = app.shopDocRef(kind, shop, id)) out.push_back(*d);
  return out;
}

// Gathers what a return for these days is made from: counted bills, issued credit notes and
// supplier bills, plus the number of drafts. Both ends of the range are included.
PeriodRecords recordsOf(App& app, const std::string& shop, const std::string& first, const std::string& last) {
  PeriodRecords out;
  auto within = [&](const std::string& d) { return !d.empty() && d >= first && d <= last; };
  for (auto& inv : datedRecords(app, shop, "invoices", first, last)) {
    // The invoice date is turned into an India day before comparing, so a moment near midnight
    // falls on the day the shop saw. Drafts are counted but not returned, as they block a return
    // without adding to it; cancelled and void bills disappear without trace.
    if (!within(istDayOf(str(inv, "invoiceDate")))) continue;
    if (str(inv, "status") == "DRAFT") ++out.draftBills;
    else if (countedBill(inv)) out.bills.push_back(std::move(inv));
  }
  // Credit notes are read in full and filtered here, so this part grows with the shop's total
  // number of notes and not with the period.
  for (auto& n : app.listDocs("creditNotes", shop))
    if (str(n, "status") == "ISSUED" && within(noteDay(n))) out.notes.push_back(std::move(n));
  for (auto& b : datedRecords(app, shop, "purchaseBills", first, last))
    if (str(b, "status") != "WITHDRAWN" && within(str(b, "billDate").substr(0, 10))) out.buys.push_back(std::move(b));
  return out;
}

// Brings bills and credit notes to one shape for summarise3b. Amounts stay as stored; the
// creditNote flag, not a negative figure, tells the arithmetic to subtract.
std::vector<Sale> salesOf(const PeriodRecords& r) {
  std::vector<Sale> out;
  for (auto& inv : r.bills) {
    Sale s;
    s.reverseCharge = inv.value("reverseCharge", false) == true;
    s.taxablePaise = num(inv, "taxableAmountPaise");
    s.heads = headsOf(inv);
    out.push_back(s);
  }
  for (auto& n : r.notes) {
    Sale s;
    s.creditNote = true;
    s.taxKept = n.value("taxKept", false) == true;
    s.taxablePaise = num(n, "taxableAmountPaise");
    s.heads = headsOf(n);
    out.push_back(s);
  }
  return out;
}

// The order is tax charged, reverse-charge tax, claimable credit, and must follow the fields of
// Buy: all are plain amounts, so a swap would compile.
std::vector<Buy> buysOf(const PeriodRecords& r) {
  std::vector<Buy> out;
  for (auto& b : r.buys) out.push_back({num(b, "inputGstPaise"), num(b, "reverseChargeGstPaise"), num(b, "itcClaimablePaise")});
  return out;
}

// A shop without a business record gives an empty object, so its fields read as empty and the
// callers' own checks decide what follows.
json business(App& app, const std::string& shop) {
  auto b = app.docRef("businesses", shop);
  return b ? *b : json::object();
}

// Trimmed, so a GSTIN field holding only spaces counts as none.
std::string shopGstin(const json& biz) { return trimmed(str(biz, "gstin")); }
bool quarterlyFiler(const json& biz) { return str(biz, "gstFilingFrequency") == "QUARTERLY"; }

namespace {

// Record ids are one space for every shop: each carries its shop.
std::string filingId(const std::string& shop, const std::string& type, const std::string& period) { return "gf_" + shop + "_" + type + "_" + period; }
// The id follows from shop and period, so importing again writes over the same document and a
// month cannot have two 2Bs.
std::string twoBId(const std::string& shop, const std::string& period) { return shop + ":" + period; }

}  // namespace

// What the last GSTR-3B drafted before this period left to carry forward.
int64_t broughtForward(App& app, const std::string& shop, const Period& p) {
  // Looks for the GSTR-3B with the latest period before this one, whatever its status, so a draft
  // carries credit forward too. If nothing earlier exists the result is 0.
  int best = -1;
  int64_t carry = 0;
  for (auto& f : app.listDocs(FILINGS, shop)) {
    if (str(f, "returnType") != "GSTR3B") continue;
    auto q = parsePeriod(str(f, "period"));
    // Skips unreadable period codes, this period itself and later ones, and anything no later than
    // the best so far. Preparing a month again therefore does not feed its own carry-forward back
    // in.
    if (!q || q->monthIndex() >= p.monthIndex() || q->monthIndex() <= best) continue;
    best = q->monthIndex();
    carry = num(f, "itcCarryForwardPaise");
  }
  return carry;
}

namespace {

// For a period in a request body, with the field named in the error; queryPeriodOr400 does the
// same for the query string under another error code.
Period periodOr400(const json& body, const char* field) {
  auto code = needString(body, field, 10);
  auto p = parsePeriod(code);
  if (!p) throw ApiFail{400, "period must be a month MMYYYY or a quarter QnYYYY", "FIELD_VALUE", {{"field", field}}};
  return *p;
}

Period queryPeriodOr400(Ctx& c) {
  auto p = parsePeriod(c.query("period"));
  if (!p) throw ApiFail{400, "period must be a month MMYYYY or a quarter QnYYYY", "QUERY_VALUE", {{"field", "period"}}};
  return *p;
}

// India days of the from and to query (ISO moments or days), checked.
std::pair<std::string, std::string> rangeOr400(Ctx& c) {
  // istDayOf gives an empty text for what it cannot read, which is what the next two checks look
  // for. Both days may be the same; the comparison works on text because the days are zero-padded.
  auto from = istDayOf(c.query("from")), to = istDayOf(c.query("to"));
  if (from.empty()) throw ApiFail{400, "from must be a date or moment", "QUERY_VALUE", {{"field", "from"}}};
  if (to.empty()) throw ApiFail{400, "to must be a date or moment", "QUERY_VALUE", {{"field", "to"}}};
  if (to < from) throw ApiFail{400, "to is before from", "QUERY_VALUE", {{"field", "to"}}};
  return {from, to};
}

// ---- GSTR-1 ------------------------------------------------------------------------------------

}  // namespace

// Taken from the buyer as saved on the invoice, not from the party record. An empty result is what
// sends a bill to the consumer tables of GSTR-1.
std::string buyerGstin(const json& inv) {
  auto b = inv.value("buyerSnapshot", json::object());
  return b.is_object() ? trimmed(str(b, "gstin")) : "";
}

// Wider than buyerGstin: a legal name without a GSTIN is enough, so the draft list can show a
// business buyer whose GSTIN is still missing.
bool businessBuyer(const json& inv) {
  auto b = inv.value("buyerSnapshot", json::object());
  return b.is_object() && (!trimmed(str(b, "gstin")).empty() || !trimmed(str(b, "legalName")).empty());
}

namespace {

// Also turns a rate in basis points into percent, as both are a division by 100: 1800 gives 18.0.
double rupees(int64_t paise) { return static_cast<double>(paise) / 100.0; }

// One invoice's items by rate, as the portal's itm_det rows.
json itemsByRate(const json& inv) {
  // Lines are summed per rate in whole paise and turned into rupees only at the end, so rounding
  // does not pile up. The map sorts by rate, which makes the numbering the same on every export.
  std::map<int64_t, Heads> tax;
  std::map<int64_t, int64_t> taxable;
  for (auto& l : inv.value("lines", json::array())) {
    int64_t rate = num(l, "gstRateBps");
    taxable[rate] += num(l, "taxableAmountPaise");
    tax[rate] += headsOf(l);
  }
  json out = json::array();
  int n = 0;
  // State and union territory tax share the one field samt, so SGST and UTGST are added together
  // here.
  for (auto& [rate, t] : taxable) {
    auto& h = tax[rate];
    out.push_back({{"num", ++n}, {"itm_det", {{"rt", rupees(rate)}, {"txval", rupees(t)}, {"iamt", rupees(h.igst)},
                                              {"camt", rupees(h.cgst)}, {"samt", rupees(h.sgst + h.utgst)}, {"csamt", rupees(h.cess)}}}});
  }
  return out;
}

// "2026-04-09" becomes "09-04-2026". A text shorter than ten characters is passed on unchanged,
// which also keeps the substr calls inside the string.
std::string portalDate(const std::string& day) {  // DD-MM-YYYY
  return day.size() >= 10 ? day.substr(8, 2) + "-" + day.substr(5, 2) + "-" + day.substr(0, 4) : day;
}

// B2C invoices across states above this go one by one (B2CL); the rest are summed (B2CS).
constexpr int64_t B2CL_LIMIT_PAISE = 10'000'000;  // Rs 1 lakh

// Sorts each tax invoice into one of three tables: b2b when the buyer has a GSTIN, b2cl for a
// large sale to another state, b2cs for the rest. Credit notes then follow the buyer of the bill
// they belong to. The caller has already made sure that a GSTIN exists and no drafts are left.
json gstr1Export(App& app, const std::string& shop, const Period& p, const PeriodRecords& r, const std::string& gstin) {
  std::map<std::string, json> b2b;
  json b2cl = json::object(), b2csRows = json::array(), cdnr = json::object();
  std::map<std::pair<std::string, int64_t>, std::pair<int64_t, Heads>> b2cs;
  // The first two digits of a GSTIN are its state code. It serves as the place of supply where a
  // bill names none, and decides between INTRA and INTER below.
  std::string shopState = gstin.substr(0, 2);
  std::map<std::string, json> billById;
  for (auto& inv : r.bills) {
    // Kept before the document type is checked, so a credit note can find its bill even when that
    // bill is not a tax invoice and so has no row of its own.
    billById[str(inv, "id")] = inv;
    if (str(inv, "documentType") != "TAX_INVOICE") continue;
    std::string pos = str(inv, "placeOfSupplyStateCode");
    if (pos.empty()) pos = shopState;
    std::string ctin = buyerGstin(inv);
    json row = {{"inum", str(inv, "invoiceNumber")}, {"idt", portalDate(str(inv, "invoiceDate").substr(0, 10))},
                {"val", rupees(num(inv, "totalPaise"))}, {"pos", pos}, {"rchrg", inv.value("reverseCharge", false) == true ? "Y" : "N"},
                {"inv_typ", "R"}, {"itms", itemsByRate(inv)}};
    if (!ctin.empty()) {
      // Indexing the map creates a null entry for a buyer seen for the first time; it gets its
      // GSTIN and an empty list before the row goes in.
      auto& s = b2b[ctin];
      if (s.is_null()) s = {{"ctin", ctin}, {"inv", json::array()}};
      s["inv"].push_back(row);
    } else if (inv.value("interState", false) == true && num(inv, "totalPaise") > B2CL_LIMIT_PAISE) {
      if (!b2cl.contains(pos)) b2cl[pos] = {{"pos", pos}, {"inv", json::array()}};
      // The row was built for b2b; these two fields are taken out again before it goes into b2cl.
      row.erase("rchrg"); row.erase("inv_typ");
      b2cl[pos]["inv"].push_back(row);
    } else {
      for (auto& l : inv.value("lines", json::array())) {
        // One sum per place of supply and rate, taken line by line: a bill with lines at 5% and
        // 18% adds to two cells, and many small bills share the same one.
        auto& cell = b2cs[{pos, num(l, "gstRateBps")}];
        cell.first += num(l, "taxableAmountPaise");
        cell.second += headsOf(l);
      }
    }
  }
  for (auto& [key, cell] : b2cs) {
    auto& h = cell.second;
    b2csRows.push_back({{"sply_ty", key.first == shopState ? "INTRA" : "INTER"}, {"pos", key.first}, {"typ", "OE"}, {"rt", rupees(key.second)},
                        {"txval", rupees(cell.first)}, {"iamt", rupees(h.igst)}, {"camt", rupees(h.cgst)}, {"samt", rupees(h.sgst + h.utgst)},
                        {"csamt", rupees(h.cess)}});
  }
  json cdnur = json::array();
  for (auto& n : r.notes) {
    std::string invId = str(n, "originalInvoiceId");
    auto it = billById.find(invId);
    // A note may belong to a bill of an earlier period, which is not among these records, so it is
    // then fetched from the store. If it is not there either, the empty object leaves the GSTIN
    // blank and the place of supply falls back to the shop's state.
    json bill = it != billById.end() ? it->second : app.getShopDoc("invoices", shop, invId).value_or(json::object());
    std::string ctin = buyerGstin(bill);
    Heads h = headsOf(n);
    json row = {{"ntty", "C"}, {"nt_num", str(n, "creditNoteNumber")}, {"nt_dt", portalDate(noteDay(n))}, {"val", rupees(num(n, "totalPaise"))},
                {"pos", str(bill, "placeOfSupplyStateCode").empty() ? shopState : str(bill, "placeOfSupplyStateCode")},
                {"itms", json::array({{{"num", 1}, {"itm_det", {{"txval", rupees(num(n, "taxableAmountPaise"))}, {"iamt", rupees(h.igst)},
                                                                 {"camt", rupees(h.cgst)}, {"samt", rupees(h.sgst + h.utgst)}, {"csamt", rupees(h.cess)}}}}})}};
    if (!ctin.empty()) {
      // Notes are grouped by the buyer's GSTIN, in the same way as the b2b invoices.
      if (!cdnr.contains(ctin)) cdnr[ctin] = {{"ctin", ctin}, {"nt", json::array()}};
      cdnr[ctin]["nt"].push_back(row);
    } else {
      row["typ"] = "B2CL";
      cdnur.push_back(row);
    }
  }
  // A quarter is named by its last month: Q12026 ends on 2026-06-30 and so gives "062026". The
  // tables gathered by key are then written out as plain lists, without the keys.
  json out = {{"gstin", gstin}, {"fp", p.quarterly ? p.lastDay.substr(5, 2) + p.lastDay.substr(0, 4) : p.code}, {"b2b", json::array()},
              {"b2cl", json::array()}, {"b2cs", b2csRows}, {"cdnr", json::array()}, {"cdnur", cdnur}};
  for (auto& [k, v] : b2b) out["b2b"].push_back(v);
  for (auto& [k, v] : b2cl.items()) out["b2cl"].push_back(v);
  for (auto& [k, v] : cdnr.items()) out["cdnr"].push_back(v);
  return out;
}

// What stops the GSTR-1 of a period, and what the shop should know before it files.
struct PreCheck {
  std::vector<std::string> blockers, warnings;
};
// Drafts block, because issuing one later would change figures already prepared. A period that is
// still running only brings a warning, so the export stays possible.
PreCheck preCheck(const PeriodRecords& r, const std::string& lastDay, const std::string& today) {
  PreCheck out;
  if (r.draftBills > 0)
    out.blockers.push_back(std::to_string(r.draftBills) + (r.draftBills == 1 ? " draft bill is" : " draft bills are") +
                           " dated in this period. Issue or delete it before the return is prepared.");
  // A period that ends today has not ended yet. draftFiling uses the exact opposite test, lastDay
  // < today, so a return becomes REVIEWED only when this warning is gone.
  if (lastDay >= today) out.warnings.push_back("This period has not ended yet: bills made before it ends will change the return.");
  return out;
}

// ---- GSTR-2B -----------------------------------------------------------------------------------

int64_t rupeeField(const json& row, const char* f, size_t at, bool required) {
  // A missing field and an explicit null are treated alike: an error when required, otherwise 0.
  // The row's position goes into the field name, counted from 0, so the sender can find it in a
  // long file.
  auto it = row.find(f);
  std::string field = std::string("invoices[") + std::to_string(at) + "]." + f;
  if (it == row.end() || it->is_null()) {
    if (required) throw ApiFail{400, field + " is required", "FIELD_REQUIRED", {{"field", field}}};
    return 0;
  }
  // The size limit comes before the conversion: up to 1e11 rupees times 100 is 1e13 paise, which
  // fits easily in 64 bits, while a far larger number would not. The sign is not checked, so
  // negative amounts pass.
  if (!it->is_number() || !std::isfinite(it->get<double>()) || std::fabs(it->get<double>()) > MAX_2B_RUPEES)
    throw ApiFail{400, field + " must be an amount in rupees", "FIELD_VALUE", {{"field", field}}};
  // Rounding rather than cutting off matters, since a decimal such as 19.99 has no exact binary
  // form and could land just under 1999 paise.
  return static_cast<int64_t>(std::llround(it->get<double>() * 100.0));
}

// The length is measured in bytes and before trimming, so spaces at the ends count towards the
// limit.
std::string rowText(const json& row, const char* f, size_t at, size_t maxLen) {
  auto it = row.find(f);
  if (it == row.end() || it->is_null()) return "";
  std::string field = std::string("invoices[") + std::to_string(at) + "]." + f;
  if (!it->is_string() || it->get<std::string>().size() > maxLen)
    throw ApiFail{400, field + " must be a text of at most " + std::to_string(maxLen) + " characters", "FIELD_VALUE", {{"field", field}}};
  return trimmed(it->get<std::string>());
}

// The 2B rows of an import body, checked and in paise; refused whole when one row is wrong.
json twoBRows(const json& body) {
  auto it = body.find("invoices");
  if (it == body.end() || !it->is_array()) throw ApiFail{400, "invoices must be a list", "FIELD_VALUE", {{"field", "invoices"}}};
  if (it->empty()) throw ApiFail{400, "The file has no B2B invoices for this period — there is nothing to import.", "FIELD_VALUE", {{"field", "invoices"}}};
  if (it->size() > MAX_2B_INVOICES) throw ApiFail{400, "invoices holds more rows than a GSTR-2B", "FIELD_VALUE", {{"field", "invoices"}}};
  json out = json::array();
  size_t at = 0;
  for (auto& row : *it) {
    if (!row.is_object()) throw ApiFail{400, "invoices[" + std::to_string(at) + "] must be an object", "FIELD_VALUE", {{"field", "invoices"}}};
    // Only the case of the GSTIN is made uniform for storage. Its punctuation and form are left
    // alone, as invoiceKey drops other characters when matching.
    auto gstin = rowText(row, "supplierGstin", at, 20);
    for (auto& ch : gstin) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    json r = {{"supplierGstin", gstin}, {"supplierName", rowText(row, "supplierName", at, 200)},
              {"invoiceNumber", rowText(row, "invoiceNumber", at, 40)}, {"invoiceDate", rowText(row, "invoiceDate", at, 40)},
              {"taxablePaise", rupeeField(row, "taxableValue", at, true)}, {"igstPaise", rupeeField(row, "igst", at, false)},
              {"cgstPaise", rupeeField(row, "cgst", at, false)}, {"sgstPaise", rupeeField(row, "sgst", at, false)},
              {"cessPaise", rupeeField(row, "cess", at, false)}};
    // A missing flag means the credit is available. An explicit null does not count as missing
    // here and is refused, unlike in the amount fields.
    auto avl = row.find("itcAvailable");
    if (avl != row.end() && !avl->is_boolean())
      throw ApiFail{400, "invoices[" + std::to_string(at) + "].itcAvailable must be true or false", "FIELD_VALUE", {{"field", "invoices"}}};
    r["itcAvailable"] = avl == row.end() || avl->get<bool>();
    // The full tax and the usable credit are kept apart: a row with 90 rupees of tax and no credit
    // available has taxPaise 9000 and itcPaise 0. Matching compares the first, the totals add up
    // the second.
    int64_t tax = num(r, "igstPaise") + num(r, "cgstPaise") + num(r, "sgstPaise") + num(r, "cessPaise");
    r["taxPaise"] = tax;
    r["itcPaise"] = r["itcAvailable"] == true ? tax : 0;
    out.push_back(std::move(r));
    ++at;
  }
  return out;
}

// The amount compared with the 2B is the tax charged on the bill, not the part that may be
// claimed, so blocked credit does not show as a mismatch.
BookBill bookBillOf(const json& b) {
  return {str(b, "id"), str(b, "vendorGstin"), str(b, "vendorName"), str(b, "billNumber"), str(b, "billDate").substr(0, 10), num(b, "inputGstPaise")};
}

// Bills that can show in a 2B: a registered supplier's, with GST on them, not under reverse charge.
bool inTwoBScope(const json& b) {
  // Bills outside this scope take no part in the match at all, so they are not reported as missing
  // from the 2B either.
  return str(b, "status") != "WITHDRAWN" && !str(b, "vendorGstin").empty() && b.value("reverseCharge", false) != true && num(b, "inputGstPaise") > 0;
}

// Splits the shop's supplier bills into this period's and the others, since only the period's own
// can be reported as missing from its 2B. It reads every supplier bill of the shop and not just
// the period's.
Match matchOf(App& app, const std::string& shop, const Period& p, const json& twoB) {
  std::vector<BookBill> period, other;
  for (auto& b : app.listDocs("purchaseBills", shop)) {
    if (!inTwoBScope(b)) continue;
    (inPeriod(str(b, "billDate").substr(0, 10), p) ? period : other).push_back(bookBillOf(b));
  }
  std::vector<PortalInvoice> portal;
  for (auto& r : twoB.value("invoices", json::array()))
    portal.push_back({str(r, "supplierGstin"), str(r, "supplierName"), str(r, "invoiceNumber"), str(r, "invoiceDate"), num(r, "taxPaise"),
                      r.value("itcAvailable", true)});
  return matchTwoB(period, other, portal);
}

// Empty texts go out as null, so the reader can tell "not known" from a value. A row found only in
// the 2B has a null purchaseBillId for that reason.
json groupJson(const std::vector<MatchRow>& rows) {
  json list = json::array();
  for (auto& r : rows)
    list.push_back({{"supplierName", r.supplierName.empty() ? json(nullptr) : json(r.supplierName)},
                    {"supplierGstin", r.supplierGstin.empty() ? json(nullptr) : json(r.supplierGstin)},
                    {"billNumber", r.billNumber.empty() ? json(nullptr) : json(r.billNumber)},
                    {"billDate", r.billDate.empty() ? json(nullptr) : json(r.billDate)},
                    {"bookItcPaise", r.bookItcPaise}, {"portalItcPaise", r.portalItcPaise}, {"deltaPaise", r.deltaPaise},
                    {"purchaseBillId", r.purchaseBillId.empty() ? json(nullptr) : json(r.purchaseBillId)}});
  return {{"count", rows.size()}, {"rows", list}};
}

// Marks the period's bills found in the 2B, and those not yet in it, for the purchase screens.
void markBills(Ctx& c, const Match& m) {
  std::map<std::string, const char*> mark;
  // A mismatch in amount still means the supplier reported the bill, so it too is marked IN_2B.
  // That can include bills of other periods which matchTwoB found in its second pass.
  for (auto* g : {&m.matched, &m.mismatched}) for (auto& r : *g) if (!r.purchaseBillId.empty()) mark[r.purchaseBillId] = "IN_2B";
  for (auto& r : m.missingIn2b) mark[r.purchaseBillId] = "NOT_YET";
  for (auto& [id, value] : mark) {
    auto b = c.app.getShopDoc("purchaseBills", c.shopId, id);
    // A bill that already has the right mark is not written again, so importing a large 2B touches
    // only the bills whose state changed.
    if (!b || str(*b, "in2b") == value) continue;
    (*b)["in2b"] = value;
    c.app.putDoc("purchaseBills", c.shopId, *b);
  }
}

// The composition check goes first, so such a shop learns that it files other returns, even when
// its GSTIN is missing as well.
void needFiler(const json& biz) {
  auto reg = str(biz, "registrationType");
  if (reg == "composition")
    throw ApiFail{422, "A composition shop files CMP-08 and GSTR-4, not GSTR-1 and GSTR-3B.", "COMPOSITION_SHOP"};
  if (reg == "unregistered" || shopGstin(biz).empty())
    throw ApiFail{422, "This business has no GSTIN: add it in Settings before preparing returns.", "NO_GSTIN"};
}

// What a filing record says, drafted from the period's records.
json draftFiling(Ctx& c, const std::string& type, const Period& p, const json* before) {
  // Reads the records, adds them up and fills in the filing, but does not save it: that is left to
  // the caller. Passing the earlier record keeps its id and createdAt, while the figures are
  // replaced.
  auto r = recordsOf(c.app, c.shopId, p.firstDay, p.lastDay);
  auto s = summarise3b(salesOf(r), buysOf(r), broughtForward(c.app, c.shopId, p));
  // Both conditions must hold for the return to be ready: no draft bills in the period, and its
  // last day already past in India. Otherwise it stays a DRAFT, which mark-filed refuses.
  bool ready = r.draftBills == 0 && p.lastDay < c.app.todayIst();
  json f = before ? *before : json{{"id", filingId(c.shopId, type, p.code)}, {"returnType", type}, {"period", p.code}, {"createdAt", c.app.nowIso()}};
  f["status"] = ready ? "REVIEWED" : "DRAFT";
  // Clears any filing details, so a new draft cannot carry an old ARN. Callers must therefore stop
  // a FILED return before they get here, as both of them do.
  f["filedAt"] = nullptr;
  f["arn"] = nullptr;
  f["preparedAt"] = c.app.nowIso();
  f["preparedBy"] = c.userId;
  f["outputTaxPaise"] = s.outputTaxPaise;
  f["outputHeads"] = {{"cgstPaise", s.outputHeads.cgst}, {"sgstPaise", s.outputHeads.sgst}, {"utgstPaise", s.outputHeads.utgst},
                      {"igstPaise", s.outputHeads.igst}, {"cessPaise", s.outputHeads.cess}};
  f["outwardTaxablePaise"] = s.outwardTaxablePaise;
  if (type == "GSTR3B") {
    f["eligibleItcPaise"] = s.eligibleItcPaise;
    f["itcBlockedPaise"] = s.itcBlockedPaise;
    f["itcBroughtForwardPaise"] = s.itcBroughtForwardPaise;
    f["reverseChargePaise"] = s.reverseChargePaise;
    f["paidThroughItcPaise"] = s.paidThroughItcPaise;
    f["paidInCashPaise"] = s.paidInCashPaise;
    f["itcCarryForwardPaise"] = s.itcCarryForwardPaise;
    f["netPayablePaise"] = s.netPayablePaise;
  } else {
    // GSTR-1 has no credit or payment, so these are set to null rather than 0, which would read as
    // a computed amount.
    for (auto k : {"eligibleItcPaise", "itcBroughtForwardPaise", "paidThroughItcPaise", "paidInCashPaise", "itcCarryForwardPaise", "netPayablePaise"})
      f[k] = nullptr;
    f["b2bCount"] = std::count_if(r.bills.begin(), r.bills.end(), [](const json& b) { return !buyerGstin(b).empty(); });
    f["invoiceCount"] = r.bills.size();
    f["creditNoteCount"] = r.notes.size();
  }
  return f;
}

// Sort order for the list of returns; despite the name, the later period comes first. Two returns
// of the same period go by type, so GSTR1 precedes GSTR3B, and unreadable periods get -1 and sink
// to the end.
bool periodBefore(const json& a, const json& b) {
  auto pa = parsePeriod(str(a, "period")), pb = parsePeriod(str(b, "period"));
  int ia = pa ? pa->monthIndex() : -1, ib = pb ? pb->monthIndex() : -1;
  if (ia != ib) return ia > ib;  // newest period first
  return str(a, "returnType") < str(b, "returnType");
}

// Letters and digits only: what a portal acknowledgement number is made of.
bool arnCharacters(const std::string& arn) {
  // An empty text passes and lower case fails, so the caller checks for empty and converts to
  // upper case first.
  return std::all_of(arn.begin(), arn.end(), [](unsigned char ch) { return std::isupper(ch) || std::isdigit(ch); });
}

}  // namespace

// Looks up the one filing with exactly this period code; a missing record counts as not filed.
bool returnFiled(App& app, const std::string& shop, const std::string& type, const std::string& periodCode) {
  auto f = app.shopDocRef(FILINGS, shop, filingId(shop, type, periodCode));
  return f && str(*f, "status") == "FILED";
}

// Records a filing made through the portal, without the readiness checks of mark-filed. An
// unreadable period or a return already FILED is left as it is, so a repeated call cannot change
// the first ARN or its date.
void fileByPortal(Ctx& c, const std::string& type, const std::string& periodCode, const std::string& arn) {
  auto p = parsePeriod(periodCode);
  if (!p) return;
  auto before = c.app.getShopDoc(FILINGS, c.shopId, filingId(c.shopId, type, periodCode));
  if (before && str(*before, "status") == "FILED") return;
  // A return already prepared as REVIEWED keeps the figures the shop saw. With no record, or one
  // still in DRAFT, the figures are drawn up now from the records.
  json f = before && str(*before, "status") != "DRAFT" ? *before : draftFiling(c, type, *p, before ? &*before : nullptr);
  f["status"] = "FILED";
  f["arn"] = arn;
  f["filedAt"] = c.app.nowIso();
  f["filedBy"] = c.userId;
  f["filedThroughPortal"] = true;
  c.app.putDoc(FILINGS, c.shopId, f);
}

// The financial year's turnover so far (April to the day), against the shop's limit.
json warningsOf(App& app, const std::string& shop, const std::string& toDay, bool composition) {
  // The financial year starts in April, so January to March belong to the year before: 2026-02-10
  // counts from 2025-04-01, 2026-05-10 from 2026-04-01. The turnover comes from the day totals and
  // so does not take credit notes off.
  int y = std::stoi(toDay.substr(0, 4)), m = std::stoi(toDay.substr(5, 2));
  auto fyStart = std::to_string(m >= 4 ? y : y - 1) + "-04-01";
  json out = json::array();
  for (auto& w : turnoverWarnings(dayTotals(app, shop, fyStart, toDay).sales.taxablePaise, composition))
    out.push_back({{"code", w.code}, {"percent", w.percent}, {"limitPaise", w.limitPaise}});
  return out;
}

// The dashboard's tax position. Bills and supplier bills come from the kept day totals, credit
// notes are added one by one because the triggers do not cover them, and summarise3b does the rest
// as it does for a return.
json gstPayableOf(App& app, const std::string& shop, const std::string& fromDay, const std::string& toDay) {
  auto biz = business(app, shop);
  auto t = dayTotals(app, shop, fromDay, toDay);
  std::vector<Sale> sales = {t.sales};
  for (auto& n : app.listDocs("creditNotes", shop)) {
    auto day = noteDay(n);
    if (str(n, "status") != "ISSUED" || day < fromDay || day > toDay) continue;
    Sale cn;
    cn.creditNote = true;
    cn.taxKept = n.value("taxKept", false) == true;
    cn.taxablePaise = num(n, "taxableAmountPaise");
    cn.heads = headsOf(n);
    sales.push_back(cn);
  }
  // The period is taken from the first day of the range alone. It sets the due date and which
  // earlier return the credit is brought forward from; the tax itself still covers the whole
  // range.
  Period p = periodOfDay(fromDay, quarterlyFiler(biz));
  auto s = summarise3b(sales, {t.buys}, broughtForward(app, shop, p));
  // Zero credit goes out as null for the two carried amounts, while the other figures keep their
  // zero.
  return {{"currentPaise", s.netPayablePaise}, {"itcCarryForwardPaise", s.itcCarryForwardPaise > 0 ? json(s.itcCarryForwardPaise) : json(nullptr)},
          {"returnLabel", "GSTR-3B"}, {"dueDate", dueDay3b(p, str(biz, "stateCode"))}, {"outputTaxPaise", s.outputTaxPaise},
          {"eligibleItcPaise", s.eligibleItcPaise}, {"itcBroughtForwardPaise", s.itcBroughtForwardPaise > 0 ? json(s.itcBroughtForwardPaise) : json(nullptr)},
          {"itcBlockedPaise", s.itcBlockedPaise}, {"turnoverWarnings", warningsOf(app, shop, toDay, onCompositionScheme(app, shop))}};
}

std::vector<TurnoverWarning> turnoverWarnings(int64_t yearTurnoverPaise, bool composition) {
  // Past four fifths of the limit that applies to the shop, the desk says so.
  const int64_t limit = composition ? 1'500'000'000 : 5'000'000'000;  // Rs 1.5 crore, Rs 5 crore
  // Four fifths is tested by multiplying, which keeps it in whole numbers: turnover times 5
  // against limit times 4. For the Rs 5 crore limit the warning starts at exactly Rs 4 crore.
  if (yearTurnoverPaise * 5 < limit * 4) return {};
  // The percentage is cut down to a whole number, so Rs 4.25 crore of 5 shows 85. It is not capped
  // and goes past 100 once the limit is exceeded.
  return {{composition ? "COMPOSITION" : "EINVOICE", static_cast<int>(yearTurnoverPaise * 100 / limit), limit}};
}

}  // namespace dc::gstret

namespace dc {

using namespace gstret;

void registerGstReturns(App& app) {
  // Must come before the routes answer, since the dashboard figures read a table that this call
  // creates.
  keepDayTotals(app);
  app.route("GET", "/gst-returns", [](Ctx& c) {
    auto list = c.app.listDocs(FILINGS, c.shopId);
    std::sort(list.begin(), list.end(), periodBefore);
    return json{{"filings", list}};
  }, {true, "gst.read"});

  // Drafts (or drafts again) a period's return from its records; a period that has ended with no
  // draft bills left in it is ready to file.
  app.route("POST", "/gst-returns/prepare", [](Ctx& c) {
    auto type = needString(c.body, "returnType", 10);
    if (type != "GSTR1" && type != "GSTR3B")
      throw ApiFail{400, "returnType must be GSTR1 or GSTR3B", "FIELD_VALUE", {{"field", "returnType"}}};
    Period p = periodOr400(c.body, "period");
    needFiler(business(c.app, c.shopId));
    // Compares the first day, so the current period may be drafted while it runs; one that lies
    // wholly ahead is refused.
    if (p.firstDay > c.app.todayIst())
      throw ApiFail{422, "That period has not begun yet: there is nothing to prepare.", "PERIOD_AHEAD", {{"field", "period"}}};
    auto before = c.app.getShopDoc(FILINGS, c.shopId, filingId(c.shopId, type, p.code));
    // This check protects the filed figures, since draftFiling would wipe the ARN and the filing
    // date. The same rule holds in fileByPortal.
    if (before && str(*before, "status") == "FILED")
      throw ApiFail{409, "This return is already filed. A filed return is not prepared again.", "RETURN_FILED", {{"id", (*before)["id"]}}};
    json f = draftFiling(c, type, p, before ? &*before : nullptr);
    c.replyDoc = c.app.putDoc(FILINGS, c.shopId, std::move(f));
    return json();
  }, {true, "gst.file"});

  app.route("POST", "/gst-returns/{id}/mark-filed", [](Ctx& c) {
    auto f = c.app.getShopDoc(FILINGS, c.shopId, c.params[0]);
    if (!f) throw ApiFail{404, "No such return", "NOT_FOUND"};
    std::string arn = needString(c.body, "arn", 40);
    arn = trimmed(arn);
    // Typed or pasted numbers are put in upper case before the character check, which accepts
    // capitals and digits only. The length is tested after trimming, so spaces at the ends do not
    // count.
    for (auto& ch : arn) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (arn.empty()) throw ApiFail{400, "arn is required: the acknowledgement number the portal gave", "FIELD_REQUIRED", {{"field", "arn"}}};
    if (!arnCharacters(arn))
      throw ApiFail{400, "An ARN has only letters and digits, as the portal shows it.", "ARN_INVALID", {{"field", "arn"}}};
    if (arn.size() > 20) throw ApiFail{400, "That is longer than any ARN the portal gives.", "ARN_INVALID", {{"field", "arn"}}};
    auto st = str(*f, "status");
    if (st == "FILED") throw ApiFail{409, "This return is already marked filed.", "RETURN_FILED", {{"arn", (*f)["arn"]}}};
    // FILED was answered just above with a code of its own, so what fails here is a draft:
    // prepared before its period ended, or with draft bills in it.
    if (st != "REVIEWED")
      throw ApiFail{409, "Only a return that is ready to file can be marked filed. Prepare it again after the period has ended.", "RETURN_NOT_READY",
                    {{"status", st}}};
    (*f)["status"] = "FILED";
    (*f)["arn"] = arn;
    (*f)["filedAt"] = c.app.nowIso();
    (*f)["filedBy"] = c.userId;
    c.replyDoc = c.app.putDoc(FILINGS, c.shopId, std::move(*f));
    return json();
  }, {true, "gst.file"});

  // The GSTR-1 pre-check: how many rows, what stops the export, what to look at first.
  app.route("GET", "/billing-reports/close-period-preview", [](Ctx& c) {
    auto [from, to] = rangeOr400(c);
    auto r = recordsOf(c.app, c.shopId, from, to);
    // The same check guards the export route, so exportReady tells in advance whether the drafts
    // in these days would stop it.
    auto check = preCheck(r, to, c.app.todayIst());
    int64_t b2b = std::count_if(r.bills.begin(), r.bills.end(), [](const json& b) { return !buyerGstin(b).empty(); });
    return json{{"period", {{"from", from}, {"to", to}}}, {"rowCounts", {{"b2b", b2b}, {"creditNotes", r.notes.size()}, {"invoices", r.bills.size()}}},
                {"blockers", check.blockers}, {"warnings", check.warnings}, {"exportReady", check.blockers.empty()}};
  }, {true, "gst.read"});

  // The B2B rows as drafted: a business buyer's tax invoices, with its GSTIN when the party has one.
  app.route("GET", "/billing-reports/gstr-1-draft", [](Ctx& c) {
    auto [from, to] = rangeOr400(c);
    auto r = recordsOf(c.app, c.shopId, from, to);
    json rows = json::array();
    for (auto& inv : r.bills) {
      // A bill to a business without a GSTIN is listed here with a null, so the gap can be seen
      // before filing. In the export the same bill goes to the consumer tables.
      if (str(inv, "documentType") != "TAX_INVOICE" || !businessBuyer(inv)) continue;
      auto g = buyerGstin(inv);
      rows.push_back({{"gstin", g.empty() ? json(nullptr) : json(g)}, {"invoiceId", inv["id"]}, {"invoiceNumber", inv.value("invoiceNumber", json())},
                      {"invoiceDate", str(inv, "invoiceDate").substr(0, 10)}, {"taxablePaise", num(inv, "taxableAmountPaise")},
                      {"taxPaise", headsOf(inv).tax()}, {"totalPaise", num(inv, "totalPaise")}});
    }
    return json{{"period", {{"from", from}, {"to", to}}}, {"b2b", rows}};
  }, {true, "gst.read"});

  app.route("GET", "/billing-reports/tax-summary", [](Ctx& c) {
    auto [from, to] = rangeOr400(c);
    auto r = recordsOf(c.app, c.shopId, from, to);
    // No purchases and no credit brought forward: only the sales side of the summary is used.
    auto s = summarise3b(salesOf(r), {}, 0);
    // The net tax is read from the heads and not from outputTaxPaise, so it can be negative when
    // credit notes outweigh the bills of the range.
    auto& h = s.outputHeads;
    // The tax on the bills, and what the credit notes take back of it (none of a note past its deadline).
    int64_t invoiceTax = 0, creditTax = 0;
    for (auto& x : salesOf(r)) {
      // Follows the rules of summarise3b, so that bills less credit notes gives the net tax above.
      // A change to one has to be made in the other.
      if (x.reverseCharge) continue;
      if (!x.creditNote) invoiceTax += x.heads.tax();
      else if (!x.taxKept) creditTax += x.heads.tax();
    }
    return json{{"period", {{"from", from}, {"to", to}}}, {"taxablePaise", s.outwardTaxablePaise}, {"netTaxPaise", h.tax()},
                {"invoiceTaxPaise", invoiceTax}, {"creditTaxPaise", creditTax},
                {"cgstPaise", h.cgst}, {"sgstPaise", h.sgst}, {"utgstPaise", h.utgst}, {"igstPaise", h.igst}, {"cessPaise", h.cess}};
  }, {true, "gst.read"});

  app.route("GET", "/billing-reports/gstr-1-export", [](Ctx& c) {
    Period p = queryPeriodOr400(c);
    auto biz = business(c.app, c.shopId);
    auto gstin = shopGstin(biz);
    if (gstin.empty()) throw ApiFail{422, "This business has no GSTIN: add it in Settings first.", "NO_GSTIN"};
    auto r = recordsOf(c.app, c.shopId, p.firstDay, p.lastDay);
    auto check = preCheck(r, p.lastDay, c.app.todayIst());
    // The first blocker becomes the message and the full list goes along with it. An unfinished
    // period is only a warning, so it does not stop the file.
    if (!check.blockers.empty()) throw ApiFail{409, check.blockers.front(), "PERIOD_BLOCKED", {{"blockers", check.blockers}}};
    return gstr1Export(c.app, c.shopId, p, r, gstin);
  }, {true, "gst.read"});

  // No user of the stand-in administers the GST rate schedule.
  app.route("GET", "/gst/rate-schedule/access", [](Ctx&) { return json(nullptr); }, {true, ""});

  // A period's 2B: the same file again changes nothing; another file replaces the earlier one whole.
  app.route("POST", "/gst-returns/2b/import", [](Ctx& c) {
    Period p = periodOr400(c.body, "period");
    auto label = optString(c.body, "sourceLabel", 300).value_or("");
    json rows = twoBRows(c.body);
    // The fingerprint is taken over the checked and converted rows, not the raw body, so 100 and
    // 100.0 count as the same file. The source label is not part of it: the same rows under a new
    // label change nothing, and the old label stays.
    std::string print = hex(sha256(dumpJson(rows)));
    int64_t itc = 0;
    for (auto& r : rows) itc += num(r, "itcPaise");
    auto before = c.app.getShopDoc(TWOB, c.shopId, twoBId(c.shopId, p.code));
    if (before && str(*before, "fingerprint") == print)
      return json{{"alreadyImported", true}, {"invoiceCount", (*before)["invoices"].size()}, {"totalItcPaise", num(*before, "itcPaise")},
                  {"replacedPrevious", false}};
    json doc = {{"id", twoBId(c.shopId, p.code)}, {"period", p.code}, {"fingerprint", print}, {"sourceLabel", label}, {"importedAt", c.app.nowIso()},
                {"importedBy", c.userId}, {"invoices", rows}, {"itcPaise", itc}};
    c.app.putDoc(TWOB, c.shopId, doc);
    // Runs after the save and only for a new set of rows. A bill booked after the import is thus
    // not marked by sending the same file again.
    markBills(c, matchOf(c.app, c.shopId, p, doc));
    return json{{"alreadyImported", false}, {"invoiceCount", rows.size()}, {"totalItcPaise", itc}, {"replacedPrevious", before.has_value()}};
  }, {true, "gst.file"});

  app.route("GET", "/gst-returns/2b", [](Ctx& c) {
    Period p = queryPeriodOr400(c);
    auto d = c.app.shopDocRef(TWOB, c.shopId, twoBId(c.shopId, p.code));
    // A period without an import is a normal answer here, with null totals, whereas itc-match
    // treats it as 404 because there is nothing to compare.
    if (!d) return json{{"period", p.code}, {"imported", false}, {"importedAt", nullptr}, {"totals", nullptr}};
    return json{{"period", p.code}, {"imported", true}, {"importedAt", (*d)["importedAt"]}, {"sourceLabel", (*d)["sourceLabel"]},
                {"totals", {{"invoiceCount", (*d)["invoices"].size()}, {"itcPaise", num(*d, "itcPaise")}}}};
  }, {true, "gst.read"});

  app.route("GET", "/gst-returns/itc-match", [](Ctx& c) {
    Period p = queryPeriodOr400(c);
    auto d = c.app.getShopDoc(TWOB, c.shopId, twoBId(c.shopId, p.code));
    if (!d) throw ApiFail{404, "No GSTR-2B is imported for " + periodLabel(p) + " yet.", "NO_2B"};
    auto m = matchOf(c.app, c.shopId, p, *d);
    int64_t ledger = 0;
    // Adds the claimable credit of all the period's supplier bills, including reverse-charge ones
    // and those without a GSTIN, which the match leaves out. This total therefore need not equal
    // the sum of the listed rows.
    for (auto& b : c.app.listDocs("purchaseBills", c.shopId))
      if (str(b, "status") != "WITHDRAWN" && inPeriod(str(b, "billDate").substr(0, 10), p)) ledger += num(b, "itcClaimablePaise");
    return json{{"period", p.code}, {"totals", {{"ledgerItcPaise", ledger}, {"portalItcPaise", num(*d, "itcPaise")}}},
                {"matched", groupJson(m.matched)}, {"mismatched", groupJson(m.mismatched)},
                {"missingIn2b", groupJson(m.missingIn2b)}, {"missingInBooks", groupJson(m.missingInBooks)}};
  }, {true, "gst.read"});
}

}  // namespace dc
