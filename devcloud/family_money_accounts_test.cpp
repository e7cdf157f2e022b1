// The money accounts and the cheque register over real HTTP: the seeded cash box and bank, the
// account checks, balances made from the shop's own receipts, refunds and transfers, a transfer
// booked once per key, the full number for the owner alone, a bounced cheque taking its payment
// back, the roles that only look, and another shop's accounts kept out of sight.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// These ids must match the accounts the cloud seeds for biz_ganesh: the cases look accounts up by
// them and never create them.
const char* const HDFC = "ba_ganesh_hdfc";
const char* const CASH = "ba_ganesh_cash";
const char* const OTHER_OWNER = "meera@sanjivani-medical.example";

// The base supplies cloud, owner and staff. The static helpers below use them without an object,
// so they are shared by the cases rather than held per case, and SetUp has to replace them each
// time.
class MoneyAccounts : public Devcloud {
 protected:
  // Each case starts from the seed, so counts of accounts and cheques hold in any order.
  void SetUp() override {
    // The new cloud has to be in place before the two sign-ins, so that the owner and staff tokens
    // come from the cloud this case talks to.
    cloud = std::make_unique<Cloud>();
    owner = cloud->login(OWNER);
    staff = cloud->login(STAFF);
  }
  // The default token is read from owner at each call, so it follows the sign-in SetUp just made.
  // The status check does not stop the test: after a failure the answer is still returned and
  // later lines run on it. Both 200 and 201 pass here, so a case that must tell a new record from
  // a repeated one posts through cloud directly.
  static json ok(const std::string& method, const std::string& path, const json& body = json::object(), const std::string& token = owner) {
    auto r = cloud->call(method, path, method == "GET" ? "" : dumpJson(body), token);
    EXPECT_TRUE(r.status == 200 || r.status == 201) << method << " " << path << " " << r.raw;
    return r.data();
  }
  static json account(const std::string& id, const std::string& token = owner) {
    // Inactive accounts are asked for too, because cases look an account up again after
    // deactivating it.
    auto list = ok("GET", "/bank-accounts?includeInactive=true", {}, token);
    for (auto& a : list["accounts"])
      if (a["id"] == id) return a;
    // An id not in the list gives a null json. Comparing one of its fields then fails the check,
    // and balance() throws on converting null to a number, so a missing account cannot pass as a
    // zero balance.
    return json();
  }
  // Each call fetches the list again, so a value saved before a step and a call made after it can
  // be compared.
  static int64_t balance(const std::string& id) { return account(id)["balancePaise"]; }
  // The cases use 1000 for the books' cash and 1010 for their bank; money coming in raises both,
  // so they compare with account balances without a change of sign.
  static int64_t ledger(const char* code) { return ok("GET", std::string("/accounting/ledgers/") + code)["closingBalancePaise"]; }
  // Makes the draft, then issues it by its id. The answer returned is the one from issuing, and
  // callers take id and totalPaise from it.
  static json issuedBill(const std::string& contactId, const char* qty) {
    auto d = ok("POST", "/invoices", draft(contactId, {{{"productId", "pr_tea"}, {"quantity", qty}}}));
    return ok("POST", "/invoices/" + d["id"].get<std::string>() + "/issue");
  }
  // Changes the role straight in the database, under the app's own mutex because the server shares
  // that data. The values are bound in the order of the question marks, role first and user
  // second. The member's existing token stays in use, and the cases expect the next request to
  // follow the new role.
  static void setRole(const char* user, const std::string& role) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    cloud->app().db().run("UPDATE members SET role=? WHERE user_id=? AND shop_id='biz_ganesh'", {role, std::string(user)});
  }
};

