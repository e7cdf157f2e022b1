// The stand-in cloud over real HTTP: rates, labels, books, parties, reports, reminders, godowns and papers.
#include "server_testkit.h"
#include <chrono>
#include <ctime>

using namespace dc;
using namespace dc_test;

TEST(DevcloudFiles, PicturesAreFilesBesideTheDataFile) {
  // mkdtemp writes the real name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char dir[] = "/tmp/devcloud-images-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  auto cfg = Cloud::config();
  cfg.dataPath = std::string(dir) + "/data.db";
  {
    // The cloud lives in an inner block so that it is destroyed before its directory is removed at
    // the end.
    Cloud cloud(cfg);
    auto owner = cloud.login(OWNER);
    auto id = cloud.post("/products", {{"name", "Steel tiffin"}}, owner).data()["id"].get<std::string>();
    const std::string url = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
    ASSERT_EQ(cloud.call("PUT", "/products/" + id + "/image", dumpJson({{"imageDataUrl", url}}), owner).status, 200);
    // The folder is named after the data file with ".images" added, then comes the shop's id, and
    // the file takes the product's id with the extension of the picture's type.
    auto file = std::filesystem::path(cfg.dataPath + ".images") / "biz_ganesh" / (id + ".png");
    ASSERT_TRUE(std::filesystem::exists(file));
    // The size is that of the decoded bytes: 96 base64 characters are 24 groups of 3, less 2 for
    // the padding, which makes 70. Storing the text itself would fail here.
    EXPECT_EQ(std::filesystem::file_size(file), 70u);
    // The picture has to come back as the same data URL that was sent, type prefix included.
    EXPECT_EQ(cloud.call("GET", "/products/" + id + "/image", "", owner).data()["imageUrl"], url);
    // An explicit null takes the picture away, and the file must go with it.
    ASSERT_EQ(cloud.call("PUT", "/products/" + id + "/image", dumpJson({{"imageDataUrl", nullptr}}), owner).status, 200);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  std::filesystem::remove_all(dir);
}

// The jeweller's rate board: only the owner or an admin sets it, a day's board takes the latest
// rate set on or before it, old gold is valued at the buying rate and paid on issue, and no
// ornament is billed on a day after today.
TEST(DevcloudRules, RateBoardOldGoldAndTheBillDay) {
  // Rates set here stay in this test's own cloud. The pointer lets the body use the same arrow
  // calls as the fixture's tests.
  Cloud cloud_;
  auto* cloud = &cloud_;
  auto jeweller = cloud->login("rohit@suvarna-jewellers.example"), staff = cloud->login(STAFF);
  const std::string today = cloud->app().todayIst();
  // Without a day the field is left out of the body altogether, and the rate then counts for
  // today.
  auto set = [&](const std::string& token, json rates, json day = nullptr) {
    json body = {{"rates", rates}};
    if (!day.is_null()) body["day"] = day;
    return cloud->call("PUT", "/metal-rates", dumpJson(body), token);
  };
  // Metal and purity go in as small letters and are looked up below as "22K", so the server has to
  // bring them to one spelling.
  json gold = {{{"metal", "gold"}, {"purity", "22k"}, {"ratePerGramPaise", 721550}, {"kind", "SELL"}}};
  EXPECT_EQ(set(staff, gold).status, 403);
  // The rate is in paise, so this is Rs 50,000.01 a gram, which is over the cap.
  EXPECT_EQ(set(jeweller, {{{"metal", "GOLD"}, {"purity", "22K"}, {"ratePerGramPaise", 5000001}}}).code(), "JEWEL_CAP");
  EXPECT_EQ(set(jeweller, gold, "2999-01-01").code(), "RATE_DAY_FUTURE");
  // The older rate comes first and today's second. The board for 15 January must then still show
  // 700000, although a newer rate has been saved since.
  ASSERT_EQ(set(jeweller, {{{"metal", "GOLD"}, {"purity", "22K"}, {"ratePerGramPaise", 700000}}}, "2026-01-10").status, 200);
  auto now = set(jeweller, gold);
  ASSERT_EQ(now.status, 200) << now.raw;
  // Gives -1 when the list has no row of that purity, which can't be confused with a real rate.
  auto rateOf = [](const json& board, const char* list, const char* purity) {
    for (auto& r : board[list]) if (r["purity"] == purity) return r["ratePerGramPaise"].get<int64_t>();
    return int64_t(-1);
  };
  EXPECT_EQ(rateOf(now.data(), "items", "22K"), 721550);
  auto past = cloud->call("GET", "/metal-rates?on=2026-01-15", "", jeweller);
  ASSERT_EQ(past.status, 200) << past.raw;
  EXPECT_EQ(rateOf(past.data(), "items", "22K"), 700000);
  // The row tells the day its rate was set, 10 January, and not the day that was asked for.
  EXPECT_EQ(past.data()["items"][0]["rateDay"], "2026-01-10");
  // 9 January lies before the first 22K rate, so there is no row to fall back on.
  EXPECT_EQ(rateOf(cloud->call("GET", "/metal-rates?on=2026-01-09", "", jeweller).data(), "items", "22K"), -1);

  // 5 g of 916 (22K) at the buying rate Rs 6,950 less 8%.
  json ring = {{"productId", "pr_sv_chain"}, {"quantity", "1"}, {"unitPricePaise", 3620000},
               {"tradeFields", {{"metal", "GOLD"}, {"purity", "22K"}, {"netWt", "4.200"}}}};
  json d = {{"contactId", "ct_sv_agarwal"}, {"lines", json::array({ring})},
            {"tradeFields", {{"oldPurity", "916"}, {"oldWt", "5.000"}, {"oldDeduct", "8"}, {"oldValuePaise", 1}}}};
  auto made = cloud->post("/invoices", d, jeweller);
  ASSERT_EQ(made.status, 201) << made.raw;
  // 695000 paise times 5 g is 3475000; less 8% (278000) that leaves 3197000. The 1 sent as
  // oldValuePaise is replaced, so a client can't set the value of its own old gold.
  EXPECT_EQ(made.data()["tradeFields"]["oldValuePaise"], 3197000);
  // The old gold does not lower the bill's total: 3620000 plus 3% tax (108600) is 3728600.
  EXPECT_EQ(made.data()["totalPaise"], 3728600);
  auto issued = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), jeweller);
  ASSERT_EQ(issued.status, 200) << issued.raw;
  // Issuing counts the old gold as money received, so 531600 of the total stays due.
  EXPECT_EQ(issued.data()["amountPaidPaise"], 3197000);
  EXPECT_EQ(issued.data()["balanceDuePaise"], 3728600 - 3197000);

  // The body is otherwise the one accepted above, so the refusal can only come from the date.
  d["invoiceDate"] = "2999-01-01";
  EXPECT_EQ(cloud->post("/invoices", d, jeweller).code(), "JEWEL_FUTURE_DATE");
}

TEST_F(Devcloud, LabelListAddsOnceMarksPrintedAndRemoves) {
  // Both ends of this test expect an empty list, so it has to remove whatever it adds.
  EXPECT_TRUE(cloud->call("GET", "/pos/labels", "", staff).data()["items"].empty());
  // One unknown product does not sink the request: the known line is added and the other is named
  // under "skipped".
  auto added = cloud->post("/pos/labels", {{"lines", {{{"productId", "pr_tea"}, {"qty", 3}, {"clientId", "c-1"}},
                                                      {{"productId", "pr_gone"}, {"qty", 1}, {"clientId", "c-2"}}}}}, staff);
  ASSERT_EQ(added.status, 201) << added.raw;
  ASSERT_EQ(added.data()["skipped"].size(), 1u);
  EXPECT_EQ(added.data()["skipped"][0]["productId"], "pr_gone");
  // The same request again (a retry after a lost answer) adds nothing.
  cloud->post("/pos/labels", {{"lines", {{{"productId", "pr_tea"}, {"qty", 3}, {"clientId", "c-1"}}}}}, staff);
  // A new clientId makes a new row even for the same product. The list therefore has two rows,
  // with 3 and 2 labels, and not one row of 5.
  cloud->post("/pos/labels", {{"lines", {{{"productId", "pr_tea"}, {"qty", 2}, {"clientId", "c-3"}}}}}, staff);
  auto list = cloud->call("GET", "/pos/labels", "", staff).data()["items"];
  ASSERT_EQ(list.size(), 2u) << list.dump();
  EXPECT_EQ(list[0]["qty"], 3);
  EXPECT_EQ(list[0]["name"], "Assam tea 250 g");
  EXPECT_TRUE(list[0]["barcode"].is_string());
  std::string first = list[0]["id"], second = list[1]["id"];

  // Each case breaks one rule: a quantity of 0, one of 1000, no clientId, and lines that are not a
  // list.
  struct Bad { json body; const char* code; };
  const Bad bad[] = {
      {{{"lines", {{{"productId", "pr_tea"}, {"qty", 0}, {"clientId", "x"}}}}}, "FIELD_VALUE"},
      {{{"lines", {{{"productId", "pr_tea"}, {"qty", 1000}, {"clientId", "x"}}}}}, "FIELD_VALUE"},
      {{{"lines", {{{"productId", "pr_tea"}, {"qty", 1}}}}}, "FIELD_REQUIRED"},
      {{{"lines", "pr_tea"}}, "FIELD_TYPE"},
  };
  for (auto& b : bad) EXPECT_EQ(cloud->post("/pos/labels", b.body, staff).code(), b.code) << b.body.dump();

  // An id that is not on the list is passed over without an error, and the answer holds the labels
  // still to be printed.
  auto left = cloud->call("PATCH", "/pos/labels/printed", dumpJson({{"ids", {first, "lb_unknown"}}}), staff);
  ASSERT_EQ(left.status, 200) << left.raw;
  ASSERT_EQ(left.data()["items"].size(), 1u);
  EXPECT_EQ(left.data()["items"][0]["id"], second);
  EXPECT_EQ(cloud->call("DELETE", "/pos/labels/" + first, "", staff).status, 404);  // printed: off the list
  EXPECT_EQ(cloud->call("DELETE", "/pos/labels/" + second, "", staff).status, 200);
  EXPECT_EQ(cloud->call("DELETE", "/pos/labels/" + second, "", staff).status, 404);
  EXPECT_TRUE(cloud->call("GET", "/pos/labels", "", staff).data()["items"].empty());
}

