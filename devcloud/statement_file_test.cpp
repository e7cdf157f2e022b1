// Reading statement files without a server: each bank's layout recognised by its titles below a
// preamble, dates in each order and written each way, amounts with Indian grouping and Dr / Cr
// marks, CSV quoting and encodings, and the first sheet of an Excel workbook.
#include "statement_file.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace dc::statement;
using json = nlohmann::json;

namespace {

// Every line gets a newline, the last one too, so a line's place in the vector is its row index
// after readCsv. A cell that holds a comma must bring its own quotes.
std::string csv(const std::vector<std::string>& lines) {
  std::string out;
  for (auto& l : lines) out += l + "\n";
  return out;
}

// One sample file and what must be found in it. headerRow is a zero-based row index that counts
// preamble and blank lines: the HDFC titles come after two lines of text and an empty one, so they
// are row 3. oneAmountColumn is true where a single amount is given its side by a Dr / Cr column,
// instead of by separate withdrawal and deposit columns.
struct BankCase {
  const char* name;
  std::vector<std::string> lines;  // preamble, titles, then a withdrawal of 1,500.00 and a deposit of 1,23,456.50
  const char* bank;                // "" = no known layout
  int headerRow;
  bool oneAmountColumn;
};

TEST(StatementFile, EachBanksLayoutIsRecognisedByItsTitlesAndItsLinesRead) {
  // The samples differ in what the reader must step over: a row of asterisks under the HDFC
  // titles, 0.00 in ICICI's unused amount column, and a second "Dr / Cr" title in Kotak's that
  // belongs to the balance.
  const std::vector<BankCase> cases = {
      {"HDFC",
       {"HDFC BANK Ltd.", "Account No :,50200012345678", "", "Date,Narration,Chq./Ref.No.,Value Dt,Withdrawal Amt.,Deposit Amt.,Closing Balance",
        "********,********,********,********,********,********,********", "03/04/26,ATM WDL,000451,03/04/26,\"1,500.00\",,\"98,500.00\"",
        "14/04/26,\"NEFT CR, MEHTA\",N104,14/04/26,,\"1,23,456.50\",\"2,21,956.50\""},
       "HDFC Bank", 3, false},
      {"SBI",
       {"Account Name :,SHREE GANESH KIRANA", "Txn Date,Value Date,Description,Ref No./Cheque No.,Debit,Credit,Balance",
        "3 Apr 2026,3 Apr 2026,TO TRANSFER,TRF1,1500.00,,98500.00", "14 Apr 2026,14 Apr 2026,BY CLEARING,CLG2,,123456.50,221956.50"},
       "State Bank of India", 1, false},
      {"ICICI",
       {"S No.,Value Date,Transaction Date,Cheque Number,Transaction Remarks,Withdrawal Amount (INR ),Deposit Amount (INR ),Balance (INR )",
        "1,03/04/2026,03/04/2026,,UPI/OUT,\"1,500.00\",0.00,\"98,500.00\"", "2,14/04/2026,14/04/2026,55,NEFT IN,0.00,\"1,23,456.50\",\"2,21,956.50\""},
       "ICICI Bank", 0, false},
      {"Axis (DR and CR)",
       {"Tran Date,CHQNO,PARTICULARS,DR,CR,BAL,SOL", "03-04-2026,,ATM-CASH,1500.00,,98500.00,123", "14-04-2026,,NEFT/MEHTA,,123456.50,221956.50,123"},
       "Axis Bank", 0, false},
      {"Axis (Dr/Cr)",
       {"Tran Date,Value Date,Particulars,Chq No,Amount(INR),DR/CR,Balance(INR),Branch Name",
        "03-04-2026,03-04-2026,ATM-CASH,,1500.00,DR,98500.00,Anand", "14-04-2026,14-04-2026,NEFT/MEHTA,,123456.50,CR,221956.50,Anand"},
       "Axis Bank", 0, true},
      {"Kotak",
       {"Sl. No.,Transaction Date,Value Date,Description,Chq / Ref No.,Amount,Dr / Cr,Balance,Dr / Cr",
        "1,03-04-2026,03-04-2026,ATM,R1,\"1,500.00\",DR,\"98,500.00\",CR", "2,14-04-2026,14-04-2026,NEFT IN,R2,\"1,23,456.50\",CR,\"2,21,956.50\",CR"},
       "Kotak Mahindra Bank", 0, true},
      {"another bank", {"When,What,Out,In", "03/04/2026,ATM,1500.00,", "14/04/2026,NEFT,,123456.50"}, "", 0, false},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto rows = readCsv(csv(k.lines));
    int header = findHeaderRow(rows);
    // An ASSERT, because detectLayout below is handed this index and the later checks would mean
    // nothing with a wrong one.
    ASSERT_EQ(header, k.headerRow);
    auto layout = detectLayout(rows, header);
    // The titles "When,What,Out,In" are still found as a header row, but they match no bank.
    // Without a layout there is no mapping to read lines with, so the case ends here.
    if (std::string(k.bank).empty()) {
      EXPECT_FALSE(layout);
      continue;
    }
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->bank, k.bank);
    EXPECT_EQ(layout->mapping.amount.has_value(), k.oneAmountColumn);
    // 03/04 alone could be either order, but the second line's 14 cannot be a month, so day first
    // is the only numeric order that fits both lines.
    EXPECT_EQ(layout->mapping.dateFormat, "DMY");
    auto read = readLines(rows, layout->mapping);
    // The streamed message is evaluated only when the assertion fails, so std::get<std::string>
    // does not throw on a successful read.
    ASSERT_TRUE(std::holds_alternative<Lines>(read)) << std::get<std::string>(read);
    auto& lines = std::get<Lines>(read).lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].day, "2026-04-03");
    // Money is held in paise: 1,500.00 becomes 150000 and 1,23,456.50 becomes 12345650. The other
    // side of each line must be 0, whether its cell was empty, held 0.00 or did not exist.
    EXPECT_EQ(lines[0].debit, 150000);
    EXPECT_EQ(lines[0].credit, 0);
    EXPECT_EQ(lines[0].balance, 9850000);
    EXPECT_EQ(lines[1].day, "2026-04-14");
    EXPECT_EQ(lines[1].credit, 12345650);
    EXPECT_EQ(lines[1].debit, 0);
    EXPECT_FALSE(lines[1].narration.empty());
  }
}

