// The summary pages read totals kept as bills and payments are written: after a mixed day of
// writes each page answers what a plain recount of the records gives, and each kept table holds
// what a recount of its source rows gives.
#include "server_testkit.h"
#include "ledger.h"

using namespace dc;
using namespace dc_test;

namespace {

// Its own cloud, so the recount sees only this suite's records.
struct KeptTotals : Devcloud {
  using Devcloud::cloud, Devcloud::owner, Devcloud::draft, Devcloud::newContact;
  // Drafts a bill, posts it, issues it and returns the issued record, so callers can read its id
  // and total. A null day or dueDay leaves the field out of the request, and the server then
  // settles the date. Failures use EXPECT because googletest's ASSERT macros can only return from
  // void functions.
  static json issued(const std::string& contact, const char* day, const char* dueDay, json lines) {
    auto body = draft(contact, std::move(lines));
    if (day) body["invoiceDate"] = day;
    if (dueDay) body["dueDate"] = dueDay;
    auto made = cloud->post("/invoices", body, owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    auto r = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), owner);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data();
  }
  // Records a UPI payment and returns its id, so that the caller can cancel or allocate it later.
  // With a bill id, the whole amount goes to that bill in one allocation, so the bill must owe at
  // least this much or the expected 200 fails. A null time leaves receivedAt out.
  static std::string paid(const std::string& contact, int64_t paise, const char* at, const std::string& bill = "") {
    json body = {{"source", "UPI"}, {"amountPaise", paise}, {"contactId", contact}};
    if (at) body["receivedAt"] = at;
    auto p = cloud->post("/payments", body, owner);
    EXPECT_EQ(p.status, 201) << p.raw;
    std::string id = p.data()["id"];
    if (!bill.empty()) {
      EXPECT_EQ(cloud->post("/payments/" + id + "/allocate", {{"allocations", {{{"invoiceId", bill}, {"amountPaise", paise}}}}}, owner).status, 200);
    }
    return id;
  }
  static json get(const std::string& path) {
    auto r = cloud->call("GET", path, "", owner);
    EXPECT_EQ(r.status, 200) << path << " " << r.raw;
    return r.data();
  }
  // Rows of a query as text, for comparing one table with its recount.
  static std::vector<std::string> rows(const std::string& sql, int columns) {
    // The app's mutex is held from prepare to the last step, so nothing that takes the same lock
    // can write between two rows.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto st = cloud->app().db().prepare(sql);
    std::vector<std::string> out;
    while (st.step()) {
      std::string row;
      // NULL is spelled out so that it differs from an empty string, and each value ends in a bar
      // so that 1 and 23 do not read like 12 and 3: "1|23|" against "12|3|". The column count must
      // match the SELECT list.
      for (int i = 0; i < columns; ++i) row += (st.isNull(i) ? "null" : st.text(i)) + "|";
      out.push_back(row);
    }
    return out;
  }
};

