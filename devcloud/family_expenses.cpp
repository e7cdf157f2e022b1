// Expenses and other income. An expense is money the shop spent: its amount before GST, the GST
// (input credit unless the law blocks it, the shop chose not to claim it or the payee has no GSTIN),
// TDS kept back from the payee, and the money account it left. Other income is money in that is
// not a sale; its GST is output tax. Both post to the ledger as they are recorded, so they stand in
// the day book and move the cash or the bank by what changed hands. A repeated Idempotency-Key
// gives back the entry first recorded (the server's replay). A correction works the entry out again
// from what it holds with the corrected fields over them; a void keeps it, with its reason, out of
// every total, the books and the money accounts.
#include <algorithm>
#include <cctype>

#include "billing.h"
#include "ledger.h"
#include "purchase_bill.h"
#include "purchases.h"
#include "server.h"

namespace dc {

namespace {

const char* const EXPENSES = "expenses";
const char* const OTHER_INCOME = "otherIncome";
const char* const MONEY_ACCOUNTS = "bankAccounts";  // the shop's bank accounts, cash boxes, wallets and cards
const char* const TDS_FIELDS[] = {"tdsPaise", "tdsSection", "tdsRateBps", "tdsBasePaise", "tdsDeclaration", "tdsDeclarationPan",
                                  "tdsOverrideCode", "tdsOverrideReason"};
const std::vector<std::string> ENTRY_SOURCES = {"CASH", "UPI", "BANK", "CARD", "OTHER"};
const std::vector<std::string> TDS_SECTIONS = {"194C", "194J", "194H", "194I", "194IB", "194M", "194T", "194A", "194Q", "194O"};
const int64_t MAX_ENTRY_PAISE = 99'999'999'999;

ApiFail badField(const std::string& field, const std::string& message) {
  return ApiFail{400, message, "FIELD_VALUE", {{"field", field}}};
}

std::optional<std::string> textField(const json& o, const char* f, size_t maxLen) {
  auto v = optString(o, f, maxLen);
  if (!v) return std::nullopt;
  auto t = trimmed(*v);
  if (t.empty()) return std::nullopt;
  return t;
}

}  // namespace

// Lower case, every run of other characters one blank (the letters of the Indian scripts are
// kept), and a plural's ending taken off: "Salaries", "salary" and "SALARY." are one category, "Bus" stays "bus".
std::string categoryKey(const std::string& name) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < name.size();) {
    auto ch = static_cast<unsigned char>(name[i]);
    if (std::isalnum(ch)) {
      words.back().push_back(static_cast<char>(std::tolower(ch)));
      ++i;
      continue;
    }
    // U+0900 to U+0DFF: three bytes, E0 A4..B7 xx.
    if (ch == 0xE0 && i + 2 < name.size()) {
      auto b1 = static_cast<unsigned char>(name[i + 1]);
      if (b1 >= 0xA4 && b1 <= 0xB7) {
        words.back() += name.substr(i, 3);
        i += 3;
        continue;
      }
    }
    if (!words.back().empty()) words.emplace_back();
    i += ch < 0x80 ? 1 : ch >= 0xF0 ? 4 : ch >= 0xE0 ? 3 : ch >= 0xC0 ? 2 : 1;
  }
  std::string out;
  for (auto& w : words) {
    if (w.empty()) continue;
    auto ascii = [](const std::string& s) {
      return std::all_of(s.begin(), s.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)); });
    };
    if (w.size() > 3 && w.compare(w.size() - 3, 3, "ies") == 0) w = w.substr(0, w.size() - 3) + "y";
    else if (w.size() >= 4 && w.back() == 's' && ascii(w.substr(0, w.size() - 1))) w.pop_back();
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// The quote's rule for TDS checked against its rate and base: the base at the rate, to the nearest rupee.
void takeTds(Ctx& c, const json& b, json& e, int64_t gross) {
  int64_t tds = optInt(b, "tdsPaise").value_or(0);
  if (tds < 0) throw badField("tdsPaise", "TDS cannot be below zero");
  if (tds > gross) throw ApiFail{422, "The TDS is more than the amount paid.", "TDS_ABOVE_AMOUNT", {{"field", "tdsPaise"}, {"grossPaise", gross}}};
  e["tdsPaise"] = tds;
  for (auto f : {"tdsSection", "tdsDeclaration", "tdsDeclarationPan", "tdsOverrideCode", "tdsOverrideReason"}) e[f] = nullptr;
  for (auto f : {"tdsRateBps", "tdsBasePaise"}) e[f] = nullptr;
  if (tds == 0) return;
  auto section = textField(b, "tdsSection", 20);
  std::string code;
  if (section)
    for (char ch : *section)
      if (std::isalnum(static_cast<unsigned char>(ch))) code.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
  if (std::find(TDS_SECTIONS.begin(), TDS_SECTIONS.end(), code) == TDS_SECTIONS.end())
    throw badField("tdsSection", "Name the TDS section (194C, 194J, 194H, 194I, 194-IB, 194M, 194T, 194A, 194Q or 194-O)");
  e["tdsSection"] = *section;
  auto rate = optInt(b, "tdsRateBps");
  if (rate && (*rate < 0 || *rate > 10000)) throw badField("tdsRateBps", "A TDS rate is 0 to 100 percent");
  auto base = optInt(b, "tdsBasePaise");
  if (base && (*base <= 0 || *base > gross)) throw badField("tdsBasePaise", "The TDS base is above zero and at most the amount paid");
  if (rate && base && tds != (*base * *rate + 500000) / 1000000 * 100)
    throw ApiFail{422, "The TDS does not match its rate and base.", "TDS_MISMATCH",
                  {{"field", "tdsPaise"}, {"expectedPaise", (*base * *rate + 500000) / 1000000 * 100}}};
  if (rate) e["tdsRateBps"] = *rate;
  if (base) e["tdsBasePaise"] = *base;
  if (auto d = textField(b, "tdsDeclaration", 10)) {
    if (*d != "194C6") throw badField("tdsDeclaration", "tdsDeclaration must be 194C6");
    e["tdsDeclaration"] = *d;
  }
  if (auto pan = textField(b, "tdsDeclarationPan", 10)) e["tdsDeclarationPan"] = *pan;
  if (auto o = textField(b, "tdsOverrideCode", 40)) {
    if (c.role != "owner" && c.role != "admin")
      throw ApiFail{403, "Only the shop's owner or an admin can go past a TDS rule.", "FORBIDDEN_ROLE", {{"role", c.role}}};
    auto why = textField(b, "tdsOverrideReason", 300);
    if (!why) throw ApiFail{400, "Say why the TDS rule does not apply", "FIELD_REQUIRED", {{"field", "tdsOverrideReason"}}};
    e["tdsOverrideCode"] = *o;
    e["tdsOverrideReason"] = *why;
  }
}

