// A bill's printed pages drawn from its own record: the PDF read back with poppler's pdftotext holds
// every line, the buyer's GSTIN, the tax heads and the total; pictures come at the asked width, one
// per page and copy; the amount in words counts in lakhs and crores.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "paper.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// The text poppler finds in a PDF, read through a file of this test's own.
std::string pdfToText(const std::string& pdf) {
  // The process id in the directory name keeps test processes that run at the same time from
  // overwriting or deleting each other's file. Within one process each call makes the directory
  // afresh and removes it at the end.
  auto dir = std::filesystem::temp_directory_path() / ("paper-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "doc.pdf";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file. A named stream still open at popen could leave pdftotext reading a cut-off PDF.
  std::ofstream(file, std::ios::binary) << pdf;
  // The lone dash sends the text to standard output, where popen reads it. Standard error is
  // joined to it, so a complaint from the tool shows up in the text that failing checks print.
  std::string cmd = "pdftotext -layout '" + file.string() + "' - 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  std::filesystem::remove_all(dir);
  return out;
}

// Gives the body only for a 200. A refused connection, a timeout or another status all give an
// empty string, so a failed fetch shows up in the caller's next check and not here.
std::string rawGet(const std::string& path, const std::string& token, int port) {
  httplib::Client cli("127.0.0.1", port);
  cli.set_read_timeout(20, 0);
  auto r = cli.Get(("/api/v1" + path).c_str(), {{"Authorization", "Bearer " + token}});
  return r && r->status == 200 ? r->body : std::string();
}

class PaperCloud : public Devcloud {
 protected:
  static int port() { return cloud->app().port(); }

  // A bill to a registered buyer with a line discount, a bill discount and freight.
  static json issuedBill(json lines) {
    // Amounts are in paise: 25.00 rupees off the whole bill and 120.00 of freight at 18 %. The
    // outer braces of additionalCharges make it an array holding one object; with one pair fewer
    // it would be the object itself.
    json d = {{"contactId", "ct_mehta"}, {"lines", lines}, {"billDiscountPaise", 2500},
              {"additionalCharges", {{{"name", "Freight"}, {"sacCode", "996791"}, {"amountPaise", 12000}, {"gstRateBps", 1800}}}}};
    // The first call makes a draft and the second issues it; the tests read the invoice number and
    // totals from the issued record. EXPECT is used because gtest's ASSERT macros cannot stand in
    // a function that returns a value.
    auto made = cloud->post("/invoices", d, owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    auto issued = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), owner);
    EXPECT_EQ(issued.status, 200) << issued.raw;
    return issued.data();
  }
};

}  // namespace

TEST(Paper, AmountInWords) {
  // Keys are paise, so 94090 is 940 rupees and 90 paise, and 1234567801 is 1,23,45,678 rupees and
  // 1 paisa. Below one rupee the word Rupees drops out, yet zero keeps it. The largest case is
  // 10^12 rupees, a lakh of crores, where the two units are said together.
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "Rupees Zero Only"},
      {5, "Five Paise Only"},
      {123600, "Rupees One Thousand Two Hundred Thirty Six Only"},
      {94090, "Rupees Nine Hundred Forty and Ninety Paise Only"},
      {10000000, "Rupees One Lakh Only"},
      {1234567801, "Rupees One Crore Twenty Three Lakh Forty Five Thousand Six Hundred Seventy Eight and One Paise Only"},
      {100000000000000, "Rupees One Lakh Crore Only"},
      {-1500, "Minus Rupees Fifteen Only"},
  };
  for (auto& [paise, words] : cases) EXPECT_EQ(paper::amountInWords(paise), words) << paise;
}

