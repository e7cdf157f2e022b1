// The compliance desk's reads: the calendar of returns due, the cost of a late return, the annual
// returns (GSTR-9, or CMP-08 and GSTR-4 on the composition scheme) with their CSV files for the
// CA, and the shop's TCS and composition rate. Every figure is added up here from the stored bills.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "family_gst_compliance.h"
#include "purchases.h"
#include "server.h"

namespace dc {

namespace {

using gstc::Period;

// ---- the query --------------------------------------------------------------------------------

Period periodOr400(Ctx& c, const char* field, std::initializer_list<Period::Kind> kinds, const char* what) {
  // The period must both parse and be of a kind the caller accepts, so a well-formed month such as
  // 082026 is still refused where a year is wanted. The test of p comes first because p->kind may
  // be read only when parsing gave a value.
  auto code = c.query(field);
  auto p = gstc::parsePeriod(code);
  bool fits = p && std::find(kinds.begin(), kinds.end(), p->kind) != kinds.end();
  if (!fits) throw ApiFail{400, std::string(field) + " must be " + what, "QUERY_VALUE", {{"field", field}}};
  return *p;
}

std::string dayOr400(Ctx& c, const char* field) {
  // Callers compare these days as plain strings and take year and month out by position, so the
  // fixed YYYY-MM-DD shape has to be settled here.
  auto d = c.query(field);
  if (!gstc::isDay(d)) throw ApiFail{400, std::string(field) + " must be a day YYYY-MM-DD", "QUERY_VALUE", {{"field", field}}};
  return d;
}

// ---- the shop ---------------------------------------------------------------------------------

struct Shop {
  // These defaults stand when the business record is missing: the shop is then treated as a
  // regular monthly filer with no known trade.
  bool composition = false;
  bool quarterly = false;
  std::string state;
  std::string industry;
};

Shop shopOf(App& app, const std::string& shop) {
  Shop s;
  if (auto b = app.docRef("businesses", shop)) {
    s.composition = textOr(*b, "registrationType") == "composition";
    s.quarterly = textOr(*b, "gstFilingFrequency") == "QUARTERLY";
    s.industry = textOr(*b, "industryType");
  }
  s.state = shopStateOf(app, shop);
  return s;
}

// The usual composition rate of a trade: 5 % for restaurants, 6 % for other services, else 1 %.
int64_t compositionDefaultBps(const Shop& s) {
  // Rates are in basis points, a hundredth of a percent: 500 is 5 %, 600 is 6 % and 100 is 1 %. An
  // empty or unlisted trade falls through to 100.
  if (s.industry == "restaurant" || s.industry == "cafe" || s.industry == "bakery_cafe") return 500;
  if (s.industry == "services" || s.industry == "salon" || s.industry == "clinic") return 600;
  return 100;
}

int64_t compositionRateBps(App& app, const std::string& shop, const Shop& s) {
  auto p = preferencesOf(app, shop);
  // A rate saved in the preferences wins over the trade's usual one. The null default makes an
  // absent rate and a stored value that is not an integer take the same path to the default,
  // instead of failing on get.
  auto v = p.value("compositionRateBps", json());
  return v.is_number_integer() ? v.get<int64_t>() : compositionDefaultBps(s);
}

// ---- sums of the stored records ---------------------------------------------------------------

struct Block {
  // Amounts are whole paise, so adding up many bills brings no rounding drift. Every head starts
  // at zero, which lets an empty period come out as a block of zeros.
  int64_t taxable = 0, igst = 0, cgst = 0, sgst = 0, cess = 0;
  int64_t tax() const { return igst + cgst + sgst + cess; }
  // A sign of -1 takes the other block away, as for credit notes. Nothing is held at zero here, so
  // a period with more credit notes than sales gives negative heads; callers that need a floor
  // apply it themselves.
  void add(const Block& o, int sign = 1) {
    taxable += sign * o.taxable; igst += sign * o.igst; cgst += sign * o.cgst; sgst += sign * o.sgst; cess += sign * o.cess;
  }
  // The credit tables pass false, since they report tax heads without a taxable value.
  json out(bool withTaxable = true) const {
    json j = {{"igstPaise", igst}, {"cgstPaise", cgst}, {"sgstPaise", sgst}, {"cessPaise", cess}};
    if (withTaxable) j["taxablePaise"] = taxable;
    return j;
  }
};

// The heads of a record or a line; UTGST is counted with SGST, as the returns show it.
Block headsOf(const json& r, const char* taxableField) {
  Block b;
  b.taxable = intOr(r, taxableField);
  b.igst = intOr(r, "igstPaise");
  b.cgst = intOr(r, "cgstPaise");
  b.sgst = intOr(r, "sgstPaise") + intOr(r, "utgstPaise");
  b.cess = intOr(r, "cessPaise");
  return b;
}

bool dayIn(const std::string& day, const std::string& from, const std::string& to) {
  // Days written YYYY-MM-DD sort as text in calendar order, so string comparison is enough, and
  // both ends count as inside. The empty test keeps out records without a usable day.
  return !day.empty() && day >= from && day <= to;
}

// Sums of one shop's issued records over a span of days. Bills are split by buyer and by whether a
// line bears tax, while the two kinds of note are kept whole and unsigned so that each return can
// add or subtract them itself.
struct Sales {
  Block b2c, b2b, exempt, creditNotes, debitNotes;
  int bills = 0;
  int64_t valuePaise = 0;  // taxable value and tax of the bills (a composition shop's turnover)
};

Sales salesIn(App& app, const std::string& shop, const std::string& from, const std::string& to) {
  Sales s;
  for (auto& inv : app.listDocs("invoices", shop)) {
    if (textOr(inv, "status") != "ISSUED" || !dayIn(istDayOf(textOr(inv, "invoiceDate")), from, to)) continue;
    ++s.bills;
    // A buyer GSTIN on the bill itself decides the split, not the customer's present record, so
    // the bill stays in the same table if the customer changes later.
    bool b2b = inv.contains("buyerSnapshot") && !textOr(inv["buyerSnapshot"], "gstin").empty();
    Block taxed, exempt;
    if (inv.contains("lines") && inv["lines"].is_array()) {
      for (auto& l : inv["lines"]) {
        auto h = headsOf(l, "taxableAmountPaise");
        // One bill can mix taxed and exempt lines, so the split is made line by line. Both
        // conditions are needed: a line at rate 0 that still bears cess has tax and stays with the
        // taxed sales.
        if (intOr(l, "gstRateBps") == 0 && h.tax() == 0) exempt.add(h); else taxed.add(h);
      }
    } else {
      // A bill stored without a lines array cannot be split, so its own totals all count as taxed.
      taxed = headsOf(inv, "taxableAmountPaise");
    }
    (b2b ? s.b2b : s.b2c).add(taxed);
    // Exempt value goes to one block whoever the buyer is, and stays out of b2b and b2c. Adding
    // the three blocks therefore counts each line once, which yearTurnover relies on.
    s.exempt.add(exempt);
    // This sum is taken from the bill's own totals, not from the lines. For example, a bill with
    // 10,000 paise taxable and 500 paise tax adds 10,500.
    s.valuePaise += intOr(inv, "taxableAmountPaise") + intOr(inv, "totalTaxPaise");
  }
  for (auto& n : app.listDocs("creditNotes", shop)) {
    // The note's own date decides its period, not the date of the bill it corrects; the time of
    // issue stands in when the note has no date.
    auto day = istDayOf(textOr(n, "creditNoteDate", textOr(n, "issuedAt")));
    if (textOr(n, "status") == "ISSUED" && dayIn(day, from, to)) s.creditNotes.add(headsOf(n, "taxableAmountPaise"));
  }
  for (auto& n : app.listDocs("salesDebitNotes", shop)) {
    auto day = istDayOf(textOr(n, "noteDate", textOr(n, "issuedAt")));
    if (textOr(n, "status") == "ISSUED" && dayIn(day, from, to)) s.debitNotes.add(headsOf(n, "taxableAmountPaise"));
  }
  return s;
}

struct Buying {
  Block itc;           // credit on supplier bills the shop may claim
  Block rcmUnregistered, rcmRegistered;  // tax the shop pays itself on reverse-charge bills
  int64_t registeredTaxablePaise = 0;    // bought from GST-registered suppliers, forward charge
  int bills = 0;
};

// Sorts the period's supplier bills into reverse charge and forward charge. Bills of any status
// but WITHDRAWN count, and billDate is compared as stored, without the conversion to an Indian day
// that sales dates go through.
Buying buyingIn(App& app, const std::string& shop, const std::string& from, const std::string& to) {
  Buying out;
  for (auto& b : app.listDocs("purchaseBills", shop)) {
    if (textOr(b, "status") == "WITHDRAWN" || !dayIn(textOr(b, "billDate"), from, to)) continue;
    ++out.bills;
    bool registered = !textOr(b, "vendorGstin").empty();
    if (b.value("reverseCharge", false)) {
      // Reverse-charge tax is read from the totals of the bill, and the bill then leaves the loop.
      // Without that continue its lines could also enter itc, and gstr9, which adds the
      // reverse-charge blocks to the credit, would count the same tax twice.
      Block rc = headsOf(b, "taxablePaise");
      (registered ? out.rcmRegistered : out.rcmUnregistered).add(rc);
      continue;
    }
    if (registered) out.registeredTaxablePaise += intOr(b, "taxablePaise");
    if (!b.contains("lines") || !b["lines"].is_array()) continue;
    // Credit is decided per line, so one bill can hold both claimable and blocked items. A line
    // without the itcClaimable mark gives no credit.
    for (auto& l : b["lines"])
      if (l.value("itcClaimable", false)) out.itc.add(headsOf(l, "subtotalPaise"));
  }
  return out;
}

// A return recorded as filed, by its form and period: the day it was filed, else "".
std::string filedDay(App& app, const std::string& shop, const std::string& form, const std::string& period) {
  for (auto& r : app.listDocs("gstFilings", shop)) {  // the returns desk's records
    if (textOr(r, "returnType") != form || textOr(r, "period") != period || textOr(r, "status") != "FILED") continue;
    auto day = istDayOf(textOr(r, "filedAt", textOr(r, "filedOn")));
    // Callers read an empty result as not filed, so a filed record lacking a usable date must
    // still return some day; today is used. The first matching record ends the search.
    return day.empty() ? app.todayIst() : day;
  }
  return "";
}

// The financial year, by its April's year, that a day falls in.
int fyOfDay(const std::string& day) {
  // January to March belong to the year that began the April before: 2026-02-10 gives 2025, and
  // 2026-04-01 gives 2026. The day must already be well formed, because stoi throws on text that
  // is not a number.
  int y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2));
  return m >= 4 ? y : y - 1;
}