TEST_F(Devcloud, BillListViewsCountsAndAStableCursor) {
  auto get = [&](const std::string& q) { return cloud->call("GET", "/invoices" + q, "", owner); };
  // The shop already has bills, so the counts are compared as differences from this reading.
  auto before = cloud->call("GET", "/invoices/status-counts", "", owner).data();
  // Saves a one-line draft and returns its id. The due date is sent only when one is given.
  auto make = [&](const std::string& due) {
    json d = draft("ct_mehta", {{{"productId", "pr_ghee"}, {"quantity", "1"}, {"unitPricePaise", 10000}}});
    if (!due.empty()) d["dueDate"] = due;
    auto r = cloud->post("/invoices", d, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data()["id"].get<std::string>();
  };
  // Three bills for three states: one issued and long past due, one issued and then paid in full,
  // and one left as a draft.
  std::string late = make("2020-01-01"), paid = make(""), kept = make("");
  for (auto& id : {late, paid}) ASSERT_EQ(cloud->post("/invoices/" + id + "/issue", json::object(), owner).status, 200);
  int64_t total = cloud->call("GET", "/invoices/" + paid, "", owner).data()["totalPaise"];
  // Recording a payment does not settle a bill by itself; the allocation that follows ties it to
  // the invoice. The full total is used, so nothing stays due.
  auto pay = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", total}, {"contactId", "ct_mehta"}}, owner).data();
  ASSERT_EQ(cloud->post("/payments/" + pay["id"].get<std::string>() + "/allocate", {{"allocations", {{{"invoiceId", paid}, {"amountPaise", total}}}}}, owner).status, 200);

  auto after = cloud->call("GET", "/invoices/status-counts", "", owner).data();
  // The views overlap: the late bill counts under both "pending" and "overdue", so the views other
  // than "all" add up to 4 for 3 new bills.
  for (auto [view, added] : std::vector<std::pair<std::string, int>>{{"all", 3}, {"paid", 1}, {"pending", 1}, {"overdue", 1}, {"draft", 1}, {"cancelled", 0}}) {
    EXPECT_EQ(after[view].get<int64_t>() - before[view].get<int64_t>(), added) << view;
    // Each count is the total its list reports.
    EXPECT_EQ(get("?view=" + view).data()["pagination"]["total"], after[view]) << view;
  }
  // The data is kept in a variable so that it outlives the loop that reads its items.
  auto ids = [](const Reply& r) {
    std::vector<std::string> out;
    auto d = r.data();
    for (auto& i : d["items"]) out.push_back(i["id"]);
    return out;
  };
  // This compares the whole list, so it holds only while the shop has no other overdue bill. A
  // test that leaves one behind must not run before this one.
  EXPECT_EQ(ids(get("?view=overdue&limit=100")), std::vector<std::string>{late});
  auto draftsOnly = ids(get("?view=draft&limit=100"));
  EXPECT_NE(std::find(draftsOnly.begin(), draftsOnly.end(), kept), draftsOnly.end());

  // A bill saved between two pages does not push the first page's last row onto the second.
  auto first = get("?limit=2");
  std::string cursor = first.data()["pagination"]["nextCursor"];
  make("");
  auto second = get("?limit=2&page=2&cursor=" + cursor);
  ASSERT_EQ(second.status, 200) << second.raw;
  // With the newest first, the first page was A, B. The new bill N makes the list N, A, B, C, so
  // the second page has to start at C, index 3 of the longer list.
  EXPECT_EQ(ids(second)[0], ids(get("?limit=4"))[3]);
  auto firstIds = ids(first);
  for (auto& id : ids(second)) EXPECT_EQ(std::count(firstIds.begin(), firstIds.end(), id), 0) << id;
  // A cursor that can't be read is refused and not taken as the first page; an unknown view is
  // refused as well.
  EXPECT_EQ(get("?cursor=zz").status, 400);
  EXPECT_EQ(get("?view=unknown").status, 400);
}

TEST_F(Devcloud, AiProcessingConsentIsRecordedPerShop) {
  // Asks the app directly, as code inside the server would, and takes its lock because requests
  // may be using the same data.
  auto given = [] {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    return aiConsentGiven(cloud->app(), "biz_ganesh");
  };
  // Returns a null value when the purpose is not listed, so the comparisons below fail instead of
  // reading some other purpose's row.
  auto ai = [&](const std::string& token) {
    auto d = cloud->call("GET", "/consent", "", token).data();
    for (auto& s : d["state"]) if (s["code"] == "AI_PROCESSING") return s;
    return json();
  };
  EXPECT_EQ(ai(owner)["granted"], false);
  EXPECT_FALSE(given());
  // The answer must be stated: leaving out "granted" is neither a yes nor a no. The next call
  // shows that an unknown purpose is refused too.
  EXPECT_EQ(cloud->call("PUT", "/consent", dumpJson({{"purposeCode", "AI_PROCESSING"}}), owner).status, 400);
  EXPECT_EQ(cloud->call("PUT", "/consent", dumpJson({{"purposeCode", "SOMETHING"}, {"granted", true}}), owner).status, 400);
  ASSERT_EQ(cloud->call("PUT", "/consent", dumpJson({{"purposeCode", "AI_PROCESSING"}, {"granted", true}}), owner).status, 200);
  // The owner agreed and a staff login sees it, so the consent belongs to the shop and not to the
  // user.
  EXPECT_EQ(ai(staff)["granted"], true);
  EXPECT_EQ(ai(staff)["restatementNeeded"], false);
  EXPECT_TRUE(given());
  // Withdrawing works through the same call and takes effect at once.
  ASSERT_EQ(cloud->call("PUT", "/consent", dumpJson({{"purposeCode", "AI_PROCESSING"}, {"granted", false}}), owner).status, 200);
  EXPECT_FALSE(given());
}

// The books post every bill and payment on both sides: the day book and the trial balance agree,
// the balance sheet balances, an account's ledger runs its balance, and a journal entry must
// balance and is made once per key.
TEST_F(Devcloud, BooksPostBillsPaymentsAndJournalEntries) {
  // A new party with an opening balance, so that the books have to balance with an opening amount
  // in them as well.
  auto party = cloud->post("/contacts", {{"displayName", "Books Buyer"}, {"type", "CUSTOMER"}, {"openingBalancePaise", 5000},
                                         {"openingBalanceDate", "2026-04-01"}}, owner).data();
  std::string cid = party["id"];
  auto inv = cloud->post("/invoices", draft(cid, {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 10000}, {"gstRateBps", 0}}}), owner).data();
  auto issued = cloud->post("/invoices/" + inv["id"].get<std::string>() + "/issue", json::object(), owner).data();
  // The payment is 2000 paise more than the bill's price and is never allocated. The books must
  // balance all the same.
  auto pay = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", 12000}, {"contactId", cid}}, owner).data();

  auto day = cloud->call("GET", "/accounting/daybook", "", owner).data();
  EXPECT_EQ(day["totals"]["debitPaise"], day["totals"]["creditPaise"]);
  EXPECT_EQ(day["totals"]["voucherCount"], day["rows"].size());
  json billRow, payRow;
  // The day may hold other vouchers, so the two rows are found by id and not by their place.
  for (auto& r : day["rows"]) {
    if (r["id"] == issued["id"]) billRow = r;
    if (r["id"] == pay["id"]) payRow = r;
  }
  ASSERT_TRUE(billRow.is_object()) << day.dump();
  EXPECT_EQ(billRow["voucherType"], "INVOICE");
  EXPECT_EQ(billRow["partyName"], "Books Buyer");
  EXPECT_EQ(billRow["debitPaise"], issued["totalPaise"]);
  ASSERT_TRUE(payRow.is_object());
  // Cash taken from a customer is posted to account 1000 first and then to the debtors' account,
  // 1100.
  EXPECT_EQ(payRow["postings"][0]["accountCode"], "1000");
  EXPECT_EQ(payRow["postings"][1]["accountCode"], "1100");

  auto debtors = cloud->call("GET", "/accounting/ledgers/1100", "", owner).data();
  EXPECT_EQ(debtors["name"], "Sundry debtors");
  // The balance is built again from zero, debit less credit, line by line. An opening amount must
  // therefore appear as a line of its own, or each running balance after it would differ.
  int64_t run = 0;
  for (auto& l : debtors["lines"]) {
    run += l["debitPaise"].get<int64_t>() - l["creditPaise"].get<int64_t>();
    EXPECT_EQ(l["runningBalancePaise"], run);
  }
  EXPECT_EQ(debtors["closingBalancePaise"], run);
  EXPECT_EQ(cloud->call("GET", "/accounting/ledgers/9999", "", owner).status, 404);

  auto trial = cloud->call("GET", "/accounting/trial-balance", "", owner).data();
  int64_t dr = 0, cr = 0;
  for (auto& r : trial["rows"]) { dr += r["debitPaise"].get<int64_t>(); cr += r["creditPaise"].get<int64_t>(); }
  // Only equality is checked, since the amounts depend on what the shop already holds.
  EXPECT_EQ(dr, cr);
  auto sheet = cloud->call("GET", "/accounting/reports/balance-sheet", "", owner).data();
  EXPECT_EQ(sheet["balanced"], true) << sheet.dump();
  EXPECT_EQ(sheet["differencePaise"], 0);

  // Two lines of 2500, one on each side. The spaces around the narration are there to be trimmed.
  json entry = {{"entryDate", "2026-12-01"}, {"idempotencyKey", "dep-1"}, {"narration", " Depreciation "},
                {"lines", {{{"accountCode", "5100"}, {"debitPaise", 2500}}, {{"accountCode", "1500"}, {"creditPaise", 2500}}}}};
  auto made = cloud->post("/accounting/journal", entry, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  EXPECT_EQ(made.data()["narration"], "Depreciation");
  // Sending the same key and body again answers 200 with the first entry's id, where the first
  // time gave 201.
  auto again = cloud->post("/accounting/journal", entry, owner);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.data()["id"], made.data()["id"]);
  // Both sides change together, so the entry still balances and only the reused key can be the
  // reason for the refusal.
  json changed = entry;
  changed["lines"][0]["debitPaise"] = 3000;
  changed["lines"][1]["creditPaise"] = 3000;
  EXPECT_EQ(cloud->post("/accounting/journal", changed, owner).code(), "IDEMPOTENCY_KEY_REUSED");
  // A fresh key gets past the reuse check, so it is 2500 against 2000 that is refused.
  json unbalanced = entry;
  unbalanced["idempotencyKey"] = "dep-2";
  unbalanced["lines"][1]["creditPaise"] = 2000;
  EXPECT_EQ(cloud->post("/accounting/journal", unbalanced, owner).code(), "UNBALANCED");
  // This one balances and has its own key; only the account code is wrong.
  json unknown = entry;
  unknown["idempotencyKey"] = "dep-3";
  unknown["lines"][0]["accountCode"] = "7777";
  EXPECT_EQ(cloud->post("/accounting/journal", unknown, owner).code(), "ACCOUNT_UNKNOWN");
  auto journal = cloud->call("GET", "/accounting/journal", "", owner).data();
  ASSERT_FALSE(journal["entries"].empty());
  // The entry made above comes first; none of the refused ones stands before it.
  EXPECT_EQ(journal["entries"][0]["id"], made.data()["id"]);
  auto dep = cloud->call("GET", "/accounting/ledgers/5100", "", owner);
  // The repeat and the three refused entries posted nothing: a second posting of the repeat would
  // make this 5000. It also needs account 5100 to be untouched by other postings.
  EXPECT_EQ(dep.data()["closingBalancePaise"], 2500) << dep.raw;
  EXPECT_EQ(cloud->call("GET", "/accounting/reports/balance-sheet", "", owner).data()["balanced"], true);
  EXPECT_EQ(cloud->call("GET", "/accounting/daybook", "", staff).status, 403);
}

