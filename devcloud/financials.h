// The statements read from the ledger's kept totals (profit and loss, balance sheet, cash flow),
// and the interest worked out on customers' overdue bills.
#pragma once
#include <cstdint>
#include <string>

#include "server.h"

namespace dc {

// Days as "YYYY-MM-DD": a count from 1970-01-01, and back.
int64_t dayNumber(const std::string& day);
std::string dayOfNumber(int64_t n);
// A query day: empty when not given, else a valid day or a 400 naming the field.
std::string queryDay(Ctx& c, const char* field);

json profitLossOf(App& app, const std::string& shop, const std::string& from, const std::string& to, bool compare);
json balanceSheetOf(App& app, const std::string& shop, const std::string& asOf);
json cashFlowOf(App& app, const std::string& shop, const std::string& from, const std::string& to);

void registerFinancials(App& app);
void registerOverdueInterest(App& app);

}  // namespace dc
