// Scanned bills: refused until the shop agrees, rows of text become a line-by-line draft with the
// supplier's GSTIN (not the shop's own), tesseract's TSV becomes words, and a picture is read here.
#include <cstdio>
#include <cstdlib>

#include "docscan.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Each row becomes a single cell at x 0, and all rows share one page. The column borders are
// therefore lost, and the reader has to find HSN, quantity and rate from the words of the line
// alone.
json textPages(const std::vector<std::string>& rows) {
  json cells = json::array();
  for (auto& r : rows) cells.push_back({{"cells", {{{"x", 0}, {"text", r}}}}});
  return json::array({{{"rows", cells}}});
}

// The figures agree with each other: 4 x 1,250.00, 10 x 142.50 and 20 x 44 add up to 7,305.00, and
// 5% on that (365.25) gives 7,670.25. The test that expects no checks on the draft rests on this,
// so change a row and its totals together.
const std::vector<std::string> BILL = {
    "SHAH WHOLESALE TRADERS", "Grain Market, Nadiad", "GSTIN: 24AACFS7712J1Z6", "Buyer GSTIN 24AAKFG5310M1ZE",
    "Invoice No: SWT-1042 Date: 14/03/2026", "Item HSN Qty Rate GST% Amount",
    "Basmati Rice 25kg 1006 4 1,250.00 5 5,000.00", "Toor Dal 1713 10 142.50 5 1425.00", "Sugar 1701 20 44 5 880.00",
    "Taxable 7305.00", "Total 7670.25"};

Reply upload(Cloud& cloud, const std::string& token, const std::string& name, const std::string& type, const std::string& bytes) {
  httplib::Client cli("127.0.0.1", cloud.app().port());
  // The draft comes back in the same reply, so this wait has to cover the whole reading of the
  // picture.
  cli.set_read_timeout(60, 0);
  httplib::MultipartFormDataItems items = {{"file", bytes, name, type}};
  auto r = cli.Post("/api/v1/doc-scan/extract", {{"Authorization", "Bearer " + token}}, items);
  Reply out;
  // Without an answer the Reply keeps its default values, and the caller's status check is what
  // fails.
  if (!r) return out;
  out.status = r->status;
  out.raw = r->body;
  // With exceptions off, a body that is not JSON gives a discarded value instead of a throw; raw
  // still holds the text for the failure message.
  out.body = json::parse(r->body, nullptr, false);
  return out;
}

// One page of a JPEG picture as a PDF, laid out as the interface writes several pages.
std::string onePagePdf(const std::string& jpeg, int w, int h) {
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> at;
  // The offset is noted before the object is written, and the new count is its number, so the
  // first call writes object 1. The references below (2 0 R, 5 0 R) are fixed, so the order of
  // these calls must stay.
  auto obj = [&](const std::string& body) { at.push_back(out.size()); out += std::to_string(at.size()) + " 0 obj\n" + body + "\nendobj\n"; };
  obj("<< /Type /Catalog /Pages 2 0 R >>");
  obj("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  obj("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(w) + " " + std::to_string(h) +
      "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>");
  // An image is drawn in a unit square; this matrix stretches it to w by h, which is the whole
  // MediaBox.
  std::string draw = "q " + std::to_string(w) + " 0 0 " + std::to_string(h) + " 0 0 cm /Im0 Do Q";
  obj("<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream");
  obj("<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) +
      " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " + std::to_string(jpeg.size()) + " >>\nstream\n" + jpeg +
      "\nendstream");
  size_t xref = out.size();
  out += "xref\n0 6\n0000000000 65535 f \n";
  // Each entry must be exactly 20 bytes, the space before the newline included, because PDF
  // readers find entries by multiplying.
  for (auto o : at) { char b[32]; std::snprintf(b, sizeof b, "%010zu 00000 n \n", o); out += b; }
  out += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace

TEST_F(Devcloud, DocScanNeedsConsentAndReadsRowsIntoADraft) {
  auto refused = cloud->post("/doc-scan/extract-text", {{"sourceName", "bill.jpg"}, {"pages", textPages(BILL)}}, owner);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.code(), "AI_CONSENT_REQUIRED");
  // The single byte "x" is no picture, so a 403 here shows that consent is asked for before the
  // content matters.
  EXPECT_EQ(upload(*cloud, owner, "bill.png", "image/png", "x").status, 403);

  ASSERT_EQ(cloud->call("PUT", "/consent", R"({"purposeCode":"AI_PROCESSING","granted":true})", owner).status, 200);
  auto r = cloud->post("/doc-scan/extract-text", {{"sourceName", "bill.jpg"}, {"pages", textPages(BILL)}}, owner);
  ASSERT_EQ(r.status, 201) << r.raw;
  auto d = r.data()["draftV2"];
  EXPECT_EQ(d["version"], 2);
  EXPECT_EQ(d["supplier"]["gstin"], "24AACFS7712J1Z6");
  EXPECT_EQ(d["supplier"]["name"], "SHAH WHOLESALE TRADERS");
  EXPECT_EQ(d["invoiceNumber"], "SWT-1042");
  // 14/03/2026 is read day first.
  EXPECT_EQ(d["invoiceDate"], "2026-03-14");
  ASSERT_EQ(d["lines"].size(), 3u);
  EXPECT_EQ(d["lines"][0]["description"], "Basmati Rice 25kg");
  EXPECT_EQ(d["lines"][0]["hsnCode"], "1006");
  // Money is held in paise and rates in hundredths of a percent: 1,250.00 becomes 125000 and 5
  // becomes 500.
  EXPECT_EQ(d["lines"][0]["unitCostPaise"], 125000);
  EXPECT_EQ(d["lines"][0]["gstRateBps"], 500);
  EXPECT_EQ(d["lines"][2]["lineTotalPaise"], 88000);
  EXPECT_EQ(d["totals"]["taxablePaise"], 730500);
  EXPECT_EQ(d["totals"]["totalPaise"], 767025);
  EXPECT_TRUE(d["checks"].empty()) << d["checks"];

  auto id = r.data()["id"].get<std::string>();
  auto recent = cloud->call("GET", "/doc-scan/recent", "", owner).data()["data"];
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent[0]["draft"]["vendorName"], "SHAH WHOLESALE TRADERS");
  ASSERT_EQ(cloud->post("/doc-scan/" + id + "/discard", json::object(), owner).status, 200);
  // Discarding keeps the scan in the recent list and only empties its draft.
  EXPECT_TRUE(cloud->call("GET", "/doc-scan/recent", "", owner).data()["data"][0]["draft"].is_null());

  // Consent has been given by now, so this refusal is about the file type.
  EXPECT_EQ(upload(*cloud, owner, "notes.txt", "text/plain", "hello").status, 415);
}

