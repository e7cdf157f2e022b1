// The supplier bill arithmetic alone, on the cases the HTTP tests do not reach: a union territory's
// UTGST, discounts kept within the line's value, credit lost to a supplier without a GSTIN, and a
// total that only adds what the supplier is owed.
#include "purchase_bill.h"

#include <gtest/gtest.h>

using namespace dc::purchase;

TEST(PurchaseBillArithmetic, Cases) {
  // The field second holds the expected SGST, or the UTGST when utgst is set. No case has freight,
  // so taxable can be compared with goodsPaise alone.
  struct Case {
    const char* name;
    BillIn in;
    int64_t taxable, gst, cgst, second, igst, claimable, total;
    bool utgst;
  };
  auto line = [](int64_t qty, int64_t cost, int rate, int bps = 0, int64_t off = 0, bool blocked = false) {
    LineIn l;
    l.qtyMillis = qty; l.unitCostPaise = cost; l.gstRateBps = rate; l.discountBps = bps; l.discountPaise = off; l.itcBlocked = blocked;
    return l;
  };
  // The lines are put in first and then set changes the bill, so each case states only what
  // differs from the defaults.
  auto bill = [&](std::vector<LineIn> lines, auto&& set) { BillIn b; b.lines = std::move(lines); set(b); return b; };
  // In the first case 5 % of 10010 is 500.5, rounded to 501 and split 251 and 250. In the second,
  // 10000 less half leaves 5000, and the flat discount takes no more than that. In the fourth, 3 ×
  // 3333 is 9999, whose 5 % rounds to 500; that is the only GST claimed.
  const Case cases[] = {
      {"within a union territory the second half is UTGST (odd paisa to CGST)",
       bill({line(1000, 10010, 500)}, [](BillIn& b) { b.utgst = true; }), 10010, 501, 251, 250, 0, 501, 10511, true},
      {"a rupee discount larger than what is left after the percent is kept to it",
       bill({line(2000, 5000, 1800, 5000, 999999)}, [](BillIn&) {}), 0, 0, 0, 0, 0, 0, 0, false},
      {"a supplier without a GSTIN: the GST is paid but cannot be claimed",
       bill({line(1000, 10000, 1800)}, [](BillIn& b) { b.supplierRegistered = false; }), 10000, 1800, 900, 900, 0, 0, 11800, false},
      {"one line blocked, one claimed, across states, with round-off and TCS",
       bill({line(1000, 10000, 1800, 0, 0, true), line(3000, 3333, 500)}, [](BillIn& b) {
         b.interState = true; b.tcsPaise = 25; b.roundOffPaise = -19;
       }),
       19999, 1800 + 500, 0, 0, 2300, 500, 19999 + 2300 + 25 - 19, false},
      {"reverse charge without a GSTIN still earns the credit, and the total leaves it out",
       bill({line(1000, 20000, 500)}, [](BillIn& b) { b.reverseCharge = true; b.supplierRegistered = false; }),
       20000, 1000, 500, 500, 0, 1000, 20000, false},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto out = priceBill(k.in);
    EXPECT_EQ(out.goodsPaise, k.taxable);
    EXPECT_EQ(out.gstPaise, k.gst);
    EXPECT_EQ(out.heads.cgst, k.cgst);
    EXPECT_EQ(k.utgst ? out.heads.utgst : out.heads.sgst, k.second);
    EXPECT_EQ(out.heads.igst, k.igst);
    EXPECT_EQ(out.itcClaimablePaise, k.claimable);
    // Claimed and unclaimed credit must make up the whole GST, so a blocked line's tax cannot drop
    // out of both.
    EXPECT_EQ(out.itcClaimablePaise + out.itcUnclaimedPaise, out.gstPaise);
    EXPECT_EQ(out.totalPaise, k.total);
  }
  EXPECT_FALSE(knownGstRate(1700));
  EXPECT_TRUE(knownGstRate(4000));
  // The product is near 10^23, far beyond 64 bits; a wrapped result could look like a small,
  // acceptable value.
  EXPECT_GT(lineValuePaise(999'999'999'999, 99'999'999'999), MAX_LINE_VALUE_PAISE) << "no overflow past the largest line";
}