Period yearPeriod(int fy) {
  Period p;
  p.kind = Period::YEAR; p.year = fy; p.startMonth = 4; p.months = 12;
  return p;
}

// Taxable value of all issued bills of the year, taxed and exempt together, without the tax. It
// reads the shop's invoices on each call, so callers that need the same year repeatedly should
// keep the result.
int64_t yearTurnover(App& app, const std::string& shop, int fy) {
  auto y = yearPeriod(fy);
  auto s = salesIn(app, shop, gstc::firstDay(y), gstc::lastDay(y));
  Block all = s.b2c;
  all.add(s.b2b);
  all.add(s.exempt);
  return all.taxable;
}

// The code is used to look up filings, to drop duplicates in the calendar and to name files.
// Quarters count from April: a start month of 7 gives (7 - 4) / 3 + 1 = 2, so July 2026 is Q22026.
// January is set apart as quarter 4 and keeps its own calendar year, so January to March 2026 is
// Q42026.
std::string codeOf(const Period& p) {
  char buf[16];
  if (p.kind == Period::YEAR) std::snprintf(buf, sizeof buf, "FY%d", p.year);
  else if (p.kind == Period::QUARTER) std::snprintf(buf, sizeof buf, "Q%d%d", p.startMonth == 1 ? 4 : (p.startMonth - 4) / 3 + 1, p.year);
  else std::snprintf(buf, sizeof buf, "%02d%d", p.startMonth, p.year);
  return buf;
}

