// The financial statements, read from the ledger's totals by account and day (ledger.cpp): a
// statement reads a row per account and day, however many bills and payments the shop has.
// Profit and loss and the cash flow cover a period (the financial year to today unless asked);
// the balance sheet stands at a day. The cash flow is worked back from the profit and the change
// in every account other than cash and bank, so it ties out whenever the ledger balances.
#include <algorithm>
#include <map>

#include "financials.h"
#include "ledger.h"

namespace dc {

// Adds up the ledger's debits and credits by account for a span of days and arranges them as
// profit and loss, balance sheet, cash flow and trial balance. A route settles the period,
// sumsBetween makes one grouped query, and the builders walk the ledger's chart and take debit
// less credit for each account, turning the sign for income, liabilities and equity so that their
// usual balance shows as positive. The export takes the same JSON that the builders return and
// flattens it to rows for CSV or PDF. Days are YYYY-MM-DD text throughout, which sorts as dates
// do; they become numbers only to step from one day to another.
int64_t dayNumber(const std::string& day) {
  int y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2)), d = std::stoi(day.substr(8, 2));
  // January and February count with the year before, so a year runs from March and the leap day
  // falls at its very end, where it shifts no other month.
  y -= m <= 2;
  // The calendar repeats every 400 years, or 146097 days. The y - 399 makes the division round
  // down for negative years too.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Days since 1 March: the 153 and 5 give the 31 and 30 day pattern of the months, so 1 March is
  // 0 and 1 January is 306.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 moves the zero to 1970-01-01. For that day era is 4 and doe 135080, and 4 x 146097 +
  // 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The reverse of dayNumber, by the same years that start in March. For -1, era is 4, yoe 369 and
// doy 305, which gives mp 9 and d 31: 1969-12-31.
std::string dayOfNumber(int64_t z) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // Takes out the leap days passed so far before dividing by 365; without this the last days of a
  // year would slip into the next one.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400, doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp + (mp < 10 ? 3 : -9);
  // Room for the ten characters of a day and the closing zero.
  char out[11];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d));
  return out;
}

// Returns an empty text when the field was not given, leaving the default to the caller. Anything
// else must have ten characters and come back from istDayOf unchanged, because later code cuts the
// year, month and day out by position.
std::string queryDay(Ctx& c, const char* field) {
  auto v = c.query(field);
  if (v.empty()) return v;
  if (v.size() != 10 || istDayOf(v) != v)
    throw ApiFail{400, std::string(field) + " must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", field}}};
  return v;
}

