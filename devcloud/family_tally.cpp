// The books as XML files that TallyPrime imports: the masters (the ledgers of the chart, one
// ledger per party, the shop's party groups) and the vouchers of a range of days, read from the
// one ledger. Both files name every ledger through the same pass over the shop's records, so a
// voucher never names a ledger the masters did not make.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "ledger.h"
#include "server.h"

namespace dc {

namespace {

// Text inside an element or an attribute; characters XML 1.0 does not allow are left out.
std::string xmlText(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (unsigned char ch : s) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') break;
        out += static_cast<char>(ch);
    }
  }
  return out;
}

// Rupees with two decimals; Tally writes debits below zero.
std::string amountText(int64_t paise) {
  bool neg = paise < 0;
  uint64_t v = neg ? static_cast<uint64_t>(-(paise + 1)) + 1 : static_cast<uint64_t>(paise);
  std::string frac = std::to_string(v % 100);
  if (frac.size() < 2) frac = "0" + frac;
  return (neg ? "-" : "") + std::to_string(v / 100) + "." + frac;
}

std::string lower(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// Groups every Tally company already has: a master of ours must not take their names.
const char* const RESERVED_GROUPS[] = {
    "Bank Accounts", "Bank OD A/c", "Branch / Divisions", "Capital Account", "Cash-in-Hand", "Current Assets",
    "Current Liabilities", "Deposits (Asset)", "Direct Expenses", "Direct Incomes", "Duties & Taxes", "Fixed Assets",
    "Indirect Expenses", "Indirect Incomes", "Investments", "Loans & Advances (Asset)", "Loans (Liability)",
    "Misc. Expenses (ASSET)", "Provisions", "Purchase Accounts", "Reserves & Surplus", "Sales Accounts",
    "Secured Loans", "Stock-in-Hand", "Sundry Creditors", "Sundry Debtors", "Suspense A/c", "Unsecured Loans"};

// Where each account of the chart sits among Tally's own groups.
const std::map<std::string, const char*> CHART_PARENT = {
    {acct::CASH, "Cash-in-Hand"}, {acct::BANK, "Bank Accounts"}, {acct::TDS_RECEIVABLE, "Loans & Advances (Asset)"},
    {acct::TCS_PAID, "Loans & Advances (Asset)"}, {acct::INPUT_GST, "Duties & Taxes"}, {"1500", "Fixed Assets"},
    {acct::TDS_PAYABLE, "Duties & Taxes"}, {acct::GST_OUTPUT, "Duties & Taxes"}, {acct::GST_REVERSE_CHARGE, "Duties & Taxes"},
    {acct::STORE_CREDIT, "Current Liabilities"}, {acct::CAPITAL, "Capital Account"}, {acct::SALES, "Sales Accounts"},
    {acct::OTHER_INCOME, "Indirect Incomes"}, {acct::PURCHASES, "Purchase Accounts"}, {"5100", "Indirect Expenses"},
    {acct::EXPENSES, "Indirect Expenses"}, {acct::LOANS_TAKEN, "Loans (Liability)"}, {acct::LOAN_INTEREST, "Indirect Expenses"}};

const char* const WALK_IN = "Walk-in customers";
const char* const OTHER_SUPPLIERS = "Other suppliers";

struct Master {
  std::string kind;  // "GROUP" or "LEDGER"
  std::string name, parent;
  int64_t openingPaise = 0;  // debit above zero
  std::string gstin, state;
};

// Every master's name, unique without regard to case as Tally wants, and how records find theirs.
struct Names {
  std::vector<Master> masters;
  std::map<std::string, std::string> chart;    // account code -> ledger name
  std::map<std::string, std::string> contact;  // contact id -> ledger name
  std::map<std::string, std::string> byParty;  // a party name held by exactly one party -> ledger name
  std::set<std::string> taken;

  std::string claim(const std::string& wanted) {
    std::string base = trimmed(wanted).empty() ? std::string("Party") : trimmed(wanted);
    std::string name = base;
    for (int n = 2; taken.count(lower(name)); ++n) name = base + " (" + std::to_string(n) + ")";
    taken.insert(lower(name));
    return name;
  }
};

std::string textOf(const json& d, const char* k) { return textOr(d, k); }

Names namesOf(App& app, const std::string& shop) {
  Names n;
  for (auto g : RESERVED_GROUPS) n.taken.insert(lower(g));

  // The chart's accounts, but for what customers and suppliers owe: those are the parties' own ledgers.
  std::map<std::string, int64_t> opening;  // chart account -> opening balance brought in with the shop's money accounts
  for (auto& a : app.listDocs("bankAccounts", shop)) {
    int64_t ob = intOr(a, "openingBalancePaise");
    if (ob == 0) continue;
    opening[textOf(a, "type") == "CASH" ? acct::CASH : acct::BANK] += ob;
    opening[acct::CAPITAL] -= ob;
  }
  for (auto& a : ledgerChart()) {
    std::string code = a.code;
    if (code == acct::DEBTORS || code == acct::CREDITORS) continue;
    auto parent = CHART_PARENT.find(code);
    std::string name = n.claim(code == acct::BANK ? std::string("Bank") : std::string(a.name));
    n.chart[code] = name;
    n.masters.push_back({"LEDGER", name, parent == CHART_PARENT.end() ? "Suspense A/c" : parent->second, 0, "", ""});
  }
  n.chart[acct::DEBTORS] = n.claim(WALK_IN);
  n.masters.push_back({"LEDGER", n.chart[acct::DEBTORS], "Sundry Debtors", 0, "", ""});
  n.chart[acct::CREDITORS] = n.claim(OTHER_SUPPLIERS);
  n.masters.push_back({"LEDGER", n.chart[acct::CREDITORS], "Sundry Creditors", 0, "", ""});

  // The shop's party groups, as groups of its customers.
  std::vector<json> groups;
  for (auto& g : app.listDocs("contactGroups", shop))
    if (!g.contains("deletedAt")) groups.push_back(g);
  std::stable_sort(groups.begin(), groups.end(), [](const json& a, const json& b) {
    return textOr(a, "name") != textOr(b, "name") ? textOr(a, "name") < textOr(b, "name") : textOr(a, "id") < textOr(b, "id");
  });
  std::map<std::string, std::string> groupOfContact;
  for (auto& g : groups) {
    std::string name = n.claim(textOf(g, "name"));
    n.masters.push_back({"GROUP", name, "Sundry Debtors", 0, "", ""});
    for (auto& m : g.value("memberIds", json::array()))
      if (m.is_string()) groupOfContact.emplace(m.get<std::string>(), name);
  }

  // One ledger per party, in name order so the names given to twins stay the same file after file;
  // of twins the one made first keeps the plain name.
  auto contacts = app.listDocs("contacts", shop);
  contacts.erase(std::remove_if(contacts.begin(), contacts.end(), [](const json& p) { return !p.value("deletedAt", json()).is_null(); }),
                 contacts.end());
  std::stable_sort(contacts.begin(), contacts.end(), [](const json& a, const json& b) {
    if (textOr(a, "displayName") != textOr(b, "displayName")) return textOr(a, "displayName") < textOr(b, "displayName");
    if (textOr(a, "createdAt") != textOr(b, "createdAt")) return textOr(a, "createdAt") < textOr(b, "createdAt");
    return textOr(a, "id") < textOr(b, "id");
  });
  std::map<std::string, int> nameCount;
  for (auto& p : contacts) nameCount[textOf(p, "displayName")]++;
  for (auto& p : contacts) {
    std::string id = textOf(p, "id"), display = textOf(p, "displayName");
    std::string name = n.claim(display);
    bool supplier = textOf(p, "type") == "VENDOR";
    auto g = groupOfContact.find(id);
    std::string parent = supplier ? "Sundry Creditors" : g != groupOfContact.end() ? g->second : "Sundry Debtors";
    n.masters.push_back({"LEDGER", name, parent, intOr(p, "openingBalancePaise"), textOf(p, "gstin"), textOf(p, "stateCode")});
    n.contact[id] = name;
    if (nameCount[display] == 1) n.byParty[display] = name;
  }
  for (auto& m : n.masters)
    for (auto& [code, name] : n.chart)
      if (m.kind == "LEDGER" && m.name == name) m.openingPaise = opening[code];
  return n;
}

std::string envelopeStart(const std::string& report, const std::string& company) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ENVELOPE>\n <HEADER>\n  <TALLYREQUEST>Import Data</TALLYREQUEST>\n </HEADER>\n"
                  " <BODY>\n  <IMPORTDATA>\n   <REQUESTDESC>\n    <REPORTNAME>" + report + "</REPORTNAME>\n";
  if (!company.empty()) x += "    <STATICVARIABLES>\n     <SVCURRENTCOMPANY>" + xmlText(company) + "</SVCURRENTCOMPANY>\n    </STATICVARIABLES>\n";
  return x + "   </REQUESTDESC>\n   <REQUESTDATA>\n";
}
const char* const ENVELOPE_END = "   </REQUESTDATA>\n  </IMPORTDATA>\n </BODY>\n</ENVELOPE>\n";

