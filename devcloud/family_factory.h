// Factory production: recipes, production entries that move stock, customers' work orders with their
// job cost and dispatches, and the two reports.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace dc {

class App;
void registerFactory(App& app);

namespace factory {

// A quantity of 1 to 10 whole digits and up to 3 decimals, in thousandths; none when not one or zero.
std::optional<int64_t> qtyMillis(const std::string& text);
std::string millisText(int64_t millis);  // no trailing zeros: 2500 is "2.5", -1000 is "-1"
// What a recipe line asks for a run: per-batch thousandths times the run over the batch, rounded half up.
int64_t scaled(int64_t perBatch, int64_t run, int64_t batch);
// The expected loss on a use at a wastage in basis points, rounded half up.
int64_t wastageOf(int64_t use, int64_t bps);

}  // namespace factory
}  // namespace dc
