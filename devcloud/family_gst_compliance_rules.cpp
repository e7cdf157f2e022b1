// The compliance arithmetic: periods, due dates, late fees, interest and the credit in lost stock.
// Written from the law as the desk describes it, apart from the interface's own date code.
#include "family_gst_compliance.h"

#include <algorithm>
#include <cstdio>
#include <regex>

namespace dc::gstc {

namespace {

const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days from 1970-01-01 of a civil date (proleptic Gregorian), and back.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::string dayText(int64_t y, int64_t m, int64_t d) {
  char buf[72];  // room for any value in each field, so the compiler sees no truncation
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d));
  return buf;
}

// The day `day` of the month `monthsAfter` months after the period's first month.
std::string dayAfter(const Period& p, int monthsAfter, int day) {
  int64_t n = static_cast<int64_t>(p.year) * 12 + (p.startMonth - 1) + monthsAfter;
  return dayText(n / 12, n % 12 + 1, day);
}

bool in(const std::string& s, std::initializer_list<const char*> list) {
  for (auto* x : list) if (s == x) return true;
  return false;
}

// States whose quarterly GSTR-3B falls due on the 22nd.
bool day22State(const std::string& code) {
  return code.empty() || in(code, {"22", "23", "24", "26", "27", "29", "30", "31", "32", "33", "34", "35", "36", "37"});
}

constexpr int64_t CRORE = 1'000'000'000;  // one crore rupees in paise

}  // namespace

std::optional<Period> parsePeriod(const std::string& code) {
  static const std::regex MONTH("^(0[1-9]|1[0-2])(\\d{4})$"), QUARTER("^Q([1-4])(\\d{4})$"), YEAR("^FY(\\d{4})$");
  std::smatch m;
  Period p;
  if (std::regex_match(code, m, MONTH)) {
    p.kind = Period::MONTH; p.startMonth = std::stoi(m[1]); p.year = std::stoi(m[2]); p.months = 1;
  } else if (std::regex_match(code, m, QUARTER)) {
    static const int STARTS[] = {4, 7, 10, 1};
    p.kind = Period::QUARTER; p.startMonth = STARTS[std::stoi(m[1]) - 1]; p.year = std::stoi(m[2]); p.months = 3;
  } else if (std::regex_match(code, m, YEAR)) {
    p.kind = Period::YEAR; p.startMonth = 4; p.year = std::stoi(m[1]); p.months = 12;
  } else {
    return std::nullopt;
  }
  if (p.year < 2017 || p.year > 2100) return std::nullopt;  // GST began in July 2017
  return p;
}

std::string periodLabel(const Period& p) {
  char buf[64];
  if (p.kind == Period::YEAR) std::snprintf(buf, sizeof buf, "FY %d-%02d", p.year, (p.year + 1) % 100);
  else if (p.kind == Period::QUARTER) std::snprintf(buf, sizeof buf, "%s–%s %d", MONTHS[p.startMonth - 1], MONTHS[p.startMonth + 1], p.year);
  else std::snprintf(buf, sizeof buf, "%s %d", MONTHS[p.startMonth - 1], p.year);
  return buf;
}

std::string firstDay(const Period& p) { return dayText(p.year, p.startMonth, 1); }
std::string lastDay(const Period& p) { return addDays(dayAfter(p, p.months, 1), -1); }

bool isDay(const std::string& s) {
  static const std::regex D("^(\\d{4})-(0[1-9]|1[0-2])-(0[1-9]|[12]\\d|3[01])$");
  if (!std::regex_match(s, D)) return false;
  // 2026-02-30 reads as a day of the pattern but is none: it must survive the round trip.
  return dayOfNumber(dayNumber(s)) == s;
}

int64_t dayNumber(const std::string& day) {
  return daysFromCivil(std::stoll(day.substr(0, 4)), std::stoll(day.substr(5, 2)), std::stoll(day.substr(8, 2)));
}

std::string dayOfNumber(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp + (mp < 10 ? 3 : -9);
  return dayText(yoe + era * 400 + (m <= 2), m, d);
}

std::string addDays(const std::string& day, int64_t n) { return dayOfNumber(dayNumber(day) + n); }

bool isLateFeeForm(const std::string& form) { return in(form, {"GSTR3B", "GSTR1", "GSTR9", "CMP08", "GSTR4"}); }