// A mixed day: bills of several customers, days and due days; paid, part paid, cancelled, a draft,
// a credit note; payments on their own, one cancelled, one last month; a refused write.
void mixedDay(KeptTotals& t) {
  auto tea = [](const char* q) { return json::array({{{"productId", "pr_tea"}, {"quantity", q}}}); };
  // Two lines, one with a fractional quantity, so that totals kept in thousandths are tested on
  // more than whole units.
  json two = json::array({{{"productId", "pr_tea"}, {"quantity", "2"}}, {{"productId", "pr_sugar"}, {"quantity", "1.5"}}});
  std::string a = KeptTotals::newContact("Totals Asha")["id"], b = KeptTotals::newContact("Totals Bharat")["id"];
  KeptTotals::issued(a, "2026-10-01", "2026-10-15", tea("1"));                    // long overdue
  auto late = KeptTotals::issued(b, "2026-11-20", "2026-12-01", two);                 // overdue, part paid below
  auto current = KeptTotals::issued(a, nullptr, "2027-01-31", two);                   // today, not yet due
  auto settled = KeptTotals::issued(b, "2026-12-02", nullptr, tea("3"));              // paid in full below
  auto walkIn = KeptTotals::issued("ct_walkin", nullptr, nullptr, tea("2"));          // due today, not overdue
  auto dropped = KeptTotals::issued(a, "2026-12-05", "2026-12-10", tea("4"));         // cancelled below
  auto returned = KeptTotals::issued(b, "2026-12-06", "2026-12-09", tea("5"));        // a credit note below
  EXPECT_EQ(t.cloud->post("/invoices", KeptTotals::draft(a, tea("9")), t.owner).status, 201);  // a draft counts nowhere

  // Integer division rounds a third down, so the bill stays part paid and keeps a balance while
  // its due day is in the past.
  KeptTotals::paid(b, late["totalPaise"].get<int64_t>() / 3, nullptr, late["id"]);
  // 18:30 UTC plus 5:30 is midnight in India, so this payment belongs to 2026-12-04 although its
  // text says the 3rd. A total that cut the day from the text would put it on the wrong day.
  KeptTotals::paid(b, settled["totalPaise"], "2026-12-03T18:30:00Z", settled["id"]);  // the India day after
  KeptTotals::paid(a, 12345, "2026-11-15T10:00:00+05:30");                           // last month
  std::string cancelled = KeptTotals::paid(a, 5000, nullptr);
  EXPECT_EQ(t.cloud->post("/payments/" + cancelled + "/cancel", {{"reason", "Entered twice"}}, t.owner).status, 200);
  EXPECT_EQ(t.cloud->post("/invoices/" + dropped["id"].get<std::string>() + "/cancel", {{"reason", "Billed twice"}}, t.owner).status, 200);
  // Two of the five units on the bill's first line come back, so the bill stays issued and the
  // books gain lines that belong to a credit note.
  auto note = t.cloud->post("/credit-notes", {{"originalInvoiceId", returned["id"]}, {"reason", "Damaged"},
                                              {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"quantity", "2"}}}}}, t.owner);
  // The id is needed on the next line, so a failure stops here. ASSERT leaves this function only;
  // the calling test carries on.
  ASSERT_EQ(note.status, 201) << note.raw;
  EXPECT_EQ(t.cloud->post("/credit-notes/" + note.data()["id"].get<std::string>() + "/issue", json::object(), t.owner).status, 200);
  // Refused: more than the bill owes. Nothing of it may stay in the totals.
  std::string over = KeptTotals::paid(a, current["totalPaise"].get<int64_t>() * 5, nullptr);
  // Only the allocation is refused. The payment itself was recorded with a 201 and so still counts
  // as money collected, while the bill must owe what it did before.
  EXPECT_NE(t.cloud->post("/payments/" + over + "/allocate", {{"allocations", {{{"invoiceId", current["id"]}, {"amountPaise", current["totalPaise"].get<int64_t>() * 5}}}}}, t.owner).status, 200);
  (void)walkIn;
}

}  // namespace

