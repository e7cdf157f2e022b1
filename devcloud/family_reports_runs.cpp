// The report runners' figures the books do not already give: GSTR-1 and GSTR-3B of any span of days
// (the returns' own reading of the records, through family_gst_returns.h), turnover and the cash
// share, the shop-day cash sheet, profit by item, bill, party or category, and the trade reports.
// Every figure is added up here from the stored records, apart from the interface's arithmetic.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "billing.h"
#include "family_gst_returns.h"
#include "family_reports.h"
#include "money.h"

namespace dc {

namespace {

using gstret::Heads;

// A missing field, or one that holds text or null, reads as 0, so sums never stop on an incomplete
// record. A fractional number is rounded to the nearest whole, halves away from zero: 12.5 gives
// 13.
int64_t num(const json& o, const char* f) {
  auto it = o.find(f);
  if (it == o.end() || !it->is_number()) return 0;
  return it->is_number_integer() ? it->get<int64_t>() : static_cast<int64_t>(std::llround(it->get<double>()));
}
std::string str(const json& o, const char* f) { return textOr(o, f); }
// Falls back to an empty object, so calls such as str(obj(inv, "buyerSnapshot"), "displayName")
// can be chained without a check. The result is a copy; changing it leaves the record as it was.
json obj(const json& o, const char* f) {
  auto it = o.find(f);
  return it != o.end() && it->is_object() ? *it : json::object();
}
json arr(const json& o, const char* f) {
  auto it = o.find(f);
  return it != o.end() && it->is_array() ? *it : json::array();
}

// State and union territory tax go out as one figure under sgstPaise, so this shape suits GSTR-3B
// but not the HSN rows, which list utgstPaise apart.
json headsJson(const Heads& h) {
  return {{"igstPaise", h.igst}, {"cgstPaise", h.cgst}, {"sgstPaise", h.sgst + h.utgst}, {"cessPaise", h.cess}};
}

// A line's quantity in thousandths of the item's own unit (a buying or selling unit times its factor).
int64_t baseMillis(const json& l) {
  // A quantity that cannot be parsed counts as 0. With a parsed quantity of 2000 thousandths and a
  // unitFactor of "12", the result is 24000 thousandths of the item's own unit.
  int64_t q = bill::parseQtyMillis(str(l, "quantity")).value_or(0);
  auto f = str(l, "unitFactor");
  if (f.empty()) return q;
  double factor = std::strtod(f.c_str(), nullptr);
  // A factor that is zero, negative or not a number (strtod then gives 0) leaves the quantity
  // unconverted instead of wiping it out.
  return factor > 0 ? static_cast<int64_t>(std::llround(static_cast<double>(q) * factor)) : q;
}

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative char values,
  // which bytes outside ASCII can be.
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// ---- GSTR-1 ------------------------------------------------------------------------------------

struct HsnCell {
  std::string description;
  int64_t millis = 0, taxable = 0;
  Heads heads;
};

// Code, rate and unit of a line as table 12 groups it; a service (a SAC code) has no quantity.
std::tuple<std::string, int64_t, std::string> hsnKey(const json& l) {
  std::string code = str(l, "hsnCode"), unit;
  bool service = false;
  if (code.empty()) { code = str(l, "sacCode"); service = !code.empty(); }
  // A code starting with 99 marks a service even when it was stored in hsnCode.
  if (code.size() >= 2 && code.substr(0, 2) == "99") service = true;
  // Upper case makes "pcs" and "PCS" share a row. A goods line with no unit is grouped under OTH.
  unit = service ? "NA" : str(l, "unit").empty() ? "OTH" : upper(str(l, "unit"));
  return {code, num(l, "gstRateBps"), unit};
}

// Makes one pass over the period's bills, filling the buyer list and the HSN table together, then
// one over the notes, which lowers the HSN table alone. Cancelled bills are counted by a separate
// query.
json gstr1Of(App& app, const std::string& shop, const ReportPeriod& p) {
  auto r = gstret::recordsOf(app, shop, p.from, p.to);
  json b2b = json::array();
  std::map<std::tuple<std::string, int64_t, std::string>, HsnCell> hsn;
  std::string firstNo, lastNo;
  for (auto& inv : r.bills) {
    auto number = str(inv, "invoiceNumber");
    if (firstNo.empty() || number < firstNo) firstNo = number;
    if (number > lastNo) lastNo = number;
    auto gstin = gstret::buyerGstin(inv);
    // This test limits the b2b list only. The lines of every bill in the loop still reach the HSN
    // table below.
    if (str(inv, "documentType") == "TAX_INVOICE" && !gstin.empty())
      b2b.push_back({{"invoiceId", inv.value("id", json())}, {"invoiceNumber", number}, {"invoiceDate", str(inv, "invoiceDate").substr(0, 10)},
                     {"gstin", gstin}, {"buyerName", str(obj(inv, "buyerSnapshot"), "displayName")},
                     {"taxablePaise", num(inv, "taxableAmountPaise")}, {"taxPaise", gstret::headsOf(inv).tax()}, {"totalPaise", num(inv, "totalPaise")}});
    for (auto& l : arr(inv, "lines")) {
      auto& cell = hsn[hsnKey(l)];
      // The first line with a name or description labels the whole cell; later lines under the
      // same key add amounts but do not change the text.
      if (cell.description.empty()) cell.description = str(l, "name").empty() ? str(l, "description") : str(l, "name");
      cell.millis += baseMillis(l);
      cell.taxable += num(l, "taxableAmountPaise");
      cell.heads += gstret::headsOf(l);
    }
  }
  for (auto& n : r.notes)
    for (auto& l : arr(n, "lines")) {
      // Indexing creates the cell when no bill in the period had that key, so goods returned from
      // an earlier period can give a row with negative figures.
      auto& cell = hsn[hsnKey(l)];
      if (cell.description.empty()) cell.description = str(l, "name");
      cell.millis -= baseMillis(l);
      // A note past its deadline keeps the tax: it takes back only the bill's taxable value.
      auto share = obj(l, "shareOfBill");
      cell.taxable -= share.empty() ? num(l, "taxableAmountPaise") : num(share, "taxableAmountPaise");
      cell.heads -= gstret::headsOf(l);
    }
  json rows = json::array();
  // The map is ordered by its key, so the rows come out by code, then rate, then unit, the same
  // way on every run.
  for (auto& [key, cell] : hsn) {
    auto& [code, rate, unit] = key;
    rows.push_back({{"hsnCode", code}, {"description", cell.description}, {"unit", unit}, {"gstRateBps", rate},
                    {"quantity", bill::qtyText(cell.millis)}, {"taxableAmountPaise", cell.taxable}, {"igstPaise", cell.heads.igst},
                    {"cgstPaise", cell.heads.cgst}, {"sgstPaise", cell.heads.sgst}, {"utgstPaise", cell.heads.utgst}, {"cessPaise", cell.heads.cess}});
  }
  // Cutting day to ten characters keeps a bill of the last date inside the range even if a time
  // follows the date, since the comparison is by text. A null day becomes empty text and falls
  // outside.
  auto cancelled = app.db().prepare("SELECT COUNT(*) FROM listing WHERE shop=?1 AND kind='invoices' AND status='CANCELLED' "
                                    "AND substr(coalesce(day,''),1,10) BETWEEN ?2 AND ?3");
  cancelled.bindAll({shop, p.from, p.to});
  // COUNT without grouping gives exactly one row, even for no matches, so the result can be read
  // after a single step.
  cancelled.step();
  int64_t gone = cancelled.integer(0);
  json docs = json::array({
      {{"docNature", 1}, {"label", "Invoices for outward supply"}, {"fromNumber", firstNo}, {"toNumber", lastNo},
       {"totalCount", static_cast<int64_t>(r.bills.size()) + gone}, {"cancelledCount", gone}},
      {{"docNature", 5}, {"label", "Credit notes"}, {"totalCount", static_cast<int64_t>(r.notes.size())}, {"cancelledCount", 0}},
  });
  return {{"period", reportPeriodJson(p)}, {"b2b", b2b}, {"docs", docs}, {"hsn", rows}, {"draftBills", r.draftBills}};
}

// ---- GSTR-3B -----------------------------------------------------------------------------------

struct Part3b {
  int64_t taxable = 0;
  Heads heads;
  // Adds the taxable value to the four tax figures of headsJson, so each section of the return has
  // the same shape.
  json asJson() const {
    json o = headsJson(heads);
    o["taxablePaise"] = taxable;
    return o;
  }
};

// Credit of one head set off against the heads in the law's order: IGST first against IGST, then
// CGST, then SGST; CGST against CGST, then IGST; SGST against SGST, then IGST.
Heads cashAfterCredit(Heads out, Heads credit) {
  // Uses up the smaller of the tax owed and the credit left, and lowers both in place, so each
  // later call sees what the earlier ones left.
  auto take = [](int64_t& owed, int64_t& have) { int64_t t = std::min(owed, have); owed -= t; have -= t; };
  int64_t sg = out.sgst + out.utgst, csg = credit.sgst + credit.utgst;
  // The order matters: IGST credit goes first because it can pay all three heads. Say 100 IGST, 50
  // CGST and 50 SGST are owed, against credits of 130, 40 and 10. IGST clears its own 100 and 30
  // of CGST; CGST credit clears the other 20; SGST credit leaves 40 to pay in cash. The 20 of CGST
  // credit left over cannot be used, as no call sets it against SGST.
  take(out.igst, credit.igst); take(out.cgst, credit.igst); take(sg, credit.igst);
  take(out.cgst, credit.cgst); take(out.igst, credit.cgst);
  take(sg, csg); take(out.igst, csg);
  // Cess credit meets cess alone; no other head pays it or is paid by it.
  take(out.cess, credit.cess);
  // The combined state and union territory balance is put under sgst and utgst is cleared, so a
  // sum of all heads counts it once.
  out.sgst = sg;
  out.utgst = 0;
  return out;
}

// Sorts bill lines into outward, zero-rated and exempt supplies, lowers the outward part by the
// notes, then sorts purchase tax into credit, ineligible and blocked. The set-off comes last
// because it needs the finished outward and credit heads.
json gstr3bOf(App& app, const std::string& shop, const ReportPeriod& p) {
  auto r = gstret::recordsOf(app, shop, p.from, p.to);
  Part3b outward, zero, exempt, rcm;
  for (auto& inv : r.bills) {
    if (inv.value("reverseCharge", false) == true) continue;  // the buyer pays that tax
    bool exported = !str(inv, "exportType").empty() || str(inv, "supplyType") == "EXPORT" || str(inv, "supplyType") == "SEZ";
    for (auto& l : arr(inv, "lines")) {
      auto h = gstret::headsOf(l);
      // Export is tested before the rate, so an exported line at 0% counts as zero-rated and not
      // as exempt.
      if (exported) { zero.taxable += num(l, "taxableAmountPaise"); zero.heads += h; }
      else if (num(l, "gstRateBps") == 0 || str(inv, "documentType") == "BILL_OF_SUPPLY") exempt.taxable += num(l, "taxableAmountPaise");
      else { outward.taxable += num(l, "taxableAmountPaise"); outward.heads += h; }
    }
  }
  for (auto& n : r.notes) {
    outward.taxable -= num(n, "taxableAmountPaise");
    // A note with taxKept set lowers the taxable value but not the tax: for a note of 1000 taxable
    // and 180 tax, the value falls by 1000 and the tax due stays.
    if (n.value("taxKept", false) != true) outward.heads -= gstret::headsOf(n);
  }
  Heads credit;
  int64_t ineligible = 0, blocked = 0, scheme = 0, owner = 0;
  for (auto& b : r.buys) {
    bool reverse = b.value("reverseCharge", false) == true;
    // The purchase's tax is recorded here as due, and its lines still go through the loop below,
    // so the same tax can also be counted as credit when a line is claimable.
    if (reverse) { rcm.taxable += num(b, "taxablePaise"); rcm.heads += gstret::headsOf(b); }
    bool noGstin = str(b, "vendorGstin").empty() && !reverse;
    for (auto& l : arr(b, "lines")) {
      int64_t gst = num(l, "gstPaise");
      if (gst <= 0) continue;
      if (l.value("itcClaimable", false) == true) { credit += gstret::headsOf(l); continue; }
      auto clause = str(l, "itcBlockedClause");
      // Each taxed line that is not claimable lands in one place: ineligible if it names no clause
      // and the supplier has no GSTIN, otherwise blocked. A clause other than scheme or owner is
      // in the blocked total alone, so the byClause figures may add up to less than it.
      if (clause.empty() && noGstin) ineligible += gst;
      else {
        blocked += gst;
        if (clause == "scheme") scheme += gst;
        else if (clause == "owner") owner += gst;
      }
    }
  }
  Heads cash = cashAfterCredit(outward.heads, credit);
  cash += rcm.heads;  // reverse-charge tax is paid in cash whatever credit there is
  json eligible = headsJson(credit);
  eligible["totalPaise"] = credit.tax();
  json net = headsJson(cash);
  net["totalPaise"] = cash.igst + cash.cgst + cash.sgst + cash.utgst + cash.cess;
  return {{"period", reportPeriodJson(p)}, {"outwardTaxableSupplies", outward.asJson()}, {"zeroRatedSupplies", zero.asJson()},
          {"exemptNilSupplies", exempt.asJson()}, {"nonGstSupplies", Part3b{}.asJson()}, {"inwardReverseCharge", rcm.asJson()},
          {"eligibleItc", eligible}, {"itcIneligiblePaise", ineligible},
          {"itcBlocked", {{"paise", blocked}, {"byClause", {{"scheme", scheme}, {"owner", owner}}}}}, {"netPayable", net}};
}

// ---- turnover and cash share -------------------------------------------------------------------

// Cash at or below 5% of all the money moved: the tax-audit line is then Rs 10 crore.
json sharePart(int64_t total, int64_t cash) {
  json o = {{"totalPaise", total}, {"cashPaise", cash}};
  if (total > 0) {
    // Share in hundredths of a percent, rounded to nearest: cash 1 of total 3 gives 3333. The
    // 128-bit step keeps the multiplication by 10000 from overflowing.
    o["shareBps"] = static_cast<int64_t>((static_cast<__int128>(cash) * 10000 + total / 2) / total);
    // Tests 5% in whole numbers with no rounding: 500 of 10000 passes and 501 does not. shareBps
    // is rounded, so it should not be used for this test.
    o["within5"] = cash * 20 <= total;
  } else {
    // With no money moved there is no share to state, yet the side counts as within 5%, so an
    // empty side does not by itself bring the audit line down to 1 crore.
    o["shareBps"] = nullptr;
    o["within5"] = true;
  }
  return o;
}

// The shop's cash boxes: its CASH accounts, and "" for money recorded on no account.
std::set<std::string> cashBoxes(App& app, const std::string& shop) {
  std::set<std::string> out = {""};
  for (auto& a : accountsOf(app, shop))
    if (str(a, "type") == "CASH") out.insert(str(a, "id"));
  return out;
}

// Sales, discounts and returns come from bills and credit notes, while the cash shares come from
// money_moves; the two meet only in the audit line, where the shares choose the limit that net
// turnover is held against.
json turnoverOf(App& app, const std::string& shop, const ReportPeriod& p) {
  int64_t sales = 0, discounts = 0, returns = 0, oldGold = 0;
  for (auto& inv : gstret::datedRecords(app, shop, "invoices", p.from, p.to)) {
    if (!gstret::countedBill(inv)) continue;
    // The day is worked out again with istDayOf, which also produced the period's own limits, so
    // both sides of the comparison use the same kind of day.
    auto day = istDayOf(str(inv, "invoiceDate"));
    if (day < p.from || day > p.to) continue;
    discounts += num(inv, "discountPaise");
    // The discount is added back to get sales before discount, and net takes it off again. A bill
    // of 900 taxable after 100 discount gives sales of 1000, discounts of 100 and net 900.
    sales += num(inv, "taxableAmountPaise") + num(inv, "discountPaise");
    oldGold += num(obj(inv, "tradeFields"), "oldValuePaise");  // old gold taken in exchange on the bill
  }
  for (auto& n : app.listDocs("creditNotes", shop)) {
    auto day = gstret::noteDay(n);
    if (str(n, "status") == "ISSUED" && day >= p.from && day <= p.to) returns += num(n, "taxableAmountPaise");
  }
  auto boxes = cashBoxes(app, shop);
  int64_t inAll = 0, inCash = 0, outAll = 0, outCash = 0;
  auto st = app.db().prepare("SELECT kind, bank, loose, inp, outp FROM money_moves WHERE shop=?1 AND day>=?2 AND day<=?3");
  st.bindAll({shop, p.from, p.to});
  while (st.step()) {
    auto kind = st.text(0);
    // Moves between the shop's own accounts and loans taken are neither receipts nor payments.
    if (kind == "transfer-in" || kind == "transfer-out" || kind == "loan-in") continue;
    // Money on no account is cash only when loose is 0. This is the same rule as the SQL condition
    // in cashSheetOf; the two must change together or the reports will disagree on what cash is.
    bool cash = boxes.count(st.text(1)) && !(st.text(1).empty() && st.integer(2) != 0);
    inAll += st.integer(3); outAll += st.integer(4);
    if (cash) { inCash += st.integer(3); outCash += st.integer(4); }
  }
  auto receipts = sharePart(inAll, inCash), payments = sharePart(outAll, outCash);
  int64_t net = sales - discounts - returns;
  // Both receipts and payments must be within 5% for the higher line; one side over it is enough
  // for 1 crore.
  int crore = receipts["within5"] == true && payments["within5"] == true ? 10 : 1;
  // One crore rupees is 10,000,000 rupees, or 1,000,000,000 paise. The 64-bit type matters because
  // ten times this does not fit in 32 bits.
  const int64_t CRORE_PAISE = 1'000'000'000;
  json out = {{"period", reportPeriodJson(p)}, {"salesExGstPaise", sales}, {"discountsPaise", discounts}, {"returnsPaise", returns},
              {"netTurnoverPaise", net}, {"receipts", receipts}, {"payments", payments}, {"auditLineCrore", crore},
              {"overAuditLine", net > crore * CRORE_PAISE}};
  // A jeweller's turnover as billed holds the old gold taken in exchange; without it is the other reading.
  if (str(gstret::business(app, shop), "industryType") == "jewellery")
    out["jewellery"] = {{"withOldGoldPaise", net}, {"oldGoldTakenPaise", oldGold}, {"withoutOldGoldPaise", net - oldGold}};
  return out;
}

// ---- the shop-day cash sheet -------------------------------------------------------------------

json cashSheetOf(App& app, const std::string& shop, const std::string& day) {
  // Must run before accountsOf is read below, so that anything it sets up is in the list.
  ensureCashBox(app, shop);
  int64_t opening = 0;
  // The shop and day take ?1 and ?2, so the first cash box becomes ?3. Each id is added before its
  // placeholder is numbered from the list's size, which keeps the numbers and the bound values in
  // step.
  std::vector<std::string> ids = {shop, day};
  // Starting from the empty text lets rows with no account match, and keeps the IN list valid when
  // the shop has no cash box.
  std::string boxes = "''";
  for (auto& a : accountsOf(app, shop)) {
    if (str(a, "type") != "CASH") continue;
    auto opened = str(a, "openingBalanceDate");
    // An opening balance with no date counts for whichever day is asked for.
    if (opened.empty() || opened.substr(0, 10) < day) opening += num(a, "openingBalancePaise");
    ids.push_back(str(a, "id"));
    boxes += ",?" + std::to_string(ids.size());
  }
  // One argument list serves both queries, since each uses ?1, ?2 and the same box placeholders.
  std::vector<DbValue> args(ids.begin(), ids.end());
  // Cash is what is on a cash box, or on no account when it did not come another way.
  std::string cash = " AND bank IN (" + boxes + ") AND NOT (bank='' AND loose<>0)";
  // SUM over no rows is null, so coalesce turns a shop with no earlier moves into 0.
  auto before = app.db().prepare("SELECT coalesce(SUM(inp),0) - coalesce(SUM(outp),0) FROM money_moves WHERE shop=?1 AND day<?2" + cash);
  before.bindAll(args);
  before.step();
  opening += before.integer(0);
  auto st = app.db().prepare("SELECT kind, made, description, reference, inp, outp FROM money_moves WHERE shop=?1 AND day=?2" + cash +
                             " ORDER BY made, id");
  st.bindAll(args);
  json moves = json::array();
  int64_t in = 0, out = 0;
  while (st.step()) {
    in += st.integer(4); out += st.integer(5);
    moves.push_back({{"kind", st.text(0)}, {"at", st.text(1)}, {"description", st.text(2)},
                     {"reference", st.text(3).empty() ? json(nullptr) : json(st.text(3))}, {"inPaise", st.integer(4)}, {"outPaise", st.integer(5)}});
  }
  // The closing figure is derived, not stored: an opening of 5000 with 2000 in and 500 out closes
  // at 6500.
  return {{"day", day}, {"cashHeld", {{"openingPaise", opening}, {"closingPaise", opening + in - out}}}, {"movements", moves},
          {"totals", {{"inPaise", in}, {"outPaise", out}}}};
}

// ---- profit ------------------------------------------------------------------------------------

// The average purchase price of each item over its supplier bills up to a day, per thousandth.
struct CostBook {
  struct Buy { std::string day; int64_t millis, paise; };
  std::map<std::string, std::vector<Buy>> byItem;  // oldest first
  // Remembers the price on the item's own record, including the finding that there is none, so
  // each item is looked up at most once per report.
  std::map<std::string, std::optional<int64_t>> saved;

