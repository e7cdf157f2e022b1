// Real estate: a builder's units, booked for a buyer with a schedule of stages, billed stage by
// stage as draft invoices and handed over once every stage is billed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dc {

class App;
void registerRealty(App& app);

namespace realty {

// Each stage's share of the agreement in paise: every stage but the last is rounded down and the
// last takes what is left, so the stages always add up to the agreement.
std::vector<int64_t> stageAmounts(int64_t agreementPaise, const std::vector<int64_t>& sharesBps);

// The buyer's TDS of 1 % on a payment, rounded to the nearest paisa (half up).
int64_t tdsOf(int64_t amountPaise);
constexpr int64_t TDS_FROM_PAISE = 50'00'000LL * 100;  // Rs 50 lakh

// The broken limits of the affordable-housing rule (60 sq m of carpet area, 90 in a metropolitan
// city, and Rs 45 lakh); none when the unit qualifies.
std::vector<std::string> affordableProblems(int64_t carpetSqftX100, int64_t agreementPaise, bool metro);

// Rupees with Indian grouping and paise only when there are some: "Rs 4,50,000", "Rs 12.50".
std::string rupeesText(int64_t paise);

}  // namespace realty
}  // namespace dc
