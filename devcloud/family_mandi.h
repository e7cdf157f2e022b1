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
// A rate called per KG, KG20 or QTL as the exact rate per the lot's unit; none when it is not whole paise
// or the units do not weigh.
std::optional<int64_t> mandiRatePerUnit(int64_t typedPaise, const std::string& rateUnit, const std::string& lotUnit);
int64_t mandiSaleAmount(int64_t thousandths, int64_t ratePaise);     // quantity times rate, halves up

}  // namespace dc
