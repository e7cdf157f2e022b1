// Warehouse lots: a depositor's bags kept for a season, money lent against them, the rent bill.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace dc {

class App;
void registerWarehouse(App& app);

namespace warehouse {

// Days since 1970 of a "YYYY-MM-DD" day; none when it is not a real day.
std::optional<int64_t> dayNumber(const std::string& day);

// What a lot's entries add up to on the day asOn: bags in, out and inside, the loan outstanding
// and the interest due (simple interest a day on what was outstanding each day, a 365-day year,
// rounded once to the paisa), and the rent not billed yet.
struct Figures {
  int64_t bagsIn = 0, bagsOut = 0, bagsBalance = 0;
  int64_t principalPaise = 0, interestDuePaise = 0;
  int64_t deliveredBags = 0, deliveredPaise = 0;  // delivered bags whose rent is not billed yet
  int64_t seasonBags = 0, seasonPaise = 0;        // every bag whose rent is not billed yet
  int64_t billedBags = 0;
};
Figures figuresOf(const nlohmann::json& lot, const std::string& asOn);

}  // namespace warehouse
}  // namespace dc