  // Cost of millis of an item sold on a day; none when neither a bill nor the item gives a price.
  std::optional<int64_t> cost(App& app, const std::string& shop, const std::string& item, const std::string& day, int64_t millis) {
    int64_t q = 0, v = 0;
    for (auto& b : byItem[item]) {
      // Stopping at the first later purchase is right only because costBook sorts each list by
      // day. Purchases on the day of sale are included.
      if (b.day > day) break;
      q += b.millis; v += b.paise;
    }
    // Weighted average, rounded to nearest. Buying 10 units for 50000 paise and 10 for 70000 gives
    // v = 120000 and q = 20000; selling 3 units (3000 thousandths) then costs 18000.
    if (q > 0) return static_cast<int64_t>((static_cast<__int128>(v) * millis + q / 2) / q);
    auto it = saved.find(item);
    if (it == saved.end()) {
      auto p = app.shopDocRef("products", shop, item);
      std::optional<int64_t> price;
      if (p && p->contains("purchasePricePaise") && (*p)["purchasePricePaise"].is_number_integer()) price = (*p)["purchasePricePaise"].get<int64_t>();
      it = saved.emplace(item, price).first;
    }
    if (!it->second) return std::nullopt;
    // The saved price is for a whole unit, hence the division by 1000, with 500 added to round. A
    // price of 250 paise for 1500 thousandths gives 375.
    return static_cast<int64_t>((static_cast<__int128>(*it->second) * millis + 500) / 1000);
  }
};

CostBook costBook(App& app, const std::string& shop, const std::string& upTo) {
  CostBook book;
  // Reads from the earliest date and not from the period's start, because goods sold in the period
  // may have been bought long before it.
  for (auto& b : gstret::datedRecords(app, shop, "purchaseBills", "0000-01-01", upTo)) {
    auto status = str(b, "status");
    if (status == "DRAFT" || status == "CANCELLED" || status == "VOID" || status == "WITHDRAWN") continue;
    auto day = str(b, "billDate").substr(0, 10);
    for (auto& l : arr(b, "lines")) {
      auto item = str(l, "productId");
      int64_t m = baseMillis(l);
      // Lines with no item cannot be matched to a sale, and a zero or negative quantity would
      // distort the average or its divisor.
      if (item.empty() || m <= 0) continue;
      book.byItem[item].push_back({day, m, num(l, "subtotalPaise")});
    }
  }
  for (auto& [_, buys] : book.byItem) std::stable_sort(buys.begin(), buys.end(), [](auto& a, auto& b) { return a.day < b.day; });
  return book;
}

json marginBps(int64_t profit, int64_t sales) {
  // No sales gives null, as there is nothing to divide by. The division drops the fraction: a
  // profit of 1 on sales of 3 gives 3333.
  return sales != 0 ? json(static_cast<int64_t>(static_cast<__int128>(profit) * 10000 / sales)) : json(nullptr);
}

}  // namespace

// Shared by the period reports here. A date that was given but cannot be read is an error, while
// one left out takes a default. If only an earlier month's to is given, from still defaults to the
// current month and the request fails as reversed.
ReportPeriod reportPeriodOf(Ctx& c) {
  auto today = c.app.todayIst();
  ReportPeriod p{istDayOf(c.query("from")), istDayOf(c.query("to"))};
  if (!c.query("from").empty() && p.from.empty()) throw ApiFail{400, "from must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "from"}}};
  if (!c.query("to").empty() && p.to.empty()) throw ApiFail{400, "to must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "to"}}};
  // Keeps the year and month with their dashes and appends the first day: 2025-07-18 gives
  // 2025-07-01.
  if (p.from.empty()) p.from = today.substr(0, 8) + "01";
  if (p.to.empty()) p.to = today;
  // Comparing as text gives date order because YYYY-MM-DD has fixed width with the largest part
  // first.
  if (p.to < p.from) throw ApiFail{400, "to is before from", "FIELD_VALUE", {{"field", "to"}}};
  return p;
}

json reportPeriodJson(const ReportPeriod& p) { return {{"from", p.from}, {"to", p.to}}; }

std::vector<json> saleReturnsOf(App& app, const std::string& shop, const std::string& from, const std::string& to) {
  std::vector<json> out;
  for (auto& n : app.listDocs("creditNotes", shop)) {
    auto day = gstret::noteDay(n);
    // Both end days are included. The record is moved into the result, so n must not be read after
    // this. turnoverOf and profitInsightOf apply the same status and day test.
    if (str(n, "status") == "ISSUED" && day >= from && day <= to) out.push_back(std::move(n));
  }
  return out;
}

// Adds totalPaise, whereas turnoverOf adds taxableAmountPaise for its returns, so the two figures
// are not interchangeable.
int64_t saleReturnsPaise(const std::vector<json>& notes) {
  int64_t sum = 0;
  for (auto& n : notes) sum += num(n, "totalPaise");
  return sum;
}

// Bill lines and returned lines both go through add, with opposite signs, into rows keyed by the
// chosen grouping. The rows are then sorted by profit and totalled.
json profitInsightOf(Ctx& c) {
  auto by = c.query("by", "item");
  if (by != "item" && by != "bill" && by != "party" && by != "category")
    throw ApiFail{400, "by must be item, bill, party or category", "FIELD_VALUE", {{"field", "by"}}};
  auto p = reportPeriodOf(c);
  if (by == "category" && c.app.listDocs("itemCategories", c.shopId).empty())
    return {{"period", reportPeriodJson(p)}, {"by", by}, {"available", false}, {"rows", json::array()},
            {"totals", {{"salesPaise", 0}, {"costPaise", 0}, {"profitPaise", 0}, {"marginBps", nullptr}}}, {"lines", {{"missing", 0}}}};
  // Built once up to the period's end; each line's own day then limits which purchases count, so a
  // purchase made after a sale does not change that sale's cost when an earlier one exists.
  auto book = costBook(c.app, c.shopId, p.to);
  struct Row { std::string label, sub; int64_t millis = 0, sales = 0, cost = 0, missing = 0; };
  std::map<std::string, Row> rows;
  int64_t missing = 0;
  auto itemName = [&](const std::string& id, const json& l) {
    // Prefers the name on the item's record, so a renamed item shows its present name; the name on
    // the line serves when the record is gone.
    auto d = c.app.shopDocRef("products", c.shopId, id);
    return d ? d->value("name", std::string("(no name)")) : str(l, "name").empty() ? std::string("(removed item)") : str(l, "name");
  };
  // sign 1 for a bill's line, -1 for a returned line
  auto add = [&](const json& bill, const std::string& billId, const json& l, const std::string& day, int sign) {
    auto item = str(l, "productId");
    int64_t m = baseMillis(l);
    std::optional<int64_t> cost = item.empty() ? std::nullopt : book.cost(c.app, c.shopId, item, day, m);
    std::string key, label, sub;
    // Lines typed in without an item are grouped by name, and the "line:" prefix keeps such names
    // apart from item ids.
    if (by == "item") { key = item.empty() ? "line:" + str(l, "name") : item; label = item.empty() ? str(l, "name") : itemName(item, l); }
    else if (by == "bill") { key = billId; label = str(bill, "invoiceNumber"); sub = str(obj(bill, "buyerSnapshot"), "displayName"); }
    else if (by == "party") { key = str(bill, "contactId"); label = str(obj(bill, "buyerSnapshot"), "displayName"); if (label.empty()) label = "Walk-in customer"; }
    else {
      auto prod = item.empty() ? nullptr : c.app.shopDocRef("products", c.shopId, item);
      // Lines with no item, no item record or no category share the empty key and appear together
      // as "No category".
      key = prod ? textOr(*prod, "categoryId") : "";
      auto cat = key.empty() ? nullptr : c.app.shopDocRef("itemCategories", c.shopId, key);
      label = cat ? textOr(*cat, "name", "(no name)") : "No category";
    }
    auto& r = rows[key];
    if (r.label.empty()) { r.label = label; r.sub = sub; }
    r.millis += sign * m;
    r.sales += sign * num(l, "taxableAmountPaise");
    // A returned line gives back cost at the average for the note's day, which may differ from
    // that of the sale. A sold line with no known cost adds nothing here, so its whole sale value
    // shows as profit; the missing count tells the reader how many such lines there are.
    if (cost) r.cost += sign * *cost;
    else if (sign > 0) { ++r.missing; ++missing; }
  };
  for (auto& inv : gstret::datedRecords(c.app, c.shopId, "invoices", p.from, p.to)) {
    if (!gstret::countedBill(inv)) continue;
    auto day = istDayOf(str(inv, "invoiceDate"));
    if (day < p.from || day > p.to) continue;
    for (auto& l : arr(inv, "lines")) add(inv, str(inv, "id"), l, day, 1);
  }
  for (auto& n : c.app.listDocs("creditNotes", c.shopId)) {
    auto day = gstret::noteDay(n);
    if (str(n, "status") != "ISSUED" || day < p.from || day > p.to) continue;
    auto billId = str(n, "originalInvoiceId");
    auto bill = c.app.shopDocRef("invoices", c.shopId, billId);
    // If the original bill cannot be found, an empty object stands in, so the return is still
    // subtracted under the bill id the note holds.
    json b = bill ? *bill : json::object();
    for (auto& l : arr(n, "lines")) {
      // A note past its deadline credits the bill's taxable value alone.
      json line = l;
      auto share = obj(l, "shareOfBill");
      if (!share.empty()) line["taxableAmountPaise"] = num(share, "taxableAmountPaise");
      add(b, billId, line, day, -1);
    }
  }
  std::vector<std::pair<std::string, Row>> sorted(rows.begin(), rows.end());
  std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) {
    int64_t pa = a.second.sales - a.second.cost, pb = b.second.sales - b.second.cost;
    // Equal profits fall back to the key, which is unique in the map, so the order is the same on
    // each run.
    return pa != pb ? pa > pb : a.first < b.first;
  });
  json out = json::array();
  int64_t sales = 0, cost = 0;
  for (auto& [key, r] : sorted) {
    sales += r.sales; cost += r.cost;
    // Skips instead of leaving the loop, because the totals above must cover the rows beyond the
    // first 500 too.
    if (out.size() >= 500) continue;
    json row = {{"key", key}, {"label", r.label}, {"salesPaise", r.sales}, {"costPaise", r.cost}, {"profitPaise", r.sales - r.cost},
                {"missingCostLines", r.missing}};
    row["marginBps"] = marginBps(r.sales - r.cost, r.sales);
    if (!r.sub.empty()) row["sub"] = r.sub;
    // Quantity is given only by item, since other groupings can add up different units.
    if (by == "item") row["quantity"] = bill::qtyText(r.millis);
    out.push_back(row);
  }
  json totals = {{"salesPaise", sales}, {"costPaise", cost}, {"profitPaise", sales - cost}};
  totals["marginBps"] = marginBps(sales - cost, sales);
  return {{"period", reportPeriodJson(p)}, {"by", by}, {"available", true}, {"totals", totals}, {"lines", {{"missing", missing}}},
          {"rows", out}, {"truncated", sorted.size() > 500}};
}

void registerTradeReports(App& app);

void registerReportRuns(App& app) {
  app.route("GET", "/billing-reports/gstr-1", [](Ctx& c) { return gstr1Of(c.app, c.shopId, reportPeriodOf(c)); }, {true, "gst.read"});
  app.route("GET", "/billing-reports/gstr-3b", [](Ctx& c) { return gstr3bOf(c.app, c.shopId, reportPeriodOf(c)); }, {true, "gst.read"});
  app.route("GET", "/billing-reports/turnover-cash", [](Ctx& c) { return turnoverOf(c.app, c.shopId, reportPeriodOf(c)); }, {true, "reports.read"});
  app.route("GET", "/bank-accounts/cash-sheet", [](Ctx& c) {
    auto day = c.query("day", c.app.todayIst());
    // Requiring istDayOf to return the same text rejects a value it would alter, such as a full
    // timestamp, because the day goes into the queries as it was given.
    if (day.size() != 10 || istDayOf(day) != day) throw ApiFail{400, "day must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "day"}}};
    return cashSheetOf(c.app, c.shopId, day);
  }, {true, "banking.read"});
  app.route("GET", "/insights/profit", [](Ctx& c) { return profitInsightOf(c); }, {true, "reports.read"});
  registerTradeReports(app);
  keepStockTotals(app);
}

}  // namespace dc
