// Credit notes after issue: an issued note changed within its lock keeps its number and date, is
// priced again within what the bill sold less the other notes, moves the stock and the bill's
// credit by the difference and keeps the reason in its history.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

class CreditNotes : public Devcloud {
 protected:
  static int64_t onHand(const std::string& pid) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto row = cloud->app().getShopDoc("inventory", "biz_ganesh", "inv_" + pid);
    return row ? row->value("onHandMillis", int64_t(0)) : int64_t(0);
  }
  // An issued bill of these lines for a new customer of that state.
  static json issuedBill(const std::string& name, json lines, const std::string& stateCode = "24") {
    auto ct = cloud->post("/contacts", {{"displayName", name}, {"type", "CUSTOMER"}, {"stateCode", stateCode}}, owner);
    EXPECT_EQ(ct.status, 201) << ct.raw;
    auto made = cloud->post("/invoices", draft(ct.data()["id"], lines), owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    auto issued = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), owner);
    EXPECT_EQ(issued.status, 200) << issued.raw;
    return issued.data();
  }
  static json bill(const std::string& id) { return cloud->call("GET", "/invoices/" + id, "", owner).data(); }
  static json note(const std::string& id) { return cloud->call("GET", "/credit-notes/" + id, "", owner).data(); }
  static std::string issuedNote(const std::string& invoiceId, const char* qty, const char* lineId = "ln_1") {
    auto made = cloud->post("/credit-notes", {{"originalInvoiceId", invoiceId}, {"reason", "Damaged"},
                                              {"lines", {{{"originalInvoiceLineId", lineId}, {"quantity", qty}}}}}, owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    std::string id = made.data()["id"];
    auto issued = cloud->post("/credit-notes/" + id + "/issue", json::object(), owner);
    EXPECT_EQ(issued.status, 200) << issued.raw;
    return id;
  }
  static Reply edit(const std::string& id, const char* qty, const std::string& reason, const char* lineId = "ln_1") {
    httplib::Headers h;
    if (!reason.empty()) h.emplace("X-Edit-Reason", reason);
    return cloud->call("PATCH", "/credit-notes/" + id, dumpJson({{"lines", {{{"originalInvoiceLineId", lineId}, {"quantity", qty}}}}}), owner, h);
  }
};

