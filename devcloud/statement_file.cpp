// Reading bank statement files (statement_file.h).
#include "statement_file.h"

#include <expat.h>
#include <ioapi.h>
#include <unzip.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>

namespace dc::statement {

using json = nlohmann::json;

namespace {

// Strips ASCII blanks and then no-break spaces from both ends. The no-break space is matched as
// its two UTF-8 bytes, so the text must already be UTF-8. The length checks keep the two ends from
// crossing on a cell of blanks.
std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  auto space = [&](size_t i) {
    unsigned char ch = static_cast<unsigned char>(s[i]);
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
  };
  while (a < b && space(a)) ++a;
  while (b > a && space(b - 1)) --b;
  // A no-break space (U+00A0) pads many exported cells.
  while (b - a >= 2 && static_cast<unsigned char>(s[a]) == 0xC2 && static_cast<unsigned char>(s[a + 1]) == 0xA0) a += 2;
  while (b - a >= 2 && static_cast<unsigned char>(s[b - 2]) == 0xC2 && static_cast<unsigned char>(s[b - 1]) == 0xA0) b -= 2;
  return s.substr(a, b - a);
}

// The cast to unsigned char matters: tolower on a negative char, as bytes of non-English text can
// be, is undefined.
std::string lower(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// Letters and digits only, in lower case: "Chq./Ref.No." is "chqrefno".
std::string norm(const std::string& s) {
  // In the default C locale, letters outside ASCII are dropped, so a title in another script can
  // come out empty; detectLayout passes over such titles.
  std::string out;
  for (char ch : s)
    if (std::isalnum(static_cast<unsigned char>(ch))) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
  return out;
}

// Splits at anything that is not a letter or digit: "Chq./Ref.No." gives chq, ref and no. Letters
// touching digits stay in one word.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : s) {
    if (std::isalnum(static_cast<unsigned char>(ch))) cur.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
    else if (!cur.empty()) { out.push_back(cur); cur.clear(); }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Writes one code point as one to four bytes, six bits in each byte after the first. The rupee
// sign U+20B9 becomes E2 82 B9.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) out.push_back(static_cast<char>(cp));
  else if (cp < 0x800) { out.push_back(static_cast<char>(0xC0 | (cp >> 6))); out.push_back(static_cast<char>(0x80 | (cp & 0x3F))); }
  else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Checks that each lead byte is followed by the number of continuation bytes it announces. asUtf8
// uses the answer to decide whether the bytes need converting.
bool validUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // n is the number of bytes that must follow the lead byte; 9 marks a byte that cannot start a
    // character.
    size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    // A character cut off by the end of the text is refused here, before the loop below would read
    // past the end.
    if (n == 9 || (n > 0 && i + n >= s.size())) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

// The text of the file as UTF-8, whatever it was saved as.
std::string asUtf8(const std::string& bytes) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // A byte order mark settles the encoding, so marks are looked at before any guess. This one is
  // dropped, or it would stick to the first column title.
  if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return bytes.substr(3);
  if (bytes.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) {
    bool little = at(0) == 0xFF;
    std::string out;
    // Starts after the two-byte mark and takes two bytes at a time; an odd byte left at the end is
    // ignored.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      uint32_t u = little ? at(i) | (at(i + 1) << 8) : (at(i) << 8) | at(i + 1);
      if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
        uint32_t v = little ? at(i + 2) | (at(i + 3) << 8) : (at(i + 2) << 8) | at(i + 3);
        // Joins a surrogate pair into one code point: D83D and DE00 give 0x10000 + 0xF400 + 0x200
        // = 0x1F600. The extra step skips the second half, which would otherwise be written again.
        if (v >= 0xDC00 && v < 0xE000) { u = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00); i += 2; }
      }
      appendUtf8(out, u);
    }
    return out;
  }
  // Must come before the Latin-1 fallback, which accepts any bytes and would garble text that is
  // already UTF-8. A lone E9 before a plain letter fails this check and becomes C3 A9 below.
  if (validUtf8(bytes)) return bytes;
  std::string out;  // Latin-1, as older exports are saved
  for (unsigned char ch : bytes) appendUtf8(out, ch);
  return out;
}

// The separator the lines agree on: the one most lines hold the same number of times.
char separatorOf(const std::string& text) {
  const char seps[] = {',', ';', '\t', '|'};
  char best = ',';
  size_t bestScore = 0;
  for (char sep : seps) {
    // Maps a number of separators to how many lines hold exactly that many. Lines without the
    // separator are not counted.
    std::map<int, size_t> counts;
    int n = 0, lines = 0;
    bool quoted = false;
    // The first 60 lines are enough to judge by. Separators and line ends inside quotes are passed
    // over, so a comma in a quoted narration does not upset the count.
    for (size_t i = 0; i < text.size() && lines < 60; ++i) {
      char ch = text[i];
      if (ch == '"') quoted = !quoted;
      else if (!quoted && ch == sep) ++n;
      else if (!quoted && ch == '\n') { if (n > 0) ++counts[n]; n = 0; ++lines; }
    }
    // The last line may have no line end, so it is counted here.
    if (n > 0) ++counts[n];
    for (auto& [k, v] : counts) {
      // Agreement between lines outweighs the number of columns: 20 lines with 6 commas score
      // 20006, 5 lines with 8 semicolons score 5008. On a tie the separator tried first stays, and
      // comma is the answer when nothing scores.
      size_t score = v * 1000 + static_cast<size_t>(k);
      if (v >= 1 && score > bestScore) { bestScore = score; best = sep; }
    }
  }
  return best;
}

// ="0012" is how some exports keep a cell as text.
std::string cellText(std::string s) {
  s = trim(s);
  // The size less 3 takes off the equals sign and both quotes: ="0012" has 7 characters, so 4 are
  // kept and the leading zeros survive.
  if (s.size() >= 3 && s[0] == '=' && s[1] == '"' && s.back() == '"') s = s.substr(2, s.size() - 3);
  return s;
}

const char* const MONTHS[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

// Returns 1 to 12, or 0 when the word is no month. The whole word must match a short or full name,
// so a word that merely starts like a month is not taken for one.
int monthOfName(const std::string& w) {
  std::string l = lower(w);
  if (l.size() < 3) return 0;
  static const char* const FULL[] = {"january", "february", "march", "april", "may", "june", "july", "august", "september",
                                     "october", "november", "december"};
  for (int i = 0; i < 12; ++i) {
    if (l == MONTHS[i] || l == FULL[i] || (i == 8 && l == "sept")) return i + 1;
  }
  return 0;
}

// The month is checked before it is used as an index into the table. February is allowed 29 days
// there, and the leap year rule then decides: 2000 has a 29 February, 2100 does not.
bool realDay(int y, int m, int d) {
  static const int DAYS[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1990 || y > 2100 || m < 1 || m > 12 || d < 1 || d > DAYS[m - 1]) return false;
  return !(m == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)));
}

