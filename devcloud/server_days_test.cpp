// The India day of a typed day or moment: only days the calendar has are read.
#include "server.h"

#include <gtest/gtest.h>

TEST(IndiaDay, OnlyDaysTheCalendarHasAreRead) {
  struct Case { const char* in; const char* day; };
  for (const Case& c : {Case{"2026-02-28", "2026-02-28"}, Case{"2026-02-29", ""}, Case{"2028-02-29", "2028-02-29"}, Case{"2026-02-30", ""},
                        Case{"2026-04-31", ""}, Case{"2026-13-01", ""}, Case{"2026-12-17T20:00:00Z", "2026-12-18"},
                        Case{"2026-02-30T10:00:00Z", ""}, Case{"17-12-2026", ""}}) {
    EXPECT_EQ(dc::istDayOf(c.in), c.day) << c.in;
  }
}
