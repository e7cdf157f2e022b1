// The stand-in cloud over real HTTP: kept records and their lists, demo shops, stock and items.
#include "server_testkit.h"
#include <chrono>
#include <ctime>

using namespace dc;
using namespace dc_test;

// Parsed records are kept in memory above the table: a write that is rolled back must not be seen
// afterwards, a committed one must, and a removed record is gone.
TEST(DevcloudDocs, KeptRecordsFollowTheTable) {
  App app(Cloud::config());
  // Gives "(none)" for an unknown id and an empty string for a record without a name, so the
  // checks below can tell a missing record from a badly stored one.
  auto body = [&](const std::string& id) {
    auto d = app.getShopDoc("contacts", "biz_a", id);
    return d ? d->value("name", "") : "(none)";
  };
  json c = {{"id", "ct_1"}, {"name", "First"}};
  app.putDoc("contacts", "biz_a", c);
  EXPECT_EQ(body("ct_1"), "First");
  {
    // This transaction ends without a commit. It overwrites ct_1 and adds ct_2, because the two
    // fail differently: after the rollback the kept copy must fall back to the old body for the
    // one and to nothing for the other.
    Tx tx(app.db());
    json changed = {{"id", "ct_1"}, {"name", "Changed"}};
    app.putDoc("contacts", "biz_a", changed);
    json added = {{"id", "ct_2"}, {"name", "Added"}};
    app.putDoc("contacts", "biz_a", added);
    EXPECT_EQ(body("ct_1"), "Changed");  // the transaction sees its own writes
  }  // rolled back
  // If the copy kept in memory were filled during the transaction and not dropped with it, this
  // would still read "Changed" although the table holds "First".
  EXPECT_EQ(body("ct_1"), "First");
  EXPECT_EQ(body("ct_2"), "(none)");
  {
    Tx tx(app.db());
    json changed = {{"id", "ct_1"}, {"name", "Kept"}};
    app.putDoc("contacts", "biz_a", changed);
    tx.commit();
  }
  EXPECT_EQ(body("ct_1"), "Kept");
  EXPECT_FALSE(app.getShopDoc("contacts", "biz_other", "ct_1"));  // another shop's id stays unknown
  // getDoc looks the id up without naming a shop. The body that was put held no tenantId, so the
  // value read here was added by putDoc. The empty object turns a missing record into a failed
  // comparison instead of a read of an empty optional.
  EXPECT_EQ(app.getDoc("contacts", "ct_1").value_or(json::object()).value("tenantId", ""), "biz_a");
  {
    // A removal must be undone in memory as well: if the rollback restored just the table row, the
    // id would go on reading as unknown.
    Tx tx(app.db());
    app.deleteDoc("contacts", "biz_a", "ct_1");
    EXPECT_EQ(body("ct_1"), "(none)");
  }  // rolled back: the record is back
  EXPECT_EQ(body("ct_1"), "Kept");
  app.deleteDoc("contacts", "biz_a", "ct_1");
  EXPECT_EQ(body("ct_1"), "(none)");
}

// A body nested past the limit is refused before it is parsed, and the server goes on serving.
TEST_F(Devcloud, DeepBodiesAndUnsafeAmountsAreRefused) {
  // Builds a run of opening brackets and the same number of closing ones, so nested(2) is [[]]. It
  // is pasted into the request as text, which lets the test send a depth that no JSON value has to
  // be built for here.
  auto nested = [](int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
  };
  // The shop already has contacts, so the test compares against a starting count and not a fixed
  // number.
  int before = contactCount();
  auto deep = cloud->call("POST", "/contacts", R"({"displayName":"Deep","x":)" + nested(60000) + "}", owner);
  EXPECT_EQ(deep.status, 400);
  EXPECT_EQ(deep.code(), "JSON_TOO_DEEP");
  EXPECT_EQ(cloud->call("GET", "/health").status, 200);
  // The control route takes its own token in a header and no sign-in, yet the depth limit must
  // hold there too, so the check cannot sit in the signed-in routes alone.
  EXPECT_EQ(cloud->call("POST", "/__devcloud/control", "{\"action\":" + nested(60000) + "}", "", {{"X-Control-Token", "control-test"}}).code(),
            "JSON_TOO_DEEP");
  // The object itself is one level: 63 more fit, 64 more do not; brackets inside text do not count.
  EXPECT_EQ(cloud->call("POST", "/contacts", R"({"displayName":"At the limit","x":)" + nested(MAX_JSON_DEPTH - 1) + "}", owner).status, 201);
  EXPECT_EQ(cloud->call("POST", "/contacts", R"({"displayName":"Past it","x":)" + nested(MAX_JSON_DEPTH) + "}", owner).code(), "JSON_TOO_DEEP");
  // The name holds an escaped quote followed by brackets, and the notes hold 200 more. A depth
  // count that took the escaped quote for the end of the text would start counting brackets that
  // are plain characters and refuse a valid body.
  auto quoted = cloud->call("POST", "/contacts", R"({"displayName":"Brackets \"[[[","notes":")" + std::string(200, '[') + "\"}", owner);
  EXPECT_EQ(quoted.status, 201) << quoted.raw;
  // Two contacts were accepted, the one at the limit and the one with quoted brackets. The refused
  // bodies must not have left a record behind.
  EXPECT_EQ(contactCount(), before + 2);

  // Amounts past 2^53 paise would be read rounded by the interface; unsigned ones would wrap.
  struct Case { std::string amount; int status; };
  // The first amount is 2^53 - 1, the largest accepted; the next is one more, then the same below
  // zero. The last is 2^64 - 1, which would turn into -1 in a signed 64-bit number. Amounts are
  // text so that the exact digits reach the request.
  const Case cases[] = {{"9007199254740991", 201}, {"9007199254740992", 400}, {"-9007199254740992", 400},
                        {"18446744073709551615", 400}};
  for (auto& k : cases) {
    auto r = cloud->call("POST", "/payments", R"({"source":"UPI","amountPaise":)" + k.amount + "}", owner);
    EXPECT_EQ(r.status, k.status) << k.amount << " " << r.raw;
    // The reply's number is compared as text, digit for digit, so an amount that was rounded on
    // the way in or out shows up. A refusal must instead name the field at fault.
    if (k.status == 201) { EXPECT_EQ(r.data()["amountPaise"].dump(), k.amount); }
    else EXPECT_EQ(r.body["details"].value("field", ""), "amountPaise") << k.amount;
  }
  // 2^53 + 1 has no exact double and would be read as 2^53. Here the price sits inside a bill
  // line, so the limit has to reach nested amounts, and on the preview as well as on a save.
  auto price = cloud->call("POST", "/invoices/preview",
                           R"({"contactId":"ct_mehta","lines":[{"productId":"pr_ghee","quantity":"1","unitPricePaise":9007199254740993}]})", owner);
  EXPECT_EQ(price.status, 400);
  EXPECT_EQ(price.body["details"].value("field", ""), "unitPricePaise");
}

// Wrong passwords and two-step codes are counted per account; a two-step code signs in once.
// (A server of its own: the waits it sets must not reach the other tests.)
TEST(DevcloudTries, WrongTriesWaitAndCodesAreTakenOnce) {
  Cloud cloud;
  auto signIn = [&](const std::string& who, const std::string& pw) {
    return cloud.post("/auth/login/password", {{"identifier", who}, {"password", pw}});
  };
  // A success before the limit starts the count again.
  for (int i = 0; i < App::TRY_LIMIT - 1; ++i) EXPECT_EQ(signIn(OWNER, "wrong").status, 401);
  // Had the count not started again here, the loop below would reach the limit on its first wrong
  // try and get 429 on its second.
  EXPECT_EQ(signIn(OWNER, PASSWORD).status, 200);
  // The try that reaches the limit is still answered 401; the wait starts with the one after it.
  // That is why the loop runs the full TRY_LIMIT and expects no 429.
  for (int i = 0; i < App::TRY_LIMIT; ++i) EXPECT_EQ(signIn(OWNER, "wrong").status, 401);
  // Capitals and a trailing blank must lead to the same count as the plain address. If tries were
  // counted under the name as typed, a change of case would start a new count.
  auto waits = signIn("RAMESH@ganesh-kirana.example ", PASSWORD);  // the right password waits too, however typed
  EXPECT_EQ(waits.status, 429);
  EXPECT_EQ(waits.code(), "TOO_MANY_TRIES");
  // std::stoi throws on empty text, so a missing header is read as 0 and fails the check below
  // instead of ending the test with an exception.
  int retry = std::stoi(waits.header("retry-after").empty() ? "0" : waits.header("retry-after"));
  EXPECT_GT(retry, 0);
  EXPECT_LE(retry, App::TRY_WAIT_SEC);
  // The body repeats the header's seconds, so a caller that reads just one of them learns the same
  // wait.
  EXPECT_EQ(waits.body["details"]["retryAfterSeconds"], retry);
  EXPECT_EQ(signIn(STAFF, PASSWORD).status, 200);  // other accounts are not held up
  // An unknown name passes through the same 401 answers and the same wait as a real account, so
  // the replies do not tell which names exist.
  for (int i = 0; i < App::TRY_LIMIT; ++i) EXPECT_EQ(signIn("nobody@example.com", "x").status, 401);
  EXPECT_EQ(signIn("nobody@example.com", "x").status, 429);  // unknown names wait as known ones do

  // Signs in with the right password and returns the token for the second step. Each call makes a
  // fresh one, so a later refusal cannot be put down to a token that was already used.
  auto twoStepToken = [&] {
    auto r = signIn(TWO_STEP_ON, PASSWORD);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data().value("twoStepToken", "");
  };
  auto second = [&](const std::string& t, const std::string& code) {
    return cloud.post("/auth/login/two-step", {{"twoStepToken", t}, {"code", code}});
  };
  std::string code = cloud.control({{"action", "totp"}, {"email", TWO_STEP_ON}}).data()["code"];
  EXPECT_EQ(second(twoStepToken(), code).status, 200);
  // New token, same code as the sign-in just above: the refusal must come from the code having
  // been used, even though it may still be within its time.
  auto again = second(twoStepToken(), code);
  EXPECT_EQ(again.status, 401);
  EXPECT_EQ(again.code(), "TWO_STEP_CODE");
  // One token serves for the wrong codes that follow. The replay above was made with another token
  // and still counts towards the limit, so the count belongs to the account and not to the token.
  std::string t = twoStepToken();
  for (int i = 0; i < App::TRY_LIMIT - 1; ++i) EXPECT_EQ(second(t, "000000").status, 401);  // with the replay above: five
  // Even the code the control route gives now is answered 429 and not 401: the wait is decided
  // before the code is looked at.
  auto held = second(t, cloud.control({{"action", "totp"}, {"email", TWO_STEP_ON}}).data()["code"]);
  EXPECT_EQ(held.status, 429);
  EXPECT_FALSE(held.header("retry-after").empty());
}