// A party card's standing: the groups it is in, consent per channel (agreeing needs a legal basis),
// sale and payment alerts, and its own TCS rate of at most 10%.
TEST_F(Devcloud, PartyGroupsConsentAlertsAndTcsRate) {
  std::string cid = cloud->post("/contacts", {{"displayName", "Group Member"}, {"type", "CUSTOMER"}}, owner).data()["id"];
  auto g = cloud->post("/contact-groups", {{"name", " Caterers "}, {"description", "Weddings"}}, owner);
  ASSERT_EQ(g.status, 201) << g.raw;
  std::string gid = g.data()["id"];
  EXPECT_EQ(g.data()["name"], "Caterers");
  // The first name was sent with spaces around it, so the clash shows that the trimmed form is the
  // one kept and compared.
  EXPECT_EQ(cloud->post("/contact-groups", {{"name", "Caterers"}}, owner).code(), "GROUP_EXISTS");
  // Members must be known contacts; an unknown id is refused and not skipped.
  EXPECT_EQ(cloud->post("/contact-groups/" + gid + "/members", {{"contactIds", {"ct_nobody"}}}, owner).code(), "CONTACT_UNKNOWN");
  // The same contact twice in one request is one member.
  auto added = cloud->post("/contact-groups/" + gid + "/members", {{"contactIds", {cid, cid}}}, owner).data();
  EXPECT_EQ(added["memberCount"], 1);
  auto mine = cloud->call("GET", "/contacts/" + cid + "/groups", "", owner).data();
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0]["name"], "Caterers");
  EXPECT_EQ(cloud->call("GET", "/contact-groups/" + gid + "/members", "", owner).data()["items"][0]["displayName"], "Group Member");
  // Taking a member out answers with the group's new count, while the contact itself stays.
  EXPECT_EQ(cloud->call("DELETE", "/contact-groups/" + gid + "/members/" + cid, "", owner).data()["memberCount"], 0);
  EXPECT_EQ(cloud->call("DELETE", "/contact-groups/" + gid, "", owner).status, 200);
  // The party's own list of groups must not keep a group that has been deleted.
  EXPECT_TRUE(cloud->call("GET", "/contacts/" + cid + "/groups", "", owner).data().empty());

  std::string consent = "/notification-consents/contacts/" + cid;
  EXPECT_EQ(cloud->call("GET", consent, "", owner).data()[0]["status"], "unknown");
  // Agreement without a legal basis is refused. The next call adds only that field and is
  // accepted.
  EXPECT_EQ(cloud->call("PUT", consent, json{{"channel", "whatsapp"}, {"status", "granted"}, {"source", "manual_settings"}}.dump(), owner).code(), "FIELD_REQUIRED");
  auto granted = cloud->call("PUT", consent, json{{"channel", "whatsapp"}, {"status", "granted"}, {"source", "manual_settings"}, {"legalBasis", "customer_request"}}.dump(), owner).data();
  EXPECT_EQ(granted[0]["status"], "granted");
  // Agreeing to WhatsApp changes only its own row; the next channel stays "unknown".
  EXPECT_EQ(granted[1]["status"], "unknown");

  std::string alerts = "/messaging/parties/" + cid;
  EXPECT_EQ(cloud->call("GET", alerts, "", owner).data()["transactionAlerts"], false);
  cloud->call("PUT", alerts, R"({"transactionAlerts":true})", owner);
  EXPECT_EQ(cloud->call("GET", alerts, "", owner).data()["transactionAlerts"], true);

  std::string tcs = "/gst-compliance/tcs/party/" + cid;
  // Rates are in basis points: 1200 is 12%, over the limit, while 150 below is 1.5%.
  EXPECT_EQ(cloud->call("PUT", tcs, R"({"rateBps":1200,"section":null})", owner).code(), "FIELD_VALUE");
  EXPECT_EQ(cloud->call("PUT", tcs, R"({"rateBps":150,"section":null})", owner).status, 200);
  // The rate is saved through the TCS path but has to show on the contact as well.
  EXPECT_EQ(cloud->call("GET", "/contacts/" + cid, "", owner).data()["tcsRateBps"], 150);
  EXPECT_EQ(cloud->call("GET", "/gst-compliance/filing-status/" + cid, "", owner).data()["connected"], false);
}

TEST_F(Devcloud, ReportTablesRenderAsCsvAndPdf) {
  // The cells are picked for their edge cases: a formula, a negative number as text, a phone
  // number with a plus, a null, a fraction and a money column in paise.
  json table = {{"title", "Sales by item"}, {"subtitle", "1 to 15 Dec"},
                {"columns", {{{"label", "Item"}}, {{"label", "Bills"}}, {{"label", "Amount"}, {"money", true}}}},
                {"rows", {{"=HYPERLINK(\"x\")", 2, -1250}, {"-12.5", nullptr, 5}, {"+91 98765", 1.5, 0}}},
                {"totals", {"Total", 3, -1245}}, {"format", "csv"}};
  auto csv = cloud->post("/insights/render", table, owner);
  ASSERT_EQ(csv.status, 200) << csv.raw;
  // Only the start is compared, so a charset after the type is allowed.
  EXPECT_EQ(csv.header("Content-Type").rfind("text/csv", 0), 0u);
  // The file opens with a UTF-8 byte order mark, ends its lines with CRLF, quotes each cell and
  // doubles inner quotes. Text starting with = or + gets an apostrophe so that a spreadsheet won't
  // run it, but "-12.5" is a plain number and stays as it is. Money turns from paise into rupees:
  // -1250 becomes -12.50 and 5 becomes 0.05. A null is an empty cell.
  EXPECT_EQ(csv.raw,
            "\xEF\xBB\xBF\"Sales by item\"\r\n\"1 to 15 Dec\"\r\n\"Item\",\"Bills\",\"Amount\"\r\n"
            "\"'=HYPERLINK(\"\"x\"\")\",\"2\",\"-12.50\"\r\n\"-12.5\",\"\",\"0.05\"\r\n\"'+91 98765\",\"1.5\",\"0.00\"\r\n"
            "\"Total\",\"3\",\"-12.45\"\r\n");

  table["format"] = "pdf";
  auto pdf = cloud->post("/insights/render", table, owner);
  ASSERT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.raw.substr(0, 5), "%PDF-");
  // Searching the raw bytes works only while the page's text is written uncompressed, with a row's
  // cells joined by bars.
  EXPECT_NE(pdf.raw.find("(Total | 3 | -12.45) Tj"), std::string::npos);

  struct Bad { const char* field; json value; int status; };
  // "xlsx" is a known format that is not made here, hence 501; "docx" is simply a bad value. The
  // other cases are an empty column list, rows or totals of the wrong width, and an object as a
  // cell.
  const Bad bad[] = {
      {"format", "docx", 400}, {"format", "xlsx", 501}, {"columns", json::parse("[]"), 400},
      {"rows", json::parse(R"([["only one cell"]])"), 400}, {"totals", json::parse(R"(["Total", 3])"), 400},
      {"rows", json::parse(R"([[{}, 1, 2]])"), 400},
  };
  // Each case swaps one field of a table that was just accepted, so the status belongs to that
  // field alone.
  for (auto& b : bad) {
    json body = table;
    body[b.field] = b.value;
    EXPECT_EQ(cloud->post("/insights/render", body, owner).status, b.status) << b.field << " " << b.value.dump();
  }
  EXPECT_EQ(cloud->post("/insights/render", table).status, 401);
}

