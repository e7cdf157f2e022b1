// The delivery family's own day arithmetic, open to its tests.
#pragma once
#include <optional>
#include <string>

namespace dc {

std::optional<long> deliveryDayNumber(const std::string& day);  // days since 1970-01-01; nothing for a day that is not real
std::string deliveryDayText(long n);
int deliveryWeekday(long n);                                     // 1 Monday ... 7 Sunday
std::optional<std::string> deliveryQuantity(const std::string& text);  // 1-5 digits, up to 3 decimals, trailing zeros dropped

}  // namespace dc
