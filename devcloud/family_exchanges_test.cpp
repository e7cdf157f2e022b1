// Exchanges: the goods back on an issued credit note and the new goods out on an issued bill in one
// step, stock moving both ways; what was paid for the goods back pays the new bill, the rest is
// owed back; a refusal anywhere leaves nothing stored.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

class Exchanges : public Devcloud {
 protected:
  static int64_t onHand(const std::string& pid) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto row = cloud->app().getShopDoc("inventory", "biz_ganesh", "inv_" + pid);
    return row ? row->value("onHandMillis", int64_t(0)) : int64_t(0);
  }
  static size_t stored(const char* kind) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    return cloud->app().listDocs(kind, "biz_ganesh").size();
  }
  static json issuedBill(const std::string& name, json lines) {
    auto ct = newContact(name);
    auto made = cloud->post("/invoices", draft(ct["id"], lines), owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    auto issued = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), owner);
    EXPECT_EQ(issued.status, 200) << issued.raw;
    return issued.data();
  }
  static void payInFull(const json& inv) {
    std::string pid = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", inv["totalPaise"]}, {"contactId", inv["contactId"]}}, owner).data()["id"];
    ASSERT_EQ(cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", inv["id"]}, {"amountPaise", inv["totalPaise"]}}}}}, owner).status, 200);
  }
  static json body(const json& inv, const char* backQty, json out, const char* lineId = "ln_1") {
    return {{"originalInvoiceId", inv["id"]}, {"reason", "Size issue"},
            {"returnLines", {{{"originalInvoiceLineId", lineId}, {"quantity", backQty}}}},
            {"newBill", {{"contactId", ""}, {"lines", out}}}};
  }
  static json get(const std::string& path) { return cloud->call("GET", path, "", owner).data(); }
};

// A paid bill of 2 colas: 1 comes back, 2 teas go out. The cola is back on the shelf and the teas
// are off it; the note is the cola's half of the bill, the new bill the teas' own total, and what
// was paid for the cola pays the new bill up to its total; the rest is owed back.
TEST_F(Exchanges, StockMovesBothWaysAndThePaidPartMoves) {
  auto inv = issuedBill("Swap Sunita", {{{"productId", "pr_cola"}, {"quantity", "2"}, {"unitPricePaise", 4000}}});
  payInFull(inv);
  int64_t cola = onHand("pr_cola"), tea = onHand("pr_tea");
  auto r = cloud->post("/exchanges", body(inv, "1", {{{"productId", "pr_tea"}, {"quantity", "2"}}}), owner);
  ASSERT_EQ(r.status, 201) << r.raw;
  auto x = r.data();
  EXPECT_EQ(onHand("pr_cola"), cola + 1000);
  EXPECT_EQ(onHand("pr_tea"), tea - 2000);

  auto note = get("/credit-notes/" + x["creditNote"]["id"].get<std::string>());
  EXPECT_EQ(note["status"], "ISSUED");
  EXPECT_EQ(note["creditNoteNumber"], x["creditNote"]["creditNoteNumber"]);
  EXPECT_EQ(note["reason"], "Size issue");
  EXPECT_EQ(x["returnedPaise"], note["totalPaise"]);
  EXPECT_EQ(note["lines"][0]["lineTotalPaise"], inv["lines"][0]["lineTotalPaise"].get<int64_t>() / 2);
  EXPECT_FALSE(note["editLock"]["editable"].get<bool>());

  auto fresh = get("/invoices/" + x["invoice"]["id"].get<std::string>());
  EXPECT_EQ(fresh["status"], "ISSUED");
  EXPECT_EQ(fresh["invoiceNumber"], x["invoice"]["invoiceNumber"]);
  EXPECT_EQ(fresh["contactId"], inv["contactId"]);
  EXPECT_EQ(x["newBillPaise"], fresh["totalPaise"]);
  int64_t back = x["returnedPaise"], out = fresh["totalPaise"];
  int64_t moved = std::min(back, out);
  EXPECT_EQ(x["movedPaidPaise"], moved);
  EXPECT_EQ(fresh["amountPaidPaise"], moved);
  EXPECT_EQ(x["balanceDuePaise"], out - moved);
  EXPECT_EQ(fresh["balanceDuePaise"], out - moved);
  EXPECT_EQ(x["refundDuePaise"], back - moved);
  EXPECT_EQ(get("/credit-notes/" + note["id"].get<std::string>() + "/pay-back")["owedPaise"], back - moved);
}