// Reminders are recorded, never sent: the queue skips a customer who has not agreed, keeps the
// others at the end of quiet hours, and sending answers why nothing left.
TEST_F(Devcloud, RemindersAreQueuedAndNeverSent) {
  auto party = cloud->post("/contacts", {{"displayName", "Reminder Party"}, {"type", "CUSTOMER"}, {"phone", "9825000001"}}, owner).data();
  std::string cid = party["id"];
  auto inv = cloud->post("/invoices", draft(cid, {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 10000}, {"gstRateBps", 0}}}), owner).data();
  cloud->post("/invoices/" + std::string(inv["id"]) + "/issue", json::object(), owner);
  // Until the shop turns reminders on below, evaluating only reports that they are disabled.
  EXPECT_EQ(cloud->post("/payment-reminders/evaluate", json::object(), owner).data()["disabled"], true);
  // {{amount}} is not a field a template may use, so the rules are refused when saved and not
  // later when a text is made.
  auto bad = cloud->call("PUT", "/payment-reminders/rules",
                         R"({"rules":[{"isEnabled":true,"offsetKind":"ON_DUE","offsetDays":5,"channel":"sms","templateBody":"Pay {{amount}} now please"}]})", owner);
  EXPECT_EQ(bad.status, 422);
  auto rules = cloud->call("PUT", "/payment-reminders/rules",
                           R"({"rules":[{"isEnabled":true,"offsetKind":"ON_DUE","offsetDays":5,"channel":"sms","templateBody":"Hi {{ customerName }}, {{amountDue}} is due."}]})", owner);
  ASSERT_EQ(rules.status, 200) << rules.raw;
  // A reminder on the due day has no offset, so the 5 that was sent is stored as 0.
  EXPECT_EQ(rules.data()["rules"][0]["offsetDays"], 0);
  // Quiet hours need both ends; a start alone is refused.
  EXPECT_EQ(cloud->call("PUT", "/notification-preferences", R"({"receivableRemindersEnabled":true,"quietHoursStart":"09:00"})", owner).status, 400);
  ASSERT_EQ(cloud->call("PUT", "/notification-preferences", R"({"receivableRemindersEnabled":true,"quietHoursStart":"09:00","quietHoursEnd":"11:30"})", owner).status, 200);
  auto first = cloud->post("/payment-reminders/evaluate", json::object(), owner).data();
  EXPECT_EQ(first["queued"], 0);
  // At least 1 and not exactly 1, because other customers of the shop may be skipped for the same
  // reason.
  EXPECT_GE(first["reasons"]["no_consent_record"].get<int>(), 1);
  // Consent comes after the evaluation, so the reminder already recorded must keep its status and
  // reason, which the checks below read.
  ASSERT_EQ(cloud->call("PUT", "/notification-consents/contacts/" + cid, R"({"channel":"sms","status":"granted","source":"desktop_manual","legalBasis":"customer_request"})", owner).status, 200);
  EXPECT_GE(cloud->call("GET", "/notification-consents/summary", "", owner).data()["grantedCount"].get<int>(), 1);
  auto due = cloud->call("GET", "/payment-reminders/due?status=SKIPPED&limit=100", "", owner).data();
  json mine;
  for (auto& d : due["items"]) if (d["contactId"] == cid) mine = d;
  ASSERT_TRUE(mine.is_object());
  EXPECT_EQ(mine["skipReason"], "no_consent_record");
  // The text is filled in even for a skipped reminder. Spaces inside the braces are allowed, and
  // 10000 paise with no tax reads as ₹100.00.
  EXPECT_EQ(mine["renderedBody"], "Hi Reminder Party, ₹100.00 is due.");
  // The planned time is set to 11:30, the end of the quiet hours saved above, on a skipped
  // reminder too.
  EXPECT_NE(std::string(mine["scheduledFor"]).find("T11:30"), std::string::npos);
  auto sent = cloud->post("/payment-reminders/send-due", json::object(), owner).data();
  EXPECT_EQ(sent["sent"], 0);
}

TEST_F(Devcloud, SchoolKitsAreKeptWithTheirItemsAndOnlyCatalogueWritersChangeThem) {
  json kit = {{"name", "Class 5 - CBSE"}, {"classLabel", "5"}, {"kitPricePaise", 15000},
              {"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}}, {{"productId", "pr_sugar"}, {"quantity", "2.5"}}}}};
  // Staff may read kits but not change them: making one here and deleting one below both give 403,
  // while the list in between is open to them.
  EXPECT_EQ(cloud->post("/stationery/kits", kit, staff).status, 403);
  auto made = cloud->post("/stationery/kits", kit, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string id = made.data()["id"];
  auto list = cloud->call("GET", "/stationery/kits", "", staff).data()["items"];
  ASSERT_EQ(list.size(), 1u) << list.dump();
  EXPECT_EQ(list[0]["kitPricePaise"], 15000);
  // The kit was sent with product ids only; the name and the "available" mark are added when the
  // list is read.
  EXPECT_EQ(list[0]["lines"][0]["name"], "Assam tea 250 g");
  EXPECT_EQ(list[0]["lines"][0]["available"], true);
  // Quantities stay text, so 2.5 comes back exactly as written.
  EXPECT_EQ(list[0]["lines"][1]["quantity"], "2.5");

  struct Bad { json body; const char* code; };
  // Among the refusals, a name of only spaces counts as missing, and 1.2345 has more decimals than
  // a quantity may have.
  const Bad bad[] = {
      {{{"name", " "}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}}}}}, "FIELD_REQUIRED"},
      {{{"name", "K"}, {"lines", json::array()}}, "FIELD_VALUE"},
      {{{"name", "K"}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "0"}}}}}, "FIELD_VALUE"},
      {{{"name", "K"}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "1.2345"}}}}}, "FIELD_VALUE"},
      {{{"name", "K"}, {"lines", {{{"productId", "pr_sai_poha"}, {"quantity", "1"}}}}}, "FIELD_VALUE"},
      {{{"name", "K"}, {"kitPricePaise", -1}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}}}}}, "FIELD_VALUE"},
  };
  for (auto& b : bad) EXPECT_EQ(cloud->post("/stationery/kits", b.body, owner).code(), b.code) << b.body.dump();

  // A null price clears the fixed price of 15000 and is not read as "leave unchanged".
  kit["kitPricePaise"] = nullptr;
  auto changed = cloud->call("PUT", "/stationery/kits/" + id, dumpJson(kit), owner);
  ASSERT_EQ(changed.status, 200) << changed.raw;
  EXPECT_TRUE(changed.data()["kitPricePaise"].is_null());
  EXPECT_EQ(cloud->call("PUT", "/stationery/kits/kit_unknown", dumpJson(kit), owner).status, 404);
  EXPECT_EQ(cloud->call("DELETE", "/stationery/kits/" + id, "", staff).status, 403);
  EXPECT_EQ(cloud->call("DELETE", "/stationery/kits/" + id, "", owner).status, 200);
  EXPECT_TRUE(cloud->call("GET", "/stationery/kits", "", owner).data()["items"].empty());
}

TEST_F(Devcloud, TheOwnerChoosesTheShopsTradeSections) {
  // This hides the fixture's owner: the shop being changed is another one, so its own owner has to
  // log in.
  auto owner = cloud->login("nilesh@shubh-tiles.example");
  auto set = cloud->call("PATCH", "/businesses/biz_shubhtiles", R"({"tradeSections":["stationery","building"]})", owner);
  ASSERT_EQ(set.status, 200) << set.raw;
  // The sections come back in the order they were sent, not sorted.
  EXPECT_EQ(set.data()["tradeSections"], json({"stationery", "building"}));
  // The three wrong shapes are a plain text, a list holding an empty text and a list holding a
  // number.
  for (auto bad : {R"({"tradeSections":"stationery"})", R"({"tradeSections":[""]})", R"({"tradeSections":[1]})"})
    EXPECT_EQ(cloud->call("PATCH", "/businesses/biz_shubhtiles", bad, owner).code(), "FIELD_TYPE") << bad;
}