TEST_F(KeptTotals, EverySummaryPageAnswersWhatARecountOfTheRecordsGives) {
  mixedDay(*this);
  const std::string shop = "biz_ganesh";
  std::string today, month;
  std::vector<json> bills, payments, products;
  {
    // The date and the three lists are read under one lock, so that the recount describes a single
    // moment.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    today = cloud->app().todayIst();
    bills = cloud->app().listDocs("invoices", shop);
    payments = cloud->app().listDocs("payments", shop);
    products = cloud->app().listDocs("products", shop);
  }
  // Keeps the year, month and second dash and puts day 01 after them: 2026-12-08 gives 2026-12-01.
  month = today.substr(0, 8) + "01";
  // The recount, bill by bill.
  int64_t receivable = 0, overdue = 0, current = 0, unpaid = 0, late = 0, partiesOverdue = 0;
  // Sets, because a customer with several open bills counts once on the summary page.
  std::set<std::string> owing, behind;
  std::map<std::string, std::pair<int64_t, int64_t>> perParty;  // overdue paise, bills
  // Returns the paise and number of issued bills in a period, both end days included. Bills
  // already paid count too, as this is what was billed and not what is owed. Days compare as text,
  // which works because they are written year first with fixed widths.
  auto billedIn = [&](const std::string& from, const std::string& to) {
    std::pair<int64_t, int64_t> out;
    for (auto& b : bills) {
      auto day = b.value("invoiceDate", "").substr(0, 10);
      if (b.value("status", "") == "ISSUED" && day >= from && day <= to) { out.first += b.value("totalPaise", int64_t(0)); ++out.second; }
    }
    return out;
  };
  for (auto& b : bills) {
    if (b.value("status", "") != "ISSUED") continue;
    int64_t due = b.value("balanceDuePaise", int64_t(0));
    if (due <= 0) continue;
    // The due date may be missing or null, so its type is checked before it is read as text;
    // reading null as a string would throw.
    std::string dueDay = b.value("dueDate", json()).is_string() ? b["dueDate"].get<std::string>().substr(0, 10) : "";
    // A bill without a due date is measured from its invoice date.
    std::string overdueDay = dueDay.empty() ? b.value("invoiceDate", "").substr(0, 10) : dueDay;
    std::string contact = b.value("contactId", "");
    ++unpaid;
    // Strictly earlier than today: a bill due today still counts as current, as the walk-in bill
    // does.
    if (overdueDay < today) { overdue += due; ++late; } else current += due;
    // The per-customer figures leave out bills with no contact, while the aging figures above
    // include them. That is why partiesOverdue is summed apart from overdue.
    if (!contact.empty()) {
      receivable += due;
      owing.insert(contact);
      if (overdueDay < today) { behind.insert(contact); partiesOverdue += due; perParty[contact].first += due; ++perParty[contact].second; }
    }
  }
  // Returns the money received inside the period, and then the money received in the prior month
  // outside it. Days are India days taken from the time of receipt, and cancelled payments count
  // in neither.
  auto collectedIn = [&](const std::string& from, const std::string& to, const std::string& priorMonth) {
    std::pair<int64_t, int64_t> out;
    for (auto& p : payments) {
      if (p.value("status", "") == "CANCELLED") continue;
      auto day = istDayOf(p.value("receivedAt", ""));
      if (day >= from && day <= to) out.first += p.value("amountPaise", int64_t(0));
      else if (day.substr(0, 7) == priorMonth) out.second += p.value("amountPaise", int64_t(0));
    }
    return out;
  };
  // Every ledger line read, summed by account (up to a day, or all).
  struct Line { std::string account, day; int64_t debit, credit; };
  std::vector<Line> lines;
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    // The column order must match the fields of Line, which is filled by position.
    auto st = cloud->app().db().prepare("SELECT account, day, debit, credit FROM ledger WHERE shop='biz_ganesh'");
    while (st.step()) lines.push_back({st.text(0), st.text(1), st.integer(2), st.integer(3)});
  }
  // Sums debits and credits by account up to and including a day; an empty day takes every line.
  // An account whose first line comes later has no entry, which the trial balance check below
  // relies on.
  auto ledgerUpTo = [&](const std::string& upTo) {
    std::map<std::string, std::pair<int64_t, int64_t>> out;  // debit, credit
    for (auto& l : lines)
      if (upTo.empty() || l.day <= upTo) { out[l.account].first += l.debit; out[l.account].second += l.credit; }
    return out;
  };
  auto ledger = ledgerUpTo("");
  // Debit less credit, so an asset account with money in it is positive. Looking up a code that
  // has no lines adds a zero entry to the map, and the map's size is compared further down.
  auto balance = [&](const char* code) { return ledger[code].first - ledger[code].second; };

  auto aging = get("/billing-reports/receivables-aging");
  EXPECT_EQ(aging, (json{{"overduePaise", overdue}, {"overdueCount", late}, {"currentPaise", current}}));
  // Guards against a hollow pass: if the fixture left nothing overdue, the page and the recount
  // could agree on zero.
  EXPECT_GT(overdue, 0);
  EXPECT_GT(current, 0);

  auto summary = get("/billing-reports/customer-summary");
  EXPECT_EQ(summary["receivablePaise"], receivable);
  EXPECT_EQ(summary["receivableCustomerCount"], owing.size());
  EXPECT_EQ(summary["overduePaise"], partiesOverdue);
  EXPECT_EQ(summary["overdueCustomerCount"], behind.size());

  // This month against last, and a period of its own against the month before it.
  struct Period { std::string query, from, to, prior; };
  // Works out the month before this one as text: 2026-12 gives 2026-11, and January gives month 12
  // of the year before. The zero is put back for months below 10.
  int y = std::stoi(today.substr(0, 4)), m = std::stoi(today.substr(5, 2)) - 1;
  if (m == 0) { m = 12; --y; }
  std::string prior = std::to_string(y) + (m < 10 ? "-0" : "-") + std::to_string(m);
  // The empty query must mean the first of this month up to today. The last period spans three
  // months but is still compared with the single month before its start, 2026-09.
  for (auto& p : {Period{"", month, today, prior}, Period{"?from=2026-11-01&to=2026-11-30", "2026-11-01", "2026-11-30", "2026-10"},
                  Period{"?from=2026-10-01&to=2026-12-31", "2026-10-01", "2026-12-31", "2026-09"}}) {
    auto d = get("/billing-reports/dashboard" + p.query);
    auto [invoiced, count] = billedIn(p.from, p.to);
    auto [collected, before] = collectedIn(p.from, p.to, p.prior);
    EXPECT_EQ(d["invoiced"]["currentPaise"], invoiced) << p.query;
    EXPECT_EQ(d["paymentStatus"]["totalCount"], count) << p.query;
    EXPECT_EQ(d["collected"]["currentPaise"], collected) << p.query;
    EXPECT_EQ(d["collected"]["priorPaise"], before) << p.query;
    // What is unpaid does not depend on the period asked for, so the same count and the same
    // debtors balance are expected in each round.
    EXPECT_EQ(d["unpaidInvoiceCount"], unpaid) << p.query;
    EXPECT_EQ(d["receivablePaise"], balance(acct::DEBTORS)) << p.query;
  }
  EXPECT_GT(collectedIn(month, today, prior).second, 0) << "the fixture pays something last month";

  json parties = json::object();
  auto all = get("/messaging/remind-all");
  // Each customer becomes a pair of overdue paise and bill count, keyed by contact id, so the
  // order in which the page lists customers does not matter.
  for (auto& p : all["parties"]) parties[p["contactId"].get<std::string>()] = {p["overduePaise"], p["invoiceCount"]};
  json expected = json::object();
  for (auto& [id, v] : perParty) expected[id] = {v.first, v.second};
  EXPECT_EQ(parties, expected);

  // Sales by category from every issued bill's lines.
  std::map<std::string, std::string> catOf;
  // Only active products that are not deleted carry a category. Sales of other products fall under
  // the empty key, together with products that have no category.
  for (auto& p : products)
    if (p.value("isActive", true) && p.value("deletedAt", json()).is_null())
      catOf[p["id"]] = p.value("categoryId", json()).is_string() ? p["categoryId"].get<std::string>() : "";
  // Empty dates ask for all time; the other two periods put the same bills into different ranges.
  for (auto [from, to] : {std::pair<std::string, std::string>{"", ""}, {"2026-12-01", "2026-12-31"}, {"2026-10-01", "2026-11-30"}}) {
    std::map<std::string, std::pair<int64_t, int64_t>> sold;  // thousandths, paise before tax
    for (auto& b : bills) {
      auto day = b.value("invoiceDate", "").substr(0, 10);
      if (b.value("status", "") != "ISSUED" || (!from.empty() && (day < from || day > to))) continue;
      for (auto& l : b["lines"]) {
        auto it = catOf.find(l.value("productId", ""));
        auto& s = sold[it == catOf.end() ? "" : it->second];
        // Quantities are text and are summed as whole thousandths, so "1.5" adds 1500 and no
        // rounding builds up.
        s.first += bill::parseQtyMillis(l.value("quantity", "0")).value_or(0);
        s.second += l.value("taxableAmountPaise", int64_t(0));
      }
    }
    auto page = get("/item-categories/summary" + (from.empty() ? std::string() : "?from=" + from + "&to=" + to));
    // Counts the rows with sales, since a page with no rows, or with zeros throughout, would pass
    // the loop without testing anything.
    int checked = 0;
    for (auto& row : page["rows"]) {
      std::string cat = row["categoryId"].is_string() ? row["categoryId"].get<std::string>() : "";
      EXPECT_EQ(row["salesPaise"], sold[cat].second) << cat << " " << from;
      EXPECT_EQ(row["soldQuantity"], bill::qtyText(sold[cat].first)) << cat << " " << from;
      checked += sold[cat].second != 0;
    }
    EXPECT_GT(checked, 0) << from;
  }

  // The books: every account's balance from its lines.
  auto ledgers = get("/accounting/ledgers");
  for (auto& a : ledgers["accounts"]) {
    auto& s = ledger[a["code"].get<std::string>()];
    EXPECT_EQ(a["debitPaise"], s.first) << a["code"];
    EXPECT_EQ(a["creditPaise"], s.second) << a["code"];
  }
  // The loop above adds a zero entry for a listed code without lines, so this count shows whether
  // an account that has lines is missing from the page.
  EXPECT_EQ(ledgers["accounts"].size(), ledger.size());
  auto money = get("/bank-accounts");
  EXPECT_EQ(money["totals"]["balancePaise"], balance(acct::CASH) + balance(acct::BANK));
  for (std::string asOf : {"", "2026-11-30", "2026-12-03"}) {
    auto upTo = ledgerUpTo(asOf);
    // Compared as objects keyed by account code, so row order is ignored but a missing or extra
    // account fails. An account whose debits and credits cancel out is still expected, with 0.
    json expectedRows = json::object(), gotRows = json::object();
    for (auto& [code, s] : upTo) expectedRows[code] = s.first - s.second;
    auto trial = get("/accounting/trial-balance" + (asOf.empty() ? "" : "?asOf=" + asOf));
    for (auto& r : trial["rows"])
      gotRows[r["code"].get<std::string>()] = r["debitPaise"].get<int64_t>() - r["creditPaise"].get<int64_t>();
    EXPECT_EQ(gotRows, expectedRows) << asOf;
  }
  // A code that the chart of accounts does not know gives a null pointer and is left out of the
  // assets.
  int64_t assets = 0;
  for (auto& [code, s] : ledger)
    if (ledgerAccount(code) && ledgerAccount(code)->kind == AccountKind::Asset) assets += s.first - s.second;
  EXPECT_EQ(get("/accounting/reports/balance-sheet")["totalAssetsPaise"], assets);
}