TEST_F(MoneyAccounts, TheSeededAccountsListWithTheNumberMaskedAndTotalsByType) {
  // Called directly rather than through ok() because the raw text is searched below: a number
  // leaking under any field name would be found there.
  auto r = cloud->call("GET", "/bank-accounts", "", owner);
  ASSERT_EQ(r.status, 200) << r.raw;
  auto list = r.data();
  ASSERT_EQ(list["accounts"].size(), 2u);
  // Relies on the cash box being listed before the bank; the size is asserted first so that both
  // indexes exist.
  auto cash = list["accounts"][0], bank = list["accounts"][1];
  EXPECT_EQ(cash["id"], CASH);
  EXPECT_EQ(bank["type"], "BANK");
  EXPECT_EQ(bank["bankName"], "HDFC Bank");
  // Only the last four digits show and the length is kept: the 14 digits of 50200012345678 become
  // ten X and 5678.
  EXPECT_EQ(bank["accountNumberMasked"], "XXXXXXXXXX5678");
  EXPECT_EQ(bank["unclearedInPaise"], 0);
  EXPECT_FALSE(bank.contains("reconciliation")) << "no statement was ever imported";
  // The number and the IFSC go out only to the owner who asks for them.
  EXPECT_EQ(r.raw.find("50200012345678"), std::string::npos);
  EXPECT_EQ(r.raw.find("HDFC0000123"), std::string::npos);
  EXPECT_EQ(list["totals"]["accountCount"], 2);
  EXPECT_EQ(list["totals"]["balancePaise"], cash["balancePaise"].get<int64_t>() + bank["balancePaise"].get<int64_t>());
  EXPECT_EQ(list["totals"]["byType"]["BANK"], bank["balancePaise"]);
  // The openings are the owner's money brought in, so the books' cash and bank agree with the accounts.
  EXPECT_EQ(list["totals"]["balancePaise"], ledger("1000") + ledger("1010"));
}

TEST_F(MoneyAccounts, AnAccountBodyIsCheckedFieldByField) {
  // A null field marks a body that must be accepted; otherwise it is the name the refusal has to
  // give in details.
  struct Case { json body; int status; const char* field; };
  // The account number cases fix the limits from both sides: 5 digits are refused and 6 accepted,
  // 21 refused and 20 accepted. The accepted 20 are typed in groups of four, so spaces do not
  // count towards the length. The refused IFSC has 1 as its fifth character where the accepted
  // ones have 0. The accepted SBI accounts also show that a name may repeat within a shop.
  const std::vector<Case> cases = {
      {{{"name", "  "}, {"type", "BANK"}}, 400, "name"},
      {{{"name", "Locker"}, {"type", "SAFE"}}, 400, "type"},
      {{{"name", "SBI"}, {"type", "BANK"}, {"accountNumber", "12345"}}, 400, "accountNumber"},
      {{{"name", "SBI"}, {"type", "BANK"}, {"accountNumber", "123456789012345678901"}}, 400, "accountNumber"},
      {{{"name", "SBI"}, {"type", "BANK"}, {"accountNumber", "12345a"}}, 400, "accountNumber"},
      {{{"name", "SBI"}, {"type", "BANK"}, {"ifsc", "HDFC1001234"}}, 400, "ifsc"},
      {{{"name", "Drawer"}, {"type", "CASH"}, {"accountNumber", "123456"}}, 400, "accountNumber"},
      {{{"name", "SBI"}, {"type", "BANK"}, {"openingBalanceDate", "2026-02-30"}}, 400, "openingBalanceDate"},
      {{{"name", "SBI"}, {"type", "BANK"}, {"accountNumber", "123456"}}, 201, nullptr},
      {{{"name", "SBI"}, {"type", "BANK"}, {"accountNumber", "1234 5678 9012 3456 7890"}}, 201, nullptr},
      {{{"name", "Card"}, {"type", "CREDIT_CARD"}, {"openingBalancePaise", -500000}}, 201, nullptr},
  };
  for (auto& k : cases) {
    auto r = cloud->post("/bank-accounts", k.body, owner);
    EXPECT_EQ(r.status, k.status) << k.body.dump() << " " << r.raw;
    // Accepted bodies carry no refusal to look into, so the field is compared only where one is
    // expected.
    if (k.field) { EXPECT_EQ(r.body["details"]["field"], k.field) << k.body.dump(); }
  }
  // An IFSC typed in lower case is kept in upper case; a credit card's owed opening stays negative.
  auto made = ok("POST", "/bank-accounts", {{"name", "  Axis Savings "}, {"type", "BANK"}, {"accountNumber", "918010012345"}, {"ifsc", "utib0000123"}});
  EXPECT_EQ(made["name"], "Axis Savings");
  EXPECT_EQ(made["accountNumberMasked"], "XXXXXXXX2345");
  // The IFSC is read through the account-number route, since the account list leaves it out.
  EXPECT_EQ(ok("GET", "/bank-accounts/" + made["id"].get<std::string>() + "/account-number")["ifsc"], "UTIB0000123");
}

