// The loans the shop has taken. The terms are fixed when a loan is saved; the instalment (EMI) and
// its schedule on a reducing balance are worked out here, and each repayment is split into interest
// and principal: an EMI pays the month's interest on what is still owed first and the rest comes off
// the principal; a prepayment comes wholly off the principal. The money came into the account the
// loan was first linked to and each repayment leaves the account it names; the books post both
// (ledger.cpp) and the accounts move with them (money_moves.cpp).
//
// Rounding, in whole paise: the EMI is P·r·(1+r)^n / ((1+r)^n − 1) with r the yearly rate over 12,
// rounded to the nearest paisa (halves up); a month's interest is the balance × r, rounded the same
// way; the last instalment pays whatever principal is left, so the principal is repaid exactly.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ledger.h"
#include "money.h"

namespace dc {

namespace {

const char* const LOANS = "loans";
const std::vector<std::string> LOAN_TYPES = {"TERM", "VEHICLE", "GOLD", "BUSINESS", "OVERDRAFT", "OTHER"};
constexpr int64_t MAX_RATE_BPS = 10000;  // 100 % a year
constexpr int64_t MAX_TENURE_MONTHS = 999;

// balance × bps / 120000 to the nearest paisa, halves up (a balance is never below zero).
int64_t monthInterest(int64_t balance, int64_t bps) {
  __int128 twice = static_cast<__int128>(balance) * bps * 2;
  return static_cast<int64_t>((twice + 120000) / 240000);
}

int64_t emiOf(int64_t principal, int64_t bps, int64_t months) {
  if (months <= 0) return principal;
  if (bps == 0) return std::max<int64_t>((2 * principal + months) / (2 * months), 1);
  long double r = static_cast<long double>(bps) / 120000.0L;
  long double grown = powl(1.0L + r, static_cast<long double>(months));
  long double emi = static_cast<long double>(principal) * r * grown / (grown - 1.0L);
  return std::max<int64_t>(static_cast<int64_t>(floorl(emi + 0.5L)), 1);
}

// The day n months after a day, kept on its day of the month or the month's last day.
std::string addMonths(const std::string& day, int64_t n) {
  int y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2)), d = std::stoi(day.substr(8, 2));
  int64_t months = static_cast<int64_t>(y) * 12 + (m - 1) + n;
  y = static_cast<int>(months / 12);
  m = static_cast<int>(months % 12) + 1;
  static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int last = DAYS[m - 1] + (m == 2 && y % 4 == 0 && (y % 100 != 0 || y % 400 == 0) ? 1 : 0);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, std::min(d, last));
  return buf;
}

// Instalments first..first+months-1 paying `balance` off at `emi`; the last one takes what is left.
json instalments(int64_t balance, int64_t bps, int64_t emi, int64_t first, int64_t months, const std::string& start) {
  json rows = json::array();
  for (int64_t j = 0; j < months && balance > 0; ++j) {
    int64_t interest = monthInterest(balance, bps);
    int64_t principal = std::min(std::max<int64_t>(emi - interest, 0), balance);
    if (j == months - 1) principal = balance;
    balance -= principal;
    rows.push_back({{"installmentNumber", first + j}, {"dueDate", addMonths(start, first + j)}, {"totalPaise", principal + interest},
                    {"principalPaise", principal}, {"interestPaise", interest}, {"closingBalancePaise", balance}});
  }
  return rows;
}

struct LoanBalance { int64_t outstanding = 0, interestPaid = 0, count = 0, emis = 0; };

LoanBalance balanceOf(const json& loan) {
  LoanBalance b{loan.value("principalPaise", int64_t(0)), 0, 0, 0};
  for (auto& r : loan.value("repayments", json::array())) {
    b.outstanding -= r.value("principalPaise", int64_t(0));
    b.interestPaid += r.value("interestPaise", int64_t(0));
    b.count += 1;
    if (r.value("kind", "") == "EMI") b.emis += 1;
  }
  return b;
}

// After repayments: the balance still owed, at the same EMI while that clears it within the months
// the loan has left; else (EMIs paid short, say) at the EMI that does.
json remainingRows(const json& loan, const LoanBalance& b) {
  int64_t bps = loan.value("annualRateBps", int64_t(0)), emi = loan.value("emiPaise", int64_t(0));
  int64_t left = std::max<int64_t>(loan.value("tenureMonths", int64_t(1)) - b.emis, 1);
  auto start = loan.value("startDate", "");
  auto rows = instalments(b.outstanding, bps, emi, b.emis + 1, left, start);
  // A last instalment above the EMI by more than rounding leaves too much for the end.
  if (!rows.empty() && rows.back()["totalPaise"].get<int64_t>() > emi + left)
    rows = instalments(b.outstanding, bps, emiOf(b.outstanding, bps, left), b.emis + 1, left, start);
  return rows;
}