TEST_F(Devcloud, HeadlineFiguresCountAPeriodsBillsAndPaymentsAndWhatIsOwed) {
  const std::string range = "/billing-reports/dashboard?from=2026-11-01&to=2026-11-30";
  // Both reports are read before anything is added, since the shop's own figures are in them too.
  auto before = cloud->call("GET", range, "", owner).data();
  auto agingBefore = cloud->call("GET", "/billing-reports/receivables-aging", "", owner).data();
  auto party = cloud->post("/contacts", {{"displayName", "Headline Party"}, {"type", "CUSTOMER"}}, owner).data();
  auto body = draft(party["id"], {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 10000}, {"gstRateBps", 0}}});
  body["invoiceDate"] = "2026-11-10";
  // The bill counts as overdue below only if the cloud's today is later than this date.
  body["dueDate"] = "2026-11-15";
  auto inv = cloud->post("/invoices", body, owner).data();
  ASSERT_EQ(cloud->post("/invoices/" + std::string(inv["id"]) + "/issue", json::object(), owner).status, 200);
  // Records a cash payment on the given day and allocates all of it to the bill. The day it was
  // received decides which period it counts in.
  auto pay = [&](int64_t paise, const char* day) {
    auto made = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", paise}, {"contactId", party["id"]}, {"receivedAt", day}}, owner);
    return cloud->post("/payments/" + std::string(made.data()["id"]) + "/allocate",
                       {{"allocations", {{{"invoiceId", inv["id"]}, {"amountPaise", paise}}}}}, owner);
  };
  ASSERT_EQ(pay(4000, "2026-11-20").status, 200);
  ASSERT_EQ(pay(1000, "2026-10-05").status, 200);  // counts in the month before the period

  auto after = cloud->call("GET", range, "", owner).data();
  auto delta = [&](const char* a, const char* b) { return after[a][b].get<int64_t>() - before[a][b].get<int64_t>(); };
  EXPECT_EQ(after["period"], json({{"from", "2026-11-01"}, {"to", "2026-11-30"}}));
  EXPECT_EQ(delta("invoiced", "currentPaise"), 10000);
  EXPECT_EQ(delta("paymentStatus", "totalCount"), 1);
  // Of the 5000 paid, 4000 falls in November and 1000 in October, the month before. What is owed
  // ignores the period: 10000 less both payments leaves 5000.
  EXPECT_EQ(delta("collected", "currentPaise"), 4000);
  EXPECT_EQ(delta("collected", "priorPaise"), 1000);
  EXPECT_EQ(after["receivablePaise"].get<int64_t>() - before["receivablePaise"].get<int64_t>(), 5000);
  EXPECT_EQ(after["unpaidInvoiceCount"].get<int>() - before["unpaidInvoiceCount"].get<int>(), 1);
  auto aging = cloud->call("GET", "/billing-reports/receivables-aging", "", owner).data();
  EXPECT_EQ(aging["overduePaise"].get<int64_t>() - agingBefore["overduePaise"].get<int64_t>(), 5000);
  EXPECT_EQ(aging["overdueCount"].get<int>() - agingBefore["overdueCount"].get<int>(), 1);
  // A period that ends before it starts is refused and not reported as empty.
  EXPECT_EQ(cloud->call("GET", "/billing-reports/dashboard?from=2026-11-30&to=2026-11-01", "", owner).status, 400);
}

TEST_F(Devcloud, AnEmailedBillMovesUnderTheSentTab) {
  auto r = cloud->post("/invoices", draft("ct_mehta", {{{"productId", "pr_ghee"}, {"quantity", "1"}, {"unitPricePaise", 10000}}}), owner);
  std::string id = r.data()["id"];
  ASSERT_EQ(cloud->post("/invoices/" + id + "/issue", json::object(), owner).status, 200);
  // Reads the list afresh on each call, so the same check can run before and after a send. The
  // bill must be among the first 20.
  auto sentIds = [&] {
    std::vector<std::string> out;
    auto items = cloud->call("GET", "/invoices?view=sent&limit=20", "", owner).data()["items"];
    for (auto& i : items) out.push_back(i["id"]);
    return out;
  };
  auto has = [](const std::vector<std::string>& v, const std::string& x) { return std::find(v.begin(), v.end(), x) != v.end(); };
  EXPECT_FALSE(has(sentIds(), id));
  // A refused send marks nothing.
  EXPECT_EQ(cloud->post("/billing-deliveries/documents/INVOICE/" + id + "/send", {{"channel", "EMAIL"}, {"recipientEmail", "no-at-sign"}}, owner).status, 400);
  EXPECT_FALSE(has(sentIds(), id));
  ASSERT_EQ(cloud->post("/billing-deliveries/documents/INVOICE/" + id + "/send", {{"channel", "EMAIL"}, {"recipientEmail", "accounts@mehta.example"}}, owner).status, 200);
  EXPECT_TRUE(has(sentIds(), id));
  auto first = cloud->call("GET", "/invoices/" + id, "", owner).data()["sentAt"];
  ASSERT_EQ(cloud->post("/billing-deliveries/documents/INVOICE/" + id + "/send", {{"channel", "EMAIL"}, {"recipientEmail", "accounts@mehta.example"}}, owner).status, 200);
  // A second send keeps the time of the first one.
  EXPECT_EQ(cloud->call("GET", "/invoices/" + id, "", owner).data()["sentAt"], first);
}

// Lines with an untaxed part, held to the interface's own figures: a promoter's construction
// (one third is land, an inclusive price is taken as exclusive) and used goods on the margin (the
// purchase price is untaxed, never more than the value).
TEST(DevcloudBilling, UntaxedPartsOfALinePriceAsTheInterfaceDoes) {
  struct Case { const char* name; bill::LineIn in; int64_t taxable, land, tax, total, billDiscount; };
  // Each line made here has an untaxed part. With no fixed amount it is one third of the value;
  // otherwise it is the purchase price given. The share is the line's part of a discount on the
  // whole bill.
  auto line = [](int64_t price, int rate, bool inclusive, std::optional<int64_t> fixed, int64_t share = 0) {
    bill::LineIn l;
    l.unitPricePaise = price;
    l.gstRateBps = rate;
    l.priceIncludesTax = inclusive;
    l.landDeduction = true;
    l.landFixedPaise = fixed;
    l.billSharePaise = share;
    return l;
  };
  // The fourth case traced: 100000 less the bill share of 5000 is 95000; the purchase price of
  // 80000 stays untaxed, 15000 is taxed at 18% for 2700, and the total is 97700. In the third, a
  // purchase price of 150000 is cut to the 100000 of the sale.
  const Case cases[] = {
      {"one third is land", line(300000, 500, false, std::nullopt), 200000, 100000, 10000, 310000, 0},
      {"an inclusive price is taken as exclusive", line(300000, 500, true, std::nullopt), 200000, 100000, 10000, 310000, 0},
      {"purchase above the sale price: nothing taxed", line(100000, 1800, false, 150000), 0, 100000, 0, 100000, 0},
      {"purchase below the sale price, with a bill share", line(100000, 1800, false, 80000, 5000), 15000, 80000, 2700, 97700, 5000},
      {"used vehicle at 18 %", line(500000, 1800, false, 400050), 99950, 400050, 17991, 517991, 0},
  };
  for (const auto& c : cases) {
    auto m = bill::priceLine(c.in, false);
    EXPECT_EQ(m.taxablePaise, c.taxable) << c.name;
    EXPECT_EQ(m.landPaise, c.land) << c.name;
    EXPECT_EQ(m.taxPaise, c.tax) << c.name;
    EXPECT_EQ(m.totalPaise, c.total) << c.name;
    EXPECT_EQ(m.billDiscountPaise, c.billDiscount) << c.name;
    // The discount is whatever of the gross is neither taxed nor held out. With the bill share
    // that is 100000 - 15000 - 80000 = 5000, so the untaxed part must not be shown as a discount.
    EXPECT_EQ(m.discountPaise, m.grossPaise - m.taxablePaise - m.landPaise) << c.name;
  }
  // A plain line keeps nothing out of the taxable value.
  bill::LineIn plain;
  plain.unitPricePaise = 11800;
  plain.gstRateBps = 1800;
  plain.priceIncludesTax = true;
  EXPECT_EQ(bill::priceLine(plain, false).landPaise, 0);
  // Here the inclusive price does have its tax taken out: 11800 / 1.18 = 10000.
  EXPECT_EQ(bill::priceLine(plain, false).taxablePaise, 10000);
}