// Compares the tables themselves with grouped queries over their source rows, so a wrong row shows
// up even where a page's sum would hide it. Both queries of a pair must list the same columns in
// the same order and sort alike, since the rows are compared in sequence.
TEST_F(KeptTotals, EachKeptTableHoldsARecountOfItsRowsAfterAMixedDay) {
  mixedDay(*this);
  // For bills, the listing's category column holds the due day, and a blank one falls back to the
  // bill's own day. The two-argument max works row by row, so a negative balance counts as 0 and
  // does not reduce what others owe.
  EXPECT_EQ(rows("SELECT shop, contact, day, overdue, bills, total, owing, due FROM bill_totals ORDER BY 1,2,3,4", 8),
            rows("SELECT shop, coalesce(contact,''), substr(coalesce(day,''),1,10) d, CASE WHEN coalesce(category,'')='' THEN "
                 "substr(coalesce(day,''),1,10) ELSE category END o, COUNT(*), SUM(coalesce(amount,0)), SUM(coalesce(due,0)>0), "
                 "SUM(max(coalesce(due,0),0)) FROM listing WHERE kind='invoices' AND status='ISSUED' GROUP BY 1,2,3,4 ORDER BY 1,2,3,4", 8));
  EXPECT_EQ(rows("SELECT shop, day, n, amount FROM payment_totals ORDER BY 1,2", 4),
            rows("SELECT shop, coalesce(day,''), COUNT(*), SUM(coalesce(amount,0)) FROM listing WHERE kind='payments' AND "
                 "coalesce(status,'')<>'CANCELLED' GROUP BY 1,2 ORDER BY 1,2", 4));
  EXPECT_EQ(rows("SELECT shop, account, day, lines, debit, credit FROM ledger_totals ORDER BY 1,2,3", 6),
            rows("SELECT shop, account, day, COUNT(*), SUM(debit), SUM(credit) FROM ledger GROUP BY 1,2,3 ORDER BY 1,2,3", 6));
  // Rows at zero are dropped on both sides, so a kept row that has come back to zero does not
  // count as a difference from a recount that has no such row.
  EXPECT_EQ(rows("SELECT shop, day, product, millis, taxable FROM sales_totals WHERE millis<>0 OR taxable<>0 ORDER BY 1,2,3", 5),
            rows("SELECT shop, day, product, SUM(millis), SUM(taxable) FROM bill_sales GROUP BY 1,2,3 HAVING SUM(millis)<>0 OR SUM(taxable)<>0 ORDER BY 1,2,3", 5));
  // The bills' own lines, read again from every issued bill, are what the sales were kept from.
  int64_t lines = 0;
  {
    // One bill_sales row is expected for each line of an issued bill, so drafts and the cancelled
    // bill must have none. The bar in the expected text is the one rows() puts after each value.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    for (auto& b : cloud->app().listDocs("invoices", "biz_ganesh"))
      if (b.value("status", "") == "ISSUED") lines += static_cast<int64_t>(b["lines"].size());
  }
  EXPECT_EQ(rows("SELECT COUNT(*) FROM bill_sales WHERE shop='biz_ganesh'", 1), std::vector<std::string>{std::to_string(lines) + "|"});
  // Makes sure the comparisons above had customer bills with money owing to work on.
  EXPECT_FALSE(rows("SELECT 1 FROM bill_totals WHERE contact<>'' AND owing>0", 1).empty());
}