namespace {

using Sums = std::map<std::string, LedgerSums>;

// Each account's debits and credits on the days from `from` to `to` (either "" for open).
Sums sumsBetween(App& app, const std::string& shop, const std::string& from, const std::string& to) {
  Sums out;
  // Both ends are included. Each end is bound twice, once to test whether it is open and once to
  // compare. Only accounts with rows in the span come back, so an account's absence from the map
  // means it had no entries, which the balance sheet and trial balance rely on.
  auto st = app.db().prepare(
      "SELECT account, SUM(debit), SUM(credit) FROM ledger_totals WHERE shop=? AND (?='' OR day>=?) AND (?='' OR day<=?) GROUP BY account");
  st.bindAll({shop, from, from, to, to});
  while (st.step()) out[st.text(0)] = {st.integer(1), st.integer(2)};
  return out;
}

// Positive is a debit balance and negative a credit balance. An account without entries gives 0.
int64_t debitOf(const Sums& s, const std::string& code) {
  auto it = s.find(code);
  return it == s.end() ? 0 : it->second.debit - it->second.credit;
}

// The caller passes the amount with its sign already turned for the side it is shown on.
json lineOf(const LedgerAccount& a, int64_t amount) {
  return {{"name", a.name}, {"code", a.code}, {"amountPaise", amount}, {"accountId", std::string("ac_") + a.code}};
}

// The year starts on 1 April: 2025-03-31 gives 2024-04-01, and 2025-04-01 gives itself.
std::string fyStart(const std::string& today) {
  int y = std::stoi(today.substr(0, 4)), m = std::stoi(today.substr(5, 2));
  return std::to_string(m >= 4 ? y : y - 1) + "-04-01";
}

// The same day a year before (29 February becomes the 28th).
std::string yearBefore(const std::string& day) {
  std::string out = std::to_string(std::stoi(day.substr(0, 4)) - 1) + day.substr(4);
  // No leap year check is needed, as the year before a leap year is never one itself: 2024-02-29
  // gives 2023-02-28.
  return out.substr(5) == "02-29" ? out.substr(0, 8) + "28" : out;
}

struct Period { std::string from, to; };

Period periodOf(Ctx& c) {
  auto from = queryDay(c, "from"), to = queryDay(c, "to");
  auto today = c.app.todayIst();
  // The end must be settled before the start, because the default start is the financial year of
  // the end and not of today. Asking only for to=2024-02-10 gives a period from 2023-04-01.
  if (to.empty()) to = today;
  if (from.empty()) from = fyStart(to);
  if (from > to) throw ApiFail{400, "from must not be after to", "FIELD_VALUE", {{"field", "from"}}};
  return {from, to};
}

// Purchases are kept out of expenses and expenseTotal so that gross profit can be struck before
// the expenses. moved adds debits and credits together, so an account whose entries cancel out
// still shows that there was activity.
struct ProfitFigures { json income, expenses; int64_t incomeTotal = 0, purchases = 0, expenseTotal = 0, moved = 0; };

ProfitFigures profitFigures(const Sums& s) {
  ProfitFigures f{json::array(), json::array()};
  for (auto& a : ledgerChart()) {
    int64_t dr = debitOf(s, a.code);
    if (a.kind == AccountKind::Income) {
      // Income sits on the credit side, so its debit less credit is negative: sales of 50000 have
      // dr = -50000 and are listed as 50000.
      f.income.push_back(lineOf(a, -dr));
      f.incomeTotal -= dr;
    } else if (a.kind == AccountKind::Expense) {
      // The continue also skips the count in moved, which is why profitLossOf asks about purchases
      // separately.
      if (std::string(a.code) == acct::PURCHASES) { f.purchases = dr; continue; }
      f.expenses.push_back(lineOf(a, dr));
      f.expenseTotal += dr;
    } else continue;
    auto it = s.find(a.code);
    if (it != s.end()) f.moved += it->second.debit + it->second.credit;
  }
  return f;
}

int64_t netOf(const ProfitFigures& f) { return f.incomeTotal - f.purchases - f.expenseTotal; }

// Half a basis point and more rounds away from zero.
int64_t marginBps(int64_t net, int64_t income) {
  // Without income there is nothing to divide by, so the margin is given as 0, even for a loss.
  if (income <= 0) return 0;
  // The product may not fit in 64 bits, so it is worked out in 128.
  __int128 n = static_cast<__int128>(net) * 10000;
  // Division cuts toward zero, so half the income is added with the sign of the net. A net of 1 on
  // an income of 20000 is half a point and gives 1; a net of -1 gives -1.
  __int128 q = (n >= 0 ? n + income / 2 : n - income / 2) / income;
  return static_cast<int64_t>(q);
}

}  // namespace

json profitLossOf(App& app, const std::string& shop, const std::string& from, const std::string& to, bool compare) {
  auto f = profitFigures(sumsBetween(app, shop, from, to));
  int64_t gross = f.incomeTotal - f.purchases, net = netOf(f);
  json out = {{"from", from}, {"to", to}, {"income", {{"lines", f.income}, {"totalPaise", f.incomeTotal}}},
              // The stand-in values no stock in its books: what was bought is the cost of what was sold.
              {"costOfGoodsSold", {{"purchasesPaise", f.purchases}, {"totalPaise", f.purchases}}},
              {"grossProfitPaise", gross}, {"expenses", {{"lines", f.expenses}, {"totalPaise", f.expenseTotal}}},
              {"netProfitPaise", net}, {"netMarginBps", marginBps(net, f.incomeTotal)}};
  if (compare) {
    std::string pf = yearBefore(from), pt = yearBefore(to);
    auto p = profitFigures(sumsBetween(app, shop, pf, pt));
    // The comparison is left out when the earlier period had nothing in it, so a reader sees no
    // comparison instead of a profit of zero.
    if (p.moved > 0 || p.purchases != 0) out["compare"] = {{"from", pf}, {"to", pt}, {"netProfitPaise", netOf(p)}};
  }
  return out;
}

