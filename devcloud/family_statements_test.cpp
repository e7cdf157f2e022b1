// Bank statements over real HTTP: the HDFC fixture previewed, detected and imported (twice: the
// second time every line is already there), bad files refused with nothing kept, suggestions for
// entries the shop recorded, a bank charge made into an expense, the bank reconciliation statement
// worked by hand, a receipt made from a line that names an unpaid bill, and the roles and shops
// that may not touch it.
#include <fstream>
#include <sstream>

#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// The tests use these two accounts without creating them.
const char* const HDFC = "ba_ganesh_hdfc";
const char* const CASH = "ba_ganesh_cash";

// Read in binary so the upload carries the bytes just as they are on disk. A file that cannot be
// opened gives an empty text here, and the failure shows later as a refused upload.
std::string fixture() {
  std::ifstream in(DEVCLOUD_SEED_DIR "/../testdata/hdfc_statement.csv", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives the tests helpers over the HTTP routes, on top of the cloud, owner and staff it gets from
// Devcloud. Most helpers check the status themselves and hand back the data; upload returns the
// whole reply, so that refusals can be examined.
class Statements : public Devcloud {
 protected:
  // Each test gets a new Cloud and new logins, and the helpers read the tokens from these shared
  // members, so nothing may be sent before this has run.
  void SetUp() override {
    cloud = std::make_unique<Cloud>();
    owner = cloud->login(OWNER);
    staff = cloud->login(STAFF);
  }
  // Sends the file as a multipart form. Without a mapping the form has only the file part, which
  // is what a preview needs; an import needs both. The token defaults to the owner's at the time
  // of the call.
  static Reply upload(const std::string& path, const std::string& bytes, const json* mapping = nullptr, const std::string& token = owner,
                      const std::string& name = "statement.csv") {
    httplib::Client cli("127.0.0.1", cloud->port());
    cli.set_read_timeout(60, 0);  // a bound on a failure: a 5 MiB file under a loaded machine takes its time
    httplib::MultipartFormDataItems items = {{"file", bytes, name, "text/csv"}};
    if (mapping) items.push_back({"mapping", dumpJson(*mapping), "", ""});
    auto r = cli.Post(("/api/v1" + path).c_str(), {{"Authorization", "Bearer " + token}}, items);
    Reply out;
    // With no answer at all the Reply keeps its initial values, so the caller's status check is
    // what fails.
    if (!r) return out;
    out.status = r->status;
    out.raw = r->body;
    // A body that is not JSON does not throw here; raw still holds the text for the failure
    // message.
    out.body = json::parse(r->body, nullptr, false);
    return out;
  }
  // For calls that are expected to succeed. A bad status is recorded as a failure with the raw
  // body, but the test carries on with whatever data came back.
  static json ok(const std::string& method, const std::string& path, const json& body = json::object()) {
    auto r = cloud->call(method, path, method == "GET" ? "" : dumpJson(body), owner);
    EXPECT_TRUE(r.status == 200 || r.status == 201) << method << " " << path << " " << r.raw;
    return r.data();
  }
  // Previews the file and imports it under the mapping the preview gave.
  static json imported(const std::string& account, const std::string& bytes) {
    auto preview = upload("/bank-accounts/" + account + "/statements/preview", bytes);
    EXPECT_EQ(preview.status, 200) << preview.raw;
    // The mapping goes back unchanged, as if the person had confirmed it as offered. This works
    // only for files whose preview offers one.
    json mapping = preview.data()["mapping"];
    auto r = upload("/bank-accounts/" + account + "/statements/import", bytes, &mapping);
    EXPECT_TRUE(r.status == 200 || r.status == 201) << r.raw;
    return r.data();
  }
  // Looks the account up in the list, inactive ones included; an id that is not there gives null.
  static json account(const std::string& id) {
    auto list = ok("GET", "/bank-accounts?includeInactive=true");
    for (auto& a : list["accounts"]) if (a["id"] == id) return a;
    return json();
  }
  // Finds a line by its two amounts, so the test does not depend on line ids or order. The first
  // hit wins, which is enough here because the lines of each test file differ in amount.
  static json lineOn(const json& view, int64_t debit, int64_t credit) {
    for (auto& l : view["lines"]) if (l["debitPaise"] == debit && l["creditPaise"] == credit) return l;
    return json();
  }
  // Reads the table directly, so it takes the app's lock against requests being served meanwhile.
  // The -1 keeps a query without a result apart from a true count of 0.
  static int64_t storedLines() {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    return cloud->app().db().oneInt("SELECT COUNT(*) FROM stmt_lines WHERE shop='biz_ganesh'", {}).value_or(-1);
  }
};

TEST_F(Statements, TheHdfcFileIsDetectedImportedOnceAndRemovedWithItsLines) {
  auto preview = upload(std::string("/bank-accounts/") + HDFC + "/statements/preview", fixture(), nullptr, owner, "Acct_Statement_APR.csv");
  ASSERT_EQ(preview.status, 200) << preview.raw;
  auto p = preview.data();
  EXPECT_EQ(p["fileName"], "Acct_Statement_APR.csv");
  EXPECT_EQ(p["mappingSource"], "detected");
  EXPECT_EQ(p["detectedBank"], "HDFC Bank");
  // Counted from 0, so the titles stand on the sixth row of the file.
  EXPECT_EQ(p["headerRow"], 5);
  EXPECT_EQ(p["headers"], (json{"Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.", "Deposit Amt.", "Closing Balance"}));
  // Withdrawals and deposits have a column each, so amount and drCr stay null. Column 3, the value
  // date, is not used by the mapping.
  EXPECT_EQ(p["mapping"], (json{{"headerRow", 5}, {"date", 0}, {"narration", 1}, {"reference", 2}, {"debit", 4}, {"credit", 5},
                                {"amount", nullptr}, {"drCr", nullptr}, {"balance", 6}, {"dateFormat", "DMY"}}));
  // These nine rows are the filled ones below the titles. The import further down takes four as
  // lines and skips five, and nine is still under the limit of ten samples.
  EXPECT_EQ(p["rowCount"], 9);
  ASSERT_EQ(p["sampleRows"].size(), 9u);
  // The narration has a comma of its own; it must arrive as one cell and not push the later
  // columns along.
  EXPECT_EQ(p["sampleRows"][4][1], "INTEREST PAID, SAVINGS");
  EXPECT_EQ(storedLines(), 0) << "a preview keeps nothing";

  json mapping = p["mapping"];
  // This upload goes out as statement.csv, not under the preview's name, so the name checked in
  // the list below must come from the import request.
  auto first = upload(std::string("/bank-accounts/") + HDFC + "/statements/import", fixture(), &mapping);
  ASSERT_EQ(first.status, 201) << first.raw;
  EXPECT_EQ(first.data()["imported"], 4);
  EXPECT_EQ(first.data()["duplicates"], 0);
  EXPECT_EQ(first.data()["skipped"], 5);
  EXPECT_EQ(first.data()["fromDate"], "2026-04-03");
  EXPECT_EQ(first.data()["toDate"], "2026-04-09");
  EXPECT_TRUE(first.data()["errors"].empty());
  // None of the four lines has been matched yet, and the last date is that of the newest line.
  EXPECT_EQ(account(HDFC)["reconciliation"], (json{{"statementLines", 4}, {"unmatchedLines", 4}, {"lastStatementDate", "2026-04-09"}}));

  // The import kept the mapping, and the same titles now bring it back in place of the detected
  // layout.
  EXPECT_EQ(upload(std::string("/bank-accounts/") + HDFC + "/statements/preview", fixture()).data()["mappingSource"], "saved");
  // The same import sent again under its key (a new form, so a new boundary) is answered as the
  // first; another file under that key is refused.
  httplib::MultipartFormDataItems items = {{"file", fixture(), "statement.csv", "text/csv"}, {"mapping", dumpJson(mapping), "", ""}};
  httplib::Headers keyed = {{"Authorization", "Bearer " + owner}, {"Idempotency-Key", "import-1"}};
  // The boundary is set by hand, so the bytes of the body differ from one call to the next even
  // when the parts are the same. keyed and items are captured by reference, so a later change to
  // items is sent too.
  auto send = [&](const char* boundary) {
    httplib::Client cli("127.0.0.1", cloud->port());
    return cli.Post((std::string("/api/v1/bank-accounts/") + HDFC + "/statements/import").c_str(), keyed, items, boundary);
  };
  // The four lines are already stored by the import without a key, so this first keyed call itself
  // finds only duplicates. Its counts could not tell a replay from a second run; the
  // Idempotent-Replayed header does.
  auto keyedFirst = send("form-boundary-one");
  auto keyedAgain = send("form-boundary-two");
  ASSERT_TRUE(keyedFirst && keyedAgain);
  EXPECT_EQ(keyedAgain->status, keyedFirst->status);
  EXPECT_EQ(keyedAgain->get_header_value("Idempotent-Replayed"), "true");
  EXPECT_EQ(keyedAgain->body, keyedFirst->body);
  // One more line makes the content differ while the key stays the same. The count of stored lines
  // below shows that this line was not taken.
  items[0].content += "10/04/26,ANOTHER,R9,10/04/26,1.00,,\n";
  auto otherFile = send("form-boundary-three");
  ASSERT_TRUE(otherFile);
  EXPECT_EQ(otherFile->status, 422) << "the key was used for another file";
  // Sent without a key, so the import really runs again and finds each line by its fingerprint.
  // With nothing new the status is 200, not 201.
  auto again = upload(std::string("/bank-accounts/") + HDFC + "/statements/import", fixture(), &mapping);
  ASSERT_EQ(again.status, 200) << again.raw;
  EXPECT_EQ(again.data()["imported"], 0);
  EXPECT_EQ(again.data()["duplicates"], 4);
  EXPECT_EQ(storedLines(), 4);

  auto imports = ok("GET", std::string("/bank-accounts/") + HDFC + "/statements")["imports"];
  // Only the first import left a record; the later ones added no line.
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0]["lineCount"], 4);
  EXPECT_EQ(imports[0]["fileName"], "statement.csv");
  EXPECT_EQ(imports[0]["fromDate"], "2026-04-03");
  auto view = ok("GET", std::string("/bank-accounts/") + HDFC + "/reconciliation?status=all");
  // In paise: 1,28,632.00, the closing balance on the statement.
  EXPECT_EQ(view["summary"]["statementBalancePaise"], 12863200);

  ok("DELETE", std::string("/bank-accounts/") + HDFC + "/statements/" + imports[0]["id"].get<std::string>());
  EXPECT_EQ(storedLines(), 0);
  EXPECT_TRUE(ok("GET", std::string("/bank-accounts/") + HDFC + "/statements")["imports"].empty());
  // With its lines gone the account still has a reconciliation block, now with zeros and no date.
  // The next test shows that an account that never had a statement has no such block.
  EXPECT_EQ(account(HDFC)["reconciliation"], (json{{"statementLines", 0}, {"unmatchedLines", 0}, {"lastStatementDate", nullptr}}));
}