TEST_F(MoneyAccounts, AnEditKeepsTheNumberWhenNoneIsSentAndADeactivatedAccountStaysOnTheBooks) {
  // The number begins with zeros on purpose: kept as a number instead of text it would come back
  // as 405001234, and the check after the first edit would fail.
  auto a = ok("POST", "/bank-accounts", {{"name", "ICICI Current"}, {"type", "BANK"}, {"accountNumber", "000405001234"},
                                         {"openingBalancePaise", 100000}, {"openingBalanceDate", "2026-04-01"}});
  std::string id = a["id"];
  // An empty accountNumber means no change, not a cleared number, so a form that shows only the
  // mask can be saved without wiping what is stored.
  ok("PATCH", "/bank-accounts/" + id, {{"name", "ICICI Current A/c"}, {"accountNumber", ""}, {"branch", "Nadiad"}});
  EXPECT_EQ(ok("GET", "/bank-accounts/" + id + "/account-number")["accountNumber"], "000405001234");
  // Sends the number alone; the name and branch from the edit before must still be there
  // afterwards, so fields left out of an edit keep their values.
  ok("PATCH", "/bank-accounts/" + id, {{"accountNumber", "000405009999"}});
  auto now = account(id);
  EXPECT_EQ(now["name"], "ICICI Current A/c");
  EXPECT_EQ(now["branch"], "Nadiad");
  EXPECT_EQ(now["accountNumberMasked"], "XXXXXXXX9999");

  ok("POST", "/bank-accounts/" + id + "/deactivate");
  // The plain list drops a deactivated account, while account() still finds it with its 100000
  // paise, because that helper asks for inactive ones as well.
  auto active = ok("GET", "/bank-accounts");
  for (auto& x : active["accounts"]) EXPECT_NE(x["id"], id);
  EXPECT_EQ(account(id)["isActive"], false);
  EXPECT_EQ(account(id)["balancePaise"], 100000);
  // A deactivated account can no longer be edited: the body is valid, so the 409 comes from the
  // account's state.
  EXPECT_EQ(cloud->call("PATCH", "/bank-accounts/" + id, dumpJson({{"name", "x"}}), owner).status, 409);
  // A shop must keep one active cash box. The same request is refused here and passes two lines
  // on, once a second CASH account exists.
  EXPECT_EQ(cloud->post(std::string("/bank-accounts/") + CASH + "/deactivate", json::object(), owner).code(), "LAST_CASH_BOX");
  ok("POST", "/bank-accounts", {{"name", "Second drawer"}, {"type", "CASH"}});
  ok("POST", std::string("/bank-accounts/") + CASH + "/deactivate");
  EXPECT_EQ(account(CASH)["isActive"], false);
  // The receiving bank is still active, so the refusal can only be about the account the money
  // would leave.
  EXPECT_EQ(cloud->post("/bank-accounts/transfers", {{"fromBankAccountId", id}, {"toBankAccountId", HDFC}, {"amountPaise", 100}}, owner).code(),
            "ACCOUNT_INACTIVE");
}

