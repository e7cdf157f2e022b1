// Job orders: what a customer leaves with the shop for work, from intake to hand-over and the bill.
#pragma once
#include <string>

#include "server.h"

namespace dc {

// The table job_orders (and its photos) exists; families that read jobs by SQL call this first.
void ensureJobTables(App& app);

// Why a job may not move from one status to another ("" when it may): the codes the 409 carries.
// Open jobs move forward only (RECEIVED, IN_PROGRESS, READY, DELIVERED) or to CANCELLED unless billed;
// DELIVERED and CANCELLED move nowhere.
std::string jobMoveProblem(const std::string& from, const std::string& to, bool hasBill);

// A vehicle number as the shop writes it on the job: upper case, blanks and dashes left out.
std::string vehicleNumberOf(const std::string& typed);

void registerJobOrders(App& app);

}  // namespace dc