// A recognised layout takes the order its own dates are written in.
TEST(StatementFile, ADetectedLayoutReadsItsDateOrderFromTheDates) {
  struct Case { const char* first; const char* second; const char* order; };
  // 04/14 can only be month first and 14/04 only day first, while a leading four-digit year gives
  // YMD. In the last pair, 04/03 and 05/03 fit both orders, and the tie goes to DMY.
  for (auto& k : std::vector<Case>{{"04/03/2026", "04/14/2026", "MDY"}, {"04/03/2026", "14/04/2026", "DMY"},
                                   {"2026-04-03", "2026-04-14", "YMD"}, {"04/03/2026", "05/03/2026", "DMY"}}) {
    // Value Date is left empty in both rows, so the order has to come from the Txn Date cells.
    auto rows = readCsv(csv({"Txn Date,Value Date,Description,Ref No./Cheque No.,Debit,Credit,Balance",
                             std::string(k.first) + ",,A,R1,5.00,,", std::string(k.second) + ",,B,R2,,7.00,"}));
    auto layout = detectLayout(rows, findHeaderRow(rows));
    ASSERT_TRUE(layout) << k.second;
    EXPECT_EQ(layout->mapping.dateFormat, k.order) << k.second;
  }
}

TEST(StatementFile, DatesReadInTheChosenOrderAndEveryWayTheyAreWritten) {
  // A null day means the cell must be refused.
  struct Case { const char* cell; const char* order; const char* day; };
  // The order settles only what the cell leaves open. 03/04/2026 is 3 April under DMY and 4 March
  // under MDY, but a leading four-digit year or a month written as a word reads the same under any
  // order listed here. Two-digit years fall in the 2000s and a time after the date is dropped.
  // Days the calendar lacks are refused, such as 29 February 2025, and so are a date without a
  // year and a bare number such as 45383.
  const std::vector<Case> cases = {
      {"03/04/2026", "DMY", "2026-04-03"}, {"03/04/2026", "MDY", "2026-03-04"}, {"2026/04/03", "MDY", "2026-04-03"},
      {"26.04.03", "YMD", "2026-04-03"},   {"03-04-26", "DMY", "2026-04-03"},   {"03.04.2026", "DMY", "2026-04-03"},
      {"03-Apr-2026", "MDY", "2026-04-03"}, {"Apr 3, 2026", "DMY", "2026-04-03"}, {"3 April 26", "YMD", "2026-04-03"},
      {"2026-Apr-03", "DMY", "2026-04-03"}, {"03 Sept 2026", "DMY", "2026-09-03"}, {"03/04/2026 10:15:22", "DMY", "2026-04-03"},
      {"2026-04-03T10:15:00", "DMY", "2026-04-03"}, {"29/02/2024", "DMY", "2024-02-29"},
      {"29/02/2025", "DMY", nullptr},      {"31/04/2026", "DMY", nullptr},      {"13/04/2026", "MDY", nullptr},
      {"04/13/2026", "DMY", nullptr},      {"2026-13-01", "DMY", nullptr},      {"03/04", "DMY", nullptr},
      {"Opening balance", "DMY", nullptr}, {"45383", "DMY", nullptr}};
  for (auto& k : cases) {
    auto d = readDate(k.cell, k.order);
    // value_or turns a missing date into a plain mismatch instead of a read of an empty optional.
    // In the other branch *d is reached only after the expectation failed, when d does hold a
    // date.
    if (k.day) EXPECT_EQ(d.value_or("none"), k.day) << k.cell << " " << k.order;
    else EXPECT_FALSE(d) << k.cell << " " << k.order << " read as " << *d;
  }
}

