// The ledger's posting rules, one per kind of record, and its reads. A record is posted again on
// every write, so an edit, an issue, a cancel or a refund leaves the ledger as the record now says.
#include "ledger.h"

#include <algorithm>
#include <set>

#include "server.h"

namespace dc {

namespace {

using json = nlohmann::json;

const std::vector<LedgerAccount> CHART = {
    {acct::CASH, "Cash in hand", AccountKind::Asset, "payments"},
    {acct::BANK, "Bank accounts", AccountKind::Asset, "payments"},
    {acct::DEBTORS, "Sundry debtors", AccountKind::Asset, "bills and payments"},
    {acct::TDS_RECEIVABLE, "TDS receivable", AccountKind::Asset, "payments"},
    {acct::TCS_PAID, "TCS paid to suppliers", AccountKind::Asset, "supplier bills"},
    {acct::INPUT_GST, "Input GST", AccountKind::Asset, "supplier bills and expenses"},
    {"1500", "Furniture and fittings", AccountKind::Asset, "manual"},
    {acct::CREDITORS, "Sundry creditors", AccountKind::Liability, "supplier bills"},
    {acct::TDS_PAYABLE, "TDS payable", AccountKind::Liability, "payments out and expenses"},
    {acct::GST_OUTPUT, "GST output", AccountKind::Liability, "bills and notes"},
    {acct::GST_REVERSE_CHARGE, "GST payable on reverse charge", AccountKind::Liability, "supplier bills"},
    {acct::STORE_CREDIT, "Customer store credit", AccountKind::Liability, "credit notes"},
    {acct::LOANS_TAKEN, "Loans taken", AccountKind::Liability, "loans"},
    {acct::CAPITAL, "Capital", AccountKind::Equity, "opening balances"},
    {acct::SALES, "Sales", AccountKind::Income, "bills and notes"},
    {acct::OTHER_INCOME, "Other income", AccountKind::Income, "other income"},
    {acct::PURCHASES, "Purchases", AccountKind::Expense, "supplier bills"},
    {"5100", "Depreciation", AccountKind::Expense, "manual"},
    {acct::EXPENSES, "Shop expenses", AccountKind::Expense, "expenses"},
    {acct::LOAN_INTEREST, "Interest on loans", AccountKind::Expense, "loans"},
};

const std::set<std::string> POSTING_KINDS = {"contacts", "invoices", "payments", "creditNotes", "salesDebitNotes", "journalEntries",
                                             "purchaseBills", "debitNotes", "expenses", "otherIncome", "bankAccounts", "bankTransfers",
                                             "loans"};

int64_t paise(const json& d, const char* k) {
  auto it = d.find(k);
  return it != d.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}
std::string text(const json& d, const char* k) {
  auto it = d.find(k);
  return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}
std::string buyerName(const json& d) {
  auto b = d.find("buyerSnapshot");
  return b != d.end() && b->is_object() ? text(*b, "displayName") : std::string();
}

struct Voucher {
  std::string id, day, made, type, number, party, contact, narration;
  std::vector<LedgerPosting> postings;
  void post(const char* code, int64_t amount) {  // above zero a debit, below a credit
    if (amount > 0) postings.push_back({code, amount, 0});
    else if (amount < 0) postings.push_back({code, 0, -amount});
  }
};

// Where money of a pay mode sits: cash in hand, or the bank for everything else.
const char* moneyAccount(const std::string& source) { return source == "CASH" ? acct::CASH : acct::BANK; }
// Where the money of one of the shop's accounts sits: a cash box's in cash in hand, any other's in the bank.
const char* moneyOfAccountType(const std::string& type) { return type == "CASH" ? acct::CASH : acct::BANK; }

std::vector<Voucher> vouchersOfRecord(const std::string& kind, const json& d) {
  std::vector<Voucher> out;
  const std::string id = text(d, "id");
  auto voucher = [&](std::string vid, std::string day, std::string made, const char* type, std::string number, std::string party,
                     std::string narration) -> Voucher& {
    out.push_back({std::move(vid), std::move(day), std::move(made), type, std::move(number), std::move(party), text(d, "contactId"),
                   std::move(narration), {}});
    return out.back();
  };
  // A sale's lines, or (sign -1) their reverse: what the customer owes, the sale before GST, the GST.
  auto sale = [&](Voucher& v, int sign) {
    int64_t total = paise(d, "totalPaise"), tax = paise(d, "totalTaxPaise");
    v.post(acct::DEBTORS, sign * total);
    v.post(acct::SALES, -sign * (total - tax));
    v.post(acct::GST_OUTPUT, -sign * tax);
  };
  auto against = [&] { return "Against " + (text(d, "originalInvoiceNumber").empty() ? std::string("the bill") : text(d, "originalInvoiceNumber")); };
  if (kind == "contacts") {
    int64_t opening = paise(d, "openingBalancePaise");
    if (opening == 0) return out;
    auto day = istDayOf(text(d, "openingBalanceDate").empty() ? text(d, "createdAt") : text(d, "openingBalanceDate"));
    auto& v = voucher("ob_" + id, day, text(d, "createdAt"), "OPENING_BALANCE", "", text(d, "displayName"), "Opening balance");
    v.contact = id;
    v.post(acct::DEBTORS, opening);
    v.post(acct::CAPITAL, -opening);
  } else if (kind == "invoices") {
    if (text(d, "status") != "ISSUED") return out;
    sale(voucher(id, text(d, "invoiceDate").substr(0, 10), text(d, "issuedAt").empty() ? text(d, "createdAt") : text(d, "issuedAt"),
                 "INVOICE", text(d, "invoiceNumber"), buyerName(d), ""), 1);
  } else if (kind == "salesDebitNotes") {
    if (text(d, "status") != "ISSUED") return out;
    sale(voucher(id, text(d, "debitNoteDate").substr(0, 10), text(d, "issuedAt"), "DEBIT_NOTE", text(d, "debitNoteNumber"), buyerName(d),
                 against()), 1);
  } else if (kind == "creditNotes") {
    // A credit note is its bill in reverse; what is handed back on it leaves the cash or the bank.
    if (text(d, "status") != "ISSUED") return out;
    std::string number = text(d, "creditNoteNumber");
    sale(voucher(id, text(d, "creditNoteDate").substr(0, 10), text(d, "issuedAt"), "CREDIT_NOTE", number, buyerName(d), against()), -1);
    auto back = d.find("payBack");
    if (back == d.end() || !back->is_object() || text(*back, "way") == "NEXT") return out;  // store credit posts on its own receipt
    int64_t paid = paise(*back, "amountPaise");
    auto& o = voucher(id + ":back", istDayOf(text(*back, "at")), text(*back, "at"), "PAYMENT_OUT", number, buyerName(d),
                      "Paid back by " + (text(*back, "way").empty() ? std::string("CASH") : text(*back, "way")));
    o.post(acct::DEBTORS, paid);
    o.post(moneyAccount(text(*back, "way")), -paid);
  } else if (kind == "payments") {
    if (text(d, "status") == "CANCELLED") return out;
    int64_t amount = paise(d, "amountPaise");
    std::string party = text(d, "payerName"), source = text(d, "source").empty() ? "CASH" : text(d, "source");
    if (d.contains("storeCreditOf")) {
      // No money came in: the note's credit moves from what the customer owes to credit held for
      // them, and goes back as it is spent on bills.
      auto& v = voucher(id, istDayOf(text(d, "receivedAt")), text(d, "createdAt"), "STORE_CREDIT", "", party, text(d, "reference"));
      v.post(acct::DEBTORS, amount);
      v.post(acct::STORE_CREDIT, -amount);
      int n = 0;
      for (auto& a : d.value("allocations", json::array())) {
        int64_t spent = paise(a, "amountPaise");
        auto inv = a.value("invoice", json::object());
        std::string at = text(a, "at").empty() ? text(d, "updatedAt") : text(a, "at");
        auto& s = voucher(id + ":spent:" + std::to_string(n++), istDayOf(at), at, "STORE_CREDIT_SPENT",
                          inv.is_object() ? text(inv, "invoiceNumber") : "", party, "Store credit spent on a bill");
        s.post(acct::STORE_CREDIT, spent);
        s.post(acct::DEBTORS, -spent);
      }
      return out;
    }
    // The amount is what the customer settled; what they kept back as TDS is owed by the tax office.
    int64_t tds = std::min(std::max<int64_t>(paise(d, "tdsPaise"), 0), amount);
    auto& v = voucher(id, istDayOf(text(d, "receivedAt")), text(d, "createdAt"), "PAYMENT_IN", text(d, "receiptNumber"), party,
                      "Received by " + source);
    v.post(moneyAccount(source), amount - tds);
    v.post(acct::TDS_RECEIVABLE, tds);
    v.post(acct::DEBTORS, -amount);
    int n = 0;
    for (auto& r : d.value("refunds", json::array())) {
      if (text(r, "status") == "VOIDED") continue;
      int64_t back = paise(r, "amountPaise");
      std::string at = text(r, "at").empty() ? text(r, "recordedAt") : text(r, "at");
      // Money handed back at the counter leaves its cash drawer; any other refund goes back the way it came.
      bool counter = !text(r, "counterSessionId").empty();
      auto& o = voucher(id + ":refund:" + std::to_string(n++), istDayOf(at), at, "REFUND", text(d, "receiptNumber"), party,
                        text(r, "reason").empty() ? "Money handed back" : text(r, "reason"));
      o.post(acct::DEBTORS, back);
      o.post(counter ? acct::CASH : moneyAccount(source), -back);
    }
  } else if (kind == "purchaseBills") {
    // The supplier is owed the bill total. The GST the shop may claim is input credit; what it may
    // not claim is part of the cost; the reverse-charge GST is owed to the government, and TCS is
    // the supplier's collection the shop gets back against its income tax. A withdrawn bill, with
    // its payments, leaves the books.
    if (text(d, "status") == "WITHDRAWN") return out;
    std::string number = text(d, "billNumber"), party = text(d, "vendorName");
    int64_t total = paise(d, "totalPaise"), claimable = paise(d, "itcClaimablePaise"), reverse = paise(d, "reverseChargeGstPaise"),
            tcs = paise(d, "tcsPaise");
    auto& v = voucher(id, text(d, "billDate"), text(d, "createdAt"), "PURCHASE", number, party,
                      reverse > 0 ? "Supplier bill, GST on reverse charge" : "Supplier bill");
    v.post(acct::PURCHASES, total + reverse - claimable - tcs);
    v.post(acct::INPUT_GST, claimable);
    v.post(acct::TCS_PAID, tcs);
    v.post(acct::CREDITORS, -total);
    v.post(acct::GST_REVERSE_CHARGE, -reverse);
    for (auto& p : d.value("payments", json::array())) {
      if (!p.is_object() || text(p, "status") == "VOIDED") continue;
      int64_t amount = paise(p, "amountPaise"), tds = std::min(std::max<int64_t>(paise(p, "tdsPaise"), 0), amount);
      auto& o = voucher(id + ":pay:" + text(p, "id"), istDayOf(text(p, "paidAt")), text(p, "recordedAt"), "PAYMENT_OUT", number, party,
                        "Paid by " + (text(p, "mode").empty() ? std::string("CASH") : text(p, "mode")));
      o.post(acct::CREDITORS, amount);
      o.post(text(p, "accountType").empty() ? moneyAccount(text(p, "mode")) : moneyOfAccountType(text(p, "accountType")), -(amount - tds));
      o.post(acct::TDS_PAYABLE, -tds);
    }
  } else if (kind == "debitNotes") {
    // Goods sent back to a supplier: its bill in reverse for their share. The supplier is owed less;
    // the credit claimed on them and the reverse-charge GST owed on them go back.
    if (text(d, "status") != "ISSUED") return out;
    int64_t total = paise(d, "totalPaise"), claimed = paise(d, "itcReversedPaise"), reverse = paise(d, "reverseChargeGstPaise");
    std::string bill = text(d, "purchaseBillNumber").empty() ? std::string("the bill") : text(d, "purchaseBillNumber");
    auto& v = voucher(id, text(d, "debitNoteDate"), text(d, "issuedAt"), "DEBIT_NOTE", text(d, "debitNoteNumber"), text(d, "vendorName"),
                      "Goods returned on " + bill);
    v.post(acct::CREDITORS, total);
    v.post(acct::PURCHASES, -(total + reverse - claimed));
    v.post(acct::INPUT_GST, -claimed);
    v.post(acct::GST_REVERSE_CHARGE, reverse);
  } else if (kind == "expenses") {
    // What was spent and the GST the shop may not claim are the expense; the TDS kept back is owed
    // to the tax office, and only the rest left the money account.
    // The money sits where its account's type says (a cash box: cash in hand), else where the way it was paid says.
    if (text(d, "status") == "VOIDED") return out;
    int64_t total = paise(d, "totalPaise"), claimable = paise(d, "itcClaimablePaise"), tds = paise(d, "tdsPaise");
    std::string narration = text(d, "category").empty() ? "Expense" : text(d, "category");
    auto& v = voucher(id, istDayOf(text(d, "expenseDate")), text(d, "createdAt"), "EXPENSE", text(d, "reference"), text(d, "vendorName"),
                      narration);
    v.post(acct::EXPENSES, total - claimable);
    v.post(acct::INPUT_GST, claimable);
    v.post(text(d, "accountType").empty() ? moneyAccount(text(d, "paymentSource")) : moneyOfAccountType(text(d, "accountType")), -(total - tds));
    v.post(acct::TDS_PAYABLE, -tds);
  } else if (kind == "otherIncome") {
    if (text(d, "status") == "VOIDED") return out;
    int64_t total = paise(d, "totalPaise"), gst = paise(d, "outputGstPaise");
    auto& v = voucher(id, istDayOf(text(d, "incomeDate")), text(d, "createdAt"), "OTHER_INCOME", text(d, "reference"),
                      text(d, "payerName"), text(d, "category").empty() ? "Other income" : text(d, "category"));
    v.post(moneyAccount(text(d, "receiptSource")), total);
    v.post(acct::OTHER_INCOME, -(total - gst));
    v.post(acct::GST_OUTPUT, -gst);
  } else if (kind == "bankAccounts") {
    // What an account held when the shop began keeping it here is the owner's money brought in.
    int64_t opening = paise(d, "openingBalancePaise");
    if (opening == 0) return out;
    auto& v = voucher("ob_" + id, text(d, "openingBalanceDate"), text(d, "createdAt"), "OPENING_BALANCE", "", "",
                      "Opening balance of " + text(d, "name"));
    v.post(moneyOfAccountType(text(d, "type")), opening);
    v.post(acct::CAPITAL, -opening);
  } else if (kind == "bankTransfers") {
    int64_t amount = paise(d, "amountPaise");
    auto& v = voucher(id, istDayOf(text(d, "transferredAt")), text(d, "createdAt"), "CONTRA", text(d, "reference"), "",
                      "Moved between the shop's accounts");
    v.post(moneyOfAccountType(text(d, "toType")), amount);
    v.post(moneyOfAccountType(text(d, "fromType")), -amount);
  } else if (kind == "loans") {
    // The money borrowed came in; each repayment's principal pays the loan down, its interest is a cost.
    std::string lender = text(d, "lenderName");
    int64_t principal = paise(d, "principalPaise");
    auto& v = voucher(id, text(d, "startDate"), text(d, "createdAt"), "LOAN", text(d, "accountNumberLast4"), lender, "Loan taken");
    v.post(text(d, "disbursedToType").empty() ? acct::BANK : moneyOfAccountType(text(d, "disbursedToType")), principal);
    v.post(acct::LOANS_TAKEN, -principal);
    for (auto& r : d.value("repayments", json::array())) {
      int64_t total = paise(r, "totalPaise");
      auto& o = voucher(text(r, "id"), text(r, "paymentDate"), text(r, "createdAt"), "LOAN_REPAYMENT", text(r, "reference"), lender,
                        text(r, "kind") == "EMI" ? "Loan EMI" : "Loan prepayment");
      o.post(acct::LOANS_TAKEN, paise(r, "principalPaise"));
      o.post(acct::LOAN_INTEREST, paise(r, "interestPaise"));
      o.post(text(r, "accountType").empty() ? acct::BANK : moneyOfAccountType(text(r, "accountType")), -total);
    }
  } else if (kind == "journalEntries") {
    auto& v = voucher(id, text(d, "entryDate"), text(d, "createdAt"), "JOURNAL", text(d, "reference"), "", text(d, "narration"));
    for (auto& l : d.value("lines", json::array())) {
      std::string code = text(l, "accountCode");
      if (!ledgerAccount(code)) continue;  // refused when the entry was made
      v.postings.push_back({code, paise(l, "debitPaise"), paise(l, "creditPaise")});
    }
  }
  return out;
}

}  // namespace

const std::vector<LedgerAccount>& ledgerChart() { return CHART; }

const LedgerAccount* ledgerAccount(const std::string& code) {
  for (auto& a : CHART) if (code == a.code) return &a;
  return nullptr;
}

bool postsToLedger(const std::string& kind) { return POSTING_KINDS.count(kind) > 0; }

void unpostRecord(App& app, const std::string& kind, const std::string& shop, const std::string& id) {
  app.db().run("DELETE FROM ledger WHERE shop=? AND source=?", {shop, kind + "/" + id});
}

void postRecord(App& app, const std::string& kind, const std::string& shop, const json& doc) {
  if (!postsToLedger(kind)) return;
  unpostRecord(app, kind, shop, text(doc, "id"));
  for (auto& v : vouchersOfRecord(kind, doc)) {
    int64_t debit = 0, credit = 0;
    for (auto& p : v.postings) { debit += p.debit; credit += p.credit; }
    if (debit != credit)
      throw ApiFail{500, "This voucher does not balance, so it was not recorded.", "LEDGER_UNBALANCED",
                    {{"voucherId", v.id}, {"debitPaise", debit}, {"creditPaise", credit}}};
    if (v.day.empty()) v.day = istDayOf(v.made);
    int64_t seq = 0;
    for (auto& p : v.postings)
      app.db().run("INSERT INTO ledger(shop,source,voucher,seq,day,made,type,number,party,contact,narration,account,debit,credit) "
                   "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                   {shop, kind + "/" + text(doc, "id"), v.id, seq++, v.day, v.made, v.type, v.number, v.party, v.contact, v.narration,
                    p.account, p.debit, p.credit});
  }
}

