// The Tally files: well-formed XML, party names escaped, every ledger a voucher names made by the
// masters, each voucher balanced, the range kept, and the books kept from members who may not export.
#include "server_testkit.h"

#include <expat.h>

using namespace dc;
using namespace dc_test;

namespace {

// One element of the parsed tree. A node owns its children through kids, while parent is a plain
// back pointer that is null at the root. The children sit behind unique_ptr, so their addresses
// stay put when the vector grows, and pointers into the tree hold for as long as the root lives.
struct Node {
  std::string name, text;
  std::map<std::string, std::string> attrs;
  std::vector<std::unique_ptr<Node>> kids;
  Node* parent = nullptr;
  // Searches at any depth, this node included, and returns matches in document order. The pointers
  // are borrowed, so the tree must outlive them.
  std::vector<const Node*> all(const std::string& n) const {
    std::vector<const Node*> out;
    if (name == n) out.push_back(this);
    for (auto& k : kids) for (auto* f : k->all(n)) out.push_back(f);
    return out;
  }
  // Looks at direct children only and takes the first match. A missing child and an empty one both
  // read as "".
  std::string child(const std::string& n) const {
    for (auto& k : kids) if (k->name == n) return k->text;
    return "";
  }
};

// Parses the whole text as XML; none when it is not well-formed.
std::unique_ptr<Node> parsed(const std::string& xml) {
  auto root = std::make_unique<Node>();
  // The cursor: the innermost element still open. Expat gets its address, so a start tag can move
  // it down to the new child and an end tag back up to the parent. The nameless root sits above
  // the document element, so closing the last tag lands on the root and not on null.
  Node* at = root.get();
  XML_Parser p = XML_ParserCreate("UTF-8");
  XML_SetUserData(p, &at);
  XML_SetElementHandler(p, [](void* u, const XML_Char* n, const XML_Char** a) {
    auto& cur = *static_cast<Node**>(u);
    auto kid = std::make_unique<Node>();
    kid->name = n;
    kid->parent = cur;
    // Expat hands attributes over as one flat array of name, value, name, value, closed by a null.
    for (int i = 0; a[i]; i += 2) kid->attrs[a[i]] = a[i + 1];
    cur->kids.push_back(std::move(kid));
    cur = cur->kids.back().get();
  }, [](void* u, const XML_Char*) { auto& cur = *static_cast<Node**>(u); cur = cur->parent; });
  // One run of text may arrive in several pieces, for example around an escaped &amp;, so each
  // piece is appended.
  XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* s, int len) { (*static_cast<Node**>(u))->text.append(s, len); });
  // The closing 1 marks this as the last of the input, which makes an element left open an error.
  bool ok = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  return ok ? std::move(root) : nullptr;
}

// Works in whole paise to avoid rounding. The sign is set aside first so that the paise add to the
// size of the amount: "-3942.44" gives 394200 + 44, then -394244. The text must have a dot with
// two digits after it.
int64_t paiseOf(const std::string& amount) {
  auto dot = amount.find('.');
  bool neg = amount[0] == '-';
  int64_t whole = std::stoll(amount.substr(neg ? 1 : 0, dot - (neg ? 1 : 0)));
  int64_t v = whole * 100 + std::stoll(amount.substr(dot + 1));
  return neg ? -v : v;
}

}  // namespace

class Tally : public Devcloud {
 protected:
  Reply file(const std::string& query, const std::string& token = owner) { return cloud->call("GET", "/accounting/tally-export?" + query, "", token); }
};

