// Job-work challans: the return limits by kind of goods, 50 sent with 45 back and 3 lost leaving 2
// out in stock, on the page and in the ITC-04 tables (values shared out by hand), the due day moved
// only by the owner, sales from an undeclared place refused, and cancelling putting the stock back.
#include "family_jobchallans.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Checks the limits and periods against tables worked out by hand, then drives the routes as a
// client would and reads back the challan, the stock, ITC-04, the CSV and the PDF. The tests share
// one server and its challans, so they compare with figures taken beforehand or pick out rows by
// challan number. Days are counted from the app's own today, so the tests do not go stale.
TEST(JobChallanDays, LimitsAndPeriodsByHand) {
  struct Case { const char* kind; const char* sent; const char* due; };
  // From 2025-02-28 three years lead to 2028-02-28, although 2028 has a 29th: a day is only ever
  // pulled back to fit. 30 February is no day, so it gets no limit.
  const Case cases[] = {
      {"INPUTS", "2026-11-14", "2027-11-14"}, {"CAPITAL", "2026-11-14", "2029-11-14"}, {"TOOLS", "2026-11-14", ""},
      {"INPUTS", "2024-02-29", "2025-02-28"},  // no 29 February in 2025
      {"CAPITAL", "2025-02-28", "2028-02-28"}, {"INPUTS", "2026-02-30", ""},
  };
  for (auto& k : cases) EXPECT_EQ(jobchallans::returnLimit(k.kind, k.sent), k.due) << k.kind << " " << k.sent;

  struct Span { const char* fy; const char* period; bool ok; const char* from; const char* to; const char* due; };
  // 2099-00 passes because the second part wraps round at the century. 2026-28 fails as the years
  // do not follow each other, and 26-27 fails on its length.
  const Span spans[] = {
      {"2026-27", "H1", true, "2026-04-01", "2026-09-30", "2026-10-25"}, {"2026-27", "H2", true, "2026-10-01", "2027-03-31", "2027-04-25"},
      {"2026-27", "YEAR", true, "2026-04-01", "2027-03-31", "2027-04-25"}, {"2099-00", "H1", true, "2099-04-01", "2099-09-30", "2099-10-25"},
      {"2026-28", "H1", false, "", "", ""}, {"2026-27", "Q1", false, "", "", ""}, {"26-27", "H1", false, "", "", ""},
  };
  for (auto& s : spans) {
    std::string from, to, due;
    ASSERT_EQ(jobchallans::itc04Span(s.fy, s.period, from, to, due), s.ok) << s.fy << " " << s.period;
    // The three days are compared only for a period that reads, as itc04Span leaves them untouched
    // otherwise.
    if (s.ok) {
      EXPECT_EQ(from + " " + to + " " + due, std::string(s.from) + " " + s.to + " " + s.due);
    }
  }
  // There and back across the end of February: 2027 is no leap year, so the day before 1 March is
  // the 28th.
  EXPECT_EQ(jobchallans::dayOfNumber(*jobchallans::dayNumber("2027-03-01") - 1), "2027-02-28");
}

