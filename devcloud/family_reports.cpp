// Report files: the interface sends a report table and gets it back as a CSV or PDF file, made
// here from the table alone (the stand-in keeps nothing of it).
#include <cstdio>
#include <string>

#include "server.h"

namespace dc {

namespace {

// Limits on one table, checked in tableOf before any output is built. kMaxText is compared with
// size(), so it counts bytes, and one letter outside ASCII takes two to four of them.
constexpr size_t kMaxColumns = 50;
constexpr size_t kMaxRows = 5000;
constexpr size_t kMaxText = 500;

// Tells csvCell whether a spreadsheet could read the text as a formula. "-12" and "-12.50" are let
// through as numbers, while "-5+3", "-" and "+5" count as formulas.
bool formulaStart(const std::string& s) {
  if (s.empty()) return false;
  char c = s[0];
  if (c != '=' && c != '+' && c != '-' && c != '@' && c != '\t' && c != '\r') return false;
  // A plain negative number stays a number.
  size_t i = 1, digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (c == '-' && digits > 0 && i == s.size()) return false;
  // Reading s[i] stays in range because the check above has already returned for a text that ends
  // after its digits.
  if (c == '-' && digits > 0 && s[i] == '.') {
    size_t j = i + 1, more = 0;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, ++more;
    if (more > 0 && j == s.size()) return false;
  }
  return true;
}

// Paise as rupees with two decimals and no grouping: 150000 gives "1500.00" and -5 gives "-0.05".
std::string plainRupees(int64_t paise) {
  bool neg = paise < 0;
  // Adding 1 before negating keeps the lowest int64_t from overflowing, as its positive twin does
  // not fit the type.
  uint64_t a = neg ? static_cast<uint64_t>(-(paise + 1)) + 1 : static_cast<uint64_t>(paise);
  char frac[4];
  std::snprintf(frac, sizeof frac, "%02u", static_cast<unsigned>(a % 100));
  return (neg ? "-" : "") + std::to_string(a / 100) + "." + frac;
}

std::string cellText(const json& v, bool money) {
  if (v.is_null()) return "";
  if (v.is_string()) return v.get<std::string>();
  // Only whole numbers are taken as paise. A text in a money column, such as a dash, stays as it
  // is, and a number with a fraction is printed undivided by the next line.
  if (money && v.is_number_integer()) return plainRupees(v.get<int64_t>());
  return v.dump();
}

std::string csvCell(std::string s) {
  // The test needs the raw text, so it comes before the quoting. The apostrophe makes a
  // spreadsheet take the cell as text.
  if (formulaStart(s)) s = "'" + s;
  std::string out = "\"";
  // Inside a quoted cell a quote is written twice, while commas and line breaks need no change.
  for (char ch : s) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

// A checked table: labels, money and every row have the same length, and the writers index money
// by cell position on the strength of that.
struct Table {
  std::string title, subtitle, note;
  std::vector<std::string> labels;
  std::vector<bool> money;
  std::vector<json> rows;  // the totals row last, when given
};

std::string optText(const json& body, const char* field) {
  // An absent field and a null both become "", which the writers take as no line at all. The
  // contains test comes first because a const json must not be indexed by a missing key.
  if (!body.contains(field) || body[field].is_null()) return "";
  if (!body[field].is_string() || body[field].get<std::string>().size() > kMaxText)
    throw ApiFail{400, std::string(field) + " must be a text of at most 500 characters", "BAD_INPUT", {{"field", field}}};
  return body[field].get<std::string>();
}

void checkRow(const json& row, size_t width, const char* field) {
  // The width check is what keeps money[i] in range in csvOf and addPdfLines.
  if (!row.is_array() || row.size() != width)
    throw ApiFail{400, std::string(field) + " must hold one cell per column", "BAD_INPUT", {{"field", field}}};
  for (auto& cell : row)
    if (!(cell.is_null() || cell.is_number() || (cell.is_string() && cell.get<std::string>().size() <= kMaxText)))
      throw ApiFail{400, "A cell must be a text, a number or empty", "BAD_INPUT", {{"field", field}}};
}

Table tableOf(const json& body) {
  Table t;
  t.title = trimmed(needString(body, "title", 200));
  t.subtitle = optText(body, "subtitle");
  t.note = optText(body, "note");
  // A missing list becomes null here and is refused by the array test, as with rows below. An
  // empty rows list is accepted and gives a table with only its headings.
  auto cols = body.value("columns", json());
  if (!cols.is_array() || cols.empty() || cols.size() > kMaxColumns)
    throw ApiFail{400, "columns must list 1 to 50 columns", "BAD_INPUT", {{"field", "columns"}}};
  for (auto& c : cols) {
    if (!c.is_object() || !c.value("label", json()).is_string())
      throw ApiFail{400, "Each column needs a label", "BAD_INPUT", {{"field", "columns"}}};
    t.labels.push_back(c["label"].get<std::string>());
    t.money.push_back(c.value("money", false) == true);
  }
  auto rows = body.value("rows", json());
  if (!rows.is_array() || rows.size() > kMaxRows)
    throw ApiFail{400, "rows must list at most 5000 rows", "BAD_INPUT", {{"field", "rows"}}};
  for (auto& r : rows) {
    checkRow(r, cols.size(), "rows");
    t.rows.push_back(r);
  }
  // Totals are added after the row limit is checked, so a full table may hold 5001 rows. Nothing
  // marks the last one as totals.
  if (body.contains("totals") && !body["totals"].is_null()) {
    checkRow(body["totals"], cols.size(), "totals");
    t.rows.push_back(body["totals"]);
  }
  return t;
}

// For spreadsheet programs: a byte-order mark, the title lines, the header, the rows, the note.
std::string csvOf(const Table& t, bool bom = true) {
  // The mark belongs only at the very start of a file, so reportTablesCsv asks for it on the first
  // table alone.
  std::string out = bom ? "\xEF\xBB\xBF" : "";
  auto line = [&out](const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + csvCell(cells[i]);
    out += "\r\n";
  };
  line({t.title});
  if (!t.subtitle.empty()) line({t.subtitle});
  line(t.labels);
  for (auto& r : t.rows) {
    std::vector<std::string> cells;
    for (size_t i = 0; i < r.size(); ++i) cells.push_back(cellText(r[i], t.money[i]));
    line(cells);
  }
  if (!t.note.empty()) line({t.note});
  return out;
}

}  // namespace

// PDF text strings take 7-bit characters here; anything else shows as "?".
std::string pdfText(const std::string& s) {
  std::string out;
  // Unsigned bytes are needed for the comparisons with 0x80 and above.
  for (unsigned char ch : s) {
    // Brackets and backslashes would end or alter a PDF string, so they are escaped. Of a UTF-8
    // letter only the lead byte yields "?", so a three-byte letter shows as one "?"; control
    // characters are dropped.
    if (ch == '(' || ch == ')' || ch == '\\') out += '\\', out += static_cast<char>(ch);
    else if (ch >= 0x20 && ch < 0x7F) out += static_cast<char>(ch);
    else if ((ch & 0xC0) != 0x80 && ch >= 0x80) out += '?';
  }
  return out;
}

namespace {

// Appends without clearing, so several tables can share one list of lines.
void addPdfLines(const Table& t, std::vector<std::string>& lines) {
  lines.push_back(t.title);
  if (!t.subtitle.empty()) lines.push_back(t.subtitle);
  std::string head;
  for (size_t i = 0; i < t.labels.size(); ++i) head += (i ? " | " : "") + t.labels[i];
  lines.push_back(head);
  for (auto& r : t.rows) {
    std::string l;
    for (size_t i = 0; i < r.size(); ++i) l += (i ? " | " : "") + cellText(r[i], t.money[i]);
    lines.push_back(l);
  }
  if (!t.note.empty()) lines.push_back(t.note);
}

std::string pdfOfLines(const std::vector<std::string>& lines) {
  // One page per 50 lines.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  int pages = 0;
  for (size_t from = 0; from < lines.size(); from += 50, ++pages) {
    // Starts at height 800 and steps down 15 a line, so the 50th line sits at 65, still on the
    // 842-high page.
    std::string text = "BT /F1 10 Tf 40 800 Td";
    for (size_t i = from; i < lines.size() && i < from + 50; ++i) text += " (" + pdfText(lines[i]) + ") Tj 0 -15 Td";
    text += " ET";
    // Object numbers are positions in the vector plus 1. With three objects present, the first
    // page is 4 and its text 5, the second page 6 and 7; the two pushes must stay in this order.
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents "
                      + std::to_string(objects.size() + 2) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  }
  // The page list fills the slot held empty at the start, since its children and count are known
  // only after the loop.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return pdfFromObjects(objects);
}

std::string pdfOfTable(const Table& t) {
  std::vector<std::string> lines;
  addPdfLines(t, lines);
  return pdfOfLines(lines);
}

}  // namespace

std::string reportTablesCsv(const std::vector<json>& tables) {
  std::string out;
  // Each table already ends its last line, so the extra break leaves one blank line between
  // tables.
  for (size_t i = 0; i < tables.size(); ++i) out += (i ? "\r\n" : "") + csvOf(tableOf(tables[i]), i == 0);
  return out;
}

std::string reportTablesPdf(const std::vector<json>& tables) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < tables.size(); ++i) {
    // Tables follow each other on the same page, parted by an empty line.
    if (i) lines.push_back("");
    addPdfLines(tableOf(tables[i]), lines);
  }
  return pdfOfLines(lines);
}

void registerReports(App& app) {
  app.route("POST", "/insights/render", [](Ctx& c) {
    auto format = needString(c.body, "format", 10);
    if (format != "csv" && format != "xlsx" && format != "pdf")
      throw ApiFail{400, "format must be csv, xlsx or pdf", "BAD_INPUT", {{"field", "format"}}};
    // The table is checked before xlsx is turned down, so a malformed table gets its 400 whatever
    // the format.
    auto table = tableOf(c.body);
    if (format == "xlsx") throw ApiFail{501, "Excel files are not made by the stand-in cloud. Choose CSV or PDF.", "NOT_MADE_HERE"};
    c.fileType = format == "csv" ? "text/csv; charset=utf-8" : "application/pdf";
    c.fileBody = format == "csv" ? csvOf(table) : pdfOfTable(table);
    // The format is one of the accepted words by now, so it can go into the header as it stands.
    c.headers["Content-Disposition"] = "attachment; filename=\"report." + format + "\"";
    return json(nullptr);
  });
}

}  // namespace dc