// Receipts put on an account raise it and their refunds lower it; money recorded on no account is
// counted in the cash box.
TEST_F(MoneyAccounts, BalancesAreWorkedOutFromTheShopsOwnReceiptsRefundsAndTransfers) {
  // Balances are compared with these starting values, so the case does not depend on the seeded
  // amounts.
  int64_t bank0 = balance(HDFC), cash0 = balance(CASH);
  auto c = newContact("Patel Traders");
  auto upi = ok("POST", "/payments", {{"source", "UPI"}, {"amountPaise", 80000}, {"contactId", c["id"]}, {"bankAccountId", HDFC},
                                      {"reference", "UTR123"}});
  // The refund names no account, yet the bank balance must fall by 5000: a refund follows the
  // account its payment was put on.
  ok("POST", "/payments/" + upi["id"].get<std::string>() + "/refund", {{"amountPaise", 5000}, {"reason", "Paid twice"}});
  ok("POST", "/payments", {{"source", "CASH"}, {"amountPaise", 3000}, {"contactId", c["id"]}});
  ok("POST", "/payments", {{"source", "UPI"}, {"amountPaise", 700}});  // no account named
  EXPECT_EQ(balance(HDFC), bank0 + 80000 - 5000);
  // Neither of the last two receipts names an account, so the cash box takes both, the UPI one
  // included: 3000 + 700 = 3700.
  EXPECT_EQ(balance(CASH), cash0 + 3000 + 700);

  auto rows = ok("GET", std::string("/bank-accounts/") + HDFC + "/transactions")["rows"];
  ASSERT_GE(rows.size(), 2u);
  // Rows run newest first, so the refund stands above the payment it came from and the first row
  // carries the current balance.
  EXPECT_EQ(rows[0]["kind"], "refund");
  EXPECT_EQ(rows[0]["outPaise"], 5000);
  EXPECT_EQ(rows[1]["kind"], "payment");
  EXPECT_EQ(rows[1]["reference"], "UTR123");
  EXPECT_EQ(rows[0]["runningBalancePaise"], balance(HDFC));
  // Walks back in time: undoing a row's movement must give the balance of the row below. The
  // refund row stands at bank0 + 75000 with 5000 out, so the payment row below must show bank0 +
  // 80000. Writing i + 1 < size() also keeps the unsigned size from wrapping, as size() - 1 would
  // on an empty list.
  for (size_t i = 0; i + 1 < rows.size(); ++i)
    EXPECT_EQ(rows[i + 1]["runningBalancePaise"].get<int64_t>(),
              rows[i]["runningBalancePaise"].get<int64_t>() - rows[i]["inPaise"].get<int64_t>() + rows[i]["outPaise"].get<int64_t>());

  // A transfer from the bank to the cash box moves the books' money from bank to cash too.
  int64_t cashBooks = ledger("1000"), bankBooks = ledger("1010");
  ok("POST", "/bank-accounts/transfers", {{"fromBankAccountId", HDFC}, {"toBankAccountId", CASH}, {"amountPaise", 20000},
                                          {"transferredAt", "2026-12-02T12:00:00.000+05:30"}, {"idempotencyKey", "tr-balances"}});
  // 75000 is what the earlier steps left on the bank, 80000 received less 5000 refunded; the
  // transfer then takes 20000 of it.
  EXPECT_EQ(balance(HDFC), bank0 + 75000 - 20000);
  EXPECT_EQ(balance(CASH), cash0 + 3700 + 20000);
  // The ledger values were read just before the transfer, so these differences show the transfer
  // alone.
  EXPECT_EQ(ledger("1000") - cashBooks, 20000);
  EXPECT_EQ(ledger("1010") - bankBooks, -20000);
  auto totals = ok("GET", "/bank-accounts")["totals"];
  EXPECT_EQ(totals["balancePaise"], ledger("1000") + ledger("1010"));
}