json publicRepayment(const json& r) {
  json out = json::object();
  for (auto k : {"id", "paymentDate", "kind", "reference", "totalPaise", "principalPaise", "interestPaise", "bankAccountId", "createdAt"})
    if (r.contains(k) && !r[k].is_null()) out[k] = r[k];
  return out;
}

json publicLoan(const json& l) {
  json out = json::object();
  for (auto k : {"id", "lenderName", "loanType", "status", "accountNumberLast4", "startDate", "annualRateBps", "tenureMonths",
                 "principalPaise", "emiPaise", "bankAccountId", "notes", "createdAt", "closedAt"})
    if (l.contains(k) && !l[k].is_null()) out[k] = l[k];
  auto b = balanceOf(l);
  out["balance"] = {{"outstandingPaise", b.outstanding}, {"repaymentCount", b.count}, {"interestPaidPaise", b.interestPaid}};
  return out;
}

json loanOr404(Ctx& c) {
  auto l = c.app.getShopDoc(LOANS, c.shopId, c.params[0]);
  if (!l) throw ApiFail{404, "No such loan in this shop.", "NOT_FOUND", {{"id", c.params[0]}}};
  return *l;
}

json activeLoanOr409(Ctx& c) {
  auto l = loanOr404(c);
  if (l.value("status", "") != "ACTIVE")
    throw ApiFail{409, "This loan is " + l.value("status", "") + "; only an active loan takes repayments and edits.", "LOAN_NOT_ACTIVE",
                  {{"status", l["status"]}}};
  return l;
}

// An account of this shop still in use, or 422 naming the field.
json activeAccountOr422(Ctx& c, const std::string& id) {
  auto a = c.app.getShopDoc(BANK_ACCOUNTS, c.shopId, id);
  if (!a) throw ApiFail{422, "That account is not in this shop.", "ACCOUNT_UNKNOWN", {{"field", "bankAccountId"}}};
  if (!a->value("isActive", true))
    throw ApiFail{422, a->value("name", "That account") + " is deactivated.", "ACCOUNT_INACTIVE", {{"field", "bankAccountId"}}};
  return *a;
}

void takeLender(Ctx& c, json& l) {
  auto name = trimmed(needString(c.body, "lenderName", 300));
  if (name.size() < 2 || name.size() > 120)
    throw ApiFail{400, "The lender's name is 2 to 120 characters.", "FIELD_VALUE", {{"field", "lenderName"}}};
  l["lenderName"] = name;
}

// The editable fields, whole: what the form leaves out it has cleared.
void takeEditable(Ctx& c, json& l) {
  takeLender(c, l);
  auto last4 = trimmed(optString(c.body, "accountNumberLast4", 20).value_or(""));
  if (!last4.empty() && (last4.size() != 4 || last4.find_first_not_of("0123456789") != std::string::npos))
    throw ApiFail{400, "The loan account's last digits are exactly 4 digits.", "FIELD_VALUE", {{"field", "accountNumberLast4"}}};
  if (last4.empty()) l.erase("accountNumberLast4");
  else l["accountNumberLast4"] = last4;
  auto acct = optString(c.body, "bankAccountId", 100).value_or("");
  if (acct.empty()) l.erase("bankAccountId");
  else {
    activeAccountOr422(c, acct);
    l["bankAccountId"] = acct;
  }
  auto notes = trimmed(optString(c.body, "notes", 1000).value_or(""));
  if (notes.size() > 500) throw ApiFail{400, "Notes of at most 500 characters.", "FIELD_TOO_LONG", {{"field", "notes"}}};
  if (notes.empty()) l.erase("notes");
  else l["notes"] = notes;
}

const char* const TERMS[] = {"loanType", "principalPaise", "annualRateBps", "tenureMonths", "startDate"};

