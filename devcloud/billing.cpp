/*
 * Works out bill lines, discounts, taxes and totals in whole paise, and holds the GST number, bill
 * number and amount text rules that go with them. priceBill prices the lines once without a share
 * of the bill discount, sums their billBasePaise, spreads the discount over these bases and then
 * prices each line again with its share. priceLine does the arithmetic for a line, and taxed
 * charges pass through it too. Totals are summed from finished lines, so rounding happens per line
 * and the bill adds up to what its rows show. No function keeps state between calls.
 */
#include "billing.h"

#include <algorithm>
#include <cctype>

namespace dc::bill {

using i128 = __int128;

// Adding half of d before taking the floor sends halves toward plus infinity: 5 / 2 becomes 12 / 4
// = 3, and -5 / 2 becomes -8 / 4 = -2. The 128-bit operands let callers multiply two 64-bit
// amounts first and round once.
static int64_t divRound128(i128 n, i128 d) {
  // floor((2n + d) / 2d) for d > 0
  i128 num = 2 * n + d, den = 2 * d;
  i128 q = num / den;
  // C++ division truncates toward zero, so a negative quotient with a remainder is one too high
  // for a floor. For -7 / 4, num is -10 and den is 8, q starts as -1 and becomes -2.
  if ((num % den != 0) && ((num < 0) != (den < 0))) --q;
  return static_cast<int64_t>(q);
}

int64_t divRound(int64_t n, int64_t d) { return divRound128(n, d); }

// The lower bound is applied last, so lo wins when hi lies below it; a cap that has gone negative
// therefore yields 0 where lo is 0.
static int64_t clampI(int64_t v, int64_t lo, int64_t hi) { return std::max(lo, std::min(v, hi)); }

// The order is fixed: gross, percentage off, flat amount off, share of the bill discount, then
// tax. With an inclusive price the amount left after discounts is the final sum and tax is carved
// out of it; otherwise tax is added on top.
LineOut priceLine(const LineIn& in, bool evenTax) {
  LineOut o;
  bool land = in.landDeduction;
  // The untaxed part depends on the amount it is taken from, so it is worked out again after the
  // bill share. A net of 9000 has 3000 untaxed; with a share of 900, 8100 remains and 2700 is
  // untaxed.
  auto untaxedOf = [&](int64_t l) {
    return in.landFixedPaise ? clampI(*in.landFixedPaise, 0, l) : divRound128(std::max<int64_t>(0, l), 3);
  };
  int64_t gross = divRound128(i128(in.qtyMillis) * in.unitPricePaise, 1000);
  int64_t pct = clampI(in.discountBps, 0, 10000);
  int64_t percentOff = pct ? divRound128(i128(gross) * pct, 10000) : 0;
  // The flat discount is capped by what the percentage left over, so discounts cannot push a
  // positive line below zero.
  int64_t flatOff = clampI(in.discountPaise, 0, std::max<int64_t>(0, gross - percentOff));
  int64_t net = gross - percentOff - flatOff;
  // Parts of 10000 that an inclusive price stands for. At 1800 GST and no cess it is 11800, so
  // 10000 paise hold 100000000 / 11800 = 8475 of value and 1525 of tax.
  int64_t divisor = 10000 + in.gstRateBps + in.cessRateBps;
  // A line with an untaxed part is always priced before tax.
  bool inclusive = in.priceIncludesTax && !land;
  int64_t shownGross = inclusive ? divRound128(i128(gross) * 10000, divisor) : gross;
  int64_t taxableBefore = inclusive ? divRound128(i128(net) * 10000, divisor) : net - (land ? untaxedOf(net) : 0);
  // This equals net in either branch, because an exclusive line without land has nothing taken off
  // taxableBefore. The share of an inclusive line is thus measured on the price with tax.
  int64_t billBase = inclusive || land ? net : taxableBefore;
  int64_t share = clampI(in.billSharePaise, 0, std::max<int64_t>(0, billBase));
  int64_t after = net - share;
  int64_t untaxed = land ? untaxedOf(after) : 0;
  int64_t taxable = inclusive ? divRound128(i128(after) * 10000, divisor) : after - untaxed;
  int64_t gst, cess;
  if (inclusive) {
    // Tax is the remainder rather than a product of its own, so value and tax add back exactly to
    // the price charged.
    int64_t taxIn = after - taxable;
    // Without a GST rate the whole remainder belongs to cess; splitting it would leave a rounding
    // paisa as GST on a line that has none.
    if (in.gstRateBps == 0) { cess = taxIn; gst = 0; }
    else {
      // Cess follows its own rate, capped by the tax available, and GST takes what is left along
      // with any rounding difference. For 14000 inclusive at 2800 and 1200, taxable is 10000, cess
      // 1200 and GST 2800.
      cess = std::min(in.cessRateBps ? divRound128(i128(taxable) * in.cessRateBps, 10000) : 0, taxIn);
      gst = taxIn - cess;
    }
  } else {
    gst = divRound128(i128(taxable) * in.gstRateBps, 10000);
    cess = in.cessRateBps ? divRound128(i128(taxable) * in.cessRateBps, 10000) : 0;
  }
  // An even GST amount splits into two equal heads. An exclusive line simply loses the paisa from
  // its total.
  if (evenTax && (gst % 2 != 0)) {
    gst -= 1;
    // The paisa moves into the value, so the inclusive total stays as charged. The two earlier
    // figures shift with it, which keeps the discounts derived from their differences unchanged.
    if (inclusive) { taxable += 1; taxableBefore += 1; shownGross += 1; }
  }
  o.grossPaise = shownGross;
  o.taxablePaise = taxable;
  o.taxPaise = gst;
  o.cessPaise = cess;
  // Derived by subtraction, so gross less discount always equals the taxable and untaxed parts
  // together.
  o.discountPaise = shownGross - taxable - untaxed;
  o.totalPaise = taxable + untaxed + gst + cess;
  o.taxableBeforeBillPaise = taxableBefore;
  o.billBasePaise = billBase;
  // On an inclusive line this is the drop in value before tax, so it is smaller than the share
  // taken from the price when there is a rate.
  o.billDiscountPaise = land ? share : taxableBefore - taxable;
  o.netPaise = net;
  o.landPaise = untaxed;
  return o;
}

// Each weight gets the floor of its proportional part, then leftover units go to the largest
// remainders. Negative weights count as zero, and with no positive weight every share is zero.
std::vector<int64_t> spreadByLargestRemainder(const std::vector<int64_t>& weights, int64_t amount) {
  std::vector<int64_t> w(weights.size()), share(weights.size(), 0);
  i128 total = 0;
  for (size_t i = 0; i < weights.size(); ++i) { w[i] = std::max<int64_t>(0, weights[i]); total += w[i]; }
  if (total == 0) return share;
  // Capping the amount at the sum of the weights keeps each share within its own weight, so no
  // line receives more discount than it is worth.
  int64_t amt = static_cast<int64_t>(std::max<i128>(0, std::min<i128>(amount, total)));
  if (amt == 0) return share;
  std::vector<i128> rem(w.size());
  int64_t given = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    i128 p = i128(amt) * w[i];
    share[i] = static_cast<int64_t>(p / total);
    rem[i] = p - i128(share[i]) * total;
    given += share[i];
  }
  std::vector<size_t> order(w.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The stable sort gives ties to the earlier weight, which makes the result repeatable. For 10
  // over 30 and 10 the floors are 7 and 2 with equal remainders, so the first becomes 8.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rem[a] > rem[b]; });
  for (size_t k = 0; k < order.size() && given < amt; ++k, ++given) share[order[k]] += 1;
  return share;
}

// Returns the adjustment to add, not the rounded amount: 23649 gives -49 and 23650 gives 50.
int64_t roundToRupee(int64_t p) {
  // The second modulo brings a negative remainder into 0..99, so -150 yields 50 and rounds up to
  // -100.
  int64_t r = ((p % 100) + 100) % 100;
  if (r == 0) return 0;
  return r >= 50 ? 100 - r : -r;
}

int64_t billRoundOff(int64_t p) { return (p < 1000 && p > -1000) ? 0 : roundToRupee(p); }

// Paise times basis points over 10000 is paise, and a further 100 makes rupees; half a rupee is
// added first. 12345600 at 10 gives 123956000 / 1000000 = 123 rupees, returned as 12300 paise.
// Once the threshold is passed, the whole amount counts, not just the excess.
int64_t tcsAmount(int64_t a, int r, int64_t threshold) {
  if (r <= 0 || a <= 0 || a <= threshold) return 0;
  return static_cast<int64_t>((i128(a) * r + 500000) / 1000000) * 100;
}

// Days compare as text, which follows date order only for YYYY-MM-DD. An empty day leaves the
// section in force, and other section names get a zero threshold.
int64_t tcsForSection(int64_t a, int r, const std::string& section, const std::string& day) {
  int64_t threshold = 0;
  if (section == "206C(1F)") threshold = 100000000;
  if (section == "206C(1H)" && !day.empty() && day > "2025-03-31") return 0;
  return tcsAmount(a, r, threshold);
}

BillOut priceBill(const BillIn& in) {
  BillOut out;
  std::vector<LineOut> first;
  std::vector<int64_t> bases;
  for (const auto& l : in.lines) {
    LineIn x = l;
    // Any share the caller set is dropped, so the bases are measured before the bill discount.
    x.billSharePaise = 0;
    first.push_back(priceLine(x, in.evenTax));
    bases.push_back(first.back().billBasePaise);
  }
  int64_t base = 0;
  for (auto b : bases) base += b;
  int64_t discount = (in.billDiscountBps > 0 ? divRound128(i128(base) * std::min(in.billDiscountBps, 10000), 10000) : 0) +
                     std::max<int64_t>(0, in.billDiscountPaise);
  // The percentage and flat discounts add up, so their sum needs its own cap at the bill's base.
  discount = clampI(discount, 0, std::max<int64_t>(0, base));
  out.billDiscountPaise = discount;
  if (discount > 0) {
    auto shares = spreadByLargestRemainder(bases, discount);
    for (size_t i = 0; i < in.lines.size(); ++i) {
      LineIn x = in.lines[i];
      x.billSharePaise = shares[i];
      out.items.push_back(priceLine(x, in.evenTax));
    }
  } else {
    out.items = first;
  }
  for (const auto& c : in.charges) {
    // The amount is booked as untaxed value, so it reaches the payable sum without entering the
    // subtotal or the tax.
    if (c.pureAgent) {
      LineOut z;
      z.landPaise = c.amountPaise;
      z.totalPaise = c.amountPaise;
      out.charges.push_back(z);
    } else {
      LineIn x;
      x.qtyMillis = 1000;
      x.unitPricePaise = c.amountPaise;
      x.gstRateBps = c.gstRateBps;
      out.charges.push_back(priceLine(x, in.evenTax));
    }
  }
  Totals& t = out.totals;
  auto add = [&](const LineOut& r) {
    t.subtotalPaise += r.taxablePaise;
    t.discountPaise += r.discountPaise;
    t.landPaise += r.landPaise;
    t.taxPaise += r.taxPaise;
    t.cessPaise += r.cessPaise;
  };
  for (auto& r : out.items) add(r);
  for (auto& r : out.charges) add(r);
  // Under either flag the tax still shows in its own totals but is not part of what the buyer
  // owes.
  int64_t payable = t.subtotalPaise + t.landPaise + (in.reverseCharge || in.taxPaidByOperator ? 0 : t.taxPaise + t.cessPaise);
  t.roundOffPaise = in.roundOn ? billRoundOff(payable) : 0;
  // TCS is charged on the rounded payable and added afterwards. It comes in whole rupees, so it
  // does not disturb the rounding.
  t.tcsPaise = in.tcsRateBps > 0 ? tcsForSection(payable + t.roundOffPaise, in.tcsRateBps, in.tcsSection, in.dayIso) : 0;
  t.totalPaise = payable + t.roundOffPaise + t.tcsPaise;
  return out;
}

bool isUtgstState(const std::string& c) { return c == "04" || c == "26" || c == "31" || c == "35" || c == "38"; }

// The second head is the tax less the first, so the two always add up to the tax. The ut flag has
// no effect between states.
Heads splitTax(int64_t tax, bool intra, bool ut) {
  Heads h;
  if (!intra) { h.igst = tax; return h; }
  int64_t c = tax >= 0 ? (tax + 1) / 2 : -((-tax) / 2);
  h.cgst = c;
  (ut ? h.utgst : h.sgst) = tax - c;
  return h;
}

std::optional<int64_t> parseQtyMillis(const std::string& s) {
  size_t i = 0, whole = 0, frac = 0;
  int64_t w = 0, f = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { w = w * 10 + (s[i] - '0'); ++i; ++whole; }
  if (whole == 0 || whole > 9) return std::nullopt;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { f = f * 10 + (s[i] - '0'); ++i; ++frac; }
    if (frac == 0 || frac > 3) return std::nullopt;
  }
  // The text must be used up completely, so signs, spaces and trailing units are refused.
  if (i != s.size()) return std::nullopt;
  // Scales the decimals to thousandths: "1.5" has f = 5 and one digit, so f becomes 500 and the
  // result 1500.
  while (frac < 3) { f *= 10; ++frac; }
  int64_t m = w * 1000 + f;
  if (m <= 0) return std::nullopt;
  return m;
}