TEST_F(MoneyAccounts, ATransferIsBookedOncePerKeyAndRefusedWhenItCannotBe) {
  int64_t bank0 = balance(HDFC), cash0 = balance(CASH);
  json body = {{"fromBankAccountId", CASH}, {"toBankAccountId", HDFC}, {"amountPaise", 150000}, {"transferredAt", "2026-12-03T12:00:00.000+05:30"},
               {"reference", "Deposit slip 44"}, {"idempotencyKey", "9b2f0c2e-1d51-4b8e-a1a5-2f6f1c0d7e11"}};
  auto first = cloud->post("/bank-accounts/transfers", body, owner);
  ASSERT_EQ(first.status, 201) << first.raw;
  // The same body and key answer 200 instead of 201 with the first transfer's id, and the balances
  // below move by 150000 once, not twice.
  auto again = cloud->post("/bank-accounts/transfers", body, owner);
  ASSERT_EQ(again.status, 200) << again.raw;
  EXPECT_EQ(again.data()["id"], first.data()["id"]);
  EXPECT_EQ(balance(HDFC), bank0 + 150000);
  EXPECT_EQ(balance(CASH), cash0 - 150000);
  json changed = body;
  // One paisa more under the same key is a different transfer. It must be refused, not answered
  // with the stored one as if it had been booked.
  changed["amountPaise"] = 150001;
  EXPECT_EQ(cloud->post("/bank-accounts/transfers", changed, owner).code(), "IDEMPOTENCY_KEY_REUSED");

  auto meera = cloud->login(OTHER_OWNER);
  // A real account id from another shop, so its 422 below can be compared with that of an id that
  // exists nowhere: both get the same status.
  auto theirs = ok("GET", "/bank-accounts", {}, meera)["accounts"][0]["id"].get<std::string>();
  struct Case { json patch; int status; };
  // Each patch spoils one field of the valid body. The first turns the receiving account into
  // CASH, which is already the sender, so the money would go nowhere.
  for (auto& k : std::vector<Case>{{{{"toBankAccountId", CASH}}, 400},
                                   {{{"amountPaise", 0}}, 400},
                                   {{{"amountPaise", -5}}, 400},
                                   {{{"toBankAccountId", theirs}}, 422},
                                   {{{"fromBankAccountId", "ba_nowhere"}}, 422},
                                   {{{"transferredAt", "yesterday"}}, 400}}) {
    json b = body;
    // With the key left in, a changed body could be refused for reusing the key, and the field
    // under test would prove nothing.
    b.erase("idempotencyKey");
    b.update(k.patch);
    EXPECT_EQ(cloud->post("/bank-accounts/transfers", b, owner).status, k.status) << k.patch.dump();
  }
  EXPECT_EQ(balance(HDFC), bank0 + 150000) << "a refused transfer books nothing";
}

TEST_F(MoneyAccounts, OnlyTheOwnerSeesTheFullNumberAndEachLookIsRecorded) {
  auto shown = cloud->call("GET", std::string("/bank-accounts/") + HDFC + "/account-number", "", owner);
  ASSERT_EQ(shown.status, 200) << shown.raw;
  EXPECT_EQ(shown.data()["accountNumber"], "50200012345678");
  EXPECT_EQ(shown.data()["ifsc"], "HDFC0000123");
  // Even an admin is refused the full number, though the same sign-in may still read the masked
  // list.
  setRole("usr_kiran", "admin");
  auto admin = cloud->call("GET", std::string("/bank-accounts/") + HDFC + "/account-number", "", staff);
  EXPECT_EQ(admin.status, 403);
  EXPECT_EQ(admin.code(), "FORBIDDEN_ROLE");
  EXPECT_EQ(cloud->call("GET", "/bank-accounts", "", staff).status, 200);
  setRole("usr_kiran", "staff");
  // The audit records are read inside the app, so its mutex is held. It stays locked to the end of
  // the case, which is why no request follows: one needing the mutex on another thread would wait
  // for it.
  std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
  auto events = cloud->app().listDocs("auditEvents", "biz_ganesh");
  // Exactly one event: the owner's look is recorded, while the admin's refused look and the plain
  // list add none.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["action"], "bankAccount.revealNumber");
  EXPECT_EQ(events[0]["subjectId"], HDFC);
  EXPECT_EQ(events[0]["userId"], "usr_ramesh");
  // Not even the last four digits may get into the audit record.
  EXPECT_EQ(events[0].dump().find("5678"), std::string::npos);
}