TEST_F(PaperCloud, TheBillsPdfHoldsEveryLineTheBuyersGstinTheHeadsAndTheTotal) {
  // One line of each kind: 1000 basis points is 10 % off the sugar, the tea has a flat 5.00 rupees
  // off, and the soap has no discount of its own.
  auto bill = issuedBill({{{"productId", "pr_sugar"}, {"quantity", "2"}, {"discountBps", 1000}},
                          {{"productId", "pr_tea"}, {"quantity", "1"}, {"discountPaise", 500}},
                          {{"productId", "pr_soap"}, {"quantity", "4"}}});
  std::string id = bill["id"];
  auto pdf = rawGet("/billing-deliveries/documents/INVOICE/" + id + "/pdf?printFormat=A4", owner, port());
  // A failed fetch gives an empty body and stops the test here, before pdftotext is run on
  // nothing.
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  auto text = pdfToText(pdf);
  ASSERT_FALSE(text.empty()) << "pdftotext gave nothing (poppler-utils is installed by scripts/setup.sh)";
  // Freight and 996791 come from the charge that issuedBill adds, so they prove that charges are
  // printed as well as product lines.
  for (auto name : {"Sugar (loose)", "Assam tea 250 g", "Bathing soap 100 g", "Freight", "1701", "0902", "3401", "996791",
                    "24ABCPM4821E1Z4", "Mehta Caterers", "4, Gopi Park", "TAX INVOICE", "CGST", "SGST", "Amount in words"})
    EXPECT_NE(text.find(name), std::string::npos) << name << " missing from:\n" << text;
  // The expected figures are taken from the issued bill's own JSON, so the page is held to the
  // record and not to amounts fixed here. They pass through the same paper helpers, so these
  // checks show that the figures reached the page; the wording is tested by AmountInWords.
  EXPECT_NE(text.find(bill["invoiceNumber"].get<std::string>()), std::string::npos);
  EXPECT_NE(text.find(paper::moneyText(bill["totalPaise"])), std::string::npos) << text;
  EXPECT_NE(text.find(paper::moneyText(bill["cgstPaise"])), std::string::npos) << text;
  EXPECT_NE(text.find(paper::amountInWords(bill["totalPaise"])), std::string::npos) << text;
}

TEST_F(PaperCloud, ABillOfManyLinesRunsOnToMorePagesAndKeepsThemAll) {
  json lines = json::array();
  // Odd indexes are tea and even ones soap, which makes 35 of each. The quantities run from 1 to
  // 70, so no two lines are alike.
  for (int i = 0; i < 70; ++i) lines.push_back({{"productId", i % 2 ? "pr_tea" : "pr_soap"}, {"quantity", std::to_string(i + 1)}});
  auto bill = issuedBill(lines);
  auto text = pdfToText(rawGet("/billing-deliveries/documents/INVOICE/" + bill["id"].get<std::string>() + "/pdf?printFormat=A5", owner, port()));
  // The number of pages is left open, so a change of layout that moves the page breaks does not
  // fail the test.
  EXPECT_NE(text.find("Page 1 of"), std::string::npos);
  size_t found = 0;
  // Each search starts one character past the last hit, so an occurrence is counted once. Exactly
  // 35 means that no tea line was lost at a page break and none was printed twice.
  for (size_t at = text.find("Assam tea"); at != std::string::npos; at = text.find("Assam tea", at + 1)) ++found;
  EXPECT_EQ(found, 35u);
  EXPECT_NE(text.find(paper::moneyText(bill["totalPaise"])), std::string::npos);
}