std::string mastersXml(const Names& n, const std::string& company) {
  std::string x = envelopeStart("All Masters", company);
  // Groups first: a ledger's parent must be there before it.
  for (const char* kind : {"GROUP", "LEDGER"})
    for (auto& m : n.masters) {
      if (m.kind != kind) continue;
      std::string name = xmlText(m.name);
      x += "    <TALLYMESSAGE>\n     <" + m.kind + " NAME=\"" + name + "\" ACTION=\"Create\">\n      <NAME>" + name + "</NAME>\n";
      x += "      <PARENT>" + xmlText(m.parent) + "</PARENT>\n";
      if (m.kind == "LEDGER") {
        if (m.openingPaise != 0) x += "      <OPENINGBALANCE>" + amountText(-m.openingPaise) + "</OPENINGBALANCE>\n";
        if (!m.gstin.empty()) x += "      <PARTYGSTIN>" + xmlText(m.gstin) + "</PARTYGSTIN>\n";
        if (!m.state.empty()) x += "      <GSTSTATECODE>" + xmlText(m.state) + "</GSTSTATECODE>\n";
      }
      x += "     </" + m.kind + ">\n    </TALLYMESSAGE>\n";
    }
  return x + ENVELOPE_END;
}

// Tally's voucher type for each kind of voucher the ledger holds; opening balances travel in the masters.
const std::map<std::string, const char*> VOUCHER_TYPES = {
    {"INVOICE", "Sales"}, {"PURCHASE", "Purchase"}, {"PAYMENT_IN", "Receipt"}, {"OTHER_INCOME", "Receipt"},
    {"PAYMENT_OUT", "Payment"}, {"REFUND", "Payment"}, {"EXPENSE", "Payment"}, {"CREDIT_NOTE", "Credit Note"},
    {"DEBIT_NOTE", "Debit Note"}, {"CONTRA", "Contra"}, {"JOURNAL", "Journal"}, {"STORE_CREDIT", "Journal"},
    {"STORE_CREDIT_SPENT", "Journal"}, {"LOAN", "Receipt"}, {"LOAN_REPAYMENT", "Payment"}};

