// Job-work challans: goods sent to job workers and received from owners to process, what comes
// back, is lost or is sold from the worker's place, the legal return limits and the ITC-04 tables.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace dc {

class App;
void registerJobChallans(App& app);

namespace jobchallans {

// Days since 1970 of a "YYYY-MM-DD" day; none when it is no day of the calendar.
std::optional<int64_t> dayNumber(const std::string& day);
std::string dayOfNumber(int64_t n);
// The day `years` later; 29 February falls on 28 February of a year that has none.
std::string yearsLater(const std::string& day, int years);
// The last day goods of a kind may stay out ("" for moulds, dies and tools, which have no limit).
std::string returnLimit(const std::string& goodsKind, const std::string& sentOn);
// The first day, the last day and the filing day of an ITC-04 period (H1, H2 or YEAR) of a year
// written "2026-27"; false when either does not read.
bool itc04Span(const std::string& fy, const std::string& period, std::string& from, std::string& to, std::string& dueBy);

}  // namespace jobchallans
}  // namespace dc