Period monthPeriod(int64_t n) {  // n = year * 12 + month index
  Period p;
  // The month index runs from 0, which makes stepping across a new year plain addition. August
  // 2026 is 2026 * 12 + 7 = 24319; dividing by 12 gives 2026 with 7 left over, and adding 1 gives
  // month 8.
  p.kind = Period::MONTH; p.year = static_cast<int>(n / 12); p.startMonth = static_cast<int>(n % 12) + 1; p.months = 1;
  return p;
}

Period quarterOfMonth(const Period& m) {
  Period q = m;
  q.kind = Period::QUARTER;
  q.months = 3;
  // Integer division drops a month to the start of its quarter: August gives (8 - 4) / 3 = 1, then
  // 1 * 3 + 4 = 7. The year is left as it was, since a quarter counted from April, July, October
  // or January does not cross a calendar year.
  q.startMonth = m.startMonth >= 4 ? ((m.startMonth - 4) / 3) * 3 + 4 : 1;
  return q;
}

// ---- the calendar -----------------------------------------------------------------------------

json calendar(Ctx& c) {
  // Works in two passes: first it gathers the returns of every month that could matter, then it
  // asks for each due date and keeps those inside the range. Going by period first is needed
  // because a return falls due after the period it covers.
  auto from = dayOr400(c, "from"), to = dayOr400(c, "to");
  if (to < from) throw ApiFail{400, "to is before from", "QUERY_VALUE", {{"field", "to"}}};
  if (gstc::dayNumber(to) - gstc::dayNumber(from) > 400) throw ApiFail{400, "Ask for at most 400 days", "QUERY_VALUE", {{"field", "to"}}};
  auto shop = shopOf(c.app, c.shopId);
  auto today = c.app.todayIst();
  struct Due { std::string form; Period p; bool optional; };
  std::vector<Due> dues;
  std::set<std::string> seen;
  std::map<int, int64_t> turnovers;  // by year: each is a read of the year's bills
  auto add = [&](const std::string& form, const Period& p, bool optional) {
    // A year is offered again by each of its months, so the form and code together act as the key
    // and later offers are dropped. GSTR4 for FY2025, for instance, is kept once although up to
    // twelve steps add it.
    auto key = form + ":" + codeOf(p);
    if (seen.insert(key).second) dues.push_back({form, p, optional});
  };
  // Every period whose returns can fall due in the range: from 14 months before it to its end.
  int64_t start = std::stoll(from.substr(0, 4)) * 12 + std::stoll(from.substr(5, 2)) - 1 - 14;
  int64_t end = std::stoll(to.substr(0, 4)) * 12 + std::stoll(to.substr(5, 2)) - 1;
  for (int64_t n = start; n <= end; ++n) {
    auto m = monthPeriod(n);
    auto q = quarterOfMonth(m);
    // A quarter's returns are added at its third month. For April to June the start month is 4, so
    // June, month 6, passes the test.
    bool lastOfQuarter = m.startMonth == q.startMonth + 2;
    auto fy = yearPeriod(m.startMonth >= 4 ? m.year : m.year - 1);
    if (shop.composition) {
      if (lastOfQuarter) add("CMP08", q, false);
      add("GSTR4", fy, false);
      continue;
    }
    // A quarterly filer has the optional IFF and the PMT06 payment for the first two months, and
    // GSTR1 and GSTR3B for the whole quarter at the third. April and May 2026 thus give monthly
    // entries, and June gives those for Q12026.
    if (shop.quarterly) {
      if (lastOfQuarter) { add("GSTR1", q, false); add("GSTR3B", q, false); }
      else { add("IFF", m, true); add("PMT06", m, false); }
    } else {
      add("GSTR1", m, false);
      add("GSTR3B", m, false);
    }
    // GSTR-9 may be left out by a shop whose year's turnover is up to Rs 2 crore.
    if (!turnovers.count(fy.year)) turnovers[fy.year] = yearTurnover(c.app, c.shopId, fy.year);
    // The limit is in paise: Rs 2 crore is 20,000,000 rupees, or 2,000,000,000 paise. A turnover
    // of exactly that amount still makes the return optional.
    add("GSTR9", fy, turnovers[fy.year] <= 2'000'000'000);
  }
  json items = json::array();
  std::vector<std::pair<std::string, json>> rows;
  for (auto& d : dues) {
    auto due = gstc::dueDate(d.form, d.p, shop.state);
    // An empty due date means there is nothing to show for this form and period. The range test
    // comes before filedDay, which lists the shop's filings on each call, so that work is spent on
    // rows that will be shown.
    if (due.empty() || due < from || due > to) continue;
    auto code = codeOf(d.p);
    bool filed = !filedDay(c.app, c.shopId, d.form, code).empty();
    // The sort key puts the due date first; its fixed width means the form name matters only
    // between returns due on the same day. A return due today is not yet overdue, because the
    // comparison with today is strict.
    rows.push_back({due + d.form, json{{"key", d.form + ":" + code}, {"form", d.form}, {"period", code}, {"periodLabel", gstc::periodLabel(d.p)},
                                       {"dueDate", due}, {"optional", d.optional}, {"filed", filed}, {"overdue", !filed && due < today}}});
  }
  std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [k, r] : rows) items.push_back(r);
  return json{{"from", from}, {"to", to}, {"items", items}};
}

