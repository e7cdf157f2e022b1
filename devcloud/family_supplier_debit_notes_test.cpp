// Supplier debit notes over real HTTP: a draft priced from its bill line, issued to take the goods
// out of stock and the payable down (below zero: the supplier owes the shop), never more than the
// line has left, serials named piece by piece, the moves a note's status refuses, roles and
// another shop's ids.
#include "purchases_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

class SupplierDebitNotes : public Purchases {
 protected:
  static Reply draft(const json& body, const std::string& token = owner) { return cloud->post("/debit-notes", body, token); }
  static json drafted(const json& body, const std::string& token = owner) {
    auto r = draft(body, token);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data();
  }
  static Reply act(const std::string& id, const char* what, const std::string& token = owner) {
    return cloud->post("/debit-notes/" + id + "/" + what, json::object(), token);
  }
  static json back(const json& bill, const char* qty, json extra = json::object()) {
    json b = {{"originalPurchaseBillId", bill["id"]}, {"purchaseBillLineId", bill["lines"][0]["id"]}, {"quantity", qty},
              {"reason", "Damaged in transit"}};
    b.update(extra);
    return b;
  }
  // Ten kilos of sugar at Rs 39 and 5 %, from the Gujarat supplier, taken into stock.
  static json receivedSugar(const char* qty = "10", int64_t cost = 3900) {
    auto b = saved({{"billDate", "2026-07-16"}, {"vendorName", "Shah Wholesale Traders"}, {"contactId", "ct_shah"},
                    {"lines", {line("pr_sugar", qty, cost, 500, {{"description", "Sugar"}})}}});
    auto r = receive(b["id"]);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data();
  }
};

// A bill of Rs 409.50 paid in full; 2 kg go back: the note is Rs 78 and Rs 3.90 GST, the stock falls
// by 2 kg and the supplier owes the shop Rs 81.90.
TEST_F(SupplierDebitNotes, ANoteForTwoTakesItsValueOffThePayableAndTwoOutOfStock) {
  auto b = receivedSugar();
  std::string billId = b["id"];
  ASSERT_EQ(pay(billId, {{"amountPaise", 40950}, {"mode", "UPI"}}).status, 201);
  int64_t stock = onHand("biz_ganesh", "pr_sugar");
  int64_t payable = get("/purchases/bills?page=1&limit=1")["summary"]["payablePaise"];

  auto n = drafted(back(b, "2"));
  std::string id = n["id"];
  EXPECT_EQ(n["status"], "DRAFT");
  EXPECT_TRUE(n["debitNoteNumber"].is_null());
  EXPECT_EQ(n["taxableAmountPaise"], 7800);
  EXPECT_EQ(n["totalTaxPaise"], 390);
  EXPECT_EQ(n["cgstPaise"], 195);
  EXPECT_EQ(n["sgstPaise"], 195);
  EXPECT_EQ(n["totalPaise"], 8190);
  EXPECT_EQ(n["vendorName"], "Shah Wholesale Traders");
  EXPECT_EQ(n["requiresReview"], false) << "the bill's rate is the item's own";
  EXPECT_EQ(onHand("biz_ganesh", "pr_sugar"), stock) << "a draft moves nothing";
  EXPECT_EQ(get("/purchases/bills/" + billId)["payablePaise"], 0);

  auto issued = act(id, "issue");
  ASSERT_EQ(issued.status, 200) << issued.raw;
  EXPECT_EQ(issued.data()["status"], "ISSUED");
  EXPECT_EQ(issued.data()["debitNoteNumber"].get<std::string>().rfind("PDN/", 0), 0u);
  EXPECT_EQ(onHand("biz_ganesh", "pr_sugar"), stock - 2000);
  auto after = get("/purchases/bills/" + billId);
  EXPECT_EQ(after["debitNotesPaise"], 8190);
  EXPECT_EQ(after["payablePaise"], -8190) << "the supplier owes the shop";
  EXPECT_EQ(after["paymentStatus"], "PAID");
  EXPECT_EQ(after["lines"][0]["returnedQuantity"], "2");
  EXPECT_EQ(postings(id), (std::map<std::string, int64_t>{{"2100", 8190}, {"5000", -7800}, {"1300", -390}}));
  EXPECT_EQ(get("/purchases/bills?page=1&limit=1")["summary"]["payablePaise"], payable - 8190);
  int returns = 0;
  auto moves = get("/stock-movements?productId=pr_sugar&limit=100")["items"];
  for (auto& m : moves) returns += m["type"] == "PURCHASE_RETURN";
  EXPECT_EQ(returns, 1);

  auto onBill = get("/debit-notes?purchaseBillId=" + billId);
  ASSERT_EQ(onBill["debitNotes"].size(), 1u);
  EXPECT_EQ(onBill["debitNotes"][0], issued.data());
  EXPECT_EQ(get("/debit-notes?limit=100&status=DRAFT")["debitNotes"].size(), 0u);

  // Issued is final, and keeps its bill on record.
  for (auto what : {"issue", "cancel"}) {
    auto r = act(id, what);
    EXPECT_EQ(r.status, 409) << what;
    EXPECT_EQ(r.code(), "NOTE_STATUS") << what;
  }
  auto withdraw = cloud->call("DELETE", "/purchases/bills/" + billId, "", owner);
  EXPECT_EQ(withdraw.status, 409);
  EXPECT_EQ(withdraw.code(), "BILL_DEBITED");
}

