// Sales debit notes: the extra taxed at the bill line's rate and heads, issued once with its own
// number, added to what the bill owes, and changed only while the note allows it.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

class DebitNotes : public Devcloud {
 protected:
  // An issued bill of 2 teas (5% GST) and 1 kg of sugar (5%) for a new customer of that state.
  static json issuedBill(const std::string& name, const std::string& stateCode = "24") {
    auto ct = cloud->post("/contacts", {{"displayName", name}, {"type", "CUSTOMER"}, {"stateCode", stateCode}}, owner);
    EXPECT_EQ(ct.status, 201) << ct.raw;
    auto made = cloud->post("/invoices", draft(ct.data()["id"], {{{"productId", "pr_tea"}, {"quantity", "2"}}, {{"productId", "pr_sugar"}, {"quantity", "1"}}}), owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    auto issued = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), owner);
    EXPECT_EQ(issued.status, 200) << issued.raw;
    return issued.data();
  }
  static json bill(const std::string& id) { return cloud->call("GET", "/invoices/" + id, "", owner).data(); }
  static Reply note(const std::string& invoiceId, json lines, const std::string& reason = "Rate billed short") {
    return cloud->post("/sales-debit-notes", {{"originalInvoiceId", invoiceId}, {"reason", reason}, {"lines", lines}}, owner);
  }
};

// 2 teas billed ₹12.30 short each: ₹24.60 more, GST 5% of it (₹1.23) split CGST 62 p and SGST
// 61 p; issuing numbers it and the bill owes that much more. A customer of another state is
// charged IGST; a typed quantity takes the place of the billed one.
TEST_F(DebitNotes, TheExtraIsTaxedLikeItsLineAndAddedToWhatTheBillOwes) {
  auto inv = issuedBill("Debit Dinesh");
  std::string iid = inv["id"], tea = inv["lines"][0]["id"];
  int64_t owedBefore = inv["balanceDuePaise"];
  auto made = note(iid, {{{"originalInvoiceLineId", tea}, {"additionalUnitPricePaise", 1230}, {"description", "  Rate revised  "}}});
  ASSERT_EQ(made.status, 201) << made.raw;
  json n = made.data();
  EXPECT_EQ(n["status"], "DRAFT");
  EXPECT_TRUE(n["debitNoteNumber"].is_null());
  EXPECT_EQ(n["lines"][0]["quantity"], "2");  // the billed quantity
  EXPECT_EQ(n["lines"][0]["description"], "Rate revised");
  EXPECT_EQ(n["taxableAmountPaise"], 2460);
  EXPECT_EQ(n["totalTaxPaise"], 123);
  EXPECT_EQ(n["cgstPaise"], 62);
  EXPECT_EQ(n["sgstPaise"], 61);
  EXPECT_EQ(n["igstPaise"], 0);
  EXPECT_EQ(n["totalPaise"], 2583);
  EXPECT_EQ(n["editLock"]["editable"], true);
  EXPECT_EQ(bill(iid)["balanceDuePaise"], owedBefore) << "a draft adds nothing yet";

  auto issued = cloud->post("/sales-debit-notes/" + n["id"].get<std::string>() + "/issue", json::object(), owner);
  ASSERT_EQ(issued.status, 200) << issued.raw;
  std::string number = issued.data()["debitNoteNumber"];
  EXPECT_EQ(number.rfind("DN/", 0), 0u) << number;
  EXPECT_EQ(bill(iid)["balanceDuePaise"], owedBefore + 2583);
  auto again = cloud->post("/sales-debit-notes/" + n["id"].get<std::string>() + "/issue", json::object(), owner);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.code(), "NOTE_STATUS");
  EXPECT_EQ(bill(iid)["balanceDuePaise"], owedBefore + 2583);

  // Editing the issued note moves the bill by the difference only, and keeps the number.
  auto edited = cloud->call("PATCH", "/sales-debit-notes/" + n["id"].get<std::string>(),
                            dumpJson({{"lines", {{{"originalInvoiceLineId", tea}, {"additionalUnitPricePaise", 1000}, {"quantity", "1.5"}}}}}), owner);
  ASSERT_EQ(edited.status, 200) << edited.raw;
  EXPECT_EQ(edited.data()["debitNoteNumber"], number);
  EXPECT_EQ(edited.data()["taxableAmountPaise"], 1500);
  EXPECT_EQ(edited.data()["totalPaise"], 1575);
  EXPECT_EQ(bill(iid)["balanceDuePaise"], owedBefore + 1575);

  auto list = cloud->call("GET", "/sales-debit-notes?originalInvoiceId=" + iid, "", owner).data();
  ASSERT_EQ(list["items"].size(), 1u);
  EXPECT_EQ(list["items"][0]["debitNoteNumber"], number);

  auto away = issuedBill("Debit Dhruv", "27");
  auto igst = note(away["id"], {{{"originalInvoiceLineId", away["lines"][1]["id"]}, {"additionalUnitPricePaise", 990}, {"quantity", "2"}}});
  ASSERT_EQ(igst.status, 201) << igst.raw;
  EXPECT_EQ(igst.data()["taxableAmountPaise"], 1980);
  EXPECT_EQ(igst.data()["igstPaise"], 99);
  EXPECT_EQ(igst.data()["cgstPaise"], 0);
  EXPECT_EQ(igst.data()["sgstPaise"], 0);
}