// ---- the late fee -----------------------------------------------------------------------------

json lateFee(Ctx& c) {
  auto form = c.query("returnType");
  if (!gstc::isLateFeeForm(form)) throw ApiFail{400, "returnType must be GSTR3B, GSTR1, GSTR9, CMP08 or GSTR4", "QUERY_VALUE", {{"field", "returnType"}}};
  auto code = c.query("period");
  auto p = gstc::parsePeriod(code);
  // A period can be valid in itself and still not suit the form, such as a month for GSTR9, so the
  // form is checked first and then used to judge the period and to word the error.
  if (!p || !gstc::periodFits(form, *p)) {
    const char* want = form == "CMP08" ? "a quarter like Q22026" : (form == "GSTR9" || form == "GSTR4") ? "a year like FY2025" : "a month like 082026 or a quarter like Q22026";
    throw ApiFail{400, std::string("For this return the period must be ") + want, "QUERY_VALUE", {{"field", "period"}}};
  }
  auto shop = shopOf(c.app, c.shopId);
  auto filed = filedDay(c.app, c.shopId, form, code);
  std::string on;
  // The day of filing is taken from the request if given, which lets the desk try out a date, then
  // from the recorded filing, and otherwise is today. The alreadyFiled answer still comes from the
  // record alone.
  if (c.hasQuery("filedOn") && !c.query("filedOn").empty()) on = dayOr400(c, "filedOn");
  else on = filed.empty() ? c.app.todayIst() : filed;
  auto due = gstc::dueDate(form, *p, shop.state);
  // Filing on or before the due date gives zero or a negative difference, which the floor turns
  // into 0 days late.
  int64_t daysLate = std::max<int64_t>(0, gstc::dayNumber(on) - gstc::dayNumber(due));

  auto from = gstc::firstDay(*p), to = gstc::lastDay(*p);
  auto sales = salesIn(c.app, c.shopId, from, to);
  auto buying = buyingIn(c.app, c.shopId, from, to);
  gstc::LateFeeIn in;
  in.form = form;
  in.daysLate = daysLate;
  // A nil return needs a period with neither issued bills nor supplier bills; a single purchase is
  // enough to make it an ordinary one.
  in.nilReturn = sales.bills == 0 && buying.bills == 0;
  // A month or quarter is placed in its financial year by its first day, so Q42026, starting
  // 2026-01-01, belongs to 2025. The fee is then given the turnover of the year before, here 2024,
  // as well as that of 2025.
  int fy = p->kind == Period::YEAR ? p->year : fyOfDay(from);
  in.turnoverPaise = yearTurnover(c.app, c.shopId, fy - 1);
  in.yearTurnoverPaise = yearTurnover(c.app, c.shopId, fy);
  auto fee = gstc::lateFeeOf(in);

  // Tax paid in cash: output tax less the credit that can be set off, and reverse-charge tax in full.
  int64_t cash = 0;
  Block rcm = buying.rcmRegistered;
  rcm.add(buying.rcmUnregistered);
  if (form == "GSTR3B") {
    Block out = sales.b2c;
    out.add(sales.b2b);
    out.add(sales.debitNotes);
    out.add(sales.creditNotes, -1);
    // The floor covers the output side alone, so spare credit cannot reduce reverse-charge tax.
    // With output tax of 10,000, credit of 12,000 and reverse charge of 500, the cash part is 0 +
    // 500 = 500.
    cash = std::max<int64_t>(0, out.tax() - buying.itc.tax()) + rcm.tax();
  } else if (form == "CMP08") {
    auto rate = compositionRateBps(c.app, c.shopId, shop);
    // Half the rate is rounded and then doubled, as compositionTax does, so both give the same
    // total. For 12,345 paise at 100 basis points: 12,345 * 100 / 2 = 617,250, plus 5,000, divided
    // by 10,000, gives 62 paise a head and 124 in all.
    int64_t half = (sales.valuePaise * rate / 2 + 5'000) / 10'000;
    cash = 2 * half + rcm.tax();
  }
  // No tax paid in cash, no days of interest.
  int64_t interestDays = gstc::carriesInterest(form) && cash > 0 ? daysLate : 0;
  int64_t interest = gstc::interestPaise(cash, interestDays);
  return json{{"returnType", form}, {"period", code}, {"periodLabel", gstc::periodLabel(*p)}, {"dueDate", due}, {"filedOn", on},
              {"lateFee", {{"daysLate", daysLate}, {"perDayPaise", fee.perDayPaise}, {"capPaise", fee.capPaise}, {"totalPaise", fee.totalPaise},
                           {"citation", fee.citation}}},
              {"interest", {{"days", interestDays}, {"cashTaxPaise", cash}, {"interestPaise", interest}, {"rateBps", 1800},
                            {"citation", "CGST Act s.50(1): 18% a year"}}},
              {"totalPaise", fee.totalPaise + interest}, {"alreadyFiled", !filed.empty()}};
}

// ---- the annual returns -----------------------------------------------------------------------

std::string rupees(int64_t p) {
  bool neg = p < 0;
  // The sign is held apart because -5 / 100 is 0 and would lose it; -5 paise comes out as -0.05.
  // Adding 1 before negating keeps the lowest int64_t value from overflowing.
  uint64_t a = neg ? static_cast<uint64_t>(-(p + 1)) + 1 : static_cast<uint64_t>(p);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s%llu.%02llu", neg ? "-" : "", static_cast<unsigned long long>(a / 100), static_cast<unsigned long long>(a % 100));
  return buf;
}

std::string percentText(int64_t bps) {
  char buf[32];
  // Whole percentages are written short: 500 gives 5%, while 150 gives 1.50%.
  if (bps % 100 == 0) std::snprintf(buf, sizeof buf, "%lld%%", static_cast<long long>(bps / 100));
  else std::snprintf(buf, sizeof buf, "%lld.%02lld%%", static_cast<long long>(bps / 100), static_cast<long long>(bps % 100));
  return buf;
}

std::string csvCell(const std::string& s) {
  // Cells with a comma, quote or line break are wrapped in quotes, and quotes inside are doubled,
  // so a comma in a description does not shift the columns after it.
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char ch : s) { if (ch == '"') out += '"'; out += ch; }
  return out + "\"";
}