// Seven rows of TSV leave three words. The heading, the level 4 row for a whole line, the word of
// width 0 and the blank one with confidence -1 must all drop out, so the second line keeps only
// "Dal".
TEST(DocScanReading, TsvWordsGroupedByLine) {
  std::string tsv =
      "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n"
      "4\t1\t1\t1\t1\t0\t10\t10\t200\t20\t-1\t\n"
      "5\t1\t1\t1\t1\t1\t10\t10\t50\t20\t96.5\tRice\n"
      "5\t1\t1\t1\t1\t2\t70\t10\t40\t20\t91\t120\n"
      "5\t1\t1\t1\t2\t1\t10\t40\t40\t20\t88\tDal\n"
      "5\t1\t1\t1\t2\t2\t60\t40\t0\t20\t88\tzero\n"
      "5\t1\t1\t1\t2\t3\t80\t40\t10\t20\t-1\t \n";
  auto lines = linesOfTsv(tsv);
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0].size(), 2u);
  EXPECT_EQ(lines[0][1].text, "120");
  EXPECT_EQ(lines[0][1].x, 70);
  EXPECT_DOUBLE_EQ(lines[0][0].confidence, 96.5);
  EXPECT_EQ(lines[1].size(), 1u);
}

TEST(DocScanReading, CommandsRunWithoutShellAndWithinTime) {
  // The semicolon and $(x) must come back untouched; a shell would have acted on them.
  EXPECT_EQ(runBounded({"printf", "%s", "a;b $(x)"}, 5000).value_or(""), "a;b $(x)");
  // Running out of time, a failing exit and an unknown program all give the same empty result.
  EXPECT_FALSE(runBounded({"sleep", "5"}, 200).has_value());
  EXPECT_FALSE(runBounded({"false"}, 2000).has_value());
  EXPECT_FALSE(runBounded({"no-such-command-here"}, 2000).has_value());
}

TEST_F(Devcloud, DocScanReadsAPictureWithTesseract) {
  if (!commandFound("tesseract") || !commandFound("convert")) {
    // On CI a missing tool fails the test, so it cannot go unnoticed there; elsewhere the test is
    // skipped.
    if (std::getenv("CI")) FAIL() << "tesseract and ImageMagick are needed (scripts/setup.sh installs them)";
    GTEST_SKIP() << "tesseract or ImageMagick is not installed";
  }
  std::string args;
  // The row's index comes from its address, so the loop must take references into BILL. Rows sit
  // 40 pixels apart, the eleventh at 440 of 520. The text passes through shell and draw quoting,
  // so BILL must hold no quotes, dollar signs or backticks.
  for (auto& r : BILL) args += " -draw \"text 20," + std::to_string(40 + 40 * (&r - &BILL[0])) + " '" + r + "'\"";
  std::string cmd = "convert -size 1100x520 xc:white -fill black -font DejaVu-Sans -pointsize 24" + args + " png:-";
  auto png = runBounded({"sh", "-c", cmd}, 20000);
  ASSERT_TRUE(png && !png->empty());
  // The last five characters, "png:-", are cut off so that the same drawing is written as a JPEG.
  auto jpeg = runBounded({"sh", "-c", cmd.substr(0, cmd.size() - 5) + " -quality 90 jpg:-"}, 20000);
  ASSERT_TRUE(jpeg && !jpeg->empty());
  ASSERT_EQ(cloud->call("PUT", "/consent", R"({"purposeCode":"AI_PROCESSING","granted":true})", owner).status, 200);
  auto r = upload(*cloud, owner, "bill.png", "image/png", *png);
  ASSERT_EQ(r.status, 201) << r.raw;
  auto d = r.data()["draftV2"];
  ASSERT_TRUE(d.is_object()) << r.raw;
  EXPECT_EQ(d["supplier"]["gstin"], "24AACFS7712J1Z6");
  EXPECT_EQ(d["lines"].size(), 3u) << d.dump();

  if (!commandFound("pdftoppm")) {
    if (std::getenv("CI")) FAIL() << "pdftoppm is needed (scripts/setup.sh installs poppler-utils)";
    return;
  }
  // The size must match the canvas given to convert above.
  auto fromPdf = upload(*cloud, owner, "bill.pdf", "application/pdf", onePagePdf(*jpeg, 1100, 520));
  ASSERT_EQ(fromPdf.status, 201) << fromPdf.raw;
  EXPECT_EQ(fromPdf.data()["draftV2"]["pages"], 1);
  EXPECT_EQ(fromPdf.data()["draftV2"]["lines"].size(), 3u) << fromPdf.raw;
}
