// Offers and medicine rules that a bill's save goes through: the coupon and points settled into the
// bill discount, the schedule rules of a chemist's bill, and the points taken when a bill is issued.
#pragma once

#include <string>
#include <vector>

#include "server.h"

namespace dc {

struct BillOffers {
  std::string couponCode;
  int64_t couponPaise = 0;
  int64_t points = 0;
  int64_t pointsPaise = 0;
};

// The coupon and points of a draft on a bill base (the lines before the bill discount). A save
// (strict) refuses a coupon or points the shop's rules do not allow; a preview counts them as none.
BillOffers billOffers(Ctx& c, const json& draft, const std::string& contactId, int64_t basePaise, bool strict);

struct MedicineLine {
  std::string schedule;
  bool discounted = false;
};

// A chemist's bill: the patient and doctor for scheduled medicines (none for a buyer with a valid
// drug licence), and scheduled medicines sold at their price.
void checkMedicines(Ctx& c, const json& draft, const json& contact, const std::string& day, const std::vector<MedicineLine>& lines,
                    bool billDiscounted);

// On issue: the points leave the customer's balance and the coupon counts one use.
void settleOffers(Ctx& c, const json& inv);

void seedOffers(App& app, const std::string& shop, const json& offers);
void registerOffers(App& app);

}  // namespace dc