// The file for the CA: a byte-order mark, CR LF lines, amounts in rupees.
json csvReply(const std::vector<std::vector<std::string>>& rows, const std::string& fileName) {
  // Spreadsheet programs such as Excel use the mark to recognise UTF-8. The file travels as text
  // inside the JSON reply, with its name beside it.
  std::string text = "\xEF\xBB\xBF";
  for (auto& r : rows) {
    for (size_t i = 0; i < r.size(); ++i) text += (i ? "," : "") + csvCell(r[i]);
    text += "\r\n";
  }
  return json{{"csv", text}, {"fileName", fileName}};
}

std::vector<std::string> blockRow(const std::string& table, const std::string& what, const Block& b) {
  return {table, what, rupees(b.taxable), rupees(b.igst), rupees(b.cgst), rupees(b.sgst), rupees(b.cess)};
}

// Seven columns, in the order blockRow fills them. Rows written by hand in gstr9 use empty cells
// to keep that width, and put a lone tax total in the last column.
const std::vector<std::string> BLOCK_HEAD = {"Table", "Description", "Taxable value (Rs)", "IGST (Rs)", "CGST (Rs)", "SGST/UTGST (Rs)", "Cess (Rs)"};

// The credit the year's imported GSTR-2B statements show (April to March), head by head.
Block twoBCreditOfYear(App& app, const std::string& shop, int fy) {
  Block out;
  for (int k = 0; k < 12; ++k) {
    // Steps from April to March: k = 0 gives month 4 of fy, and k = 9 gives (3 + 9) % 12 + 1 = 1,
    // January of fy + 1. The months of FY2025 therefore run from 042025 to 032026.
    int m = (3 + k) % 12 + 1, year = m >= 4 ? fy : fy + 1;
    char code[16];
    std::snprintf(code, sizeof code, "%02d%d", m, year);
    auto d = app.shopDocRef("gstr2b", shop, shop + ":" + code);
    if (!d || !(*d).contains("invoices") || !(*d)["invoices"].is_array()) continue;
    for (auto& r : (*d)["invoices"]) {
      // An entry that does not say whether its credit is available counts as available; months
      // with no imported statement add nothing.
      if (!r.is_object() || r.value("itcAvailable", true) != true) continue;
      out.igst += intOr(r, "igstPaise"); out.cgst += intOr(r, "cgstPaise"); out.sgst += intOr(r, "sgstPaise"); out.cess += intOr(r, "cessPaise");
    }
  }
  return out;
}

