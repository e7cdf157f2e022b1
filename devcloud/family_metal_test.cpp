// The rate board's jump question and history, stock by metal, and held rates.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

const char* const JEWELLER = "rohit@suvarna-jewellers.example";
const char* const JEWEL_STAFF = "pooja@suvarna-jewellers.example";

// Finds the first entry with this metal and purity and returns its paise per gram. An entry that
// is not listed gives -1, which cannot pass for a real rate in a comparison.
int64_t rateOf(const json& board, const char* list, const char* metal, const char* purity) {
  for (auto& r : board[list]) if (r["metal"] == metal && r["purity"] == purity) return r["ratePerGramPaise"].get<int64_t>();
  return -1;
}

}  // namespace

TEST(MetalRates, ABigJumpIsAskedAboutAndTheHistoryKeepsWhatItReplaced) {
  Cloud cloud;
  auto owner = cloud.login(JEWELLER), staff = cloud.login(JEWEL_STAFF);
  auto put = [&](const std::string& token, json body) { return cloud.call("PUT", "/metal-rates", dumpJson(body), token); };
  // The inner braces make "rates" an array holding one object, which is why the later edit goes
  // through [0]. Against the stored 715000 this rate is a rise of 85000, about 11.9 percent.
  json far = {{"rates", {{{"metal", "GOLD"}, {"purity", "22K"}, {"ratePerGramPaise", 800000}, {"kind", "SELL"}}}}};

  // The body would also raise the jump question, so a 403 here shows that the role is judged
  // before the rate.
  EXPECT_EQ(put(staff, far).status, 403);
  auto asked = put(owner, far);
  EXPECT_EQ(asked.status, 409) << asked.raw;
  EXPECT_EQ(asked.code(), "RATE_JUMP");
  // The question quotes the rate now in force: 715000 paise is Rs 7,150.00.
  EXPECT_NE(asked.raw.find("7,150.00"), std::string::npos) << asked.raw;
  EXPECT_EQ(rateOf(cloud.call("GET", "/metal-rates", "", owner).data(), "items", "GOLD", "22K"), 715000) << "nothing saved on the question";
  // Neither the refusal nor the unanswered question leaves a history row, and the seeded rates
  // have none either.
  EXPECT_EQ(cloud.call("GET", "/metal-rates/history", "", owner).data()["items"].size(), 0u);

  // Within a tenth either way needs no question; a fall counts as much as a rise.
  EXPECT_EQ(put(owner, {{"rates", {{{"metal", "GOLD"}, {"purity", "22K"}, {"ratePerGramPaise", 786500}, {"kind", "SELL"}}}}}).status, 200);
  // The seeded 925 silver rate is 9200 paise a gram, so 7000 is a fall of about 24 percent. The
  // rise to 786500 just before is exactly a tenth above 715000, which puts the limit itself on the
  // allowed side.
  EXPECT_EQ(put(owner, {{"rates", {{{"metal", "SILVER"}, {"purity", "925"}, {"ratePerGramPaise", 7000}, {"kind", "BUY"}}}}}).code(), "RATE_JUMP");

  // The flag answers the question in advance. It is still needed for the new figure, since 786500
  // to 900000 is a rise of about 14 percent.
  far["confirmBigChange"] = true;
  far["rates"][0]["ratePerGramPaise"] = 900000;
  auto saved = put(owner, far);
  ASSERT_EQ(saved.status, 200) << saved.raw;
  EXPECT_EQ(rateOf(saved.data(), "items", "GOLD", "22K"), 900000);
  // A new purity has nothing to jump from.
  EXPECT_EQ(put(owner, {{"rates", {{{"metal", "GOLD"}, {"purity", "20K"}, {"ratePerGramPaise", 650000}, {"kind", "SELL"}}}}}).status, 200);

  // Three puts were saved, 786500, 900000 and the 20K rate, and they come back newest first. The
  // size is asserted because the lines below index into the list.
  auto history = cloud.call("GET", "/metal-rates/history?limit=200", "", owner).data()["items"];
  ASSERT_EQ(history.size(), 3u) << history.dump();
  EXPECT_EQ(history[0]["purity"], "20K");
  // A first rate has a null previous rate, not 0, so it cannot be read as a rise from nothing.
  EXPECT_TRUE(history[0]["previousRatePerGramPaise"].is_null());
  EXPECT_EQ(history[1]["ratePerGramPaise"], 900000);
  EXPECT_EQ(history[1]["previousRatePerGramPaise"], 786500);
  EXPECT_EQ(history[2]["previousRatePerGramPaise"], 715000);
  EXPECT_EQ(history[1]["setByName"], "Rohit Soni");
  EXPECT_EQ(history[1]["kind"], "SELL");
  // The only silver put was stopped by the question, so the silver filter finds no rows, while an
  // unknown metal is an error and not an empty list.
  EXPECT_EQ(cloud.call("GET", "/metal-rates/history?metal=silver", "", owner).data()["items"].size(), 0u);
  EXPECT_EQ(cloud.call("GET", "/metal-rates/history?metal=COPPER", "", owner).status, 400);
}