TEST_F(Statements, BadFilesAndMappingsAreRefusedWithAPlainMessageAndNothingKept) {
  const std::string head = "Date,Narration,Amount\n03/04/2026,A,1.00\n";
  // Filled up with line breaks to 5 x 1024 x 1024 bytes. They make blank rows only, so the size
  // reaches the limit while the file still has a single line.
  std::string exact = head + std::string(5242880 - head.size(), '\n');
  auto fits = upload(std::string("/bank-accounts/") + HDFC + "/statements/preview", exact);
  EXPECT_EQ(fits.status, 200) << "a file of exactly 5 MiB is read";
  // One signed-or-plain Amount column instead of a debit and a credit column; used by the case
  // with a bad amount.
  json single = {{"headerRow", 0}, {"date", 0}, {"narration", 1}, {"amount", 2}, {"dateFormat", "DMY"}};
  // The kind of mapping decides the route: null sends the file to the preview, a string goes to
  // the import as raw text, and an object goes there as JSON. The code must match exactly, while
  // says need only occur somewhere in the message.
  struct Case { const char* what; std::string bytes; json mapping; const char* code; const char* says; };
  // In the last two cases the titles are row 1, the good line of head is row 2 and the added line
  // is row 3, which is the number a person sees in the message. Read month first, 13/04/2026 would
  // have a month 13.
  const std::vector<Case> cases = {
      {"one byte over 5 MiB", exact + "\n", nullptr, "FILE_TOO_LARGE", "bigger than 5 MB"},
      {"no row of titles", "03/04/2026,100.00,200.00\n04/04/2026,5,6\n", nullptr, "NO_HEADER_ROW", "column titles"},
      {"a PDF", "%PDF-1.7\n...", nullptr, "FILE_UNREADABLE", "PDF"},
      {"no date column", head, {{"headerRow", 0}, {"date", -1}, {"narration", 1}, {"amount", 2}}, "MAPPING", "Pick the Date column."},
      {"no money column", head, {{"headerRow", 0}, {"date", 0}, {"narration", 1}}, "MAPPING", "one Amount column"},
      {"a mapping that is not JSON", head, "{not json", "MAPPING", "not valid JSON"},
      {"a date that does not read month first", head + "13/04/2026,B,2.00\n", {{"headerRow", 0}, {"date", 0}, {"narration", 1}, {"amount", 2}, {"dateFormat", "MDY"}},
       "STATEMENT_ROW", "Row 3: the date \"13/04/2026\" does not read as month / day / year"},
      {"an amount with letters", head + "04/04/2026,B,12a0.00\n", single, "STATEMENT_ROW", "Row 3: the amount \"12a0.00\""},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.what);
    Reply r;
    if (k.mapping.is_null()) r = upload(std::string("/bank-accounts/") + HDFC + "/statements/preview", k.bytes);
    else if (k.mapping.is_string()) {
      // Built by hand because upload would write the text out as a quoted JSON string, which is
      // valid JSON and would miss the case.
      httplib::Client cli("127.0.0.1", cloud->port());
      httplib::MultipartFormDataItems items = {{"file", k.bytes, "s.csv", "text/csv"}, {"mapping", k.mapping.get<std::string>(), "", ""}};
      auto res = cli.Post((std::string("/api/v1/bank-accounts/") + HDFC + "/statements/import").c_str(), {{"Authorization", "Bearer " + owner}}, items);
      ASSERT_TRUE(res);
      r.status = res->status;
      r.body = json::parse(res->body, nullptr, false);
    } else r = upload(std::string("/bank-accounts/") + HDFC + "/statements/import", k.bytes, &k.mapping);
    EXPECT_EQ(r.status, 400) << r.raw;
    EXPECT_EQ(r.code(), k.code) << r.raw;
    EXPECT_NE(r.body.value("error", "").find(k.says), std::string::npos) << r.body.value("error", "");
  }
  // The cases with a bad third row also have a good second row, so a zero here shows that a
  // refused file is refused whole and not stored up to the bad row.
  EXPECT_EQ(storedLines(), 0);
  EXPECT_TRUE(ok("GET", std::string("/bank-accounts/") + HDFC + "/statements")["imports"].empty());
  // No import got far enough to mark the account as having a statement.
  EXPECT_FALSE(account(HDFC).contains("reconciliation"));
  EXPECT_EQ(upload(std::string("/bank-accounts/") + CASH + "/statements/preview", head).status, 409) << "a cash box has no statement";
}