TEST(StatementFile, AmountsTakeIndianGroupingMarksAndSignsButNotLetters) {
  // paise is the size of the amount without its sign. sign is -1 for money out (Dr, a minus on
  // either side, brackets), 1 for money in (Cr) and 0 when the cell does not say. empty marks a
  // cell that reads well but holds no amount.
  struct Case { const char* cell; bool read; bool empty; int64_t paise; int sign; };
  // A single decimal counts as tenths, so 1,000.5 is 100050 paise, while the three decimals of
  // 1.234 are refused rather than rounded. Commas are accepted in Indian and in Western grouping,
  // and a lone dash counts as an empty cell. Fourteen digits before the point are too many.
  const std::vector<Case> cases = {
      {"1,23,456.50", true, false, 12345650, 0}, {"123,456.50", true, false, 12345650, 0}, {"1500", true, false, 150000, 0},
      {"1,000.5", true, false, 100050, 0},       {"1,500.00 Dr", true, false, 150000, -1}, {"Cr 250.00", true, false, 25000, 1},
      {"12,000.00CR", true, false, 1200000, 1},  {"(118.00)", true, false, 11800, -1},     {"-118", true, false, 11800, -1},
      {"118.00-", true, false, 11800, -1},       {"\xe2\x82\xb9 5,000.00", true, false, 500000, 0}, {"INR 5,000", true, false, 500000, 0},
      {"Rs. 42", true, false, 4200, 0},          {"", true, true, 0, 0},                   {"-", true, true, 0, 0},
      {"12a0.00", false, false, 0, 0},           {"1.234", false, false, 0, 0},            {"1.2.3", false, false, 0, 0},
      {"five", false, false, 0, 0},              {"12345678901234.00", false, false, 0, 0}};
  for (auto& k : cases) {
    auto a = readAmount(k.cell);
    ASSERT_EQ(a.has_value(), k.read) << k.cell;
    // A refused cell has no fields to compare, and reading them through an empty optional would be
    // undefined.
    if (!a) continue;
    EXPECT_EQ(a->empty, k.empty) << k.cell;
    EXPECT_EQ(a->paise, k.paise) << k.cell;
    EXPECT_EQ(a->sign, k.sign) << k.cell;
  }
}

