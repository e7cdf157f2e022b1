// The delivery family's own day arithmetic, open to its tests, and what its two files share.
#pragma once
#include <optional>
#include <set>
#include <string>

#include "server.h"

namespace dc {

std::optional<long> deliveryDayNumber(const std::string& day);  // days since 1970-01-01; nothing for a day that is not real
std::string deliveryDayText(long n);
int deliveryWeekday(long n);                                     // 1 Monday ... 7 Sunday
std::optional<std::string> deliveryQuantity(const std::string& text);  // 1-5 digits, up to 3 decimals, trailing zeros dropped

// The routes given to this member (lower case), when he is not the owner or an admin and has some:
// he then sees and marks only those. Nothing means every route.
std::optional<std::set<std::string>> deliveryRoutesOf(Ctx& c);
// Whether the customer's bill of the month ("YYYY-MM") is made and stands (a draft or issued).
bool deliveryMonthBilled(Ctx& c, const std::string& contactId, const std::string& month);
json deliveryCansOut(Ctx& c, const json& subscription);  // null when cans are not counted
void registerDeliveryBills(App& app);

}  // namespace dc