// Lists are read through their keys in SQL: the keys follow every write, filter and search, and page
// newest first.
TEST_F(Devcloud, ListsFollowEachWrite) {
  // A contact of its own keeps the counts below apart from the shop's other bills, since most of
  // the queries filter by its id or search for its name.
  std::string cid = newContact("Zarna Traders")["id"];
  std::vector<std::string> ids;
  // The ids are kept in the order the bills were made, so ids[2] is the newest and must head the
  // list, while ids[0] is the oldest.
  for (int i = 0; i < 3; ++i)
    ids.push_back(cloud->post("/invoices", draft(cid, {{{"productId", "pr_tea"}, {"quantity", "1"}}}), owner).data()["id"]);
  auto get = [&](const std::string& q) { return cloud->call("GET", q, "", owner).data(); };
  // Three bills at two to a page make two pages: the first holds ids[2] and ids[1], the second
  // ids[0]. A third page is past the end and comes back empty, not as an error.
  auto first = get("/invoices?contactId=" + cid + "&limit=2");
  EXPECT_EQ(first["pagination"]["total"], 3);
  EXPECT_EQ(first["pagination"]["totalPages"], 2);
  ASSERT_EQ(first["items"].size(), 2u);
  EXPECT_EQ(first["items"][0]["id"], ids[2]);
  EXPECT_EQ(first["items"][1]["id"], ids[1]);
  EXPECT_FALSE(first["items"][0].contains("draft"));
  EXPECT_EQ(get("/invoices?contactId=" + cid + "&limit=2&page=2")["items"][0]["id"], ids[0]);
  EXPECT_EQ(get("/invoices?contactId=" + cid + "&limit=2&page=3")["items"].size(), 0u);

  // Issuing the oldest bill changes its status and gives it a number. The status filter must then
  // find just this one, which shows that the list's keys were rewritten along with the record.
  ASSERT_EQ(cloud->post("/invoices/" + ids[0] + "/issue", json::object(), owner).status, 200);
  auto issued = get("/invoices?contactId=" + cid + "&status=ISSUED");
  EXPECT_EQ(issued["pagination"]["total"], 1);
  EXPECT_EQ(issued["items"][0]["id"], ids[0]);
  // The search text starts with a blank and has its capitals the wrong way round. It must be
  // tidied the same way as the stored names to find the three bills.
  EXPECT_EQ(get("/invoices?search=%20zARNA%20traders")["pagination"]["total"], 3);
  EXPECT_EQ(get("/invoices?search=" + issued["items"][0]["invoiceNumber"].get<std::string>())["pagination"]["total"], 1);
  // The bills were made just now, so a range in the year 2000 must leave none; a date filter that
  // was ignored would give 3.
  EXPECT_EQ(get("/invoices?contactId=" + cid + "&from=2000-01-01&to=2000-12-31")["pagination"]["total"], 0);
  size_t all = 0;
  {
    // Here the app is read directly and not over HTTP, so its lock is taken by hand. The inner
    // block gives it back before the next request goes out.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    all = cloud->app().listDocs("invoices", "biz_ganesh").size();
  }
  // With one row to a page the total cannot come from the rows sent; it must equal the number of
  // invoice records the shop really holds.
  EXPECT_EQ(get("/invoices?limit=1")["pagination"]["total"], all);

  // A rename moves an item in the name order; a removed one leaves the active list.
  auto item = cloud->post("/products", {{"name", "aaa First by name"}, {"hsnCode", "0902"}}, owner).data();
  std::string pid = item["id"];
  // Items are listed by name, so a name starting with "aaa" comes first. After the rename to "zzz"
  // below, the first place must go to another item.
  EXPECT_EQ(get("/products?limit=1")["items"][0]["id"], pid);
  ASSERT_EQ(cloud->call("PATCH", "/products/" + pid, R"({"name":"zzz Last by name"})", owner).status, 200);
  EXPECT_NE(get("/products?limit=1")["items"][0]["id"], pid);
  EXPECT_EQ(get("/products?search=ZZZ%20last")["items"][0]["name"], "zzz Last by name");
  // Deleting an item takes it out of use but keeps the record: the search finds none among the
  // active items and one among the inactive.
  ASSERT_EQ(cloud->call("DELETE", "/products/" + pid, "", owner).status, 200);
  EXPECT_EQ(get("/products?isActive=true&search=zzz")["pagination"]["total"], 0);
  EXPECT_EQ(get("/products?isActive=false&search=zzz")["pagination"]["total"], 1);
  // An unknown filter value is refused with a code, so a mistyped filter is not answered with the
  // unfiltered list.
  EXPECT_EQ(cloud->call("GET", "/contacts?side=FRIEND", "", owner).code(), "QUERY_VALUE");
}

// Records made at the same moment stay in id order; a rolled-back write leaves no key behind; and a
// data file written before the lists kept their keys gets them when it is opened.
TEST(DevcloudDocs, ListKeysFollowTheTable) {
  // mkdtemp writes the generated name over the X characters, so this must be a writable array and
  // not a pointer to a literal.
  char dir[] = "/tmp/devcloud-lists-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  auto cfg = Cloud::config();
  // The data goes to a real file because the second half closes the app and opens the same data
  // again.
  cfg.dataPath = std::string(dir) + "/data.db";
  auto ids = [](App& app) {
    // Reads the first ten invoices of biz_a newest first and adds the total as a last entry, so
    // one comparison checks both the order and the count.
    App::ListQuery q("invoices", "biz_a");
    q.newestFirst = true;
    q.limit = 10;
    std::vector<std::string> out;
    auto page = app.listPage(q);
    for (auto& r : page.rows) out.push_back((*r)["id"]);
    out.push_back("total " + std::to_string(page.total));
    return out;
  };
  // in_0 is a month newer and comes first; in_a and in_b share a moment and follow in id order.
  // Left out are in_c, which is deleted, in_x, which is rolled back, and in_z, which belongs to
  // biz_b.
  const std::vector<std::string> expected = {"in_0", "in_a", "in_b", "total 3"};
  {
    App app(cfg);
    // The ids are written as b, c, a, so neither the order of writing nor its reverse happens to
    // give the id order expected.
    for (auto id : {"in_b", "in_c", "in_a"}) {
      json d = {{"id", id}, {"createdAt", "2026-01-01T00:00:00.000Z"}};
      app.putDoc("invoices", "biz_a", d);
    }
    json newer = {{"id", "in_0"}, {"createdAt", "2026-02-01T00:00:00.000Z"}};
    app.putDoc("invoices", "biz_a", newer);
    json other = {{"id", "in_z"}, {"createdAt", "2026-03-01T00:00:00.000Z"}};
    app.putDoc("invoices", "biz_b", other);
    {
      // The rolled-back bill has the latest date the test gives biz_a. A list key left behind
      // would put it at the top or raise the total to 4.
      Tx tx(app.db());
      json lost = {{"id", "in_x"}, {"createdAt", "2026-04-01T00:00:00.000Z"}};
      app.putDoc("invoices", "biz_a", lost);
    }
    app.deleteDoc("invoices", "biz_a", "in_c");
    EXPECT_EQ(ids(app), expected);
    // Empties the list tables and removes their mark in meta while the records themselves stay.
    // The app closes at the end of this block, and opening the data again must build the same list
    // from the records alone.
    app.db().exec("DELETE FROM listing; DELETE FROM listing_counts; DELETE FROM meta WHERE k='listing'");
  }
  {
    App again(cfg);
    EXPECT_EQ(ids(again), expected);
  }
  std::filesystem::remove_all(dir);
}