// An unpaid bill of 3 colas: a note for 1 becomes 2 of them. The number and date stay, the tax is
// two thirds of the cola's to the paisa, one more cola is back on the shelf, the bill owes the
// difference less; the way back down takes the cola out again. No edit goes past what was sold
// less the other notes, and none is made without a reason.
TEST_F(CreditNotes, AnIssuedNoteChangedMovesStockAndCreditByTheDifference) {
  auto inv = issuedBill("Edit Esha", {{{"productId", "pr_cola"}, {"quantity", "3"}, {"unitPricePaise", 4050}}});
  std::string iid = inv["id"];
  auto cola = inv["lines"][0];
  int64_t shelf = onHand("pr_cola");
  std::string nid = issuedNote(iid, "1");
  auto first = note(nid);
  EXPECT_TRUE(first["editLock"]["editable"].get<bool>());
  EXPECT_EQ(onHand("pr_cola"), shelf + 1000);
  EXPECT_EQ(bill(iid)["balanceDuePaise"], inv["totalPaise"].get<int64_t>() - first["totalPaise"].get<int64_t>());

  // Refused, each moving nothing.
  auto asked = edit(nid, "2", "");
  EXPECT_EQ(asked.status, 428);
  EXPECT_EQ(asked.code(), "CONFIRM_REQUIRED");
  EXPECT_EQ(asked.body["details"]["needReason"], true);
  EXPECT_EQ(edit(nid, "3.001", "Counted again").code(), "RETURN_OVER_SOLD");
  auto dated = cloud->call("PATCH", "/credit-notes/" + nid, dumpJson({{"creditNoteDate", "2026-01-02"}}), owner, {{"X-Edit-Reason", "x"}});
  EXPECT_EQ(dated.code(), "NOTE_DATE_FIXED");
  EXPECT_EQ(note(nid)["totalPaise"], first["totalPaise"]);
  EXPECT_EQ(onHand("pr_cola"), shelf + 1000);

  auto up = edit(nid, "2", "Two%20came%20back%2C%20not%20one");
  ASSERT_EQ(up.status, 200) << up.raw;
  auto n = up.data();
  EXPECT_EQ(n["status"], "ISSUED");
  EXPECT_EQ(n["creditNoteNumber"], first["creditNoteNumber"]);
  EXPECT_EQ(n["creditNoteDate"], first["creditNoteDate"]);
  EXPECT_EQ(n["lines"][0]["quantity"], "2");
  EXPECT_EQ(n["totalTaxPaise"], bill::divRound(cola["taxPaise"].get<int64_t>() * 2, 3));
  EXPECT_EQ(n["taxableAmountPaise"], bill::divRound(cola["taxableAmountPaise"].get<int64_t>() * 2, 3));
  EXPECT_EQ(n["cgstPaise"].get<int64_t>() + n["sgstPaise"].get<int64_t>(), n["totalTaxPaise"]);
  EXPECT_EQ(onHand("pr_cola"), shelf + 2000);
  EXPECT_EQ(bill(iid)["balanceDuePaise"], inv["totalPaise"].get<int64_t>() - n["totalPaise"].get<int64_t>());
  EXPECT_EQ(n["owedPaise"], 0);

  // Another note takes the third cola: this one can no longer go to 3, and coming back down to 1
  // takes one cola off the shelf again and the bill owes that much more.
  std::string other = issuedNote(iid, "1");
  EXPECT_EQ(edit(nid, "3", "All three").code(), "RETURN_OVER_SOLD");
  auto down = edit(nid, "1", "Only one after all");
  ASSERT_EQ(down.status, 200) << down.raw;
  EXPECT_EQ(down.data()["totalPaise"], first["totalPaise"]);
  EXPECT_EQ(onHand("pr_cola"), shelf + 2000);
  EXPECT_EQ(bill(iid)["balanceDuePaise"],
            inv["totalPaise"].get<int64_t>() - first["totalPaise"].get<int64_t>() - note(other)["totalPaise"].get<int64_t>());

  // The history, newest first: both changes with their reasons, then the issue.
  auto history = cloud->call("GET", "/trust/history/credit_note/" + nid, "", owner);
  ASSERT_EQ(history.status, 200) << history.raw;
  auto items = history.data()["items"];
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]["action"], "EDITED");
  EXPECT_EQ(items[0]["reason"], "Only one after all");
  EXPECT_EQ(items[1]["reason"], "Two came back, not one");
  EXPECT_EQ(items[1]["totalPaise"], n["totalPaise"]);
  EXPECT_EQ(items[2]["action"], "ISSUED");
  EXPECT_EQ(cloud->call("GET", "/trust/history/credit_note/cn_none", "", owner).status, 404);
  EXPECT_EQ(cloud->call("GET", "/trust/history/recipe/" + nid, "", owner).status, 404);
}

// On a bill paid in full the credit is owed back: a change moves what is owed by the difference.
// Once it is paid back, or the note is cancelled, the lock says why it cannot change.
TEST_F(CreditNotes, TheLockClosesOncePaidBack) {
  auto inv = issuedBill("Lock Lalit", {{{"productId", "pr_tea"}, {"quantity", "3"}}});
  std::string iid = inv["id"];
  std::string pid = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", inv["totalPaise"]}, {"contactId", inv["contactId"]}}, owner).data()["id"];
  ASSERT_EQ(cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", iid}, {"amountPaise", inv["totalPaise"]}}}}}, owner).status, 200);
  std::string nid = issuedNote(iid, "1");
  auto up = edit(nid, "2", "Second packet torn");
  ASSERT_EQ(up.status, 200) << up.raw;
  EXPECT_EQ(up.data()["owedPaise"], up.data()["totalPaise"]);
  EXPECT_EQ(cloud->call("GET", "/credit-notes/" + nid + "/pay-back", "", owner).data()["owedPaise"], up.data()["totalPaise"]);
  ASSERT_EQ(cloud->post("/credit-notes/" + nid + "/pay-back", {{"source", "CASH"}}, owner).status, 200);
  auto locked = note(nid)["editLock"];
  EXPECT_FALSE(locked["editable"].get<bool>());
  EXPECT_EQ(locked["reason"], "This note was paid back or kept as store credit, so it can no longer be changed.");
  auto refused = edit(nid, "1", "Changed my mind");
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.code(), "NOTE_LOCKED");

  auto draft = cloud->post("/credit-notes", {{"originalInvoiceId", iid}, {"reason", "Damaged"}, {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"quantity", "1"}}}}}, owner);
  std::string did = draft.data()["id"];
  cloud->post("/credit-notes/" + did + "/cancel", json::object(), owner);
  EXPECT_EQ(note(did)["editLock"]["reason"], "A cancelled credit note cannot be changed.");
}

