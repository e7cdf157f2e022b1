// The shop's money accounts (bank accounts, cash boxes, wallets, credit cards) and the money each
// record moves through them. Every record that moves money (a receipt and its refunds, a credit
// note paid back, a manual journal line on cash or bank, an expense, a transfer) keeps its
// movements in the table money_moves, rewritten in the same transaction as the record, so balances,
// an account's movements and the statement matching read one table however many records there are.
//   money_moves(shop, source, kind, id, bank, loose, day, made, description, party, reference, inp, outp)
//     kind and id name the book entry ("payment", "refund", "expense", "transfer-in",
//     "transfer-out", "journal"); bank is the account it is on, "" when the record names none
//     (such money counts in the shop's cash box); loose marks money named on no account that did
//     not come as cash, which a bank account's statement may claim.
//   money_totals(shop, bank, day, n, inp, outp): the moves by account and day, kept by triggers.
//   stmt_lines, stmt_matches: bank statement lines and the book entries each is matched with.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server.h"

namespace dc {

inline constexpr const char* BANK_ACCOUNTS = "bankAccounts";
inline constexpr const char* CHEQUES = "cheques";
inline constexpr const char* EXPENSES = "expenses";
inline constexpr const char* TRANSFERS = "bankTransfers";
inline constexpr const char* STATEMENT_IMPORTS = "statementImports";
inline constexpr const char* STATEMENT_MAPPINGS = "statementMappings";
inline constexpr const char* AUDIT_EVENTS = "auditEvents";

struct MoneyMove {
  std::string kind, id;
  std::string bank;    // "" = on no account of its own
  bool loose = false;  // on no account and not cash
  std::string day, made, description, party, reference;
  int64_t in = 0, out = 0;
  std::string source;  // "<record kind>/<record id>"
};

// Tables and triggers; a data file written before the moves were kept gets them once.
void createMoneyTables(App& app);
bool movesMoney(const std::string& kind);
// Replaces what the record moved before with what it moves now. A statement line matched with an
// entry whose account or amount changed (or that is gone) is no longer matched.
void keepMoneyMoves(App& app, const std::string& kind, const std::string& shop, const nlohmann::json& doc);
void dropMoneyMoves(App& app, const std::string& kind, const std::string& shop, const std::string& id);

std::optional<MoneyMove> moneyMove(App& app, const std::string& shop, const std::string& kind, const std::string& id);
// Moves of one account (with those on no account when it is the cash box), oldest first, on days
// from and to ("" = no bound); or the newest ones, newest first.
std::vector<MoneyMove> movesOfAccount(App& app, const std::string& shop, const nlohmann::json& account, const std::string& from = "",
                                      const std::string& to = "");
std::vector<MoneyMove> latestMovesOfAccount(App& app, const std::string& shop, const nlohmann::json& account, int64_t limit);
// Moves a bank's statement may be matched with: the account's own and the loose ones, on days from
// and to ("" = no bound), that no statement line is matched with yet.
std::vector<MoneyMove> matchableMoves(App& app, const std::string& shop, const std::string& accountId, const std::string& from = "",
                                      const std::string& to = "");
// Puts a move that is on no account onto this one, by writing its record.
void attributeMove(Ctx& c, const MoneyMove& m, const std::string& accountId);
nlohmann::json bookEntryOf(const MoneyMove& m);

// Accounts.
std::vector<nlohmann::json> accountsOf(App& app, const std::string& shop);  // oldest first
nlohmann::json accountOr404(Ctx& c, const std::string& id);
// The cash box money on no account counts in: the first active CASH account, else the first one.
std::string cashBoxId(App& app, const std::string& shop);
std::string cashBoxOf(const std::vector<nlohmann::json>& accounts);  // the same, of the shop's accounts oldest first
// Every shop has a cash box for the money it records without naming an account.
void ensureCashBox(App& app, const std::string& shop);
int64_t accountBalance(App& app, const std::string& shop, const nlohmann::json& account, const std::string& upTo = "");
// Every account's balance now, by id, in one read of the kept totals.
std::map<std::string, int64_t> balancesOf(App& app, const std::string& shop, const std::vector<nlohmann::json>& accounts);
// Writes to the money accounts, cheques and statements: refused to members who only look.
void needMoneyWrite(Ctx& c);
bool isDayText(const std::string& s);
std::string dayPlus(const std::string& day, int days);  // a day n days later (earlier below zero)
int daysBetween(const std::string& a, const std::string& b);  // b - a in days
int64_t dayNumberOf(const std::string& day);  // days since 1970-01-01 of a day text (the civil calendar)
std::string dayTextOf(int64_t n);            // and back

// Cheques: a payment received by cheque makes one (PENDING, INBOUND, linked to it); a payment
// cancelled cancels its open cheque, and one whose amount changes changes its cheque.
void noteChequePayment(App& app, const std::string& shop, const nlohmann::json& payment);
void registerCheques(App& app);
void registerStatements(App& app);
void registerReconciliation(App& app);
// Loans taken, their schedules and repayments.
void registerLoans(App& app);
// Reverses a payment as its cancel does: allocations undone, bills owe again. Refused (409) once
// money was handed back on it.
void reversePayment(Ctx& c, nlohmann::json& payment, const std::string& reason);

// Statement lines of an account (for the reconciliation and the account cards).
struct StatementLine {
  std::string id, account, importId, day, narration, reference, status;
  int64_t seq = 0, row = 0, debit = 0, credit = 0;
  std::optional<int64_t> balance;
};
std::vector<StatementLine> statementLines(App& app, const std::string& shop, const std::string& account);
std::optional<StatementLine> statementLine(App& app, const std::string& shop, const std::string& account, const std::string& id);
struct LineMatch { std::string kind, ref; int64_t amount = 0; };
std::vector<LineMatch> lineMatches(App& app, const std::string& shop, const std::string& lineId);
void unmatchLine(App& app, const std::string& shop, const std::string& lineId);
// Matches a line with book entries whose amounts make it, putting loose ones on the line's account.
void matchLine(Ctx& c, const nlohmann::json& account, const StatementLine& line, const nlohmann::json& entries);
// What the reconciliation proposes for the unmatched lines among these: a match from the books
// (StatementMatchSuggestion) and an unpaid bill the narration names (InvoiceSuggestion), by line id.
struct LineSuggestions {
  std::map<std::string, nlohmann::json> match, invoice;
};
LineSuggestions suggestFor(App& app, const std::string& shop, const std::string& accountId, const std::vector<StatementLine>& lines);

// A payment set against a bill in full at once (a bill paid as it is made, or paid money moved to
// it), recorded and written on the bill.
json takePayment(Ctx& c, json& inv, const std::string& source, int64_t amount, const std::string& reference = "");

}  // namespace dc