// No line goes back past what it billed, counting the other notes on it (drafts too); the notes of
// a whole line add up to it to the paisa.
TEST_F(SupplierDebitNotes, MoreThanTheLineHasLeftIsRefusedWithItsText) {
  auto b = receivedSugar();
  auto eleven = draft(back(b, "11"));
  EXPECT_EQ(eleven.status, 422);
  EXPECT_EQ(eleven.code(), "RETURN_TOO_MUCH");
  EXPECT_EQ(eleven.body["error"], "Only 10 of Sugar can go back on this bill.");
  auto four = drafted(back(b, "4"));
  EXPECT_EQ(draft(back(b, "7")).body["error"], "Only 6 of Sugar can go back on this bill.") << "a draft holds its quantity";
  ASSERT_EQ(act(four["id"], "cancel").status, 200);
  EXPECT_EQ(act(four["id"], "issue").code(), "NOTE_STATUS") << "a cancelled draft is not issued";
  EXPECT_EQ(draft(back(b, "7")).status, 201) << "a cancelled one holds nothing";

  // Three pieces at Rs 33.33 (Rs 99.99 and Rs 5.00 GST) go back one by one and add up to the line.
  auto thirds = receivedSugar("3", 3333);
  int64_t taxable = 0, gst = 0;
  for (int i = 0; i < 3; ++i) {
    auto n = drafted(back(thirds, "1"));
    ASSERT_EQ(act(n["id"], "issue").status, 200);
    taxable += n["taxableAmountPaise"].get<int64_t>();
    gst += n["totalTaxPaise"].get<int64_t>();
  }
  EXPECT_EQ(taxable, 9999);
  EXPECT_EQ(gst, 500);
  auto gone = get("/purchases/bills/" + thirds["id"].get<std::string>());
  EXPECT_EQ(gone["payablePaise"], 0);
  EXPECT_EQ(draft(back(thirds, "0.001")).body["error"], "Only 0 of Sugar can go back on this bill.");

  // What else is refused, and writes nothing.
  auto waiting = saved({{"billDate", "2026-07-16"}, {"vendorName", "Shah Wholesale Traders"}, {"lines", {line("pr_sugar", "1", 3900, 500)}}});
  auto meera = cloud->login("meera@sanjivani-medical.example");
  auto theirs = saved({{"billDate", "2026-07-20"}, {"vendorName", "Pune Pharma Distributors"}, {"lines", {line("pr_sj_paracetamol", "1", 1800, 500)}}}, meera);
  auto withdrawn = receivedSugar("1");
  ASSERT_EQ(cloud->call("DELETE", "/purchases/bills/" + withdrawn["id"].get<std::string>(), "", owner).status, 200);
  struct Case { const char* name; json body; int status; const char* code; };
  const Case refused[] = {
      {"a reason of two letters", back(b, "1", {{"reason", " ab "}}), 400, "FIELD_REQUIRED"},
      {"nothing going back", back(b, "0"), 400, "FIELD_VALUE"},
      {"a line not on the bill", back(b, "1", {{"purchaseBillLineId", "ln_9"}}), 422, "LINE_UNKNOWN"},
      {"a day before the bill", back(b, "1", {{"debitNoteDate", "2026-07-01"}}), 400, "FIELD_VALUE"},
      {"goods not yet taken in", back(waiting, "1"), 409, "BILL_NOT_RECEIVED"},
      {"another shop's bill", back(theirs, "1"), 422, "BILL_UNKNOWN"},
      {"a withdrawn bill", back(withdrawn, "1"), 409, "BILL_WITHDRAWN"},
  };
  auto count = [] { return get("/debit-notes?page=1&limit=1")["pagination"]["total"].get<int64_t>(); };
  int64_t before = count();
  for (auto& k : refused) {
    SCOPED_TRACE(k.name);
    auto r = draft(k.body);
    EXPECT_EQ(r.status, k.status) << r.raw;
    EXPECT_EQ(r.code(), k.code);
  }
  EXPECT_EQ(count(), before);

  // Withdrawing a bill cancels the drafts on it.
  auto drafts = receivedSugar("2");
  auto pending = drafted(back(drafts, "1"));
  ASSERT_EQ(cloud->call("DELETE", "/purchases/bills/" + drafts["id"].get<std::string>(), "", owner).status, 200);
  EXPECT_EQ(get("/debit-notes?purchaseBillId=" + drafts["id"].get<std::string>())["debitNotes"][0]["status"], "CANCELLED");
  EXPECT_EQ(act(pending["id"], "issue").code(), "NOTE_STATUS");
}

