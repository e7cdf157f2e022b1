// The dairy family's own arithmetic, open to its tests.
#pragma once
#include <cstdint>

namespace dc {

// Rate a litre of milk of fatTenths fat and snfTenths SNF (tenths of a percent) fetches at the
// given rupees-per-kilogram prices (in paise), a litre taken as 1.03 kg; to the paisa, halves up.
int64_t dairyRatePaise(int64_t fatTenths, int64_t snfTenths, int64_t fatPaisePerKg, int64_t snfPaisePerKg);
// litresMl millilitres at ratePaise a litre, to the paisa, halves up.
int64_t dairyAmountPaise(int64_t litresMl, int64_t ratePaise);

}  // namespace dc
