// The GST portal family over real HTTP: the supplier-bill choices of a month's 2B and what they do
// to the credit, sending them, the lock once GSTR-3B is filed; the filing walk in the portal's order
// with every step out of order refused; the reverse-charge documents raised once each; the roles
// that may only look; and no portal user name or code left in the store.
#include "server_testkit.h"

#include <map>
#include <regex>

using namespace dc;
using namespace dc_test;

namespace {

// The shop id for the members rows whose role the last test changes and puts back.
const char* const SHOP = "biz_ganesh";

// Helpers for the tests below. They are static, so they work through the static server handle and
// owner session of the base fixture and keep no state in a test object.
class GstPortal : public Devcloud {
 protected:
  // The month before this India month: the one the demo 2B is seeded for.
  static std::string lastMonth() {
    // The day is text as YYYY-MM-DD, so the year and month are cut out by position. Stepping back
    // from January gives month 0, which becomes December of the year before: 2026-01-15 gives
    // "122025", in the MMYYYY form the routes take.
    auto today = cloud->app().todayIst();
    int y = std::stoi(today.substr(0, 4)), m = std::stoi(today.substr(5, 2)) - 1;
    if (m == 0) { m = 12; --y; }
    return (m < 10 ? "0" : "") + std::to_string(m) + std::to_string(y);
  }
  // The supplier's GSTIN and the invoice number together name one bill in an action request, so
  // these two fields of a listed row are sent back just as they came.
  static json item(const json& row) { return {{"supplierGstin", row["supplierGstin"]}, {"invoiceNumber", row["invoiceNumber"]}}; }
  // Each step as the app sends a write: under an Idempotency-Key of its own.
  static json step(const std::string& path, const json& body) {
    // The counter is static, so it runs on across tests and no two steps share a key; a repeated
    // key could be answered as a replay. The path is part of the key ("step-1/otp"), and the check
    // on the idem table further down depends on that to tell which steps left a record.
    static int n = 0;
    auto r = cloud->call("POST", "/gst-compliance/filing" + path, dumpJson(body), owner, {{"Idempotency-Key", "step-" + std::to_string(++n) + path}});
    // A step may answer 200 or 201. This is an EXPECT, so after a failure the test goes on and the
    // data is still returned.
    EXPECT_TRUE(r.status == 200 || r.status == 201) << path << " " << r.raw;
    return r.data();
  }
};

TEST_F(GstPortal, ChoicesOnTheMonthsSupplierBillsMoveTheCreditAndAreSentOnce) {
  auto period = lastMonth();
  // The starting state must have a 2B and at least three rows, because the test picks rows 0, 1
  // and 2 by position. The ASSERTs stop it before it indexes past a short list.
  auto month = ok("GET", "/gst-compliance/ims?period=" + period);
  ASSERT_EQ(month["imported"], true);
  ASSERT_GE(month["rows"].size(), 3u);
  // The sum is taken from the rows themselves, so the server's counted total is checked against an
  // independent figure and later serves as the base for the split.
  int64_t all = 0;
  for (auto& r : month["rows"]) {
    EXPECT_TRUE(r["action"].is_null());
    EXPECT_EQ(r["itcEffect"], "counted") << "a bill nobody acted on counts as accepted";
    all += r["itcPaise"].get<int64_t>();
  }
  EXPECT_EQ(month["totals"]["itcCountedPaise"], all);

  auto rows = month["rows"];
  // Two rows are rejected and a third is left pending, so each effect can be told apart. The reply
  // kept here is overwritten by the fresh read two lines on: the checks run against what was
  // stored, not what the write answered.
  auto after = ok("POST", "/gst-compliance/ims/actions", {{"period", period}, {"action", "REJECTED"}, {"items", {item(rows[0]), item(rows[1])}}});
  ok("POST", "/gst-compliance/ims/actions", {{"period", period}, {"action", "PENDING"}, {"items", {item(rows[2])}}});
  after = ok("GET", "/gst-compliance/ims?period=" + period);
  // The expected figures come from the rows as first read. Rejected credit is lost, pending credit
  // waits, and the counted total must be what remains, so the three parts add up to the first sum
  // again.
  int64_t lost = rows[0]["itcPaise"].get<int64_t>() + rows[1]["itcPaise"].get<int64_t>();
  int64_t waits = rows[2]["itcPaise"].get<int64_t>();
  EXPECT_EQ(after["rows"][0]["action"], "REJECTED");
  EXPECT_EQ(after["rows"][1]["itcEffect"], "lost");
  EXPECT_EQ(after["rows"][2]["itcEffect"], "deferred");
  EXPECT_EQ(after["totals"]["itcRejectedPaise"], lost);
  EXPECT_EQ(after["totals"]["itcDeferredPaise"], waits);
  EXPECT_EQ(after["totals"]["itcCountedPaise"], all - lost - waits);

  // Sent: the three acted on; a second send has nothing new; a changed choice goes again.
  EXPECT_EQ(ok("POST", "/gst-compliance/ims/push", {{"period", period}})["pushed"], 3);
  EXPECT_EQ(ok("POST", "/gst-compliance/ims/push", {{"period", period}})["pushed"], 0);
  after = ok("GET", "/gst-compliance/ims?period=" + period);
  EXPECT_TRUE(after["rows"][0]["pushedAt"].is_string());
  // Changing a bill that was already sent must clear its pushedAt. That puts this one row back in
  // the queue while the other two stay sent, so the next push counts exactly 1.
  ok("POST", "/gst-compliance/ims/actions", {{"period", period}, {"action", "ACCEPTED"}, {"items", {item(rows[0])}}});
  after = ok("GET", "/gst-compliance/ims?period=" + period);
  EXPECT_TRUE(after["rows"][0]["pushedAt"].is_null());
  EXPECT_EQ(ok("POST", "/gst-compliance/ims/push", {{"period", period}})["pushed"], 1);

  auto csv = ok("GET", "/gst-compliance/ims/export?period=" + period);
  EXPECT_EQ(csv["fileName"], "ims-" + period + ".csv");
  // The comma after the invoice number shows that the field ends there, so a longer number that
  // merely starts the same way would not pass.
  EXPECT_NE(csv["csv"].get<std::string>().find(rows[1]["invoiceNumber"].get<std::string>() + ","), std::string::npos);
}

TEST_F(GstPortal, AChoiceIsRefusedWhenItNamesNothingOfThe2bOrTheMonthHasNone) {
  auto period = lastMonth();
  auto rows = ok("GET", "/gst-compliance/ims?period=" + period)["rows"];
  // One bad request per row. Apart from the field named in the label the body is well formed, so
  // the code that comes back can be put down to that one fault.
  struct Case { const char* name; json body; int status; const char* code; };
  const Case cases[] = {
      {"unknown action", {{"period", period}, {"action", "MAYBE"}, {"items", {item(rows[0])}}}, 400, "FIELD_VALUE"},
      {"nothing ticked", {{"period", period}, {"action", "ACCEPTED"}, {"items", json::array()}}, 400, "FIELD_REQUIRED"},
      {"not in the 2B", {{"period", period}, {"action", "ACCEPTED"}, {"items", {{{"supplierGstin", "24AACFS7712J1Z6"}, {"invoiceNumber", "X-1"}}}}}, 422, "NOT_IN_2B"},
      {"a month without a 2B", {{"period", "042019"}, {"action", "ACCEPTED"}, {"items", {item(rows[0])}}}, 409, "NO_2B"},
      {"not a month", {{"period", "Q12026"}, {"action", "ACCEPTED"}, {"items", {item(rows[0])}}}, 400, "PERIOD_INVALID"},
  };
  for (auto& k : cases) {
    // Adds the case's name to a failure message, since the loop would otherwise report the same
    // source line for every row of the table.
    SCOPED_TRACE(k.name);
    auto r = send("POST", "/gst-compliance/ims/actions", k.body);
    EXPECT_EQ(r.status, k.status) << r.raw;
    EXPECT_EQ(r.code(), k.code);
  }
  // Reading a month without a 2B is a normal answer with imported false; it is acting on such a
  // month that is refused with NO_2B.
  EXPECT_EQ(ok("GET", "/gst-compliance/ims?period=042019")["imported"], false);
  for (auto& r : ok("GET", "/gst-compliance/ims?period=" + period)["rows"]) EXPECT_TRUE(r["action"].is_null()) << "nothing half-applied";
}

// The walk of the table, top to bottom; each step before its turn is refused and changes nothing.
TEST_F(GstPortal, FilingGoesStepByStepToAnArnAndRefusesEveryStepOutOfOrder) {
  auto period = lastMonth();
  // The shared body has no user name on purpose: it is first sent as it is to show the refusal,
  // and then copied with the name added.
  json p = {{"period", period}, {"returnType", "GSTR3B"}};
  // Reads the stage afresh from the server on every call, so it shows what a refused step left
  // behind.
  auto stageNow = [&] { return ok("GET", "/gst-compliance/filing?period=" + period + "&returnType=GSTR3B")["session"]["stage"]; };
  // For steps out of turn: the answer must be 409 with the given code. It uses send and not step,
  // because step expects success and would leave an idempotency key under the "step-" prefix.
  auto refused = [&](const std::string& path, json body, const char* code) {
    auto r = send("POST", "/gst-compliance/filing" + path, body);
    EXPECT_EQ(r.status, 409) << path << " " << r.raw;
    EXPECT_EQ(r.code(), code) << path;
  };
  auto start = ok("GET", "/gst-compliance/filing?period=" + period + "&returnType=GSTR3B");
  EXPECT_EQ(start["connected"], true);
  EXPECT_EQ(start["sample"], true);
  EXPECT_EQ(start["session"]["stage"], "none");

  // With no session yet, verifying, saving and filing are all too early. The stage read after them
  // must still be "none", so a refusal did not open a session by accident.
  refused("/verify", {{"period", period}, {"returnType", "GSTR3B"}, {"otp", "123456"}}, "STEP_OUT_OF_ORDER");
  refused("/gstr-3b/save", {{"period", period}}, "STEP_OUT_OF_ORDER");
  refused("/gstr-3b/file", {{"period", period}, {"otp", "123456"}}, "STEP_OUT_OF_ORDER");
  EXPECT_EQ(stageNow(), "none");

  // Without a user name the request itself is incomplete, so the answer is 400 and not the 409 of
  // a step out of order.
  auto noName = send("POST", "/gst-compliance/filing/otp", p);
  EXPECT_EQ(noName.status, 400);
  auto withName = p;
  withName["username"] = "ganesh_kirana_gst";
  EXPECT_EQ(step("/otp", withName)["stage"], "OTP_SENT");
  // The step is in its turn but the code has five digits, so it is refused as a bad value. The
  // session survives that: the six-digit code sent next is accepted without asking for a new OTP.
  auto shortCode = send("POST", "/gst-compliance/filing/verify", {{"period", period}, {"returnType", "GSTR3B"}, {"otp", "12345"}});
  EXPECT_EQ(shortCode.status, 400);
  EXPECT_EQ(shortCode.code(), "OTP_INVALID");
  auto in = step("/verify", {{"period", period}, {"returnType", "GSTR3B"}, {"otp", "482913"}});
  EXPECT_EQ(in["stage"], "AUTHENTICATED");
  EXPECT_EQ(in["tokenValid"], true);
  EXPECT_TRUE(in["portalUsername"].is_null()) << "the user name is not kept";

  // Signed in but nothing saved yet: submitting and asking for the signing code both have to wait
  // for the save.
  refused("/gstr-3b/submit", {{"period", period}}, "STEP_OUT_OF_ORDER");
  refused("/gstr-3b/evc", {{"period", period}}, "STEP_OUT_OF_ORDER");
  EXPECT_EQ(step("/gstr-3b/save", {{"period", period}})["stage"], "SAVED");
  // Once figures are saved the walk cannot go back to a new sign-in, and it cannot jump ahead to
  // filing, even with a well-formed code, before submit and evc are done.
  refused("/otp", withName, "STEP_OUT_OF_ORDER");
  refused("/gstr-3b/file", {{"period", period}, {"otp", "123456"}}, "STEP_OUT_OF_ORDER");
  EXPECT_EQ(step("/gstr-3b/submit", {{"period", period}})["stage"], "SUBMITTED");
  EXPECT_EQ(step("/gstr-3b/evc", {{"period", period}})["stage"], "EVC_SENT");
  auto filed = step("/gstr-3b/file", {{"period", period}, {"otp", "771204"}});
  EXPECT_EQ(filed["stage"], "FILED");
  // The shape is AA24 followed by eleven digits, fifteen characters in all. The digits are left
  // open, so the test does not depend on how the number is made up.
  EXPECT_TRUE(std::regex_match(filed["arn"].get<std::string>(), std::regex("AA24[0-9]{4}[0-9]{7}"))) << filed["arn"];
  EXPECT_EQ(filed["sample"], true);
  // The returns desk holds the return as filed under the portal's ARN.
  bool onDesk = false;
  // The loop checks only the matching filing, so with no match it would pass without checking
  // anything; the onDesk flag turns that case into a failure.
  auto desk = ok("GET", "/gst-returns");
  for (auto& f : desk["filings"])
    if (f["returnType"] == "GSTR3B" && f["period"] == period) { onDesk = true; EXPECT_EQ(f["status"], "FILED"); EXPECT_EQ(f["arn"], filed["arn"]); }
  EXPECT_TRUE(onDesk) << desk.dump();

  // Filed ends the walk; the month's supplier-bill choices are final from now on.
  refused("/otp", withName, "ALREADY_FILED");
  refused("/gstr-3b/save", {{"period", period}}, "ALREADY_FILED");
  auto ims = ok("GET", "/gst-compliance/ims?period=" + period);
  EXPECT_EQ(ims["locked"], true);
  // The body is valid and names a real row of the 2B, so the month being locked is what is left to
  // refuse it.
  auto late = send("POST", "/gst-compliance/ims/actions", {{"period", period}, {"action", "REJECTED"}, {"items", {item(ims["rows"][0])}}});
  EXPECT_EQ(late.status, 409);
  EXPECT_EQ(late.code(), "MONTH_LOCKED");
  // GSTR-1 of the same month is a walk of its own.
  EXPECT_EQ(ok("GET", "/gst-compliance/filing?period=" + period + "&returnType=GSTR1")["session"]["stage"], "none");

  // Neither the portal user name nor a code is anywhere in the store, nor a replay of a step that
  // carried one (its body's fingerprint would give a six-digit code away).
  std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
  // The prefix narrows the search to keys made by the step helper; other writes of the test do not
  // get in the way.
  auto kept = cloud->app().db().prepare("SELECT key FROM idem WHERE key LIKE 'step-%'");
  std::vector<std::string> keys;
  while (kept.step()) keys.push_back(kept.text(0));
  for (auto& k : keys) EXPECT_TRUE(k.find("/otp") == std::string::npos && k.find("/verify") == std::string::npos && k.find("/file") == std::string::npos) << k;
  // Save, submit and evc are the three steps here that carry no code or user name, which is where
  // the minimum of 3 comes from.
  EXPECT_GE(keys.size(), 3u) << "the steps without a secret are kept for replays as any write";
  // The user name and both accepted codes are searched for as plain text in the stored documents
  // and in the kept replies. A count query gives one row even when nothing matches, so the ASSERT
  // on step guards the query itself and the zero is the real check.
  for (const char* secret : {"ganesh_kirana_gst", "482913", "771204"}) {
    auto st = cloud->app().db().prepare("SELECT count(*) FROM docs WHERE instr(body, ?) > 0");
    st.bindAll({std::string(secret)});
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.integer(0), 0) << secret;
    auto idem = cloud->app().db().prepare("SELECT count(*) FROM idem WHERE instr(reply, ?) > 0");
    idem.bindAll({std::string(secret)});
    ASSERT_TRUE(idem.step());
    EXPECT_EQ(idem.integer(0), 0) << secret;
  }
}

