// Truck loads of a tile or chemical maker: what goes on which truck for which customer, how it is
// packed, the broker's commission, and the dispatch that makes the delivery challan.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace dc {

class App;
void registerLoads(App& app);

namespace loads {

// A quantity of 1 to 10 whole digits and up to 3 decimals, in thousandths; none unless above zero.
std::optional<int64_t> quantityMillis(const std::string& text);
// What a line is worth: thousandths of a unit at a rate per unit, to the paisa, halves up.
int64_t lineValuePaise(int64_t qtyMillis, int64_t ratePaise);
// The broker's share of a load's value at basis points, to the paisa, halves up.
int64_t commissionPaise(int64_t valuePaise, int64_t bps);

}  // namespace loads
}  // namespace dc