// One key, one repayment: the form sends its key with every try, so a retry after a lost reply
// records nothing twice, and the same key with another payment is refused.
json recordRepayment(Ctx& c, const std::string& kind) {
  needMoneyWrite(c);
  auto amount = needInt(c.body, "amountPaise");
  auto day = needString(c.body, "paymentDate", 40);
  if (day.size() > 10) day = istDayOf(day);
  auto key = trimmed(needString(c.body, "idempotencyKey", 200));
  if (key.empty()) throw ApiFail{400, "idempotencyKey is required", "FIELD_REQUIRED", {{"field", "idempotencyKey"}}};
  auto l = loanOr404(c);
  std::string id = "lr_" + hex(sha256(c.shopId + "\n" + l["id"].get<std::string>() + "\n" + key)).substr(0, 24);
  for (auto& r : l.value("repayments", json::array()))
    if (r.value("id", "") == id) {
      if (r.value("kind", "") != kind || r.value("totalPaise", int64_t(0)) != amount || r.value("paymentDate", "") != day)
        throw ApiFail{422, "This idempotencyKey was already used for a different repayment.", "IDEMPOTENCY_KEY_REUSED"};
      return {{"repayment", publicRepayment(r)}, {"loan", publicLoan(l)}};
    }
  l = activeLoanOr409(c);
  if (amount <= 0) throw ApiFail{400, "amountPaise must be above 0", "FIELD_VALUE", {{"field", "amountPaise"}}};
  if (!isDayText(day)) throw ApiFail{400, "paymentDate must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "paymentDate"}}};
  if (day < l.value("startDate", ""))
    throw ApiFail{400, "A repayment cannot be dated before the loan was first disbursed.", "FIELD_VALUE", {{"field", "paymentDate"}}};
  auto b = balanceOf(l);
  if (b.outstanding <= 0) throw ApiFail{409, "This loan is fully repaid.", "LOAN_REPAID"};
  int64_t interest = kind == "EMI" ? std::min(monthInterest(b.outstanding, l.value("annualRateBps", int64_t(0))), amount) : 0;
  int64_t principal = amount - interest;
  if (principal > b.outstanding)
    throw ApiFail{422, "That is more than is owed on this loan.", "MORE_THAN_OWED",
                  {{"field", "amountPaise"}, {"outstandingPaise", b.outstanding}, {"interestPaise", interest}, {"mostPaise", b.outstanding + interest}}};
  json r = {{"id", id}, {"kind", kind}, {"paymentDate", day}, {"totalPaise", amount}, {"principalPaise", principal},
            {"interestPaise", interest}, {"idempotencyKey", key}, {"createdAt", c.app.nowIso()}, {"by", c.userId}};
  if (auto ref = optString(c.body, "reference", 200); ref && !trimmed(*ref).empty()) {
    if (trimmed(*ref).size() > 100) throw ApiFail{400, "A reference of at most 100 characters.", "FIELD_TOO_LONG", {{"field", "reference"}}};
    r["reference"] = trimmed(*ref);
  }
  if (auto acct = optString(c.body, "bankAccountId", 100); acct && !acct->empty()) {
    auto a = activeAccountOr422(c, *acct);
    r["bankAccountId"] = *acct;
    r["accountType"] = a.value("type", "BANK");
  }
  l["repayments"].push_back(r);
  c.app.putDoc(LOANS, c.shopId, l);
  c.status = 201;
  return {{"repayment", publicRepayment(r)}, {"loan", publicLoan(l)}};
}

}  // namespace