std::string qtyText(int64_t m) {
  std::string s = std::to_string(m / 1000);
  int64_t f = m % 1000;
  if (f) {
    std::string d = std::to_string(f);
    // Leading zeros are restored before trailing ones are cut: 2050 leaves 50, padded to "050" and
    // trimmed to "05", giving "2.05".
    d = std::string(3 - d.size(), '0') + d;
    while (!d.empty() && d.back() == '0') d.pop_back();
    s += "." + d;
  }
  return s;
}

static const std::string ALPHA36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Expects characters found in ALPHA36; gstinProblem checks the shape before calling it.
char gstinCheckChar(const std::string& first14) {
  int sum = 0;
  for (size_t i = 0; i < 14 && i < first14.size(); ++i) {
    int v = static_cast<int>(ALPHA36.find(first14[i]));
    int p = v * ((i % 2) ? 2 : 1);
    // Adds the two base-36 digits of the weighted value. K is 20; at an odd index it doubles to 40
    // and counts as 1 + 4 = 5.
    sum += p / 36 + p % 36;
  }
  return ALPHA36[(36 - sum % 36) % 36];
}

// Upper-cases and trims first, then checks shape, state code and check character in that order,
// because the later steps rely on the shape.
std::optional<std::string> gstinProblem(const std::string& raw) {
  std::string g;
  for (char c : raw) g.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  while (!g.empty() && std::isspace(static_cast<unsigned char>(g.back()))) g.pop_back();
  while (!g.empty() && std::isspace(static_cast<unsigned char>(g.front()))) g.erase(g.begin());
  // Blank input is reported as no problem, so a caller that requires a number must test for one
  // itself.
  if (g.empty()) return std::nullopt;
  auto D = [](char c) { return c >= '0' && c <= '9'; };
  auto L = [](char c) { return c >= 'A' && c <= 'Z'; };
  bool shape = g.size() == 15 && D(g[0]) && D(g[1]) && L(g[2]) && L(g[3]) && L(g[4]) && L(g[5]) && L(g[6]) &&
               D(g[7]) && D(g[8]) && D(g[9]) && D(g[10]) && L(g[11]) && (L(g[12]) || (g[12] >= '1' && g[12] <= '9')) &&
               g[13] == 'Z' && (L(g[14]) || D(g[14]));
  if (!shape) return "A GSTIN is 15 letters and digits, like 24ABCDE1234F1Z6 — check what you typed";
  int st = (g[0] - '0') * 10 + (g[1] - '0');
  if (!((st >= 1 && st <= 38) || st == 96 || st == 97 || st == 99))
    return "The first two digits of this GSTIN are not a state — check them";
  if (gstinCheckChar(g.substr(0, 14)) != g[14]) return "This GSTIN is not valid — check the last character";
  return std::nullopt;
}