json balanceSheetOf(App& app, const std::string& shop, const std::string& asOf) {
  // There is no start day: a balance is the sum of everything up to asOf.
  auto s = sumsBetween(app, shop, "", asOf);
  json assets = json::array(), liabilities = json::array(), equity = json::array();
  int64_t a = 0, l = 0, e = 0, profit = 0;
  for (auto& acc : ledgerChart()) {
    auto it = s.find(acc.code);
    int64_t dr = debitOf(s, acc.code);
    switch (acc.kind) {
      // An account with entries is listed even when they cancel to 0. One that has gone to the
      // other side, such as an overdrawn bank, stays in its section as a negative amount.
      case AccountKind::Asset: if (it != s.end()) { assets.push_back(lineOf(acc, dr)); a += dr; } break;
      case AccountKind::Liability: if (it != s.end()) { liabilities.push_back(lineOf(acc, -dr)); l -= dr; } break;
      case AccountKind::Equity: if (it != s.end()) { equity.push_back(lineOf(acc, -dr)); e -= dr; } break;
      // Subtracting debit less credit adds income and takes off expenses. This runs from the first
      // entry in the ledger, so it holds the profit of past years as well as this one.
      case AccountKind::Income: case AccountKind::Expense: profit -= dr; break;
    }
  }
  // What the income and expense accounts leave is the owner's, until it is taken out.
  equity.push_back({{"name", "Profit and loss account"}, {"code", "P&L"}, {"amountPaise", profit}});
  // Capital of 100000 paid in, a cash sale of 50000 and rent of 20000 paid give assets of 130000
  // against equity of 100000 and a profit of 30000, so the two sides agree.
  int64_t other = l + e + profit;
  return json{{"asOf", asOf}, {"assets", {{"lines", assets}, {"totalPaise", a}}}, {"liabilities", {{"lines", liabilities}, {"totalPaise", l}}},
              {"equity", {{"lines", equity}, {"totalPaise", e + profit}, {"profitPaise", profit}}}, {"balanced", a == other},
              {"totalAssetsPaise", a}, {"totalLiabilitiesAndEquityPaise", other}, {"differencePaise", a - other}};
}