// False for an empty string, so a caller that goes on to std::stoi has at least one digit.
bool allDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; });
}

// A cell that is meant as a date: digits with date separators, or digits beside a month's name.
bool meantAsDate(const std::string& cell) {
  // This separates a badly written date from a note in the date column. "31/31/2026" is digits and
  // separators, so it counts as a date and refuses the file; "Page 1 of 3" has other letters and
  // no month, so it does not.
  bool digit = false, other = false, month = false;
  for (char ch : cell) {
    if (std::isdigit(static_cast<unsigned char>(ch))) digit = true;
    else if (!std::strchr("/-. :,", ch)) other = true;
  }
  for (auto& w : words(cell)) if (monthOfName(w)) month = true;
  return digit && (!other || month);
}

// A cell that reads as a number (it is not a title).
bool numberLike(const std::string& cell) {
  // A blank or a lone dash reads as an empty amount and is not counted as a number here.
  auto a = readAmount(cell);
  return a && !a->empty;
}

// Rows have different lengths because the readers cut empty cells off their ends. A column past
// the end, an unset column and -1 therefore all read as an empty cell.
std::string cellAt(const std::vector<std::string>& row, std::optional<int> col) {
  if (!col || *col < 0 || static_cast<size_t>(*col) >= row.size()) return "";
  return row[static_cast<size_t>(*col)];
}

// Days from 1970-01-01 to a civil date and back (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at the end. That lets one formula give the day of the year without a leap test.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 years, and 719468 moves the start from 0000-03-01 to
  // 1970-01-01. For 1899-12-30 the result is -25569.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
// Undoes daysFromCivil step by step: the 400-year block, the year in it, the day in a year that
// starts in March, then month and day.
std::string civilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  char buf[32];
  // January and February were counted with the year before, so they get one year added back.
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(y + (m <= 2)), m, d);
  return buf;
}

// ---- Excel workbooks: a zip of XML parts, read in memory.

struct MemZip {
  // Borrowed, not copied: the file's bytes must outlive the MemZip that points to them.
  const std::string* data;
  uint64_t pos = 0;
};

// The zip library reads through these callbacks instead of a file. Opening hands back the opaque
// pointer, which is the MemZip, and the library passes it to the others as the stream.
voidpf ZCALLBACK zOpen(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK zRead(voidpf, voidpf stream, void* buf, uLong size) {
  auto* z = static_cast<MemZip*>(stream);
  // Taking the smaller of position and size first keeps the unsigned subtraction from wrapping.
  // Near the end fewer bytes than asked are returned, which tells the library that the data is
  // over.
  uint64_t left = z->data->size() - std::min<uint64_t>(z->pos, z->data->size());
  uLong n = static_cast<uLong>(std::min<uint64_t>(left, size));
  std::memcpy(buf, z->data->data() + z->pos, n);
  z->pos += n;
  return n;
}
// The archive is read only, so a write reports that no bytes were written.
uLong ZCALLBACK zWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK zTell(voidpf, voidpf stream) { return static_cast<MemZip*>(stream)->pos; }
long ZCALLBACK zSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* z = static_cast<MemZip*>(stream);
  uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? z->pos : z->data->size();
  // A jump past the end fails and leaves the position as it was. Standing exactly at the end is
  // allowed, which the library needs to find the size and the directory at the back of the zip.
  if (base + offset > z->data->size()) return -1;
  z->pos = base + offset;
  return 0;
}
// Nothing to free: the MemZip belongs to the Workbook.
int ZCALLBACK zClose(voidpf, voidpf) { return 0; }
int ZCALLBACK zError(voidpf, voidpf) { return 0; }

// Lets unique_ptr close the library's untyped handle.
struct UnzCloser { void operator()(void* f) const { if (f) unzClose(f); } };

class Workbook {
 public:
  // The name passed to the library is just a label, since zOpen ignores it. If the bytes are no
  // readable zip the handle stays null, so open() must be checked before part() is called.
  explicit Workbook(const std::string& bytes) : mem_{&bytes} {
    zlib_filefunc64_def io{};
    io.zopen64_file = zOpen;
    io.zread_file = zRead;
    io.zwrite_file = zWrite;
    io.ztell64_file = zTell;
    io.zseek64_file = zSeek;
    io.zclose_file = zClose;
    io.zerror_file = zError;
    io.opaque = &mem_;
    zip_.reset(unzOpen2_64("workbook", &io));
  }
  bool open() const { return zip_ != nullptr; }
  // A part of the workbook; none when missing or larger than any statement's.
  std::optional<std::string> part(const std::string& name) {
    // Finding a part makes it the library's current file, and the calls below work on that one.
    // Parts must therefore be read one after another.
    if (unzLocateFile(zip_.get(), name.c_str(), 0) != UNZ_OK) return std::nullopt;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return std::nullopt;
    const uint64_t CAP = 96u << 20;
    // The cap is 96 MiB. The declared size is checked first, so an oversized part is turned away
    // before it is unpacked.
    if (info.uncompressed_size > CAP) return std::nullopt;
    if (unzOpenCurrentFile(zip_.get()) != UNZ_OK) return std::nullopt;
    std::string out;
    char buf[65536];
    int n;
    while ((n = unzReadCurrentFile(zip_.get(), buf, sizeof buf)) > 0) {
      out.append(buf, static_cast<size_t>(n));
      // The size declared in the zip may not be true, so the bytes really unpacked are checked as
      // well.
      if (out.size() > CAP) { unzCloseCurrentFile(zip_.get()); return std::nullopt; }
    }
    // Zero means the end of the part and a negative count an error. Closing after a full read also
    // reports a checksum that does not match, so a damaged part is not returned.
    bool good = n == 0 && unzCloseCurrentFile(zip_.get()) == UNZ_OK;
    if (!good) return std::nullopt;
    return out;
  }

 private:
  // The library holds the address of mem_, so a Workbook has to stay where it was built. mem_ is
  // declared before zip_ and so outlives it, which matters because closing the zip may still call
  // back into mem_.
  MemZip mem_;
  std::unique_ptr<void, UnzCloser> zip_;
};

// A small expat walk: element starts and ends with their local names, and text.
struct XmlWalk {
  // Attributes come as a list of names and values in turn, ended by a null pointer; attr() reads
  // it.
  std::function<void(const std::string&, const char**)> start;
  std::function<void(const std::string&)> end;
  // Expat may deliver one run of text in several pieces, without a terminating zero, so handlers
  // append by length.
  std::function<void(const char*, int)> text;
};