json gstr9(Ctx& c) {
  auto y = periodOr400(c, "fy", {Period::YEAR}, "a year like FY2025");
  auto shop = shopOf(c.app, c.shopId);
  if (shop.composition) throw ApiFail{409, "A composition shop files GSTR-4, not GSTR-9.", "COMPOSITION_SHOP"};
  auto from = gstc::firstDay(y), to = gstc::lastDay(y);
  auto s = salesIn(c.app, c.shopId, from, to);
  auto b = buyingIn(c.app, c.shopId, from, to);
  Block none, rcm = b.rcmRegistered;
  rcm.add(b.rcmUnregistered);
  // Total 4N includes the reverse-charge purchases, because the shop owes tax on them too. Exempt
  // sales stay out and join again only in the turnover figure, which for that reason also contains
  // the reverse-charge value.
  Block n = s.b2c;
  n.add(s.b2b);
  n.add(rcm);
  n.add(s.creditNotes, -1);
  n.add(s.debitNotes);
  Block o = b.itc;
  o.add(b.rcmUnregistered);
  o.add(b.rcmRegistered);
  Block a8 = twoBCreditOfYear(c.app, c.shopId, y.year);
  Block d8 = a8;
  // Positive when the statements show more credit than the shop's bills claim, negative when the
  // bills claim more. Reverse-charge credit is not part of this comparison.
  d8.add(b.itc, -1);
  int64_t outputTax = n.tax() - rcm.tax();  // reverse-charge tax is paid in cash, never from credit
  // The upper bound is floored first because clamp needs its low limit not to exceed the high one,
  // and credit notes can push output tax below zero. With output tax 1,000, credit 1,200 and
  // reverse charge 50, credit pays 1,000 and cash pays 50.
  int64_t throughItc = std::clamp<int64_t>(o.tax(), 0, std::max<int64_t>(0, outputTax));
  int64_t inCash = std::max<int64_t>(0, outputTax - throughItc) + rcm.tax();
  json notes = json::array({"Exports and supplies to SEZ units are not kept apart here; they are in 4A and 4B.",
                            "8A counts the GSTR-2B statements imported on the returns desk."});
  if (c.query("format") == "csv") {
    std::vector<std::vector<std::string>> rows = {BLOCK_HEAD,
      blockRow("4A", "Sales to customers without GSTIN", s.b2c), blockRow("4B", "Sales to GST-registered buyers", s.b2b),
      blockRow("4C", "Exports with tax", none), blockRow("4D", "SEZ supplies with tax", none),
      blockRow("4G", "Reverse-charge purchases", rcm), blockRow("4I", "Credit notes", s.creditNotes), blockRow("4J", "Debit notes", s.debitNotes),
      blockRow("4N", "Total with tax", n), blockRow("5N", "Supplies without tax", s.exempt),
      blockRow("6B", "ITC on purchases and expenses", b.itc), blockRow("6C", "ITC on reverse charge (unregistered)", b.rcmUnregistered),
      blockRow("6D", "ITC on reverse charge (registered)", b.rcmRegistered), blockRow("6O", "Total ITC", o),
      {"8A", "ITC shown in your 2Bs", "", "", "", "", rupees(a8.tax())}, {"8D", "Difference", "", "", "", "", rupees(d8.tax())},
      {"9", "Paid through ITC (estimate)", "", "", "", "", rupees(throughItc)}, {"9", "Paid in cash (estimate)", "", "", "", "", rupees(inCash)},
      {"", "Turnover", rupees(n.taxable + s.exempt.taxable), "", "", "", ""}};
    return csvReply(rows, "gstr-9-" + codeOf(y) + ".csv");
  }
  return json{{"fy", codeOf(y)}, {"fyLabel", gstc::periodLabel(y)}, {"dueDate", gstc::dueDate("GSTR9", y, shop.state)},
              {"table4", {{"A", s.b2c.out()}, {"B", s.b2b.out()}, {"C", none.out()}, {"D", none.out()}, {"G", rcm.out()},
                          {"I", s.creditNotes.out()}, {"J", s.debitNotes.out()}, {"N", n.out()}}},
              {"table5", {{"N", s.exempt.out()}}},
              {"turnoverPaise", n.taxable + s.exempt.taxable},
              {"table6", {{"B", b.itc.out(false)}, {"C", b.rcmUnregistered.out(false)}, {"D", b.rcmRegistered.out(false)}, {"O", o.out(false)}}},
              {"table8", {{"A", a8.out(false)}, {"D", d8.out(false)}}},
              {"table9", {{"paidThroughItcPaise", throughItc}, {"paidInCashPaise", inCash}}},
              {"notes", notes}};
}

