// The mandi family's own weight and money arithmetic, open to its tests.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace dc {

std::optional<int64_t> mandiThousandths(const std::string& text);  // 1-8 digits, up to 3 decimals
std::string mandiWeightText(int64_t thousandths);                   // trailing zeros dropped
std::optional<int64_t> mandiBagsWeight(int64_t bags, int64_t tareGrams, const std::string& unit);
int64_t mandiShare(int64_t paise, int64_t bps);                     // to the nearest paisa, halves up

}  // namespace dc
