// Books by publisher and their return to the bills they came on: drafts newest bill first, what may
// still go back, a return past it refused whole, one reply per key, another shop's books and roles.
#include "purchases_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

class Stationery : public Purchases {
 protected:
  static json stock(const std::string& publisher, const std::string& token = owner) {
    return get("/stationery/publisher-stock" + (publisher.empty() ? "" : "?publisher=" + publisher), token);
  }
  static json bookIn(const json& reply, const std::string& pid) {
    for (auto& b : reply["items"])
      if (b["productId"] == pid) return b;
    return nullptr;
  }
  static Reply giveBack(const std::string& pid, const char* qty, const std::string& key = "", const std::string& token = owner) {
    httplib::Headers h;
    if (!key.empty()) h.emplace("Idempotency-Key", key);
    return cloud->post("/stationery/publisher-returns", {{"items", {{{"productId", pid}, {"quantity", qty}}}}}, token, h);
  }
  static std::string book(const char* name, const char* publisher) {
    auto r = cloud->post("/products", {{"name", name}, {"unit", "PCS"}, {"tradeFields", {{"publisher", publisher}}}}, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data()["id"];
  }
  static std::string receivedBill(const char* day, const char* vendor, const std::string& pid, const char* qty) {
    auto b = saved({{"billDate", day}, {"vendorName", vendor}, {"lines", {line(pid.c_str(), qty, 12000, 0, {{"description", "Workbook"}})}}});
    EXPECT_EQ(receive(b["id"]).status, 200);
    return b["id"];
  }
  static json notesOn(const std::string& billId) { return get("/debit-notes?purchaseBillId=" + billId)["debitNotes"]; }
};

TEST_F(Stationery, AReturnDraftsNewestBillFirstAndLowersWhatMayGoBack) {
  auto pid = book("Science Workbook 6", "Navneet School Books");
  auto other = book("English Reader 6", "Orient Readers");
  auto older = receivedBill("2026-07-10", "Old Book Agency", pid, "6");
  auto newer = receivedBill("2026-07-14", "Navneet Depot", pid, "4");

  auto view = stock("navneet");
  auto row = bookIn(view, pid);
  ASSERT_TRUE(row.is_object()) << view.dump();
  EXPECT_EQ(row["publisher"], "Navneet School Books");
  EXPECT_EQ(row["onHand"], "10");
  EXPECT_EQ(row["returnable"], "10");
  EXPECT_EQ(row["supplier"], "Navneet Depot") << "the newest bill's vendor";
  EXPECT_TRUE(bookIn(view, other).is_null()) << "another publisher";
  for (auto name : {"Navneet School Books", "Orient Readers"})
    EXPECT_NE(std::find(view["publishers"].begin(), view["publishers"].end(), name), view["publishers"].end()) << name;
  EXPECT_TRUE(bookIn(stock(""), other).is_object()) << "all when nothing is typed";

  auto tooMany = giveBack(pid, "11");
  ASSERT_EQ(tooMany.status, 200) << tooMany.raw;
  EXPECT_EQ(tooMany.data()["items"][0]["error"], "Only 10 of Science Workbook 6 can go back.");
  EXPECT_TRUE(notesOn(older).empty() && notesOn(newer).empty()) << "a refused book drafts nothing";

  auto made = giveBack(pid, "7", "return-7");
  ASSERT_EQ(made.status, 200) << made.raw;
  EXPECT_EQ(made.data()["items"], (json{{{"productId", pid}, {"returned", "7"}, {"error", nullptr}}}));
  auto onNewer = notesOn(newer), onOlder = notesOn(older);
  ASSERT_EQ(onNewer.size(), 1u);
  ASSERT_EQ(onOlder.size(), 1u);
  EXPECT_EQ(onNewer[0]["quantity"], "4");
  EXPECT_EQ(onOlder[0]["quantity"], "3");
  for (auto& n : {onNewer[0], onOlder[0]}) {
    EXPECT_EQ(n["status"], "DRAFT");
    EXPECT_EQ(n["reason"], "Unsold books returned to the publisher");
  }
  EXPECT_EQ(onOlder[0]["taxableAmountPaise"], 36000);

  auto again = giveBack(pid, "7", "return-7");
  EXPECT_EQ(again.raw, made.raw);
  EXPECT_EQ(again.header("Idempotent-Replayed"), "true");
  EXPECT_EQ(notesOn(older).size(), 1u) << "a replay drafts nothing";

  row = bookIn(stock("NAVNEET"), pid);
  EXPECT_EQ(row["returnable"], "3");
  EXPECT_EQ(row["onHand"], "10") << "drafts move no stock";
  EXPECT_EQ(giveBack(pid, "4").data()["items"][0]["error"], "Only 3 of Science Workbook 6 can go back.");
}

TEST_F(Stationery, AnotherShopsBooksAndRoles) {
  auto pid = book("Maths Workbook 7", "Navneet School Books");
  receivedBill("2026-07-12", "Navneet Depot", pid, "5");
  auto meera = cloud->login("meera@sanjivani-medical.example");
  EXPECT_TRUE(bookIn(stock("", meera), pid).is_null());
  EXPECT_EQ(giveBack(pid, "1", "", meera).data()["items"][0]["error"], "That item is not in the shop.");

  for (auto role : {"viewer", "ca", "captain"}) {
    SCOPED_TRACE(role);
    staffRole(role);
    EXPECT_EQ(giveBack(pid, "1", "", staff).status, 403);
  }
  staffRole("viewer");
  EXPECT_EQ(bookIn(stock("", staff), pid)["returnable"], "5") << "a viewer reads";
  staffRole("staff");
  EXPECT_EQ(bookIn(stock(""), pid)["returnable"], "5") << "nothing was drafted";
  EXPECT_EQ(giveBack(pid, "0").status, 400);
}

}  // namespace