struct QuarterTax { int64_t value = 0, cgst = 0, sgst = 0; Block rcm; };

// Shared by cmp08 and gstr4 so that a quarter shows the same tax in both. The base is the value of
// bills with their tax included; reverse-charge tax is kept in its own block, at the supplier
// bills' own amounts and not at the composition rate.
QuarterTax compositionTax(App& app, const std::string& shop, const Period& q, int64_t rateBps) {
  auto from = gstc::firstDay(q), to = gstc::lastDay(q);
  QuarterTax t;
  t.value = salesIn(app, shop, from, to).valuePaise;
  // Half the rate each to CGST and SGST, each rounded to the paisa.
  t.cgst = (t.value * rateBps / 2 + 5'000) / 10'000;
  t.sgst = t.cgst;
  auto b = buyingIn(app, shop, from, to);
  t.rcm = b.rcmRegistered;
  t.rcm.add(b.rcmUnregistered);
  return t;
}

void needComposition(const Shop& s, const char* form) {
  // Answers 409, not 400, since the request is well formed and it is the shop's registration that
  // does not suit the form. gstr9 makes the opposite check.
  if (!s.composition) throw ApiFail{409, std::string(form) + " is for shops on the composition scheme.", "NOT_COMPOSITION"};
}

json cmp08(Ctx& c) {
  auto q = periodOr400(c, "period", {Period::QUARTER}, "a quarter like Q22026");
  auto shop = shopOf(c.app, c.shopId);
  needComposition(shop, "CMP-08");
  auto rate = compositionRateBps(c.app, c.shopId, shop);
  auto t = compositionTax(c.app, c.shopId, q, rate);
  int64_t total = t.cgst + t.sgst + t.rcm.tax();
  if (c.query("format") == "csv") {
    std::vector<std::vector<std::string>> rows = {{"Row", "Description", "Value (Rs)", "IGST (Rs)", "CGST (Rs)", "SGST/UTGST (Rs)", "Cess (Rs)"},
      {"1", "Outward supplies at " + percentText(rate), rupees(t.value), "0.00", rupees(t.cgst), rupees(t.sgst), "0.00"},
      {"3", "Inward supplies under reverse charge", rupees(t.rcm.taxable), rupees(t.rcm.igst), rupees(t.rcm.cgst), rupees(t.rcm.sgst), rupees(t.rcm.cess)},
      {"", "Tax to pay", "", "", "", "", rupees(total)}};
    return csvReply(rows, "cmp-08-" + codeOf(q) + ".csv");
  }
  return json{{"period", codeOf(q)}, {"periodLabel", gstc::periodLabel(q)}, {"dueDate", gstc::dueDate("CMP08", q, shop.state)}, {"rateBps", rate},
              {"outward", {{"valuePaise", t.value}, {"cgstPaise", t.cgst}, {"sgstPaise", t.sgst}}},
              {"inwardReverseCharge", t.rcm.out()}, {"totalTaxPaise", total}};
}

json gstr4(Ctx& c) {
  auto y = periodOr400(c, "fy", {Period::YEAR}, "a year like FY2025");
  auto shop = shopOf(c.app, c.shopId);
  needComposition(shop, "GSTR-4");
  auto rate = compositionRateBps(c.app, c.shopId, shop);
  json table5 = json::array();
  std::vector<std::vector<std::string>> rows = {{"Quarter", "Outward value (Rs)", "CGST (Rs)", "SGST/UTGST (Rs)", "Reverse-charge tax (Rs)"}};
  for (int i = 0; i < 4; ++i) {
    Period q;
    q.kind = Period::QUARTER; q.months = 3;
    // The first three quarters start in months 4, 7 and 10 of the year asked for; the last starts
    // in January of the next calendar year. For FY2025 the codes are Q12025, Q22025, Q32025 and
    // Q42026.
    q.startMonth = i < 3 ? 4 + 3 * i : 1;
    q.year = i < 3 ? y.year : y.year + 1;
    // Tax is rounded quarter by quarter, so these rows agree with cmp08 at the same rate, where
    // one sum over the year could differ by some paise.
    auto t = compositionTax(c.app, c.shopId, q, rate);
    table5.push_back({{"quarter", codeOf(q)}, {"outwardValuePaise", t.value}, {"cgstPaise", t.cgst}, {"sgstPaise", t.sgst}, {"rcmTaxPaise", t.rcm.tax()}});
    rows.push_back({gstc::periodLabel(q), rupees(t.value), rupees(t.cgst), rupees(t.sgst), rupees(t.rcm.tax())});
  }
  auto b = buyingIn(c.app, c.shopId, gstc::firstDay(y), gstc::lastDay(y));
  if (c.query("format") == "csv") {
    rows.push_back({"4A Purchases from registered suppliers", rupees(b.registeredTaxablePaise), "", "", ""});
    return csvReply(rows, "gstr-4-" + codeOf(y) + ".csv");
  }
  return json{{"fy", codeOf(y)}, {"fyLabel", gstc::periodLabel(y)}, {"dueDate", gstc::dueDate("GSTR4", y, shop.state)},
              {"table5", table5}, {"table4", {{"A", {{"taxablePaise", b.registeredTaxablePaise}}}}},
              {"notes", json::array({"The quarters' tax is worked out at your composition rate; check it against the CMP-08 you paid."})}};
}

// ---- TCS and the composition rate -------------------------------------------------------------

struct TcsSection { const char* code; const char* label; const char* until; };
const TcsSection TCS_SECTIONS[] = {
    {"206C(1)", "206C(1) Scrap, forest produce, minerals", nullptr},
    {"206C(1F)", "206C(1F) Motor vehicle above Rs 10 lakh", nullptr},
    {"206C(1H)", "206C(1H) Sale of goods above Rs 50 lakh", "2025-03-31"},
};

json tcsSettings(App& app, const std::string& shop) {
  auto s = shopOf(app, shop);
  auto p = preferencesOf(app, shop);
  json sections = json::array();
  for (auto& t : TCS_SECTIONS) sections.push_back({{"code", t.code}, {"label", t.label}, {"until", t.until ? json(t.until) : json(nullptr)}});
  auto rate = p.value("compositionRateBps", json());
  // A null compositionRateBps tells the page that no rate was chosen, and the trade's default is
  // sent separately so the two can be told apart.
  return json{{"rateBps", p.value("tcsRateBps", json(0))}, {"section", p.value("tcsSection", json())}, {"sections", sections},
              {"compositionRateBps", rate.is_number_integer() ? rate : json(nullptr)}, {"compositionDefaultBps", compositionDefaultBps(s)}};
}

json saveTcsSettings(Ctx& c) {
  // The whole preferences record is read, changed and put back, so the settings not named in this
  // request go back with it.
  auto p = preferencesOf(c.app, c.shopId);
  // Everything is checked before anything is kept.
  std::optional<int64_t> rate, composition;
  // Two kinds of empty are kept apart: no value means the section was not sent and stays as it is,
  // while a JSON null means the shop wants it cleared.
  std::optional<json> section;
  if (c.body.contains("rateBps")) {
    rate = optInt(c.body, "rateBps");
    if (!rate || *rate < 0 || *rate > 1000) throw ApiFail{400, "Type a rate between 0 and 10%", "FIELD_VALUE", {{"field", "rateBps"}}};
  }
  if (c.body.contains("section")) {
    if (c.body["section"].is_null()) {
      section = json(nullptr);
    } else {
      auto code = needString(c.body, "section", 20);
      const TcsSection* known = nullptr;
      for (auto& t : TCS_SECTIONS) if (code == t.code) known = &t;
      if (!known) throw ApiFail{400, "section is not a TCS section", "FIELD_VALUE", {{"field", "section"}}};
      // The last day itself is still accepted: on 2025-03-31 the section 206C(1H) can be chosen,
      // and from 2025-04-01 it is refused. The list in tcsSettings still shows it, with its end
      // date.
      if (known->until && c.app.todayIst() > known->until)
        throw ApiFail{422, std::string("Section ") + known->code + " ended on " + known->until + ".", "SECTION_ENDED", {{"field", "section"}}};
      section = json(code);
    }
  }
  if (c.body.contains("compositionRateBps")) {
    composition = optInt(c.body, "compositionRateBps");
    if (!composition || (*composition != 100 && *composition != 500 && *composition != 600))
      throw ApiFail{400, "compositionRateBps must be 100, 500 or 600", "FIELD_VALUE", {{"field", "compositionRateBps"}}};
  }
  // A null section counts as something sent, so clearing the section alone is a valid request,
  // while a body with none of the three fields is refused before any write.
  if (!rate && !section && !composition) throw ApiFail{400, "Send rateBps, section or compositionRateBps", "FIELD_REQUIRED"};
  if (rate) p["tcsRateBps"] = *rate;
  if (section) p["tcsSection"] = *section;
  if (composition) p["compositionRateBps"] = *composition;
  p["id"] = c.shopId;
  c.app.putDoc("preferences", c.shopId, p);
  return tcsSettings(c.app, c.shopId);
}

}  // namespace

void registerGstCompliance(App& app) {
  app.route("GET", "/gst-compliance/calendar", [](Ctx& c) { return calendar(c); }, {true, "gst.read"});
  app.route("GET", "/gst-compliance/late-fee", [](Ctx& c) { return lateFee(c); }, {true, "gst.read"});
  app.route("GET", "/gst-compliance/gstr-9", [](Ctx& c) { return gstr9(c); }, {true, "gst.read"});
  app.route("GET", "/gst-compliance/cmp-08", [](Ctx& c) { return cmp08(c); }, {true, "gst.read"});
  app.route("GET", "/gst-compliance/gstr-4", [](Ctx& c) { return gstr4(c); }, {true, "gst.read"});
  app.route("GET", "/gst-compliance/tcs/settings", [](Ctx& c) { return tcsSettings(c.app, c.shopId); }, {true, "gst.read"});
  // The one route here that changes stored data asks for gst.file; the reads ask for gst.read.
  app.route("PUT", "/gst-compliance/tcs/settings", [](Ctx& c) { return saveTcsSettings(c); }, {true, "gst.file"});
}

}  // namespace dc