// Half of 3 teas paid: a note for 2 takes all that was due and owes the rest back, a later note for
// 1 is owed back whole. When the first comes down to 1, the bill owes again, so the later note
// takes that off the bill first and only the rest stays owed back.
TEST_F(CreditNotes, AChangeSettlesTheBillsOtherNotesAgain) {
  auto inv = issuedBill("Half Paid Hari", {{{"productId", "pr_tea"}, {"quantity", "3"}}});
  std::string iid = inv["id"];
  int64_t total = inv["totalPaise"], half = total / 2;
  std::string pid = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", half}, {"contactId", inv["contactId"]}}, owner).data()["id"];
  ASSERT_EQ(cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", iid}, {"amountPaise", half}}}}}, owner).status, 200);
  std::string a = issuedNote(iid, "2"), b = issuedNote(iid, "1");
  int64_t one = note(b)["totalPaise"], two = note(a)["totalPaise"];
  EXPECT_EQ(note(a)["owedPaise"], two - (total - half));
  EXPECT_EQ(note(b)["owedPaise"], one);
  ASSERT_EQ(edit(a, "1", "One was fine").status, 200);
  EXPECT_EQ(note(a)["owedPaise"], 0);
  // Paid half, kept goods worth a third: what is owed back in all is the difference.
  EXPECT_EQ(note(b)["owedPaise"], half - (total - note(a)["totalPaise"].get<int64_t>() - one));
  EXPECT_EQ(bill(iid)["balanceDuePaise"], 0);
}

// A customer of another state pays IGST: three notes of one piece each take back the bill's
// taxable value, IGST and total to the paisa, with nothing in the state heads.
TEST_F(CreditNotes, ThreeNotesOfAnInterStateBillAddUpToIt) {
  auto inv = issuedBill("Other State Om", {{{"productId", "pr_cola"}, {"quantity", "3"}, {"unitPricePaise", 3333}}}, "27");
  ASSERT_GT(inv["igstPaise"].get<int64_t>(), 0);
  std::map<std::string, int64_t> sum;
  for (int i = 0; i < 3; ++i) {
    auto n = note(issuedNote(inv["id"], "1"));
    for (auto k : {"taxableAmountPaise", "totalTaxPaise", "igstPaise", "cgstPaise", "sgstPaise", "totalPaise", "roundOffPaise"}) sum[k] += n[k].get<int64_t>();
  }
  for (auto k : {"taxableAmountPaise", "totalTaxPaise", "igstPaise", "totalPaise", "roundOffPaise"}) EXPECT_EQ(sum[k], inv[k].get<int64_t>()) << k;
  EXPECT_EQ(sum["cgstPaise"] + sum["sgstPaise"], 0);
  EXPECT_EQ(bill(inv["id"])["balanceDuePaise"], 0);
}

// This cloud keeps no grain-market accounts: a note on an ordinary sale is not passed to farmers.
TEST_F(CreditNotes, AnOrdinarySaleHasNoFarmersToPassTo) {
  auto inv = issuedBill("Shop Shalini", {{{"productId", "pr_tea"}, {"quantity", "1"}}});
  auto pass = cloud->call("GET", "/mandi/credit-notes/" + issuedNote(inv["id"], "1") + "/pass", "", owner);
  ASSERT_EQ(pass.status, 200) << pass.raw;
  EXPECT_FALSE(pass.data()["eligible"].get<bool>());
  EXPECT_EQ(pass.data()["reason"], "This note is not on a grain-market sale, so there is no farmer to pass it on to.");
  EXPECT_TRUE(pass.data()["farmers"].empty());
}

}  // namespace