TEST_F(GstPortal, The2bImportedOnTheReturnsDeskIsTheMonthsListAndMarkingGstr3bFiledThereLocksIt) {
  auto today = cloud->app().todayIst();
  // Three months back, so not the month the demo 2B is seeded for. The result can be zero or
  // negative and is then moved into the year before: from February, 2 - 3 = -1 becomes 11,
  // November.
  int y = std::stoi(today.substr(0, 4)), m = std::stoi(today.substr(5, 2)) - 3;
  if (m <= 0) { m += 12; --y; }
  std::string period = (m < 10 ? "0" : "") + std::to_string(m) + std::to_string(y);
  std::string day = std::to_string(y) + "-" + (m < 10 ? "0" : "") + std::to_string(m) + "-10";
  // Amounts here are in rupees, as an import takes them, while the list answers in paise. For
  // ST/101 the tax is 25.5 + 25.5 = 51 rupees, so 5100 paise; MO-7 carries 90 rupees of IGST but
  // is marked as giving no credit, so it counts 0.
  json rows = {{{"supplierGstin", "27AAPFU0939F1ZV"}, {"supplierName", "Shree Traders"}, {"invoiceNumber", "ST/101"}, {"invoiceDate", day},
                {"taxableValue", 1000}, {"igst", 0}, {"cgst", 25.5}, {"sgst", 25.5}, {"cess", 0}},
               {{"supplierGstin", "24AABCM1234K1Z2"}, {"supplierName", "Mehta Oils"}, {"invoiceNumber", "MO-7"}, {"invoiceDate", day},
                {"taxableValue", 500}, {"igst", 90}, {"cgst", 0}, {"sgst", 0}, {"cess", 0}, {"itcAvailable", false}}};
  ok("POST", "/gst-returns/2b/import", {{"period", period}, {"sourceLabel", "test"}, {"invoices", rows}});
  auto month = ok("GET", "/gst-compliance/ims?period=" + period);
  ASSERT_EQ(month["rows"].size(), 2u);
  std::map<std::string, int64_t> itc;
  for (auto& r : month["rows"]) itc[r["invoiceNumber"].get<std::string>()] = r["itcPaise"].get<int64_t>();
  EXPECT_EQ(itc["ST/101"], 5100);
  EXPECT_EQ(itc["MO-7"], 0) << "no credit where the 2B says none is available";
  EXPECT_EQ(month["locked"], false);

  // mark-filed takes only a return in REVIEWED, which needs a period that has ended and holds no
  // draft bills. The ASSERT stops here if the month does not meet that.
  auto drafted = ok("POST", "/gst-returns/prepare", {{"returnType", "GSTR3B"}, {"period", period}});
  ASSERT_EQ(drafted["status"], "REVIEWED") << drafted.dump();
  // The return is filed by hand on the desk, without the portal walk, and the supplier-bill list
  // must still lock: the lock follows the filing, whichever way it was made.
  ok("POST", "/gst-returns/" + drafted["id"].get<std::string>() + "/mark-filed", {{"arn", "AA2407260001234"}});
  EXPECT_EQ(ok("GET", "/gst-compliance/ims?period=" + period)["locked"], true);
  auto late = send("POST", "/gst-compliance/ims/actions", {{"period", period}, {"action", "REJECTED"}, {"items", {item(month["rows"][0])}}});
  EXPECT_EQ(late.code(), "MONTH_LOCKED");
}

