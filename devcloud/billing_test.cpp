/*
 * Holds the billing functions to fixed expected values, from single lines through whole bills to
 * the number and text rules. Each test builds its own input and shares nothing with the others.
 * Inputs are filled by position, so reordering the fields of LineIn or Charge would silently
 * change what the cases mean.
 */
#include "billing.h"

#include <gtest/gtest.h>

using namespace dc::bill;

// One row of the line table. The name is printed with a failed check, since the rows share the
// same assertions.
struct LineCase {
  const char* name;
  LineIn in;
  bool evenTax;
  int64_t taxable, tax, total;
};

// The values inside LineIn are quantity, unit price, GST, cess, percentage off, flat amount off
// and the inclusive flag. In the loose quantity row 1500 x 4400 / 1000 is 6600, of which 66000000
// / 10500 rounds to 6286, leaving 314 of tax.
TEST(BillLine, TableOfCases) {
  const LineCase cases[] = {
      {"exclusive 18%", {2000, 10000, 1800}, false, 20000, 3600, 23600},
      {"inclusive 5% loose quantity", {1500, 4400, 500, 0, 0, 0, true}, false, 6286, 314, 6600},
      {"percent first, then flat", {1000, 10000, 1800, 0, 1000, 500}, false, 8500, 1530, 10030},
      {"even tax, exclusive: total one paisa lower", {1000, 1050, 500}, true, 1050, 52, 1102},
      {"even tax, inclusive: paisa moves into value", {1000, 10000, 1800, 0, 0, 0, true}, true, 8476, 1524, 10000},
      {"flat discount clamped to what is left", {1000, 1000, 1800, 0, 0, 5000}, false, 0, 0, 0},
      {"cess exclusive", {1000, 10000, 2800, 1200}, false, 10000, 2800 + 0, 14000},
      {"half paisa rounds up", {1000, 5, 1000}, false, 5, 1, 6},
  };
  for (const auto& c : cases) {
    auto o = priceLine(c.in, c.evenTax);
    EXPECT_EQ(o.taxablePaise, c.taxable) << c.name;
    EXPECT_EQ(o.taxPaise, c.tax) << c.name;
    EXPECT_EQ(o.totalPaise, c.total) << c.name;
  }
}

// The table has no column for cess, so this case checks that it is reported apart from GST and
// still counted in the total.
TEST(BillLine, CessExclusiveIsOwnHead) {
  auto o = priceLine({1000, 10000, 2800, 1200}, false);
  EXPECT_EQ(o.cessPaise, 1200);
  EXPECT_EQ(o.totalPaise, 10000 + 2800 + 1200);
}

// Ten percent of 15000 is 1500, spread as 1000 and 500. Tax is 1620 + 810 = 2430, so the payable
// 15930 is rounded down by 30.
TEST(BillTotals, DiscountSpreadRoundOffAndCharges) {
  BillIn b;
  b.lines = {{1000, 10000, 1800}, {1000, 5000, 1800}};
  b.billDiscountBps = 1000;
  auto r = priceBill(b);
  EXPECT_EQ(r.billDiscountPaise, 1500);
  EXPECT_EQ(r.items[0].taxablePaise, 9000);
  EXPECT_EQ(r.items[1].taxablePaise, 4500);
  EXPECT_EQ(r.totals.taxPaise, 2430);
  EXPECT_EQ(r.totals.subtotalPaise, 13500);
  EXPECT_EQ(r.totals.roundOffPaise, -30);
  EXPECT_EQ(r.totals.totalPaise, 15900);

  // The taxed charge adds 900 of tax to the line's 1800. The payable is 15000 + 20000 + 2700,
  // already whole rupees.
  BillIn c;
  c.lines = {{1000, 10000, 1800}};
  c.charges = {{5000, 1800, false}, {20000, 0, true}};
  auto rc = priceBill(c);
  EXPECT_EQ(rc.totals.subtotalPaise, 15000);   // pure-agent charge stays outside the taxable value
  EXPECT_EQ(rc.totals.landPaise, 20000);
  EXPECT_EQ(rc.totals.taxPaise, 2700);
  EXPECT_EQ(rc.totals.totalPaise, 37700);
}

// A discount beyond the base is cut to the base, leaving no value to tax. The second bill shows
// that reverse charge keeps the tax visible but out of the amount owed.
TEST(BillTotals, BillDiscountNeverExceedsBaseAndReverseChargeLeavesTaxOut) {
  BillIn b;
  b.lines = {{1000, 1000, 500}};
  b.billDiscountPaise = 999999;
  auto r = priceBill(b);
  EXPECT_EQ(r.billDiscountPaise, 1000);
  EXPECT_EQ(r.totals.totalPaise, 0);

  BillIn rc;
  rc.lines = {{1000, 100000, 1800}};
  rc.reverseCharge = true;
  auto x = priceBill(rc);
  EXPECT_EQ(x.totals.taxPaise, 18000);
  EXPECT_EQ(x.totals.totalPaise, 100000);
}