// A serial-kept item goes back piece by piece, each one a piece this bill line took in.
TEST_F(SupplierDebitNotes, SerialKeptGoodsGoBackByTheirSerials) {
  auto gurpreet = cloud->login("gurpreet@singh-auto.example");
  auto b = saved({{"billDate", "2026-07-16"}, {"vendorName", "Demo Power Distributors"},
                  {"lines", {line("pr_sa_battery", "2", 300000, 1800)}}}, gurpreet);
  ASSERT_EQ(receive(b["id"], {{"serials", {{{"lineNumber", 1}, {"serials", {"BT-9001", "BT-9002"}}}}}}, gurpreet).status, 200);
  b = get("/purchases/bills/" + b["id"].get<std::string>(), gurpreet);
  EXPECT_EQ(draft(back(b, "1"), gurpreet).code(), "SERIALS_NEEDED");
  EXPECT_EQ(draft(back(b, "1", {{"serialNumbers", {"BT-0000"}}}), gurpreet).code(), "SERIAL_UNKNOWN");
  auto n = drafted(back(b, "1", {{"serialNumbers", {"BT-9002"}}}), gurpreet);
  EXPECT_EQ(draft(back(b, "1", {{"serialNumbers", {"BT-9002"}}}), gurpreet).code(), "SERIAL_UNKNOWN") << "on another note already";
  ASSERT_EQ(act(n["id"], "issue", gurpreet).status, 200);
  std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
  std::map<std::string, std::string> status;
  for (auto& u : cloud->app().listDocs("serials", "biz_singhauto")) status[u.value("serialNo", "")] = u.value("status", "");
  EXPECT_EQ(status["BT-9002"], "REMOVED");
  EXPECT_EQ(status["BT-9001"], "IN_STOCK");
}

TEST_F(SupplierDebitNotes, RolesAndAnotherShopsIds) {
  auto b = receivedSugar();
  auto n = drafted(back(b, "1"));
  std::string id = n["id"];
  for (auto role : {"viewer", "ca", "captain", "staff"}) {
    SCOPED_TRACE(role);
    staffRole(role);
    EXPECT_EQ(draft(back(b, "1"), staff).status, 403);
    EXPECT_EQ(act(id, "issue", staff).status, 403);
    EXPECT_EQ(act(id, "cancel", staff).status, 403);
    bool reads = std::string(role) == "viewer" || std::string(role) == "ca";
    EXPECT_EQ(cloud->call("GET", "/debit-notes?limit=100", "", staff).status, reads ? 200 : 403);
  }
  staffRole("staff");
  auto meera = cloud->login("meera@sanjivani-medical.example");
  EXPECT_EQ(act(id, "issue", meera).status, 404);
  EXPECT_EQ(act(id, "cancel", meera).status, 404);
  EXPECT_EQ(cloud->call("GET", "/debit-notes?limit=100", "", meera).data()["debitNotes"].size(), 0u);
  EXPECT_EQ(get("/debit-notes?purchaseBillId=" + b["id"].get<std::string>())["debitNotes"][0]["status"], "DRAFT");
}

}  // namespace