json cashFlowOf(App& app, const std::string& shop, const std::string& from, const std::string& to) {
  auto moved = sumsBetween(app, shop, from, to);
  // Opening cash is what stood at the end of the day before the period: for 2025-04-01, all
  // entries up to 2025-03-31. The period's own first day must stay out or it would count twice.
  auto before = sumsBetween(app, shop, "", dayOfNumber(dayNumber(from) - 1));
  auto cashIn = [](const Sums& s) { return debitOf(s, acct::CASH) + debitOf(s, acct::BANK); };
  // Closing cash comes straight from the cash and bank accounts and not from the sections below,
  // which is what makes tiesOut a real check.
  int64_t opening = cashIn(before), closing = opening + cashIn(moved);
  // What each account's movement did to the cash: a rise in what the shop owns costs cash, a rise
  // in what it owes brings it in.
  auto effect = [&](std::initializer_list<const char*> codes) {
    // Customers owing 30000 more is a debit and gives -30000; suppliers being owed 20000 more is a
    // credit and gives 20000.
    int64_t v = 0;
    for (auto code : codes) v -= debitOf(moved, code);
    return v;
  };
  int64_t profit = 0;
  for (auto& a : ledgerChart())
    if (a.kind == AccountKind::Income || a.kind == AccountKind::Expense) profit -= debitOf(moved, a.code);
  struct Line { const char* key; const char* label; int64_t amount; };
  // Each account other than cash, bank, income and expense has to appear in exactly one of these
  // lists. One left out leaves its movement in differencePaise, and one named twice is counted
  // twice.
  std::vector<Line> operating = {
      {"netProfit", "Net profit", profit},
      {"customers", "Customers' dues", effect({acct::DEBTORS})},
      {"suppliers", "Owed to suppliers", effect({acct::CREDITORS})},
      {"taxes", "GST and taxes", effect({acct::INPUT_GST, acct::TDS_RECEIVABLE, acct::TCS_PAID, acct::GST_OUTPUT, acct::GST_REVERSE_CHARGE,
                                          acct::TDS_PAYABLE})},
      {"storeCredit", "Customer store credit", effect({acct::STORE_CREDIT})},
  };
  std::vector<Line> investing = {{"fixedAssets", "Furniture and fittings", effect({"1500"})}};
  // Money borrowed comes in here, and the principal of each repayment goes out; its interest is in the profit.
  std::vector<Line> financing = {{"capital", "Capital brought in", effect({acct::CAPITAL})},
                                 {"loans", "Loans taken", effect({acct::LOANS_TAKEN})}};
  json sections = json::array();
  int64_t net = 0;
  // Besides building its section, each call adds to net, so net is complete only after the last
  // call. The order of the calls is the order in the statement.
  auto section = [&](const char* key, const char* label, const std::vector<Line>& lines) {
    json ls = json::array();
    int64_t total = 0;
    for (auto& l : lines) {
      ls.push_back({{"key", l.key}, {"label", l.label}, {"amountPaise", l.amount}});
      total += l.amount;
    }
    net += total;
    sections.push_back({{"key", key}, {"label", label}, {"lines", ls}, {"totalPaise", total}});
  };
  section("operating", "Operating activities", operating);
  section("investing", "Investing activities", investing);
  section("financing", "Financing activities", financing);
  return json{{"from", from}, {"to", to}, {"openingCashPaise", opening}, {"sections", sections}, {"netChangePaise", net},
              {"closingCashPaise", closing}, {"tiesOut", opening + net == closing}, {"differencePaise", closing - opening - net}};
}

namespace {

// A statement as the report files take it: a title, a line under it, two columns and its rows.
json tableOfLines(const std::string& title, const std::string& subtitle, const std::vector<std::pair<std::string, json>>& rows) {
  json body = {{"title", title}, {"subtitle", subtitle},
               {"columns", {{{"label", "Particulars"}}, {{"label", "Amount"}, {"money", true}}}}, {"rows", json::array()}};
  // A null amount marks a heading row with no figure of its own.
  for (auto& [label, amount] : rows) body["rows"].push_back({label, amount});
  return body;
}

// The two leading spaces set the accounts in under their heading.
void addLines(std::vector<std::pair<std::string, json>>& rows, const json& lines) {
  for (auto& l : lines) rows.push_back({"  " + l.value("code", "") + " " + l.value("name", ""), l["amountPaise"]});
}

// The caller has already checked the report's name, so whatever is not one of the first three is
// taken as the trial balance. The balance sheet uses only the end of the period, and the trial
// balance uses today and neither end.
json reportTable(App& app, const std::string& shop, const std::string& report, const std::string& from, const std::string& to,
                 const std::string& today) {
  std::vector<std::pair<std::string, json>> rows;
  if (report == "profit-loss") {
    auto pl = profitLossOf(app, shop, from, to, false);
    rows.push_back({"Income", nullptr});
    addLines(rows, pl["income"]["lines"]);
    rows.push_back({"Total income", pl["income"]["totalPaise"]});
    rows.push_back({"Purchases", pl["costOfGoodsSold"]["totalPaise"]});
    rows.push_back({"Gross profit", pl["grossProfitPaise"]});
    rows.push_back({"Expenses", nullptr});
    addLines(rows, pl["expenses"]["lines"]);
    rows.push_back({"Total expenses", pl["expenses"]["totalPaise"]});
    rows.push_back({"Net profit", pl["netProfitPaise"]});
    return tableOfLines("Profit & Loss", from + " to " + to, rows);
  }
  if (report == "balance-sheet") {
    auto bs = balanceSheetOf(app, shop, to);
    for (auto [key, title] : {std::pair{"assets", "Assets"}, {"liabilities", "Liabilities"}, {"equity", "Equity"}}) {
      rows.push_back({title, nullptr});
      addLines(rows, bs[key]["lines"]);
      // The key doubles as the label, giving "Total assets" and so on.
      rows.push_back({std::string("Total ") + key, bs[key]["totalPaise"]});
    }
    return tableOfLines("Balance Sheet", "as at " + to, rows);
  }
  if (report == "cash-flow") {
    auto cf = cashFlowOf(app, shop, from, to);
    rows.push_back({"Cash and bank at the start", cf["openingCashPaise"]});
    for (auto& s : cf["sections"]) {
      rows.push_back({s["label"].get<std::string>(), nullptr});
      for (auto& l : s["lines"]) rows.push_back({"  " + l["label"].get<std::string>(), l["amountPaise"]});
      rows.push_back({"Net from " + s["label"].get<std::string>(), s["totalPaise"]});
    }
    rows.push_back({"Net change in cash", cf["netChangePaise"]});
    rows.push_back({"Cash and bank at the end", cf["closingCashPaise"]});
    return tableOfLines("Cash flow", from + " to " + to, rows);
  }
  // trial-balance
  json body = {{"title", "Trial balance"}, {"subtitle", "as at " + today},
               {"columns", {{{"label", "Code"}}, {{"label", "Account"}}, {{"label", "Debit"}, {"money", true}}, {{"label", "Credit"}, {"money", true}}}},
               {"rows", json::array()}};
  auto s = sumsBetween(app, shop, "", today);
  for (auto& a : ledgerChart()) {
    // Accounts without entries are skipped; one whose entries cancel stays, with 0 in both
    // columns.
    if (!s.count(a.code)) continue;
    int64_t net = debitOf(s, a.code);
    // The net goes in one column and 0 in the other: -500 shows as debit 0 and credit 500.
    body["rows"].push_back({a.code, a.name, std::max<int64_t>(net, 0), std::max<int64_t>(-net, 0)});
  }
  return body;
}

}  // namespace