// A search that holds most of a list is counted from the searched-text index; the count is the
// same exact count as record by record, whatever the search holds and whichever shop.
TEST(DevcloudDocs, SearchCountsAreExact) {
  char dir[] = "/tmp/devcloud-count-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  auto cfg = Cloud::config();
  cfg.dataPath = std::string(dir) + "/data.db";
  App app(cfg);
  {
    // One transaction covers all 2300 writes, so they are committed once and not one by one.
    Tx tx(app.db());
    for (int i = 0; i < 2300; ++i) {
      // The tens are tested first, so a multiple of 30 is "Asha Stores" and not "MEHTA and Sons".
      // One bill in ten holds no "mehta" in any case.
      std::string name = i % 10 == 0 ? "Asha Stores" : i % 3 == 0 ? "MEHTA and Sons" : "Mehta Traders";
      json d = {{"id", "in_" + std::to_string(i)}, {"createdAt", "2026-01-01T00:00:00.000Z"}, {"status", i % 2 ? "ISSUED" : "DRAFT"},
                {"invoiceNumber", "INV-" + std::to_string(i)}, {"buyerSnapshot", {{"displayName", name}}}};
      // The last 100 bills go to biz_b, and 90 of them are Mehta bills. A count that forgot the
      // shop would give 2070 for "mehta" instead of 1980.
      app.putDoc("invoices", i < 2200 ? "biz_a" : "biz_b", d);
    }
    tx.commit();
  }
  // Asks the list for its total. The limit of 5 keeps the total from being taken from the rows,
  // and the optional status adds a second condition that a count made from the search text alone
  // would miss.
  auto total = [&](const char* text, const char* status = nullptr) {
    App::ListQuery q("invoices", "biz_a");
    q.limit = 5;
    q.search(text);
    if (status) q.where.push_back({"status=?", {std::string(status)}});
    return app.listPage(q).total;
  };
  // The yardstick: a substring test on each listing row of the shop, using the same tidied text as
  // the list. A query without a result gives -1, which no real count can equal.
  auto counted = [&](const char* text) {
    return app.db().oneInt("SELECT COUNT(*) FROM listing WHERE shop='biz_a' AND kind='invoices' AND instr(search, ?) > 0",
                           {App::searchKey(text)}).value_or(-1);
  };
  // The texts run from one that most bills hold ("mehta") to one that none holds ("nobody"), with
  // a two-letter text and part of a bill number between, so that both common and rare searches are
  // covered.
  for (const char* text : {"mehta", "MEHTA and", "traders", "inv-1", "asha", "me", "nobody"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(total(text), counted(text));
  }
  // Of biz_a's 2200 bills, 220 have a number divisible by ten and are Asha's, which leaves 1980.
  // The 1100 issued bills have odd numbers, so none of them is Asha's and all 1100 match.
  EXPECT_EQ(total("mehta"), 1980);
  EXPECT_EQ(total("mehta", "ISSUED"), 1100);

  // Paging a search asks its count again: a count kept from an earlier page follows every change.
  json more = {{"id", "in_more"}, {"status", "ISSUED"}, {"invoiceNumber", "INV-X"}, {"buyerSnapshot", {{"displayName", "Mehta Traders"}}}};
  // The new bill matches the search and is issued, so both totals must go up by one: 1980 to 1981,
  // and 1100 to 1101.
  app.putDoc("invoices", "biz_a", more);
  EXPECT_EQ(total("mehta"), 1981);
  EXPECT_EQ(total("mehta", "ISSUED"), 1101);
  // Bill 3 is a "MEHTA and Sons" bill, so removing it brings the total back from 1981 to 1980.
  app.deleteDoc("invoices", "biz_a", "in_3");
  EXPECT_EQ(total("mehta"), 1980);
  {
    // A count taken inside the transaction includes the new bill. It must not outlive the
    // rollback, or the list would go on reporting 1981.
    Tx tx(app.db());
    json gone = {{"id", "in_gone"}, {"status", "ISSUED"}, {"invoiceNumber", "INV-Y"}, {"buyerSnapshot", {{"displayName", "Mehta"}}}};
    app.putDoc("invoices", "biz_a", gone);
    EXPECT_EQ(total("mehta"), 1981);
  }  // rolled back
  EXPECT_EQ(total("mehta"), 1980);

  // The page itself, newest first then by id, whether the search holds many records or few.
  auto firstIds = [&](const char* text) {
    App::ListQuery q("invoices", "biz_a");
    q.newestFirst = true;
    q.limit = 3;
    q.search(text);
    std::vector<std::string> out;
    for (auto& r : app.listPage(q).rows) out.push_back((*r)["id"].get<std::string>());
    return out;
  };
  // in_more comes first although it was sent without a createdAt. The others share one moment and
  // follow in text order of their ids: in_0, in_10, in_100 and in_1000 would sort before in_1001,
  // but they are Asha's.
  EXPECT_EQ(firstIds("mehta"), (std::vector<std::string>{"in_more", "in_1", "in_1001"}));
  // A narrow search: bill 219 and bills 2190 to 2199, eleven in all. in_219 leads because a text
  // sorts before longer ones that begin with it.
  EXPECT_EQ(firstIds("inv-219"), (std::vector<std::string>{"in_219", "in_2190", "in_2191"}));
  std::filesystem::remove_all(dir);
}

// The bill search reads the text index newest first rather than the whole list: its pages and counts
// are the ones a plain look through every bill gives, for numbers, names in any script and case,
// parts of words, bills made at the same moment, bills written after newer ones, and a data file
// from before the late bills were known.
TEST(DevcloudDocs, BillSearchFindsWhatAPlainScanFinds) {
  char dir[] = "/tmp/devcloud-search-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  auto cfg = Cloud::config();
  cfg.dataPath = std::string(dir) + "/data.db";
  // Names in Latin, Devanagari and Gujarati script, with accents, capitals and a hyphen. They are
  // given out by bill number modulo 7, so each recurs all through the list.
  const char* names[] = {"Mehta Traders", "MEHTA and Sons", "मेहता ट्रेडर्स", "મહેતા સ્ટોર્સ", "Asha Stores", "Śrī Ganesh", "walk-in customer"};
  // Turns a count of minutes into a time in March 2026: made(1500) is day 2 at 01:00, as 1500 /
  // 1440 is 1 and 60 minutes remain. Each part has a fixed width, so the text sorts in time order.
  // The caller divides the bill number by three, which is what puts three bills at one moment.
  auto made = [](int n) {  // three bills to each moment
    char at[40];
    std::snprintf(at, sizeof at, "2026-03-%02dT%02d:%02d:00.000Z", 1 + n / 1440 % 28, n / 60 % 24, n % 60);
    return std::string(at);
  };
  // Dropping "biz_" from the shop leaves its letter for the id, so bill 7 of biz_a is in_a7 and
  // the two shops' ids stay apart. Multiples of five get the INV/25-26/ number, the rest COPY/.
  auto bill = [&](App& app, const std::string& shop, int i, const std::string& at) {
    json d = {{"id", "in_" + shop.substr(4) + std::to_string(i)}, {"createdAt", at}, {"status", "ISSUED"},
              {"invoiceNumber", (i % 5 ? "COPY/" : "INV/25-26/") + std::to_string(i)}, {"buyerSnapshot", {{"displayName", names[i % 7]}}}};
    app.putDoc("invoices", shop, d);
  };
  // Whole words, parts of words, single letters, texts that cross a blank, and marks such as a
  // slash, a hyphen and a lone quote. The quote must be searched for as a plain character and not
  // upset the query.
  const char* texts[] = {"mehta", "MEHTA", "Mehta Tr", "मेहता", "मे", "ट्रे", "મહે", "સ્ટોર્સ", "Śrī", "śrī", "copy/1", "COPY/77",
                         "inv/25-26/1", "in/25", "0", "ers", "a", "s t", "walk", "-in c", "nobody", "\"q"};
  // For each text, builds the expected ids with a plain scan and then checks the list's pages and
  // total against them. It can be run on any app and shop, which is how the reopened data gets the
  // same checks.
  auto compare = [&](App& app, const std::string& shop) {
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(shop) + " " + text);
      auto needle = App::searchKey(text);
      std::vector<std::string> plain;
      {
        // NOT INDEXED tells SQLite to use no index on the table, so the expected rows do not
        // depend on the indexes under test. The ORDER BY spells out the order the pages must have:
        // newest first, then by id.
        auto st = app.db().prepare("SELECT id FROM listing NOT INDEXED WHERE shop=? AND kind='invoices' AND instr(search, ?) > 0 ORDER BY newest DESC, id");
        st.bindAll({shop, needle});
        while (st.step()) plain.push_back(st.text(0));
      }
      // Asks for one page, either by offset or after a given pair of time and id, and returns its
      // ids with the total.
      auto page = [&](int64_t offset, int64_t limit, std::optional<std::pair<std::string, std::string>> after = std::nullopt) {
        App::ListQuery q("invoices", shop);
        q.newestFirst = true;
        q.offset = offset;
        q.limit = limit;
        q.after = after;
        q.search(text);
        auto got = app.listPage(q);
        std::vector<std::string> ids;
        for (auto& r : got.rows) ids.push_back((*r)["id"].get<std::string>());
        return std::make_pair(ids, got.total);
      };
      // Cuts the expected page out of the full result, with both ends held to its size. With 10
      // results, slice(8, 8) gives the last two and slice(200, 20) gives none, so a page past the
      // end is expected to be empty.
      auto slice = [&](size_t from, size_t n) {
        return std::vector<std::string>(plain.begin() + static_cast<long>(std::min(from, plain.size())),
                                        plain.begin() + static_cast<long>(std::min(from + n, plain.size())));
      };
      EXPECT_EQ(page(0, 8), std::make_pair(slice(0, 8), static_cast<int64_t>(plain.size())));
      EXPECT_EQ(page(8, 8).first, slice(8, 8));
      EXPECT_EQ(page(200, 20).first, slice(200, 20));
      // Continues after the fifth result, so the page must start at the sixth. The pair needs the
      // id as well as the time: bills share a moment, and the time alone would repeat or skip some
      // of them.
      if (plain.size() > 5) {
        auto fifth = app.getShopDoc("invoices", shop, plain[4]);
        EXPECT_EQ(page(0, 20, std::make_pair((*fifth)["createdAt"].get<std::string>(), plain[4])).first, slice(5, 20));
      }
    }
  };
  {
    App app(cfg);
    {
      Tx tx(app.db());
      // Bills 0 to 2599 come in time order at moments 0 to 866, so each is as new as or newer than
      // those before it.
      for (int i = 0; i < 2600; ++i) bill(app, "biz_a", i, made(i / 3));
      // Written after newer bills: brought in late, or made at the same moment as the newest.
      for (int i = 2600; i < 2700; ++i) bill(app, "biz_a", i, made(i % 97 * 9));
      // 2599 / 3 is 866, the moment of the newest bills so far. The late bills written just before
      // it reach moment 864 at most, so they all fall behind newer ones.
      bill(app, "biz_a", 2700, made(2599 / 3));
      // A shop nearly all of whose bills came in newest first, past what is read beside the index.
      for (int i = 0; i < 2100; ++i) bill(app, "biz_b", i, made(5000 - i));
      tx.commit();
    }
    app.deleteDoc("invoices", "biz_a", "in_a7");
    // Takes a copy, so the change reaches the app through putDoc and not through a record it may
    // hold. The bill goes from moment 863 back to moment 3, which means its old place in the list
    // has to go and a much earlier one appear.
    json moved = *app.getShopDoc("invoices", "biz_a", "in_a2590");
    moved["createdAt"] = made(3);
    app.putDoc("invoices", "biz_a", moved);
    compare(app, "biz_a");
    compare(app, "biz_b");
    // The loop of late bills accounts for 100, so more than 100 means that the bill made at the
    // newest moment or the one moved back in time was noted as late too.
    EXPECT_GT(app.db().oneInt("SELECT COUNT(*) FROM listing_late WHERE shop='biz_a'", {}).value_or(0), 100);
    // Forgets the late bills and sets the list's mark back to an earlier value, as in data written
    // before they were noted. Opening it again below must find them from the records and give the
    // same pages.
    app.db().exec("DELETE FROM listing_late; UPDATE meta SET v='4' WHERE k='listing'");
  }
  {
    App again(cfg);
    EXPECT_GT(again.db().oneInt("SELECT COUNT(*) FROM listing_late WHERE shop='biz_a'", {}).value_or(0), 100);
    compare(again, "biz_a");
  }
  std::filesystem::remove_all(dir);
}

