// The shop's double-entry books, read from its one ledger (ledger.h), where every voucher the
// stand-in records posts itself: the day book, the journal of manual entries, the ledgers, one
// account's ledger, the trial balance and the balance sheet.
#include <algorithm>
#include <map>

#include "financials.h"
#include "ledger.h"
#include "server.h"

namespace dc {

namespace {

// Turns vouchers and account sums into JSON for the accounting routes, working the figures out at
// each request and keeping no state between them. The journal POST is the one route that writes:
// journalEntryOf checks and rebuilds the body, then the route derives the id and stores the entry.
// Account balances are debit less credit, so a credit balance is negative in the ledgers, while
// the trial balance splits the sign into two columns. One account's ledger starts from zero and
// carries its running balance posting by posting.
json ledgerOf(Ctx& c, const std::string& code) {
  auto acct = ledgerAccount(code);
  if (!acct) throw ApiFail{404, "No account has that code.", "ACCOUNT_UNKNOWN", {{"code", code}}};
  json lines = json::array();
  int64_t running = 0, debit = 0, credit = 0;
  std::string first;
  for (auto& v : ledgerVouchers(c.app, c.shopId, code))
    for (auto& p : v.postings) {
      // A voucher carries postings to other accounts too, so each one is checked; a voucher
      // posting twice to this account gives two lines.
      if (p.account != code) continue;
      // Both this day and the running balance follow the order in which ledgerVouchers gives the
      // vouchers.
      if (first.empty()) first = v.day;
      // A debit of 99000 followed by a credit of 5000 shows 99000, then 94000.
      running += p.debit - p.credit;
      debit += p.debit;
      credit += p.credit;
      lines.push_back({{"voucherType", v.type}, {"voucherId", v.id}, {"voucherNumber", v.number.empty() ? json(nullptr) : json(v.number)},
                       {"date", v.day}, {"partyName", v.party}, {"narration", v.narration}, {"debitPaise", p.debit},
                       {"creditPaise", p.credit}, {"runningBalancePaise", running}});
    }
  // An account without postings answers today as both from and to, with no lines and zero totals.
  auto today = c.app.todayIst();
  return json{{"name", acct->name}, {"from", first.empty() ? today : first}, {"to", today}, {"openingBalancePaise", 0},
              {"closingBalancePaise", running}, {"lines", lines}, {"totals", {{"debitPaise", debit}, {"creditPaise", credit}}}};
}

// Builds the entry from the fields it knows, so anything else in the body is dropped. It stores
// nothing and sets no id; the POST route does both.
json journalEntryOf(Ctx& c) {
  auto day = needString(c.body, "entryDate", 10);
  if (day.size() != 10 || istDayOf(day) != day) throw ApiFail{400, "entryDate must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "entryDate"}}};
  auto key = needString(c.body, "idempotencyKey", 100);
  if (!c.body.contains("lines") || !c.body["lines"].is_array()) throw ApiFail{400, "lines must be a list", "FIELD_TYPE", {{"field", "lines"}}};
  auto& in = c.body["lines"];
  if (in.size() < 2 || in.size() > 50) throw ApiFail{400, "An entry has 2 to 50 lines", "FIELD_VALUE", {{"field", "lines"}}};
  json lines = json::array();
  int64_t debit = 0, credit = 0;
  for (auto& l : in) {
    if (!l.is_object()) throw ApiFail{400, "Each line must be an object", "FIELD_TYPE", {{"field", "lines"}}};
    auto code = needString(l, "accountCode", 40);
    if (!ledgerAccount(code)) throw ApiFail{422, "No account has that code.", "ACCOUNT_UNKNOWN", {{"field", "lines.accountCode"}, {"code", code}}};
    auto d = optInt(l, "debitPaise").value_or(0), cr = optInt(l, "creditPaise").value_or(0);
    // Comparing the two tests refuses a line with both amounts as well as one with neither: 500
    // and 0 differ and pass, while 500 and 500, or 0 and 0, are alike and are refused.
    if (d < 0 || cr < 0 || (d > 0) == (cr > 0))
      throw ApiFail{400, "Each line is either a debit or a credit above zero", "FIELD_VALUE", {{"field", "lines"}}};
    debit += d;
    credit += cr;
    json line = {{"accountCode", code}};
    // Only the side used is kept, so a line sent with an explicit zero on the other side equals
    // one sent without it when the key comes again.
    if (d > 0) line["debitPaise"] = d; else line["creditPaise"] = cr;
    lines.push_back(line);
  }
  // As every line is above zero on one side only, equal sums also prove that the entry has at
  // least one debit and one credit.
  if (debit != credit)
    throw ApiFail{422, "Debits and credits must be equal.", "UNBALANCED", {{"debitPaise", debit}, {"creditPaise", credit}}};
  json e = {{"entryDate", day}, {"idempotencyKey", key}, {"lines", lines}, {"createdBy", c.userId}};
  // Blank text is left out, so it counts the same as an absent field in the comparison of a
  // repeated key.
  for (auto f : {"narration", "reference"})
    if (auto v = optString(c.body, f, 240); v && !trimmed(*v).empty()) e[f] = trimmed(*v);
  return e;
}

}  // namespace

void registerBooks(App& app) {
  app.route("GET", "/accounting/daybook", [](Ctx& c) {
    json rows = json::array();
    int64_t debit = 0, credit = 0;
    auto vs = ledgerVouchers(c.app, c.shopId);
    for (auto& v : vs) {
      json postings = json::array();
      // These are the voucher's own sums, shown on its row and then added to the totals of the
      // whole book.
      int64_t d = 0, cr = 0;
      for (auto& p : v.postings) {
        postings.push_back({{"accountCode", p.account}, {"debitPaise", p.debit}, {"creditPaise", p.credit}});
        d += p.debit;
        cr += p.credit;
      }
      debit += d;
      credit += cr;
      rows.push_back({{"id", v.id}, {"date", v.day}, {"partyName", v.party.empty() ? json(nullptr) : json(v.party)},
                      {"narration", v.narration.empty() ? json(nullptr) : json(v.narration)},
                      {"voucherNumber", v.number.empty() ? json(nullptr) : json(v.number)}, {"voucherType", v.type},
                      {"postings", postings}, {"debitPaise", d}, {"creditPaise", cr}});
    }
    return json{{"rows", rows}, {"totals", {{"voucherCount", vs.size()}, {"debitPaise", debit}, {"creditPaise", credit}}}};
  }, {true, "accounting.read"});

  app.route("GET", "/accounting/journal", [](Ctx& c) {
    auto list = c.app.listDocs("journalEntries", c.shopId);
    // The latest entry day comes first, then the latest createdAt. Days written YYYY-MM-DD sort
    // correctly as text.
    std::stable_sort(list.begin(), list.end(), [](const json& a, const json& b) {
      return a.value("entryDate", "") != b.value("entryDate", "") ? a.value("entryDate", "") > b.value("entryDate", "")
                                                                    : a.value("createdAt", "") > b.value("createdAt", "");
    });
    return json{{"entries", list}};
  }, {true, "accounting.read"});

  // One entry per key: the same key and body give back the entry already made; another body is refused.
  app.route("POST", "/accounting/journal", [](Ctx& c) {
    auto e = journalEntryOf(c);
    // The id is worked out from shop and key, so a repeat finds its entry by a plain lookup, and
    // the same key in two shops gives two ids. It keeps 24 hex digits of the hash after the
    // prefix.
    std::string id = "je_" + hex(sha256("journal\n" + c.shopId + "\n" + e["idempotencyKey"].get<std::string>())).substr(0, 24);
    if (auto kept = c.app.getShopDoc("journalEntries", c.shopId, id)) {
      // An absent field reads as null on both sides. createdBy is not compared, so another user of
      // the shop repeating the request gets the kept entry, without the 201 set for a new one.
      for (auto f : {"entryDate", "lines", "narration", "reference"})
        if (kept->value(f, json()) != e.value(f, json()))
          throw ApiFail{422, "This entry's key was already used for a different entry.", "IDEMPOTENCY_KEY_REUSED"};
      return *kept;
    }
    e["id"] = id;
    c.app.putDoc("journalEntries", c.shopId, e);
    c.status = 201;
    return e;
  }, {true, "accounting.write"});

  app.route("GET", "/accounting/ledgers", [](Ctx& c) {
    auto sums = ledgerSums(c.app, c.shopId);
    json accounts = json::array();
    for (auto& a : ledgerChart()) {
      auto s = sums.find(a.code);
      // Accounts go out in chart order, and one that has no sum is left out rather than shown as
      // zero.
      if (s == sums.end()) continue;
      accounts.push_back({{"accountId", std::string("ac_") + a.code}, {"code", a.code}, {"name", a.name}, {"source", a.source},
                          {"debitPaise", s->second.debit}, {"creditPaise", s->second.credit},
                          {"balancePaise", s->second.debit - s->second.credit}});
    }
    return json{{"accounts", accounts}};
  }, {true, "accounting.read"});

  app.route("GET", "/accounting/ledgers/{id}", [](Ctx& c) { return ledgerOf(c, c.params[0]); }, {true, "accounting.read"});

  app.route("GET", "/accounting/trial-balance", [](Ctx& c) {
    auto asOf = c.query("asOf");
    if (!asOf.empty() && (asOf.size() != 10 || istDayOf(asOf) != asOf))
      throw ApiFail{400, "asOf must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "asOf"}}};
    auto sums = ledgerSums(c.app, c.shopId, asOf);
    json rows = json::array();
    for (auto& a : ledgerChart()) {
      auto s = sums.find(a.code);
      if (s == sums.end()) continue;
      // Debits of 99000 and credits of 5000 net to 94000, shown as debit 94000 and credit 0; the
      // reverse shows 0 and 94000. An account whose sides cancel out keeps its row with two zeros.
      int64_t net = s->second.debit - s->second.credit;
      rows.push_back({{"accountId", std::string("ac_") + a.code}, {"code", a.code}, {"name", a.name},
                      {"debitPaise", std::max<int64_t>(net, 0)}, {"creditPaise", std::max<int64_t>(-net, 0)}});
    }
    return json{{"rows", rows}};
  }, {true, "accounting.read"});

  // Assets against liabilities and equity, the profit so far counted in equity, at a day (today unless asked).
  app.route("GET", "/accounting/reports/balance-sheet", [](Ctx& c) {
    auto asOf = queryDay(c, "asOf");
    return balanceSheetOf(c.app, c.shopId, asOf.empty() ? c.app.todayIst() : asOf);
  }, {true, "accounting.read"});
}

}  // namespace dc