TEST_F(MoneyAccounts, ABouncedChequeTakesBackItsPaymentSoTheBillOwesAgain) {
  auto c = newContact("Joshi Sweets");
  std::string cid = c["id"];
  auto bill = issuedBill(cid, "4");
  std::string billId = bill["id"];
  int64_t total = bill["totalPaise"];
  // A payment by cheque opens a register entry by itself: the reference becomes the cheque number
  // and the bill's contact gives the party name, as checked below.
  auto pay = ok("POST", "/payments", {{"source", "CHEQUE"}, {"amountPaise", total}, {"contactId", cid}, {"reference", "004512"},
                                      {"chequeDate", "2026-12-10"}, {"chequeBank", "SBI Anand"}, {"bankAccountId", HDFC}});
  ok("POST", "/payments/" + pay["id"].get<std::string>() + "/allocate", {{"allocations", {{{"invoiceId", billId}, {"amountPaise", total}}}}});
  EXPECT_EQ(ok("GET", "/invoices/" + billId)["balanceDuePaise"], 0);

  auto reg = ok("GET", "/cheques?limit=100");
  // The seed holds no cheques, so the only entry is the one this payment made.
  ASSERT_EQ(reg["cheques"].size(), 1u);
  auto q = reg["cheques"][0];
  EXPECT_EQ(q["direction"], "INBOUND");
  EXPECT_EQ(q["status"], "PENDING");
  EXPECT_EQ(q["chequeNumber"], "004512");
  EXPECT_EQ(q["chequeDate"], "2026-12-10");
  EXPECT_EQ(q["partyName"], "Joshi Sweets");
  EXPECT_EQ(q["bankAccountName"], "HDFC Current");
  EXPECT_EQ(q["paymentId"], pay["id"]);
  // Compares the whole object, so an extra or missing key fails as well. The outer brackets keep
  // the macro from splitting the braces at their commas.
  EXPECT_EQ(reg["summary"]["PENDING"], (json{{"count", 1}, {"amountPaise", total}}));
  // A pending inbound cheque counts as uncleared on the account it is to be paid into, and drops
  // out again once it bounces.
  EXPECT_EQ(account(HDFC)["unclearedInPaise"], total);

  std::string qid = q["id"];
  // Without its spaces the reason is only two letters and is refused. The refusal leaves the
  // cheque pending, or the proper bounce on the next line could not succeed.
  EXPECT_EQ(cloud->post("/cheques/" + qid + "/bounce", {{"reason", " ab "}}, owner).status, 400);
  auto bounced = ok("POST", "/cheques/" + qid + "/bounce", {{"reason", "Insufficient funds"}});
  EXPECT_EQ(bounced["status"], "BOUNCED");
  EXPECT_EQ(bounced["bounceReason"], "Insufficient funds");
  // Bouncing works through the payment: it is cancelled with a reason built from the bounce
  // reason, and that frees the bill. The bill's balance and the contact's dues must both return to
  // the full total, or the customer would seem to have paid.
  auto back = ok("GET", "/payments/" + pay["id"].get<std::string>());
  EXPECT_EQ(back["status"], "CANCELLED");
  EXPECT_EQ(back["cancelReason"], "Cheque bounced: Insufficient funds");
  EXPECT_EQ(ok("GET", "/invoices/" + billId)["balanceDuePaise"], total);
  EXPECT_EQ(ok("GET", "/contacts/" + cid + "/ledger")["duesPaise"], total);
  EXPECT_EQ(account(HDFC)["unclearedInPaise"], 0);
  // A bounce is final. Clearing the cheque now, or bouncing it again, is refused, so its payment
  // cannot be taken back a second time.
  EXPECT_EQ(cloud->post("/cheques/" + qid + "/clear", json::object(), owner).code(), "CHEQUE_CLOSED");
  EXPECT_EQ(cloud->post("/cheques/" + qid + "/bounce", {{"reason", "Again"}}, owner).code(), "CHEQUE_CLOSED");
}

