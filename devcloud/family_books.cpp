// The shop's double-entry books, worked out from the stand-in's own records: every opening balance,
// issued bill, payment received, issued credit note and money handed back on one posts itself, and
// manual journal entries are kept beside them.
// Read as the day book, the journal, the ledgers, one account's ledger, the trial balance and the
// balance sheet.
#include <algorithm>
#include <map>

#include "server.h"

namespace dc {

namespace {

enum class Kind { Asset, Liability, Equity, Income, Expense };

struct Account { const char* code; const char* name; Kind kind; const char* source; };

// A small fixed chart: enough for bills, payments and the adjustments a shop posts by hand.
const std::vector<Account> CHART = {
    {"1000", "Cash in hand", Kind::Asset, "payments"},
    {"1010", "Bank accounts", Kind::Asset, "payments"},
    {"1100", "Sundry debtors", Kind::Asset, "bills and payments"},
    {"1500", "Furniture and fittings", Kind::Asset, "manual"},
    {"2100", "Sundry creditors", Kind::Liability, "manual"},
    {"2200", "GST output", Kind::Liability, "bills"},
    {"3000", "Capital", Kind::Equity, "opening balances"},
    {"4000", "Sales", Kind::Income, "bills"},
    {"5000", "Purchases", Kind::Expense, "manual"},
    {"5100", "Depreciation", Kind::Expense, "manual"},
    {"5200", "Shop expenses", Kind::Expense, "manual"},
};

const Account* accountOf(const std::string& code) {
  for (auto& a : CHART) if (code == a.code) return &a;
  return nullptr;
}

struct Posting { std::string code; int64_t debit = 0, credit = 0; };

struct Voucher {
  std::string id, date, type, number, partyName, narration;
  std::vector<Posting> postings;
  int64_t amount() const {
    int64_t d = 0;
    for (auto& p : postings) d += p.debit;
    return d;
  }
};

void post(Voucher& v, const std::string& code, int64_t paise) {  // above zero a debit, below a credit
  if (paise > 0) v.postings.push_back({code, paise, 0});
  else if (paise < 0) v.postings.push_back({code, 0, -paise});
}

// Every voucher of the shop, oldest first (by day, then by when it was made).
std::vector<Voucher> vouchersOf(Ctx& c) {
  std::vector<std::pair<std::string, Voucher>> made;  // (createdAt, voucher)
  std::map<std::string, std::string> names;
  for (auto& ct : c.app.listDocs("contacts", c.shopId)) {
    names[ct.value("id", "")] = ct.value("displayName", "");
    int64_t opening = ct.value("openingBalancePaise", int64_t(0));
    if (opening == 0) continue;
    Voucher v{"ob_" + ct.value("id", ""), istDayOf(ct.value("openingBalanceDate", ct.value("createdAt", ""))), "OPENING_BALANCE", "",
              ct.value("displayName", ""), "Opening balance", {}};
    if (v.date.empty()) v.date = c.app.todayIst();
    post(v, "1100", opening);
    post(v, "3000", -opening);
    made.push_back({ct.value("createdAt", ""), v});
  }
  for (auto& inv : c.app.listDocs("invoices", c.shopId)) {
    if (inv.value("status", "") != "ISSUED") continue;
    int64_t total = inv.value("totalPaise", int64_t(0)), tax = inv.value("totalTaxPaise", int64_t(0));
    std::string party = inv.contains("buyerSnapshot") && inv["buyerSnapshot"].is_object() ? inv["buyerSnapshot"].value("displayName", "") : "";
    Voucher v{inv.value("id", ""), inv.value("invoiceDate", "").substr(0, 10), "INVOICE", inv.value("invoiceNumber", ""), party, "", {}};
    post(v, "1100", total);
    post(v, "4000", -(total - tax));
    post(v, "2200", -tax);
    made.push_back({inv.value("createdAt", ""), v});
  }
  // A credit note is its bill in reverse; what is handed back on it leaves the cash or the bank.
  for (auto& n : c.app.listDocs("creditNotes", c.shopId)) {
    if (n.value("status", "") != "ISSUED") continue;
    int64_t total = n.value("totalPaise", int64_t(0)), tax = n.value("totalTaxPaise", int64_t(0));  // as its bill posts it
    std::string party = n.contains("buyerSnapshot") && n["buyerSnapshot"].is_object() ? n["buyerSnapshot"].value("displayName", "") : "";
    std::string number = n.value("creditNoteNumber", json()).is_string() ? n["creditNoteNumber"].get<std::string>() : "";
    Voucher v{n.value("id", ""), n.value("creditNoteDate", "").substr(0, 10), "CREDIT_NOTE", number, party,
              "Against " + (n.value("originalInvoiceNumber", json()).is_string() ? n["originalInvoiceNumber"].get<std::string>() : std::string("the bill")), {}};
    post(v, "4000", total - tax);
    post(v, "2200", tax);
    post(v, "1100", -total);
    made.push_back({n.value("issuedAt", ""), v});
    const json& back = n.value("payBack", json());
    if (!back.is_object() || back.value("way", "") == "NEXT") continue;
    int64_t paid = back.value("amountPaise", int64_t(0));
    Voucher out{n.value("id", "") + ":back", istDayOf(back.value("at", "")), "PAYMENT_OUT", number, party,
                "Paid back by " + back.value("way", std::string("CASH")), {}};
    post(out, "1100", paid);
    post(out, back.value("way", "") == "CASH" ? "1000" : "1010", -paid);
    made.push_back({back.value("at", ""), out});
  }
  for (auto& p : c.app.listDocs("payments", c.shopId)) {
    // Store credit kept from a note is no money received: the note's credit already sits with the customer.
    if (p.value("status", "") == "CANCELLED" || p.contains("storeCreditOf")) continue;
    int64_t amount = p.value("amountPaise", int64_t(0));
    std::string party = p.value("contactId", json()).is_string() ? names[p["contactId"].get<std::string>()] : "";
    if (party.empty() && p.value("payerName", json()).is_string()) party = p["payerName"];
    Voucher v{p.value("id", ""), istDayOf(p.value("receivedAt", "")), "PAYMENT_IN", p.value("receiptNumber", ""), party,
              "Received by " + p.value("source", std::string("CASH")), {}};
    post(v, p.value("source", "") == "CASH" ? "1000" : "1010", amount);
    post(v, "1100", -amount);
    made.push_back({p.value("createdAt", ""), v});
  }
  for (auto& e : c.app.listDocs("journalEntries", c.shopId)) {
    Voucher v{e.value("id", ""), e.value("entryDate", ""), "JOURNAL", e.value("reference", ""), "", e.value("narration", ""), {}};
    for (auto& l : e["lines"]) v.postings.push_back({l["accountCode"], l.value("debitPaise", int64_t(0)), l.value("creditPaise", int64_t(0))});
    made.push_back({e.value("createdAt", ""), v});
  }
  std::stable_sort(made.begin(), made.end(), [](auto& a, auto& b) {
    return a.second.date != b.second.date ? a.second.date < b.second.date : a.first < b.first;
  });
  std::vector<Voucher> out;
  for (auto& m : made) out.push_back(std::move(m.second));
  return out;
}

struct Sums { int64_t debit = 0, credit = 0; };

std::map<std::string, Sums> sumsOf(const std::vector<Voucher>& vs) {
  std::map<std::string, Sums> out;
  for (auto& v : vs)
    for (auto& p : v.postings) { out[p.code].debit += p.debit; out[p.code].credit += p.credit; }
  return out;
}

json ledgerOf(Ctx& c, const std::string& code) {
  auto acct = accountOf(code);
  if (!acct) throw ApiFail{404, "No account has that code.", "ACCOUNT_UNKNOWN", {{"code", code}}};
  json lines = json::array();
  int64_t running = 0, debit = 0, credit = 0;
  std::string first;
  for (auto& v : vouchersOf(c))
    for (auto& p : v.postings) {
      if (p.code != code) continue;
      if (first.empty()) first = v.date;
      running += p.debit - p.credit;
      debit += p.debit;
      credit += p.credit;
      lines.push_back({{"voucherType", v.type}, {"voucherId", v.id}, {"voucherNumber", v.number.empty() ? json(nullptr) : json(v.number)},
                       {"date", v.date}, {"partyName", v.partyName}, {"narration", v.narration}, {"debitPaise", p.debit},
                       {"creditPaise", p.credit}, {"runningBalancePaise", running}});
    }
  auto today = c.app.todayIst();
  return json{{"name", acct->name}, {"from", first.empty() ? today : first}, {"to", today}, {"openingBalancePaise", 0},
              {"closingBalancePaise", running}, {"lines", lines}, {"totals", {{"debitPaise", debit}, {"creditPaise", credit}}}};
}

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
    if (!accountOf(code)) throw ApiFail{422, "No account has that code.", "ACCOUNT_UNKNOWN", {{"field", "lines.accountCode"}, {"code", code}}};
    auto d = optInt(l, "debitPaise").value_or(0), cr = optInt(l, "creditPaise").value_or(0);
    if (d < 0 || cr < 0 || (d > 0) == (cr > 0))
      throw ApiFail{400, "Each line is either a debit or a credit above zero", "FIELD_VALUE", {{"field", "lines"}}};
    debit += d;
    credit += cr;
    json line = {{"accountCode", code}};
    if (d > 0) line["debitPaise"] = d; else line["creditPaise"] = cr;
    lines.push_back(line);
  }
  if (debit != credit)
    throw ApiFail{422, "Debits and credits must be equal.", "UNBALANCED", {{"debitPaise", debit}, {"creditPaise", credit}}};
  json e = {{"entryDate", day}, {"idempotencyKey", key}, {"lines", lines}, {"createdBy", c.userId}};
  for (auto f : {"narration", "reference"})
    if (auto v = optString(c.body, f, 240); v && !trimmed(*v).empty()) e[f] = trimmed(*v);
  return e;
}

}  // namespace