// The helpers build requests that are valid as they stand, so each test states only what it
// changes.
class JobChallans : public Devcloud {
 protected:
  // Asks the app and not the clock of the machine, so the test and the server agree on the day in
  // India.
  static std::string today() { return cloud->app().todayIst(); }
  static std::string daysAgo(int n) { return jobchallans::dayOfNumber(*jobchallans::dayNumber(today()) - n); }
  // Same April rule as the challan numbers, but in the long form that the ITC-04 query takes:
  // "2026-27".
  static std::string fyNow() {
    auto d = today();
    int y = std::stoi(d.substr(0, 4)), start = std::stoi(d.substr(5, 2)) >= 4 ? y : y - 1;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%d-%02d", start, (start + 1) % 100);
    return buf;
  }
  // Reads the row past the routes, so it takes the app's lock itself. The figure is in
  // thousandths, so 50 kg is 50'000; an item with no row counts as 0.
  static int64_t onHand(const std::string& product) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto inv = cloud->app().getShopDoc("inventory", "biz_ganesh", "inv_" + product);
    return inv ? inv->value("onHandMillis", int64_t(0)) : 0;
  }
  // 50 kg of sugar worth Rs 2,000, sent today. merge_patch replaces single fields, but an array in
  // the patch takes the place of the whole one.
  static json challan(json patch = json::object()) {
    json b = {{"direction", "OUT"}, {"contactId", "ct_shah"}, {"goodsKind", "INPUTS"}, {"process", "Cleaning"}, {"sentOn", today()},
              {"lines", {{{"productId", "pr_sugar"}, {"description", "Sugar"}, {"hsn", "1701"}, {"unit", "KGS"}, {"quantity", "50"}, {"valuePaise", 200000}}}}};
    b.merge_patch(patch);
    return b;
  }
  // Always takes the challan's first line and today. The status is not checked here, so callers
  // must prove the effect by what they read afterwards.
  static json entry(const json& c, const char* kind, const char* qty, const std::string& token = owner) {
    return send("POST", "/manufacturing/jobwork/" + c["id"].get<std::string>() + "/entries",
                {{"lineId", c["lines"][0]["id"]}, {"kind", kind}, {"quantity", qty}, {"returnedOn", today()}}, token).body;
  }
  static json get(const std::string& id) { return ok("GET", "/manufacturing/jobwork/" + id); }
  // Asks for the whole year so that a challan sent today is in it whichever half is running.
  static json itc04() { return ok("GET", "/manufacturing/jobwork/itc04?fy=" + fyNow() + "&period=YEAR"); }
  // The rows of one challan in an ITC-04 table: the suite's server keeps every test's challans.
  static std::vector<json> rowsOf(const json& data, const char* table, const json& number) {
    std::vector<json> out;
    for (auto& r : data[table])
      if (r["challanNumber"] == number) out.push_back(r);
    return out;
  }
  // Without a GSTIN the party counts as unregistered. The state is what decides whether an e-way
  // bill is needed.
  static std::string worker(const std::string& name, const char* state = "24", const char* gstin = nullptr) {
    json b = {{"displayName", name}, {"type", "VENDOR"}, {"stateCode", state}};
    if (gstin) b["gstin"] = gstin;
    return ok("POST", "/contacts", b)["id"].get<std::string>();
  }
};