// The books of April, worked by hand. Opening 1,25,000.00; a receipt of 5,000.00 by NEFT recorded
// on no account yet; 1,500.00 taken out as cash; a receipt of 2,000.00 the bank has not shown;
// 700.00 moved to the cash box that the bank has not shown; the bank's charge of 118.00 and its
// interest of 250.00 not in the books. As on 15 April: books 1,29,800.00, less 2,000.00, add
// 700.00, add 250.00, less 118.00 = 1,28,632.00, which is the bank's closing balance.
TEST_F(Statements, SuggestionsMatchesAndBankVsBooksAgreeWithTheHandWorkedFigures) {
  // No bankAccountId is given, so this receipt does not yet count in the bank account's balance.
  auto pay = ok("POST", "/payments", {{"source", "BANK"}, {"amountPaise", 500000}, {"contactId", "ct_mehta"}, {"reference", "UTR88123"},
                                      {"receivedAt", "2026-04-03"}});
  auto cashOut = ok("POST", "/bank-accounts/transfers", {{"fromBankAccountId", HDFC}, {"toBankAccountId", CASH}, {"amountPaise", 150000},
                                                          {"transferredAt", "2026-04-05T12:00:00.000+05:30"}, {"idempotencyKey", "wdl-1"}});
  // Recorded on the account on 10 April, a day after the last line of the statement, so no line
  // can answer it.
  auto late = ok("POST", "/payments", {{"source", "UPI"}, {"amountPaise", 200000}, {"contactId", "ct_sunita"}, {"bankAccountId", HDFC},
                                       {"receivedAt", "2026-04-10"}});
  ok("POST", "/bank-accounts/transfers", {{"fromBankAccountId", HDFC}, {"toBankAccountId", CASH}, {"amountPaise", 70000},
                                          {"transferredAt", "2026-04-12T12:00:00.000+05:30"}, {"idempotencyKey", "wdl-2"}});
  // Taken after both transfers, with the NEFT receipt still counted in the cash box; the check
  // after matching measures from here.
  int64_t cash0 = account(CASH)["balancePaise"];
  // 1,24,800.00 in all; the receipt of 5,000.00 is missing from it on purpose.
  EXPECT_EQ(account(HDFC)["balancePaise"], 12500000 + 200000 - 150000 - 70000);

  auto result = imported(HDFC, fixture());
  // The NEFT receipt and the cash withdrawal; the charge and the interest have no entry in the
  // books to go with.
  EXPECT_EQ(result["autoMatchSuggestions"], 2);
  auto view = ok("GET", std::string("/bank-accounts/") + HDFC + "/reconciliation");
  ASSERT_EQ(view["lines"].size(), 4u);
  // A debit is money out of the account and a credit money in, so each pair of amounts picks one
  // of the four lines.
  auto neft = lineOn(view, 0, 500000), wdl = lineOn(view, 150000, 0), fee = lineOn(view, 11800, 0), interest = lineOn(view, 0, 25000);
  EXPECT_EQ(neft["suggestion"]["confidence"], "high");
  EXPECT_EQ(neft["suggestion"]["entries"][0]["kind"], "payment");
  EXPECT_EQ(neft["suggestion"]["entries"][0]["id"], pay["id"]);
  // False because the receipt was recorded without a bank account; the transfer below names the
  // account and is attributed.
  EXPECT_EQ(neft["suggestion"]["entries"][0]["attributed"], false);
  EXPECT_NE(neft["suggestion"]["reasons"].dump().find("The reference matches."), std::string::npos);
  EXPECT_EQ(wdl["suggestion"]["confidence"], "high");
  EXPECT_EQ(wdl["suggestion"]["entries"][0], (json{{"kind", "transfer-out"}, {"id", cashOut["id"]}, {"date", "2026-04-05"},
                                                  {"description", "Transfer to Cash in hand"}, {"inPaise", 0}, {"outPaise", 150000},
                                                  {"attributed", true}}));
  auto neftDraft = ok("GET", std::string("/bank-accounts/") + HDFC + "/reconciliation/lines/" + neft["id"].get<std::string>() + "/draft");
  EXPECT_EQ(neftDraft["kind"], "receipt");
  EXPECT_EQ(neftDraft["contactId"], "ct_mehta") << "the narration names the customer";
  // The customer is recognised, but the draft names no bill.
  EXPECT_FALSE(neftDraft.contains("invoiceId"));
  EXPECT_FALSE(fee.contains("suggestion"));
  EXPECT_FALSE(interest.contains("suggestion"));
  EXPECT_FALSE(interest.contains("invoiceSuggestion"));
  EXPECT_EQ(view["summary"]["unmatched"], 4);
  EXPECT_EQ(view["summary"]["statementBalancePaise"], 12863200);
  // The receipt, the withdrawal, the late receipt and the second transfer, all still open.
  EXPECT_EQ(view["unmatchedBook"].size(), 4u);

  // Matching checks the way the money goes and that the amounts make the line.
  auto match = [&](const json& line, json entries) {
    return cloud->post(std::string("/bank-accounts/") + HDFC + "/reconciliation/match", {{"lineId", line["id"]}, {"entries", entries}}, owner);
  };
  // The late receipt is money in and the charge is money out. Against the interest the direction
  // agrees, but 2,000.00 does not make 250.00. The third entry does not exist.
  EXPECT_EQ(match(fee, {{{"kind", "payment"}, {"id", late["id"]}}}).code(), "DIRECTION_MISMATCH");
  EXPECT_EQ(match(interest, {{{"kind", "payment"}, {"id", late["id"]}}}).code(), "AMOUNT_MISMATCH");
  EXPECT_EQ(match(interest, {{{"kind", "payment"}, {"id", "pm_elsewhere"}}}).code(), "ENTRY_UNKNOWN");
  // A match takes only kind and id, so the suggestion's entries are cut down to these before they
  // are sent back.
  json confirm = json::array();
  for (auto& e : neft["suggestion"]["entries"]) confirm.push_back({{"kind", e["kind"]}, {"id", e["id"]}});
  ASSERT_EQ(match(neft, confirm).status, 200);
  // A line that is already matched cannot be matched a second time.
  EXPECT_EQ(match(neft, confirm).code(), "LINE_NOT_OPEN");
  ASSERT_EQ(match(wdl, {{{"kind", "transfer-out"}, {"id", cashOut["id"]}}}).status, 200);
  // The receipt recorded on no account was counted in the cash box until the bank claimed it.
  EXPECT_EQ(account(HDFC)["balancePaise"], 12980000);
  EXPECT_EQ(account(CASH)["balancePaise"], cash0 - 500000);

  auto brs = ok("GET", std::string("/bank-accounts/") + HDFC + "/brs?asOf=2026-04-15");
  EXPECT_EQ(brs["booksBalancePaise"], 12980000);
  EXPECT_EQ(brs["totals"], (json{{"depositsNotCreditedPaise", 200000}, {"paymentsNotDebitedPaise", 70000},
                                 {"bankCreditsNotInBooksPaise", 25000}, {"bankDebitsNotInBooksPaise", 11800}}));
  EXPECT_EQ(brs["depositsNotCredited"][0]["id"], late["id"]);
  EXPECT_EQ(brs["paymentsNotDebited"][0]["kind"], "transfer-out");
  EXPECT_EQ(brs["bankCreditsNotInBooks"][0]["narration"], "INTEREST PAID, SAVINGS");
  EXPECT_EQ(brs["bankDebitsNotInBooks"][0]["narration"], "SMS CHARGES FOR QTR");
  EXPECT_EQ(brs["adjustedBooksBalancePaise"], 12863200);
  EXPECT_EQ(brs["bankBalancePaise"], 12863200);
  EXPECT_EQ(brs["differencePaise"], 0);
  EXPECT_EQ(brs["reconciled"], true);
  // By 4 April only the opening 1,25,000.00 and the receipt of 5,000.00 count, on both sides. The
  // withdrawal and everything else come later, so nothing is left to adjust.
  auto early = ok("GET", std::string("/bank-accounts/") + HDFC + "/brs?asOf=2026-04-04");
  EXPECT_EQ(early["booksBalancePaise"], 13000000);
  EXPECT_EQ(early["adjustedBooksBalancePaise"], 13000000);
  EXPECT_EQ(early["bankBalancePaise"], 13000000);
  EXPECT_TRUE(early["depositsNotCredited"].empty() && early["bankDebitsNotInBooks"].empty());

  // The bank's charge made into an expense from its line.
  auto draft = ok("GET", std::string("/bank-accounts/") + HDFC + "/reconciliation/lines/" + fee["id"].get<std::string>() + "/draft");
  EXPECT_EQ(draft, (json{{"kind", "expense"}, {"amountPaise", 11800}, {"date", "2026-04-08"}, {"narration", "SMS CHARGES FOR QTR"},
                         {"category", "Bank charges"}}));
  // The ledger may already hold other expenses, so the test compares the change and not the
  // balance.
  auto expensesBefore = ok("GET", "/accounting/ledgers/5200")["closingBalancePaise"].get<int64_t>();
  auto post = [&](const json& line, const json& body) {
    return cloud->post(std::string("/bank-accounts/") + HDFC + "/reconciliation/lines/" + line["id"].get<std::string>() + "/post", body, owner);
  };
  EXPECT_EQ(post(fee, {{"kind", "receipt"}}).status, 400) << "money out makes an expense";
  auto made = post(fee, {{"kind", "expense"}, {"category", "Bank charges"}, {"notes", "Quarterly SMS"}});
  ASSERT_EQ(made.status, 201) << made.raw;
  EXPECT_EQ(made.data()["line"]["status"], "MATCHED");
  EXPECT_EQ(made.data()["line"]["matches"][0]["kind"], "expense");
  EXPECT_EQ(ok("GET", "/accounting/ledgers/5200")["closingBalancePaise"].get<int64_t>() - expensesBefore, 11800);
  // The transfer of 12 April still heads the list, though the expense was made after it: the
  // expense is dated 8 April.
  EXPECT_EQ(ok("GET", std::string("/bank-accounts/") + HDFC + "/transactions")["rows"][0]["kind"], "transfer-out");
  auto after = ok("GET", std::string("/bank-accounts/") + HDFC + "/brs?asOf=2026-04-15");
  // 12980000 less the 11800 of the charge. The amount has moved from the adjustments into the
  // books, so the difference stays 0.
  EXPECT_EQ(after["booksBalancePaise"], 12968200);
  EXPECT_EQ(after["totals"]["bankDebitsNotInBooksPaise"], 0);
  EXPECT_EQ(after["differencePaise"], 0);

  // Ignoring and bringing back; unmatching leaves the receipt on the account matching put it on.
  auto ignore = [&](bool on) {
    return cloud->post(std::string("/bank-accounts/") + HDFC + "/reconciliation/ignore", {{"lineId", interest["id"]}, {"ignored", on}}, owner);
  };
  EXPECT_EQ(ignore(true).data()["status"], "IGNORED");
  EXPECT_EQ(ok("GET", std::string("/bank-accounts/") + HDFC + "/reconciliation?status=ignored")["lines"].size(), 1u);
  EXPECT_EQ(ignore(false).data()["status"], "UNMATCHED");
  auto un = cloud->post(std::string("/bank-accounts/") + HDFC + "/reconciliation/unmatch", {{"lineId", neft["id"]}}, owner);
  EXPECT_EQ(un.data()["status"], "UNMATCHED");
  // Same balance as before the unmatching: the receipt has not gone back to the cash box.
  EXPECT_EQ(account(HDFC)["balancePaise"], 12968200);
  // The NEFT line just opened again and the interest line brought back.
  EXPECT_EQ(account(HDFC)["reconciliation"]["unmatchedLines"], 2);
  // An unknown status is refused rather than read as all lines.
  EXPECT_EQ(cloud->call("GET", std::string("/bank-accounts/") + HDFC + "/reconciliation?status=some", "", owner).status, 400);
}