// Every trade the counter serves has a demo shop of its own: its user signs in to it, and its items,
// customers and trade records are there and can be billed.
TEST_F(Devcloud, EachTradeHasADemoShop) {
  struct Case { const char* email; const char* shop; const char* trade; const char* item; const char* customer; };
  const Case cases[] = {
      {"meera@sanjivani-medical.example", "biz_sanjivani", "pharmacy", "pr_sj_paracetamol", "ct_sj_deshpande"},
      {"rohit@suvarna-jewellers.example", "biz_suvarna", "jewellery", "pr_sv_chain", "ct_sv_agarwal"},
      {"prakash@annapoorna-kitchen.example", "biz_annapoorna", "restaurant", "pr_an_dosa", "ct_an_infra"},
      {"farhan@libas-fashion.example", "biz_libas", "garments", "pr_lb_tee_m_whi", "ct_lb_noor"},
      {"gurpreet@singh-auto.example", "biz_singhauto", "automobile", "pr_sa_brakepad", "ct_sa_garage"},
  };
  // Checks the whole chain for each trade: the sign-in, the shop and role in its token, the shop's
  // trade, its items, and a preview that joins one of its items to one of its customers.
  for (auto& k : cases) {
    SCOPED_TRACE(k.shop);
    auto token = cloud->login(k.email);
    EXPECT_EQ(claimsOf(token)["businessId"], k.shop);
    EXPECT_EQ(claimsOf(token)["role"], "owner");
    EXPECT_EQ(cloud->call("GET", std::string("/businesses/") + k.shop, "", token).data()["industryType"], k.trade);
    EXPECT_GE(cloud->call("GET", "/products", "", token).data()["pagination"]["total"].get<int>(), 4);
    auto bill = cloud->post("/invoices/preview", draft(k.customer, {{{"productId", k.item}, {"quantity", "1"}}}), token);
    EXPECT_EQ(bill.status, 200) << bill.raw;
    // A demo item without a price would still give a 200, so the total is checked as well.
    EXPECT_GT(bill.data()["totals"]["totalPaise"].get<int64_t>(), 0);
  }
  auto pharmacy = cloud->login("meera@sanjivani-medical.example");
  auto h1 = cloud->call("GET", "/products/pr_sj_azithro", "", pharmacy).data();
  EXPECT_EQ(h1["drugSchedule"], "H1");
  auto batches = cloud->call("GET", "/inventory/batches?productId=pr_sj_paracetamol", "", pharmacy).data()["items"];
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_TRUE(batches[0].contains("expDate") && batches[0].contains("batchNo"));
  auto jeweller = cloud->login("rohit@suvarna-jewellers.example");
  auto board = cloud->call("GET", "/metal-rates", "", jeweller).data();
  ASSERT_EQ(board["items"].size(), 4u);
  EXPECT_EQ(board["items"][1]["purity"], "22K");
  // The rate must carry the same day as the board, so the demo rates count as rates for the day
  // shown and not as old ones.
  EXPECT_EQ(board["items"][1]["rateDay"], board["day"]);
  EXPECT_EQ(cloud->call("GET", "/metal-rates", "", owner).data()["items"].size(), 0u);  // the kirana has no board
  auto garments = cloud->login("farhan@libas-fashion.example");
  auto sizes = cloud->call("GET", "/products?variantsOf=pr_lb_tee&limit=100", "", garments).data();
  EXPECT_EQ(sizes["pagination"]["total"], 6);
  EXPECT_EQ(sizes["items"][0]["variantSize"].is_string(), true);
}

// The batch list reads soonest to expire first: an expired batch above one of next year, and a
// batch without an expiry last, whatever order they were taken in.
TEST_F(Devcloud, BatchesListSoonestToExpireFirst) {
  // Takes in one piece of tea under the given batch number. A null expiry leaves the field out of
  // the line altogether. ASSERT_EQ returns from this lambda and not from the test, which is why
  // the lambda gives nothing back.
  auto in = [&](const char* no, const char* exp) {
    json line = {{"productId", "pr_tea"}, {"quantity", "1"}, {"batchNo", no}};
    if (exp) line["expDate"] = exp;
    ASSERT_EQ(cloud->post("/inventory/stock-entries", {{"direction", "IN"}, {"lines", {line}}}, owner).status, 201);
  };
  in("B-LATE", "2027-06-30T23:59:59.999Z");
  in("B-NONE", nullptr);
  in("B-GONE", "2024-01-31T23:59:59.999Z");
  in("B-SOON", "2026-12-31T23:59:59.999Z");
  std::vector<std::string> order;
  auto listed = cloud->call("GET", "/inventory/batches?productId=pr_tea", "", owner).data();  // kept: the loop reads into it
  for (auto& b : listed["items"]) order.push_back(b["batchNo"]);
  EXPECT_EQ(order, (std::vector<std::string>{"B-GONE", "B-SOON", "B-LATE", "B-NONE"}));
}

// Receives stock, then tries an issue that must fail as a whole, comparing the stock before and
// after. Quantities are compared as text, so "2.5" has to come back exactly.
TEST_F(Devcloud, StockEntriesRecordEveryLineOrNone) {
  auto stock = [&](const std::string& id) {
    return cloud->call("GET", "/inventory-items/by-product/" + id, "", owner).data()["quantityOnHand"].get<std::string>();
  };
  std::string tea = stock("pr_tea");
  auto in = cloud->post("/inventory/stock-entries", {{"direction", "IN"}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "2.5"}, {"batchNo", "B-7"}}}}}, owner);
  ASSERT_EQ(in.status, 201) << in.raw;
  EXPECT_EQ(in.data()["lines"], 1);
  auto batches = cloud->call("GET", "/inventory/batches?productId=pr_tea", "", owner).data()["items"];
  // Expects B-7 to be the one batch of this item, so the test relies on tea starting without
  // batches, including those that other tests take in.
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0]["quantityInStock"], "2.5");
  std::string after = stock("pr_tea");
  // A line too large for the stock refuses the whole entry, the line before it included.
  auto out = cloud->post("/inventory/stock-entries", {{"direction", "OUT"}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}},
    {{"productId", "pr_tea"}, {"quantity", "99999"}}}}}, owner);
  EXPECT_EQ(out.status, 422);
  EXPECT_EQ(out.code(), "STOCK_SHORT");
  // The first line, one piece, would have fitted. If lines were posted one by one, the stock would
  // now be one lower although the entry was refused.
  EXPECT_EQ(stock("pr_tea"), after);
  EXPECT_EQ(cloud->post("/inventory/stock-entries", {{"direction", "SIDEWAYS"}, {"lines", json::array()}}, owner).status, 400);
  // A malformed direction is a 400, while a well-formed line that names an unknown item is a 422.
  EXPECT_EQ(cloud->post("/inventory/stock-entries", {{"direction", "IN"}, {"lines", {{{"productId", "pr_nope"}, {"quantity", "1"}}}}}, owner).status, 422);
  // Shows that the receipt did change the stock; otherwise the check that the refused entry left
  // it alone would prove nothing.
  EXPECT_NE(tea, after);
}

// Trade field values stay where they were sent (the bill, its lines, a party, an item) and come
// back on read; an edit can clear the bill's; anything but an object is refused.
TEST_F(Devcloud, TradeFieldsAreKeptWhereSent) {
  auto garage = cloud->login("bharat@bharat-motor.example");
  json d = draft("ct_bm_walkin", {{{"productId", "pr_bm_oil"}, {"quantity", "1"}, {"tradeFields", {{"partNo", "EO-1040"}}}}});
  // The bill and its line get different fields, so a value stored in the wrong place is noticed.
  // The reading is sent as a number and must not come back as text.
  d["tradeFields"] = {{"vehicleRegNo", "GJ01AB1234"}, {"kmReading", 45210}};
  auto made = cloud->post("/invoices", d, garage);
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string id = made.data()["id"];
  auto read = cloud->call("GET", "/invoices/" + id, "", garage).data();
  EXPECT_EQ(read["tradeFields"], (json{{"vehicleRegNo", "GJ01AB1234"}, {"kmReading", 45210}}));
  EXPECT_EQ(read["lines"][0]["tradeFields"], (json{{"partNo", "EO-1040"}}));
  // Null clears the bill's own fields: the key is then missing on read, not null. The line's
  // fields are not part of the edit and must survive it.
  auto cleared = cloud->call("PATCH", "/invoices/" + id, R"({"tradeFields":null})", garage);
  ASSERT_EQ(cleared.status, 200) << cleared.raw;
  EXPECT_FALSE(cloud->call("GET", "/invoices/" + id, "", garage).data().contains("tradeFields"));
  EXPECT_EQ(cloud->call("GET", "/invoices/" + id, "", garage).data()["lines"][0]["tradeFields"]["partNo"], "EO-1040");

  auto tiles = cloud->login("nilesh@shubh-tiles.example");
  EXPECT_EQ(cloud->call("GET", "/products/pr_st_floor", "", tiles).data()["tradeFields"]["coverSqft"], "15.5");
  auto party = cloud->post("/contacts", {{"displayName", "Mistry Builders"}, {"type", "CUSTOMER"}, {"tradeFields", {{"route", "Sola"}}}}, tiles);
  ASSERT_EQ(party.status, 201) << party.raw;
  EXPECT_EQ(cloud->call("GET", "/contacts/" + party.data()["id"].get<std::string>(), "", tiles).data()["tradeFields"]["route"], "Sola");

  // An array, a text and a number stand for the wrong kinds. Null is not among them, since the
  // edit above uses it to clear the fields.
  for (auto bad : {json::array({"x"}), json("x"), json(5)}) {
    json b = draft("ct_bm_walkin", {{{"productId", "pr_bm_oil"}, {"quantity", "1"}}});
    b["tradeFields"] = bad;
    auto r = cloud->post("/invoices", b, garage);
    EXPECT_EQ(r.status, 400) << r.raw;
    EXPECT_EQ(r.body.value("error", ""), "Trade fields must be an object");
    // The bad value is taken off the bill before it is put on the line, so the second refusal can
    // come only from the line.
    b.erase("tradeFields");
    b["lines"][0]["tradeFields"] = bad;
    EXPECT_EQ(cloud->post("/invoices", b, garage).status, 400);
    EXPECT_EQ(cloud->post("/products", {{"name", "Grout"}, {"tradeFields", bad}}, tiles).status, 400);
  }
}

// Sets a PIN, then walks through wrong, missing and right ones. The order matters, because wrong
// PINs are counted across the change, delete and check routes and the last step depends on that
// count.
TEST_F(Devcloud, AppLockServerCopy) {
  EXPECT_TRUE(cloud->call("GET", "/auth/app-lock", "", staff).data().is_null());
  auto put = cloud->call("PUT", "/auth/app-lock", json{{"pin", "4826"}, {"length", 4}}.dump(), staff);
  ASSERT_EQ(put.status, 200) << put.raw;
  auto copy = cloud->call("GET", "/auth/app-lock", "", staff).data();
  EXPECT_EQ(copy["length"], 4);
  EXPECT_EQ(copy["updatedAt"], put.data()["updatedAt"]);
  // A change or removal proves the PIN with 403 refusals; a check answers 400.
  struct Case { const char* method; const char* path; json body; int status; const char* code; };
  // Three of these four send a wrong PIN and count towards the limit. The removal without any PIN
  // gets its own code and must not count.
  for (const auto& k : std::vector<Case>{
           {"PUT", "/auth/app-lock", {{"pin", "7391"}, {"length", 4}, {"currentPin", "1111"}}, 403, "PIN_WRONG"},
           {"DELETE", "/auth/app-lock", json::object(), 403, "PIN_PROOF_REQUIRED"},
           {"DELETE", "/auth/app-lock", {{"currentPin", "1111"}}, 403, "PIN_WRONG"},
           {"POST", "/auth/app-lock/verify", {{"pin", "1111"}}, 400, "PIN_WRONG"},
       }) {
    auto r = cloud->call(k.method, k.path, k.body.dump(), staff);
    EXPECT_EQ(r.status, k.status) << k.method << " " << r.raw;
    EXPECT_EQ(r.code(), k.code) << k.method;
  }
  // Signed in moments ago: a new PIN needs no old one.
  auto again = cloud->call("PUT", "/auth/app-lock", json{{"pin", "7391"}, {"length", 4}}.dump(), staff);
  EXPECT_EQ(again.status, 200) << again.raw;
  // Two more wrong PINs after the three above make five. Setting a new PIN in between did not
  // clear the count; and had the request without a PIN counted, the second of these would get 429
  // instead of 400.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(cloud->post("/auth/app-lock/verify", {{"pin", "0000"}}, staff).status, 400);
  auto locked = cloud->post("/auth/app-lock/verify", {{"pin", "7391"}}, staff);
  EXPECT_EQ(locked.status, 429) << locked.raw;  // after five wrong PINs in a row, the right one waits too
  EXPECT_EQ(locked.body["error"], "Too many wrong PINs. Try again in 5 minutes.");
}