std::string fiscalYearOf(const std::string& day) {
  int y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2));
  // The year starts in April, so January to March belong to the year that began before.
  int start = m >= 4 ? y : y - 1;
  std::string next = std::to_string((start + 1) % 100);
  if (next.size() < 2) next = "0" + next;
  return std::to_string(start) + "-" + next;
}

// Unknown placeholders stay in the output as written, and numberCharsOk then refuses the number
// because of its braces.
std::string renderNumber(const std::string& fmt, const std::string& fy, int64_t number, const std::string& series) {
  std::string out;
  size_t i = 0;
  while (i < fmt.size()) {
    if (fmt[i] == '{') {
      auto close = fmt.find('}', i + 1);
      if (close != std::string::npos && close > i + 1) {
        std::string name = fmt.substr(i + 1, close - i - 1);
        std::string rep;
        bool known = true;
        if (name == "SERIES") rep = series.empty() ? "INV" : series;
        else if (name == "FY") rep = fy;
        else if (name == "FYSHORT") rep = fy.size() > 2 ? fy.substr(2) : "";
        else if (name == "YYYY") rep = fy.substr(0, 4);
        else if (name == "YY") rep = fy.size() >= 4 ? fy.substr(2, 2) : "";
        else if (name == "N") rep = std::to_string(number);
        else if (name.size() == 3 && name[0] == 'N' && name[1] == ':' && name[2] >= '1' && name[2] <= '9') {
          rep = std::to_string(number);
          size_t w = static_cast<size_t>(name[2] - '0');
          // The width is a minimum: a longer number is never cut.
          if (rep.size() < w) rep = std::string(w - rep.size(), '0') + rep;
        } else known = false;
        if (known) { out += rep; i = close + 1; continue; }
        out += fmt.substr(i, close - i + 1);
        i = close + 1;
        continue;
      }
    }
    out.push_back(fmt[i]);
    ++i;
  }
  return out;
}

bool numberCharsOk(const std::string& n) {
  if (n.empty() || n.size() > 16) return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '-')) return false;
  return true;
}

std::string rupeesText(int64_t paise) {
  bool neg = paise < 0;
  int64_t a = neg ? -paise : paise;
  std::string whole = std::to_string(a / 100);
  std::string grouped;
  if (whole.size() > 3) {
    std::string head = whole.substr(0, whole.size() - 3), tail = whole.substr(whole.size() - 3);
    std::string g;
    // Takes pairs off the right of what precedes the last three digits: head 12345 becomes "1"
    // with ",23,45", so 1234567890 paise read "1,23,45,678.90".
    while (head.size() > 2) { g = "," + head.substr(head.size() - 2) + g; head.erase(head.size() - 2); }
    grouped = head + g + "," + tail;
  } else grouped = whole;
  std::string p = std::to_string(a % 100);
  if (p.size() < 2) p = "0" + p;
  return (neg ? "-" : "") + grouped + "." + p;
}

}  // namespace dc::bill