// A deposit whose narration names an unpaid bill becomes the bill's receipt.
TEST_F(Statements, ALineNamingAnUnpaidBillMakesItsReceipt) {
  // The bill is issued through the API, so its number and total are read from the answer and not
  // written into the test.
  auto d = ok("POST", "/invoices", draft("ct_mehta", {{{"productId", "pr_tea"}, {"quantity", "3"}}}));
  auto bill = ok("POST", "/invoices/" + d["id"].get<std::string>() + "/issue");
  std::string number = bill["invoiceNumber"];
  int64_t total = bill["totalPaise"];
  // Writes paise as rupees with two decimals: 70500 gives 705.00 and 70505 gives 705.05. Without
  // the added zero the latter would read 705.5.
  auto rupees = std::to_string(total / 100) + "." + (total % 100 < 10 ? "0" : "") + std::to_string(total % 100);
  // The number without its separators, as it stands in the narration, so the bill must be found
  // although the two texts are not the same.
  std::string squeezed;
  for (char ch : number) if (std::isalnum(static_cast<unsigned char>(ch))) squeezed.push_back(ch);
  auto sbi = ok("POST", "/bank-accounts", {{"name", "SBI Current"}, {"type", "BANK"}, {"openingBalancePaise", 0}, {"openingBalanceDate", "2026-04-01"}});
  std::string id = sbi["id"];
  // A row about the account comes before the titles, so the title row has to be searched for. The
  // first line pays the full total; the second has the bill's number with a 9 after it and no
  // balance.
  auto file = "Account Name :,SHREE GANESH KIRANA\nTxn Date,Value Date,Description,Ref No./Cheque No.,Debit,Credit,Balance\n"
              "10 Apr 2026,10 Apr 2026,NEFT-" + squeezed + "-MEHTA CATERERS,N0410,," + rupees + "," + rupees + "\n"
              "11 Apr 2026,11 Apr 2026,NEFT-" + squeezed + "9-SOMEONE,N0411,,1.00,\n";
  auto result = imported(id, file);
  EXPECT_EQ(result["imported"], 2);
  auto view = ok("GET", "/bank-accounts/" + id + "/reconciliation");
  // The new account holds just these two lines; the total picks the first and 100 paise the
  // second.
  auto line = lineOn(view, 0, total);
  EXPECT_EQ(line["invoiceSuggestion"], (json{{"exact", true}, {"invoiceNumber", number}, {"partyName", "Mehta Caterers"}, {"balanceDuePaise", total},
                                             {"invoiceId", bill["id"]}, {"contactId", "ct_mehta"}}));
  EXPECT_FALSE(lineOn(view, 0, 100).contains("invoiceSuggestion")) << "a longer number is another bill";
  auto draft = ok("GET", "/bank-accounts/" + id + "/reconciliation/lines/" + line["id"].get<std::string>() + "/draft");
  EXPECT_EQ(draft["kind"], "receipt");
  EXPECT_EQ(draft["invoiceId"], bill["id"]);
  EXPECT_EQ(draft["invoiceBalanceDuePaise"], total);
  EXPECT_EQ(draft["contactId"], "ct_mehta");
  EXPECT_EQ(draft["contactName"], "Mehta Caterers");

  // The same customer and bill that the draft proposed, sent back as the person's decision.
  auto made = cloud->post("/bank-accounts/" + id + "/reconciliation/lines/" + line["id"].get<std::string>() + "/post",
                          {{"kind", "receipt"}, {"contactId", "ct_mehta"}, {"invoiceId", bill["id"]}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  EXPECT_EQ(ok("GET", "/invoices/" + bill["id"].get<std::string>())["balanceDuePaise"], 0);
  // Making the receipt does three things at once: it is put on this account, matched to the line
  // and dated with the line's day, 10 April.
  auto payment = ok("GET", "/payments/" + made.data()["id"].get<std::string>());
  EXPECT_EQ(payment["bankAccountId"], id);
  EXPECT_EQ(payment["status"], "MATCHED");
  EXPECT_EQ(payment["receivedAt"], "2026-04-10");
  // The account opened at 0, so its balance is the receipt alone. The deposit of 1.00 is on the
  // statement but not in the books, and is the one line still open.
  EXPECT_EQ(account(id)["balancePaise"], total);
  EXPECT_EQ(account(id)["reconciliation"]["unmatchedLines"], 1);
}

TEST_F(Statements, LookingRolesAndOtherShopsTouchNoStatement) {
  // The owner imports first, so there are real lines to read, and to protect, in the checks below.
  imported(HDFC, fixture());
  {
    // The role is changed directly in the table, under the app's lock because the server is
    // running; staff keeps the token from SetUp.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    cloud->app().db().run("UPDATE members SET role='viewer' WHERE user_id='usr_kiran'", {});
  }
  auto lines = cloud->call("GET", std::string("/bank-accounts/") + HDFC + "/reconciliation", "", staff);
  // A viewer may still read the reconciliation, so the refusals that follow concern writing only.
  ASSERT_EQ(lines.status, 200) << lines.raw;
  auto some = lines.data()["lines"][0]["id"];
  // File and mapping fit each other, so the 403 cannot come from a bad form.
  json mapping = {{"headerRow", 5}, {"date", 0}, {"narration", 1}, {"debit", 4}, {"credit", 5}};
  EXPECT_EQ(upload(std::string("/bank-accounts/") + HDFC + "/statements/import", fixture(), &mapping, staff).status, 403);
  EXPECT_EQ(cloud->post(std::string("/bank-accounts/") + HDFC + "/reconciliation/ignore", {{"lineId", some}, {"ignored", true}}, staff).status, 403);
  // There is no import x; the answer is 403 and not 404 because the right to write is checked
  // before the import is looked up.
  EXPECT_EQ(cloud->call("DELETE", std::string("/bank-accounts/") + HDFC + "/statements/x", "", staff).status, 403);

  // A login without access to this shop's account gets 404, the same answer as for an account that
  // does not exist.
  auto meera = cloud->login("meera@sanjivani-medical.example");
  for (auto path : {"/reconciliation", "/brs", "/statements"})
    EXPECT_EQ(cloud->call("GET", std::string("/bank-accounts/") + HDFC + path, "", meera).status, 404) << path;
  EXPECT_EQ(upload(std::string("/bank-accounts/") + HDFC + "/statements/preview", fixture(), nullptr, meera).status, 404);
  // The lines from the owner's import are all still there, and no refused call added any.
  EXPECT_EQ(storedLines(), 4);
}

}  // namespace
