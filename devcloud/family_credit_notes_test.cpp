// Credit notes in the books, and after the bill's tax-cut deadline.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

class CreditNoteBooks : public Devcloud {
 protected:
  // An issued bill of 3 colas, paid in full in cash when asked.
  static json colaBill(const std::string& cid, const std::string& day, bool paid) {
    json body = draft(cid, {{{"productId", "pr_cola"}, {"quantity", "3"}, {"unitPricePaise", 4050}}});
    if (!day.empty()) body["invoiceDate"] = day;
    auto made = cloud->post("/invoices", body, owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    auto inv = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), owner).data();
    if (paid) {
      std::string pid = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", inv["totalPaise"]}, {"contactId", cid}}, owner).data()["id"];
      EXPECT_EQ(cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", inv["id"]}, {"amountPaise", inv["totalPaise"]}}}}}, owner).status, 200);
    }
    return inv;
  }
  static json returnOne(const json& inv, const std::string& noteDate = "") {
    json body = {{"originalInvoiceId", inv["id"]}, {"reason", "Damaged"}, {"lines", {{{"originalInvoiceLineId", inv["lines"][0]["id"]}, {"quantity", "1"}}}}};
    if (!noteDate.empty()) body["creditNoteDate"] = noteDate;
    auto made = cloud->post("/credit-notes", body, owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    return made.data();
  }
  static json issue(const json& note) {
    auto r = cloud->post("/credit-notes/" + note["id"].get<std::string>() + "/issue", json::object(), owner);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data();
  }
  // An account's balance in the ledgers (debit less credit), 0 when it has no postings.
  static int64_t balanceOf(const std::string& code) {
    for (auto& a : cloud->call("GET", "/accounting/ledgers", "", owner).data()["accounts"])
      if (a["code"] == code) return a["balancePaise"].get<int64_t>();
    return 0;
  }
  static std::map<std::string, int64_t> balances() {
    std::map<std::string, int64_t> out;
    for (auto code : {"1000", "1010", "1100", "2200", "4000"}) out[code] = balanceOf(code);
    return out;
  }
};

}  // namespace

// A paid bill, one cola back in cash: the note is the bill in reverse for its share (sales and GST
// down, the customer credited), the cash handed back leaves the cash in hand, and the books stay
// balanced. A second note kept as store credit moves no cash and no bank.
TEST_F(CreditNoteBooks, ANoteAndItsPayBackPostTheBillInReverse) {
  std::string cid = newContact("Books Bhavna")["id"];
  auto inv = colaBill(cid, "", true);
  auto before = balances();
  auto note = issue(returnOne(inv));
  int64_t total = note["totalPaise"], tax = note["totalTaxPaise"];
  ASSERT_GT(tax, 0);
  auto after = balances();
  EXPECT_EQ(after["4000"] - before["4000"], total - tax);
  EXPECT_EQ(after["2200"] - before["2200"], tax);
  EXPECT_EQ(after["1100"] - before["1100"], -total);
  EXPECT_EQ(after["1000"], before["1000"]);

  std::string nid = note["id"];
  ASSERT_EQ(cloud->post("/credit-notes/" + nid + "/pay-back", {{"source", "CASH"}}, owner).status, 200);
  auto paid = balances();
  EXPECT_EQ(paid["1000"] - after["1000"], -total);
  EXPECT_EQ(paid["1100"], before["1100"]);

  // The day book names both vouchers with the note's number.
  std::vector<std::string> kinds;
  for (auto& r : cloud->call("GET", "/accounting/daybook", "", owner).data()["rows"])
    if (r["voucherNumber"] == note["creditNoteNumber"]) kinds.push_back(r["voucherType"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"CREDIT_NOTE", "PAYMENT_OUT"}));

  // Kept as store credit: the customer's credit stays on their account; no money is counted in.
  auto kept = issue(returnOne(inv));
  ASSERT_EQ(cloud->post("/store-credit/credit-notes/" + kept["id"].get<std::string>() + "/keep", json::object(), owner).status, 200);
  auto held = balances();
  EXPECT_EQ(held["1000"], paid["1000"]);
  EXPECT_EQ(held["1010"], paid["1010"]);
  EXPECT_EQ(held["1100"] - paid["1100"], -kept["totalPaise"].get<int64_t>());
  auto sheet = cloud->call("GET", "/accounting/reports/balance-sheet", "", owner).data();
  EXPECT_TRUE(sheet["balanced"].get<bool>()) << sheet.dump();
}

