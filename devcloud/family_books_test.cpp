// The books replay a day of mixed vouchers: an opening balance, two bills, a receipt with TDS kept
// back, an advance partly refunded, a credit note paid back in cash, one kept as store credit and
// spent on the next bill, a debit note and a purchase on credit entered by hand. Every voucher
// posts balanced lines to the one ledger, and each figure of the books screen agrees with it.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

class Books : public Devcloud {
 protected:
  static json get(const std::string& path) {
    auto r = cloud->call("GET", path, "", owner);
    EXPECT_EQ(r.status, 200) << path << " " << r.raw;
    return r.data();
  }
  static json ok(const std::string& path, const json& body) {
    auto r = cloud->post(path, body, owner);
    EXPECT_TRUE(r.status == 200 || r.status == 201) << path << " " << r.raw;
    return r.data();
  }
  static json issuedBill(const std::string& contactId, const char* teas) {
    auto d = ok("/invoices", draft(contactId, {{{"productId", "pr_tea"}, {"quantity", teas}}}));
    return ok("/invoices/" + d["id"].get<std::string>() + "/issue", json::object());
  }
  static int64_t balance(const char* code) { return get(std::string("/accounting/ledgers/") + code)["closingBalancePaise"]; }
  struct Figures { int64_t cash, bank, debtors, tds, creditors, storeCredit, cashAndBank, receivable, payable; };
  static Figures figures() {
    return {balance("1000"), balance("1010"), balance("1100"), balance("1200"), balance("2100"), balance("2300"),
            get("/bank-accounts")["totals"]["balancePaise"], get("/billing-reports/dashboard")["receivablePaise"],
            get("/purchases/bills?page=1&limit=20")["summary"]["payablePaise"]};
  }
  static json dayRow(const std::string& id) {
    auto book = get("/accounting/daybook");
    for (auto& r : book["rows"]) if (r["id"] == id) return r;
    return json();
  }
};