struct Line { std::string account; int64_t debit = 0, credit = 0; };
struct Entry { std::string id, day, type, number, party, contact, narration; std::vector<Line> lines; };

std::vector<Entry> entriesBetween(App& app, const std::string& shop, const std::string& from, const std::string& to) {
  std::vector<Entry> out;
  auto st = app.db().prepare(
      "SELECT voucher, day, type, number, party, contact, narration, account, debit, credit FROM ledger "
      "WHERE shop=? AND day>=? AND day<=? ORDER BY day, made, voucher, seq");
  st.bindAll({shop, from.empty() ? std::string("0000-00-00") : from, to.empty() ? std::string("9999-99-99") : to});
  while (st.step()) {
    if (out.empty() || out.back().id != st.text(0))
      out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5), st.text(6), {}});
    out.back().lines.push_back({st.text(7), st.integer(8), st.integer(9)});
  }
  return out;
}

std::string vouchersXml(App& app, const std::string& shop, const Names& n, const std::string& company, const std::string& from,
                        const std::string& to) {
  std::string x = envelopeStart("Vouchers", company);
  for (auto& e : entriesBetween(app, shop, from, to)) {
    auto type = VOUCHER_TYPES.find(e.type);
    if (type == VOUCHER_TYPES.end()) continue;
    // The party's own ledger: the one the voucher names, else the only party of that name, else the
    // shared ledger of walk-in buyers or of other suppliers.
    std::string party;
    if (auto it = n.contact.find(e.contact); !e.contact.empty() && it != n.contact.end()) party = it->second;
    else if (auto byName = n.byParty.find(e.party); !e.party.empty() && byName != n.byParty.end()) party = byName->second;
    auto ledgerOf = [&](const std::string& code) {
      if ((code == acct::DEBTORS || code == acct::CREDITORS) && !party.empty()) return party;
      auto it = n.chart.find(code);
      return it == n.chart.end() ? std::string("Suspense A/c") : it->second;
    };
    std::string partyLedger;
    for (auto& l : e.lines)
      if (l.account == acct::DEBTORS || l.account == acct::CREDITORS) { partyLedger = ledgerOf(l.account); break; }
    std::string day = e.day.size() == 10 ? e.day.substr(0, 4) + e.day.substr(5, 2) + e.day.substr(8, 2) : e.day;
    std::string narration = e.narration;
    if (partyLedger.empty() || (party.empty() && !e.party.empty()))
      narration = e.party.empty() ? narration : (narration.empty() ? e.party : e.party + " - " + narration);
    x += "    <TALLYMESSAGE>\n     <VOUCHER REMOTEID=\"" + xmlText(shop + "-" + e.id) + "\" VCHTYPE=\"" + xmlText(type->second) +
         "\" ACTION=\"Create\">\n";
    x += "      <DATE>" + day + "</DATE>\n      <VOUCHERTYPENAME>" + xmlText(type->second) + "</VOUCHERTYPENAME>\n";
    if (!e.number.empty()) x += "      <VOUCHERNUMBER>" + xmlText(e.number) + "</VOUCHERNUMBER>\n";
    if (!partyLedger.empty()) x += "      <PARTYLEDGERNAME>" + xmlText(partyLedger) + "</PARTYLEDGERNAME>\n";
    if (!narration.empty()) x += "      <NARRATION>" + xmlText(narration) + "</NARRATION>\n";
    for (auto& l : e.lines) {
      bool debit = l.debit > 0;
      std::string name = ledgerOf(l.account);
      x += "      <ALLLEDGERENTRIES.LIST>\n       <LEDGERNAME>" + xmlText(name) + "</LEDGERNAME>\n";
      x += std::string("       <ISDEEMEDPOSITIVE>") + (debit ? "Yes" : "No") + "</ISDEEMEDPOSITIVE>\n";
      if (name == partyLedger) x += "       <ISPARTYLEDGER>Yes</ISPARTYLEDGER>\n";
      x += "       <AMOUNT>" + amountText(debit ? -l.debit : l.credit) + "</AMOUNT>\n      </ALLLEDGERENTRIES.LIST>\n";
    }
    x += "     </VOUCHER>\n    </TALLYMESSAGE>\n";
  }
  return x + ENVELOPE_END;
}