// The saved bill prices land and margin lines as the preview does, and keeps the land and
// used-goods amounts apart from a charge paid on the customer's behalf.
TEST_F(Devcloud, LandAndMarginLinesPriceOnThePreviewAndTheSavedBill) {
  auto flat = cloud->post("/service-items", {{"name", "Flat construction"}, {"sacCode", "995411"}, {"gstVariant", "promoter_other"},
                                             {"defaultGstRateBps", 500}, {"sellingPricePaise", 300000}}, owner);
  ASSERT_EQ(flat.status, 201) << flat.raw;
  // The first line names only the service item and takes its price and rate from there. The cost
  // fields are in rupees while the prices are in paise.
  json lines = {{{"serviceItemId", flat.data()["id"]}, {"quantity", "1"}},
                {{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 100000}, {"priceIncludesTax", true},
                 {"tradeFields", {{"uMarginCostRs", "800"}}}},
                {{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 100000},
                 {"tradeFields", {{"vMarginCostRs", "1500"}, {"vMarginSource", " private "}}}},
                // a vehicle entry without a source is not usable: the line is priced as usual
                {{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 10500}, {"priceIncludesTax", true},
                 {"tradeFields", {{"vMarginCostRs", "50"}}}}};
  json d = draft("ct_walkin", lines);
  d["additionalCharges"] = {{{"name", "Registration fee"}, {"amountPaise", 5000}, {"pureAgent", true}, {"receiptNo", "RF-778"}}};
  auto pv = cloud->post("/invoices/preview", d, owner);
  ASSERT_EQ(pv.status, 200) << pv.raw;
  // land 100000 + used item 80000 + used vehicle 100000 (all of it); charge 5000 on the customer's behalf
  EXPECT_EQ(pv.data()["landDeductionPaise"], 280000);
  EXPECT_EQ(pv.data()["pureAgentPaise"], 5000);
  auto pl = pv.data()["lines"];
  // Four lines were sent; the charge comes back as a fifth.
  ASSERT_EQ(pl.size(), 5u);
  struct Want { int64_t taxable, land, rate; };
  // The second line is 100000 less Rs 800, so 20000 is taxed. The third cost Rs 1,500, more than
  // its price, so nothing is. The fourth has its 5% taken out of 10500. The two margin lines also
  // move from the tea's 5% to 18% and 12%.
  const Want want[] = {{200000, 100000, 500}, {20000, 80000, 1800}, {0, 100000, 1200}, {10000, 0, 500}, {0, 5000, 0}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(pl[i]["taxableAmountPaise"], want[i].taxable) << i;
    EXPECT_EQ(pl[i]["landDeductionPaise"], want[i].land) << i;
    EXPECT_EQ(pl[i]["gstRateBps"], want[i].rate) << i;
  }
  // It was sent as inclusive; margin pricing treats the price as exclusive and reports it that
  // way.
  EXPECT_EQ(pl[1]["priceIncludesTax"], false);
  // taxable 230000 + untaxed 285000 + GST 10000 + 3600 + 500
  EXPECT_EQ(pv.data()["totals"]["totalPaise"], 529100);

  auto made = cloud->post("/invoices", d, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  // The bill is read back through its own call, so the stored amounts are checked and not just the
  // answer to saving.
  auto kept = cloud->call("GET", "/invoices/" + made.data()["id"].get<std::string>(), "", owner).data();
  EXPECT_EQ(kept["totalPaise"], 529100);
  EXPECT_EQ(kept["landDeductionPaise"], 280000);
  EXPECT_EQ(kept["pureAgentPaise"], 5000);
  EXPECT_EQ(kept["landLabel"], "Purchase price of used goods (no GST)");

  // Zero-rated export under LUT and a bill of supply keep nothing out: no GST is charged at all.
  d["supplyType"] = "EXPORT";
  d["exportType"] = "WITHOUT_IGST_LUT";
  d["destinationCountryCode"] = "AE";
  auto lut = cloud->post("/invoices/preview", d, owner);
  ASSERT_EQ(lut.status, 200) << lut.raw;
  EXPECT_EQ(lut.data()["landDeductionPaise"], 0);
  // With no tax to take out, each price counts in full, so the inclusive 10500 is not cut to
  // 10000. The sum is 515500.
  EXPECT_EQ(lut.data()["totals"]["totalPaise"], 300000 + 100000 + 100000 + 10500 + 5000);
}

// A payment's receipt: made once, read as its page, pages and PDF named after it, e-mailed as a
// record only, and refused on WhatsApp, which the stand-in never connects.
TEST_F(Devcloud, PaymentReceiptIsMadeOnceAndServedAsPagesPdfAndMail) {
  auto inv = cloud->post("/invoices", draft("ct_sunita", {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 10000}}}), owner).data();
  std::string iid = inv["id"];
  auto issued = cloud->post("/invoices/" + iid + "/issue", json::object(), owner).data();
  int64_t total = issued["totalPaise"];
  std::string pid = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", 4000}, {"contactId", "ct_sunita"}, {"reference", "UTR 55"}}, owner).data()["id"];
  ASSERT_EQ(cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", iid}, {"amountPaise", 4000}}}}}, owner).status, 200);

  auto first = cloud->post("/payments/" + pid + "/receipt", json::object(), staff);
  ASSERT_EQ(first.status, 201) << first.raw;
  std::string rid = first.data()["id"];
  // Another user asking for the same receipt gets the first one with 200, so it is one per payment
  // and not one per person.
  auto again = cloud->post("/payments/" + pid + "/receipt", json::object(), owner);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.data()["id"], rid);

  auto pv = cloud->call("GET", "/payments/receipts/" + rid + "/preview", "", staff).data();
  std::string number = pv["receipt"]["receiptNumber"];
  // The file is named after the receipt number in small letters.
  EXPECT_EQ(pv["fileName"], "receipt-" + [&] { std::string s = number; for (auto& ch : s) ch = static_cast<char>(std::tolower(ch)); return s; }() + ".pdf");
  EXPECT_EQ(pv["receipt"]["status"], "CREATED");
  EXPECT_EQ(pv["receipt"]["recipientPhone"], "9925033344");
  auto row = pv["receipt"]["againstInvoices"][0];
  EXPECT_EQ(row["invoiceNumber"], issued["invoiceNumber"]);
  EXPECT_EQ(row["amountPaise"], 4000);
  // The receipt shows what the bill still owes once this payment is counted.
  EXPECT_EQ(row["balanceAfterPaise"], total - 4000);
  std::string html = pv["html"];
  for (auto part : {std::string("Sunita Desai"), std::string("40.00"), issued["invoiceNumber"].get<std::string>(), std::string("UTR 55")})
    EXPECT_NE(html.find(part), std::string::npos) << part;

  auto pages = cloud->call("GET", "/payments/receipts/" + rid + "/pages?printFormat=A5&width=1748", "", staff);
  ASSERT_EQ(pages.status, 200) << pages.raw;
  EXPECT_EQ(pages.data()["pages"].size(), 1u);
  // The height follows the A5 shape, 148 by 210 mm, in whole numbers: 1748 * 210 / 148 is 2480
  // with the fraction dropped.
  EXPECT_EQ(pages.data()["pages"][0]["height"], 1748 * 210 / 148);
  EXPECT_EQ(cloud->call("GET", "/payments/receipts/" + rid + "/pages?printFormat=A5&width=50", "", staff).status, 400);
  EXPECT_EQ(cloud->call("GET", "/payments/receipts/" + rid + "/pages?printFormat=A3", "", staff).status, 400);

  auto pdf = cloud->call("GET", "/payments/receipts/" + rid + "/pdf?printFormat=A5", "", staff);
  ASSERT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.raw.rfind("%PDF-", 0), 0u);
  // A5 in points: 148 mm is 419.53 and 210 mm is 595.28, at 72 points to 25.4 mm.
  EXPECT_NE(pdf.raw.find("/MediaBox [ 0 0 419.53 595.28 ]"), std::string::npos);
  EXPECT_NE(pdf.raw.find(number), std::string::npos);  // in the file's title
  EXPECT_NE(pdf.header("Content-Disposition").find(pv["fileName"].get<std::string>()), std::string::npos);

  EXPECT_EQ(cloud->post("/payments/receipts/" + rid + "/send", {{"recipientEmail", "not an address"}}, staff).status, 400);
  auto sent = cloud->post("/payments/receipts/" + rid + "/send", {{"recipientEmail", " sunita@example.com "}}, staff);
  ASSERT_EQ(sent.status, 200) << sent.raw;
  auto after = cloud->call("GET", "/payments/receipts/" + rid + "/preview", "", staff).data()["receipt"];
  EXPECT_EQ(after["status"], "SENT");
  // The spaces around the address are trimmed before it is kept.
  EXPECT_EQ(after["recipientEmail"], "sunita@example.com");
  auto mails = cloud->call("GET", "/billing-deliveries?documentType=RECEIPT&documentId=" + rid, "", owner).data();
  // Exactly one record: the refused address above must not have left a delivery behind.
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0]["channel"], "EMAIL");

  auto wa = cloud->post("/payments/receipts/" + rid + "/send-whatsapp", json::object(), staff);
  EXPECT_EQ(wa.status, 409);
  EXPECT_EQ(wa.code(), "WHATSAPP_NOT_CONNECTED");
  EXPECT_EQ(cloud->post("/payments/pm_unknown/receipt", json::object(), owner).status, 404);
  EXPECT_EQ(cloud->call("GET", "/payments/receipts/rc_unknown/preview", "", owner).status, 404);

  // A payer's name is shown as text on the receipt's page, never as markup.
  std::string loose = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", 500}, {"payerName", "<b>Ravi & Sons</b>"}}, owner).data()["id"];
  std::string lrid = cloud->post("/payments/" + loose + "/receipt", json::object(), owner).data()["id"];
  std::string lhtml = cloud->call("GET", "/payments/receipts/" + lrid + "/preview", "", owner).data()["html"];
  EXPECT_NE(lhtml.find("&lt;b&gt;Ravi &amp; Sons&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(lhtml.find("<b>Ravi"), std::string::npos);
}

// The customer list's standing filter and its rows' money: overdue bills, active parties (billed,
// or owing an opening balance) and new ones, with what each owes.
TEST_F(Devcloud, PartyListStandingFilterAndOutstanding) {
  auto party = [&](const std::string& name, int64_t opening = 0) {
    json b = {{"displayName", name}, {"type", "CUSTOMER"}, {"stateCode", "24"}};
    if (opening) b["openingBalancePaise"] = opening;
    return cloud->post("/contacts", b, owner).data()["id"].get<std::string>();
  };
  // Makes and issues a bill for the party, with the extra fields laid over the draft. It returns
  // the id and the total as issued, so the checks below need not work out the tax.
  auto billFor = [&](const std::string& cid, json extra) {
    json d = draft(cid, {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 10000}}});
    d.update(extra);
    auto made = cloud->post("/invoices", d, owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    auto issued = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), owner).data();
    return std::pair{issued["id"].get<std::string>(), issued["totalPaise"].get<int64_t>()};
  };
  auto late = party("Standing Late");
  auto [lateBill, lateTotal] = billFor(late, {{"invoiceDate", "2026-04-02"}, {"dueDate", "2026-04-10"}});
  auto paying = party("Standing Paying");
  auto [payBill, payTotal] = billFor(paying, json::object());
  std::string pid = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", 3000}, {"contactId", paying}}, owner).data()["id"];
  cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", payBill}, {"amountPaise", 3000}}}}}, owner);
  auto opening = party("Standing Opening", 5000);
  auto fresh = party("Standing Fresh");

  // The search word keeps the shop's other parties out, so exact counts are possible. The total is
  // compared with the rows read, which shows that one page held them all.
  auto listed = [&](const std::string& standing) {
    auto r = cloud->call("GET", "/contacts?side=CUSTOMER&isActive=true&search=Standing" + (standing.empty() ? "" : "&standing=" + standing), "", staff);
    EXPECT_EQ(r.status, 200) << r.raw;
    std::map<std::string, std::pair<int64_t, std::string>> out;
    auto items = r.data()["items"];
    for (auto& row : items) out[row["id"]] = {row["outstandingPaise"].get<int64_t>(), row["standing"].get<std::string>()};
    EXPECT_EQ(r.data()["pagination"]["total"], out.size());
    return out;
  };
  auto all = listed("");
  ASSERT_EQ(all.size(), 4u);
  // A part payment lowers what is owed but not the standing. The party with only an opening
  // balance is active without any bill, and the one with neither is new.
  EXPECT_EQ(all[late], std::pair(lateTotal, std::string("OVERDUE")));
  EXPECT_EQ(all[paying], std::pair(payTotal - 3000, std::string("ACTIVE")));
  EXPECT_EQ(all[opening], std::pair(int64_t(5000), std::string("ACTIVE")));
  EXPECT_EQ(all[fresh], std::pair(int64_t(0), std::string("NEW")));

  // Each of the four parties falls under just one of the three standings, and ALL gives the same
  // as no filter.
  const std::pair<const char*, std::set<std::string>> filters[] = {
      {"OVERDUE", {late}}, {"ACTIVE", {paying, opening}}, {"NEW", {fresh}}, {"ALL", {late, paying, opening, fresh}}};
  for (auto& [standing, ids] : filters) {
    std::set<std::string> got;
    for (auto& [id, _] : listed(standing)) got.insert(id);
    EXPECT_EQ(got, ids) << standing;
  }
  EXPECT_EQ(cloud->call("GET", "/contacts?standing=LATE", "", staff).status, 400);

  // Paid off, the late bill no longer makes its party overdue.
  std::string lp = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", lateTotal}, {"contactId", late}}, owner).data()["id"];
  cloud->post("/payments/" + lp + "/allocate", {{"allocations", {{{"invoiceId", lateBill}, {"amountPaise", lateTotal}}}}}, owner);
  EXPECT_EQ(listed("OVERDUE").size(), 0u);
  // A party that owes nothing but has been billed is ACTIVE; it does not go back to NEW.
  EXPECT_EQ(listed("")[late], std::pair(int64_t(0), std::string("ACTIVE")));
}

