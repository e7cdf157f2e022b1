// The memberships family's own fee and day arithmetic, open to its tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dc {

// A day moved on by whole months, kept inside the month it lands in (31 Jan + 1 month = 28/29 Feb).
long memberAddMonths(long day, int months);
// Months of a fee cycle (MONTHLY 1 ... YEARLY 12); 0 for ONE_TIME or anything else.
int memberCycleMonths(const std::string& cycle);
// 0 Monday ... 6 Sunday, as the membership desk counts week days (the delivery round counts 1 to 7).
int memberWeekday(long day);

struct PlannedInstalment {
  long dueOn;
  int64_t amountPaise;
};
// A fee split into `count` instalments `gapMonths` apart from `start`: whole rupees each, the paise
// left over going on the first.
std::vector<PlannedInstalment> memberInstalments(int64_t feePaise, int count, int gapMonths, long start);
// The fee of one bill after a concession: a share off (basis points, rounded to the nearest paisa)
// and then rupees off, never below nothing.
int64_t memberFeeAfterConcession(int64_t feePaise, int64_t bps, int64_t offPaise);
// What the unused days of a pack are worth: the pack's fee for the days left of its length.
int64_t memberUnusedCredit(int64_t feePaise, long packDays, long daysLeft);

}  // namespace dc