void fillLedger(App& app) {
  auto& db = app.db();
  db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS ledger(shop TEXT NOT NULL, source TEXT NOT NULL, voucher TEXT NOT NULL, seq INTEGER NOT NULL,
  day TEXT NOT NULL, made TEXT NOT NULL, type TEXT NOT NULL, number TEXT, party TEXT, contact TEXT, narration TEXT,
  account TEXT NOT NULL, debit INTEGER NOT NULL, credit INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS ledger_source ON ledger(shop, source);
CREATE INDEX IF NOT EXISTS ledger_order ON ledger(shop, day, made, voucher, seq);
CREATE INDEX IF NOT EXISTS ledger_account ON ledger(shop, account, day);
-- Each account's lines, debits and credits by day, kept as lines are posted, so balances read a
-- row a day; a day's row goes with its last line, so an account is listed while it has lines.
CREATE TABLE IF NOT EXISTS ledger_totals(shop TEXT NOT NULL, account TEXT NOT NULL, day TEXT NOT NULL, lines INTEGER NOT NULL,
  debit INTEGER NOT NULL, credit INTEGER NOT NULL, PRIMARY KEY(shop, account, day));
CREATE TRIGGER IF NOT EXISTS ledger_added AFTER INSERT ON ledger BEGIN
  INSERT INTO ledger_totals VALUES(new.shop, new.account, new.day, 1, new.debit, new.credit)
    ON CONFLICT DO UPDATE SET lines=lines+1, debit=debit+excluded.debit, credit=credit+excluded.credit;
END;
CREATE TRIGGER IF NOT EXISTS ledger_removed AFTER DELETE ON ledger BEGIN
  UPDATE ledger_totals SET lines=lines-1, debit=debit-old.debit, credit=credit-old.credit
    WHERE shop=old.shop AND account=old.account AND day=old.day;
  DELETE FROM ledger_totals WHERE shop=old.shop AND account=old.account AND day=old.day AND lines=0;
END;
CREATE TRIGGER IF NOT EXISTS ledger_changed AFTER UPDATE ON ledger BEGIN
  UPDATE ledger_totals SET lines=lines-1, debit=debit-old.debit, credit=credit-old.credit
    WHERE shop=old.shop AND account=old.account AND day=old.day;
  DELETE FROM ledger_totals WHERE shop=old.shop AND account=old.account AND day=old.day AND lines=0;
  INSERT INTO ledger_totals VALUES(new.shop, new.account, new.day, 1, new.debit, new.credit)
    ON CONFLICT DO UPDATE SET lines=lines+1, debit=debit+excluded.debit, credit=credit+excluded.credit;
END;
)SQL");
  // A data file whose ledger was kept before its totals were gets them from its lines once.
  if (db.oneText("SELECT v FROM meta WHERE k='ledger'", {}) == std::optional<std::string>("1")) {
    if (db.oneText("SELECT v FROM meta WHERE k='ledger_totals'", {}) == std::optional<std::string>("1")) return;
    Tx tx(db);
    db.run("DELETE FROM ledger_totals", {});
    db.run("INSERT INTO ledger_totals SELECT shop, account, day, COUNT(*), SUM(debit), SUM(credit) FROM ledger GROUP BY shop, account, day", {});
    db.run("INSERT INTO meta(k,v) VALUES('ledger_totals', '1') ON CONFLICT(k) DO UPDATE SET v=excluded.v", {});
    tx.commit();
    return;
  }
  Tx tx(db);
  db.run("DELETE FROM ledger", {});
  db.run("DELETE FROM ledger_totals", {});
  std::vector<std::tuple<std::string, std::string, json>> rows;
  {
    auto st = db.prepare("SELECT kind, shop, body FROM docs ORDER BY kind, id");
    while (st.step())
      if (postsToLedger(st.text(0))) rows.emplace_back(st.text(0), st.text(1), json::parse(st.text(2)));
  }
  for (auto& [kind, shop, doc] : rows) postRecord(app, kind, shop, doc);
  db.run("INSERT INTO meta(k,v) VALUES('ledger', '1') ON CONFLICT(k) DO UPDATE SET v=excluded.v", {});
  db.run("INSERT INTO meta(k,v) VALUES('ledger_totals', '1') ON CONFLICT(k) DO UPDATE SET v=excluded.v", {});
  tx.commit();
}

