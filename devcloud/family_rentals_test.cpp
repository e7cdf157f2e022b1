// Rentals: the rent counted from the real going-out moment to the real return against a hand count,
// overbooking refused unless booked anyway, the penalty of what came back damaged, the deposit given
// back less the damage recovery, the bill made once, and the roles.
#include <ctime>

#include "family_rentals.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// "YYYY-MM-DDTHH:MM:SSZ" of now less some seconds.
std::string isoAgo(int64_t seconds) {
  std::time_t t = std::time(nullptr) - seconds;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

constexpr int64_t HOUR = 3600, DAY = 86400;

TEST(RentCount, DaysHoursAndGraceAsCountedByHand) {
  auto at = [](const char* s) { return *rentals::momentSeconds(s); };
  struct Case { const char* basis; const char* from; const char* to; int64_t grace; int64_t want; };
  const Case cases[] = {
      {"DAY", "2026-05-01T10:00:00+05:30", "2026-05-02T13:00:00+05:30", 3, 1},  // 3 hours late, within the grace
      {"DAY", "2026-05-01T10:00:00+05:30", "2026-05-02T13:00:00+05:30", 2, 2},
      {"DAY", "2026-05-01T10:00:00+05:30", "2026-05-03T10:00:00+05:30", 0, 2},  // exactly two days
      {"DAY", "2026-05-01T10:00:00+05:30", "2026-05-03T10:01:00+05:30", 0, 3},  // any part of a day counts
      {"DAY", "2026-05-01T10:00:00+05:30", "2026-05-01T10:00:00+05:30", 0, 1},  // never below 1
      {"HOUR", "2026-05-01T10:00:00+05:30", "2026-05-01T11:01:00+05:30", 0, 2},
      {"HOUR", "2026-05-01T10:00:00+05:30", "2026-05-01T12:00:00+05:30", 0, 2},
      {"FLAT", "2026-05-01T10:00:00+05:30", "2026-06-01T10:00:00+05:30", 0, 1},
      {"DAY", "2026-05-01T04:30:00Z", "2026-05-02T10:00:00+05:30", 0, 1},       // the same moments in two offsets
      {"HOUR", "2000-01-01T00:00:00Z", "2026-01-01T00:00:00Z", 0, 9999},         // never above 9999
  };
  for (auto& k : cases) EXPECT_EQ(rentals::rentPeriods(k.basis, at(k.from), at(k.to), k.grace), k.want) << k.basis << " " << k.from << " " << k.to;
  EXPECT_FALSE(rentals::momentSeconds("2026-05-01T10:00:00").has_value()) << "no offset, no moment";
  EXPECT_FALSE(rentals::momentSeconds("2026-13-01T10:00:00Z").has_value());
  EXPECT_EQ(rentals::thousandthsOf("2.5"), 2500);
  EXPECT_FALSE(rentals::thousandthsOf("123456").has_value());
  EXPECT_EQ(rentals::thousandthsText(2500), "2.5");
}

class Rentals : public Devcloud {
 protected:
  // A tent at Rs 1,500 a day with 18% GST: 5 owned, a deposit of Rs 2,000 and a penalty of Rs 500 a unit.
  static std::string tent() {
    auto id = ok("POST", "/service-items", {{"name", "Shamiyana 20x20 - per day"}, {"sacCode", "997319"}, {"sellingPricePaise", 150000},
                                            {"defaultGstRateBps", 1800}})["id"].get<std::string>();
    ok("PUT", "/rentals/stock/" + id, {{"ownedQty", "5"}, {"depositPaise", 200000}, {"penaltyPaise", 50000}});
    return id;
  }
  static json booking(const std::string& item, const char* qty, const std::string& out, const std::string& back, json extra = json::object()) {
    json b = {{"contactId", "ct_mehta"}, {"rateBasis", "DAY"}, {"graceHours", 2}, {"outAt", out}, {"dueBackAt", back},
              {"lines", {{{"serviceItemId", item}, {"quantity", qty}}}}, {"siteAddress", "Town hall, Anand"}};
    b.update(extra);
    return b;
  }
};

TEST_F(Rentals, ATentOutLateAndBackLateIsBilledOnceFromItsRealMomentsWithThePenaltyAndDepositByHand) {
  auto item = tent();
  // Booked for two days from three days ago; it went out 5 hours late and is back now, a day late.
  auto out = isoAgo(3 * DAY), back = isoAgo(DAY), wentOut = isoAgo(3 * DAY - 5 * HOUR);
  auto made = ok("POST", "/rentals", booking(item, "2", out, back));
  auto id = made["id"].get<std::string>();
  auto path = "/rentals/" + id;
  EXPECT_EQ(made["number"].get<std::string>().rfind("RNT/", 0), 0u);
  EXPECT_EQ(ok("GET", path)["suggestedDepositPaise"], 400000) << "2 x Rs 2,000";

  // Four more of the five for the same days: refused until booked anyway; one from a vendor is free.
  auto over = send("POST", "/rentals", booking(item, "4", out, back));
  EXPECT_EQ(over.status, 409);
  EXPECT_EQ(over.code(), "OVERBOOKED");
  EXPECT_NE(over.body.value("error", "").find("Book anyway"), std::string::npos) << over.raw;
  EXPECT_EQ(send("POST", "/rentals", booking(item, "4", out, back, {{"allowOverbook", true}})).status, 201);
  EXPECT_EQ(send("POST", "/rentals", booking(item, "4", isoAgo(-32 * DAY), isoAgo(-30 * DAY))).code(), "FIELD_VALUE") << "back before out";
  auto vendorLine = booking(item, "4", out, back);
  vendorLine["lines"][0]["vendorName"] = "Patel Tent House";
  EXPECT_EQ(send("POST", "/rentals", vendorLine).status, 201) << "hired from a vendor uses none of the stock";
  auto avail = ok("GET", "/rentals/availability?from=" + out + "&to=" + back);
  for (auto& row : avail["items"]) {
    if (row["serviceItemId"] == item) { EXPECT_EQ(row["freeQty"], "0"); }
  }

  EXPECT_EQ(send("POST", path + "/convert-to-invoice").code(), "NOT_OUT") << "no bill before the goods go out";
  EXPECT_EQ(send("POST", path + "/status", {{"status", "OUT"}, {"wentOutAt", isoAgo(-2 * HOUR)}}).code(), "FIELD_VALUE") << "not in the future";
  ok("POST", path + "/status", {{"status", "OUT"}, {"wentOutAt", wentOut}});
  ok("POST", path + "/deposit", {{"amountPaise", 500000}, {"source", "CASH"}});
  auto v = ok("GET", path);
  EXPECT_EQ(v["period"]["upTo"], "dueBack");
  EXPECT_EQ(v["period"]["periods"], 2) << "1 day 19 hours to the due-back time, grace 2";
  EXPECT_TRUE(v["overdue"].get<bool>());
  EXPECT_EQ(v["depositHeldPaise"], 500000);

  // One tent back damaged: the items ask 1 x Rs 500.
  json lines = {{{"back", "1"}, {"damaged", "1"}, {"missing", "0"}}};
  EXPECT_EQ(ok("POST", path + "/return-quote", {{"lines", lines}})["totalPaise"], 50000);
  EXPECT_EQ(send("POST", path + "/return", {{"lines", {{{"back", "2"}, {"damaged", "1"}, {"missing", "0"}}}}}).code(), "FIELD_VALUE");
  EXPECT_EQ(send("POST", path + "/return", {{"lines", lines}, {"damageRecoveryPaise", 500001}}).code(), "FIELD_VALUE") << "above the held";
  ok("POST", path + "/return", {{"lines", lines}, {"damageRecoveryPaise", 50000}, {"note", "One panel torn"}});
  v = ok("GET", path);
  EXPECT_EQ(v["status"], "RETURNED");
  EXPECT_EQ(v["lines"][0]["damaged"], "1");
  // By hand: out 2 days 19 hours before now; 19 hours is past the grace of 2, so 3 days.
  EXPECT_EQ(v["period"]["periods"], 3);
  EXPECT_EQ(v["period"]["upTo"], "returned");
  EXPECT_EQ(v["lines"][0]["billedQuantity"], "6");
  EXPECT_EQ(v["damageRecoveryPaise"], 50000);
  EXPECT_EQ(v["depositFreePaise"], 450000) << "Rs 5,000 less Rs 500 kept";
  auto slip = send("GET", path + "/return-slip");
  EXPECT_EQ(slip.status, 200);
  EXPECT_EQ(slip.raw.rfind("%PDF", 0), 0u);
  EXPECT_NE(slip.raw.find("damaged 1"), std::string::npos);
  EXPECT_EQ(send("POST", path + "/photos", {{"imageDataUrl", "data:text/html;base64,PHNjcmlwdD4="}}).code(), "FIELD_VALUE") << "pictures only";
  ok("POST", path + "/photos", {{"imageDataUrl", "data:image/jpeg;base64,/9j/4AAQ"}});
  EXPECT_EQ(ok("GET", path)["photoCount"], 1);
  EXPECT_EQ(ok("GET", path + "/photos")["items"][0]["dataUrl"], "data:image/jpeg;base64,/9j/4AAQ");

  EXPECT_EQ(send("POST", path + "/return-deposit", {{"amountPaise", 450001}}).code(), "FIELD_VALUE");
  ok("POST", path + "/return-deposit", {{"amountPaise", 450000}});
  v = ok("GET", path);
  EXPECT_EQ(v["depositFreePaise"], 0);
  EXPECT_EQ(v["depositHeldPaise"], 50000) << "the recovery is what the shop keeps";

  // The bill: 2 tents x 3 days x Rs 1,500 = Rs 9,000, GST 18% = Rs 1,620.
  auto bill = ok("POST", path + "/convert-to-invoice");
  auto inv = ok("GET", "/invoices/" + bill["invoiceId"].get<std::string>());
  EXPECT_EQ(inv["status"], "DRAFT");
  EXPECT_EQ(inv["contactId"], "ct_mehta");
  EXPECT_EQ(inv["totalPaise"], 1062000);
  EXPECT_EQ(ok("POST", path + "/convert-to-invoice")["invoiceId"], bill["invoiceId"]) << "made once";
  EXPECT_EQ(send("PATCH", path, booking(item, "1", out, back)).code(), "NOT_EDITABLE");
}

TEST_F(Rentals, CancellingNeedsAReasonAndTheRolesAreCheckedOnTheServer) {
  auto item = tent();
  auto id = ok("POST", "/rentals", booking(item, "1", isoAgo(-DAY), isoAgo(-2 * DAY)))["id"].get<std::string>();
  EXPECT_EQ(send("POST", "/rentals/" + id + "/status", {{"status", "CANCELLED"}}).code(), "FIELD_REQUIRED");
  EXPECT_EQ(send("POST", "/rentals/" + id + "/status", {{"status", "RETURNED"}}).code(), "STATUS_MOVE");
  ok("POST", "/rentals/" + id + "/status", {{"status", "CANCELLED"}, {"reason", "Function called off"}}, staff);
  EXPECT_EQ(ok("GET", "/rentals?status=CANCELLED")["items"].size(), 1u);
  EXPECT_EQ(ok("GET", "/rentals?status=open")["openCounts"]["BOOKED"], 0);
  EXPECT_EQ(send("POST", "/rentals/" + id + "/deposit", {{"amountPaise", 100}, {"source", "CASH"}}).code(), "NOT_OPEN");
  EXPECT_EQ(send("GET", "/rentals/" + id + "/dispatch-slip").status, 409) << "a cancelled booking has no slips";

  EXPECT_EQ(send("PUT", "/rentals/stock/" + item, {{"ownedQty", "9"}}, staff).status, 403) << "stock is the owner's";
  auto captain = cloud->login("lakshmi@annapoorna-kitchen.example");
  EXPECT_EQ(send("POST", "/rentals", booking(item, "1", isoAgo(-DAY), isoAgo(-2 * DAY)), captain).status, 403);
  EXPECT_EQ(send("GET", "/rentals/" + id, {}, captain).status, 404) << "another shop's booking is not found";
}

}  // namespace