TEST_F(Tally, MastersAndVouchersAreWellFormedWithPartyNamesEscapedAndEveryVoucherBalanced) {
  auto party = cloud->post("/contacts", {{"displayName", "Shah & Sons <Tools>"}, {"type", "CUSTOMER"}, {"stateCode", "24"},
                                         {"gstin", "24ABCPM4821E1Z4"}, {"openingBalancePaise", 50000}}, owner);
  ASSERT_EQ(party.status, 201) << party.raw;
  std::string pid = party.data()["id"];
  // A second party of the same name gets a ledger of its own.
  ASSERT_EQ(cloud->post("/contacts", {{"displayName", "Shah & Sons <Tools>"}, {"type", "CUSTOMER"}, {"stateCode", "24"}}, owner).status, 201);
  auto made = cloud->post("/invoices", {{"contactId", pid}, {"lines", {{{"productId", "pr_sugar"}, {"quantity", "2"}}}}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string bill = made.data()["id"];
  ASSERT_EQ(cloud->post("/invoices/" + bill + "/issue", json::object(), owner).status, 200);
  ASSERT_EQ(cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", 5000}, {"contactId", pid}}, owner).status, 201);

  auto masters = file("part=masters");
  ASSERT_EQ(masters.status, 200) << masters.raw;
  // Tests only the start of the header, so a charset may follow.
  EXPECT_EQ(masters.header("Content-Type").rfind("application/xml", 0), 0u) << masters.header("Content-Type");
  // Checked in the raw text because parsing turns the escapes back into plain characters.
  EXPECT_NE(masters.raw.find("Shah &amp; Sons &lt;Tools&gt;"), std::string::npos);
  auto m = parsed(masters.raw);
  ASSERT_TRUE(m) << masters.raw.substr(0, 400);
  std::set<std::string> ledgers, lowered;
  const Node* shah = nullptr;
  for (auto* l : m->all("LEDGER")) {
    std::string name = l->attrs.at("NAME");
    EXPECT_EQ(name, l->child("NAME"));
    ledgers.insert(name);
    // Ledger names must differ by more than upper and lower case, so they are compared in lower
    // case; insert reports false for one already seen.
    std::string low = name;
    for (auto& ch : low) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(lowered.insert(low).second) << "two masters named " << name;
    if (name == "Shah & Sons <Tools>") shah = l;
  }
  ASSERT_TRUE(shah);
  EXPECT_TRUE(ledgers.count("Shah & Sons <Tools> (2)"));
  EXPECT_EQ(shah->child("PARENT"), "Sundry Debtors");
  EXPECT_EQ(shah->child("PARTYGSTIN"), "24ABCPM4821E1Z4");
  EXPECT_EQ(shah->child("OPENINGBALANCE"), "-500.00");  // he owes: a debit
  EXPECT_TRUE(ledgers.count("Sales") && ledgers.count("Cash in hand") && ledgers.count("Bank"));
  EXPECT_FALSE(ledgers.count("Bank accounts"));  // would clash with Tally's own group "Bank Accounts"

  std::string today = cloud->app().todayIst();
  auto vouchers = file("part=vouchers&from=" + today + "&to=" + today);
  ASSERT_EQ(vouchers.status, 200) << vouchers.raw;
  auto v = parsed(vouchers.raw);
  ASSERT_TRUE(v) << vouchers.raw.substr(0, 400);
  std::map<std::string, int> types;
  for (auto* vch : v->all("VOUCHER")) {
    // Only this party's vouchers are counted by type, while the date and balance checks run on
    // each voucher of the day.
    if (vch->child("PARTYLEDGERNAME") == "Shah & Sons <Tools>") types[vch->attrs.at("VCHTYPE")]++;
    EXPECT_EQ(vch->child("DATE"), today.substr(0, 4) + today.substr(5, 2) + today.substr(8, 2));
    // Debits are negative and credits positive, so a balanced voucher adds up to zero.
    int64_t sum = 0;
    for (auto* e : vch->all("ALLLEDGERENTRIES.LIST")) {
      EXPECT_TRUE(ledgers.count(e->child("LEDGERNAME"))) << "no master for " << e->child("LEDGERNAME");
      int64_t a = paiseOf(e->child("AMOUNT"));
      EXPECT_EQ(e->child("ISDEEMEDPOSITIVE"), a < 0 ? "Yes" : "No");
      sum += a;
    }
    EXPECT_EQ(sum, 0) << "voucher " << vch->attrs.at("REMOTEID") << " does not balance";
  }
  EXPECT_EQ(types["Sales"], 1);
  EXPECT_EQ(types["Receipt"], 1);

  // A range of other days holds none of today's vouchers.
  auto earlier = parsed(file("part=vouchers&from=2020-04-01&to=2020-04-30").raw);
  ASSERT_TRUE(earlier);
  EXPECT_TRUE(earlier->all("VOUCHER").empty());
}

// Money borrowed comes in as a receipt and each EMI goes out as a payment, on ledgers under Tally's
// own groups, so the bank in Tally agrees with the books.
TEST_F(Tally, ALoanAndItsEmiTravelAsAReceiptAndAPaymentOnTheirOwnLedgers) {
  auto loan = cloud->post("/loans", {{"lenderName", "Tally Bank"}, {"loanType", "TERM"}, {"principalPaise", 5000000}, {"annualRateBps", 1200},
                                     {"tenureMonths", 12}, {"startDate", "2025-05-05"}, {"bankAccountId", "ba_ganesh_hdfc"}}, owner);
  ASSERT_EQ(loan.status, 201) << loan.raw;
  // The EMI splits into interest and principal: 12% a year is 1% a month, so 5000000 owes 50000,
  // and 444244 - 50000 = 394244 repays the loan.
  auto emi = cloud->post("/loans/" + loan.data()["id"].get<std::string>() + "/payments",
                         {{"amountPaise", 444244}, {"paymentDate", "2025-05-20"}, {"idempotencyKey", "tally-emi"}, {"bankAccountId", "ba_ganesh_hdfc"}}, owner);
  ASSERT_EQ(emi.status, 201) << emi.raw;

  auto m = parsed(file("part=masters").raw);
  ASSERT_TRUE(m);
  std::map<std::string, std::string> parent;
  for (auto* l : m->all("LEDGER")) parent[l->attrs.at("NAME")] = l->child("PARENT");
  EXPECT_EQ(parent["Loans taken"], "Loans (Liability)");
  EXPECT_EQ(parent["Interest on loans"], "Indirect Expenses");

  auto v = parsed(file("part=vouchers&from=2025-05-01&to=2025-05-31").raw);
  ASSERT_TRUE(v);
  std::map<std::string, std::map<std::string, int64_t>> byType;  // type -> ledger -> amount
  for (auto* vch : v->all("VOUCHER")) {
    // Keeps only vouchers whose narration names the lender; others in that month would upset the
    // sums.
    if (vch->child("NARRATION").find("Tally Bank") == std::string::npos) continue;
    for (auto* e : vch->all("ALLLEDGERENTRIES.LIST")) byType[vch->attrs.at("VCHTYPE")][e->child("LEDGERNAME")] += paiseOf(e->child("AMOUNT"));
  }
  // Whole maps are compared, so an unexpected extra ledger fails the test too.
  EXPECT_EQ(byType["Receipt"], (std::map<std::string, int64_t>{{"Bank", -5000000}, {"Loans taken", 5000000}}));
  EXPECT_EQ(byType["Payment"], (std::map<std::string, int64_t>{{"Bank", 444244}, {"Loans taken", -394244}, {"Interest on loans", -50000}}));
}

TEST_F(Tally, RefusesWhatItCannotAnswerAndMembersWhoMayNotExportTheBooks) {
  EXPECT_EQ(file("part=masters", staff).status, 403);
  EXPECT_EQ(file("part=everything").status, 400);
  EXPECT_EQ(file("part=vouchers&from=2026-05-01&to=2026-04-01").status, 400);
  // %20 is an encoded space, so the server is asked for "1 April", which is no YYYY-MM-DD day.
  EXPECT_EQ(file("part=vouchers&from=1%20April").status, 400);
  // Sent with no token at all, hence 401, where the staff token above gets 403.
  EXPECT_EQ(cloud->call("GET", "/accounting/tally-export?part=masters").status, 401);
}
