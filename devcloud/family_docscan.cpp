// Scanned bills: a page read on the computer arrives as rows of cells, a picture or PDF as a file
// that is read here with the tesseract command where it is installed. Either way the rows become a
// line-by-line draft for the user to check; nothing is saved as a bill. Refused without the shop's
// agreement to AI processing.
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "crypto.h"
#include "docscan.h"
#include "server.h"

// Turns an uploaded bill into rows of text and the rows into a draft. A file is written to a
// temporary folder, split into page images if it is a PDF, and read page by page by an outside
// command whose word table is grouped into lines; text that arrives already read skips all of
// that. Both paths meet in draftFromRows, which picks out the supplier, dates, totals and item
// lines by pattern. The result, or the reason there is none, is saved as a scan record, which the
// other routes list or blank out.
extern char** environ;

namespace dc {

namespace fs = std::filesystem;

// ---- running a reader command -----------------------------------------------------------------

std::optional<std::string> runBounded(const std::vector<std::string>& argv, int timeoutMs) {
  // Runs the command and gathers its standard output until it ends or the time is up, then
  // collects the exit status. Text is returned only for a normal exit with status 0; on a timeout
  // or a failure whatever had been read is dropped.
  int out[2];
  // Both ends close on exec, so the child keeps only the copy made as its standard output.
  // Otherwise a command started by another thread at the same moment could hold the write end open
  // and delay the end of file.
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  // Error output is thrown away, so it cannot mix with the text being read.
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  // The spawn call wants non-const pointers. They point into argv, which outlives the call.
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // One thread each: the reader's worker threads spin for one another on a busy machine and a
  // page that takes a second alone then takes longer than the limit.
  std::vector<std::string> envText;
  // Copies the environment without any thread limit already set, so that the value added below is
  // the only one. 17 is the length of the compared prefix, including the equals sign.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "OMP_THREAD_LIMIT=", 17) != 0) envText.emplace_back(*e);
  envText.emplace_back("OMP_THREAD_LIMIT=1");
  std::vector<char*> env;
  // The pointers are taken only after envText is complete, because adding to it could move the
  // strings they point to.
  for (auto& e : envText) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = -1;
  // Looks the command up in PATH. Failure comes back as the return value and not through errno.
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its write end, or read would never report the end of the output after the
  // child exits.
  close(out[1]);
  if (rc != 0) { close(out[0]); return std::nullopt; }
  std::string text;
  // A steady clock, so a change of the system time neither shortens nor stretches the limit.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool timedOut = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) { timedOut = true; break; }
    pollfd p{out[0], POLLIN, 0};
    // Waits at most one second at a time and then works out the remaining time again. With 2500 ms
    // left and no output the waits are about 1000, 1000 and 500 ms.
    if (poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000))) < 0) break;
    // A hang-up without data is let through as well: the read below then returns 0 and ends the
    // loop.
    if (!(p.revents & (POLLIN | POLLHUP))) continue;
    char buf[8192];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    // Past 16 MiB the output is still read but no longer kept. If reading stopped, the child would
    // block on a full pipe until the timeout.
    if (text.size() < (16u << 20)) text.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  // The kill must come before the wait, which would otherwise last as long as the stuck command.
  // The wait is needed in every case so that no zombie process is left.
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// Looks for an executable file of that name in each folder of PATH, with a short default list when
// PATH is not set. Empty entries are skipped.
bool commandFound(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && access((d + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

// ---- reading tesseract's TSV -------------------------------------------------------------------

std::vector<std::vector<ScanWord>> linesOfTsv(const std::string& tsv) {
  // The key is the page, block, paragraph and line number that tesseract gives each word; words
  // with equal keys belong to one printed line.
  struct Keyed { std::tuple<int, int, int, int> key; ScanWord w; };
  std::vector<Keyed> words;
  std::stringstream in(tsv);
  std::string row;
  std::getline(in, row);  // the header
  while (std::getline(in, row)) {
    std::vector<std::string> f;
    std::stringstream cols(row);
    for (std::string c; std::getline(cols, c, '\t');) f.push_back(c);
    // Level 5 rows are words; the lower levels describe pages, blocks, paragraphs and lines. A row
    // with an empty last column splits into 11 fields, because getline gives no field after a
    // final tab, and is dropped here too.
    if (f.size() < 12 || f[0] != "5") continue;
    try {
      // The columns used are left, top, width, height, confidence and text. A number that cannot
      // be parsed throws, and the catch below drops that row alone.
      ScanWord w{f[11], std::stoi(f[6]), std::stoi(f[7]), std::stoi(f[8]), std::stoi(f[9]), std::stod(f[10])};
      while (!w.text.empty() && std::isspace(static_cast<unsigned char>(w.text.back()))) w.text.pop_back();
      if (w.text.empty() || w.w <= 0 || w.h <= 0 || w.confidence < 0) continue;
      words.push_back({{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4])}, w});
    } catch (...) {
      continue;
    }
  }
  std::vector<std::vector<ScanWord>> lines;
  std::tuple<int, int, int, int> last{-1, -1, -1, -1};
  for (auto& k : words) {
    // A change of key starts a new line. This relies on the words of one line standing together in
    // the table, as tesseract writes them.
    if (lines.empty() || k.key != last) lines.emplace_back();
    last = k.key;
    lines.back().push_back(k.w);
  }
  // Blocks may be listed out of reading order, so lines are put in order by the top of their first
  // word. The stable sort keeps the table's order for equal heights. No line is empty, because one
  // is created only when there is a word to put in it.
  std::stable_sort(lines.begin(), lines.end(), [](auto& a, auto& b) { return a.front().y < b.front().y; });
  return lines;
}

// ---- from rows of text to a draft ----------------------------------------------------------------

namespace {

// The fourteenth character is always Z; readers often see it as 2.
const std::regex GSTIN_RE(R"(\b\d{2}[A-Z]{5}\d{4}[A-Z][A-Z0-9][Z2][A-Z0-9]\b)");
// Matches the whole token, after numeric() has removed commas, a percent sign and a leading Rs.
const std::regex NUMBER_RE(R"(^-?\d+(\.\d+)?$)");

std::string upper(std::string s) {
  // The cast to unsigned char is required: toupper on a negative char, as in UTF-8 text, is
  // undefined.
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

std::vector<std::string> tokens(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

// Strips what bills print around numbers: "1,250.00" becomes "1250.00", "18%" becomes "18" and
// "Rs500" becomes "500".
std::string numeric(std::string t) {
  t.erase(std::remove(t.begin(), t.end(), ','), t.end());
  if (!t.empty() && t.back() == '%') t.pop_back();
  if (t.rfind("Rs", 0) == 0) t = t.substr(2);
  return t;
}
bool isNumber(const std::string& t) { return std::regex_match(numeric(t), NUMBER_RE); }
// The token must have passed isNumber, since stod throws on text that is not a number. Rounding
// matters: 19.99 × 100 comes out just under 1999 in floating point, and cutting it off would lose
// a paisa.
int64_t paiseOf(const std::string& t) { return static_cast<int64_t>(std::llround(std::stod(numeric(t)) * 100)); }

// Returns the first date found as year-month-day, or an empty string. A date that starts with the
// year is tried first.
std::string dateIn(const std::string& s) {
  std::smatch m;
  if (std::regex_search(s, m, std::regex(R"((\d{4})-(\d{2})-(\d{2}))"))) return m.str(0);
  if (std::regex_search(s, m, std::regex(R"((\d{1,2})[/.-](\d{1,2})[/.-](\d{4}))"))) {
    char buf[16];
    // The other form is read with the day first, as is usual in India: "5/3/2026" becomes
    // "2026-03-05".
    std::snprintf(buf, sizeof buf, "%s-%02d-%02d", m.str(3).c_str(), std::stoi(m.str(2)), std::stoi(m.str(1)));
    return buf;
  }
  return "";
}

// A bill row: words, then (HSN) quantity rate (GST%) amount. Returns null for any other row.
json lineOf(const std::string& row) {
  // Counts the numbers at the end of the row; everything before them is the description. "Toned
  // Milk 0401 10 56.00 5% 560.00" has five, giving HSN 0401, quantity 10, a rate of 5600 paise,
  // 500 basis points of GST and 56000 paise in total.
  auto t = tokens(row);
  size_t n = t.size(), k = n;
  while (k > 0 && isNumber(t[k - 1])) k--;
  size_t nums = n - k;
  // An item needs a description and at least quantity, rate and amount. This also guarantees that
  // the reads from v below stay within it.
  if (k == 0 || nums < 3) return nullptr;
  std::string desc;
  for (size_t i = 0; i < k; i++) desc += (i ? " " : "") + t[i];
  // Bytes with the high bit set count as letters, so a description in a non-Latin script written
  // in UTF-8 is accepted.
  bool letters = std::any_of(desc.begin(), desc.end(), [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)) || (ch & 0x80); });
  if (!letters) return nullptr;
  std::vector<std::string> v(t.begin() + static_cast<long>(k), t.end());
  json line = {{"description", desc}, {"hsnCode", nullptr}, {"unit", nullptr}, {"packQty", nullptr}, {"packUnit", nullptr},
               {"discountPaise", 0}, {"gstRateBps", nullptr}, {"matchedProductId", nullptr}, {"matchConfidence", nullptr},
               {"needsReview", json::array()}};
  size_t at = 0;
  // Five numbers must include the HSN code. Four can mean two things, so the first decides: in
  // "0401 10 56.00 560.00" it has four characters and no point and is taken as HSN, while in "10
  // 56.00 5% 560.00" it is the quantity.
  if (v.size() >= 5 || (v.size() == 4 && numeric(v[0]).size() >= 4 && numeric(v[0]).find('.') == std::string::npos)) line["hsnCode"] = numeric(v[at++]);
  line["quantity"] = numeric(v[at++]);
  line["unitCostPaise"] = paiseOf(v[at++]);
  // With quantity and rate taken, at least one number remains, the amount. If there are two or
  // more, the next one is the GST percentage, kept in basis points: "5%" becomes 500.
  if (v.size() - at >= 2) line["gstRateBps"] = static_cast<int64_t>(std::llround(std::stod(numeric(v[at++])) * 100));
  line["lineTotalPaise"] = paiseOf(v.back());
  return line;
}

}  // namespace

// Goes through the rows once, top to bottom. Supplier, invoice number and invoice date keep the
// first match, while due date and totals keep the last. Whatever is not a total row is then tried
// as an item line. Fields that were not found stay null, and the checks and questions at the end
// tell the user what to look at.
json draftFromRows(const std::vector<std::string>& rows, const std::string& ownGstin, int pages) {
  json d = {{"version", 2}, {"documentKind", "PURCHASE_BILL"}, {"relevance", "BUSINESS"}, {"invoiceNumber", nullptr},
            {"invoiceDate", nullptr}, {"dueDate", nullptr}, {"notes", nullptr}, {"pages", pages},
            {"lines", json::array()}, {"questions", json::array()}, {"checks", json::array()}};
  json supplier = {{"name", nullptr}, {"gstin", nullptr}, {"address", nullptr}, {"stateCode", nullptr}, {"phone", nullptr}};
  std::optional<int64_t> taxable, total;
  for (auto& raw : rows) {
    std::string row = raw;
    std::string up = upper(row);
    std::smatch m;
    for (auto it = std::sregex_iterator(up.begin(), up.end(), GSTIN_RE); it != std::sregex_iterator(); ++it) {
      auto g = it->str();
      g[13] = 'Z';
      // A purchase bill usually prints the buyer's number too, so the shop's own is passed over
      // and the first other one is the supplier's. Its first two digits are the state code.
      if (g != ownGstin && supplier["gstin"].is_null()) { supplier["gstin"] = g; supplier["stateCode"] = g.substr(0, 2); }
    }
    // The first row with no digits and at least two words is taken as the supplier's name, as
    // bills tend to start with it. Digits would point to an address, a phone number or a date.
    if (supplier["name"].is_null() && !std::regex_search(row, std::regex(R"(\d)")) && tokens(row).size() >= 2) supplier["name"] = row;
    if (d["invoiceNumber"].is_null() && std::regex_search(row, m, std::regex(R"((?:invoice|bill)\s*(?:no|number)\.?\s*[:#]?\s*([A-Za-z0-9/-]+))", std::regex::icase)))
      d["invoiceNumber"] = m.str(1);
    // A row that mentions DUE is left to the due date below, so "Due date" does not fill in the
    // invoice date.
    if (d["invoiceDate"].is_null() && std::regex_search(up, std::regex(R"(\bDATE\b)")) && !std::regex_search(up, std::regex("DUE"))) {
      auto day = dateIn(row);
      if (!day.empty()) d["invoiceDate"] = day;
    }
    if (std::regex_search(up, std::regex(R"(\bDUE\b)"))) { auto day = dateIn(row); if (!day.empty()) d["dueDate"] = day; }
    auto t = tokens(row);
    if (!t.empty() && isNumber(t.back())) {
      // Total rows skip the rest of the loop; one with several numbers would otherwise pass as an
      // item and be added to the sum. The pattern is tied to the start of the row, so "Sub total"
      // is not taken for the grand total.
      if (std::regex_search(up, std::regex(R"(^\s*(TAXABLE|SUB\s*TOTAL))"))) { taxable = paiseOf(t.back()); continue; }
      if (std::regex_search(up, std::regex(R"(^\s*(GRAND\s+)?TOTAL\b)"))) { total = paiseOf(t.back()); continue; }
    }
    auto line = lineOf(row);
    if (!line.is_null()) d["lines"].push_back(line);
  }
  d["supplier"] = supplier;
  d["totals"] = {{"taxablePaise", taxable ? json(*taxable) : json(nullptr)}, {"totalPaise", total ? json(*total) : json(nullptr)}};
  int64_t sum = 0;
  std::vector<int> noHsn;
  for (size_t i = 0; i < d["lines"].size(); i++) {
    sum += d["lines"][i].value("lineTotalPaise", int64_t(0));
    // Rows are numbered from 1 for the message shown to the user.
    if (d["lines"][i]["hsnCode"].is_null()) noHsn.push_back(static_cast<int>(i + 1));
  }
  // A difference of up to 100 paise, one rupee, is accepted as rounding. Without a printed taxable
  // amount or any lines there is nothing to compare.
  if (taxable && !d["lines"].empty() && std::llabs(sum - *taxable) > 100)
    d["checks"].push_back({{"code", "ROWS_DONT_ADD_UP"}, {"message", "The rows do not add up to the total printed on the bill."}});
  if (!noHsn.empty()) {
    std::string list;
    for (size_t i = 0; i < noHsn.size(); i++) list += (i ? ", " : "") + std::to_string(noHsn[i]);
    d["checks"].push_back({{"code", "HSN_MISSING"}, {"message", std::string(noHsn.size() > 1 ? "Rows " : "Row ") + list + ": no HSN code could be read."}});
  }
  // Either a name or a GSTIN is enough to go on, so the user is asked only when both are missing.
  if (supplier["name"].is_null() && supplier["gstin"].is_null()) d["questions"].push_back({{"code", "WHICH_SUPPLIER"}});
  if (d["invoiceDate"].is_null()) d["questions"].push_back({{"code", "BILL_DATE"}});
  return d;
}

namespace {

const char* const PROVIDER = "Sarvam Vision";
const size_t MAX_FILE = 10u * 1024 * 1024;
// The time limit for reading, in milliseconds. Splitting a PDF gets this long, and then all its
// pages together get the same again.
const int READ_MS = 45000;

// A private folder for one upload, removed with everything in it.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp replaces the X's in place and creates the folder for this user alone. If it fails,
    // path stays empty, which callers must check.
    std::string tpl = (fs::temp_directory_path() / "devcloud-scan-XXXXXX").string();
    if (mkdtemp(tpl.data())) path = tpl;
  }
  // The form of remove_all with an error code does not throw on a file system error, which matters
  // in a destructor.
  ~TempDir() { std::error_code ec; if (!path.empty()) fs::remove_all(path, ec); }
  // A copy would name the same folder, and whichever was destroyed first would remove it under the
  // other.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// Upper case, because draftFromRows compares it with numbers found in upper-cased rows. An empty
// result matches no GSTIN, so none is passed over.
std::string ownGstin(App& app, const std::string& shop) {
  auto b = app.getDoc("businesses", shop);
  return b ? upper(b->value("gstin", "")) : "";
}

// Joins the cells of each row with single spaces, so the rows look like those read from a picture.
// Parts of the wrong shape are skipped without an error. At most 2000 rows of 2000 bytes are kept,
// which bounds the pattern matching that follows.
std::vector<std::string> rowsOfPages(const json& pages) {
  std::vector<std::string> rows;
  if (!pages.is_array()) return rows;
  for (auto& p : pages) {
    if (!p.is_object() || !p.contains("rows") || !p["rows"].is_array()) continue;
    for (auto& r : p["rows"]) {
      if (!r.is_object() || !r.contains("cells") || !r["cells"].is_array()) continue;
      std::string text;
      for (auto& c : r["cells"]) if (c.is_object() && c.contains("text") && c["text"].is_string()) text += (text.empty() ? "" : " ") + c["text"].get<std::string>();
      if (rows.size() < 2000) rows.push_back(text.substr(0, 2000));
    }
  }
  return rows;
}

// Reads an uploaded picture or PDF with the tesseract command; null when it cannot be read here.
std::optional<std::vector<std::string>> readFileHere(const std::string& bytes, bool pdf, int& pages) {
  // Checked before anything is written to disk. The second command is needed for PDFs only.
  if (!commandFound("tesseract") || (pdf && !commandFound("pdftoppm"))) return std::nullopt;
  TempDir dir;
  if (dir.path.empty()) return std::nullopt;
  auto in = dir.path / (pdf ? "upload.pdf" : "upload.img");
  {
    // The file must not exist yet and is readable by this user alone.
    int fd = open(in.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    // A short write counts as a failure, so the reader does not get a cut-off file.
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (!ok) return std::nullopt;
  }
  std::vector<fs::path> images;
  if (pdf) {
    // Draws the pages at 200 dots per inch and stops after page 10, so later pages of a long PDF
    // are not read.
    if (!runBounded({"pdftoppm", "-r", "200", "-l", "10", "-png", in.string(), (dir.path / "pg").string()}, READ_MS)) return std::nullopt;
    // The folder also holds the uploaded PDF, so only the PNG files are picked. A directory is
    // listed in no fixed order; pdftoppm pads its page numbers with zeros, so sorting by name
    // gives page order.
    for (auto& e : fs::directory_iterator(dir.path)) if (e.path().extension() == ".png") images.push_back(e.path());
    std::sort(images.begin(), images.end());
  } else {
    images.push_back(in);
  }
  std::vector<std::string> rows;
  // One deadline for all pages: if the first takes 30 seconds, the rest share the remaining 15. A
  // page that fails or runs out of time fails the whole document, so no draft is made from part of
  // a bill.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(READ_MS);
  for (auto& img : images) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) return std::nullopt;
    // Page mode 6 treats the page as one block of text, which helps keep the columns of a table
    // row on the same line.
    auto tsv = runBounded({"tesseract", img.string(), "stdout", "-l", "eng", "--oem", "1", "--psm", "6", "tsv"}, static_cast<int>(left));
    if (!tsv) return std::nullopt;
    for (auto& line : linesOfTsv(*tsv)) {
      std::string text;
      for (auto& w : line) text += (text.empty() ? "" : " ") + w.text;
      rows.push_back(text);
    }
  }
  // Set only on success; after a failure the caller's own value stands.
  pages = static_cast<int>(images.size());
  return rows;
}