// Drops a namespace prefix, "x:row" to "row", because programs differ in the prefix they write.
std::string localName(const char* n) {
  const char* colon = std::strrchr(n, ':');
  return colon ? colon + 1 : n;
}
const char* attr(const char** atts, const char* name) {
  for (int i = 0; atts[i]; i += 2) {
    std::string a = atts[i];
    // Accepts the bare name or the name after a prefix: "id" matches "r:id" but not "sheetId",
    // since the colon must be there. The returned text belongs to expat and lasts only for the
    // callback.
    if (a == name || (a.size() > std::strlen(name) && a.compare(a.size() - std::strlen(name) - 1, std::string::npos, std::string(":") + name) == 0))
      return atts[i + 1];
  }
  return nullptr;
}

// Returns false for broken XML, but the handlers have already run for what came before the break.
// A caller that ignores the result keeps what was gathered until then.
bool walkXml(const std::string& xml, XmlWalk& w) {
  struct ParserFree { void operator()(XML_Parser p) const { XML_ParserFree(p); } };
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> p(XML_ParserCreate("UTF-8"));
  if (!p) return false;
  // Expat takes plain functions, so the walk travels as user data and the lambdas below capture
  // nothing.
  XML_SetUserData(p.get(), &w);
  XML_SetElementHandler(
      p.get(), [](void* u, const XML_Char* n, const XML_Char** a) { auto* w = static_cast<XmlWalk*>(u); if (w->start) w->start(localName(n), a); },
      [](void* u, const XML_Char* n) { auto* w = static_cast<XmlWalk*>(u); if (w->end) w->end(localName(n)); });
  XML_SetCharacterDataHandler(p.get(), [](void* u, const XML_Char* s, int len) { auto* w = static_cast<XmlWalk*>(u); if (w->text) w->text(s, len); });
  // The whole part goes in at once, marked as final. The size fits an int because part() caps it
  // at 96 MiB.
  return XML_Parse(p.get(), xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
}

bool dateFormatCode(const std::string& code) {
  std::string bare;
  bool quoted = false, bracket = false;
  // Quoted text, bracketed sections and backslashes are left out before the search: in "[Red]0.00"
  // the d belongs to a colour, and counting it would turn an amount into a date.
  for (char ch : code) {
    if (ch == '"') quoted = !quoted;
    else if (!quoted && ch == '[') bracket = true;
    else if (!quoted && ch == ']') bracket = false;
    else if (!quoted && !bracket && ch != '\\') bare.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
  }
  return bare.find('y') != std::string::npos || bare.find('d') != std::string::npos;
}

// Workbooks use these format numbers without spelling out a code. readXlsx asks here only when the
// styles define no code of their own for the number.
bool builtinDateFormat(int id) { return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58); }

// Reads the letters as a number in base 26, with A as 1, and returns it counted from 0: "AB12" is
// 1 * 26 + 2 = 28, so 27. Stopping beyond 16384, the widest Excel sheet, keeps long letter runs
// from overflowing; -1 means no usable column.
int columnOfRef(const char* ref) {
  int col = 0;
  bool any = false;
  for (const char* p = ref; *p && std::isalpha(static_cast<unsigned char>(*p)); ++p) {
    col = col * 26 + (std::toupper(static_cast<unsigned char>(*p)) - 'A' + 1);
    any = true;
    if (col > 16384) return -1;
  }
  return any ? col - 1 : -1;
}

// A number cell as a statement means it: whole numbers without a point, money to the paisa.
std::string numberText(const std::string& raw) {
  char* end = nullptr;
  double v = std::strtod(raw.c_str(), &end);
  if (end == raw.c_str() || !std::isfinite(v)) return raw;
  char buf[64];
  // The whole number test comes first, because a whole number would also pass the two-decimal test
  // and gain ".00", which would spoil a cheque number.
  if (std::fabs(v - std::round(v)) < 1e-9 && std::fabs(v) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", v);
  else if (std::fabs(v * 100 - std::round(v * 100)) < 1e-6 && std::fabs(v) < 1e13) std::snprintf(buf, sizeof buf, "%.2f", v);
  else return raw;
  return buf;
}

}  // namespace