// A cloud of its own: the godowns it makes would move the other tests' stock between godowns.
TEST(DevcloudGodowns, GodownsAreAddedRenamedAndMadeDefaultAndOneHoldingStockStays) {
  Cloud cloud;
  auto owner = cloud.login(OWNER);
  std::string backId = "gd_back";  // the demo shop's own godown
  // The spaces around the name are trimmed, and a godown added later does not take over the
  // default mark.
  auto floor = cloud.post("/godowns", {{"name", "  Shop floor "}}, owner);
  ASSERT_EQ(floor.status, 201) << floor.raw;
  EXPECT_EQ(floor.data()["name"], "Shop floor");
  EXPECT_EQ(floor.data()["isDefault"], false);
  std::string floorId = floor.data()["id"];

  struct Bad { std::string method, path, body; int status; std::string code; };
  auto refused = [&](const std::vector<Bad>& cases) {
    for (const auto& b : cases) {
      auto r = cloud.call(b.method, b.path, b.body, owner);
      EXPECT_EQ(r.status, b.status) << b.method << " " << b.path << " " << r.raw;
      EXPECT_EQ(r.code(), b.code) << b.method << " " << b.path;
    }
  };
  // Names clash whatever their letter case, on renaming as well as on adding. A default can't
  // simply be unmarked, since that would leave the shop without one; another godown has to be
  // marked instead.
  refused({
      {"POST", "/godowns", R"({"name":"shop FLOOR"})", 409, "GODOWN_NAME_TAKEN"},
      {"POST", "/godowns", R"({"name":"   "})", 400, "FIELD_REQUIRED"},
      {"PATCH", "/godowns/" + backId, R"({"name":"Shop floor"})", 409, "GODOWN_NAME_TAKEN"},
      {"PATCH", "/godowns/" + backId, R"({"isDefault":false})", 400, "FIELD_VALUE"},
      {"PATCH", "/godowns/gd_nope", R"({"name":"X"})", 404, "NOT_FOUND"},
  });
  EXPECT_EQ(cloud.post("/godowns", {{"name", "Cold store"}}, cloud.login(STAFF)).status, 403);

  // A new default takes the mark from the old one; the default is not removed.
  ASSERT_EQ(cloud.call("PATCH", "/godowns/" + floorId, R"({"isDefault":true})", owner).status, 200);
  refused({{"DELETE", "/godowns/" + floorId, "", 409, "GODOWN_DEFAULT"}});
  // A name and the default mark can change in one request. This also frees the floor from the
  // default, so the later refusal to delete it can only be about stock.
  auto renamed = cloud.call("PATCH", "/godowns/" + backId, R"({"name":"Back store","isDefault":true})", owner);
  ASSERT_EQ(renamed.status, 200) << renamed.raw;
  std::map<std::string, std::pair<std::string, bool>> seen;
  auto listed = cloud.call("GET", "/godowns", "", owner).data();
  for (auto& g : listed["items"]) seen[g["id"].get<std::string>()] = {g["name"].get<std::string>(), g.value("isDefault", false)};
  EXPECT_EQ(seen[backId], std::make_pair(std::string("Back store"), true));
  EXPECT_EQ(seen[floorId], std::make_pair(std::string("Shop floor"), false));

  // Stock received into the floor keeps it; once moved on, the floor can go.
  ASSERT_EQ(cloud.post("/inventory/stock-entries", {{"direction", "IN"}, {"godownId", floorId},
                                                    {"lines", {{{"productId", "pr_tea"}, {"quantity", "2"}}}}}, owner).status, 201);
  refused({{"DELETE", "/godowns/" + floorId, "", 409, "GODOWN_HOLDS_STOCK"}});
  // The whole quantity of 2 goes back, which leaves the floor with nothing.
  auto moved = cloud.post("/inventory/transfers", {{"fromGodownId", floorId}, {"toGodownId", backId},
                                                   {"lines", {{{"productId", "pr_tea"}, {"quantity", "2"}}}}}, owner);
  ASSERT_EQ(moved.status, 201) << moved.raw;
  auto gone = cloud.call("DELETE", "/godowns/" + floorId, "", owner);
  EXPECT_EQ(gone.status, 200) << gone.raw;
  auto after = cloud.call("GET", "/godowns", "", owner).data();
  // The list may leave the removed godown out or show it as inactive; both pass.
  for (auto& g : after["items"])
    if (g["id"] == floorId) { EXPECT_EQ(g.value("isActive", true), false); }
  // A removed godown can't be renamed back into use.
  EXPECT_EQ(cloud.call("PATCH", "/godowns/" + floorId, R"({"name":"Again"})", owner).status, 404);
}

// A month of stock taken in before the shop had a second godown holds no godown: it counts in the
// first godown, which stays the default once a second is added, and is moved, counted and sold from it.
TEST(DevcloudGodowns, AShopThatAddsItsSecondGodownAfterAMonthOfStockMovesCountsAndSellsIt) {
  Cloud cloud;
  auto owner = cloud.login(OWNER);
  {
    // As an older record keeps it: the one godown not marked default, and a month-old stock in without a godown.
    std::lock_guard<std::recursive_mutex> g(cloud.app().mu());
    json back = {{"id", "gd_back"}, {"name", "Back room"}, {"isActive", true}};
    // Written straight into the data under the app's lock, which puts the old-style record in
    // place of the demo shop's godown.
    cloud.app().putDoc("godowns", "biz_ganesh", back);
  }
  ASSERT_EQ(cloud.post("/inventory/stock-entries", {{"direction", "IN"}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "10"}}}}}, owner).status, 201);
  // Quantities are compared in thousandths, so "10" is 10000. A text that can't be read gives -1.
  auto onHand = [&]() {
    auto r = cloud.call("GET", "/inventory-items/by-product/pr_tea", "", owner);
    return bill::parseQtyMillis(r.data()["quantityOnHand"].get<std::string>()).value_or(-1);
  };
  int64_t before = onHand();
  ASSERT_GE(before, 10000);

  auto front = cloud.post("/godowns", {{"name", "Front shop"}}, owner);
  ASSERT_EQ(front.status, 201) << front.raw;
  std::string frontId = front.data()["id"];
  std::map<std::string, bool> isDefault;
  auto listed = cloud.call("GET", "/godowns", "", owner).data();  // kept: the loop reads into it
  for (auto& g : listed["items"]) isDefault[g["id"]] = g.value("isDefault", false);
  // The whole map is compared, so there must be just these two godowns, and the older one carries
  // the mark it did not have in its record.
  EXPECT_EQ(isDefault, (std::map<std::string, bool>{{"gd_back", true}, {frontId, false}}));

  // The shop's first godown may give stock that was never booked to it by name.
  auto moved = cloud.post("/inventory/transfers", {{"fromGodownId", "gd_back"}, {"toGodownId", frontId},
                                                   {"lines", {{{"productId", "pr_tea"}, {"quantity", "3"}}}}}, owner);
  ASSERT_EQ(moved.status, 201) << moved.raw;
  // The front shop holds only the 3 just moved, so 4 are refused even though the shop as a whole
  // has enough.
  auto tooMuch = cloud.post("/inventory/transfers", {{"fromGodownId", frontId}, {"toGodownId", "gd_back"},
                                                     {"lines", {{{"productId", "pr_tea"}, {"quantity", "4"}}}}}, owner);
  EXPECT_EQ(tooMuch.code(), "STOCK_SHORT");

  // A count of one godown compares against what that godown holds.
  auto systemIn = [&](const std::string& godown) {
    auto opened = cloud.post("/inventory/counts", {{"scope", "GODOWN"}, {"godownId", godown}}, owner);
    EXPECT_EQ(opened.status, 201) << opened.raw;
    auto count = cloud.call("GET", "/inventory/counts/" + opened.data()["id"].get<std::string>(), "", owner).data();
    for (auto& l : count["lines"])
      if (l["productId"] == "pr_tea") return bill::parseQtyMillis(l["systemQty"].get<std::string>()).value_or(-1);
    return int64_t(-1);
  };
  EXPECT_EQ(systemIn("gd_back"), before - 3000);
  EXPECT_EQ(systemIn(frontId), 3000);

  // Sold from the default godown, the sale comes out of the stock it held without a godown.
  auto bill = cloud.post("/invoices", {{"contactId", "ct_walkin"}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "2"}}}}}, owner);
  ASSERT_EQ(bill.status, 201) << bill.raw;
  auto issued = cloud.post("/invoices/" + bill.data()["id"].get<std::string>() + "/issue", {{"godownId", "gd_back"}}, owner);
  ASSERT_EQ(issued.status, 200) << issued.raw;
  // 3 moved out and 2 sold make 5 less here, while the shop as a whole is down by only the 2 sold:
  // a move between godowns does not change the total.
  EXPECT_EQ(systemIn("gd_back"), before - 5000);
  EXPECT_EQ(onHand(), before - 2000);
}