TEST(BillTotals, RoundOffRules) {
  EXPECT_EQ(billRoundOff(999), 0);     // under Rs 10 nothing is rounded
  EXPECT_EQ(billRoundOff(23650), 50);  // 50 paise go up
  EXPECT_EQ(billRoundOff(23649), -49);
  EXPECT_EQ(billRoundOff(23600), 0);
  // Halves move up for negative amounts too: -1.50 becomes -1.00.
  EXPECT_EQ(roundToRupee(-150), 50);
}

TEST(BillTotals, SpreadByLargestRemainder) {
  // Each floor is 33, which leaves one unit, and the tie hands it to the first weight.
  EXPECT_EQ(spreadByLargestRemainder({100, 100, 100}, 100), (std::vector<int64_t>{34, 33, 33}));
  EXPECT_EQ(spreadByLargestRemainder({0, -5, 0}, 100), (std::vector<int64_t>{0, 0, 0}));
  EXPECT_EQ(spreadByLargestRemainder({1, 1, 1}, 100), (std::vector<int64_t>{1, 1, 1}));  // never more than the weights
  EXPECT_EQ(spreadByLargestRemainder({30, 10}, 10), (std::vector<int64_t>{8, 2}));
}

TEST(Tcs, WholeRupeesAndSections) {
  // 10 basis points of 100000 rupees is 100 rupees, returned as 10000 paise.
  EXPECT_EQ(tcsAmount(10000000, 10, 0), 10000);
  EXPECT_EQ(tcsAmount(10000000, 0, 0), 0);
  EXPECT_EQ(tcsForSection(50000000, 10, "206C(1F)", "2026-05-01"), 0);  // below its threshold
  EXPECT_EQ(tcsForSection(50000000, 10, "206C(1H)", "2026-05-01"), 0);  // section ended
  // The last day itself is still charged, because the comparison with the end day is strict.
  EXPECT_EQ(tcsForSection(50000000, 10, "206C(1H)", "2025-03-31"), 50000);
}

TEST(GstHeads, SplitAndUtgst) {
  auto intra = splitTax(101, true, false);
  EXPECT_EQ(intra.cgst, 51);
  EXPECT_EQ(intra.sgst, 50);
  auto inter = splitTax(101, false, false);
  EXPECT_EQ(inter.igst, 101);
  // The union territory flag moves the second half to its own head and leaves the state head at
  // zero.
  auto ut = splitTax(100, true, isUtgstState("04"));
  EXPECT_EQ(ut.utgst, 50);
  EXPECT_EQ(ut.sgst, 0);
}

TEST(Gstin, Check) {
  EXPECT_FALSE(gstinProblem("24AAKFG5310M1ZE"));
  // Lower case and surrounding blanks are accepted, since the input is normalised before the
  // checks.
  EXPECT_FALSE(gstinProblem(" 24aakfg5310m1ze "));
  EXPECT_TRUE(gstinProblem("24AAKFG5310M1ZF"));
  // The check character no longer fits either, but the state is tested first and decides the
  // message.
  EXPECT_EQ(*gstinProblem("40AAKFG5310M1ZE"), "The first two digits of this GSTIN are not a state — check them");
  EXPECT_TRUE(gstinProblem("24AAKFG5310"));
  EXPECT_FALSE(gstinProblem(""));
}

TEST(Numbers, RenderAndRules) {
  EXPECT_EQ(renderNumber("{SERIES}/{FY}/{N:4}", "2026-27", 7, "INV"), "INV/2026-27/0007");
  EXPECT_EQ(renderNumber("{N:2}", "2026-27", 123, "INV"), "123");
  // Only one width digit from 1 to 9 is understood, so both placeholders come back untouched.
  EXPECT_EQ(renderNumber("{N:0}-{N:10}", "2026-27", 5, "INV"), "{N:0}-{N:10}");
  EXPECT_EQ(renderNumber("{XYZ}-{N}", "2026-27", 5, "INV"), "{XYZ}-5");
  EXPECT_EQ(renderNumber("{SERIES}/{FYSHORT}/{N:3}", "2026-27", 12, "INVD1"), "INVD1/26-27/012");
  EXPECT_TRUE(numberCharsOk("INV/2026-27/0007"));
  // One more zero makes 17 characters, just over the limit.
  EXPECT_FALSE(numberCharsOk("INV/2026-27/00007"));
  EXPECT_FALSE(numberCharsOk("{XYZ}-5"));
  // These two days sit on either side of the year change.
  EXPECT_EQ(fiscalYearOf("2027-03-31"), "2026-27");
  EXPECT_EQ(fiscalYearOf("2027-04-01"), "2027-28");
}

TEST(Quantity, Parse) {
  EXPECT_EQ(parseQtyMillis("1.5"), 1500);
  EXPECT_EQ(parseQtyMillis("2"), 2000);
  EXPECT_FALSE(parseQtyMillis("0"));
  // Four decimals are refused rather than rounded.
  EXPECT_FALSE(parseQtyMillis("1.2345"));
  EXPECT_FALSE(parseQtyMillis("1234567890"));
  EXPECT_FALSE(parseQtyMillis("-1"));
  EXPECT_EQ(qtyText(2500), "2.5");
  EXPECT_EQ(rupeesText(12345678), "1,23,456.78");
}