Rows readCsv(const std::string& bytes) {
  std::string text = asUtf8(bytes);
  char sep = separatorOf(text);
  Rows rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false, wasQuoted = false;
  // A quoted cell is kept as it stands, while an unquoted one goes through cellText, which handles
  // the ="0012" form.
  auto endCell = [&] { row.push_back(wasQuoted ? cell : cellText(cell)); cell.clear(); wasQuoted = false; };
  // Cuts empty cells off the end but leaves one, so a blank line still makes a row and later rows
  // keep their place in the count.
  auto endRow = [&] {
    endCell();
    while (row.size() > 1 && row.back().empty()) row.pop_back();
    rows.push_back(std::move(row));
    // A vector that has been moved from has no promised contents, so it is cleared before it is
    // used again.
    row.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (quoted) {
      if (ch == '"') {
        // Two quotes in a row inside a quoted cell stand for one quote character.
        if (i + 1 < text.size() && text[i + 1] == '"') { cell.push_back('"'); ++i; }
        else quoted = false;
      } else cell.push_back(ch);
    } else if (ch == '"' && trim(cell).empty()) {
      // A quote opens a quoted cell only when nothing but blanks came before it, so a quote in the
      // middle of unquoted text stays an ordinary character. Blanks before the opening quote are
      // dropped.
      quoted = wasQuoted = true;
      cell.clear();
    } else if (ch == sep) endCell();
    else if (ch == '\r') { endRow(); if (i + 1 < text.size() && text[i + 1] == '\n') ++i; }
    else if (ch == '\n') endRow();
    else cell.push_back(ch);
  }
  // The last row may have no line end.
  if (!cell.empty() || !row.empty()) endRow();
  for (auto& r : rows)
    for (auto& c : r) c = trim(c);
  while (!rows.empty() && rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

// Follows the workbook's own links: the sheet list gives the first sheet's id, the relationships
// turn it into a path, then shared strings and styles are loaded, and the sheet is read last
// because its cells point into both. A damaged shared string table or sheet refuses the file.
// Without sheet links the usual path is tried, and without styles no cell is taken for a date.
std::variant<Rows, std::string> readXlsx(const std::string& bytes) {
  const std::string damaged = "This Excel file could not be read. Save it again as .xlsx, or download the statement as CSV.";
  Workbook book(bytes);
  if (!book.open()) return damaged;
  // The first sheet, as the workbook lists its sheets.
  std::string sheetPath = "xl/worksheets/sheet1.xml";
  if (auto wb = book.part("xl/workbook.xml")) {
    std::string firstId;
    XmlWalk w;
    w.start = [&](const std::string& n, const char** a) {
      if (n == "sheet" && firstId.empty()) if (auto id = attr(a, "id")) firstId = id;
    };
    walkXml(*wb, w);
    if (auto rels = book.part("xl/_rels/workbook.xml.rels"); rels && !firstId.empty()) {
      XmlWalk r;
      r.start = [&](const std::string& n, const char** a) {
        auto id = attr(a, "Id");
        auto target = attr(a, "Target");
        if (n == "Relationship" && id && target && firstId == id) {
          // A target with a leading slash counts from the root of the zip, others from the xl
          // folder: "worksheets/sheet2.xml" becomes "xl/worksheets/sheet2.xml".
          std::string t = target;
          sheetPath = t.rfind("/", 0) == 0 ? t.substr(1) : "xl/" + t;
        }
      };
      walkXml(*rels, r);
    }
  }
  // Cells refer to these strings by position, so each si element must add exactly one entry, even
  // an empty one.
  std::vector<std::string> shared;
  if (auto ss = book.part("xl/sharedStrings.xml")) {
    std::string cur;
    bool inT = false;
    // Pronunciation hints for East Asian text sit in rPh elements with t elements of their own.
    // Counting the nesting keeps them out of the cell's text.
    int phonetic = 0;
    XmlWalk w;
    w.start = [&](const std::string& n, const char**) {
      if (n == "si") cur.clear();
      else if (n == "rPh") ++phonetic;
      else if (n == "t" && phonetic == 0) inT = true;
    };
    w.end = [&](const std::string& n) {
      // The text of several formatted runs has been joined in cur by now, so a partly bold cell
      // comes out whole.
      if (n == "si") shared.push_back(cur);
      else if (n == "rPh") --phonetic;
      else if (n == "t") inT = false;
    };
    w.text = [&](const char* s, int len) { if (inT) cur.append(s, static_cast<size_t>(len)); };
    if (!walkXml(*ss, w)) return damaged;
  }
  // Whether each cell style shows a date, by its position in cellXfs, which is the number a cell's
  // s attribute holds.
  std::vector<bool> dateStyle;
  if (auto st = book.part("xl/styles.xml")) {
    std::map<int, std::string> custom;
    // Other lists in the styles contain xf elements too. Counting those would shift the positions
    // and give cells the wrong style.
    bool inXfs = false;
    XmlWalk w;
    w.start = [&](const std::string& n, const char** a) {
      if (n == "numFmt") {
        auto id = attr(a, "numFmtId");
        auto code = attr(a, "formatCode");
        if (id && code) custom[std::atoi(id)] = code;
      } else if (n == "cellXfs") inXfs = true;
      else if (n == "xf" && inXfs) {
        auto id = attr(a, "numFmtId");
        int f = id ? std::atoi(id) : 0;
        auto c = custom.find(f);
        // A code the workbook defines wins over the built-in meaning of its number.
        dateStyle.push_back(c != custom.end() ? dateFormatCode(c->second) : builtinDateFormat(f));
      }
    };
    w.end = [&](const std::string& n) { if (n == "cellXfs") inXfs = false; };
    walkXml(*st, w);
  }
  auto sheet = book.part(sheetPath);
  if (!sheet) return damaged;
  Rows rows;
  int rowIndex = -1, col = -1, style = 0;
  std::string type, value;
  bool inValue = false;
  XmlWalk w;
  w.start = [&](const std::string& n, const char** a) {
    if (n == "row") {
      auto r = attr(a, "r");
      // Row numbers count from 1 in the sheet and from 0 here; a row without a number follows the
      // one before. The loop below fills skipped rows with blanks, so messages can name the row
      // the person sees in Excel.
      rowIndex = r ? std::atoi(r) - 1 : rowIndex + 1;
      // A number out of range puts the row after the last one, so a bad value cannot make the loop
      // below add rows without limit.
      if (rowIndex < 0 || rowIndex > 1000000) rowIndex = static_cast<int>(rows.size());
      while (static_cast<int>(rows.size()) <= rowIndex) rows.push_back({""});
      col = -1;
    } else if (n == "c") {
      auto r = attr(a, "r");
      // Empty cells may be missing from the sheet, so the column comes from the cell's reference;
      // without one it is the column after the last.
      int c = r ? columnOfRef(r) : col + 1;
      col = c < 0 ? col + 1 : c;
      auto t = attr(a, "t");
      type = t ? t : "n";
      auto s = attr(a, "s");
      style = s ? std::atoi(s) : 0;
      // Without this, a cell that holds no value would take over the text of the cell before it.
      value.clear();
    } else if (n == "v" || n == "t") inValue = true;
  };
  w.end = [&](const std::string& n) {
    if (n == "v" || n == "t") inValue = false;
    else if (n == "c" && rowIndex >= 0 && col >= 0 && col < 1024) {
      std::string cell;
      if (type == "s") {
        // For type s the value is a position in the shared strings; one past the end gives an
        // empty cell.
        size_t i = static_cast<size_t>(std::atoll(value.c_str()));
        cell = i < shared.size() ? shared[i] : "";
      } else if (type == "inlineStr" || type == "str" || type == "e") cell = value;
      else if (type == "b") cell = value == "1" ? "TRUE" : "FALSE";
      else if (!value.empty()) {
        // The style number comes from the file, so it is checked against the list before use.
        bool isDate = style >= 0 && static_cast<size_t>(style) < dateStyle.size() && dateStyle[static_cast<size_t>(style)];
        // A date style with 46113.75 gives 2026-04-01: the fraction is the time of day, and floor
        // drops it. Date cells come out year first, which readDate understands whatever order the
        // mapping names.
        double v = std::strtod(value.c_str(), nullptr);
        // Excel counts days from 1899-12-30 (its 1900 leap year included).
        cell = isDate && v > 0 && v < 200000 ? civilFromDays(daysFromCivil(1899, 12, 30) + static_cast<int64_t>(std::floor(v))) : numberText(value);
      }
      auto& r = rows[static_cast<size_t>(rowIndex)];
      // Columns the sheet skipped become empty cells.
      if (r.size() <= static_cast<size_t>(col)) r.resize(static_cast<size_t>(col) + 1);
      r[static_cast<size_t>(col)] = trim(cell);
    }
  };
  w.text = [&](const char* s, int len) { if (inValue) value.append(s, static_cast<size_t>(len)); };
  if (!walkXml(*sheet, w)) return damaged;
  for (auto& r : rows)
    while (r.size() > 1 && r.back().empty()) r.pop_back();
  while (!rows.empty() && rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

// Goes by the first bytes before the name, since a download's extension may not match its
// contents. Forms that cannot be read get a message saying what to download instead; what is left
// is treated as CSV.
std::variant<Rows, std::string> readFile(const std::string& fileName, const std::string& bytes) {
  auto starts = [&](const char* magic, size_t n) { return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0; };
  if (starts("%PDF", 4)) return std::string("A PDF statement cannot be read. Download the statement as CSV or Excel from your net banking.");
  if (starts("\xD0\xCF\x11\xE0", 4))
    return std::string("Old Excel files (.xls) are not read here. Save it as .xlsx, or download the statement as CSV.");
  if (starts("PK\x03\x04", 4)) return readXlsx(bytes);
  // A real .xlsx is a zip and was handled above, so a file with this name that gets here is
  // damaged or something else.
  std::string name = lower(fileName);
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".xlsx") == 0)
    return std::string("This Excel file could not be read. Save it again as .xlsx, or download the statement as CSV.");
  // A zero byte means binary data, except in a file that starts with a UTF-16 mark, where plain
  // letters have a zero in every pair.
  if (bytes.find('\0') != std::string::npos && !(bytes.size() >= 2 && (bytes[0] == '\xFF' || bytes[0] == '\xFE')))
    return std::string("This file is not a CSV or Excel statement.");
  return readCsv(bytes);
}

size_t widthOf(const Rows& rows) {
  size_t w = 0;
  for (auto& r : rows) w = std::max(w, r.size());
  return w;
}

// Padded to the widest row, so columns that have data but no title still get an entry, an empty
// one. A row number outside the file gives empty titles throughout.
std::vector<std::string> headersOf(const Rows& rows, int headerRow) {
  std::vector<std::string> out(widthOf(rows));
  if (headerRow >= 0 && static_cast<size_t>(headerRow) < rows.size())
    for (size_t i = 0; i < rows[static_cast<size_t>(headerRow)].size(); ++i) out[i] = rows[static_cast<size_t>(headerRow)][i];
  return out;
}

// Looks for titles in two passes, by known words first and then by the shape of the rows below.
// The first pass runs over all scanned rows before the second starts, so a clear title row wins
// over an earlier row that merely sits above a date. Returns -1 when neither finds one.
int findHeaderRow(const Rows& rows) {
  static const std::vector<std::string> TITLE_WORDS = {
      "date", "narration", "description", "particulars", "remarks", "details", "withdrawal", "withdrawals", "deposit", "deposits",
      "debit", "credit", "amount", "amt", "balance", "bal", "cheque", "chq", "ref", "reference", "dr", "cr", "txn", "tran",
      "transaction", "value", "utr", "mode"};
  auto textCells = [&](const std::vector<std::string>& row, int& keywords) {
    int n = 0;
    keywords = 0;
    for (auto& c : row) {
      if (c.empty()) continue;
      // A date or a number means the row holds data, and -1 fails both passes' tests for three
      // text cells.
      if (readDate(c, "DMY") || readDate(c, "MDY") || numberLike(c)) return -1;
      ++n;
      for (auto& w : words(c))
        if (std::find(TITLE_WORDS.begin(), TITLE_WORDS.end(), w) != TITLE_WORDS.end()) { ++keywords; break; }
    }
    return n;
  };
  size_t scan = std::min<size_t>(rows.size(), 80);
  for (size_t i = 0; i < scan; ++i) {
    int keywords = 0;
    // The call must stand on the left, because it sets keywords before the right side reads it.
    if (textCells(rows[i], keywords) >= 3 && keywords >= 2) return static_cast<int>(i);
  }
  // Titles of another language or wording: text cells over rows that begin with dates.
  for (size_t i = 0; i < scan; ++i) {
    int keywords = 0;
    if (textCells(rows[i], keywords) < 3) continue;
    // Looks at the three rows after the candidate at most.
    for (size_t k = i + 1; k < std::min(rows.size(), i + 4); ++k)
      for (auto& c : rows[k])
        if (!c.empty() && (readDate(c, "DMY") || readDate(c, "MDY"))) return static_cast<int>(i);
  }
  return -1;
}

// Unset columns are written as null and a missing narration as -1; mappingOf reads both back as
// not set.
json mappingJson(const Mapping& m) {
  auto opt = [](const std::optional<int>& v) { return v ? json(*v) : json(nullptr); };
  return json{{"headerRow", m.headerRow}, {"date", m.date}, {"narration", m.narration}, {"debit", opt(m.debit)},
              {"credit", opt(m.credit)}, {"amount", opt(m.amount)}, {"drCr", opt(m.drCr)}, {"reference", opt(m.reference)},
              {"balance", opt(m.balance)}, {"dateFormat", m.dateFormat}};
}

std::variant<Mapping, std::string> mappingOf(const json& j, const Rows& rows) {
  if (!j.is_object()) return std::string("The column mapping must be an object.");
  int width = static_cast<int>(widthOf(rows));
  Mapping m;
  // Reads one column number into out. The return value is a problem to show, or nothing when the
  // value is fine or not given. A negative number counts as not given, and the message counts
  // columns from 1, as people do.
  auto whole = [&](const char* k, std::optional<int>& out) -> std::optional<std::string> {
    if (!j.contains(k) || j[k].is_null()) return std::nullopt;
    if (!j[k].is_number_integer()) return std::string("The mapping's ") + k + " must be a column number.";
    int64_t v = j[k].get<int64_t>();
    if (v < 0) return std::nullopt;
    if (v >= width) return "Column " + std::to_string(v + 1) + " (" + k + ") is not in this file.";
    out = static_cast<int>(v);
    return std::nullopt;
  };
  // The type is tested before the value is read, so a text or fraction here gives this message and
  // not an exception.
  if (!j.contains("headerRow") || !j["headerRow"].is_number_integer() || j["headerRow"].get<int64_t>() < 0)
    return std::string("The mapping needs the row of column titles (headerRow).");
  if (j["headerRow"].get<int64_t>() >= static_cast<int64_t>(rows.size())) return std::string("The row of column titles is past the end of the file.");
  m.headerRow = static_cast<int>(j["headerRow"].get<int64_t>());
  std::optional<int> date, narration;
  for (auto [k, slot] : std::vector<std::pair<const char*, std::optional<int>*>>{
           {"date", &date}, {"narration", &narration}, {"debit", &m.debit}, {"credit", &m.credit}, {"amount", &m.amount},
           {"drCr", &m.drCr}, {"reference", &m.reference}, {"balance", &m.balance}})
    if (auto problem = whole(k, *slot)) return *problem;
  if (!date) return std::string("Pick the Date column.");
  m.date = *date;
  m.narration = narration.value_or(-1);
  // A line needs its money either as two columns or as one signed column. With both, the two could
  // disagree, so that is refused below.
  if (!m.debit && !m.credit && !m.amount) return std::string("Pick the Withdrawal / Deposit columns, or the one Amount column.");
  if (m.amount && (m.debit || m.credit))
    return std::string("Use either the Withdrawal / Deposit columns or one Amount column, not both.");
  // A Dr/Cr column only gives a direction to the single amount, so it is dropped when there is
  // none.
  if (m.drCr && !m.amount) m.drCr.reset();
  if (j.contains("dateFormat") && !j["dateFormat"].is_null()) {
    if (!j["dateFormat"].is_string()) return std::string("dateFormat must be DMY, MDY or YMD.");
    m.dateFormat = j["dateFormat"].get<std::string>();
    if (m.dateFormat != "DMY" && m.dateFormat != "MDY" && m.dateFormat != "YMD") return std::string("dateFormat must be DMY, MDY or YMD.");
  }
  return m;
}

// Recognises a bank's export by its normalised titles and works out the column mapping for it.
// Returns nothing for an unknown set of titles, even if single columns could be guessed.
std::optional<Layout> detectLayout(const Rows& rows, int headerRow) {
  if (headerRow < 0 || static_cast<size_t>(headerRow) >= rows.size()) return std::nullopt;
  std::vector<std::string> t;
  for (auto& c : rows[static_cast<size_t>(headerRow)]) t.push_back(norm(c));
  // Returns the first column after the given one whose title passes the test; the default of -1
  // starts at column 0.
  auto find = [&](const std::function<bool(const std::string&)>& pred, int after = -1) -> std::optional<int> {
    for (size_t i = static_cast<size_t>(after + 1); i < t.size(); ++i)
      if (!t[i].empty() && pred(t[i])) return static_cast<int>(i);
    return std::nullopt;
  };
  auto is = [&](const std::string& w) { return find([&](const std::string& s) { return s == w; }); };
  auto starts = [&](const std::string& w) { return find([&](const std::string& s) { return s.rfind(w, 0) == 0; }); };
  std::string bank;
  // The first pattern that fits wins, so the order of these tests matters for a file that would
  // satisfy two of them.
  if (is("withdrawalamt") && is("depositamt") && is("closingbalance")) bank = "HDFC Bank";
  else if (is("txndate") && is("refnochequeno") && is("debit") && is("credit") && is("balance")) bank = "State Bank of India";
  else if (is("transactionremarks") && starts("withdrawalamount") && starts("depositamount")) bank = "ICICI Bank";
  else if (is("trandate") && is("particulars") && (is("drcr") || (is("dr") && is("cr")))) bank = "Axis Bank";
  else if (is("drcr") && starts("amount") && starts("balance")) bank = "Kotak Mahindra Bank";
  else return std::nullopt;
  // Tries the names in the order listed, not in column order: with both a transaction date and a
  // value date in the file, the transaction date is taken wherever it stands.
  auto first = [&](std::initializer_list<const char*> names) -> std::optional<int> {
    for (auto n : names) if (auto i = is(n)) return i;
    return std::nullopt;
  };
  auto firstStart = [&](std::initializer_list<const char*> names) -> std::optional<int> {
    for (auto n : names) if (auto i = starts(n)) return i;
    return std::nullopt;
  };
  Mapping m;
  m.headerRow = headerRow;
  m.date = first({"txndate", "trandate", "transactiondate", "date", "postingdate", "valuedate", "valuedt"}).value_or(-1);
  m.narration = first({"narration", "description", "transactionremarks", "particulars", "remarks", "transactiondetails", "details"}).value_or(-1);
  m.reference = first({"chqrefno", "refnochequeno", "chequenumber", "chqno", "chequeno", "chqrefnumber", "refno", "reference", "utr"});
  if (!m.reference) m.reference = firstStart({"chq", "cheque"});
  // Matched by its beginning, since titles may carry more after the word: "Balance (INR)" is
  // "balanceinr".
  m.balance = firstStart({"closingbalance", "balance", "bal", "runningbalance"});
  m.debit = firstStart({"withdrawal", "debitamount"});
  // The short names must match whole; matched by their beginning, "dr" would also take a "drcr"
  // column.
  if (!m.debit) m.debit = first({"debit", "dr"});
  m.credit = firstStart({"deposit", "creditamount"});
  if (!m.credit) m.credit = first({"credit", "cr"});
  if (!m.debit && !m.credit) {
    m.amount = firstStart({"amount", "transactionamount"});
    // A file can have one Dr/Cr column for the amount and another for the balance, so the first
    // one to the right of the amount is preferred. Failing that, one anywhere is taken.
    m.drCr = m.amount ? find([](const std::string& s) { return s == "drcr" || s == "crdr"; }, *m.amount) : std::nullopt;
    if (!m.drCr) m.drCr = first({"drcr", "crdr"});
  }
  // The order its dates are written in, from the dates themselves: the first that reads one way only.
  for (size_t r = static_cast<size_t>(headerRow) + 1; r < rows.size() && r < static_cast<size_t>(headerRow) + 200; ++r) {
    auto cell = cellAt(rows[r], m.date);
    // 25/04/2026 reads only day first and 04/25/2026 only month first, so either one settles the
    // order. 03/04/2026 reads both ways and tells nothing, so the search goes on. If no date
    // decides, the mapping's default format stays.
    bool dayFirst = readDate(cell, "DMY").has_value(), monthFirst = readDate(cell, "MDY").has_value();
    if (!dayFirst && !monthFirst) continue;
    // A date with the year first reads under both orders, so it has to be recognised by its four
    // leading digits.
    if (cell.size() >= 4 && allDigits(cell.substr(0, 4))) { m.dateFormat = "YMD"; break; }
    if (dayFirst != monthFirst) { m.dateFormat = dayFirst ? "DMY" : "MDY"; break; }
  }
  return Layout{bank, m};
}

// Breaks a cell into number and word parts, drops a time of day, and accepts exactly three parts
// that form a real date. The result is year-month-day text. The order matters only when there is
// no month name and no leading four-digit year.
std::optional<std::string> readDate(const std::string& raw, const std::string& order) {
  std::vector<std::string> parts;
  std::string cur;
  auto flush = [&] { if (!cur.empty()) { parts.push_back(cur); cur.clear(); } };
  std::string cell = trim(raw);
  for (size_t i = 0; i < cell.size(); ++i) {
    char ch = cell[i];
    if (std::isalnum(static_cast<unsigned char>(ch))) {
      // Also splits where digits meet letters, so "01Apr2026" gives 01, Apr and 2026.
      if (!cur.empty() && (std::isdigit(static_cast<unsigned char>(cur.back())) != 0) != (std::isdigit(static_cast<unsigned char>(ch)) != 0)) flush();
      cur.push_back(ch);
    } else if (ch == ':') {
      // A time after the date: the rest of the cell is the time of day.
      cur.clear();
      // The digits just before the colon were the hour and have been dropped. In
      // "2026-04-01T10:30" the T is left as a fourth part, and this removes it.
      if (parts.size() > 3) parts.resize(3);
      break;
    } else flush();
  }
  flush();
  if (parts.size() > 3) {
    // "01/04/2026 10:30" has lost its colon part above; "01 Apr 2026 AM" and the like keep three.
    std::string tail = lower(parts.back());
    if (tail == "am" || tail == "pm") parts.pop_back();
    // A short number still left in fourth place is an hour without minutes, as in "01/04/2026 10".
    if (parts.size() == 4 && allDigits(parts[3]) && parts[3].size() <= 2) parts.pop_back();
  }
  if (parts.size() != 3) return std::nullopt;
  int y = 0, m = 0, d = 0;
  // Gives -1 for anything but up to four digits, which realDay then refuses. The length limit also
  // keeps std::stoi from overflowing.
  auto num = [](const std::string& s) { return allDigits(s) && s.size() <= 4 ? std::stoi(s) : -1; };
  auto year = [&](const std::string& s) {
    if (!allDigits(s) || (s.size() != 2 && s.size() != 4)) return -1;
    int v = std::stoi(s);
    // Two digits mean this century: 26 is 2026. Three digits are no year.
    return s.size() == 2 ? 2000 + v : v;
  };
  int named0 = monthOfName(parts[0]), named1 = monthOfName(parts[1]);
  if (named0) {  // Apr 01, 2026
    m = named0; d = num(parts[1]); y = year(parts[2]);
  } else if (named1) {  // 01-Apr-2026 or 2026-Apr-01
    m = named1;
    if (parts[0].size() == 4) { y = year(parts[0]); d = num(parts[2]); }
    else { d = num(parts[0]); y = year(parts[2]); }
  } else {
    for (auto& p : parts) if (!allDigits(p)) return std::nullopt;
    // Four leading digits are a year whatever order was asked for.
    if (parts[0].size() == 4) { y = year(parts[0]); m = num(parts[1]); d = num(parts[2]); }
    else if (order == "YMD") { y = year(parts[0]); m = num(parts[1]); d = num(parts[2]); }
    else if (order == "MDY") { m = num(parts[0]); d = num(parts[1]); y = year(parts[2]); }
    else { d = num(parts[0]); m = num(parts[1]); y = year(parts[2]); }
    // Refuses a middle part longer than two digits, and a first part of three digits, or more than
    // four, where a day or month belongs.
    if (parts[1].size() > 2 || (parts[0].size() != 4 && parts[0].size() > 2 && order != "YMD")) return std::nullopt;
  }
  if (!realDay(y, m, d)) return std::nullopt;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return std::string(buf);
}

// Returns nothing when the text is no amount, and an Amount still marked empty for a blank or a
// dash. Callers treat the two differently: the first can refuse the file, the second just means no
// money in this cell.
std::optional<Amount> readAmount(const std::string& raw) {
  std::string s = trim(raw);
  Amount a;
  if (s.empty() || s == "-" || s == "--" || s == "—") return a;
  // Removes one word from the front or the end, ignoring case, trims what is left, and says
  // whether it did.
  auto strip = [&](const std::string& w, bool front) {
    std::string l = lower(s);
    if (front && l.rfind(w, 0) == 0) { s = trim(s.substr(w.size())); return true; }
    if (!front && l.size() >= w.size() && l.compare(l.size() - w.size(), w.size(), w) == 0) { s = trim(s.substr(0, s.size() - w.size())); return true; }
    return false;
  };
  bool again = true;
  // Repeats until nothing more comes off, because markers can be stacked, as in "INR 1,250.00 Dr".
  // Each pass may remove just one of them.
  while (again && !s.empty()) {
    again = false;
    for (bool front : {true, false}) {
      // "rs." is tried before "rs": taking "rs" from "Rs. 500" would leave ". 500", whose point
      // would be read as a decimal point and the amount refused.
      if (strip("\xe2\x82\xb9", front) || strip("inr", front) || strip("rs.", front) || strip("rs", front)) again = true;
      if (strip("dr.", front) || strip("dr", front)) { a.sign = -1; again = true; }
      if (strip("cr.", front) || strip("cr", front)) { a.sign = 1; again = true; }
    }
  }
  bool negative = false;
  // Brackets around an amount, a minus in front and a minus behind all mean negative.
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') { negative = true; s = trim(s.substr(1, s.size() - 2)); }
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) { negative = negative || s.front() == '-'; s = trim(s.substr(1)); }
  if (!s.empty() && s.back() == '-') { negative = true; s = trim(s.substr(0, s.size() - 1)); }
  std::string digits;
  // Stays -1 until a decimal point is seen, then counts the digits after it.
  int decimals = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    char ch = s[i];
    if (std::isdigit(static_cast<unsigned char>(ch))) {
      digits.push_back(ch);
      if (decimals >= 0) ++decimals;
    } else if (ch == ',' || ch == ' ' || ch == '\'') {
      // Group marks are allowed before the decimal point only. Their spacing is not checked, so
      // "1,25,000.50" and "125,000.50" both give 12500050 paise.
      if (decimals >= 0) return std::nullopt;
    } else if (ch == '.' && decimals < 0) decimals = 0;
    else if (static_cast<unsigned char>(ch) == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) ++i;
    else return std::nullopt;
  }
  if (digits.empty() || decimals > 2) return std::nullopt;
  if (decimals < 0) decimals = 0;
  // At most 13 digits of rupees and 2 of paise, 15 in all, which fits the 64-bit number below.
  if (digits.size() - static_cast<size_t>(decimals) > 13) return std::nullopt;
  int64_t v = std::stoll(digits);
  // Fills up to two decimals: "1250.5" has the digits 12505 and one decimal, so it becomes 125050
  // paise.
  for (int k = decimals; k < 2; ++k) v *= 10;
  a.empty = false;
  a.paise = v;
  // Set last, so a minus or brackets win over a Cr marker on the same amount.
  if (negative) a.sign = -1;
  return a;
}

