// The shop's money accounts: bank accounts, cash boxes, wallets and credit cards, each with the
// balance its opening and the money recorded against it make (money.h), transfers between them,
// an account's movements and a card's statement. An account number is kept but only its last four
// digits go out, except to the owner who asks for it (and that ask is recorded).
#include <algorithm>
#include <cctype>
#include <map>

#include "money.h"

namespace dc {

namespace {

const std::vector<std::string> TYPES = {"BANK", "CASH", "WALLET", "CREDIT_CARD"};

std::string masked(const std::string& number) {
  if (number.size() <= 4) return number;
  return std::string(number.size() - 4, 'X') + number.substr(number.size() - 4);
}

bool isIfsc(const std::string& s) {
  if (s.size() != 11 || s[4] != '0') return false;
  for (size_t i = 0; i < 4; ++i) if (!std::isalpha(static_cast<unsigned char>(s[i]))) return false;
  for (size_t i = 5; i < 11; ++i) if (!std::isalnum(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

std::string upper(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// A text field of the account body: absent keeps what is kept (nothing on a new account), blank or
// null clears it.
void takeText(const json& body, json& a, const char* field, size_t maxLen) {
  if (!body.contains(field)) return;
  auto v = optString(body, field, maxLen);
  if (!v || trimmed(*v).empty()) a.erase(field);
  else a[field] = trimmed(*v);
}

// The fields of an account body, checked, over what the account held.
void applyAccountBody(Ctx& c, json& a, bool creating) {
  const json& b = c.body;
  if (creating || b.contains("name")) {
    auto name = trimmed(needString(b, "name", 200));
    if (name.size() > 80) throw ApiFail{400, "A name of at most 80 characters.", "FIELD_TOO_LONG", {{"field", "name"}}};
    a["name"] = name;
  }
  if (creating || b.contains("type")) {
    auto type = creating ? optString(b, "type", 20).value_or("") : needString(b, "type", 20);
    if (std::find(TYPES.begin(), TYPES.end(), type) == TYPES.end())
      throw ApiFail{400, "type must be one of BANK, CASH, WALLET, CREDIT_CARD", "FIELD_VALUE", {{"field", "type"}}};
    a["type"] = type;
  }
  takeText(b, a, "bankName", 100);
  takeText(b, a, "branch", 100);
  takeText(b, a, "notes", 500);
  // A blank number keeps the one kept: the form never shows it, so it cannot send it back.
  if (auto n = optString(b, "accountNumber", 40)) {
    std::string digits;
    for (char ch : *n) if (ch != ' ' && ch != '-') digits.push_back(ch);
    if (!digits.empty()) {
      if (digits.size() < 6 || digits.size() > 20 || digits.find_first_not_of("0123456789") != std::string::npos)
        throw ApiFail{400, "The account number is 6 to 20 digits.", "FIELD_VALUE", {{"field", "accountNumber"}}};
      a["accountNumber"] = digits;
    }
  }
  if (b.contains("ifsc")) {
    auto code = upper(trimmed(optString(b, "ifsc", 20).value_or("")));
    if (code.empty()) a.erase("ifsc");
    else if (!isIfsc(code))
      throw ApiFail{400, "Not an IFSC code: four letters, the digit 0, then six letters or digits.", "FIELD_VALUE", {{"field", "ifsc"}}};
    else a["ifsc"] = code;
  }
  if (a.value("type", "") == "CASH" && (a.contains("accountNumber") || a.contains("ifsc")))
    throw ApiFail{400, "A cash box has no account number or IFSC.", "FIELD_VALUE", {{"field", "accountNumber"}}};
  if (auto v = optInt(b, "openingBalancePaise")) a["openingBalancePaise"] = *v;
  else if (creating) a["openingBalancePaise"] = 0;
  if (auto d = optString(b, "openingBalanceDate", 40)) {
    auto day = d->size() > 10 ? istDayOf(*d) : *d;
    if (!isDayText(day)) throw ApiFail{400, "openingBalanceDate must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "openingBalanceDate"}}};
    a["openingBalanceDate"] = day;
  } else if (creating) {
    a["openingBalanceDate"] = c.app.todayIst();
  }
}

struct AccountFigures {
  std::map<std::string, int64_t> balance;
  std::map<std::string, int64_t> uncleared;  // pending cheques received, by account
  std::map<std::string, json> reconciliation;
};

AccountFigures figuresOf(App& app, const std::string& shop, const std::vector<json>& accounts) {
  AccountFigures f;
  f.balance = balancesOf(app, shop, accounts);
  for (auto& q : app.listDocs(CHEQUES, shop))
    if (q.value("status", "") == "PENDING" && q.value("direction", "") == "INBOUND" && q.value("bankAccountId", json()).is_string())
      f.uncleared[q["bankAccountId"].get<std::string>()] += q.value("amountPaise", int64_t(0));
  auto st = app.db().prepare("SELECT account, COUNT(*), SUM(status='UNMATCHED'), MAX(day) FROM stmt_lines WHERE shop=? GROUP BY account");
  st.bindAll({shop});
  while (st.step())
    f.reconciliation[st.text(0)] = {{"statementLines", st.integer(1)}, {"unmatchedLines", st.integer(2)}, {"lastStatementDate", st.text(3)}};
  return f;
}

// The account as the desk shows it: the number only masked, never the IFSC or the number itself.
json publicAccount(App& app, const std::string& shop, const json& a, const AccountFigures& f) {
  auto id = a["id"].get<std::string>();
  auto kept = f.balance.find(id);
  json out = {{"id", id}, {"name", a.value("name", "")}, {"type", a.value("type", "BANK")}, {"isActive", a.value("isActive", true)},
              {"balancePaise", kept != f.balance.end() ? kept->second : accountBalance(app, shop, a)},
              {"openingBalancePaise", a.value("openingBalancePaise", int64_t(0))},
              {"openingBalanceDate", a.value("openingBalanceDate", json(nullptr))}, {"createdAt", a.value("createdAt", json(nullptr))}};
  for (auto k : {"bankName", "branch", "notes"})
    if (a.contains(k)) out[k] = a[k];
  if (a.contains("accountNumber")) out["accountNumberMasked"] = masked(a["accountNumber"].get<std::string>());
  auto u = f.uncleared.find(id);
  out["unclearedInPaise"] = u == f.uncleared.end() ? 0 : u->second;
  auto r = f.reconciliation.find(id);
  if (r != f.reconciliation.end()) out["reconciliation"] = r->second;
  else if (a.value("hadStatement", false))
    out["reconciliation"] = {{"statementLines", 0}, {"unmatchedLines", 0}, {"lastStatementDate", nullptr}};
  return out;
}

json publicAccount(Ctx& c, const json& a) { return publicAccount(c.app, c.shopId, a, figuresOf(c.app, c.shopId, accountsOf(c.app, c.shopId))); }

json activeAccountOr422(Ctx& c, const std::string& id, const char* field) {
  auto a = c.app.getShopDoc(BANK_ACCOUNTS, c.shopId, id);
  if (!a) throw ApiFail{422, "That account is not in this shop.", "ACCOUNT_UNKNOWN", {{"field", field}, {"id", id}}};
  if (!a->value("isActive", true))
    throw ApiFail{422, a->value("name", "That account") + " is deactivated.", "ACCOUNT_INACTIVE", {{"field", field}, {"id", id}}};
  return *a;
}

json transferOf(const json& t) {
  json out = json::object();
  for (auto k : {"id", "fromBankAccountId", "toBankAccountId", "amountPaise", "transferredAt", "reference", "idempotencyKey", "createdAt"})
    if (t.contains(k)) out[k] = t[k];
  return out;
}

json movementRow(const MoneyMove& m, int64_t running) {
  json row = {{"id", m.id}, {"kind", m.kind}, {"date", m.day}, {"description", m.description}, {"inPaise", m.in},
              {"outPaise", m.out}, {"runningBalancePaise", running}};
  if (!m.party.empty()) row["partyName"] = m.party;
  if (!m.reference.empty()) row["reference"] = m.reference;
  return row;
}

// A day of the query: a day or a moment (its India day), or none.
std::string dayOfQuery(Ctx& c, const char* name) {
  auto v = c.query(name);
  if (v.empty()) return "";
  auto day = v.size() > 10 ? istDayOf(v) : v;
  if (!isDayText(day)) throw ApiFail{400, std::string(name) + " must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", name}}};
  return day;
}

}  // namespace

void registerMoneyAccounts(App& app) {
  // Read by anyone who records payments: the payment form offers the accounts to put money in.
  app.route("GET", "/bank-accounts", [](Ctx& c) {
    auto list = accountsOf(c.app, c.shopId);
    if (std::none_of(list.begin(), list.end(), [](const json& a) { return a.value("type", "") == "CASH"; })) {
      ensureCashBox(c.app, c.shopId);
      list = accountsOf(c.app, c.shopId);
    }
    bool all = c.query("includeInactive") == "true";
    auto f = figuresOf(c.app, c.shopId, list);
    json accounts = json::array(), byType = json::object();
    int64_t total = 0;
    for (auto& a : list) {
      if (!all && !a.value("isActive", true)) continue;
      auto row = publicAccount(c.app, c.shopId, a, f);
      int64_t bal = row["balancePaise"];
      total += bal;
      std::string type = row["type"];
      byType[type] = byType.value(type, int64_t(0)) + bal;
      accounts.push_back(std::move(row));
    }
    return json{{"accounts", accounts}, {"totals", {{"balancePaise", total}, {"accountCount", accounts.size()}, {"byType", byType}}}};
  }, {true, "payments.read"});

  app.route("POST", "/bank-accounts", [](Ctx& c) {
    needMoneyWrite(c);
    json a = {{"id", newId("ba_")}, {"isActive", true}};
    applyAccountBody(c, a, true);
    c.app.putDoc(BANK_ACCOUNTS, c.shopId, a);
    c.status = 201;
    return publicAccount(c, a);
  }, {true, "banking.write"});

  app.route("PATCH", "/bank-accounts/{id}", [](Ctx& c) {
    needMoneyWrite(c);
    auto a = accountOr404(c, c.params[0]);
    if (!a.value("isActive", true)) throw ApiFail{409, "A deactivated account is not changed.", "ACCOUNT_INACTIVE"};
    applyAccountBody(c, a, false);
    c.app.putDoc(BANK_ACCOUNTS, c.shopId, a);
    return publicAccount(c, a);
  }, {true, "banking.write"});

  // Its history and balance stay; it is only no longer offered for new money.
  app.route("POST", "/bank-accounts/{id}/deactivate", [](Ctx& c) {
    needMoneyWrite(c);
    auto a = accountOr404(c, c.params[0]);
    if (a.value("isActive", true) && a.value("type", "") == "CASH") {
      // Money recorded without an account counts in the shop's cash box, so one stays open.
      auto all = accountsOf(c.app, c.shopId);
      bool another = std::any_of(all.begin(), all.end(), [&](const json& o) {
        return o["id"] != a["id"] && o.value("type", "") == "CASH" && o.value("isActive", true);
      });
      if (!another)
        throw ApiFail{409, "This is the shop's only cash box: money recorded without an account counts in it. Add another cash box first.",
                      "LAST_CASH_BOX"};
    }
    if (a.value("isActive", true)) {
      a["isActive"] = false;
      a["deactivatedAt"] = c.app.nowIso();
      c.app.putDoc(BANK_ACCOUNTS, c.shopId, a);
    }
    return publicAccount(c, a);
  }, {true, "banking.write"});

  // The full number, for the owner alone; who asked and when is kept (never the number).
  app.route("GET", "/bank-accounts/{id}/account-number", [](Ctx& c) {
    auto a = accountOr404(c, c.params[0]);
    if (c.role != "owner")
      throw ApiFail{403, "Only the shop's owner can see a full account number.", "FORBIDDEN_ROLE", {{"role", c.role}}};
    json event = {{"id", newId("au_")}, {"action", "bankAccount.revealNumber"}, {"subjectId", a["id"]}, {"userId", c.userId},
                  {"at", c.app.nowIso()}};
    c.app.putDoc(AUDIT_EVENTS, c.shopId, event);
    return json{{"accountNumber", a.value("accountNumber", json(nullptr))}, {"ifsc", a.value("ifsc", json(nullptr))}};
  }, {true, "banking.read"});

  // One key, one transfer: the form keeps its key for every try, so a retry is never booked twice.
  app.route("POST", "/bank-accounts/transfers", [](Ctx& c) {
    needMoneyWrite(c);
    auto from = needString(c.body, "fromBankAccountId", 100), to = needString(c.body, "toBankAccountId", 100);
    auto amount = needInt(c.body, "amountPaise");
    auto key = optString(c.body, "idempotencyKey", 200);
    std::string id = key && !trimmed(*key).empty() ? "bt_" + hex(sha256(c.shopId + "\n" + trimmed(*key))).substr(0, 24) : newId("bt_");
    if (auto kept = c.app.getShopDoc(TRANSFERS, c.shopId, id)) {
      if (kept->value("fromBankAccountId", "") != from || kept->value("toBankAccountId", "") != to || kept->value("amountPaise", int64_t(0)) != amount)
        throw ApiFail{422, "This idempotencyKey was already used for a different transfer.", "IDEMPOTENCY_KEY_REUSED"};
      return transferOf(*kept);
    }
    if (from == to) throw ApiFail{400, "Pick two different accounts.", "SAME_ACCOUNT", {{"field", "toBankAccountId"}}};
    if (amount <= 0) throw ApiFail{400, "amountPaise must be above 0", "FIELD_VALUE", {{"field", "amountPaise"}}};
    auto fromAcct = activeAccountOr422(c, from, "fromBankAccountId");
    auto toAcct = activeAccountOr422(c, to, "toBankAccountId");
    auto at = optString(c.body, "transferredAt", 40).value_or(c.app.nowIso());
    if (istDayOf(at).empty()) throw ApiFail{400, "transferredAt must be a date or an ISO moment", "FIELD_VALUE", {{"field", "transferredAt"}}};
    json t = {{"id", id}, {"fromBankAccountId", from}, {"toBankAccountId", to}, {"amountPaise", amount}, {"transferredAt", at},
              {"fromType", fromAcct.value("type", "BANK")}, {"toType", toAcct.value("type", "BANK")}, {"by", c.userId}};
    if (auto r = optString(c.body, "reference", 120); r && !trimmed(*r).empty()) t["reference"] = trimmed(*r);
    if (key && !trimmed(*key).empty()) t["idempotencyKey"] = trimmed(*key);
    c.app.putDoc(TRANSFERS, c.shopId, t);
    c.status = 201;
    return transferOf(t);
  }, {true, "banking.write"});

  // Newest first, each with the balance just after it.
  app.route("GET", "/bank-accounts/{id}/transactions", [](Ctx& c) {
    auto a = accountOr404(c, c.params[0]);
    int64_t limit = 100;
    if (auto l = c.query("limit"); !l.empty()) {
      if (l.size() > 4 || l.find_first_not_of("0123456789") != std::string::npos || std::stoll(l) < 1 || std::stoll(l) > 500)
        throw ApiFail{400, "limit must be 1 to 500", "FIELD_VALUE", {{"field", "limit"}}};
      limit = std::stoll(l);
    }
    int64_t running = accountBalance(c.app, c.shopId, a);
    json rows = json::array();
    for (auto& m : latestMovesOfAccount(c.app, c.shopId, a, limit)) {
      rows.push_back(movementRow(m, running));
      running -= m.in - m.out;
    }
    return json{{"rows", rows}, {"balancePaise", accountBalance(c.app, c.shopId, a)}};
  }, {true, "banking.read"});

  // A statement of the account over a period (the card view): oldest first, what went out and came
  // in, and the balance at the end. Without dates, the last 30 days.
  app.route("GET", "/bank-accounts/{id}/statement", [](Ctx& c) {
    auto a = accountOr404(c, c.params[0]);
    auto to = dayOfQuery(c, "to"), from = dayOfQuery(c, "from");
    if (to.empty()) to = c.app.todayIst();
    if (from.empty()) from = dayPlus(to, -29);
    if (from > to) throw ApiFail{400, "from must not be after to", "FIELD_VALUE", {{"field", "from"}}};
    // Worked back from the balance now, so the opening counts whatever day it was set on.
    auto moves = movesOfAccount(c.app, c.shopId, a, from);
    int64_t running = accountBalance(c.app, c.shopId, a), in = 0, out = 0;
    for (auto& m : moves) running -= m.in - m.out;
    json rows = json::array();
    for (auto& m : moves) {
      if (m.day > to) break;
      running += m.in - m.out;
      in += m.in;
      out += m.out;
      rows.push_back(movementRow(m, running));
    }
    return json{{"from", from + "T00:00:00.000+05:30"}, {"to", to + "T23:59:59.999+05:30"}, {"outPaise", out}, {"inPaise", in},
                {"closingBalancePaise", running}, {"rows", rows}};
  }, {true, "banking.read"});
}

}  // namespace dc
