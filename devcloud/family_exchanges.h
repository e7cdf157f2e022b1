// What the exchange family takes from the credit notes and gives the server.
#pragma once
#include <string>

#include "server.h"

namespace dc {

// A credit note of these lines (as POST /credit-notes takes them) made and issued at once against
// an issued bill, as its issue does: the goods back on the shelf, the credit off what the bill owes.
json issueCreditNoteFor(Ctx& c, json inv, const json& lines, const std::string& reason);

// POST /exchanges: goods back on a credit note and new goods out on a new bill, at once.
void registerExchanges(App& app);

}  // namespace dc
