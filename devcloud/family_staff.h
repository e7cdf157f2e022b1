// The staff commission family's own arithmetic, open to its tests.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dc {

// A percent (basis points) of a line's value before GST, to the paisa, halves away from zero.
int64_t staffPercentPaise(int64_t valuePaise, int64_t bps);
// An amount for each unit sold, on a quantity in thousandths, to the paisa, halves away from zero.
int64_t staffFlatPaise(int64_t qtyMillis, int64_t flatPaise);

struct MonthPart {
  std::string month;  // "YYYY-MM"
  int64_t amountPaise = 0;
};
// A payout laid on what is still due, oldest month first; months with nothing due take none.
// The caller has checked that the payout is not above the sum of what is due.
std::vector<MonthPart> oldestFirst(const std::map<std::string, int64_t>& duePaiseByMonth, int64_t amountPaise);

}  // namespace dc