// The tax of a bill can be taken back only up to its deadline (30 November after its fiscal year,
// or the day the shop filed that year's annual return when earlier). A note dated after it credits
// the same amount, all of it as value, and leaves the bill's tax where it was; a later note of the
// same bill still takes its true share of the tax.
TEST_F(CreditNoteBooks, AfterTheDeadlineTheTaxStaysAndTheAmountIsTheSame) {
  std::string cid = newContact("Deadline Dinesh")["id"];
  auto inv = colaBill(cid, "2025-05-10", false);
  struct Case { const char* filed; const char* noteDate; bool taxKept; const char* deadline; };
  std::vector<Case> cases = {
      {"", "2026-11-30", false, "2026-11-30"},
      {"", "2026-12-01", true, "2026-11-30"},
      {"2026-10-15", "2026-10-15", false, "2026-10-15"},
      {"2026-10-15", "2026-10-16", true, "2026-10-15"},
      {"2027-01-05", "2026-12-01", true, "2026-11-30"},  // filed after the 30 November: the earlier day stands
  };
  json inTime;
  for (auto& k : cases) {
    {
      std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
      auto b = *cloud->app().getDoc("businesses", "biz_ganesh");
      b["annualReturnFiled"] = *k.filed ? json{{"2025-26", k.filed}} : json::object();
      cloud->app().putDoc("businesses", "biz_ganesh", b);
    }
    auto n = returnOne(inv, k.noteDate);
    EXPECT_EQ(n["taxKept"], k.taxKept) << k.noteDate << " filed " << k.filed;
    EXPECT_EQ(n["taxCutDeadline"], k.deadline) << k.noteDate;
    if (!k.taxKept) inTime = n;
    else {
      ASSERT_TRUE(inTime.is_object());
      EXPECT_EQ(n["totalTaxPaise"], 0);
      EXPECT_EQ(n["cgstPaise"].get<int64_t>() + n["sgstPaise"].get<int64_t>() + n["igstPaise"].get<int64_t>(), 0);
      EXPECT_EQ(n["totalPaise"], inTime["totalPaise"]) << "the customer is credited the same amount";
      EXPECT_EQ(n["taxableAmountPaise"], inTime["taxableAmountPaise"].get<int64_t>() + inTime["totalTaxPaise"].get<int64_t>());
    }
    ASSERT_EQ(cloud->post("/credit-notes/" + n["id"].get<std::string>() + "/cancel", json::object(), owner).status, 200);
  }

  // Moving a draft's date past the deadline prices it again.
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto b = *cloud->app().getDoc("businesses", "biz_ganesh");
    b["annualReturnFiled"] = json::object();
    cloud->app().putDoc("businesses", "biz_ganesh", b);
  }
  auto late = returnOne(inv, "2026-11-01");
  ASSERT_GT(late["totalTaxPaise"].get<int64_t>(), 0);
  auto moved = cloud->call("PATCH", "/credit-notes/" + late["id"].get<std::string>(), R"({"creditNoteDate":"2026-12-02"})", owner);
  ASSERT_EQ(moved.status, 200) << moved.raw;
  EXPECT_EQ(moved.data()["totalTaxPaise"], 0);

  // Issued past the deadline: the books keep the GST and take the whole credit off sales.
  auto before = balances();
  auto kept = issue(moved.data());
  EXPECT_EQ(balanceOf("2200"), before["2200"]);
  EXPECT_EQ(balanceOf("4000") - before["4000"], kept["totalPaise"]);
  // The two colas left come back in time: their tax is the bill's less the one cola's true share.
  json body = {{"originalInvoiceId", inv["id"]}, {"reason", "Damaged"}, {"creditNoteDate", "2026-11-30"},
               {"lines", {{{"originalInvoiceLineId", inv["lines"][0]["id"]}, {"quantity", "2"}}}}};
  auto rest = cloud->post("/credit-notes", body, owner);
  ASSERT_EQ(rest.status, 201) << rest.raw;
  EXPECT_EQ(rest.data()["totalTaxPaise"], inv["totalTaxPaise"].get<int64_t>() - inTime["totalTaxPaise"].get<int64_t>());
  EXPECT_EQ(rest.data()["totalPaise"].get<int64_t>() + kept["totalPaise"].get<int64_t>(), inv["totalPaise"]);
}