namespace {

enum class RowIs { Line, RunOn, Left, Ends };

// One row of the statement under a mapping: a line, a narration running on from the line above, a
// row left out (with a note when the person should know), or the end of the lines. A date or an
// amount that does not read refuses the whole file.
struct RowReader {
  // References, so the rows and the mapping must outlive the reader.
  const Rows& rows;
  const Mapping& m;
  std::vector<std::string> headers;

  // Names a column for a message by its title in quotes, or by its number counted from 1 when it
  // has none.
  std::string title(int col) const {
    auto t = static_cast<size_t>(col) < headers.size() ? headers[static_cast<size_t>(col)] : "";
    return t.empty() ? "column " + std::to_string(col + 1) : "\"" + t + "\"";
  }
  static std::string rowWord(size_t r) { return "Row " + std::to_string(r + 1) + ": "; }

  // A returned string refuses the file, and a RowIs says what became of the row. The new line is
  // added to out at the very end, after every check, so a refused or skipped row leaves no
  // half-read line behind. afterLine says whether the narration may still run on.
  std::variant<RowIs, std::string> read(size_t r, bool afterLine, Lines& out) const {
    auto& row = rows[r];
    auto note = [&](const std::string& message) { out.errors.push_back({static_cast<int>(r + 1), message}); return RowIs::Left; };
    auto dateCell = cellAt(row, m.date);
    std::vector<std::pair<int, std::string>> money;
    for (auto col : {m.debit, m.credit, m.amount})
      if (col) money.emplace_back(*col, cellAt(row, col));
    // True when the mapped amount cells are blank or dashes. Text that does not read as an amount
    // counts as money here, so such a row without a date gets a note and does not vanish unseen.
    bool noMoney = std::all_of(money.begin(), money.end(), [](auto& p) { auto a = readAmount(p.second); return a && a->empty; });
    std::string narration = m.narration >= 0 ? cellAt(row, m.narration) : "";
    if (dateCell.empty()) {
      // A narration running on below its line (the bank wrapped it).
      if (noMoney && afterLine && !narration.empty() && cellAt(row, m.balance).empty()) {
        // There is a last line to add to, because readLines sets afterLine only once a line has
        // been stored.
        out.lines.back().narration += " " + narration;
        return RowIs::RunOn;
      }
      return noMoney ? RowIs::Left : note("This row has no date, so it was left out.");
    }
    auto day = readDate(dateCell, m.dateFormat);
    if (!day) {
      // A bad date stops the import, since skipping the row would lose a transaction and a wrong
      // date order would misread the others too.
      if (meantAsDate(dateCell)) {
        const char* order = m.dateFormat == "MDY" ? "month / day / year" : m.dateFormat == "YMD" ? "year / month / day" : "day / month / year";
        return rowWord(r) + "the date \"" + dateCell + "\" does not read as " + order + ". Check how dates are written in the file.";
      }
      // Text in the date column after the lines (a summary, a closing note) ends them.
      return out.lines.empty() ? RowIs::Left : RowIs::Ends;
    }
    Line line;
    line.row = static_cast<int>(r + 1);
    line.day = *day;
    line.narration = narration;
    line.reference = cellAt(row, m.reference);
    std::map<int, Amount> amounts;
    for (auto& [col, text] : money) {
      auto a = readAmount(text);
      if (!a) return rowWord(r) + "the amount \"" + text + "\" in " + title(col) + " is not a number.";
      amounts[col] = *a;
    }
    if (m.balance) {
      auto text = cellAt(row, m.balance);
      auto b = readAmount(text);
      if (!b) return rowWord(r) + "the balance \"" + text + "\" in " + title(*m.balance) + " is not a number.";
      // An overdrawn balance, marked Dr or negative, is kept as a negative number.
      if (!b->empty) line.balance = b->sign < 0 ? -b->paise : b->paise;
    }
    if (m.amount) {
      auto a = amounts[*m.amount];
      // A row with no amount or a zero amount moves no money, so it is left out without a note.
      if (a.empty || a.paise == 0) return RowIs::Left;
      int dir = a.sign;
      // A marker in its own column overrides a sign found in the amount cell. With neither, the
      // direction is not negative and the amount is stored as a credit.
      auto marker = trim(cellAt(row, m.drCr));
      if (!marker.empty()) {
        auto w = norm(marker);
        if (w == "dr" || w == "d" || w == "debit" || w == "withdrawal") dir = -1;
        else if (w == "cr" || w == "c" || w == "credit" || w == "deposit") dir = 1;
        else return note("\"" + marker + "\" is neither Dr nor Cr, so the row was left out.");
      }
      (dir < 0 ? line.debit : line.credit) = a.paise;
    } else {
      int64_t d = m.debit ? amounts[*m.debit].paise : 0, c = m.credit ? amounts[*m.credit].paise : 0;
      if (d > 0 && c > 0) return note("Both money out and money in are on this row, so it was left out.");
      // A dated row without money, such as one that states just an opening balance, is no
      // transaction.
      if (d == 0 && c == 0) return RowIs::Left;
      line.debit = d;
      line.credit = c;
    }
    out.lines.push_back(std::move(line));
    return RowIs::Line;
  }
};

}  // namespace