bool periodFits(const std::string& form, const Period& p) {
  if (in(form, {"GSTR9", "GSTR4"})) return p.kind == Period::YEAR;
  if (form == "CMP08") return p.kind == Period::QUARTER;
  if (in(form, {"IFF", "PMT06"})) return p.kind == Period::MONTH;
  return p.kind != Period::YEAR;
}

std::string dueDate(const std::string& form, const Period& p, const std::string& stateCode) {
  if (!periodFits(form, p)) return "";
  if (form == "GSTR9") return dayText(p.year + 1, 12, 31);
  if (form == "GSTR4") return dayText(p.year + 1, 4, 30);
  if (form == "CMP08") return dayAfter(p, 3, 18);
  if (form == "IFF") return dayAfter(p, 1, 13);
  if (form == "PMT06") return dayAfter(p, 1, 25);
  if (form == "GSTR1") return p.kind == Period::QUARTER ? dayAfter(p, 3, 13) : dayAfter(p, 1, 11);
  if (p.kind == Period::QUARTER) return dayAfter(p, 3, day22State(stateCode) ? 22 : 24);
  return dayAfter(p, 1, 20);
}

LateFee lateFeeOf(const LateFeeIn& in) {
  LateFee f;
  if (in.form == "CMP08") {
    f.citation = "CMP-08 is a statement of tax: no late fee, only interest on tax paid late (CGST Act s.50)";
    return f;
  }
  if (in.form == "GSTR9") {
    // Notification 7/2023-Central Tax: by the year's turnover, capped at a share of it.
    int64_t t = in.yearTurnoverPaise;
    f.perDayPaise = t <= 5 * CRORE ? 5'000 : t <= 20 * CRORE ? 10'000 : 20'000;
    int64_t capBps = t <= 20 * CRORE ? 4 : 50;  // 0.04 % or 0.5 % (CGST and SGST together)
    f.capPaise = static_cast<int64_t>((static_cast<__int128>(t) * capBps) / 10'000);
    f.citation = "CGST Act s.47(2); Notification 7/2023-Central Tax";
  } else if (in.form == "GSTR4") {
    f.perDayPaise = 5'000;
    f.capPaise = in.nilReturn ? 50'000 : 200'000;
    f.citation = "CGST Act s.47; Notification 21/2021-Central Tax";
  } else {
    // GSTR-3B and GSTR-1: Rs 25 CGST + Rs 25 SGST a day (Rs 10 + Rs 10 for a nil return).
    f.perDayPaise = in.nilReturn ? 2'000 : 5'000;
    f.capPaise = in.nilReturn ? 50'000 : in.turnoverPaise <= 15 * CRORE / 10 ? 200'000 : in.turnoverPaise <= 5 * CRORE ? 500'000 : 1'000'000;
    f.citation = in.form == "GSTR1" ? "CGST Act s.47; Notification 20/2021-Central Tax" : "CGST Act s.47; Notification 19/2021-Central Tax";
  }
  int64_t days = std::max<int64_t>(0, in.daysLate);
  int64_t fee = static_cast<int64_t>(std::min<__int128>(static_cast<__int128>(days) * f.perDayPaise, INT64_MAX));
  f.totalPaise = f.capPaise > 0 ? std::min(fee, f.capPaise) : fee;
  return f;
}

int64_t interestPaise(int64_t cashTaxPaise, int64_t days) {
  if (cashTaxPaise <= 0 || days <= 0) return 0;
  // tax x 18/100 x days/365, half a paisa and up rounds up.
  __int128 num = static_cast<__int128>(cashTaxPaise) * 18 * days;
  __int128 den = 100 * 365;
  return static_cast<int64_t>((num * 2 + den) / (den * 2));
}

bool carriesInterest(const std::string& form) { return form == "GSTR3B" || form == "CMP08"; }

int64_t lostCreditPaise(int64_t costPaise, int64_t qtyMillis, int64_t rateBps) {
  if (costPaise <= 0 || qtyMillis <= 0 || rateBps <= 0) return 0;
  __int128 num = static_cast<__int128>(costPaise) * qtyMillis * rateBps;
  __int128 den = static_cast<__int128>(1000) * 10'000;
  return static_cast<int64_t>((num * 2 + den) / (den * 2));
}

std::string stockCreditDeadline(const std::string& kind, const std::string& asOn) {
  // ITC-01 within 30 days of becoming eligible (Rule 40(1)(b)); ITC-03 within 60 days of the
  // composition's start (Rule 44(4)). The new status starts the day after asOn.
  return addDays(asOn, kind == "ITC-03" ? 61 : 31);
}

}  // namespace dc::gstc