TEST(StatementFile, CsvCellsKeepQuotedSeparatorsAndFilesOfAnyEncodingRead) {
  // One input holds the hard cases: a separator inside quotes, doubled quotes that stand for one,
  // CRLF and LF endings, a blank line, a line break inside quotes, and ="0012", whose wrapping is
  // removed while its leading zeros stay.
  auto rows = readCsv("a,\"b, c\",\"d \"\"q\"\"\"\r\n\r\n=\"0012\",x\r\n\"two\nlines\",y\n");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"a", "b, c", "d \"q\""}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{""})) << "a blank row keeps its place";
  EXPECT_EQ(rows[2], (std::vector<std::string>{"0012", "x"}));
  EXPECT_EQ(rows[3][0], "two\nlines");
  // The separator is taken from the file itself. With semicolons, the commas in "A, B" and "12,50"
  // are ordinary text and must not split the cells.
  EXPECT_EQ(readCsv("Date;Narration;Amount\n03/04/2026;A, B;12,50\n")[1],
            (std::vector<std::string>{"03/04/2026", "A, B", "12,50"}));
  EXPECT_EQ(readCsv("Date\tNarration\tAmount\n03/04/2026\tA\t5\n")[1].size(), 3u);
  // The byte order mark must go, or the first title would not equal "Date". The literal is in two
  // pieces because D and a are hex digits and would otherwise be read as part of the \xBF escape.
  EXPECT_EQ(readCsv("\xEF\xBB\xBF" "Date,Narration\n")[0][0], "Date");
  std::string utf16 = "\xFF\xFE";
  // Writes each unit low byte first, as the FF FE mark announces. The accented letter U+00E9 goes
  // in as E9 00 and must come out as the UTF-8 pair C3 A9.
  for (uint16_t u : std::u16string(u"Date,Caf\u00e9\n")) { utf16.push_back(static_cast<char>(u & 0xFF)); utf16.push_back(static_cast<char>(u >> 8)); }
  EXPECT_EQ(readCsv(utf16)[0], (std::vector<std::string>{"Date", "Caf\xC3\xA9"}));
  EXPECT_EQ(readCsv("Date,Caf\xE9\n")[0][1], "Caf\xC3\xA9") << "Latin-1 becomes UTF-8";
}

TEST(StatementFile, AMappingIsCheckedAgainstTheFileAndBadRowsAreNamed) {
  // Seven rows: the titles, a good line with its wrapped narration, a second good line, one with
  // the unknown mark X and its wrapped narration, and one with an amount of 0.
  auto rows = readCsv(csv({"Date,Narration,Amount,Type,Balance", "03/04/2026,A,-118.00,,1000", ",run on,,,", "04/04/2026,B,250.00,,1250",
                           "05/04/2026,C,99,X,1349", ",wrapped on,,,", "06/04/2026,D,0,,1349"}));
  // Builds a mapping from a complete set of choices with a few replaced by the patch. Columns and
  // headerRow count from 0, and null leaves a column unassigned.
  auto map = [&](json j) {
    json base = {{"headerRow", 0}, {"date", 0}, {"narration", 1}, {"debit", nullptr}, {"credit", nullptr}, {"amount", 2},
                 {"drCr", 3}, {"reference", nullptr}, {"balance", 4}, {"dateFormat", "DMY"}};
    base.update(j);
    return mappingOf(base, rows);
  };
  // says is a fragment to look for in the refusal. Messages count columns from 1, so the patch to
  // column 9 is reported as "Column 10"; this file has only five columns and seven rows.
  struct Refused { json patch; const char* says; };
  for (auto& k : std::vector<Refused>{{{{"date", -1}}, "Pick the Date column."},
                                      {{{"amount", nullptr}}, "Pick the Withdrawal / Deposit columns, or the one Amount column."},
                                      {{{"debit", 2}}, "not both"},
                                      {{{"balance", 9}}, "Column 10"},
                                      {{{"headerRow", 40}}, "past the end"},
                                      {{{"dateFormat", "DDMMYY"}}, "DMY, MDY or YMD"}}) {
    auto m = map(k.patch);
    ASSERT_TRUE(std::holds_alternative<std::string>(m)) << k.patch.dump();
    EXPECT_NE(std::get<std::string>(m).find(k.says), std::string::npos) << std::get<std::string>(m);
  }
  // std::get throws if the mapping or the read was refused, which fails the test at once.
  auto m = std::get<Mapping>(map(json::object()));
  auto read = std::get<Lines>(readLines(rows, m));
  ASSERT_EQ(read.lines.size(), 2u);
  EXPECT_EQ(read.lines[0].debit, 11800) << "a negative amount is money out";
  EXPECT_EQ(read.lines[0].narration, "A run on") << "the bank wrapped its narration";
  EXPECT_EQ(read.lines[1].credit, 25000);
  EXPECT_EQ(read.lines[1].narration, "B") << "a row without date or money is not a narration of a row left out";
  // The three are the line marked X, the wrapped text after it and the line of 0. Only the first
  // is also an error; "run on" is not counted, as it was joined to line A.
  EXPECT_EQ(read.skipped, 3);
  ASSERT_EQ(read.errors.size(), 1u);
  // Error rows count from 1 with the titles included: the line marked X is at index 4, so it is
  // row 5.
  EXPECT_EQ(read.errors[0].row, 5);

  // Returns the refusal, or an empty string when the file was read. The row under test follows the
  // titles and one good line, so messages call it row 3.
  auto bad = [&](const std::string& dataRow, const char* order) {
    auto r = readCsv(csv({"Date,Narration,Amount", "03/04/2026,A,1.00", dataRow}));
    Mapping mm;
    mm.date = 0; mm.narration = 1; mm.amount = 2; mm.dateFormat = order;
    auto out = readLines(r, mm);
    return std::holds_alternative<std::string>(out) ? std::get<std::string>(out) : std::string();
  };
  // The first line's 03/04/2026 is also valid month first, so the refusal must name the row whose
  // month would be 13.
  EXPECT_EQ(bad("13/04/2026,B,2.00", "MDY"), "Row 3: the date \"13/04/2026\" does not read as month / day / year. Check how dates are written in the file.");
  EXPECT_EQ(bad("04/04/2026,B,2O.00", "DMY"), "Row 3: the amount \"2O.00\" in \"Amount\" is not a number.");
  EXPECT_EQ(bad("Closing balance,,", "DMY"), "") << "text after the lines ends them";
}

