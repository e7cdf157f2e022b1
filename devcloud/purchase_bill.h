// The stand-in's figures of a supplier bill: each line's taxable value after its discounts and its
// GST, the heads of that GST (IGST across states, CGST with SGST or UTGST within one), freight and
// its GST, TCS and the round-off printed on the bill. Under reverse charge the shop owes the GST to
// the government, not to the supplier: it stays out of the bill total and is kept apart. Written
// from the rules of the books, apart from the interface's estimate, so that the two can be compared.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dc::purchase {

struct Heads {
  int64_t cgst = 0, sgst = 0, utgst = 0, igst = 0;
  Heads& operator+=(const Heads& o) {
    cgst += o.cgst; sgst += o.sgst; utgst += o.utgst; igst += o.igst;
    return *this;
  }
};

struct LineIn {
  int64_t qtyMillis = 1000;
  int64_t unitCostPaise = 0;
  int gstRateBps = 0;
  int discountBps = 0;
  int64_t discountPaise = 0;
  bool itcBlocked = false;  // the shop may not claim this line's GST
};

struct BillIn {
  std::vector<LineIn> lines;
  bool interState = false;
  bool utgst = false;          // within a union territory the second half is UTGST
  bool reverseCharge = false;
  bool priceIncludesGst = false;  // reverse charge only: the agreed prices hold the GST
  bool supplierRegistered = true;  // a supplier without a GSTIN charges no GST the shop can claim
  int64_t freightPaise = 0;
  int freightGstRateBps = 0;
  bool freightItcBlocked = false;
  int64_t tcsPaise = 0;
  int64_t roundOffPaise = 0;
};

struct LineOut {
  int64_t valuePaise = 0, discountPaise = 0, taxablePaise = 0, gstPaise = 0;
  Heads heads;
  int64_t totalPaise = 0;  // what the supplier is owed for the line
  bool itcClaimable = false;
};

struct RateRow {
  int gstRateBps = 0;
  int64_t taxablePaise = 0, gstPaise = 0;
  Heads heads;
};

struct BillOut {
  std::vector<LineOut> lines;
  int64_t freightTaxablePaise = 0, freightGstPaise = 0;
  Heads freightHeads;
  std::vector<RateRow> byRate;  // lines and freight, by rate, lowest rate first
  int64_t goodsPaise = 0;       // the lines' taxable value
  int64_t gstPaise = 0;         // all GST of the bill, whoever pays it
  Heads heads;
  int64_t chargedGstPaise = 0;        // GST the supplier charged (none under reverse charge)
  int64_t reverseChargeGstPaise = 0;  // GST the shop pays the government itself
  int64_t itcClaimablePaise = 0, itcUnclaimedPaise = 0;  // GST the shop may claim, and the rest
  int64_t totalPaise = 0;
};

BillOut priceBill(const BillIn& in);

// A line's value before discounts, quantity in thousandths times the unit cost; past the largest
// line a bill may hold it answers one paisa more than that.
inline constexpr int64_t MAX_LINE_VALUE_PAISE = 1'000'000'000'000;  // Rs 1,000 crore
int64_t lineValuePaise(int64_t qtyMillis, int64_t unitCostPaise);

// GST rates a line may carry, in basis points.
bool knownGstRate(int64_t bps);

}  // namespace dc::purchase