// Seeded: a 22K chain of 10.250 g, an 18K ring of 3.200 g, four 925 payals of 42 g, five 24K coins of 5 g.
TEST(MetalRates, StockByMetalCountsGramsAndValuesThemAtTodaysRate) {
  Cloud cloud;
  auto owner = cloud.login(JEWELLER);
  // Stock below zero is counted as none and named; an item by the gram holds grams.
  auto gms = cloud.post("/products", {{"name", "Silver bar 999"}, {"unit", "GMS"}, {"tradeFields", {{"metal", "SILVER"}, {"purity", "999"}}}}, owner);
  ASSERT_EQ(gms.status, 201) << gms.raw;
  ASSERT_EQ(cloud.post("/stock-movements", {{"productId", gms.data()["id"]}, {"type", "ADJUSTMENT"}, {"quantityDelta", "250.5"}}, owner).status, 201);
  // This product has no netWt, so its two pieces are counted but add no grams and no value.
  auto bangle = cloud.post("/products", {{"name", "Gold bangle"}, {"tradeFields", {{"metal", "GOLD"}, {"purity", "22K"}}}}, owner);
  ASSERT_EQ(cloud.post("/stock-movements", {{"productId", bangle.data()["id"]}, {"type", "ADJUSTMENT"}, {"quantityDelta", "2"}}, owner).status, 201);
  auto pin = cloud.post("/products", {{"name", "Gold nose pin"}, {"tradeFields", {{"metal", "GOLD"}, {"purity", "22K"}, {"netWt", "1.000"}}}}, owner);
  auto pinId = pin.data()["id"].get<std::string>();
  // Written straight to the store, past the stock movement route. onHandMillis counts thousandths,
  // so -1000 and "-1" state the same quantity and have to agree.
  json short_ = {{"id", "inv_" + pinId}, {"productId", pinId}, {"onHandMillis", -1000}, {"quantityOnHand", "-1"}};
  cloud.app().putDoc("inventory", "biz_suvarna", short_);

  auto r = cloud.call("GET", "/jewellery/stock-by-metal", "", owner);
  ASSERT_EQ(r.status, 200) << r.raw;
  auto rows = r.data()["items"];
  // Returns a copy of the matching row. A missing row records a failure and yields an empty
  // object, so the checks that follow fail on nulls and the test runs on.
  auto row = [&](const char* metal, const char* purity) {
    for (auto& e : rows) if (e["metal"] == metal && e["purity"] == purity) return e;
    ADD_FAILURE() << metal << " " << purity << " missing in " << rows.dump();
    return json::object();
  };
  auto g22 = row("GOLD", "22K");
  // Items counts products: chain, bangle and nose pin. Pieces is 1 + 2 + 0, as the pin's -1 counts
  // as none.
  EXPECT_EQ(g22["items"], 3);
  EXPECT_EQ(g22["pieces"], 3);
  EXPECT_EQ(g22["netGrams"], "10.250");
  // Counts products and not pieces: the bangle is one entry here although two are in stock.
  EXPECT_EQ(g22["noWeight"], 1);
  EXPECT_EQ(g22["fineGrams"], "9.389");  // 10.250 x 0.916
  EXPECT_EQ(g22["valuePaise"], 7328750);  // 10.250 g x Rs 7,150
  // Five coins of 5 g make 25 g, at 780000 paise a gram.
  EXPECT_EQ(row("GOLD", "24K")["valuePaise"], 19500000);
  auto silver = row("SILVER", "925");
  EXPECT_EQ(silver["netGrams"], "168.000");
  // 168 g at 9200 paise a gram.
  EXPECT_EQ(silver["valuePaise"], 1545600);
  auto bar = row("SILVER", "999");
  EXPECT_EQ(bar["netGrams"], "250.500");
  // For a product sold by the gram the stock quantity is itself the weight, so 250.5 needs no
  // netWt.
  EXPECT_EQ(bar["bullionGrams"], "250.500");
  EXPECT_FALSE(bar.contains("valuePaise")) << "no 999 silver rate on the board";
  // The 999 bar is the one row without a rate. It is counted here, and its value is left out
  // instead of shown as 0.
  EXPECT_EQ(r.data()["unpriced"], 1);
  ASSERT_EQ(r.data()["negative"].size(), 1u);
  EXPECT_EQ(r.data()["negative"][0], (json{{"name", "Gold nose pin"}, {"quantity", "-1"}}));
  // The second term is the 18K ring, 3.200 g at 585000 paise. The unpriced bar adds nothing to the
  // total.
  EXPECT_EQ(r.data()["totalValuePaise"], 7328750 + 1872000 + 1545600 + 19500000);
  // The metals come in their order: gold before silver.
  EXPECT_EQ(rows[0]["metal"], "GOLD");
  EXPECT_EQ(rows[rows.size() - 1]["metal"], "SILVER");
}

