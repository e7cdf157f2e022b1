// The stand-in cloud's own bill arithmetic and GST rules: integer paise, basis points and
// thousandths throughout. Written independently of the interface's estimate so that tests can
// hold the two against each other.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dc::bill {

// Nearest integer of n / d (d > 0), halves toward plus infinity.
int64_t divRound(int64_t n, int64_t d);

struct LineIn {
  int64_t qtyMillis = 1000;
  int64_t unitPricePaise = 0;
  int gstRateBps = 0;
  int cessRateBps = 0;
  int discountBps = 0;
  int64_t discountPaise = 0;
  bool priceIncludesTax = false;
  int64_t billSharePaise = 0;
  // Part of the value is outside the taxable value: one third, or the fixed amount when set.
  bool landDeduction = false;
  std::optional<int64_t> landFixedPaise{};
};

struct LineOut {
  int64_t grossPaise = 0, discountPaise = 0, taxablePaise = 0, taxPaise = 0, cessPaise = 0, totalPaise = 0;
  int64_t taxableBeforeBillPaise = 0, billBasePaise = 0, billDiscountPaise = 0, netPaise = 0, landPaise = 0;
};

struct Charge {
  int64_t amountPaise = 0;
  int gstRateBps = 0;
  bool pureAgent = false;
};

struct Totals {
  int64_t subtotalPaise = 0, discountPaise = 0, landPaise = 0, taxPaise = 0, cessPaise = 0;
  int64_t roundOffPaise = 0, tcsPaise = 0, totalPaise = 0;
};

struct BillIn {
  std::vector<LineIn> lines;
  std::vector<Charge> charges;
  int billDiscountBps = 0;
  int64_t billDiscountPaise = 0;
  bool roundOn = true;
  bool evenTax = false;
  bool reverseCharge = false;
  // An e-commerce operator pays the GST (a delivery app's order): stated, but not owed by the buyer.
  bool taxPaidByOperator = false;
  int tcsRateBps = 0;
  std::string tcsSection;  // "" = none
  std::string dayIso;      // bill day, for the TCS section's end day
};

struct BillOut {
  std::vector<LineOut> items;
  std::vector<LineOut> charges;
  int64_t billDiscountPaise = 0;
  Totals totals;
};

LineOut priceLine(const LineIn& in, bool evenTax);
std::vector<int64_t> spreadByLargestRemainder(const std::vector<int64_t>& weights, int64_t amount);
int64_t roundToRupee(int64_t paise);
int64_t billRoundOff(int64_t paise);
int64_t tcsAmount(int64_t amountPaise, int rateBps, int64_t thresholdPaise);
int64_t tcsForSection(int64_t amountPaise, int rateBps, const std::string& section, const std::string& dayIso);
BillOut priceBill(const BillIn& in);

// GST heads of one line's tax: intra-state halves it (odd paisa to CGST), inter-state is IGST.
struct Heads { int64_t cgst = 0, sgst = 0, utgst = 0, igst = 0; };
Heads splitTax(int64_t taxPaise, bool intraState, bool utgstState);
bool isUtgstState(const std::string& code);

// Quantity text: 1-9 whole digits, up to 3 decimals, above zero.
std::optional<int64_t> parseQtyMillis(const std::string& text);
std::string qtyText(int64_t millis);

// GSTIN check; empty optional means valid.
std::optional<std::string> gstinProblem(const std::string& raw);
char gstinCheckChar(const std::string& first14);

// Financial-year label of a YYYY-MM-DD day, e.g. "2026-27".
std::string fiscalYearOf(const std::string& dayIso);
std::string renderNumber(const std::string& format, const std::string& fy, int64_t number, const std::string& series);
bool numberCharsOk(const std::string& number);  // letters, digits, "/" and "-", 1..16 characters

std::string rupeesText(int64_t paise);  // 123456 -> "1,234.56" (Indian grouping)

}  // namespace dc::bill