// The history is asked for by customer and item together. The bill made here is saved but not
// issued, and its price must already be found.
TEST_F(Devcloud, PriceHistoryGivesTheCustomersLastPricesOfAnItem) {
  auto made = cloud->post("/invoices", draft("ct_pune", {{{"productId", "pr_tea"}, {"quantity", "2"}, {"unitPricePaise", 13500}}}), owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto r = cloud->call("GET", "/invoices/price-history?contactId=ct_pune&productId=pr_tea&limit=5", "", owner);
  ASSERT_EQ(r.status, 200) << r.raw;
  auto items = r.data()["items"];
  ASSERT_FALSE(items.empty());
  EXPECT_LE(items.size(), 5u);
  bool found = false;
  // Looks for the price anywhere in the list, since the shop may hold other bills for this
  // customer and item.
  for (auto& i : items) found = found || (i["ratePaise"] == 13500 && i["quantity"] == "2");
  EXPECT_TRUE(found) << items.dump();
  // An item without history gives an empty list, while a missing item id or a limit that is not a
  // number is a bad request.
  EXPECT_TRUE(cloud->call("GET", "/invoices/price-history?contactId=ct_pune&productId=pr_nothing", "", owner).data()["items"].empty());
  EXPECT_EQ(cloud->call("GET", "/invoices/price-history?contactId=ct_pune", "", owner).status, 400);
  EXPECT_EQ(cloud->call("GET", "/invoices/price-history?contactId=ct_pune&productId=pr_tea&limit=x", "", owner).status, 400);
}

// A bill day in a month whose return is taken as filed (the 11th of the next month has passed)
// carries a warning; today, a day ahead and an unreadable day do not.
TEST_F(Devcloud, DateCheckWarnsOfABillDayInAFiledMonth) {
  auto dayAt = [](int daysFromToday) {
    // 330 minutes is India's offset of five and a half hours. Adding it and reading the result as
    // UTC gives the Indian day whatever the machine's time zone: 20:00 UTC is already 01:30 of the
    // next day.
    auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + std::chrono::minutes(330) + std::chrono::hours(24 * daysFromToday));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[11];
    std::strftime(b, sizeof b, "%Y-%m-%d", &tm);
    return std::string(b);
  };
  auto ask = [&](const std::string& d) { return cloud->call("GET", "/invoices/date-check?date=" + d, "", owner); };
  // A hundred days back is far enough on any date the test runs: even from the 1st of a 31-day
  // month, the 11th of the next is only 41 days later.
  auto old = ask(dayAt(-100));
  ASSERT_EQ(old.status, 200) << old.raw;
  EXPECT_TRUE(old.data()["warning"].is_string()) << old.raw;
  EXPECT_EQ(old.data()["date"], dayAt(-100));
  // For today the 11th of the following month is still ahead, so there is nothing to warn of;
  // tomorrow is the day-ahead case.
  for (int d : {0, 1}) {
    auto r = ask(dayAt(d));
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_TRUE(r.data()["warning"].is_null()) << r.raw;
  }
  EXPECT_EQ(ask("2026-13-01").status, 400);
  EXPECT_EQ(cloud->call("GET", "/invoices/date-check", "", owner).status, 400);
}

// A TDS quote works on the base the form asks for, rounds to the rupee, and warns of what a clerk
// should check; bad figures are refused.
TEST_F(Devcloud, TdsQuote) {
  auto quote = [&](const std::string& q) { return cloud->call("GET", "/tds/quote?" + q, "", owner); };
  struct Case { std::string q; int64_t tds, base; std::vector<std::string> warnings; };
  // First case: the bill's taxable part of the payment is 84746 paise, 2% of it is 1694.92, and to
  // the rupee that is 1700. Second: 11800000 with 18% GST inside has a base of 10000000, and 10%
  // of that is 1000000. A typed amount is kept as typed even when it draws a warning, as 10050 and
  // 2000 show.
  const Case cases[] = {
      {"grossPaise=100000&rateBps=200&section=194C&billTaxablePaise=84746&billTotalPaise=100000", 1700, 84746, {"SMALL_194C"}},
      {"grossPaise=11800000&rateBps=1000&section=194J&gstRateBps=1800", 1000000, 10000000, {}},
      {"grossPaise=5000000&rateBps=500&section=194-I", 250000, 5000000, {"RATE_UNUSUAL"}},
      {"grossPaise=5000000&rateBps=0&section=194H&typedTdsPaise=10050", 10050, 5000000, {"NOT_WHOLE_RUPEE"}},
      {"grossPaise=5000000&rateBps=0&section=194H&basePaise=1000&typedTdsPaise=2000", 2000, 1000, {"MORE_THAN_BASE"}},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.q);
    auto r = quote(k.q);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.data()["tdsPaise"], k.tds);
    EXPECT_EQ(r.data()["basePaise"], k.base);
    // Reads the gross back out of the query: "grossPaise=" is 11 characters long and the number
    // runs to the first &. A new case must therefore start with grossPaise and have another field
    // after it.
    EXPECT_EQ(r.data()["netPaise"].get<int64_t>(), std::stoll(k.q.substr(11, k.q.find('&') - 11)) - k.tds);
    std::vector<std::string> codes;
    auto data = r.data();
    for (auto& w : data["warnings"]) codes.push_back(w["code"]);
    // The whole list is compared, so a warning too many fails the case just as a missing one does.
    EXPECT_EQ(codes, k.warnings) << r.raw;
  }
  EXPECT_EQ(quote("grossPaise=100000&rateBps=200&section=194C&typedTdsPaise=1000").data()["typed"], true);
  // In turn: no gross amount, zero, a negative one, a rate above 10000 basis points, which is
  // 100%, and a number written with an exponent.
  for (auto q : {"rateBps=200", "grossPaise=0", "grossPaise=-5", "grossPaise=100&rateBps=10001", "grossPaise=1e5"}) EXPECT_EQ(quote(q).status, 400) << q;
}

// A coupon and points join the bill discount: the preview shows them, a save refuses what the
// shop's rules do not allow, and the issue takes the points from the customer's balance.
TEST_F(Devcloud, CouponAndPointsReduceTheBillAndLeaveTheBalance) {
  auto lines = json::array({{{"productId", "pr_ghee"}, {"quantity", "1"}}});  // Rs 620 inclusive
  auto plain = cloud->post("/invoices/preview", draft("ct_sunita", lines), owner);
  ASSERT_EQ(plain.status, 200) << plain.raw;
  int64_t before = plain.data()["totals"]["totalPaise"];
  auto body = draft("ct_sunita", lines);
  // Typed in small letters; the saved bill must show the shop's own spelling, SAVE10.
  body["couponCode"] = "save10";
  body["loyaltyPointsRedeem"] = 400;
  auto check = cloud->call("GET", "/offers/coupons/check?code=SAVE10&basePaise=62000&contactId=ct_sunita", "", owner).data();
  EXPECT_EQ(check["valid"], true);
  // 10% of 62000 paise would be 6200, so the cap of 5000 decides.
  EXPECT_EQ(check["discountPaise"], 5000);  // 10% capped at Rs 50
  auto made = cloud->post("/invoices", body, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto inv = made.data();
  EXPECT_EQ(inv["couponCode"], "SAVE10");
  EXPECT_EQ(inv["couponDiscountPaise"], 5000);
  EXPECT_EQ(inv["loyaltyPointsRedeemed"], 400);
  EXPECT_EQ(inv["loyaltyDiscountPaise"], 10000);
  // 5000 from the coupon and 10000 from the points come off the bill. 400 points are worth 10000
  // paise, which is 25 paise a point.
  EXPECT_EQ(inv["totalPaise"].get<int64_t>(), before - 15000);
  ASSERT_EQ(cloud->post("/invoices/" + inv["id"].get<std::string>() + "/issue", json::object(), owner).status, 200);
  auto bal = cloud->call("GET", "/loyalty/customers/ct_sunita", "", owner).data();
  // The issue has taken the points by now, and the 400 left are valued at the same 25 paise each.
  EXPECT_EQ(bal["balance"], 400);
  EXPECT_EQ(bal["balanceValuePaise"], 10000);

  struct Case { const char* why; json coupon; int points; const char* code; };
  // These cases must run after the issue above: 500 points are too many because 400 are left. A
  // null coupon or 0 points leaves that field out of the bill.
  const Case refused[] = {
      {"points above the balance", nullptr, 500, "POINTS_OVER_BALANCE"},
      {"points under the minimum", nullptr, 50, "POINTS_BELOW_MIN"},
      {"a coupon not in the shop", "NOPE10", 0, "COUPON_INVALID"},
      {"a bill under the coupon's minimum", "SAVE10", 0, nullptr},
  };
  for (auto& k : refused) {
    SCOPED_TRACE(k.why);
    // The case without a code is the one that needs a cheap bill, so it swaps the ghee for a
    // biscuit and checks the 422 alone.
    auto b = draft("ct_sunita", k.code ? lines : json::array({{{"productId", "pr_biscuit"}, {"quantity", "1"}}}));
    if (!k.coupon.is_null()) b["couponCode"] = k.coupon;
    if (k.points) b["loyaltyPointsRedeem"] = k.points;
    auto r = cloud->post("/invoices", b, owner);
    EXPECT_EQ(r.status, 422) << r.raw;
    if (k.code) { EXPECT_EQ(r.code(), k.code); }
    // The preview counts a refused offer as none instead of failing.
    EXPECT_EQ(cloud->post("/invoices/preview", b, owner).status, 200);
  }
}

// A chemist's bill: scheduled medicines need the patient and the doctor (not for a licensed
// buyer), a readable registration number, and are sold without any discount.
TEST_F(Devcloud, MedicineRulesHoldOnSaveAndIssue) {
  auto chemist = cloud->login("meera@sanjivani-medical.example");
  auto h1 = json::array({{{"productId", "pr_sj_azithro"}, {"quantity", "1"}}});
  struct Case { const char* why; json extra; const char* code; };
  // The cases build up to the last one, which is accepted. The two with a discount or a coupon
  // have the patient, doctor and number filled in, so their refusal can only be about the price.
  const Case cases[] = {
      {"nobody named", json::object(), "PRESCRIPTION_MISSING"},
      {"no registration number", {{"patientName", "Asha"}, {"doctorName", "Dr Rao"}}, "PRESCRIPTION_MISSING"},
      {"a registration number without digits", {{"patientName", "Asha"}, {"doctorName", "Dr Rao"}, {"doctorRegNo", "MMC"}}, "DOCTOR_REG_NO"},
      {"a discount on the medicine", {{"patientName", "Asha"}, {"doctorName", "Dr Rao"}, {"doctorRegNo", "MMC-1"}, {"billDiscountPaise", 100}},
       "SCHEDULED_AT_PRICE"},
      {"a coupon with it", {{"patientName", "Asha"}, {"doctorName", "Dr Rao"}, {"doctorRegNo", "MMC-1"}, {"couponCode", "ANY"}}, "SCHEDULED_AT_PRICE"},
      {"all filled", {{"patientName", "Asha"}, {"doctorName", "Dr Rao"}, {"doctorRegNo", "MMC-1"}}, nullptr},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.why);
    auto b = draft("ct_sj_deshpande", h1);
    // Lays the case's fields over a plain draft, so a bill differs from the next only in what its
    // case names.
    b.update(k.extra);
    auto r = cloud->post("/invoices", b, chemist);
    if (k.code) { EXPECT_EQ(r.status, 422) << r.raw; EXPECT_EQ(r.code(), k.code); }
    else EXPECT_EQ(r.status, 201) << r.raw;
  }
  // Schedule H alone needs nobody until the shop asks for it.
  EXPECT_EQ(cloud->post("/invoices", draft("ct_sj_deshpande", {{{"productId", "pr_sj_pantop"}, {"quantity", "1"}}}), chemist).status, 201);
  // A buyer with a valid drug licence needs nobody; once it ran out the issue refuses the bill.
  auto buyer = cloud->post("/contacts", {{"displayName", "City Hospital"}, {"type", "CUSTOMER"}, {"stateCode", "27"},
                                         {"tradeFields", {{"drugLicenceNo", "MH-PZ-55"}, {"dlValidTill", "2099-01-01"}}}}, chemist);
  ASSERT_EQ(buyer.status, 201) << buyer.raw;
  auto bid = buyer.data()["id"].get<std::string>();
  // Saved without patient or doctor, which works because the buyer's licence runs to 2099.
  auto made = cloud->post("/invoices", draft(bid, h1), chemist);
  ASSERT_EQ(made.status, 201) << made.raw;
  // The licence date is changed after the bill was saved. The issue must look at the buyer as it
  // stands now and not rely on the check made at the save.
  ASSERT_EQ(cloud->call("PATCH", "/contacts/" + bid, json{{"tradeFields", {{"drugLicenceNo", "MH-PZ-55"}, {"dlValidTill", "2001-01-01"}}}}.dump(),
                        chemist).status, 200);
  auto issued = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), chemist);
  EXPECT_EQ(issued.status, 422) << issued.raw;
  EXPECT_EQ(issued.code(), "DRUG_LICENCE_EXPIRED");
  // Same salt in stock, and the doctors the bills can name.
  auto subs = cloud->call("GET", "/pharmacy/substitutes/pr_sj_paracetamol", "", chemist).data();
  ASSERT_EQ(subs["items"].size(), 1u) << subs.dump();
  EXPECT_EQ(subs["items"][0]["id"], "pr_sj_pyrexon");
  // The difference is the substitute's price less the asked item's: 2800 - 3050 is -250, so a
  // cheaper substitute gives a negative number.
  EXPECT_EQ(subs["items"][0]["priceDifferencePaise"], 2800 - 3050);
  auto doctors = cloud->call("GET", "/pharmacy/doctors", "", chemist).data()["items"];
  ASSERT_FALSE(doctors.empty());
  EXPECT_EQ(doctors[0]["source"], "master");
}