std::string moneyAccountTypeOf(Ctx& c, const std::string& id, const char* field) {
  // One of the shop's own money accounts says where the money sat; another shop's is refused.
  if (auto mine = c.app.shopDocRef(MONEY_ACCOUNTS, c.shopId, id)) {
    if (!mine->value("isActive", true)) throw ApiFail{422, "That account is closed.", "ACCOUNT_CLOSED", {{"field", field}}};
    return mine->value("type", "BANK");
  }
  if (c.app.docRef(MONEY_ACCOUNTS, id)) throw ApiFail{422, "That account is not in the shop.", "ACCOUNT_UNKNOWN", {{"field", field}}};
  return "";
}

namespace {

// Credit the law blocks by what was bought, unless the shop says otherwise: food and drink,
// vehicles and their repair, clubs and gyms, its own building, gifts and personal use.
std::string blockedByLaw(const std::string& key) {
  struct Rule { const char* clause; std::vector<std::string> words; };
  static const std::vector<Rule> RULES = {
      {"17(5)(b)(i)", {"food", "meal", "lunch", "dinner", "breakfast", "snack", "tea", "coffee", "refreshment", "catering",
                       "canteen", "beverage", "drink", "खाना", "भोजन", "चाय", "नाश्ता", "ભોજન", "જમણ", "ચા", "નાસ્તો"}},
      {"17(5)(a)", {"vehicle", "car", "bike", "scooter", "motorcycle", "गाड़ी", "ગાડી", "વાહન", "वाहन"}},
      {"17(5)(b)(ii)", {"club", "gym", "fitness"}},
      {"17(5)(c)", {"construction", "building"}},
      {"17(5)(h)", {"gift", "sample", "उपहार", "भेंट", "ભેટ"}},
      {"17(5)(g)", {"personal", "निजी", "અંગત"}},
  };
  std::vector<std::string> words;
  std::string cur;
  for (char ch : key + " ") {
    if (ch == ' ') { if (!cur.empty()) words.push_back(cur); cur.clear(); }
    else cur.push_back(ch);
  }
  for (auto& r : RULES)
    for (auto& w : words)
      if (std::find(r.words.begin(), r.words.end(), w) != r.words.end()) return r.clause;
  return "";
}

int64_t amountField(const json& body, const char* f) {
  auto v = optInt(body, f);
  if (!v) throw ApiFail{400, std::string(f) + " is required", "FIELD_REQUIRED", {{"field", f}}};
  if (*v <= 0 || *v > MAX_ENTRY_PAISE) throw badField(f, "The amount must be above zero and at most Rs 99,99,99,999.99");
  return *v;
}

int rateField(const json& body) {
  auto v = optInt(body, "gstRateBps").value_or(0);
  if (!purchase::knownGstRate(v))
    throw ApiFail{400, "That is not a GST rate: " + std::to_string(v) + " basis points", "RATE_UNKNOWN", {{"field", "gstRateBps"}}};
  return static_cast<int>(v);
}

std::string sourceField(const json& body, const char* f) {
  auto s = textField(body, f, 20).value_or("CASH");
  if (std::find(ENTRY_SOURCES.begin(), ENTRY_SOURCES.end(), s) == ENTRY_SOURCES.end())
    throw badField(f, std::string(f) + " must be one of CASH, UPI, BANK, CARD, OTHER");
  return s;
}

// The day of the entry, kept as the moment the interface sends ("YYYY-MM-DDT00:00:00.000Z").
std::string entryDay(Ctx& c, const json& body, const char* f) {
  if (!body.contains(f) || body[f].is_null()) return c.app.todayIst() + "T00:00:00.000Z";
  auto d = dayField(body, f);
  if (!d) throw badField(f, std::string(f) + " must be a date");
  return *d + "T00:00:00.000Z";
}

void takeCategory(json& e, const json& body) {
  auto cat = textField(body, "category", 80);
  e["category"] = cat ? json(*cat) : json(nullptr);
}

// The payee's GSTIN: the one sent, else that of the shop's supplier of the same name.
json payeeGstin(Ctx& c, const json& body, const json& e) {
  if (auto g = textField(body, "vendorGstin", 20)) {
    if (auto problem = bill::gstinProblem(*g)) throw ApiFail{400, *problem, "GSTIN_INVALID", {{"field", "vendorGstin"}}};
    std::string up = *g;
    for (auto& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return up;
  }
  if (!e["vendorName"].is_string()) return nullptr;
  auto id = c.app.db().oneText("SELECT id FROM listing WHERE shop=? AND kind='contacts' AND name=? AND status IN ('VENDOR','BOTH') ORDER BY id LIMIT 1",
                               {c.shopId, App::searchKey(e["vendorName"].get<std::string>())});
  if (!id) return nullptr;
  auto p = c.app.shopDocRef("contacts", c.shopId, *id);
  auto g = p ? textOr(*p, "gstin") : "";
  return g.empty() ? json(nullptr) : json(g);
}

// An expense as a body makes it, over `e` (its id, status and makers): a new one from the request,
// a correction from what it holds with the correction's fields over them.
json expenseFromBody(Ctx& c, const json& body, json e) {
  e["expenseDate"] = entryDay(c, body, "expenseDate");
  takeCategory(e, body);
  auto vendor = textField(body, "vendorName", 200);
  e["vendorName"] = vendor ? json(*vendor) : json(nullptr);
  e["vendorGstin"] = payeeGstin(c, body, e);
  e["paymentSource"] = sourceField(body, "paymentSource");
  auto notes = textField(body, "notes", 500);
  e["notes"] = notes ? json(*notes) : json(nullptr);
  auto vehicle = textField(body, "vehicleNo", 30);
  e["vehicleNo"] = vehicle ? json(*vehicle) : json(nullptr);
  auto account = textField(body, "bankAccountId", 100);
  e["bankAccountId"] = account ? json(*account) : json(nullptr);
  e.erase("accountType");
  if (account) {
    auto type = moneyAccountTypeOf(c, *account, "bankAccountId");
    if (!type.empty()) e["accountType"] = type;
  }
  e["contractProjectId"] = nullptr;
  if (auto pj = textField(body, "contractProjectId", 100)) {
    if (!c.app.shopDocRef("contract_projects", c.shopId, *pj))
      throw ApiFail{422, "That project is not in the shop.", "PROJECT_UNKNOWN", {{"field", "contractProjectId"}}};
    e["contractProjectId"] = *pj;
  }
  int64_t taxable = amountField(body, "taxablePaise");
  int rate = rateField(body);
  int64_t gst = bill::divRound(taxable * rate, 10000);
  e["taxablePaise"] = taxable;
  e["gstRateBps"] = rate;
  e["inputGstPaise"] = gst;
  e["totalPaise"] = taxable + gst;
  auto shopState = shopStateOf(c.app, c.shopId);
  std::string gstin = e["vendorGstin"].is_string() ? e["vendorGstin"].get<std::string>() : "";
  auto payeeState = supplierStateOf(gstin, nullptr);
  bool inter = !payeeState.empty() && !shopState.empty() && payeeState != shopState;
  auto heads = bill::splitTax(gst, !inter, !inter && bill::isUtgstState(shopState));
  e["supplyType"] = inter ? "INTER_STATE" : "INTRA_STATE";
  e["cgstPaise"] = heads.cgst;
  e["sgstPaise"] = heads.sgst;
  e["utgstPaise"] = heads.utgst;
  e["igstPaise"] = heads.igst;
  // The credit: none without GST; else blocked (the scheme, the shop's own choice, or the law's list
  // unless the shop claims it anyway); else claimable only with the payee's GSTIN.
  auto itc = itcChoiceOf(body, "itcDecision", "itcClause");
  e["itcDecision"] = itc.decision.empty() ? json(nullptr) : json(itc.decision);
  e["itcClause"] = itc.clause.empty() ? json(nullptr) : json(itc.clause);
  std::string clause = onCompositionScheme(c.app, c.shopId) ? "scheme"
                       : itc.decision == "BLOCK"            ? itc.clause
                       : itc.decision == "ALLOW"            ? ""
                                                            : blockedByLaw(categoryKey(textOr(e, "category")));
  std::string state = gst <= 0 ? "none" : !clause.empty() ? "blocked" : gstin.empty() ? "no_gstin" : "eligible";
  e["itcBlockedClause"] = gst > 0 && !clause.empty() ? json(clause) : json(nullptr);
  e["itcState"] = state;
  e["itcClaimablePaise"] = state == "eligible" ? gst : 0;
  takeTds(c, body, e, taxable + gst);
  // What left the money account: the amount less the TDS kept back for the tax office.
  e["paidPaise"] = taxable + gst - e["tdsPaise"].get<int64_t>();
  return e;
}

json otherIncomeFromBody(Ctx& c, const json& body, json e) {
  e["incomeDate"] = entryDay(c, body, "incomeDate");
  takeCategory(e, body);
  auto payer = textField(body, "payerName", 200);
  e["payerName"] = payer ? json(*payer) : json(nullptr);
  auto ref = textField(body, "reference", 100);
  e["reference"] = ref ? json(*ref) : json(nullptr);
  e["receiptSource"] = sourceField(body, "receiptSource");
  int64_t taxable = amountField(body, "taxablePaise");
  int rate = rateField(body);
  int64_t gst = bill::divRound(taxable * rate, 10000);
  e["taxablePaise"] = taxable;
  e["gstRateBps"] = rate;
  e["outputGstPaise"] = gst;
  e["totalPaise"] = taxable + gst;
  return e;
}

json entryOr404(Ctx& c, const char* kind, const std::string& id) {
  auto e = c.app.getShopDoc(kind, c.shopId, id);
  if (!e) throw ApiFail{404, std::string(std::string(kind) == EXPENSES ? "Expense" : "Entry") + " not found", "NOT_FOUND", {{"id", id}}};
  return *e;
}

json newEntry(Ctx& c, const char* prefix) { return {{"id", newId(prefix)}, {"status", "RECORDED"}, {"createdBy", c.userId}}; }

// A voided entry stays as it was, with its reason; it is corrected or voided no more.
json openEntryOr404(Ctx& c, const char* kind, const std::string& id) {
  auto e = entryOr404(c, kind, id);
  if (textOr(e, "status") == "VOIDED")
    throw ApiFail{409, "This entry was cancelled, so it cannot be changed.", "ENTRY_VOIDED", {{"id", id}, {"status", "VOIDED"}}};
  return e;
}

// What a correction makes: the entry's own fields as the body that made it, the correction's over
// them (a null clears a field).
json correctedBody(const json& kept, const json& patch, std::initializer_list<const char*> fields) {
  json body = json::object();
  for (auto f : fields)
    if (kept.contains(f) && !kept[f].is_null()) body[f] = kept[f];
  for (auto& [k, v] : patch.items()) body[k] = v;
  return body;
}

// TDS goes whole: a correction that names any of it says all of it, checked as a new one; one that
// names none keeps what was kept back, which only must not pass the corrected amount.
json correctedExpense(Ctx& c, const json& kept) {
  bool tdsNamed = std::any_of(std::begin(TDS_FIELDS), std::end(TDS_FIELDS), [&](const char* f) { return c.body.contains(f); });
  auto body = correctedBody(kept, c.body, {"expenseDate", "category", "vendorName", "vendorGstin", "paymentSource", "notes", "vehicleNo",
                                           "bankAccountId", "contractProjectId", "taxablePaise", "gstRateBps", "itcDecision"});
  // A credit kept blocked keeps its clause unless the correction names another.
  if (textOr(body, "itcDecision") == "BLOCK" && !c.body.contains("itcClause")) {
    auto clause = textOr(kept, "itcClause", textOr(kept, "itcBlockedClause"));
    body["itcClause"] = clause.empty() || clause == "scheme" ? "owner" : clause;
  }
  // Another payee: their GSTIN is looked up again unless one is sent.
  if (c.body.contains("vendorName") && !c.body.contains("vendorGstin") &&
      trimmed(textOr(c.body, "vendorName")) != textOr(kept, "vendorName"))
    body.erase("vendorGstin");
  auto e = expenseFromBody(c, body, kept);
  if (!tdsNamed) {
    for (auto f : TDS_FIELDS) e[f] = kept.value(f, json());
    int64_t tds = intOr(e, "tdsPaise"), gross = intOr(e, "totalPaise");
    e["tdsPaise"] = tds;
    if (tds > gross)
      throw ApiFail{422, "The TDS kept back is more than the corrected amount.", "TDS_ABOVE_AMOUNT", {{"field", "tdsPaise"}, {"grossPaise", gross}}};
    e["paidPaise"] = gross - tds;
  }
  e["correctedAt"] = c.app.nowIso();
  e["correctedBy"] = c.userId;
  return e;
}

json correctedIncome(Ctx& c, const json& kept) {
  auto body = correctedBody(kept, c.body, {"incomeDate", "category", "payerName", "reference", "receiptSource", "taxablePaise", "gstRateBps"});
  auto e = otherIncomeFromBody(c, body, kept);
  e["correctedAt"] = c.app.nowIso();
  e["correctedBy"] = c.userId;
  return e;
}

// Voiding keeps the entry, with the reason, out of every total and the books.
json voidedEntry(Ctx& c, json e) {
  auto reason = trimmed(optString(c.body, "reason", 2000).value_or(""));
  if (reason.size() < 3) throw ApiFail{400, "Say why it is cancelled, in at least 3 characters.", "FIELD_REQUIRED", {{"field", "reason"}}};
  if (reason.size() > 300) throw ApiFail{400, "A reason of at most 300 characters.", "FIELD_TOO_LONG", {{"field", "reason"}}};
  e["status"] = "VOIDED";
  e["voidReason"] = reason;
  e["voidedAt"] = c.app.nowIso();
  e["voidedBy"] = c.userId;
  return e;
}

// The entries' figures, summed in SQL from their list keys (amount: the total; due: the GST;
// tags: the credit state of an expense, the way money came in for other income).
struct Sums { int64_t count = 0, total = 0, gst = 0, portion = 0, noAmount = 0, noCategory = 0; };
Sums sumsOf(Ctx& c, const char* kind, const char* portionTag) {
  auto st = c.app.db().prepare(
      "SELECT count(*), coalesce(sum(amount),0), coalesce(sum(due),0), coalesce(sum(CASE WHEN tags=? THEN due ELSE 0 END),0), "
      "coalesce(sum(coalesce(amount,0)=0),0), coalesce(sum(coalesce(category,'')=''),0), coalesce(sum(CASE WHEN tags='CASH' THEN amount ELSE 0 END),0) "
      "FROM listing WHERE shop=? AND kind=? AND coalesce(status,'')<>'VOIDED'");
  st.bindAll({std::string(portionTag), c.shopId, std::string(kind)});
  st.step();
  Sums s{st.integer(0), st.integer(1), st.integer(2), st.integer(3), st.integer(4), st.integer(5)};
  if (std::string(kind) == OTHER_INCOME) s.portion = st.integer(6);
  return s;
}

App::ListQuery entryQuery(Ctx& c, const char* kind) {
  App::ListQuery q(kind);
  q.newestFirst = true;
  if (auto cat = trimmed(c.query("category")); !cat.empty()) q.where.push_back({"category=?", {categoryKey(cat)}});
  q.search(trimmed(c.query("search")));
  return q;
}

}  // namespace

void registerExpenses(App& app) {
  app.route("GET", "/finance/expenses", [](Ctx& c) {
    auto reply = listReply(c, entryQuery(c, EXPENSES), 20, 100);
    auto s = sumsOf(c, EXPENSES, "eligible");
    reply["summary"] = {{"totalPaise", s.total}, {"inputGstPaise", s.gst}, {"itcClaimablePaise", s.portion}, {"expenseCount", s.count},
                        {"needsAmountCount", s.noAmount}, {"needsCategoryCount", s.noCategory}};
    return reply;
  }, {true, "finance.read"});

  // Each category once by its key, under the name it was first given, largest total first.
  app.route("GET", "/finance/expenses/categories", [](Ctx& c) {
    auto st = c.app.db().prepare(
        "SELECT name, min(newest), count(*), coalesce(sum(amount),0) FROM listing WHERE shop=? AND kind='expenses' "
        "AND coalesce(status,'')<>'VOIDED' AND coalesce(category,'')<>'' GROUP BY category ORDER BY 4 DESC, 1");
    st.bindAll({c.shopId});
    json out = json::array();
    while (st.step()) out.push_back({{"category", st.text(0)}, {"entryCount", st.integer(2)}, {"totalPaise", st.integer(3)}});
    return out;
  }, {true, "finance.read"});

  app.route("GET", "/finance/expenses/{id}", [](Ctx& c) { return entryOr404(c, EXPENSES, c.params[0]); }, {true, "finance.read"});

  app.route("POST", "/finance/expenses", [](Ctx& c) {
    needBookWriter(c);
    auto e = expenseFromBody(c, c.body, newEntry(c, "ex_"));
    c.status = 201;
    c.replyDoc = c.app.putDoc(EXPENSES, c.shopId, std::move(e));
    return json();
  }, {true, "finance.write"});

  app.route("PATCH", "/finance/expenses/{id}", [](Ctx& c) {
    needBookWriter(c);
    auto e = correctedExpense(c, openEntryOr404(c, EXPENSES, c.params[0]));
    c.replyDoc = c.app.putDoc(EXPENSES, c.shopId, std::move(e));
    return json();
  }, {true, "finance.write"});

  app.route("POST", "/finance/expenses/{id}/void", [](Ctx& c) {
    needBookWriter(c);
    auto e = voidedEntry(c, openEntryOr404(c, EXPENSES, c.params[0]));
    c.replyDoc = c.app.putDoc(EXPENSES, c.shopId, std::move(e));
    return json();
  }, {true, "finance.write"});

  app.route("GET", "/finance/other-income", [](Ctx& c) {
    auto reply = listReply(c, entryQuery(c, OTHER_INCOME), 20, 100);
    auto s = sumsOf(c, OTHER_INCOME, "");
    reply["summary"] = {{"totalPaise", s.total}, {"outputGstPaise", s.gst}, {"cashPaise", s.portion}, {"bankLikePaise", s.total - s.portion},
                        {"entryCount", s.count}};
    return reply;
  }, {true, "finance.read"});

  app.route("GET", "/finance/other-income/{id}", [](Ctx& c) { return entryOr404(c, OTHER_INCOME, c.params[0]); }, {true, "finance.read"});

  app.route("POST", "/finance/other-income", [](Ctx& c) {
    needBookWriter(c);
    auto e = otherIncomeFromBody(c, c.body, newEntry(c, "oi_"));
    c.status = 201;
    c.replyDoc = c.app.putDoc(OTHER_INCOME, c.shopId, std::move(e));
    return json();
  }, {true, "finance.write"});

  app.route("PATCH", "/finance/other-income/{id}", [](Ctx& c) {
    needBookWriter(c);
    auto e = correctedIncome(c, openEntryOr404(c, OTHER_INCOME, c.params[0]));
    c.replyDoc = c.app.putDoc(OTHER_INCOME, c.shopId, std::move(e));
    return json();
  }, {true, "finance.write"});

  app.route("POST", "/finance/other-income/{id}/void", [](Ctx& c) {
    needBookWriter(c);
    auto e = voidedEntry(c, openEntryOr404(c, OTHER_INCOME, c.params[0]));
    c.replyDoc = c.app.putDoc(OTHER_INCOME, c.shopId, std::move(e));
    return json();
  }, {true, "finance.write"});
}

}  // namespace dc