TEST_F(DebitNotes, RefusalsAndTheDraftOnlyMoves) {
  auto inv = issuedBill("Debit Devika");
  std::string iid = inv["id"], tea = inv["lines"][0]["id"];
  struct Case { const char* what; json lines; std::string reason; int status; const char* code; };
  const Case cases[] = {
      {"an extra of nothing", {{{"originalInvoiceLineId", tea}, {"additionalUnitPricePaise", 0}}}, "Short", 400, "FIELD_VALUE"},
      {"a quantity of 0", {{{"originalInvoiceLineId", tea}, {"additionalUnitPricePaise", 100}, {"quantity", "0"}}}, "Short", 400, "FIELD_VALUE"},
      {"a quantity with 4 decimals", {{{"originalInvoiceLineId", tea}, {"additionalUnitPricePaise", 100}, {"quantity", "1.2345"}}}, "Short", 400, "FIELD_VALUE"},
      {"a line not on the bill", {{{"originalInvoiceLineId", "ln_nope"}, {"additionalUnitPricePaise", 100}}}, "Short", 422, "LINE_UNKNOWN"},
      {"a line named twice", {{{"originalInvoiceLineId", tea}, {"additionalUnitPricePaise", 100}}, {{"originalInvoiceLineId", tea}, {"additionalUnitPricePaise", 5}}},
       "Short", 400, "FIELD_VALUE"},
      {"no lines", json::array(), "Short", 400, "FIELD_VALUE"},
      {"no reason", {{{"originalInvoiceLineId", tea}, {"additionalUnitPricePaise", 100}}}, "   ", 400, "REASON_REQUIRED"},
  };
  for (auto& k : cases) {
    auto r = note(iid, k.lines, k.reason);
    EXPECT_EQ(r.status, k.status) << k.what << " " << r.raw;
    EXPECT_EQ(r.code(), k.code) << k.what;
  }
  auto draftBill = cloud->post("/invoices", draft(inv["contactId"], {{{"productId", "pr_tea"}, {"quantity", "1"}}}), owner).data();
  EXPECT_EQ(note(draftBill["id"], {{{"originalInvoiceLineId", draftBill["lines"][0]["id"]}, {"additionalUnitPricePaise", 100}}}).code(), "INVOICE_NOT_ISSUED");

  // A draft cancels at once; a cancelled note neither changes, issues nor cancels again.
  std::string nid = note(iid, {{{"originalInvoiceLineId", tea}, {"additionalUnitPricePaise", 100}}}).data()["id"];
  auto cancelled = cloud->call("POST", "/sales-debit-notes/" + nid + "/cancel", "", owner);
  ASSERT_EQ(cancelled.status, 200) << cancelled.raw;
  EXPECT_EQ(cancelled.data()["editLock"], json({{"editable", false}, {"reason", "A cancelled debit note cannot be changed."}}));
  EXPECT_EQ(cloud->call("PATCH", "/sales-debit-notes/" + nid, R"({"reason":"x"})", owner).code(), "NOTE_LOCKED");
  EXPECT_EQ(cloud->post("/sales-debit-notes/" + nid + "/issue", json::object(), owner).code(), "NOTE_STATUS");
  EXPECT_EQ(cloud->call("POST", "/sales-debit-notes/" + nid + "/cancel", "", owner).code(), "NOTE_STATUS");
  EXPECT_EQ(bill(iid)["balanceDuePaise"], inv["balanceDuePaise"]);

  // An issued note is not cancelled, and once its bill is cancelled it is locked.
  std::string issuedId = note(iid, {{{"originalInvoiceLineId", tea}, {"additionalUnitPricePaise", 100}}}).data()["id"];
  ASSERT_EQ(cloud->post("/sales-debit-notes/" + issuedId + "/issue", json::object(), owner).status, 200);
  EXPECT_EQ(cloud->call("POST", "/sales-debit-notes/" + issuedId + "/cancel", "", owner).code(), "NOTE_STATUS");
  ASSERT_EQ(cloud->post("/invoices/" + iid + "/cancel", {{"reason", "Wrong customer"}}, owner).status, 200);
  auto locked = cloud->call("GET", "/sales-debit-notes/" + issuedId, "", owner).data();
  EXPECT_EQ(locked["editLock"]["editable"], false);
  EXPECT_EQ(cloud->call("PATCH", "/sales-debit-notes/" + issuedId, R"({"reason":"x"})", owner).code(), "NOTE_LOCKED");
  EXPECT_EQ(cloud->call("GET", "/sales-debit-notes/sdn_none", "", owner).status, 404);
}

}  // namespace