void registerBooks(App& app) {
  app.route("GET", "/accounting/daybook", [](Ctx& c) {
    json rows = json::array();
    int64_t debit = 0, credit = 0;
    auto vs = vouchersOf(c);
    for (auto& v : vs) {
      json postings = json::array();
      int64_t d = 0, cr = 0;
      for (auto& p : v.postings) {
        postings.push_back({{"accountCode", p.code}, {"debitPaise", p.debit}, {"creditPaise", p.credit}});
        d += p.debit;
        cr += p.credit;
      }
      debit += d;
      credit += cr;
      rows.push_back({{"id", v.id}, {"date", v.date}, {"partyName", v.partyName.empty() ? json(nullptr) : json(v.partyName)},
                      {"narration", v.narration.empty() ? json(nullptr) : json(v.narration)},
                      {"voucherNumber", v.number.empty() ? json(nullptr) : json(v.number)}, {"voucherType", v.type},
                      {"postings", postings}, {"debitPaise", d}, {"creditPaise", cr}});
    }
    return json{{"rows", rows}, {"totals", {{"voucherCount", vs.size()}, {"debitPaise", debit}, {"creditPaise", credit}}}};
  }, {true, "accounting.read"});

  app.route("GET", "/accounting/journal", [](Ctx& c) {
    auto list = c.app.listDocs("journalEntries", c.shopId);
    std::stable_sort(list.begin(), list.end(), [](const json& a, const json& b) {
      return a.value("entryDate", "") != b.value("entryDate", "") ? a.value("entryDate", "") > b.value("entryDate", "")
                                                                    : a.value("createdAt", "") > b.value("createdAt", "");
    });
    return json{{"entries", list}};
  }, {true, "accounting.read"});

  // One entry per key: the same key and body give back the entry already made; another body is refused.
  app.route("POST", "/accounting/journal", [](Ctx& c) {
    auto e = journalEntryOf(c);
    std::string id = "je_" + hex(sha256("journal\n" + c.shopId + "\n" + e["idempotencyKey"].get<std::string>())).substr(0, 24);
    if (auto kept = c.app.getShopDoc("journalEntries", c.shopId, id)) {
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
    auto sums = sumsOf(vouchersOf(c));
    json accounts = json::array();
    for (auto& a : CHART) {
      auto s = sums.find(a.code);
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
    auto vs = vouchersOf(c);
    if (!asOf.empty()) vs.erase(std::remove_if(vs.begin(), vs.end(), [&](const Voucher& v) { return v.date > asOf; }), vs.end());
    auto sums = sumsOf(vs);
    json rows = json::array();
    for (auto& a : CHART) {
      auto s = sums.find(a.code);
      if (s == sums.end()) continue;
      int64_t net = s->second.debit - s->second.credit;
      rows.push_back({{"accountId", std::string("ac_") + a.code}, {"code", a.code}, {"name", a.name},
                      {"debitPaise", std::max<int64_t>(net, 0)}, {"creditPaise", std::max<int64_t>(-net, 0)}});
    }
    return json{{"rows", rows}};
  }, {true, "accounting.read"});

  // Assets against liabilities and equity, this year's profit counted in equity.
  app.route("GET", "/accounting/reports/balance-sheet", [](Ctx& c) {
    int64_t assets = 0, liabilities = 0, equity = 0, profit = 0;
    for (auto& [code, s] : sumsOf(vouchersOf(c))) {
      auto a = accountOf(code);
      int64_t dr = s.debit - s.credit;
      switch (a->kind) {
        case Kind::Asset: assets += dr; break;
        case Kind::Liability: liabilities -= dr; break;
        case Kind::Equity: equity -= dr; break;
        case Kind::Income: case Kind::Expense: profit -= dr; break;
      }
    }
    int64_t other = liabilities + equity + profit;
    return json{{"assets", {{"totalPaise", assets}}}, {"liabilities", {{"totalPaise", liabilities}}},
                {"equity", {{"totalPaise", equity + profit}, {"profitPaise", profit}}}, {"balanced", assets == other},
                {"totalAssetsPaise", assets}, {"totalLiabilitiesAndEquityPaise", other}, {"differencePaise", assets - other}};
  }, {true, "accounting.read"});
}

}  // namespace dc