// Money received is set against the opening balance first, then the bill; the opening balance
// cannot take more than it still owes, and the reply says what each bill still owes.
TEST_F(Devcloud, OpeningBalanceThenTheBill) {
  auto party = cloud->post("/contacts", {{"displayName", "Kavya Caterers"}, {"type", "CUSTOMER"}, {"openingBalancePaise", 5000},
                                         {"openingBalanceDate", "2026-04-01"}}, owner).data();
  std::string cid = party["id"];
  auto status = [&] { return cloud->call("GET", "/payments/opening-balance/" + cid, "", owner).data(); };
  EXPECT_EQ(status()["outstandingPaise"], 5000);
  EXPECT_EQ(status()["asOf"], "2026-04-01");
  // A GST rate of 0 is set on the line to keep tax out of the sums. The total is then read from
  // the issue's reply, and the checks below are written in terms of it.
  auto inv = cloud->post("/invoices", draft(cid, {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 10000}, {"gstRateBps", 0}}}), owner).data();
  std::string iid = inv["id"];
  int64_t total = cloud->post("/invoices/" + iid + "/issue", json::object(), owner).data()["totalPaise"];
  // 12000 paise is chosen to be used up exactly: 5000 for the opening balance and 7000 for the
  // bill.
  auto pay = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", 12000}, {"contactId", cid}}, owner).data();
  std::string pid = pay["id"];
  // 6000 is more than the 5000 owed, though the payment could cover it. The refusal must set
  // nothing aside, or the allocation of 5000 that follows would not fit either.
  auto over = cloud->post("/payments/" + pid + "/allocate", {{"allocations", json::array()}, {"openingBalancePaise", 6000}}, owner);
  EXPECT_EQ(over.code(), "OVER_OPENING");
  auto r = cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", iid}, {"amountPaise", 7000}}}}, {"openingBalancePaise", 5000}}, owner);
  ASSERT_EQ(r.status, 200) << r.raw;
  auto reply = r.data();
  EXPECT_EQ(reply["openingBalanceAppliedPaise"], 5000);
  ASSERT_EQ(reply["allocations"].size(), 1u);
  EXPECT_EQ(reply["allocations"][0]["invoice"]["balanceDuePaise"], total - 7000);
  EXPECT_EQ(status()["outstandingPaise"], 0);
  EXPECT_EQ(reply["unappliedAmountPaise"], 0);
  auto ledger = cloud->call("GET", "/contacts/" + cid + "/ledger", "", owner).data();
  EXPECT_EQ(ledger["openingBalancePaise"], 5000);
  // The bill and the payment are the two lines; the opening balance is a figure of its own from
  // which the running balance starts.
  ASSERT_EQ(ledger["lines"].size(), 2u);
  EXPECT_EQ(ledger["lines"][0]["voucherType"], "INVOICE");
  EXPECT_EQ(ledger["lines"][0]["runningBalancePaise"], 5000 + total);
  EXPECT_EQ(ledger["lines"][1]["voucherType"], "PAYMENT_IN");
  // Closing balance and dues both come to the total less 7000, as the opening balance is settled
  // and no part of the payment is left as an advance.
  EXPECT_EQ(ledger["closingBalancePaise"], 5000 + total - 12000);
  EXPECT_EQ(ledger["duesPaise"], total - 7000);
  EXPECT_EQ(ledger["advancesHeldPaise"], 0);
  // A cancelled payment gives the opening balance back.
  cloud->post("/payments/" + pid + "/cancel", {{"reason", "Entered twice"}}, owner);
  // The cancelled payment's share is owed again in full, so the opening balance is back at its
  // first figure.
  EXPECT_EQ(status()["outstandingPaise"], 5000);
}

