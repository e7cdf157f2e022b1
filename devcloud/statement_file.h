// Reading a bank statement file the way net banking gives it: CSV (any usual separator, quoted
// cells, a byte-order mark, UTF-16, Latin-1) or the first sheet of an Excel workbook; finding the
// row of column titles below the bank's preamble; recognising the layouts of the banks the how-to
// card names; reading dates in the order the person chose, Indian and western digit grouping and
// Dr / Cr markers. Pure functions: no server, no storage.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace dc::statement {

using Rows = std::vector<std::vector<std::string>>;

inline constexpr size_t MAX_FILE_BYTES = 5242880;  // 5 MiB
inline constexpr size_t MAX_LINES = 50000;

// The file's rows of cells as text, blank rows kept so row numbers are the spreadsheet's.
// A file this cannot read (a PDF, an old .xls, a damaged workbook) gives a message instead.
std::variant<Rows, std::string> readFile(const std::string& fileName, const std::string& bytes);
Rows readCsv(const std::string& bytes);
std::variant<Rows, std::string> readXlsx(const std::string& bytes);

// The first row that reads as column titles, or -1.
int findHeaderRow(const Rows& rows);
// The column titles of a header row, one per column of the file (a title may be empty).
std::vector<std::string> headersOf(const Rows& rows, int headerRow);
size_t widthOf(const Rows& rows);

struct Mapping {
  int headerRow = 0, date = -1, narration = -1;
  std::optional<int> debit, credit, amount, drCr, reference, balance;
  std::string dateFormat = "DMY";
};
nlohmann::json mappingJson(const Mapping& m);
// A mapping as the interface sends it, checked against this file; a message when it does not fit.
std::variant<Mapping, std::string> mappingOf(const nlohmann::json& j, const Rows& rows);

struct Layout {
  std::string bank;  // the bank's name as the how-to card shows it
  Mapping mapping;
};
// A known bank's layout recognised by its column titles.
std::optional<Layout> detectLayout(const Rows& rows, int headerRow);

// "YYYY-MM-DD", or none. order is "DMY", "MDY" or "YMD"; a month written as a name, or a year
// written first in four digits, reads the same in any order.
std::optional<std::string> readDate(const std::string& cell, const std::string& order);

struct Amount {
  bool empty = true;
  int64_t paise = 0;  // never below zero
  int sign = 0;       // -1: marked Dr, or negative; +1: marked Cr; 0: no mark
};
// None when the text holds something other than an amount.
std::optional<Amount> readAmount(const std::string& cell);

struct Line {
  int row = 0;  // 1-based, as the spreadsheet numbers it
  std::string day, narration, reference;
  int64_t debit = 0, credit = 0;
  std::optional<int64_t> balance;
};
struct RowNote { int row; std::string message; };
struct Lines {
  std::vector<Line> lines;  // in the file's order
  int skipped = 0;
  std::vector<RowNote> errors;
};
// The statement's lines under a mapping; a message naming the row when a date or an amount does
// not read (nothing of such a file is taken).
std::variant<Lines, std::string> readLines(const Rows& rows, const Mapping& m);

}  // namespace dc::statement
