// What the report families share: the period a report asks for and the views one family works out
// that another's files need.
#pragma once
#include <string>
#include <vector>

#include "server.h"

namespace dc {

struct ReportPeriod { std::string from, to; };
// The India days of from and to (days or moments), else this India month to today; a period that
// ends before it starts is refused.
ReportPeriod reportPeriodOf(Ctx& c);
json reportPeriodJson(const ReportPeriod& p);

// The credit notes issued on India days from..to: the returns the sale figures are net of.
std::vector<json> saleReturnsOf(App& app, const std::string& shop, const std::string& from, const std::string& to);
int64_t saleReturnsPaise(const std::vector<json>& notes);

// The profit of the period's sales, grouped by item, bill, party or category (GET /insights/profit).
json profitInsightOf(Ctx& c);

void registerReportRuns(App& app);

}  // namespace dc