// A count corrects each counted line by the shelf against the stock when it was counted: stock
// that left after counting is not counted as lost again. Every change is in the item's record.
TEST_F(Devcloud, StockCountPostsAgainstTheStockWhenCounted) {
  auto made = cloud->post("/products", {{"name", "Counted dal 1 kg"}, {"unit", "PCS"}, {"purchasePricePaise", 9000}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto pid = made.data()["id"].get<std::string>();
  // Moves the counted item's stock. Going out also sends a reason, which receipts leave out.
  auto move = [&](const char* dir, const char* qty) {
    json body = {{"direction", dir}, {"lines", {{{"productId", pid}, {"quantity", qty}}}}};
    if (std::string(dir) == "OUT") body["reason"] = "DAMAGED";
    auto r = cloud->post("/inventory/stock-entries", body, owner);
    ASSERT_EQ(r.status, 201) << r.raw;
  };
  move("IN", "36");
  auto start = cloud->post("/inventory/counts", {{"scope", "ALL"}}, owner);
  ASSERT_EQ(start.status, 201) << start.raw;
  auto id = start.data()["id"].get<std::string>();
  // 30 pieces are counted against 36 in stock. The six missing, at a purchase price of 9000 paise
  // each, make the shortage of 54000 checked below.
  json lines = {{"lines", {{{"productId", pid}, {"countedQty", "30"}}}}};
  auto put = cloud->call("PUT", "/inventory/counts/" + id + "/lines", dumpJson(lines), owner);
  ASSERT_EQ(put.status, 200) << put.raw;
  EXPECT_EQ(put.data()["totals"]["counted"], 1);
  EXPECT_EQ(put.data()["totals"]["differing"], 1);
  EXPECT_EQ(put.data()["totals"]["shortageValuePaise"], 54000);
  // Two pieces leave between the count and its posting, which is the case the test is about.
  move("OUT", "2");

  auto seen = cloud->call("GET", "/inventory/counts/" + id, "", staff);
  ASSERT_EQ(seen.status, 200) << seen.raw;
  EXPECT_EQ(seen.data()["canPost"], false);
  // Staff can open the count but see neither the stock on record nor how many lines differ, so the
  // figure to be matched is not given away to the person counting. Posting is refused to them as
  // well.
  EXPECT_TRUE(seen.data()["lines"][0]["systemQty"].is_null());
  EXPECT_FALSE(seen.data()["totals"].contains("differing"));
  EXPECT_EQ(cloud->post("/inventory/counts/" + id + "/post", json::object(), staff).status, 403);

  auto posted = cloud->post("/inventory/counts/" + id + "/post", json::object(), owner);
  ASSERT_EQ(posted.status, 200) << posted.raw;
  // The count covers the whole shop, but just the line with a counted quantity is corrected; the
  // others are not taken as zero.
  EXPECT_EQ(posted.data()["adjusted"], 1);
  // 36 - 2 - 6 = 28. Posting the shelf figure against the 34 in stock at that time would have
  // given 30 and brought back the two pieces that left after counting.
  EXPECT_EQ(cloud->call("GET", "/inventory-items/by-product/" + pid, "", owner).data()["quantityOnHand"], "28");
  auto moves = cloud->call("GET", "/stock-movements?productId=" + pid, "", owner).data()["items"];
  ASSERT_EQ(moves.size(), 3u) << moves.dump();
  std::vector<std::string> got;
  for (auto& m : moves) got.push_back(m["type"].get<std::string>() + " " + m["quantityDelta"].get<std::string>() + " " + m["balanceAfter"].get<std::string>());
  // Newest first, each with the change and the balance after it: 36, then 34, then 28.
  EXPECT_EQ(got, (std::vector<std::string>{"ADJUSTMENT -6 28", "STOCK_OUT -2 34", "STOCK_IN 36 36"}));

  // A posted count is closed, so its lines can no longer be changed behind the correction already
  // made.
  auto late = cloud->call("PUT", "/inventory/counts/" + id + "/lines", dumpJson(lines), owner);
  EXPECT_EQ(late.status, 409);
  EXPECT_EQ(late.code(), "COUNT_CLOSED");
}

// An opening quantity must be above zero with at most three decimals, while a correction may be
// negative. The final 9.5 is 10 - 0.5, which also shows that none of the refused entries touched
// the stock.
TEST_F(Devcloud, StockMovementsRefuseNothingAndGoingOutAtOpening) {
  auto made = cloud->post("/products", {{"name", "Corrected sugar 1 kg"}, {"unit", "PCS"}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto pid = made.data()["id"].get<std::string>();
  for (auto bad : {"0", "0.000", "-5", "abc", "1.2345"}) {
    json body = {{"productId", pid}, {"type", "OPENING"}, {"quantityDelta", bad}};
    EXPECT_EQ(cloud->post("/stock-movements", body, owner).status, 400) << bad;
  }
  ASSERT_EQ(cloud->post("/stock-movements", {{"productId", pid}, {"type", "OPENING"}, {"quantityDelta", "10"}}, owner).status, 201);
  auto fix = cloud->post("/stock-movements", {{"productId", pid}, {"type", "ADJUSTMENT"}, {"quantityDelta", "-0.5"}}, owner);
  ASSERT_EQ(fix.status, 201) << fix.raw;
  EXPECT_EQ(fix.data()["quantityOnHand"], "9.5");
}

// Categories go two levels deep, and one that holds an item, directly or through its sub-category,
// cannot be deleted. The test then frees the item and removes the top category.
TEST_F(Devcloud, CategoriesInUseAreNotDeleted) {
  auto top = cloud->post("/item-categories", {{"name", "Snacks"}}, owner);
  ASSERT_EQ(top.status, 201) << top.raw;
  auto topId = top.data()["id"].get<std::string>();
  auto sub = cloud->post("/item-categories", {{"name", "Biscuits"}, {"parentId", topId}}, owner);
  ASSERT_EQ(sub.status, 201) << sub.raw;
  auto subId = sub.data()["id"].get<std::string>();
  EXPECT_EQ(cloud->post("/item-categories", {{"name", "Cream"}, {"parentId", subId}}, owner).code(), "CATEGORY_DEPTH");
  // Blanks around the name and its capitals do not make it a new category: " snacks " clashes with
  // "Snacks".
  EXPECT_EQ(cloud->post("/item-categories", {{"name", " snacks "}}, owner).status, 409);
  EXPECT_EQ(cloud->post("/item-categories", {{"name", std::string(61, 'x')}}, owner).status, 400);
  auto item = cloud->post("/products", {{"name", "Marie biscuit"}, {"categoryId", subId}}, owner);
  ASSERT_EQ(item.status, 201) << item.raw;
  // The top category holds the item through its sub-category.
  EXPECT_EQ(cloud->call("DELETE", "/item-categories/" + topId, "", owner).code(), "CATEGORY_IN_USE");
  EXPECT_EQ(cloud->call("DELETE", "/item-categories/" + subId, "", owner).code(), "CATEGORY_IN_USE");
  // Sending null takes the item out of its category, and nothing then stands in the way of
  // deleting it.
  ASSERT_EQ(cloud->call("PATCH", "/products/" + item.data()["id"].get<std::string>(), dumpJson({{"categoryId", nullptr}}), owner).status, 200);
  EXPECT_EQ(cloud->call("DELETE", "/item-categories/" + topId, "", owner).status, 200);
  auto left = cloud->call("GET", "/item-categories", "", owner).data()["items"];
  // Deleting the top category takes its empty sub-category along, so neither id may be left in the
  // list.
  for (auto& c : left) EXPECT_TRUE(c["id"] != topId && c["id"] != subId) << c.dump();
  auto other = cloud->post("/item-categories/default", json::object(), owner);
  // Asking for the default category twice gives the same one and does not make a second.
  EXPECT_EQ(cloud->post("/item-categories/default", json::object(), owner).data()["id"], other.data()["id"]);
}

// A grid makes one item for each pair of size and colour, copying price and tax from the main
// item. Asking again must add just the missing pairs.
TEST_F(Devcloud, SizeGridCopiesTheMainItemAndSkipsRepeats) {
  auto main = cloud->post("/products", {{"name", "Kurta"}, {"hsnCode", "6211"}, {"sellingPricePaise", 89900}, {"defaultGstRateBps", 500}}, owner);
  ASSERT_EQ(main.status, 201) << main.raw;
  auto id = main.data()["id"].get<std::string>();
  auto grid = cloud->post("/products/" + id + "/variants/grid", {{"sizes", {"S", "M"}}, {"colours", {"Navy", "navy", "White"}}}, owner);
  ASSERT_EQ(grid.status, 201) << grid.raw;
  // Two sizes by three colours would be six, but "navy" repeats "Navy", so four items are made.
  EXPECT_EQ(grid.data()["created"], 4);
  auto again = cloud->post("/products/" + id + "/variants/grid", {{"sizes", {"M", "L"}}, {"colours", {"Navy"}}}, owner);
  // M in Navy exists and is skipped, L in Navy is new. With the four from before, that makes the
  // five expected in the list.
  EXPECT_EQ(again.data()["created"], 1);
  EXPECT_EQ(again.data()["skipped"], 1);
  auto list = cloud->call("GET", "/products?variantsOf=" + id + "&isActive=true&limit=100", "", owner).data()["items"];
  ASSERT_EQ(list.size(), 5u);
  for (auto& v : list) {
    EXPECT_EQ(v["sellingPricePaise"], 89900);
    EXPECT_EQ(v["defaultGstRateBps"], 500);
    // rfind with position 0 tests for a beginning. The two bytes are the UTF-8 form of the middle
    // dot that parts the main item's name from the size and colour.
    EXPECT_EQ(v["name"].get<std::string>().rfind("Kurta \xC2\xB7 ", 0), 0u) << v["name"];
  }
  std::vector<std::string> many;
  for (int i = 0; i < 21; ++i) many.push_back(std::to_string(i));
  EXPECT_EQ(cloud->post("/products/" + id + "/variants/grid", {{"sizes", many}}, owner).status, 400);
  // An edit asked to reach the sizes copies only the size-wide fields.
  auto edit = cloud->call("PATCH", "/products/" + id, dumpJson({{"sellingPricePaise", 99900}, {"hsnCode", "6204"}, {"applyToSizes", true}}), owner);
  ASSERT_EQ(edit.status, 200) << edit.raw;
  // applyToSizes is an instruction for this edit, not a field of the item, so it must not be saved
  // or sent back.
  EXPECT_FALSE(edit.data().contains("applyToSizes"));
  const json sizes = cloud->call("GET", "/products?variantsOf=" + id + "&isActive=true&limit=100", "", owner).data();
  ASSERT_FALSE(sizes["items"].empty());
  for (auto& v : sizes["items"]) {
    EXPECT_EQ(v["sellingPricePaise"], 99900);
    // The new HSN code stays with the main item. The sizes keep 6211 while their price follows the
    // edit.
    EXPECT_EQ(v["hsnCode"], "6211");
  }
}

// A picture arrives as a data URL and is checked for kind, characters and size. Null in place of
// the URL removes it.
TEST_F(Devcloud, PicturesAreSizeCheckedAndRemovable) {
  auto item = cloud->post("/products", {{"name", "Photo frame"}}, owner);
  auto id = item.data()["id"].get<std::string>();
  auto put = [&](const json& url) { return cloud->call("PUT", "/products/" + id + "/image", dumpJson({{"imageDataUrl", url}}), owner); };
  // Four base64 characters carry three bytes, so 4 * 40960 characters are 122880 bytes, exactly
  // 120 KiB. The next line is one group longer, three bytes over, and is refused.
  EXPECT_EQ(put("data:image/jpeg;base64," + std::string(4 * 40960, 'A')).status, 200);
  EXPECT_EQ(put("data:image/jpeg;base64," + std::string(4 * 40961, 'A')).code(), "IMAGE_TOO_LARGE");
  EXPECT_EQ(put("data:image/svg+xml;base64,PHN2Zz4=").code(), "IMAGE_FORMAT");
  // The kind is allowed here, but a quote mark is no base64 character, so the text after the comma
  // is checked too.
  EXPECT_EQ(put("data:image/png;base64,abc\"").code(), "IMAGE_FORMAT");
  EXPECT_EQ(put(nullptr).status, 200);
  // A removed picture reads as none, not as a missing address.
  auto gone = cloud->call("GET", "/products/" + id + "/image", "", owner);
  EXPECT_EQ(gone.status, 200);
  EXPECT_TRUE(gone.data()["imageUrl"].is_null()) << gone.raw;
}

// Covers looking up a tax rate by code, a new barcode, and correcting stock and reorder level of
// one item.
TEST_F(Devcloud, RateBookQuestionsAndStockCorrections) {
  auto rice = cloud->call("GET", "/gst/rates/lookup?code=10063010", "", owner);
  ASSERT_EQ(rice.status, 200) << rice.raw;
  // The book has no entry for the full eight digits, so the lookup falls back to the shorter code
  // that begins them. A code without any match is a 404, one with letters a 400.
  EXPECT_EQ(rice.data()["matchedPrefix"], "1006");
  EXPECT_EQ(rice.data()["options"].size(), 2u);
  EXPECT_EQ(cloud->call("GET", "/gst/rates/lookup?code=0000", "", owner).status, 404);
  EXPECT_EQ(cloud->call("GET", "/gst/rates/lookup?code=12ab", "", owner).status, 400);
  EXPECT_GE(cloud->call("GET", "/gst/rates/questions", "", owner).data()["items"].size(), 1u);
  auto code = cloud->call("GET", "/products/barcode/new", "", owner).data()["barcode"].get<std::string>();
  ASSERT_EQ(code.size(), 13u);
  // Thirteen digits starting with 2 lie in the EAN-13 range meant for numbering inside a shop, so
  // the new code does not clash with those printed by makers.
  EXPECT_EQ(code[0], '2');

  auto item = cloud->post("/products", {{"name", "Glass jar"}}, owner);
  auto id = item.data()["id"].get<std::string>();
  auto move = [&](const std::string& q, const char* type = "ADJUSTMENT") {
    return cloud->post("/stock-movements", {{"productId", id}, {"quantityDelta", q}, {"type", type}, {"notes", "count"}}, owner);
  };
  EXPECT_EQ(move("5", "OPENING").status, 201);
  // A zero with a minus sign is still zero and must be refused like the plain one.
  for (auto bad : {"0", "-0.000", "1.2345"}) EXPECT_EQ(move(bad).status, 400) << bad;
  EXPECT_EQ(move("-2").data()["balanceAfter"], "3");
  auto list = cloud->call("GET", "/stock-movements?productId=" + id + "&limit=20", "", owner).data()["items"];
  // The opening entry and the one accepted correction; the refused quantities left no movement
  // behind.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["quantityDelta"], "-2");
  auto level = cloud->call("PATCH", "/inventory-items/inv_" + id, dumpJson({{"reorderLevel", "4"}}), owner);
  EXPECT_EQ(level.data()["reorderLevel"], "4");
  // Null removes the reorder level, which is different from a level of zero; a negative one is
  // refused.
  EXPECT_TRUE(cloud->call("PATCH", "/inventory-items/inv_" + id, dumpJson({{"reorderLevel", nullptr}}), owner).data()["reorderLevel"].is_null());
  EXPECT_EQ(cloud->call("PATCH", "/inventory-items/inv_" + id, dumpJson({{"reorderLevel", "-1"}}), owner).status, 400);
}

// A day this many days from today in India time, as YYYY-MM-DD.
static std::string istDayFromToday(int days) {
  // India keeps no daylight saving time, so steps of 24 hours are whole days there and the
  // distance stays exact through the year.
  auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + std::chrono::minutes(330) + std::chrono::hours(24 * days));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[11];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// Four batches of one item are placed around today to test the limits of the near-expiry and
// expired lists, and then the same stock is summed up by category.
TEST_F(Devcloud, BatchesToActOnAndTheCategorySummary) {
  auto cat = cloud->post("/item-categories", {{"name", "Tablets"}}, owner).data()["id"].get<std::string>();
  auto item = cloud->post("/products", {{"name", "Azithral 500"}, {"tracksBatches", true}, {"purchasePricePaise", 7000}, {"categoryId", cat}}, owner);
  ASSERT_EQ(item.status, 201) << item.raw;
  auto id = item.data()["id"].get<std::string>();
  auto batch = [&](const char* no, int days, const char* q) {
    auto r = cloud->post("/stock-movements", {{"productId", id}, {"quantityDelta", q}, {"type", "OPENING"}, {"batchNo", no}, {"expDate", istDayFromToday(days)}}, owner);
    ASSERT_EQ(r.status, 201) << r.raw;
  };
  batch("LATE", 200, "3");
  batch("SOON", 10, "2");
  // Exactly 90 days ahead, the edge of the default span, which must still count as near.
  batch("EDGE", 90, "1");
  batch("GONE", -5, "4");
  auto near = cloud->call("GET", "/inventory/batches/near-expiry", "", owner);
  ASSERT_EQ(near.status, 200) << near.raw;
  EXPECT_EQ(near.data()["days"], 90);
  auto n = near.data()["items"];
  // SOON and EDGE are near. LATE is beyond the 90 days, and GONE has passed and belongs to the
  // expired list, so no batch is in both.
  ASSERT_EQ(n.size(), 2u) << n.dump();
  EXPECT_EQ(n[0]["batchNo"], "SOON");
  EXPECT_EQ(n[0]["daysLeft"], 10);
  // Two pieces at the purchase price of 7000 paise.
  EXPECT_EQ(n[0]["valuePaise"], 14000);
  EXPECT_EQ(n[1]["batchNo"], "EDGE");
  auto gone = cloud->call("GET", "/inventory/batches/expired", "", owner).data()["items"];
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0]["daysLeft"], -5);
  auto summary = cloud->call("GET", "/inventory/batches/summary", "", owner);
  ASSERT_EQ(summary.status, 200) << summary.raw;
  EXPECT_EQ(summary.data(), (json{{"nearExpiry", 2}, {"expired", 1}, {"nearExpiryDays", 90}}));

  // An item without a category, so the summary is sure to have a row whose category is null.
  auto loose = cloud->post("/products", {{"name", "Loose cotton"}}, owner);
  ASSERT_EQ(loose.status, 201);
  auto sum = cloud->call("GET", "/item-categories/summary?from=" + istDayFromToday(-30) + "&to=" + istDayFromToday(0), "", owner);
  ASSERT_EQ(sum.status, 200) << sum.raw;
  // Both start as null, so a row the summary leaves out is caught by the checks after the loop.
  json tablets, none;
  auto rows = sum.data()["rows"];
  for (auto& r : rows) {
    if (r["categoryId"] == cat) tablets = r;
    if (r["categoryId"].is_null()) none = r;
  }
  ASSERT_FALSE(tablets.is_null()) << sum.raw;
  EXPECT_EQ(tablets["itemCount"], 1);
  // All four batches, 3 + 2 + 1 + 4 = 10, the expired one included; at 7000 paise each they are
  // worth 70000.
  EXPECT_EQ(tablets["stockQuantity"], "10");
  EXPECT_EQ(tablets["stockValuePaise"], 70000);
  ASSERT_FALSE(none.is_null()) << sum.raw;
  EXPECT_GE(none["itemCount"].get<int>(), 1);
}

// The item list's stock filter keeps the items in that state, as the figures count them; a
// search narrows it further and an unknown state is refused.
TEST_F(Devcloud, ProductsListKeepsTheStockStateAsked) {
  // Makes one item in the state wanted. A null delta records no movement, a null level sets no
  // reorder level, and 0 for expIn means no batches.
  auto make = [&](const std::string& name, const char* delta, const char* level, int expIn = 0) {
    auto r = cloud->post("/products", {{"name", name}, {"tracksBatches", expIn != 0}}, owner);
    ASSERT_EQ(r.status, 201) << r.raw;
    auto id = r.data()["id"].get<std::string>();
    if (delta) {
      // A negative quantity has to go in as a correction, since an opening entry must be above
      // zero.
      json body = {{"productId", id}, {"quantityDelta", delta}, {"type", delta[0] == '-' ? "ADJUSTMENT" : "OPENING"}};
      if (expIn) body.update({{"batchNo", "B-" + name}, {"expDate", istDayFromToday(expIn)}});
      auto m = cloud->post("/stock-movements", body, owner);
      ASSERT_EQ(m.status, 201) << m.raw;
    }
    if (level) {
      ASSERT_EQ(cloud->call("PATCH", "/inventory-items/inv_" + id, dumpJson(json{{"reorderLevel", level}}), owner).status, 200);
    }
  };
  // The names share "Shelf" so that a search can single them out; "Other low" is there to show up
  // just where no search is given.
  make("Shelf plenty", "50", "10");
  make("Shelf low", "5", "10");
  make("Shelf at level", "10", "10");
  make("Shelf empty", nullptr, "10");
  make("Shelf oversold", "-2", nullptr);
  make("Shelf syrup soon", "3", nullptr, 20);
  make("Shelf syrup late", "3", nullptr, 300);
  make("Other low", "1", "4");
  auto names = [&](const std::string& q) {
    auto r = cloud->call("GET", "/products?" + q, "", owner);
    EXPECT_EQ(r.status, 200) << q << r.raw;
    auto d = r.data();
    std::set<std::string> out;
    for (auto& p : d["items"]) out.insert(p["name"].get<std::string>());
    // The total must agree with the items received, so the stock filter has to apply to the count
    // as well as to the rows.
    EXPECT_EQ(d["pagination"]["total"].get<size_t>(), out.size()) << q;
    return out;
  };
  using S = std::set<std::string>;
  // An item exactly at its level counts as low. One with nothing in stock is out and not also low,
  // one below zero is negative and not out, and a batch 300 days ahead is not near its expiry.
  const std::vector<std::pair<std::string, S>> cases = {
      {"search=shelf&stockView=low", S{"Shelf at level", "Shelf low"}},
      {"search=shelf&stockView=out", S{"Shelf empty"}},
      {"search=shelf&stockView=negative", S{"Shelf oversold"}},
      {"search=shelf&stockView=near-expiry", S{"Shelf syrup soon"}},
      {"stockView=low", S{"Other low", "Shelf at level", "Shelf low"}},
      {"search=shelf&stockView=all", S{"Shelf plenty", "Shelf low", "Shelf at level", "Shelf empty", "Shelf oversold", "Shelf syrup soon", "Shelf syrup late"}},
  };
  for (auto& [q, want] : cases) EXPECT_EQ(names(q), want) << q;
  auto bad = cloud->call("GET", "/products?stockView=lowish", "", owner);
  EXPECT_EQ(bad.status, 400) << bad.raw;
}

// The recipe is put as a whole list that replaces the one before, so sending an empty list clears
// it. A dish without a recipe reads as an empty list and not as an error.
TEST_F(Devcloud, ADishRecipeTakesEachIngredientOnce) {
  auto dish = cloud->post("/products", {{"name", "Paneer tikka"}}, owner).data()["id"].get<std::string>();
  auto paneer = cloud->post("/products", {{"name", "Paneer"}, {"unit", "KGS"}}, owner).data()["id"].get<std::string>();
  auto put = [&](json lines) { return cloud->call("PUT", "/restaurant/recipes/" + dish, dumpJson({{"lines", lines}}), owner); };
  EXPECT_EQ(cloud->call("GET", "/restaurant/recipes/" + dish, "", owner).data()["lines"].size(), 0u);
  // In turn: the dish as its own ingredient, one ingredient on two lines, a zero quantity, one
  // with too many digits, and one with four decimals.
  for (auto bad : {json::array({{{"ingredientProductId", dish}, {"quantity", "1"}}}),
                   json::array({{{"ingredientProductId", paneer}, {"quantity", "1"}}, {{"ingredientProductId", paneer}, {"quantity", "2"}}}),
                   json::array({{{"ingredientProductId", paneer}, {"quantity", "0"}}}),
                   json::array({{{"ingredientProductId", paneer}, {"quantity", "1234567"}}}),
                   json::array({{{"ingredientProductId", paneer}, {"quantity", "0.1234"}}})})
    EXPECT_EQ(put(bad).status, 400) << bad.dump();
  auto ok = put(json::array({{{"ingredientProductId", paneer}, {"quantity", "0.150"}}}));
  ASSERT_EQ(ok.status, 200) << ok.raw;
  // The quantity comes back in its shortest form, without the closing zero it was sent with.
  EXPECT_EQ(cloud->call("GET", "/restaurant/recipes/" + dish, "", owner).data()["lines"][0]["quantity"], "0.15");
  EXPECT_EQ(put(json::array()).data()["lines"].size(), 0u);
  EXPECT_EQ(cloud->call("GET", "/restaurant/recipes/" + dish, "", owner).data()["lines"].size(), 0u);
}