TEST_F(JobChallans, FiftyOutFortyFiveBackThreeLostLeavesTwoOutInStockAndInTheItc04) {
  auto before = onHand("pr_sugar");
  // The totals run over every challan of the shop, so only their change can be checked.
  auto totalsBefore = itc04()["totals"];
  auto id = ok("POST", "/manufacturing/jobwork", challan())["id"].get<std::string>();
  EXPECT_EQ(onHand("pr_sugar"), before - 50'000) << "the goods left stock";
  auto c = get(id);
  auto number = c["number"];
  EXPECT_EQ(c["dueOn"], jobchallans::yearsLater(today(), 1));
  EXPECT_EQ(c["ewayNeeded"], false) << "the job worker is in the shop's state";
  EXPECT_EQ(c["workerUnregistered"], false);

  auto path = "/manufacturing/jobwork/" + id + "/entries";
  // The refused 45 must leave no trace: had it been counted, the next 45 would be more than the 5
  // left.
  EXPECT_EQ(send("POST", path, {{"lineId", c["lines"][0]["id"]}, {"kind", "RETURNED"}, {"quantity", "45"}, {"returnedOn", today()}}, staff).status, 403)
      << "moving stock needs the stock box, which counter staff lack";
  entry(c, "RETURNED", "45");
  entry(c, "WASTE", "3");
  // 50 left and 45 came back, so stock is 5 below the start; the 3 lost were taken off when the
  // goods were sent.
  EXPECT_EQ(onHand("pr_sugar"), before - 5'000) << "what came back is in stock again; what was lost is not";
  c = get(id);
  auto l = c["lines"][0];
  EXPECT_EQ(l["returned"].get<std::string>() + " " + l["waste"].get<std::string>() + " " + l["sold"].get<std::string>() + " " + l["left"].get<std::string>(),
            "45 3 0 2");
  EXPECT_EQ(c["status"], "OPEN");
  bool listed = false;
  auto open = ok("GET", "/manufacturing/jobwork?status=OPEN");
  for (auto& row : open["items"])
    if (row["id"] == id) listed = row["stillOut"] == "2";
  EXPECT_TRUE(listed) << "the open list says 2 are still out";

  // 2 of 50 still out carry 2/50 of Rs 2,000: Rs 80; 45 back carry Rs 1,800.
  auto data = itc04();
  auto sent = rowsOf(data, "table4Sent", number), back = rowsOf(data, "table5aReceivedBack", number), left = rowsOf(data, "notBackAtPeriodEnd", number);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["quantity"], "50");
  // One row for the 45 back and one for the 3 lost, in the order they were entered; both belong to
  // table 5A.
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0]["lossOrWaste"], false);
  EXPECT_EQ(back[0]["valuePaise"], 180000);
  EXPECT_EQ(back[1]["lossOrWaste"], true);
  EXPECT_EQ(back[1]["quantity"], "3");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["quantity"], "2");
  // The goods not back are 2 of 50, so 200000 x 2 / 50 = 8000 paise.
  EXPECT_EQ(data["totals"]["sentValuePaise"].get<int64_t>() - totalsBefore["sentValuePaise"].get<int64_t>(), 200000);
  EXPECT_EQ(data["totals"]["notBackValuePaise"].get<int64_t>() - totalsBefore["notBackValuePaise"].get<int64_t>(), 8000);

  auto csv = send("GET", "/manufacturing/jobwork/itc04/csv?fy=" + fyNow() + "&period=YEAR");
  ASSERT_EQ(csv.status, 200);
  EXPECT_NE(csv.raw.find("5A," + number.get<std::string>() + ","), std::string::npos) << csv.raw;
  // The row of the lost goods: loss marked Yes, then HSN, unit and the quantity 3.
  EXPECT_NE(csv.raw.find(",Yes,1701,KGS,3,"), std::string::npos) << csv.raw;
  EXPECT_NE(csv.raw.find("Not back," + number.get<std::string>() + ","), std::string::npos);
  auto pdf = send("GET", "/manufacturing/jobwork/" + id + "/pdf");
  ASSERT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.raw.rfind("%PDF", 0), 0u);

  // The last 2: a thousandth more is refused; exactly what is left closes the challan; undone, it opens.
  EXPECT_EQ(send("POST", path, {{"lineId", l["id"]}, {"kind", "RETURNED"}, {"quantity", "2.001"}, {"returnedOn", today()}}).status, 400);
  entry(c, "RETURNED", "2");
  c = get(id);
  EXPECT_EQ(c["status"], "CLOSED");
  // All is accounted for, but stock stays 3 below the start for what was lost.
  EXPECT_EQ(onHand("pr_sugar"), before - 3'000);
  // The third entry is the 2 just returned: the refused ones before it were not stored. Voiding it
  // takes those 2 out of stock again.
  ok("POST", path + "/" + c["entries"][2]["id"].get<std::string>() + "/void", {{"reason", "Counted twice"}});
  c = get(id);
  EXPECT_EQ(c["status"], "OPEN");
  EXPECT_EQ(c["lines"][0]["left"], "2");
  EXPECT_EQ(onHand("pr_sugar"), before - 5'000);
  EXPECT_EQ(send("POST", path, {{"lineId", l["id"]}, {"kind", "RETURNED"}, {"quantity", "1"}, {"returnedOn", daysAgo(1)}}).status, 400)
      << "not before the challan's day";
}

TEST_F(JobChallans, DueDaysOverdueAndTheOwnersMove) {
  auto countsBefore = ok("GET", "/manufacturing/jobwork");
  // The limit of one year ended 34 or 35 days ago, depending on a leap day.
  auto oldId = ok("POST", "/manufacturing/jobwork", challan({{"sentOn", daysAgo(400)}, {"goodsKind", "INPUTS"}}))["id"].get<std::string>();
  // 15 or 16 days are left, within the 30 that count as soon.
  auto soonId = ok("POST", "/manufacturing/jobwork", challan({{"sentOn", daysAgo(350)}}))["id"].get<std::string>();
  // About eleven years out, yet tools have no limit and so cannot be late.
  auto toolsId = ok("POST", "/manufacturing/jobwork", challan({{"sentOn", daysAgo(4000)}, {"goodsKind", "TOOLS"}}))["id"].get<std::string>();
  // Just as old as the first, but capital goods have three years.
  auto capId = ok("POST", "/manufacturing/jobwork", challan({{"sentOn", daysAgo(400)}, {"goodsKind", "CAPITAL"}}))["id"].get<std::string>();

  auto old = get(oldId);
  EXPECT_EQ(old["overdue"], true);
  EXPECT_EQ(old["daysLeft"], *jobchallans::dayNumber(jobchallans::yearsLater(daysAgo(400), 1)) - *jobchallans::dayNumber(today()));
  EXPECT_TRUE(old["deemedSupply"].is_object());
  auto soon = get(soonId);
  EXPECT_EQ(soon["overdue"], false);
  EXPECT_EQ(soon["dueSoon"], true);
  auto tools = get(toolsId);
  EXPECT_TRUE(tools["dueOn"].is_null());
  EXPECT_EQ(tools["overdue"], false);
  EXPECT_EQ(get(capId)["overdue"], false);
  auto list = ok("GET", "/manufacturing/jobwork");
  EXPECT_EQ(list["overdueCount"].get<int>() - countsBefore["overdueCount"].get<int>(), 1);
  EXPECT_EQ(list["dueSoonCount"].get<int>() - countsBefore["dueSoonCount"].get<int>(), 1);

  // Only the old challan is past its limit by now: the review note counts it alone.
  auto data = itc04();
  ASSERT_TRUE(data["reviewNote"].is_string());
  // The note counts over the whole shop, so this needs no other test to leave goods out past their
  // limit.
  EXPECT_EQ(data["reviewNote"].get<std::string>().rfind("1 challan's goods", 0), 0u) << data["reviewNote"];

  auto path = "/manufacturing/jobwork/" + oldId + "/extend";
  auto later = jobchallans::yearsLater(today(), 1);
  EXPECT_EQ(send("POST", path, {{"newDueOn", later}, {"reason", "Commissioner's order 12/2026"}}, staff).status, 403);
  // The day the goods were sent lies a year before the day now due, and a due day cannot move
  // back.
  EXPECT_EQ(send("POST", path, {{"newDueOn", daysAgo(400)}, {"reason", "Too early"}}).status, 400);
  EXPECT_EQ(send("POST", path, {{"newDueOn", later}, {"reason", ""}}).status, 400);
  ok("POST", path, {{"newDueOn", later}, {"reason", "Commissioner's order 12/2026"}});
  old = get(oldId);
  EXPECT_EQ(old["dueOn"], later);
  EXPECT_EQ(old["extendedTo"], later);
  EXPECT_EQ(old["extendReason"], "Commissioner's order 12/2026");
  // The new day takes the place of the old limit, so the challan is no longer late and the note on
  // deemed supply goes too.
  EXPECT_EQ(old["overdue"], false);
  EXPECT_TRUE(old["deemedSupply"].is_null());
  EXPECT_EQ(send("POST", "/manufacturing/jobwork/" + toolsId + "/extend", {{"newDueOn", later}, {"reason", "x"}}).status, 409) << "no limit to move";
}

TEST_F(JobChallans, SalesFromADeclaredPlaceGoodsOfOwnersAndCancelling) {
  // A name with a leading = tests the CSV, no GSTIN makes the worker unregistered, and the other
  // state calls for an e-way bill.
  auto id = ok("POST", "/manufacturing/jobwork", challan({{"contactId", worker("=Ravi Plating", "27")}}))["id"].get<std::string>();
  auto c = get(id);
  auto number = c["number"];
  EXPECT_EQ(c["workerUnregistered"], true);
  EXPECT_EQ(c["ewayNeeded"], true) << "the worker is in another state";
  // The challan warns about an undeclared place; declaring it clears the warning.
  ok("POST", "/manufacturing/jobwork/" + id + "/declare-place");
  EXPECT_EQ(get(id)["declaredPlace"], true);
  entry(c, "SOLD", "1");
  ASSERT_EQ(rowsOf(itc04(), "table5cSuppliedFromJobWorker", number).size(), 1u);
  auto csv = send("GET", "/manufacturing/jobwork/itc04/csv?fy=" + fyNow() + "&period=YEAR").raw;
  EXPECT_NE(csv.find(",'=Ravi Plating,"), std::string::npos) << "a name cannot become a formula";

  // Cancelled only once every entry is; the stock comes back.
  auto before = onHand("pr_sugar");
  // Refused while the sale still counts.
  EXPECT_EQ(send("POST", "/manufacturing/jobwork/" + id + "/cancel", {{"reason", "Wrong worker"}}).status, 409);
  c = get(id);
  ok("POST", "/manufacturing/jobwork/" + id + "/entries/" + c["entries"][0]["id"].get<std::string>() + "/void", {{"reason", "Entered by mistake"}});
  ok("POST", "/manufacturing/jobwork/" + id + "/cancel", {{"reason", "Wrong worker"}});
  EXPECT_EQ(onHand("pr_sugar"), before + 50'000);
  EXPECT_EQ(get(id)["status"], "CANCELLED");
  EXPECT_EQ(rowsOf(itc04(), "table4Sent", number).size(), 0u) << "a cancelled challan is in no table";

  // Goods of an owner: no item, no sale, no stock move.
  auto stock = onHand("pr_sugar");
  // The line still names the shop's sugar from the default challan, which is what the first post
  // is refused for; the second leaves it out.
  json in = challan({{"direction", "IN"}, {"contactId", "ct_mehta"}});
  EXPECT_EQ(send("POST", "/manufacturing/jobwork", in).status, 400) << "an owner's goods are not the shop's items";
  in["lines"][0].erase("productId");
  auto inId = ok("POST", "/manufacturing/jobwork", in)["id"].get<std::string>();
  EXPECT_EQ(onHand("pr_sugar"), stock);
  auto ic = get(inId);
  EXPECT_EQ(send("POST", "/manufacturing/jobwork/" + inId + "/entries", {{"lineId", ic["lines"][0]["id"]}, {"kind", "SOLD"}, {"quantity", "1"}, {"returnedOn", today()}}).status, 400);
  // Giving back all 50 closes the challan as it would for goods sent out, but moves no stock.
  entry(ic, "RETURNED", "50");
  EXPECT_EQ(get(inId)["status"], "CLOSED");
  EXPECT_EQ(onHand("pr_sugar"), stock);
  EXPECT_EQ(rowsOf(itc04(), "table5aReceivedBack", ic["number"]).size(), 0u) << "ITC-04 is the principal's";

  // Checks of a new challan.
  EXPECT_EQ(send("POST", "/manufacturing/jobwork", challan({{"ewayBillNumber", "12345"}})).status, 400);
  EXPECT_EQ(send("POST", "/manufacturing/jobwork", challan({{"sentOn", jobchallans::dayOfNumber(*jobchallans::dayNumber(today()) + 1)}})).status, 400);
  json noDesc = challan();
  // One character is below the least of two for a description.
  noDesc["lines"][0]["description"] = "x";
  EXPECT_EQ(send("POST", "/manufacturing/jobwork", noDesc).status, 400);
}

}  // namespace