std::map<std::string, LedgerSums> ledgerSums(App& app, const std::string& shop, const std::string& upTo) {
  std::map<std::string, LedgerSums> out;
  auto st = app.db().prepare(upTo.empty()
      ? "SELECT account, SUM(debit), SUM(credit) FROM ledger_totals WHERE shop=? GROUP BY account"
      : "SELECT account, SUM(debit), SUM(credit) FROM ledger_totals WHERE shop=? AND day<=? GROUP BY account");
  if (upTo.empty()) st.bindAll({shop}); else st.bindAll({shop, upTo});
  while (st.step()) out[st.text(0)] = {st.integer(1), st.integer(2)};
  return out;
}

int64_t ledgerBalance(App& app, const std::string& shop, const std::string& code) {
  return app.db().oneInt("SELECT COALESCE(SUM(debit) - SUM(credit), 0) FROM ledger_totals WHERE shop=? AND account=?", {shop, code}).value_or(0);
}

std::vector<LedgerVoucher> ledgerVouchers(App& app, const std::string& shop, const std::string& account) {
  std::vector<LedgerVoucher> out;
  auto st = app.db().prepare(account.empty()
      ? "SELECT voucher, day, type, number, party, narration, account, debit, credit FROM ledger WHERE shop=? "
        "ORDER BY day, made, voucher, seq"
      : "SELECT voucher, day, type, number, party, narration, account, debit, credit FROM ledger WHERE shop=? AND voucher IN "
        "(SELECT voucher FROM ledger WHERE shop=? AND account=?) ORDER BY day, made, voucher, seq");
  if (account.empty()) st.bindAll({shop}); else st.bindAll({shop, shop, account});
  while (st.step()) {
    if (out.empty() || out.back().id != st.text(0))
      out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5), {}});
    out.back().postings.push_back({st.text(6), st.integer(7), st.integer(8)});
  }
  return out;
}

}  // namespace dc