TEST_F(MoneyAccounts, AnIssuedChequeIsOnlyMarkedAndACancelledPaymentCancelsItsCheque) {
  auto made = cloud->post("/cheques", {{"direction", "OUTBOUND"}, {"chequeNumber", "CHQ-001"}, {"amountPaise", 250000},
                                       {"chequeDate", "2026-12-20"}, {"partyName", "Shah Wholesale Traders"}, {"bankAccountId", HDFC}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  // Read after the cheque is entered, so the comparison below covers the bounce alone: with no
  // payment behind an outbound cheque, there is nothing to take back.
  int64_t bank0 = balance(HDFC);
  auto out = ok("POST", "/cheques/" + made.data()["id"].get<std::string>() + "/bounce", {{"reason", "Signature differs"}});
  EXPECT_EQ(out["status"], "BOUNCED");
  EXPECT_EQ(balance(HDFC), bank0);

  struct Case { json body; const char* field; };
  // Each body has one bad field: a space inside the cheque number, for example, where the hyphen
  // of CHQ-001 passed above, or a cash box given as the account for a cheque.
  for (auto& k : std::vector<Case>{{{{"direction", "SIDEWAYS"}, {"amountPaise", 100}, {"chequeDate", "2026-12-01"}}, "direction"},
                                   {{{"direction", "INBOUND"}, {"chequeNumber", "12 34"}, {"amountPaise", 100}, {"chequeDate", "2026-12-01"}}, "chequeNumber"},
                                   {{{"direction", "INBOUND"}, {"amountPaise", 0}, {"chequeDate", "2026-12-01"}}, "amountPaise"},
                                   {{{"direction", "INBOUND"}, {"amountPaise", 100}, {"chequeDate", "01/12/2026"}}, "chequeDate"},
                                   {{{"direction", "INBOUND"}, {"amountPaise", 100}, {"chequeDate", "2026-12-01"}, {"bankAccountId", CASH}}, "bankAccountId"}}) {
    auto r = cloud->post("/cheques", k.body, owner);
    // Either refusal status will do; what the case fixes is the field named as the cause.
    EXPECT_TRUE(r.status == 400 || r.status == 422) << r.raw;
    EXPECT_EQ(r.body["details"]["field"], k.field) << r.raw;
  }

  auto pay = ok("POST", "/payments", {{"source", "CHEQUE"}, {"amountPaise", 9900}, {"reference", "778899"}});
  // A cheque made by a payment has the payment's id with cq_ in front, so it can be found without
  // searching the register by number.
  auto qid = "cq_" + pay["id"].get<std::string>();
  ok("POST", "/payments/" + pay["id"].get<std::string>() + "/cancel", {{"reason", "Wrong party"}});
  json cancelled, reg = ok("GET", "/cheques");
  // The register also holds the bounced outbound cheque, so the entry is picked by id. If it is
  // absent, cancelled stays null and the check below fails.
  for (auto& q : reg["cheques"]) if (q["id"] == qid) cancelled = q;
  EXPECT_EQ(cancelled["status"], "CANCELLED");

  auto held = ok("POST", "/payments", {{"source", "CHEQUE"}, {"amountPaise", 5000}, {"reference", "112233"}, {"bankAccountId", HDFC}});
  auto cleared = ok("POST", "/cheques/cq_" + held["id"].get<std::string>() + "/clear");
  EXPECT_EQ(cleared["status"], "CLEARED");
  // The payment was never set against a bill, so it stays UNMATCHED: clearing neither allocates
  // nor cancels it.
  EXPECT_EQ(ok("GET", "/payments/" + held["id"].get<std::string>())["status"], "UNMATCHED") << "a cleared cheque keeps its payment";
}

// A viewer or the shop's outside accountant reads the desk and changes nothing; so does a captain.
TEST_F(MoneyAccounts, MembersWhoOnlyLookWriteNothing) {
  // The owner makes a pending cheque first, so the clear tried below meets a real cheque and its
  // 403 comes from the role.
  auto q = ok("POST", "/cheques", {{"direction", "INBOUND"}, {"amountPaise", 100}, {"chequeDate", "2026-12-01"}});
  std::string qid = q["id"];
  for (auto role : {"viewer", "ca", "captain"}) {
    SCOPED_TRACE(role);
    setRole("usr_kiran", role);
    auto token = staff;
    // Reading the register is checked for the viewer and the accountant only; for a captain just
    // the refused writes are. The std::string makes this compare text, since two char pointers
    // would compare addresses.
    if (std::string(role) != "captain") { EXPECT_EQ(cloud->call("GET", "/cheques", "", token).status, 200); }
    EXPECT_EQ(cloud->post("/bank-accounts", {{"name", "Petty"}, {"type", "CASH"}}, token).status, 403);
    EXPECT_EQ(cloud->post("/bank-accounts/transfers", {{"fromBankAccountId", CASH}, {"toBankAccountId", HDFC}, {"amountPaise", 100}}, token).status, 403);
    EXPECT_EQ(cloud->post("/cheques/" + qid + "/clear", json::object(), token).status, 403);
    EXPECT_EQ(cloud->post("/cheques", {{"direction", "INBOUND"}, {"amountPaise", 100}, {"chequeDate", "2026-12-01"}}, token).status, 403);
    EXPECT_EQ(cloud->post(std::string("/bank-accounts/") + HDFC + "/deactivate", json::object(), token).status, 403);
  }
  setRole("usr_kiran", "staff");
  // The bank is still active after three refused attempts to deactivate it, so the 403 was given
  // before anything changed.
  EXPECT_EQ(account(HDFC)["isActive"], true);
}

TEST_F(MoneyAccounts, AnotherShopsAccountsAndChequesAreNeverSeen) {
  // Puts a cheque in the first shop's register, so that the empty list the other owner gets below
  // means something.
  ok("POST", "/cheques", {{"direction", "INBOUND"}, {"amountPaise", 4200}, {"chequeDate", "2026-12-01"}, {"bankAccountId", HDFC}});
  auto meera = cloud->login(OTHER_OWNER);
  auto r = cloud->call("GET", "/bank-accounts?includeInactive=true", "", meera);
  ASSERT_EQ(r.status, 200) << r.raw;
  // The id prefix is looked for in the raw answer, so an account of the first shop would show up
  // in whatever field it appeared.
  EXPECT_EQ(r.raw.find("ba_ganesh"), std::string::npos);
  ASSERT_EQ(r.data()["accounts"].size(), 1u) << "a shop without accounts gets its cash box";
  EXPECT_EQ(r.data()["accounts"][0]["type"], "CASH");
  // The answer is 404, not 403: to the other owner an account outside her shop is simply not
  // there.
  for (auto path : {"/transactions", "/statement", "/account-number"})
    EXPECT_EQ(cloud->call("GET", std::string("/bank-accounts/") + HDFC + path, "", meera).status, 404) << path;
  EXPECT_EQ(cloud->call("PATCH", std::string("/bank-accounts/") + HDFC, dumpJson({{"name", "Mine"}}), meera).status, 404);
  EXPECT_TRUE(ok("GET", "/cheques", {}, meera)["cheques"].empty());
  // Naming the other shop's bank in a new cheque gives 422, as it does in a transfer: the route
  // exists, but the account in the body is not hers to use.
  EXPECT_EQ(cloud->post("/cheques", {{"direction", "INBOUND"}, {"amountPaise", 100}, {"chequeDate", "2026-12-01"}, {"bankAccountId", HDFC}}, meera).status, 422);
}

}  // namespace