TEST_F(PaperCloud, PagesComeAsPicturesOfEachCopyAtTheAskedWidth) {
  std::string id = issuedBill({{{"productId", "pr_tea"}, {"quantity", "1"}}})["id"];
  // A sheet's picture keeps the paper's shape; a roll's is as long as the bill.
  struct Case { std::string query; size_t pages; int width; double tall; };
  // The last number is height divided by width: A4 at 1240 wide should be about 1754 high (1240 ×
  // 297 / 210). Zero marks a roll, whose height depends on its content. The cases without a width
  // in the query pin the widths used when none is asked for, 1748 and 768.
  const std::vector<Case> cases = {
      {"printFormat=A4&copies=ORIGINAL,DUPLICATE,TRIPLICATE&width=1240", 3, 1240, 297.0 / 210},
      {"printFormat=A5", 1, 1748, 210.0 / 148},
      {"printFormat=THERMAL_80&width=576", 1, 576, 0},
      {"printFormat=THERMAL_58", 1, 768, 0},
  };
  for (auto& k : cases) {
    auto r = cloud->call("GET", "/billing-deliveries/documents/INVOICE/" + id + "/pages?" + k.query, "", owner);
    ASSERT_EQ(r.status, 200) << k.query << ": " << r.raw.substr(0, 300);
    auto pages = r.data()["pages"];
    ASSERT_EQ(pages.size(), k.pages) << k.query;
    EXPECT_EQ(r.data()["pageCount"], k.pages);
    for (auto& p : pages) {
      EXPECT_EQ(p["width"], k.width) << k.query;
      // A search with rfind from position 0 can only match at the very start, so this is a prefix
      // test that does not scan the whole image.
      EXPECT_EQ(p["image"].get<std::string>().rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u) << k.query;
    }
    if (k.tall > 0) {
      // Two pixels of slack allow for rounding, as the exact height is rarely a whole number.
      EXPECT_NEAR(pages[0]["height"].get<double>(), k.width * k.tall, 2) << k.query;
    } else {
      EXPECT_GT(pages[0]["height"].get<int>(), k.width) << k.query;
    }
  }
  // The PDF route takes the same copies list; each copy asked for must carry its own caption.
  auto copies = pdfToText(rawGet("/billing-deliveries/documents/INVOICE/" + id + "/pdf?printFormat=A4&copies=ORIGINAL,DUPLICATE", owner, port()));
  EXPECT_NE(copies.find("Original for recipient"), std::string::npos);
  EXPECT_NE(copies.find("Duplicate for transporter"), std::string::npos);
}

TEST_F(PaperCloud, NamesPrintAsTypedAndAReceiptPrintsItsOwnFigures) {
  // The angle brackets and ampersand have a meaning in markup. They must come out on paper as
  // typed, neither swallowed as a tag nor shown as an entity.
  auto party = cloud->post("/contacts", {{"displayName", "Patel <Bros> & Sons"}, {"type", "CUSTOMER"}, {"stateCode", "24"}}, owner);
  ASSERT_EQ(party.status, 201) << party.raw;
  auto made = cloud->post("/invoices", {{"contactId", party.data()["id"]}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "2"}}}}}, owner);
  std::string bill = made.data()["id"];
  auto issued = cloud->post("/invoices/" + bill + "/issue", json::object(), owner);
  ASSERT_EQ(issued.status, 200);
  auto text = pdfToText(rawGet("/billing-deliveries/documents/INVOICE/" + bill + "/pdf?printFormat=THERMAL_80", owner, port()));
  EXPECT_NE(text.find("Patel <Bros> & Sons"), std::string::npos) << text;

  auto pay = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", 15000}, {"contactId", party.data()["id"]}, {"reference", "UPI-88120"}}, owner);
  ASSERT_EQ(pay.status, 201) << pay.raw;
  std::string pid = pay.data()["id"];
  // The payment is allocated before its receipt is made, because the last check expects the
  // receipt to name the bill it went against.
  ASSERT_EQ(cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", bill}, {"amountPaise", 15000}}}}}, owner).status, 200);
  auto receipt = cloud->post("/payments/" + pid + "/receipt", json::object(), owner);
  ASSERT_LT(receipt.status, 300) << receipt.raw;
  auto r = pdfToText(rawGet("/payments/receipts/" + receipt.data()["id"].get<std::string>() + "/pdf?printFormat=A5", owner, port()));
  // The 15000 paise must appear both in words and in figures. The rupee sign has to be readable as
  // a character in the PDF's text, not merely drawn.
  for (auto want : {"PAYMENT RECEIPT", "UPI-88120", "Rupees One Hundred Fifty Only", "₹150.00"})
    EXPECT_NE(r.find(want), std::string::npos) << want << " missing from:\n" << r;
  EXPECT_NE(r.find(issued.data()["invoiceNumber"].get<std::string>()), std::string::npos) << r;
}
