/*
 * Prices a supplier bill in whole paise. Each line goes through bill::priceLine, its GST is split
 * into heads, and the result is added to the bill's sums and to a row for its rate; freight then
 * joins through the same tally. Because both use that one tally, the rate rows, the heads and the
 * two credit sums agree with the bill's GST.
 */
#include "purchase_bill.h"

#include <algorithm>
#include <map>

#include "billing.h"

namespace dc::purchase {

namespace {

Heads headsOf(int64_t gst, const BillIn& in) {
  auto h = bill::splitTax(gst, !in.interState, in.utgst);
  return {h.cgst, h.sgst, h.utgst, h.igst};
}

}  // namespace

int64_t lineValuePaise(int64_t qtyMillis, int64_t unitCostPaise) {
  // The product can pass 64 bits, so it is formed in 128 and compared before being narrowed. The
  // limit is scaled by 1000 because the quantity is in thousandths.
  __int128 v = static_cast<__int128>(qtyMillis) * unitCostPaise;
  if (v > static_cast<__int128>(MAX_LINE_VALUE_PAISE) * 1000) return MAX_LINE_VALUE_PAISE + 1;
  return bill::divRound(static_cast<int64_t>(v), 1000);
}

bool knownGstRate(int64_t bps) {
  static const int64_t RATES[] = {0, 10, 25, 100, 150, 300, 500, 600, 750, 1200, 1800, 2800, 4000};
  return std::find(std::begin(RATES), std::end(RATES), bps) != std::end(RATES);
}

BillOut priceBill(const BillIn& in) {
  BillOut out;
  // An ordered map keeps the rates ascending, which gives byRate its order.
  std::map<int, RateRow> rates;
  // A block wins over everything. Otherwise reverse charge earns the credit even when the supplier
  // is unregistered.
  auto claimable = [&](bool blocked) { return !blocked && (in.reverseCharge || in.supplierRegistered); };
  auto count = [&](int rate, int64_t taxable, int64_t gst, const Heads& h, bool canClaim) {
    auto& r = rates[rate];
    r.gstRateBps = rate;
    r.taxablePaise += taxable;
    r.gstPaise += gst;
    r.heads += h;
    out.gstPaise += gst;
    out.heads += h;
    (canClaim ? out.itcClaimablePaise : out.itcUnclaimedPaise) += gst;
  };
  for (const auto& l : in.lines) {
    bill::LineIn x;
    x.qtyMillis = l.qtyMillis;
    x.unitPricePaise = l.unitCostPaise;
    x.gstRateBps = l.gstRateBps;
    x.discountBps = l.discountBps;
    x.discountPaise = l.discountPaise;
    // Only a reverse-charge price can hold the GST: a supplier who charges it prints it apart.
    x.priceIncludesTax = in.reverseCharge && in.priceIncludesGst;
    auto priced = bill::priceLine(x, false);
    LineOut o;
    o.valuePaise = lineValuePaise(l.qtyMillis, l.unitCostPaise);
    o.taxablePaise = priced.taxablePaise;
    // Taken from the priced result, so it is the discount actually given, percent and flat
    // together, and not the one asked for.
    o.discountPaise = o.valuePaise - priced.netPaise;
    o.gstPaise = priced.taxPaise;
    o.heads = headsOf(o.gstPaise, in);
    o.totalPaise = o.taxablePaise + (in.reverseCharge ? 0 : o.gstPaise);
    o.itcClaimable = claimable(l.itcBlocked);
    out.goodsPaise += o.taxablePaise;
    count(l.gstRateBps, o.taxablePaise, o.gstPaise, o.heads, o.itcClaimable);
    out.lines.push_back(o);
  }
  // Negative freight counts as none and adds no rate row.
  out.freightTaxablePaise = std::max<int64_t>(0, in.freightPaise);
  if (out.freightTaxablePaise > 0) {
    // Freight of 50000 at 1800 basis points gives 9000.
    out.freightGstPaise = bill::divRound(out.freightTaxablePaise * in.freightGstRateBps, 10000);
    out.freightHeads = headsOf(out.freightGstPaise, in);
    count(in.freightGstRateBps, out.freightTaxablePaise, out.freightGstPaise, out.freightHeads, claimable(in.freightItcBlocked));
  }
  for (auto& [rate, row] : rates) out.byRate.push_back(row);
  (in.reverseCharge ? out.reverseChargeGstPaise : out.chargedGstPaise) = out.gstPaise;
  out.totalPaise = out.goodsPaise + out.freightTaxablePaise + out.chargedGstPaise + in.tcsPaise + in.roundOffPaise;
  return out;
}

}  // namespace dc::purchase
