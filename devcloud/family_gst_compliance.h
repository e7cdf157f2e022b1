// The GST compliance arithmetic of the stand-in, kept apart from the routes so its tests need no
// clock: when each return falls due, what a late return costs in fee and interest, and the input
// credit in lost stock. Days are "YYYY-MM-DD" on India's calendar.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace dc::gstc {

// A period of a return: a month MMYYYY, a quarter QnYYYY of the April year, or a year FYyyyy.
struct Period {
  enum Kind { MONTH, QUARTER, YEAR } kind = MONTH;
  int year = 0;        // the calendar year of the first month; for a year, its April's year
  int startMonth = 1;  // 1 to 12
  int months = 1;      // 1, 3 or 12
};
std::optional<Period> parsePeriod(const std::string& code);
std::string periodLabel(const Period& p);     // "Apr 2026", "Jul–Sep 2026", "FY 2025-26"
std::string firstDay(const Period& p);
std::string lastDay(const Period& p);

bool isDay(const std::string& s);
int64_t dayNumber(const std::string& day);  // days since 1970-01-01
std::string dayOfNumber(int64_t n);
std::string addDays(const std::string& day, int64_t n);

// The forms the late-fee calculator knows, and which period each is filed for.
bool isLateFeeForm(const std::string& form);
bool periodFits(const std::string& form, const Period& p);

// The due date of a form for a period ("" when the period does not fit the form). GSTR-3B of a
// quarter falls due on the 22nd or the 24th by the shop's state.
std::string dueDate(const std::string& form, const Period& p, const std::string& stateCode);

struct LateFeeIn {
  std::string form;
  int64_t daysLate = 0;
  bool nilReturn = false;        // nothing sold and no tax in the period
  int64_t turnoverPaise = 0;     // the shop's turnover of the year before, for the caps
  int64_t yearTurnoverPaise = 0; // GSTR-9: the turnover of the year of the return
};
struct LateFee {
  int64_t perDayPaise = 0;
  int64_t capPaise = 0;  // 0: no cap
  int64_t totalPaise = 0;
  std::string citation;
};
LateFee lateFeeOf(const LateFeeIn& in);

// Interest at 18 % a year on tax paid late in cash, by the day, rounded to the paisa.
int64_t interestPaise(int64_t cashTaxPaise, int64_t days);
// Whether a late form carries interest on its cash tax.
bool carriesInterest(const std::string& form);

// Input credit in lost stock: cost x quantity (thousandths) x GST rate, rounded to the paisa.
int64_t lostCreditPaise(int64_t costPaise, int64_t qtyMillis, int64_t rateBps);

// The last day to file ITC-01 or ITC-03 for a status that starts the day after asOn.
std::string stockCreditDeadline(const std::string& kind, const std::string& asOn);
// A claim of ITC-01 above Rs 2 lakh is certified by a CA or cost accountant.
constexpr int64_t CA_CERTIFICATE_ABOVE_PAISE = 20'000'000;

}  // namespace dc::gstc