TEST(MetalRates, HeldRatesAreTheOwnersAndRunOut) {
  Cloud cloud;
  auto owner = cloud.login(JEWELLER), staff = cloud.login(JEWEL_STAFF);
  const std::string today = cloud.app().todayIst();
  // A lock may end today, as its last day still counts. The purity is given as 916 and the note is
  // padded, to be checked on the saved lock below.
  json lock = {{"contactId", "ct_sv_agarwal"}, {"metal", "GOLD"}, {"purity", "916"}, {"validTill", today}, {"note", "  Wedding set  "}};
  EXPECT_EQ(cloud.post("/jewellery/rate-locks", lock, staff).status, 403);
  struct Bad { const char* field; json value; int status; };
  // Values that cannot be read as a day, purity or metal get 400. Well-formed ones that cannot be
  // honoured get 422: a past day, an unknown contact, or 20K, which has no rate on the seeded
  // board.
  for (const Bad& b : {Bad{"validTill", "2020-01-01", 422}, Bad{"validTill", "soon", 400}, Bad{"purity", "22 K", 400},
                       Bad{"metal", "COPPER", 400}, Bad{"contactId", "ct_nobody", 422}, Bad{"purity", "20K", 422}}) {
    // Each case starts from a fresh copy of the good body, so exactly one field is wrong at a
    // time.
    json body = lock;
    body[b.field] = b.value;
    EXPECT_EQ(cloud.post("/jewellery/rate-locks", body, owner).status, b.status) << b.field << " " << b.value.dump();
  }
  EXPECT_EQ(cloud.call("GET", "/jewellery/rate-locks", "", owner).data()["items"].size(), 0u) << "nothing kept from a refusal";

  auto made = cloud.post("/jewellery/rate-locks", lock, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  EXPECT_EQ(made.data()["ratePerGramPaise"], 715000) << "916 is held at the 22K rate";
  EXPECT_EQ(made.data()["note"], "Wedding set");
  auto id = made.data()["id"].get<std::string>();
  // Staff may read the held rates, though making one and letting one go are both refused to them.
  EXPECT_EQ(cloud.call("GET", "/jewellery/rate-locks?status=OPEN&contactId=ct_sv_agarwal", "", staff).data()["items"].size(), 1u);
  EXPECT_EQ(cloud.call("DELETE", "/jewellery/rate-locks/" + id, "", staff).status, 403);
  EXPECT_EQ(cloud.call("DELETE", "/jewellery/rate-locks/" + id, "", owner).status, 200);
  // Letting go works once. The lock stays in the list as CANCELLED, so a second try meets a
  // conflict and not a missing record.
  EXPECT_EQ(cloud.call("DELETE", "/jewellery/rate-locks/" + id, "", owner).status, 409);
  EXPECT_EQ(cloud.call("GET", "/jewellery/rate-locks", "", owner).data()["items"][0]["status"], "CANCELLED");

  // A lock whose last day has passed reads as run out and cannot be let go.
  auto old = cloud.post("/jewellery/rate-locks", lock, owner).data();
  // Only the last day is moved back in the stored document and its status is left alone, so
  // EXPIRED has to be worked out from the date when the lock is read.
  json stale = *cloud.app().getShopDoc("rateLocks", "biz_suvarna", old["id"].get<std::string>());
  stale["validTill"] = "2026-01-01";
  cloud.app().putDoc("rateLocks", "biz_suvarna", stale);
  EXPECT_EQ(cloud.call("GET", "/jewellery/rate-locks?status=EXPIRED", "", owner).data()["items"].size(), 1u);
  EXPECT_EQ(cloud.call("DELETE", "/jewellery/rate-locks/" + old["id"].get<std::string>(), "", owner).status, 409);
}