// Saves a record for failed readings too, with a null draft and the reason, so they also show up
// among the recent scans. The erased flag is stored but left out of the reply.
json saveScan(Ctx& c, const std::string& sourceName, json draftV2, const std::string& failure) {
  json rec = {{"id", newId("scan_")}, {"sourceName", sourceName}, {"provider", PROVIDER}, {"createdAt", c.app.nowIso()},
              {"draft", nullptr}, {"draftV2", draftV2}, {"fieldNotes", nullptr},
              {"failureReason", failure.empty() ? json(nullptr) : json(failure)}, {"erased", false}};
  c.app.putDoc("docScans", c.shopId, rec);
  rec.erase("erased");
  return rec;
}

// Cuts the name to 200 bytes and uses "scan" when it is empty.
std::string nameOf(const std::string& s) { return s.substr(0, 200).empty() ? "scan" : s.substr(0, 200); }

}  // namespace

void registerDocScan(App& app) {
  app.route("POST", "/doc-scan/extract", [](Ctx& c) {
    // Consent is checked before the file is looked at or written anywhere.
    needAiConsent(c);
    if (!c.req.has_file("file")) throw ApiFail{400, "Attach the document as the field file.", "FIELD_REQUIRED", {{"field", "file"}}};
    auto file = c.req.get_file_value("file");
    if (file.content.size() > MAX_FILE)
      throw ApiFail{413, "That file is over the 10 MB limit.", "FILE_TOO_LARGE", {{"maxBytes", MAX_FILE}}};
    auto type = file.content_type;
    // A PDF is also recognised by its first bytes, for clients that send a general content type.
    // Pictures go by the content type alone.
    bool pdf = type == "application/pdf" || file.content.rfind("%PDF-", 0) == 0;
    bool picture = type == "image/jpeg" || type == "image/png" || type == "image/webp";
    if (!pdf && !picture) throw ApiFail{415, "Send a JPG, PNG, WEBP or PDF file.", "FILE_TYPE"};
    int pages = 1;
    auto rows = readFileHere(file.content, pdf, pages);
    // Set before the first return because a failed reading is also a new record: the client gets
    // 201 with a failure reason and not an error status.
    c.status = 201;
    if (!rows) return saveScan(c, nameOf(file.filename), nullptr, "The reading service could not read this document.");
    auto d = draftFromRows(*rows, ownGstin(c.app, c.shopId), pages);
    if (d["lines"].empty()) return saveScan(c, nameOf(file.filename), nullptr, "No bill lines could be read from this document.");
    return saveScan(c, nameOf(file.filename), d, "");
  });

  app.route("POST", "/doc-scan/extract-text", [](Ctx& c) {
    needAiConsent(c);
    auto source = optString(c.body, "sourceName", 200).value_or("scan");
    // Checked before the rows are gathered, so the page count passed on below is between 0 and 10.
    if (!c.body.contains("pages") || !c.body["pages"].is_array() || c.body["pages"].size() > 10)
      throw ApiFail{400, "pages must be a list of at most 10 pages", "FIELD_VALUE", {{"field", "pages"}}};
    auto rows = rowsOfPages(c.body["pages"]);
    auto d = draftFromRows(rows, ownGstin(c.app, c.shopId), static_cast<int>(c.body["pages"].size()));
    c.status = 201;
    if (d["lines"].empty()) return saveScan(c, nameOf(source), nullptr, "No bill lines could be read from this text.");
    return saveScan(c, nameOf(source), d, "");
  });

  app.route("GET", "/doc-scan/recent", [](Ctx& c) {
    auto all = c.app.listDocs("docScans", c.shopId);
    // Newest first, comparing the stored times as text.
    std::sort(all.begin(), all.end(), [](const json& a, const json& b) { return a.value("createdAt", "") > b.value("createdAt", ""); });
    json data = json::array();
    for (auto& s : all) {
      if (data.size() >= 20) break;
      // Erased scans and failed readings are listed with a null draft. For the others only the
      // supplier's name is sent, not the whole draft.
      bool erased = s.value("erased", false);
      json draft = nullptr;
      if (!erased && s["draftV2"].is_object()) draft = {{"vendorName", s["draftV2"]["supplier"].value("name", json())}};
      data.push_back({{"id", s["id"]}, {"draft", draft}, {"sourceName", s.value("sourceName", "")}, {"createdAt", s.value("createdAt", "")}});
    }
    return json{{"data", data}};
  });

  app.route("POST", "/doc-scan/{id}/discard", [](Ctx& c) {
    needAiConsent(c);
    // Looked up within the caller's shop, so an id that is not found there gives 404.
    auto s = c.app.getShopDoc("docScans", c.shopId, c.params[0]);
    if (!s) throw ApiFail{404, "No such scan", "NOT_FOUND"};
    (*s)["draft"] = nullptr;
    (*s)["draftV2"] = nullptr;
    (*s)["erased"] = true;
    // The record itself is kept with its name and time, so the scan stays in the recent list after
    // its contents are gone.
    c.app.putDoc("docScans", c.shopId, *s);
    return json{{"id", c.params[0]}, {"erased", true}};
  });
}

}  // namespace dc