TEST(StatementFile, NoTitlesNoHeaderRow) {
  // Dates and numbers alone are not titles. The result is -1 both here and for an empty file.
  EXPECT_EQ(findHeaderRow(readCsv(csv({"03/04/2026,100.00,200.00", "04/04/2026,5,6"}))), -1);
  EXPECT_EQ(findHeaderRow(readCsv("")), -1);
  EXPECT_TRUE(std::holds_alternative<std::string>(readFile("s.pdf", "%PDF-1.7 ...")));
  EXPECT_TRUE(std::holds_alternative<std::string>(readFile("s.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))));
  EXPECT_TRUE(std::holds_alternative<std::string>(readFile("s.xlsx", "PK\x03\x04 not really a zip")));
}

// A workbook as a spreadsheet program saves it: shared strings, a date style, numbers as numbers.
std::string workbook() {
  // The zip writer needs a path, so the workbook goes through a temporary file. The process id in
  // its name keeps test runs at the same time from overwriting each other's.
  auto path = std::filesystem::temp_directory_path() / ("statement-test-" + std::to_string(::getpid()) + ".xlsx");
  zipFile z = zipOpen64(path.c_str(), 0);
  // An ASSERT would not compile here, since it returns without a value and this function returns a
  // string. The lambda below returns nothing and can use it, but a failure there leaves only the
  // lambda.
  EXPECT_NE(z, nullptr);
  auto put = [&](const char* name, const std::string& body) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(z, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0), ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(z, body.data(), static_cast<unsigned>(body.size())), ZIP_OK);
    zipCloseFileInZip(z);
  };
  // The sheet can be found only by following rId7 through the relationships to
  // worksheets/first.xml; neither the id nor the file name gives its position.
  put("xl/workbook.xml", R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Statement" sheetId="1" r:id="rId7"/></sheets></workbook>)");
  put("xl/_rels/workbook.xml.rels", R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
    <Relationship Id="rId7" Type="worksheet" Target="worksheets/first.xml"/></Relationships>)");
  // Cells refer to these by position from 0, so 7 is the bank's name. Entry 5 is split into two
  // formatted runs that must be joined to "NEFT CR-MEHTA".
  put("xl/sharedStrings.xml", R"(<?xml version="1.0"?><sst><si><t>Date</t></si><si><t>Narration</t></si><si><t>Withdrawal Amt.</t></si>
    <si><t>Deposit Amt.</t></si><si><t>Closing Balance</t></si><si><r><t>NEFT CR-</t></r><r><t>MEHTA</t></r></si><si><t>Chq./Ref.No.</t></si>
    <si><t>HDFC BANK Ltd.</t></si></sst>)");
  // A cell's s is a position in cellXfs, not in cellStyleXfs. s="1" leads to format 164, a day /
  // month / year pattern, which is what makes the number a date; s="2" is a plain number.
  put("xl/styles.xml", R"(<?xml version="1.0"?><styleSheet><numFmts><numFmt numFmtId="164" formatCode="dd/mm/yyyy;@"/></numFmts>
    <cellStyleXfs><xf numFmtId="0"/></cellStyleXfs><cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="4"/></cellXfs></styleSheet>)");
  // Row 2 and some cells, such as D4 and C5, are simply absent, so cells must be placed by their r
  // references. Day 46115 is 2026-04-03 and 46121 is 2026-04-09. The text cells come in three
  // kinds: shared, inline and the result of a formula.
  put("xl/worksheets/first.xml", R"(<?xml version="1.0"?><worksheet><sheetData>
    <row r="1"><c r="A1" t="s"><v>7</v></c></row>
    <row r="3"><c r="A3" t="s"><v>0</v></c><c r="B3" t="s"><v>1</v></c><c r="C3" t="s"><v>6</v></c><c r="D3" t="s"><v>2</v></c>
      <c r="E3" t="s"><v>3</v></c><c r="F3" t="s"><v>4</v></c></row>
    <row r="4"><c r="A4" s="1"><v>46115</v></c><c r="B4" t="s"><v>5</v></c><c r="C4" t="inlineStr"><is><t>UTR88123</t></is></c>
      <c r="E4" s="2"><v>5000</v></c><c r="F4" s="2"><v>130000.10000000001</v></c></row>
    <row r="5"><c r="A5" s="1"><v>46121</v></c><c r="B5" t="str"><f>"SMS"</f><v>SMS CHARGES</v></c><c r="D5" s="2"><v>118.5</v></c>
      <c r="F5" s="2"><v>129881.6</v></c></row>
  </sheetData></worksheet>)");
  // Closing writes the zip's directory, so the file must not be read before this.
  zipClose(z, nullptr);
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::filesystem::remove(path);
  return bytes.str();
}

TEST(StatementFile, TheFirstSheetOfAnExcelWorkbookReadsLikeItsCsv) {
  auto read = readFile("statement.xlsx", workbook());
  ASSERT_TRUE(std::holds_alternative<Rows>(read)) << std::get<std::string>(read);
  auto& rows = std::get<Rows>(read);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0][0], "HDFC BANK Ltd.");
  EXPECT_EQ(rows[1], (std::vector<std::string>{""})) << "the empty second row keeps its place";
  int header = findHeaderRow(rows);
  ASSERT_EQ(header, 2);
  auto layout = detectLayout(rows, header);
  ASSERT_TRUE(layout);
  // This sheet has no "Value Dt" column, unlike the HDFC sample above, and must still be
  // recognised.
  EXPECT_EQ(layout->bank, "HDFC Bank");
  auto lines = std::get<Lines>(readLines(rows, layout->mapping)).lines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].day, "2026-04-03");
  EXPECT_EQ(lines[0].narration, "NEFT CR-MEHTA");
  EXPECT_EQ(lines[0].reference, "UTR88123");
  EXPECT_EQ(lines[0].credit, 500000);
  // The stored 130000.10000000001 carries a floating-point tail, which must round away to 13000010
  // paise instead of being refused for too many decimals.
  EXPECT_EQ(lines[0].balance, 13000010);
  EXPECT_EQ(lines[1].day, "2026-04-09");
  EXPECT_EQ(lines[1].narration, "SMS CHARGES");
  EXPECT_EQ(lines[1].debit, 11850);
}

}  // namespace