// Reads the rows below the titles in order and hands each to RowReader, keeping the two facts that
// reach across rows: whether the statement has ended, and whether a narration may run on. The
// first problem with a date, an amount or a balance gives up the whole file, so no partial result
// is returned.
std::variant<Lines, std::string> readLines(const Rows& rows, const Mapping& m) {
  Lines out;
  RowReader reader{rows, m, headersOf(rows, m.headerRow)};
  bool ended = false, afterLine = false;
  for (size_t r = static_cast<size_t>(m.headerRow) + 1; r < rows.size(); ++r) {
    auto& row = rows[r];
    // Blank rows are not counted as skipped and leave afterLine as it was, so a wrapped narration
    // may continue after one.
    if (std::all_of(row.begin(), row.end(), [](const std::string& c) { return c.empty(); })) continue;
    // Once a closing note has ended the lines, later rows are counted but not read, so a summary
    // below cannot add lines or raise errors.
    if (ended) { ++out.skipped; continue; }
    auto got = reader.read(r, afterLine, out);
    if (auto* problem = std::get_if<std::string>(&got)) return *problem;
    auto is = std::get<RowIs>(got);
    if (is == RowIs::Left || is == RowIs::Ends) ++out.skipped;
    ended = is == RowIs::Ends;
    // Stays true through several wrapped rows, which all join the same line. A row that was left
    // out ends the run, so text after it is not attached to an earlier transaction.
    afterLine = is == RowIs::Line || (is == RowIs::RunOn && afterLine);
    // Checked as the rows are read, so an oversized file stops at the first line over the limit.
    if (out.lines.size() > MAX_LINES)
      return "The statement holds more than " + std::to_string(MAX_LINES) + " lines. Download a shorter period.";
  }
  return out;
}

}  // namespace dc::statement
