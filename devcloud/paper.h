// What a printed document says, worked out from its stored record: the shop and the buyer, the
// lines, the tax heads and the totals, as texts in the order they print. Drawing them on a page is
// paper_draw's work; nothing here knows about fonts or page sizes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace dc::paper {

using json = nlohmann::json;

struct Column {
  std::string title;
  double weight = 1;   // share of the table's width
  bool right = false;  // figures line up on the right
};

struct Row {
  std::vector<std::string> cells;  // one per column
  std::string note;                // a small line under the second cell (the item's name)
};

struct Pair {
  std::string label, value;
  bool strong = false;
};

struct Block {
  std::string heading;
  std::vector<std::string> lines;
};

struct Paper {
  std::string title;
  std::string copy;                // "Original for recipient" and the like; empty for one plain copy
  std::vector<std::string> shop;   // the first line is the shop's name
  std::vector<Pair> meta;          // number, date, place of supply
  std::vector<Block> parties;      // bill to, delivery address, details
  std::vector<Column> columns;
  std::vector<Row> rows;
  std::vector<Pair> totals;        // the last strong one is the amount to pay
  std::string words;               // that amount in words
  std::vector<Block> notes;        // declarations, terms and notes
  std::string signFor;             // the shop that signs
};

// "Rupees One Thousand Two Hundred Thirty Six and Fifty Paise Only", in lakhs and crores.
std::string amountInWords(int64_t paise);
// "₹1,236.00", a minus sign in front of a negative amount.
std::string moneyText(int64_t paise);
// 2026-12-17 as 17-12-2026; anything unreadable as it stands.
std::string dayText(const std::string& isoDay);

// The text a copy prints for ORIGINAL, DUPLICATE or TRIPLICATE.
std::string copyText(const std::string& kind);

Paper invoicePaper(const json& invoice);
Paper receiptPaper(const json& receipt);

}  // namespace dc::paper