// A paper becomes a DRAFT bill priced like any other; the party and lines are the paper's, whatever
// the extra fields say.
TEST(DevcloudSalesDocs, APaperBecomesADraftBillPricedLikeAnyOther) {
  // Works on the app directly, without HTTP, so the test loads the demo data, takes the lock and
  // fills in the shop, user and role itself.
  App app(Cloud::config());
  std::ostringstream out;
  ASSERT_TRUE(loadSeed(app, DEVCLOUD_SEED_DIR "/demo.json", out).empty());
  std::lock_guard<std::recursive_mutex> g(app.mu());
  httplib::Request req;
  Ctx c(app, req, {});
  c.shopId = "biz_ganesh";
  c.userId = "us_test";
  c.role = "owner";
  std::string id;
  {
    // The transaction is committed and closed before the bill is read back.
    Tx tx(app.db());
    // The notes are taken from the extra fields, while the contact and the empty line list in them
    // must lose to the paper's own.
    id = makeDraftInvoiceFrom(c, "ct_pune", {{{"productId", "pr_tea"}, {"quantity", "3"}}},
                              {{"notes", "From estimate EST-7"}, {"contactId", "ct_walkin"}, {"lines", json::array()}});
    tx.commit();
  }
  auto inv = app.getShopDoc("invoices", "biz_ganesh", id);
  ASSERT_TRUE(inv);
  EXPECT_EQ((*inv)["status"], "DRAFT");
  // A draft has no invoice number yet.
  EXPECT_TRUE((*inv)["invoiceNumber"].is_null());
  EXPECT_EQ((*inv)["contactId"], "ct_pune");
  EXPECT_EQ((*inv)["notes"], "From estimate EST-7");
  ASSERT_EQ((*inv)["lines"].size(), 1u);
  EXPECT_EQ((*inv)["igstPaise"], 2000);  // 42000 incl. 5 % from another state
  // The price already includes the tax, so the total stays 42000: 40000 taxable and 2000 IGST.
  EXPECT_EQ((*inv)["totalPaise"], 42000);
  EXPECT_TRUE(app.getShopDoc("invoiceDrafts", "biz_ganesh", "dr_" + id));  // later patches price from it

  // The whole object is compared, so the snapshot holds the name and GSTIN and nothing more. A
  // party without a GSTIN has null there.
  EXPECT_EQ(buyerSnapshotOf(c, "ct_mehta"), json({{"displayName", "Mehta Caterers"}, {"gstin", "24ABCPM4821E1Z4"}}));
  EXPECT_EQ(buyerSnapshotOf(c, "ct_walkin")["gstin"], nullptr);
  struct Refused { std::string contact; json lines; const char* code; };
  const Refused refused[] = {{"ct_nobody", {{{"productId", "pr_tea"}, {"quantity", "1"}}}, "CONTACT_UNKNOWN"},
                             {"ct_pune", json::array(), "LINES_EMPTY"}};
  for (auto& r : refused) {
    try {
      makeDraftInvoiceFrom(c, r.contact, r.lines);
      // Reached only when nothing was thrown. It notes the failure without throwing, so the
      // handler below can't hide it.
      ADD_FAILURE() << r.code;
    } catch (const ApiFail& f) { EXPECT_EQ(f.code, r.code); }
  }
  try {
    buyerSnapshotOf(c, "ct_nobody");
    ADD_FAILURE() << "an unknown party has no snapshot";
  } catch (const ApiFail& f) { EXPECT_EQ(f.status, 422); }
}

TEST(DevcloudSalesDocs, AMoveOutsideTheTableIsAConflictWithItsCode) {
  // A status without a row of its own, such as CONVERTED or CANCELLED, has no way out. Staying in
  // the same status is also a move that must be listed, so SENT to SENT is refused.
  const StatusMoves moves = {{"DRAFT", {"SENT", "CANCELLED"}}, {"SENT", {"ACCEPTED", "DECLINED", "CANCELLED"}}, {"ACCEPTED", {"CONVERTED"}}};
  struct Move { const char* from; const char* to; bool ok; };
  const Move cases[] = {{"DRAFT", "SENT", true},       {"SENT", "ACCEPTED", true},      {"ACCEPTED", "CONVERTED", true},
                        {"DRAFT", "CONVERTED", false}, {"CONVERTED", "CANCELLED", false}, {"CANCELLED", "DRAFT", false},
                        {"SENT", "SENT", false},       {"UNKNOWN", "SENT", false}};
  for (auto& m : cases) {
    try {
      checkStatusMove(moves, m.from, m.to, "ESTIMATE_STATUS");
      // Reached only when the move was allowed, so each case is checked in one of the two
      // branches.
      EXPECT_TRUE(m.ok) << m.from << " -> " << m.to;
    } catch (const ApiFail& f) {
      EXPECT_FALSE(m.ok) << m.from << " -> " << m.to;
      EXPECT_EQ(f.status, 409);
      EXPECT_EQ(f.code, "ESTIMATE_STATUS");
      EXPECT_EQ(f.extra, json({{"from", m.from}, {"to", m.to}}));
    }
  }
}

TEST_F(Devcloud, AdvancesHeldListTheShopsHeldAdvancesWithTheirVouchers) {
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    // Four advances, two of which must not be listed: one has nothing left to hold, and one
    // belongs to another shop. The second has its texts left empty to show how blanks are
    // answered.
    holdAdvance(cloud->app(), "biz_ganesh", {"pm_adv1", "Mehta Caterers", "sales-order", "so_1", "SO/7", "2026-03-05T10:00:00+05:30", 50000, "av_1", "RV/26-27/1"});
    holdAdvance(cloud->app(), "biz_ganesh", {"pm_adv2", "", "", "", "", "2026-03-06T10:00:00+05:30", 2000, "", ""});
    holdAdvance(cloud->app(), "biz_ganesh", {"pm_adv3", "Used up", "rental", "rt_1", "", "2026-03-07T10:00:00+05:30", 0, "", ""});
    holdAdvance(cloud->app(), "biz_sai", {"pm_adv4", "Other shop", "", "", "", "2026-03-08T10:00:00+05:30", 900, "av_4", "RV/4"});
    recordAdvanceRefund(cloud->app(), "biz_ganesh", "rf_1", "pm_adv1", "RF/26-27/1", "2026-03-09", 10000);
  }
  auto r = cloud->call("GET", "/billing-reports/advances-held", "", owner);
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.data()["count"], 2);
  // 50000 and 2000. The refund of 10000 was only recorded for its voucher, so the held amount of
  // the first advance stays as it was given.
  EXPECT_EQ(r.data()["totalPaise"], 52000);
  auto items = r.data()["items"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["paymentId"], "pm_adv2");  // newest first
  // Texts stored empty come back as null.
  EXPECT_TRUE(items[0]["customer"].is_null());
  EXPECT_TRUE(items[0]["source"].is_null());
  EXPECT_EQ(items[1], json({{"paymentId", "pm_adv1"}, {"customer", "Mehta Caterers"}, {"source", "sales-order"}, {"sourceId", "so_1"},
                            {"reference", "SO/7"}, {"receivedAt", "2026-03-05T10:00:00+05:30"}, {"heldPaise", 50000}}));

  auto pdf = cloud->call("GET", "/advance-vouchers/av_1/pdf", "", owner);
  ASSERT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.raw.rfind("%PDF", 0), 0u);
  // The slashes of RV/26-27/1 become hyphens, since a file name can't hold them.
  EXPECT_NE(pdf.header("Content-Disposition").find("RV-26-27-1.pdf"), std::string::npos);
  EXPECT_EQ(cloud->call("GET", "/advance-vouchers/av_4/pdf", "", owner).status, 404);  // another shop's voucher
  EXPECT_EQ(cloud->call("GET", "/advance-vouchers/refund/rf_none/pdf", "", owner).status, 404);
  auto refund = cloud->call("GET", "/advance-vouchers/refund/rf_1/pdf", "", owner);
  ASSERT_EQ(refund.status, 200);
  // The refund's own amount, 10000 paise, is printed and not the 50000 that was held.
  EXPECT_NE(refund.raw.find("Rs. 100.00"), std::string::npos);
}