TEST_F(Books, ADayOfMixedVouchersBalancesAndEveryCardReadsTheLedger) {
  auto before = figures();
  auto mehta = ok("/contacts", {{"displayName", "Mehta Caterers"}, {"type", "CUSTOMER"}, {"openingBalancePaise", 50000},
                                {"openingBalanceDate", "2026-04-01"}});
  std::string cid = mehta["id"];
  auto bill = issuedBill(cid, "10");
  int64_t billed = bill["totalPaise"];

  // ₹1,000 settled with ₹10 kept back as TDS: ₹990 reaches the cash, ₹10 is owed by the tax office.
  auto tdsPay = ok("/payments", {{"source", "CASH"}, {"amountPaise", 100000}, {"contactId", cid}, {"tdsPaise", 1000},
                                 {"tdsSection", "194Q"}, {"tdsRateBps", 100}, {"tdsBasePaise", 100000}});
  auto row = dayRow(tdsPay["id"]);
  ASSERT_TRUE(row.is_object());
  EXPECT_EQ(row["postings"], json::parse(R"([{"accountCode":"1000","debitPaise":99000,"creditPaise":0},
    {"accountCode":"1200","debitPaise":1000,"creditPaise":0},{"accountCode":"1100","debitPaise":0,"creditPaise":100000}])"));

  // An advance by UPI, ₹50 of it handed back from the inbox.
  auto advance = ok("/payments", {{"source", "UPI"}, {"amountPaise", 20000}, {"contactId", cid}});
  ok("/payments/" + advance["id"].get<std::string>() + "/refund", {{"amountPaise", 5000}, {"reason", "Paid twice"}});

  // A bill paid in full, one tea returned and paid back in cash; another returned and kept as store
  // credit, then spent on the next bill.
  auto paidBill = issuedBill(cid, "3");
  auto full = ok("/payments", {{"source", "CASH"}, {"amountPaise", paidBill["totalPaise"]}, {"contactId", cid}});
  ok("/payments/" + full["id"].get<std::string>() + "/allocate", {{"allocations", {{{"invoiceId", paidBill["id"]}, {"amountPaise", paidBill["totalPaise"]}}}}});
  auto returned = [&](const char* qty) {
    auto n = ok("/credit-notes", {{"originalInvoiceId", paidBill["id"]}, {"reason", "Damaged"},
                                  {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"quantity", qty}}}}});
    return ok("/credit-notes/" + n["id"].get<std::string>() + "/issue", json::object());
  };
  auto cashBack = returned("1");
  ok("/credit-notes/" + cashBack["id"].get<std::string>() + "/pay-back", {{"source", "CASH"}});
  auto kept = returned("1");
  ok("/store-credit/credit-notes/" + kept["id"].get<std::string>() + "/keep", json::object());
  auto next = issuedBill(cid, "1");
  ok("/store-credit/apply", {{"invoiceId", next["id"]}, {"amountPaise", 1000}});

  // Charged more on the first bill: ₹2 a tea before GST, issued.
  auto dn = ok("/sales-debit-notes", {{"originalInvoiceId", bill["id"]}, {"reason", "Rate billed short"},
                                      {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"additionalUnitPricePaise", 200}}}}});
  auto issuedDn = ok("/sales-debit-notes/" + dn["id"].get<std::string>() + "/issue", json::object());
  auto dnRow = dayRow(issuedDn["id"]);
  ASSERT_TRUE(dnRow.is_object()) << "an issued debit note is in the day book";
  EXPECT_EQ(dnRow["voucherType"], "DEBIT_NOTE");
  EXPECT_EQ(dnRow["voucherNumber"], issuedDn["debitNoteNumber"]);
  EXPECT_EQ(dnRow["debitPaise"], issuedDn["totalPaise"]);

  // Goods bought on credit, entered by hand.
  ok("/accounting/journal", {{"entryDate", "2026-12-01"}, {"idempotencyKey", "buy-1"}, {"narration", "Tea from the wholesaler"},
                             {"lines", {{{"accountCode", "5000"}, {"debitPaise", 30000}}, {{"accountCode", "2100"}, {"creditPaise", 30000}}}}});

  // The trial balance balances, and so does every voucher of the day book.
  int64_t dr = 0, cr = 0;
  auto trial = get("/accounting/trial-balance");
  for (auto& r : trial["rows"]) { dr += r["debitPaise"].get<int64_t>(); cr += r["creditPaise"].get<int64_t>(); }
  EXPECT_EQ(dr, cr);
  auto book = get("/accounting/daybook");
  for (auto& r : book["rows"]) EXPECT_EQ(r["debitPaise"], r["creditPaise"]) << r.dump();
  auto sheet = get("/accounting/reports/balance-sheet");
  EXPECT_EQ(sheet["balanced"], true) << sheet.dump();

  // The ledger's money and dues moved by exactly what the day's vouchers say.
  auto after = figures();
  int64_t paidBack = cashBack["totalPaise"], keptCredit = kept["totalPaise"];
  EXPECT_EQ(after.cash - before.cash, 99000 + paidBill["totalPaise"].get<int64_t>() - paidBack);
  EXPECT_EQ(after.bank - before.bank, 20000 - 5000);
  EXPECT_EQ(after.tds - before.tds, 1000);
  EXPECT_EQ(after.storeCredit - before.storeCredit, -(keptCredit - 1000));
  // Notes paid back or kept as credit leave the debtors where they were; the credit spent comes off them.
  EXPECT_EQ(after.debtors - before.debtors, 50000 + billed - 100000 - 20000 + 5000 + next["totalPaise"].get<int64_t>() - 1000
                                                + issuedDn["totalPaise"].get<int64_t>());
  EXPECT_EQ(after.creditors - before.creditors, -30000);

  // Each card of the books screen is the ledger's figure.
  EXPECT_EQ(after.cashAndBank, after.cash + after.bank);
  EXPECT_EQ(after.receivable, after.debtors);
  EXPECT_EQ(after.payable, -after.creditors);
  int64_t equity = 0;
  for (auto& r : trial["rows"]) {
    auto code = r["code"].get<std::string>();
    if (code[0] == '3' || code[0] == '4' || code[0] == '5') equity += r["creditPaise"].get<int64_t>() - r["debitPaise"].get<int64_t>();
  }
  EXPECT_EQ(sheet["equity"]["totalPaise"], equity);

  // A cancelled receipt takes its lines out again.
  auto spare = ok("/payments", {{"source", "CASH"}, {"amountPaise", 700}, {"contactId", cid}});
  EXPECT_EQ(balance("1000"), after.cash + 700);
  ok("/payments/" + spare["id"].get<std::string>() + "/cancel", json::object());
  EXPECT_EQ(balance("1000"), after.cash);
  EXPECT_FALSE(dayRow(spare["id"]).is_object());
}

// The cards' own endpoints in their shapes: the cash in hand and the bank as accounts, and an empty
// list of supplier bills with its summary.
TEST_F(Books, TheCardsEndpointsAnswerInTheirShapes) {
  auto accounts = get("/bank-accounts");
  ASSERT_EQ(accounts["accounts"].size(), 2u);
  EXPECT_EQ(accounts["accounts"][0]["type"], "CASH");
  EXPECT_EQ(accounts["accounts"][1]["type"], "BANK");
  EXPECT_EQ(accounts["totals"]["accountCount"], 2);
  EXPECT_EQ(accounts["totals"]["byType"]["CASH"], accounts["accounts"][0]["balancePaise"]);
  auto bills = get("/purchases/bills?page=1&limit=20");
  EXPECT_TRUE(bills["items"].empty());
  EXPECT_EQ(bills["pagination"]["total"], 0);
  EXPECT_TRUE(bills["summary"].contains("payablePaise"));
}

}  // namespace
