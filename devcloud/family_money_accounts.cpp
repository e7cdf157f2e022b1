// The shop's money accounts as the stand-in keeps them: the cash in hand and the bank, each with
// the balance its ledger account holds (every receipt, refund and pay-back posts there). It keeps
// no bank account records of its own.
#include "ledger.h"
#include "server.h"

namespace dc {

void registerMoneyAccounts(App& app) {
  app.route("GET", "/bank-accounts", [](Ctx& c) {
    struct Row { const char* id; const char* code; const char* name; const char* type; };
    const Row rows[] = {{"ba_cash", acct::CASH, "Cash in hand", "CASH"}, {"ba_bank", acct::BANK, "Bank", "BANK"}};
    json accounts = json::array(), byType = json::object();
    int64_t total = 0;
    auto shop = c.app.docRef("businesses", c.shopId);
    std::string since = shop ? shop->value("createdAt", "") : "";
    for (auto& r : rows) {
      int64_t balance = ledgerBalance(c.app, c.shopId, r.code);
      total += balance;
      byType[r.type] = balance;
      accounts.push_back({{"id", r.id}, {"name", r.name}, {"type", r.type}, {"isActive", true}, {"balancePaise", balance},
                          {"openingBalancePaise", 0}, {"createdAt", since.empty() ? json(nullptr) : json(since)}});
    }
    return json{{"accounts", accounts}, {"totals", {{"balancePaise", total}, {"accountCount", accounts.size()}, {"byType", byType}}}};
  }, {true, "payments.read"});
}

}  // namespace dc