TEST_F(GstPortal, AnOpenPeriodCannotBeUploaded) {
  auto today = cloud->app().todayIst();
  std::string thisMonth = today.substr(5, 2) + today.substr(0, 4);
  // Signing in is allowed while the month is still running. The refusal comes at the save, with
  // 422 and a code of its own, since the order of steps is right and the period is what is not
  // ready.
  step("/otp", {{"period", thisMonth}, {"returnType", "GSTR1"}, {"username", "someone"}});
  step("/verify", {{"period", thisMonth}, {"returnType", "GSTR1"}, {"otp", "000111"}});
  auto r = send("POST", "/gst-compliance/filing/gstr-1/save", {{"period", thisMonth}});
  EXPECT_EQ(r.status, 422);
  EXPECT_EQ(r.code(), "PERIOD_OPEN");
}

TEST_F(GstPortal, SelfInvoiceForAnUnregisteredSupplierAndAVoucherAreRaisedOnceEach) {
  auto today = cloud->app().todayIst();
  // Saves a reverse-charge bill for 500000 paise at 500 basis points, so 5% or 25000 paise of tax.
  // A null gstin leaves vendorGstin out of the body altogether, which makes the supplier an
  // unregistered one.
  auto saveBill = [&](const char* vendor, const char* gstin) {
    json body = {{"billDate", today}, {"vendorName", vendor}, {"reverseCharge", true}, {"rcmCategory", "GTA"},
                 {"lines", {{{"description", "Freight Surat to Anand"}, {"hsnCode", "9965"}, {"quantity", "1"}, {"unitCostPaise", 500000},
                             {"gstRateBps", 500}}}}};
    if (gstin) body["vendorGstin"] = gstin;
    auto r = cloud->post("/purchases/bills", body, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data()["id"].get<std::string>();
  };
  auto unreg = saveBill("Ramesh Roadways", nullptr);
  auto reg = saveBill("Shah Transport", "24AACFS7712J1Z6");
  std::string period = today.substr(5, 2) + today.substr(0, 4);
  auto list = ok("GET", "/gst-compliance/rcm?period=" + period);
  ASSERT_EQ(list["bills"].size(), 2u);
  // Two bills of 500000 paise give 1000000 taxable, and two times 25000 gives 50000 of tax.
  EXPECT_EQ(list["totals"]["taxablePaise"], 1'000'000);
  EXPECT_EQ(list["totals"]["rcmTaxPaise"], 50'000);
  // Picks the unregistered supplier's bill by id, so the test does not depend on the order of the
  // list.
  json first = list["bills"][0]["id"] == unreg ? list["bills"][0] : list["bills"][1];
  EXPECT_EQ(first["needsSelfInvoice"], true);
  EXPECT_EQ(first["needsPaymentVoucher"], true);

  // A registered supplier issues its own invoice, so a self-invoice is refused. This goes before
  // the first success on purpose: the number checked below must still be 0001, so a refusal uses
  // up no number.
  auto refused = send("POST", "/gst-compliance/rcm/" + reg + "/self-invoice");
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.code(), "SUPPLIER_REGISTERED");
  auto si = ok("POST", "/gst-compliance/rcm/" + unreg + "/self-invoice")["selfInvoiceNumber"].get<std::string>();
  EXPECT_EQ(ok("POST", "/gst-compliance/rcm/" + unreg + "/self-invoice")["selfInvoiceNumber"], si) << "a second press raises nothing new";
  EXPECT_TRUE(std::regex_match(si, std::regex("SI/[0-9]{4}-[0-9]{2}/0001"))) << si;
  // Vouchers count in their own series: this one is also 0001 although a self-invoice has already
  // been raised.
  auto pv = ok("POST", "/gst-compliance/rcm/" + reg + "/payment-voucher")["paymentVoucherNumber"].get<std::string>();
  EXPECT_TRUE(std::regex_match(pv, std::regex("PV/[0-9]{4}-[0-9]{2}/0001"))) << pv;

  auto doc = ok("GET", "/gst-compliance/rcm/" + unreg + "/self-invoice");
  EXPECT_EQ(doc["selfInvoiceNumber"], si);
  EXPECT_EQ(doc["recipient"]["gstin"], "24AAKFG5310M1ZE");
  // The 25000 paise of tax is split in two, 12500 as CGST, and the document's total is 500000 +
  // 25000 = 525000.
  EXPECT_EQ(doc["lines"][0]["taxablePaise"], 500000);
  EXPECT_EQ(doc["lines"][0]["cgstPaise"], 12500);
  EXPECT_EQ(doc["totals"]["totalPaise"], 525000);
  auto voucher = ok("GET", "/gst-compliance/rcm/" + reg + "/payment-voucher");
  // The voucher shows what the supplier is paid without the tax; the 25000 is listed apart,
  // because under reverse charge the shop owes it to the government and not to the supplier.
  EXPECT_EQ(voucher["totals"]["paidPaise"], 500000);
  EXPECT_EQ(voucher["totals"]["taxPayablePaise"], 25000);
  EXPECT_EQ(voucher["supplier"]["gstin"], "24AACFS7712J1Z6");
  EXPECT_EQ(send("GET", "/gst-compliance/rcm/" + unreg + "/payment-voucher").status, 404) << "not raised yet";

  auto again = ok("GET", "/gst-compliance/rcm?period=" + period);
  // Raising a document must clear its own flag and show its number on the list, so the bill is not
  // offered for the same document again.
  for (auto& b : again["bills"]) {
    if (b["id"] == unreg) { EXPECT_EQ(b["selfInvoiceNumber"], si); EXPECT_EQ(b["needsSelfInvoice"], false); }
    else { EXPECT_EQ(b["paymentVoucherNumber"], pv); EXPECT_EQ(b["needsPaymentVoucher"], false); }
  }
}

// Reverse-charge tax is paid in cash whatever credit there is; a month with nothing owes nothing.
TEST_F(GstPortal, TheGstr3bPreviewPaysReverseChargeTaxInCash) {
  // May 2019 has no records in this test, so nothing is payable. The warnings are compared as a
  // whole list, so their order counts too.
  auto empty = ok("GET", "/gst-compliance/filing/gstr-3b/preview?period=052019");
  EXPECT_EQ(empty["offset"]["cgst"]["cashPaise"], 0);
  EXPECT_EQ(empty["warnings"], json::array({"INTER_STATE_TABLE_EMPTY", "BROUGHT_FORWARD_FROM_BOOKS"}));
  // A bill in April 2019 puts reverse-charge tax into a month with no other figures from this
  // test. 5% of 500000 is 25000, which must show as 12500 cash under CGST and 12500 under SGST,
  // with nothing under IGST.
  auto r = cloud->post("/purchases/bills", {{"billDate", "2019-04-10"}, {"vendorName", "Ramesh Roadways"}, {"reverseCharge", true}, {"rcmCategory", "GTA"},
                                           {"lines", {{{"description", "Freight"}, {"hsnCode", "9965"}, {"quantity", "1"}, {"unitCostPaise", 500000}, {"gstRateBps", 500}}}}},
                       owner);
  ASSERT_EQ(r.status, 201) << r.raw;
  auto preview = ok("GET", "/gst-compliance/filing/gstr-3b/preview?period=042019");
  EXPECT_EQ(preview["offset"]["cgst"]["cashPaise"], 12500);
  EXPECT_EQ(preview["offset"]["sgst"]["cashPaise"], 12500);
  EXPECT_EQ(preview["offset"]["igst"]["cashPaise"], 0);
  EXPECT_EQ(preview["warnings"].back(), "CASH_LEDGER_NEEDED");
  EXPECT_EQ(ok("GET", "/gst-compliance/rcm?period=Q12019")["bills"].size(), 1u) << "the quarter holds the April bill";
}

TEST_F(GstPortal, StaffSeeNothingAndAViewerOnlyLooks) {
  auto period = lastMonth();
  // Staff are refused on reads as well as writes; the viewer further down can read the same list
  // and is refused only when it acts.
  EXPECT_EQ(send("GET", "/gst-compliance/ims?period=" + period, {}, staff).status, 403);
  EXPECT_EQ(send("GET", "/gst-compliance/filing?period=" + period, {}, staff).status, 403);
  EXPECT_EQ(send("POST", "/gst-compliance/filing/otp", {{"period", period}, {"returnType", "GSTR1"}, {"username", "x"}}, staff).status, 403);
  {
    // The role is changed straight in the table under the app's mutex. The block ends before the
    // next request, so the lock is not held while a handler may need it.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    cloud->app().db().run("UPDATE members SET role='viewer' WHERE user_id=? AND shop_id=?",
                          {claimsOf(staff)["sub"].get<std::string>(), std::string(SHOP)});
  }
  // Logs in again after the change, so the checks run on a session begun under the viewer role.
  auto viewer = cloud->login(STAFF);
  auto rows = ok("GET", "/gst-compliance/ims?period=" + period, {}, viewer)["rows"];
  auto r = send("POST", "/gst-compliance/ims/actions", {{"period", period}, {"action", "ACCEPTED"}, {"items", {item(rows[0])}}}, viewer);
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(send("POST", "/gst-compliance/ims/push", {{"period", period}}, viewer).status, 403);
  std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
  // Puts the role back, so the login is a staff member again for whatever uses this store next.
  cloud->app().db().run("UPDATE members SET role='staff' WHERE user_id=? AND shop_id=?",
                        {claimsOf(staff)["sub"].get<std::string>(), std::string(SHOP)});
}

}  // namespace
