// The lorry receipt arithmetic and rules of the stand-in, apart from its routes so tests reach them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "db.h"

namespace dc::lr {

constexpr int64_t LIMIT_PAISE = 2000000000;  // Rs 2 crore: the largest freight, charge or total

struct Freight {
  int64_t paise = 0;
  std::string problem;  // empty when the freight was worked out
};

// Kilograms with at most 9 whole digits and 3 decimals, as exact grams.
std::optional<int64_t> weightGrams(const std::string& text);
// Freight from a rate on a basis (KG, QUINTAL, TON, PACKAGE, TRIP) and a least freight (0: none).
Freight freightOf(const std::string& basis, int64_t ratePaise, const std::string& weightKg, int64_t packages, int64_t leastPaise);
// "LR/26-27/00001", or "LR-SUR/26-27/00001" with a branch code.
std::string numberOf(const std::string& code, const std::string& day, int64_t n);
// The next number of a shop's line (one per branch code and financial year); never the same twice.
int64_t nextInLine(Db& db, const std::string& shop, const std::string& code, const std::string& fy);
// Why a move from one status to another is refused, or nothing when it is allowed.
std::optional<std::string> moveProblem(const std::string& from, const std::string& to, bool billed, const std::string& reason);

}  // namespace dc::lr