// A data file written before the totals were kept gets them, from its records, when it is opened.
TEST(KeptTotalsFile, AnOlderDataFileGetsItsTotalsWhenOpened) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/devcloud-totals-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  auto cfg = Cloud::config();
  cfg.dataPath = std::string(dir) + "/data.db";
  // Turns each table into one text, its rows sorted, so two openings of the same file can be
  // compared. An empty table gives NULL from group_concat, which becomes an empty string here.
  auto kept = [](Cloud& c) {
    std::vector<std::string> out;
    std::lock_guard<std::recursive_mutex> g(c.app().mu());
    for (auto sql : {"SELECT group_concat(x, ';') FROM (SELECT shop||'|'||contact||'|'||day||'|'||overdue||'|'||bills||'|'||total||'|'||owing||'|'||due AS x FROM bill_totals ORDER BY x)",
                     "SELECT group_concat(x, ';') FROM (SELECT shop||'|'||day||'|'||n||'|'||amount AS x FROM payment_totals ORDER BY x)",
                     "SELECT group_concat(x, ';') FROM (SELECT shop||'|'||account||'|'||day||'|'||lines||'|'||debit||'|'||credit AS x FROM ledger_totals ORDER BY x)",
                     "SELECT group_concat(x, ';') FROM (SELECT shop||'|'||day||'|'||product||'|'||millis||'|'||taxable AS x FROM sales_totals WHERE millis<>0 OR taxable<>0 ORDER BY x)"})
      out.push_back(c.app().db().oneText(sql, {}).value_or(""));
    return out;
  };
  std::vector<std::string> before;
  {
    // The inner block closes this cloud before the same file is opened again below.
    Cloud cloud(cfg);
    auto token = cloud.login(OWNER);
    for (auto [day, qty] : {std::pair{"2026-11-02", "2"}, {"2026-12-01", "1.5"}}) {
      auto made = cloud.post("/invoices", {{"contactId", "ct_mehta"}, {"invoiceDate", day}, {"lines", {{{"productId", "pr_tea"}, {"quantity", qty}}}}}, token);
      ASSERT_EQ(cloud.post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), token).status, 200);
    }
    ASSERT_EQ(cloud.post("/payments", {{"source", "UPI"}, {"amountPaise", 700}, {"contactId", "ct_mehta"}}, token).status, 201);
    before = kept(cloud);
    // Without this, tables that were empty both before and after would compare equal.
    for (auto& t : before) EXPECT_FALSE(t.empty());
    // Declared after the cloud, so the lock is released before the cloud and its mutex are
    // destroyed.
    std::lock_guard<std::recursive_mutex> g(cloud.app().mu());
    // Puts the file back to its earlier state: the kept tables are emptied, the payments' day and
    // amount in the listing are blanked, the listing's version is lowered, and the two marker rows
    // are removed. The next opening must notice this and rebuild from the records.
    cloud.app().db().exec("DELETE FROM bill_totals; DELETE FROM payment_totals; DELETE FROM ledger_totals; DELETE FROM bill_sales; "
                          "DELETE FROM sales_totals; UPDATE listing SET day=NULL, amount=NULL WHERE kind='payments'; "
                          "UPDATE meta SET v='3' WHERE k='listing'; DELETE FROM meta WHERE k IN ('ledger_totals', 'sales')");
  }
  {
    Cloud again(cfg);
    EXPECT_EQ(kept(again), before);
  }
  std::filesystem::remove_all(dir);
}