// An unpaid bill: the return only takes its value off what the old bill owes; nothing moves and
// the new bill is owed in full.
TEST_F(Exchanges, OnAnUnpaidBillNothingMoves) {
  auto inv = issuedBill("Owing Omkar", {{{"productId", "pr_cola"}, {"quantity", "1"}, {"unitPricePaise", 4000}}});
  auto r = cloud->post("/exchanges", body(inv, "1", {{{"productId", "pr_tea"}, {"quantity", "1"}}}), owner);
  ASSERT_EQ(r.status, 201) << r.raw;
  auto x = r.data();
  EXPECT_EQ(x["movedPaidPaise"], 0);
  EXPECT_EQ(x["refundDuePaise"], 0);
  EXPECT_EQ(x["balanceDuePaise"], x["newBillPaise"]);
  EXPECT_EQ(get("/invoices/" + inv["id"].get<std::string>())["balanceDuePaise"], 0);
}

// Refusals store nothing: no note, no bill, no payment, no stock moved; a second exchange cannot
// take back what the first already did; a member without the billing boxes cannot exchange.
TEST_F(Exchanges, RefusalsStoreNothing) {
  auto inv = issuedBill("Refused Rekha", {{{"productId", "pr_cola"}, {"quantity", "1"}, {"unitPricePaise", 4000}}});
  payInFull(inv);
  auto tea = json::array({{{"productId", "pr_tea"}, {"quantity", "1"}}});
  size_t notes = stored("creditNotes"), bills = stored("invoices"), pays = stored("payments");
  int64_t cola = onHand("pr_cola"), teaStock = onHand("pr_tea");
  struct Case { const char* what; json body; int status; };
  json noReason = body(inv, "1", tea);
  noReason["reason"] = "  ";
  json charge = body(inv, "1", tea, "ln_9");
  std::vector<Case> cases = {
      {"more than was sold", body(inv, "2", tea), 422},
      {"a bad quantity", body(inv, "1.0001", tea), 400},
      {"no reason", noReason, 400},
      {"a line not on the bill", charge, 422},
      {"nothing going out", body(inv, "1", json::array()), 422},
      {"an item not in the shop", body(inv, "1", {{{"productId", "pr_none"}, {"quantity", "1"}}}), 422},
      {"a bad new quantity", body(inv, "1", {{{"productId", "pr_tea"}, {"quantity", "x"}}}), 400},
  };
  for (auto& k : cases) {
    auto r = cloud->post("/exchanges", k.body, owner);
    EXPECT_EQ(r.status, k.status) << k.what << ": " << r.raw;
  }
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    cloud->app().db().run("UPDATE members SET role=? WHERE user_id=? AND shop_id='biz_ganesh'", {std::string("viewer"), std::string("usr_kiran")});
  }
  EXPECT_EQ(cloud->post("/exchanges", body(inv, "1", tea), staff).status, 403);
  EXPECT_EQ(cloud->post("/exchanges", body(inv, "1", tea)).status, 401);
  EXPECT_EQ(stored("creditNotes"), notes);
  EXPECT_EQ(stored("invoices"), bills);
  EXPECT_EQ(stored("payments"), pays);
  EXPECT_EQ(stored("exchanges"), 0u);
  EXPECT_EQ(onHand("pr_cola"), cola);
  EXPECT_EQ(onHand("pr_tea"), teaStock);

  ASSERT_EQ(cloud->post("/exchanges", body(inv, "1", tea), owner).status, 201);
  auto again = cloud->post("/exchanges", body(inv, "1", tea), owner);
  EXPECT_EQ(again.status, 422) << again.raw;
  EXPECT_EQ(again.code(), "RETURN_OVER_SOLD");
  EXPECT_EQ(stored("exchanges"), 1u);
}

// Only an issued bill of this shop is exchanged.
TEST_F(Exchanges, OnlyAnIssuedBill) {
  auto ct = newContact("Draft Dinesh");
  auto made = cloud->post("/invoices", draft(ct["id"], {{{"productId", "pr_cola"}, {"quantity", "1"}}}), owner).data();
  auto r = cloud->post("/exchanges", body(made, "1", {{{"productId", "pr_tea"}, {"quantity", "1"}}}), owner);
  EXPECT_EQ(r.status, 409) << r.raw;
  EXPECT_EQ(cloud->post("/exchanges", body({{"id", "in_none"}}, "1", {{{"productId", "pr_tea"}, {"quantity", "1"}}}), owner).status, 422);
}

}  // namespace