bool isDay(const std::string& d) { return d.size() == 10 && istDayOf(d) == d; }

}  // namespace

void registerTally(App& app) {
  // Books leave the shop whole: only members who may read the accounts and export data get them.
  app.route("GET", "/accounting/tally-export", [](Ctx& c) {
    c.needBox("accounting.read");
    std::string part = c.query("part");
    if (part != "masters" && part != "vouchers")
      throw ApiFail{400, "part must be masters or vouchers", "FIELD_VALUE", {{"field", "part"}}};
    std::string from = c.query("from"), to = c.query("to");
    for (auto [field, value] : {std::pair<const char*, std::string>{"from", from}, {"to", to}})
      if (!value.empty() && !isDay(value)) throw ApiFail{400, std::string(field) + " must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", field}}};
    if (!from.empty() && !to.empty() && from > to) throw ApiFail{400, "from must not be after to", "FIELD_VALUE", {{"field", "from"}}};
    auto business = c.app.getDoc("businesses", c.shopId);
    std::string company = business ? textOr(*business, "tradeName", textOr(*business, "legalName")) : "";
    Names names = namesOf(c.app, c.shopId);
    std::string file = part == "masters" ? "tally-masters.xml" : "tally-vouchers-" + (from.empty() ? std::string("start") : from) +
                                                                     "_to_" + (to.empty() ? c.app.todayIst() : to) + ".xml";
    c.fileType = "application/xml";
    c.fileBody = part == "masters" ? mastersXml(names, company) : vouchersXml(c.app, c.shopId, names, company, from, to);
    c.headers["Content-Disposition"] = "attachment; filename=\"" + file + "\"";
    return json();
  }, {true, "data.export"});
}

}  // namespace dc
