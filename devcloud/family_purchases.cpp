// Purchase bills as the stand-in keeps them: none, as supplier bills are entered in Quorvel. The list
// answers empty, and what the shop owes its suppliers comes from the ledger's sundry creditors (the
// journal entries that post there), so the books' payables agree with the ledger.
#include "ledger.h"
#include "server.h"

namespace dc {

void registerPurchases(App& app) {
  app.route("GET", "/purchases/bills", [](Ctx& c) {
    auto reply = pageReply(json::array(), pageAsk(c, 20, 100), 0);
    int64_t payable = -ledgerBalance(c.app, c.shopId, acct::CREDITORS);
    reply["summary"] = {{"totalPaise", 0}, {"billCount", 0}, {"vendorCount", 0}, {"paidPaise", 0}, {"payablePaise", payable},
                        {"readyToPayCount", 0}, {"overduePayablePaise", 0}, {"dueSoonPayablePaise", 0}};
    return reply;
  }, {true, "purchases.read"});
}

}  // namespace dc
