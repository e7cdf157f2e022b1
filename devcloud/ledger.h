// The shop's one ledger. Every record that is a voucher (an issued bill, a receipt and its refunds,
// a credit or debit note, store credit, an opening balance of a party or of a money account, a
// journal entry, a supplier bill and what was paid on it, an expense, other income, a transfer
// between the shop's accounts) posts its balanced
// lines here each time it is written, in the same transaction; the books read nothing else.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace dc {

class App;

enum class AccountKind { Asset, Liability, Equity, Income, Expense };
struct LedgerAccount { const char* code; const char* name; AccountKind kind; const char* source; };

// The chart every shop posts to.
const std::vector<LedgerAccount>& ledgerChart();
const LedgerAccount* ledgerAccount(const std::string& code);

namespace acct {
inline constexpr const char* CASH = "1000";
inline constexpr const char* BANK = "1010";
inline constexpr const char* DEBTORS = "1100";
inline constexpr const char* TDS_RECEIVABLE = "1200";
inline constexpr const char* TCS_PAID = "1210";
inline constexpr const char* INPUT_GST = "1300";
inline constexpr const char* CREDITORS = "2100";
inline constexpr const char* TDS_PAYABLE = "2110";
inline constexpr const char* GST_OUTPUT = "2200";
inline constexpr const char* GST_REVERSE_CHARGE = "2210";
inline constexpr const char* STORE_CREDIT = "2300";
inline constexpr const char* LOANS_TAKEN = "2400";
inline constexpr const char* CAPITAL = "3000";
inline constexpr const char* SALES = "4000";
inline constexpr const char* OTHER_INCOME = "4100";
inline constexpr const char* PURCHASES = "5000";
inline constexpr const char* EXPENSES = "5200";
inline constexpr const char* LOAN_INTEREST = "5300";
}  // namespace acct

// Does a record of this kind post to the ledger?
bool postsToLedger(const std::string& kind);
// Replaces what the record posted before with what it posts now (nothing for a draft or a
// cancelled one). Refuses a voucher whose debits and credits differ: nothing unbalanced is kept.
void postRecord(App& app, const std::string& kind, const std::string& shop, const nlohmann::json& doc);
void unpostRecord(App& app, const std::string& kind, const std::string& shop, const std::string& id);
// The money accounts (their balances are kept apart, in money.h); the supplier bills, expenses and other income.
void registerMoneyAccounts(App& app);
void registerPurchases(App& app);
void registerExpenses(App& app);

// Makes the table, and posts every record of a data file written before the ledger was kept.
void fillLedger(App& app);

struct LedgerSums { int64_t debit = 0, credit = 0; };
// Each account's debits and credits, up to and with a day ("" = all).
std::map<std::string, LedgerSums> ledgerSums(App& app, const std::string& shop, const std::string& upTo = "");
// An account's balance, debit above zero.
int64_t ledgerBalance(App& app, const std::string& shop, const std::string& code);

struct LedgerPosting { std::string account; int64_t debit = 0, credit = 0; };
struct LedgerVoucher {
  std::string id, day, type, number, party, narration;
  std::vector<LedgerPosting> postings;
};
// The vouchers in the order they were made (by day, then by when), optionally only those touching one account.
std::vector<LedgerVoucher> ledgerVouchers(App& app, const std::string& shop, const std::string& account = "");

}  // namespace dc
