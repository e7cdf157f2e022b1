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

// The stock summary's item figures for one basis (purchase or sale price), with GST or without:
// kept with every write of an item or its stock (keepStockTotals), or counted afresh over all items.
struct StockFigures { int64_t products = 0, value = 0, valued = 0, missing = 0, low = 0, out = 0, negative = 0; };
void keepStockTotals(App& app);
StockFigures keptStockFigures(App& app, const std::string& shop, bool sale, bool withGst);
StockFigures countedStockFigures(App& app, const std::string& shop, bool sale, bool withGst);

// The issued bills of a period, newest first (GET /insights/sale-bills): ?1 shop, ?2 and ?3 the
// India days, ?4 how many.
extern const char* const SALE_BILLS_SQL;

void registerReportRuns(App& app);

}  // namespace dc