void registerLoans(App& app) {
  // Active loans first, then the newest disbursal.
  app.route("GET", "/loans", [](Ctx& c) {
    auto all = c.app.listDocs(LOANS, c.shopId);
    std::stable_sort(all.begin(), all.end(), [](const json& a, const json& b) {
      bool aa = a.value("status", "") == "ACTIVE", ba = b.value("status", "") == "ACTIVE";
      if (aa != ba) return aa;
      auto da = a.value("startDate", ""), db = b.value("startDate", "");
      return da != db ? da > db : a.value("createdAt", "") > b.value("createdAt", "");
    });
    json rows = json::array();
    for (auto& l : all) rows.push_back(publicLoan(l));
    return json{{"data", rows}};
  }, {true, "banking.read"});

  app.route("POST", "/loans", [](Ctx& c) {
    needMoneyWrite(c);
    json l = {{"id", newId("ln_")}, {"status", "ACTIVE"}, {"repayments", json::array()}, {"by", c.userId}};
    auto type = needString(c.body, "loanType", 20);
    if (std::find(LOAN_TYPES.begin(), LOAN_TYPES.end(), type) == LOAN_TYPES.end())
      throw ApiFail{400, "loanType must be one of TERM, VEHICLE, GOLD, BUSINESS, OVERDRAFT, OTHER", "FIELD_VALUE", {{"field", "loanType"}}};
    l["loanType"] = type;
    auto principal = needInt(c.body, "principalPaise");
    if (principal <= 0) throw ApiFail{400, "principalPaise must be above 0", "FIELD_VALUE", {{"field", "principalPaise"}}};
    auto bps = needInt(c.body, "annualRateBps");
    if (bps < 0 || bps > MAX_RATE_BPS) throw ApiFail{400, "Enter a rate like 10.5.", "FIELD_VALUE", {{"field", "annualRateBps"}, {"maxBps", MAX_RATE_BPS}}};
    auto months = needInt(c.body, "tenureMonths");
    if (months < 1 || months > MAX_TENURE_MONTHS)
      throw ApiFail{400, "The tenure is 1 to 999 months.", "FIELD_VALUE", {{"field", "tenureMonths"}}};
    auto start = needString(c.body, "startDate", 40);
    if (!isDayText(start)) throw ApiFail{400, "startDate must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "startDate"}}};
    l.update({{"principalPaise", principal}, {"annualRateBps", bps}, {"tenureMonths", months}, {"startDate", start},
              {"emiPaise", emiOf(principal, bps, months)}});
    takeEditable(c, l);
    // The money came into the account the loan was linked to when it was saved; a later edit only
    // changes where EMIs are paid from.
    if (l.contains("bankAccountId")) {
      l["disbursedTo"] = l["bankAccountId"];
      l["disbursedToType"] = c.app.getShopDoc(BANK_ACCOUNTS, c.shopId, l["bankAccountId"].get<std::string>())->value("type", "BANK");
    }
    c.app.putDoc(LOANS, c.shopId, l);
    c.status = 201;
    return publicLoan(l);
  }, {true, "banking.write"});

  app.route("PATCH", "/loans/{id}", [](Ctx& c) {
    needMoneyWrite(c);
    auto l = activeLoanOr409(c);
    for (auto k : TERMS)
      if (c.body.contains(k) && c.body[k] != l.value(k, json()))
        throw ApiFail{400, "A loan's terms cannot be changed once it is saved.", "TERMS_FIXED", {{"field", k}}};
    takeEditable(c, l);
    c.app.putDoc(LOANS, c.shopId, l);
    return publicLoan(l);
  }, {true, "banking.write"});

  app.route("POST", "/loans/{id}/payments", [](Ctx& c) { return recordRepayment(c, "EMI"); }, {true, "banking.write"});
  app.route("POST", "/loans/{id}/prepayment", [](Ctx& c) { return recordRepayment(c, "PREPAYMENT"); }, {true, "banking.write"});

  // Newest first (by the day paid, then when recorded).
  app.route("GET", "/loans/{id}/payments", [](Ctx& c) {
    auto l = loanOr404(c);
    int64_t size = 100;
    if (auto s = c.query("pageSize"); !s.empty()) {
      if (s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos || std::stoll(s) < 1 || std::stoll(s) > 100)
        throw ApiFail{400, "pageSize must be 1 to 100", "FIELD_VALUE", {{"field", "pageSize"}}};
      size = std::stoll(s);
    }
    auto list = l.value("repayments", json::array());
    std::vector<json> rows(list.begin(), list.end());
    std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
      auto da = a.value("paymentDate", ""), db = b.value("paymentDate", "");
      return da != db ? da > db : a.value("createdAt", "") > b.value("createdAt", "");
    });
    json data = json::array();
    for (auto& r : rows)
      if (static_cast<int64_t>(data.size()) < size) data.push_back(publicRepayment(r));
    return json{{"data", data}, {"total", rows.size()}};
  }, {true, "banking.read"});

  // The schedule as the terms make it, and (once anything is repaid) what is left of it; a closed
  // loan has nothing left to pay here.
  app.route("GET", "/loans/{id}/schedule", [](Ctx& c) {
    auto l = loanOr404(c);
    auto original = instalments(l.value("principalPaise", int64_t(0)), l.value("annualRateBps", int64_t(0)), l.value("emiPaise", int64_t(0)), 1,
                                l.value("tenureMonths", int64_t(1)), l.value("startDate", ""));
    auto b = balanceOf(l);
    json remaining = nullptr;
    if (l.value("status", "") != "ACTIVE") remaining = {{"rows", json::array()}};
    else if (b.count > 0) remaining = {{"rows", remainingRows(l, b)}};
    return json{{"original", {{"rows", original}}}, {"remaining", remaining}};
  }, {true, "banking.read"});

  // Settled outside the app: it takes no more repayments, and what it recorded stays.
  app.route("POST", "/loans/{id}/close", [](Ctx& c) {
    needMoneyWrite(c);
    auto l = activeLoanOr409(c);
    l["status"] = "CLOSED";
    l["closedAt"] = c.app.nowIso();
    l["closedBy"] = c.userId;
    c.app.putDoc(LOANS, c.shopId, l);
    return publicLoan(l);
  }, {true, "banking.write"});
}

}  // namespace dc