void registerFinancials(App& app) {
  app.route("GET", "/accounting/reports/profit-loss", [](Ctx& c) {
    auto p = periodOf(c);
    // Only the exact text "true" asks for the comparison.
    return profitLossOf(c.app, c.shopId, p.from, p.to, c.query("compare") == "true");
  }, {true, "accounting.read"});

  app.route("GET", "/accounting/reports/cash-flow", [](Ctx& c) {
    auto p = periodOf(c);
    return cashFlowOf(c.app, c.shopId, p.from, p.to);
  }, {true, "accounting.read"});

  app.route("GET", "/accounting/reports/export", [](Ctx& c) {
    auto report = c.query("report"), format = c.query("format");
    static const std::vector<std::string> REPORTS = {"profit-loss", "balance-sheet", "cash-flow", "trial-balance"};
    if (std::find(REPORTS.begin(), REPORTS.end(), report) == REPORTS.end())
      throw ApiFail{400, "report must be profit-loss, balance-sheet, cash-flow or trial-balance", "FIELD_VALUE", {{"field", "report"}}};
    if (format != "csv" && format != "xlsx" && format != "pdf")
      throw ApiFail{400, "format must be csv, xlsx or pdf", "FIELD_VALUE", {{"field", "format"}}};
    // The period is read before the Excel refusal, so a bad day is answered with 400 even when
    // xlsx was asked for.
    auto p = periodOf(c);
    if (format == "xlsx") throw ApiFail{501, "Excel files are not made by the stand-in cloud. Choose CSV or PDF.", "NOT_MADE_HERE"};
    auto table = reportTable(c.app, c.shopId, report, p.from, p.to, c.app.todayIst());
    c.fileType = format == "csv" ? "text/csv; charset=utf-8" : "application/pdf";
    c.fileBody = format == "csv" ? reportTablesCsv({table}) : reportTablesPdf({table});
    // The file is named after the day it was made, not the period it covers, such as
    // profit-loss-2025-06-30.csv.
    c.headers["Content-Disposition"] = "attachment; filename=\"" + report + "-" + c.app.todayIst() + "." + format + "\"";
    // The content travels in fileBody, so there is no JSON to return.
    return json(nullptr);
  }, {true, "accounting.read"});
}

}  // namespace dc
