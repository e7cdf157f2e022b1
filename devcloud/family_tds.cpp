// Tax at source: the TDS customers kept from their payments and the TDS the shop kept from what it
// paid, the TCS on its sales and on its purchases, the quarterly TCS return (Form 27EQ) with the
// days each month's TCS must be paid by, and the Form 16A certificates customers hand over, set
// against the books quarter by quarter. Every figure is added up here from the stored records.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <regex>

#include "server.h"

namespace dc {

namespace {

// The collection that listing, adding, changing and deleting certificates all share.
const char* const CERTS = "tdsCertificates";

// Checks the shape, a month of 01 to 12 and a day of 01 to 31, but not the length of the month:
// 2025-02-31 passes. Days are compared as text here, so such a day still works as a bound.
bool isDayText(const std::string& s) {
  static const std::regex D("^(\\d{4})-(0[1-9]|1[0-2])-(0[1-9]|[12]\\d|3[01])$");
  return std::regex_match(s, D);
}

// The zero padding makes text order the same as date order, which the range checks and sorting in
// this file rely on. The day is not checked against the month.
std::string dayOf(int y, int m, int d) {
  // Room for any int in each field, so the compiler sees no truncation.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

// The financial year (from 1 April) a day falls in, by its first year.
int fyOf(const std::string& day) {
  int y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2));
  // 2026-02-10 gives 2025, and 2026-04-01 gives 2026.
  return m >= 4 ? y : y - 1;
}

// Quarters count from April: August gives (8 - 4) / 3 + 1 = 2, and January to March are the 4th
// quarter of the year that began the April before.
int quarterOf(const std::string& day) {
  int m = std::stoi(day.substr(5, 2));
  return m >= 4 ? (m - 4) / 3 + 1 : 4;
}

// Indexed by quarter - 1, so a quarter must be 1 to 4 before it gets here.
const char* const QUARTER_MONTHS[] = {"Apr–Jun", "Jul–Sep", "Oct–Dec", "Jan–Mar"};

// Makes names that differ only in case or outer spaces equal, for use in grouping keys. The cast
// to unsigned char is needed because tolower is undefined for negative values.
std::string lowerTrim(const std::string& s) {
  std::string out;
  for (char ch : trimmed(s)) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
  return out;
}

// The period a report covers: the days asked for, else the current financial year up to today.
std::pair<std::string, std::string> rangeOf(Ctx& c) {
  std::string today = c.app.todayIst();
  std::string from = c.query("from"), to = c.query("to");
  // Walks over pointers so that the error can tell which of the two fields was wrong by comparing
  // addresses.
  for (auto* d : {&from, &to})
    if (!d->empty() && !isDayText(*d)) throw ApiFail{400, "from and to are days YYYY-MM-DD", "QUERY_VALUE", {{"field", d == &from ? "from" : "to"}}};
  // Each end is filled in on its own. With today 2026-02-10 and nothing asked, the range is
  // 2025-04-01 to 2026-02-10.
  if (from.empty()) from = dayOf(fyOf(today), 4, 1);
  if (to.empty()) to = today;
  // Runs after the defaults, so a lone from that lies after today is refused as well.
  if (to < from) throw ApiFail{400, "to is before from", "QUERY_VALUE", {{"field", "to"}}};
  return {from, to};
}

// One taxed payment, expense or bill in the common form that the collecting functions hand to
// taxReply. contactId is empty when the party is known by name only.
struct Entry {
  std::string section, contactId, party;
  int64_t taxPaise = 0, grossPaise = 0;
};

// Sections in code order, each with its parties (largest tax first), and the totals.
json taxReply(const std::vector<Entry>& entries) {
  struct Party { std::string contactId, name; int count = 0; int64_t tax = 0, gross = 0; };
  std::map<std::string, std::map<std::string, Party>> bySection;
  int64_t gross = 0, tax = 0;
  for (auto& e : entries) {
    // Records with a contact group by its id, even if the names on them differ. Without one they
    // group by name, so "Customer " and "customer" fall together. The "name:" prefix marks these
    // keys off from contact ids.
    auto key = e.contactId.empty() ? "name:" + lowerTrim(e.party) : e.contactId;
    auto& p = bySection[e.section][key];
    p.contactId = e.contactId;
    // The first name that is not empty stays for the whole group.
    if (p.name.empty()) p.name = e.party;
    ++p.count;
    p.tax += e.taxPaise;
    p.gross += e.grossPaise;
    gross += e.grossPaise;
    tax += e.taxPaise;
  }
  json sections = json::array();
  for (auto& [section, parties] : bySection) {
    std::vector<Party> list;
    int64_t st = 0, sg = 0;
    for (auto& [k, p] : parties) { list.push_back(p); st += p.tax; sg += p.gross; }
    // A stable sort leaves parties with equal tax in key order, so equal data gives the same list.
    std::stable_sort(list.begin(), list.end(), [](const Party& a, const Party& b) { return a.tax > b.tax; });
    json out = json::array();
    for (auto& p : list) {
      json one = {{"partyName", p.name}, {"count", p.count}, {"tdsPaise", p.tax}, {"grossPaise", p.gross}};
      // The field is left out, not sent empty, for a party known by name only.
      if (!p.contactId.empty()) one["contactId"] = p.contactId;
      out.push_back(one);
    }
    sections.push_back({{"section", section}, {"tdsPaise", st}, {"grossPaise", sg}, {"parties", out}});
  }
  // The TCS reports use this reply too, so there totalTdsPaise and tdsPaise carry TCS.
  return json{{"available", true}, {"totalGrossPaise", gross}, {"totalTdsPaise", tax}, {"sections", sections}};
}

// The fallback is returned when there is no id or no such contact, and is passed on for a contact
// without a displayName.
std::string contactName(App& app, const std::string& shop, const std::string& id, const std::string& fallback) {
  if (id.empty()) return fallback;
  auto ct = app.shopDocRef("contacts", shop, id);
  return ct ? textOr(*ct, "displayName", fallback) : fallback;
}

// TDS customers kept back from what they paid: each payment in, not cancelled, with a TDS part.
std::vector<Entry> receivedTds(App& app, const std::string& shop, const std::string& from, const std::string& to) {
  std::vector<Entry> out;
  for (auto& p : app.listDocs("payments", shop)) {
    if (textOr(p, "status") == "CANCELLED" || intOr(p, "tdsPaise") <= 0) continue;
    // The stored time is turned into an India day before it is compared, since the range is in
    // days with both ends included. A record with no day cannot be placed and is left out.
    auto day = istDayOf(textOr(p, "receivedAt"));
    if (day.empty() || day < from || day > to) continue;
    auto cid = textOr(p, "contactId");
    auto name = textOr(p, "payerName");
    // The name written on the payment goes before the one on the contact.
    if (name.empty()) name = contactName(app, shop, cid, "Customer");
    // Payments with no section are gathered under "—", so their tax still counts in the totals.
    out.push_back({textOr(p, "tdsSection", "—"), cid, name, intOr(p, "tdsPaise"), intOr(p, "amountPaise")});
  }
  return out;
}

// Gathers from two places, the payments inside purchase bills and the expenses. Those with tax
// kept go through taxReply; those with none but with a declaration are listed apart and add
// nothing to the totals.
json payableTds(Ctx& c, const std::string& from, const std::string& to) {
  std::vector<Entry> entries;
  json declarations = json::array();
  // A declaration is listed only when no tax was kept, so one record never shows up both here and
  // among the taxed entries.
  auto declared = [&](const json& r, const std::string& id, const std::string& party, const std::string& day, int64_t amount) {
    if (textOr(r, "tdsDeclaration").empty() || intOr(r, "tdsPaise") > 0) return;
    declarations.push_back({{"id", id}, {"partyName", party}, {"pan", textOr(r, "tdsDeclarationPan").empty() ? json(nullptr) : json(textOr(r, "tdsDeclarationPan"))},
                            {"date", day}, {"amountPaise", amount}});
  };
  for (auto& b : c.app.listDocs("purchaseBills", c.shopId)) {
    if (textOr(b, "status") == "WITHDRAWN") continue;
    // Each payment is judged by its own paidAt, not by the bill's date, so a bill paid in parts on
    // both sides of 1 April is split between two years. The party comes from the bill, the tax and
    // amount from the payment.
    for (auto& p : b.value("payments", json::array())) {
      if (!p.is_object() || textOr(p, "status") == "VOIDED") continue;
      auto day = istDayOf(textOr(p, "paidAt"));
      if (day.empty() || day < from || day > to) continue;
      if (intOr(p, "tdsPaise") > 0)
        entries.push_back({textOr(p, "tdsSection", "—"), textOr(b, "contactId"), textOr(b, "vendorName", "Supplier"), intOr(p, "tdsPaise"), intOr(p, "amountPaise")});
      else declared(p, textOr(p, "id"), textOr(b, "vendorName", "Supplier"), day, intOr(p, "amountPaise"));
    }
  }
  for (auto& e : c.app.listDocs("expenses", c.shopId)) {
    if (textOr(e, "status") == "VOIDED") continue;
    // An expense is a single entry dated by expenseDate, with its total as the gross.
    auto day = istDayOf(textOr(e, "expenseDate"));
    if (day.empty() || day < from || day > to) continue;
    if (intOr(e, "tdsPaise") > 0)
      entries.push_back({textOr(e, "tdsSection", "—"), textOr(e, "contactId"), textOr(e, "vendorName", "Payee"), intOr(e, "tdsPaise"), intOr(e, "totalPaise")});
    else declared(e, textOr(e, "id"), textOr(e, "vendorName", "Payee"), day, intOr(e, "totalPaise"));
  }
  json out = taxReply(entries);
  out["declarations"] = declarations;
  return out;
}

// A bill with no status is left out just like a draft or a cancelled one. Both the TCS report and
// the quarterly return go by this test.
bool billCounts(const json& inv) {
  auto st = textOr(inv, "status");
  return st != "DRAFT" && st != "CANCELLED" && !st.empty();
}

std::string billDay(const json& inv) { return istDayOf(textOr(inv, "invoiceDate")); }

std::vector<Entry> collectedTcs(App& app, const std::string& shop, const std::string& from, const std::string& to) {
  std::vector<Entry> out;
  for (auto& inv : app.listDocs("invoices", shop)) {
    if (!billCounts(inv) || intOr(inv, "tcsPaise") <= 0) continue;
    auto day = billDay(inv);
    if (day.empty() || day < from || day > to) continue;
    auto cid = textOr(inv, "contactId");
    // The bill total includes the TCS, so the gross is the total less the tax: 101000 with 1000 of
    // TCS gives 100000.
    out.push_back({textOr(inv, "tcsSection", "—"), cid, contactName(app, shop, cid, "Customer"), intOr(inv, "tcsPaise"),
                   intOr(inv, "totalPaise") - intOr(inv, "tcsPaise")});
  }
  return out;
}

std::vector<Entry> paidTcs(App& app, const std::string& shop, const std::string& from, const std::string& to) {
  std::vector<Entry> out;
  for (auto& b : app.listDocs("purchaseBills", shop)) {
    if (textOr(b, "status") == "WITHDRAWN" || intOr(b, "tcsPaise") <= 0) continue;
    // billDate is compared as stored, without istDayOf, so it is expected to be a plain YYYY-MM-DD
    // day.
    auto day = textOr(b, "billDate");
    if (day.empty() || day < from || day > to) continue;
    out.push_back({textOr(b, "tcsSection", "—"), textOr(b, "contactId"), textOr(b, "vendorName", "Supplier"), intOr(b, "tcsPaise"),
                   intOr(b, "totalPaise") - intOr(b, "tcsPaise")});
  }
  return out;
}

// A buyer's PAN: the one kept on the party, else the one inside its GSTIN.
json panOf(App& app, const std::string& shop, const std::string& contactId) {
  if (contactId.empty()) return nullptr;
  auto ct = app.shopDocRef("contacts", shop, contactId);
  if (!ct) return nullptr;
  auto pan = trimmed(textOr(*ct, "pan"));
  if (!pan.empty()) return pan;
  auto gstin = textOr(*ct, "gstin");
  // In a 15-character GSTIN the PAN follows the two state digits: 24ABCPM4821E1Z4 gives
  // ABCPM4821E. Any other length gives null, which the return counts as a row without PAN.
  return gstin.size() == 15 ? json(gstin.substr(2, 10)) : json(nullptr);
}

// TCS of a month is paid by the 7th of the next one.
std::string depositDueOf(const std::string& day) {
  int y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2)) + 1;
  // December rolls over into the next year: 2025-12-20 is due on 2026-01-07.
  if (m == 13) { m = 1; ++y; }
  return dayOf(y, m, 7);
}

// Collects the quarter's bills with TCS into rows first, then fills the row list, the totals, the
// sections and the months in one pass over them, so all four come from the same bills.
json tcsReturn(Ctx& c) {
  static const std::regex P("^(\\d{4})-Q([1-4])$");
  std::smatch m;
  auto period = c.query("period");
  if (!std::regex_match(period, m, P)) throw ApiFail{400, "period is a quarter YYYY-Qn", "QUERY_VALUE", {{"field", "period"}}};
  int fy = std::stoi(m[1].str()), q = std::stoi(m[2].str());
  // The year in the period is the first year of the financial year. 2025-Q2 starts at month 4 + 3
  // = 7 of 2025, while 2025-Q4 starts in January 2026.
  int firstMonth = q == 4 ? 1 : 4 + (q - 1) * 3, year = q == 4 ? fy + 1 : fy;
  // 31 serves as the end of any month, since the bound is only compared as text: 2025-06-30 sorts
  // before 2025-06-31, and 2025-07-01 after it.
  std::string from = dayOf(year, firstMonth, 1), to = dayOf(year, firstMonth + 2, 31);
  static const char* const FILING[] = {"-07-15", "-10-15", "-01-15", "-05-15"};
  // The filing date falls after the quarter ends, so its year moves on from Q3 already: 2025-Q3 is
  // due 2026-01-15 and 2025-Q4 on 2026-05-15.
  std::string filing = std::to_string(q <= 2 ? fy : fy + 1) + FILING[q - 1];

  struct Row { std::string id, day, party, section, reference; json pan; int64_t gross, tcs; };
  std::vector<Row> rows;
  for (auto& inv : c.app.listDocs("invoices", c.shopId)) {
    // The same test as in collectedTcs, so the return and the collected report agree for the same
    // days.
    if (!billCounts(inv) || intOr(inv, "tcsPaise") <= 0) continue;
    auto day = billDay(inv);
    if (day.empty() || day < from || day > to) continue;
    auto cid = textOr(inv, "contactId");
    rows.push_back({textOr(inv, "id"), day, contactName(c.app, c.shopId, cid, "Customer"), textOr(inv, "tcsSection", "—"),
                    textOr(inv, "invoiceNumber"), panOf(c.app, c.shopId, cid), intOr(inv, "totalPaise") - intOr(inv, "tcsPaise"), intOr(inv, "tcsPaise")});
  }
  // Bills of the same day keep the order in which they were listed.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.day < b.day; });
  json out = json::array();
  int64_t gross = 0, tcs = 0;
  int withoutPan = 0;
  std::map<std::string, std::pair<int64_t, int64_t>> sections;  // section → tcs, gross
  std::map<std::string, int64_t> months;
  for (auto& r : rows) {
    out.push_back({{"id", r.id}, {"date", r.day}, {"partyName", r.party}, {"pan", r.pan}, {"section", r.section},
                   {"reference", r.reference.empty() ? json(nullptr) : json(r.reference)}, {"grossPaise", r.gross}, {"tcsPaise", r.tcs},
                   {"depositDueOn", depositDueOf(r.day)}});
    gross += r.gross;
    tcs += r.tcs;
    // Adds 1 for a null PAN and 0 otherwise.
    withoutPan += r.pan.is_null();
    sections[r.section].first += r.tcs;
    sections[r.section].second += r.gross;
    months[r.day.substr(0, 7)] += r.tcs;
  }
  json secs = json::array(), mons = json::array();
  for (auto& [s, v] : sections) secs.push_back({{"section", s}, {"tcsPaise", v.first}, {"grossPaise", v.second}});
  // The due date depends only on the month, so its first day will do. Months without TCS do not
  // appear.
  for (auto& [mo, v] : months) mons.push_back({{"month", mo}, {"depositDueOn", depositDueOf(mo + "-01")}, {"tcsPaise", v}});
  return json{{"period", period}, {"rows", out}, {"totals", {{"grossPaise", gross}, {"tcsPaise", tcs}, {"withoutPan", withoutPan}}},
              {"filingDueOn", filing}, {"sections", secs}, {"months", mons}};
}

// Reports the first step still open or failing, in order: certificate kept, its amount, match with
// the books, 26AS figure, match with 26AS. With 5000 booked, 5000 on the certificate and 4500 in
// 26AS, the last check fails. The null tests must come before the amounts are read.
std::string certStatus(int64_t booked, const json& cert, const json& as26, bool kept) {
  if (!kept) return "No Form 16A kept yet.";
  if (cert.is_null()) return "Add the amount on the Form 16A.";
  if (cert.get<int64_t>() != booked) return "The Form 16A does not match your books.";
  if (as26.is_null()) return "Matches your books. Add the 26AS figure.";
  if (as26.get<int64_t>() != cert.get<int64_t>()) return "26AS does not match the Form 16A.";
  return "Matches your books and 26AS.";
}

// Joins two sources on quarter and customer: tax booked from payments and certificates kept.
// Either side alone makes a line, so a payment without a certificate and a certificate without a
// payment both show.
json certificateList(Ctx& c) {
  auto fyText = c.query("fyStart");
  // Exactly four digits also means the conversion to a number below cannot fail or overflow.
  if (!std::regex_match(fyText, std::regex("^\\d{4}$"))) throw ApiFail{400, "fyStart is a year YYYY", "QUERY_VALUE", {{"field", "fyStart"}}};
  int fy = std::stoi(fyText);
  // cert is optional so that no certificate can be told from one kept without amounts; certStatus
  // words the two differently.
  struct Line { int quarter; std::string key, name; int64_t booked = 0; std::optional<json> cert; };
  std::map<std::pair<int, std::string>, Line> lines;
  for (auto& p : c.app.listDocs("payments", c.shopId)) {
    if (textOr(p, "status") == "CANCELLED" || intOr(p, "tdsPaise") <= 0) continue;
    auto day = istDayOf(textOr(p, "receivedAt"));
    if (day.empty() || fyOf(day) != fy) continue;
    auto cid = textOr(p, "contactId");
    auto name = textOr(p, "payerName");
    if (name.empty()) name = contactName(c.app, c.shopId, cid, "Customer");
    // The same key rule as in taxReply, so both group customers alike.
    auto key = cid.empty() ? "name:" + lowerTrim(name) : cid;
    auto& l = lines[{quarterOf(day), key}];
    l.quarter = quarterOf(day);
    l.key = key;
    if (l.name.empty()) l.name = name;
    l.booked += intOr(p, "tdsPaise");
  }
  json certs = json::array();
  for (auto& d : c.app.listDocs(CERTS, c.shopId)) {
    if (intOr(d, "fyStart") != fy) continue;
    // Each certificate of the year goes into the reply whole, whichever line it joins below.
    certs.push_back(d);
    // Later used as an index into QUARTER_MONTHS; createCertificate stores only 1 to 4.
    int q = static_cast<int>(intOr(d, "quarter"));
    auto cid = textOr(d, "contactId");
    auto key = cid.empty() ? "name:" + lowerTrim(textOr(d, "deductorName")) : cid;
    // A customer booked by name only is found under that name.
    if (!lines.count({q, key}) && lines.count({q, "name:" + lowerTrim(textOr(d, "deductorName"))})) key = "name:" + lowerTrim(textOr(d, "deductorName"));
    // Makes a new line with nothing booked when no payment matched.
    auto& l = lines[{q, key}];
    l.quarter = q;
    l.key = key;
    if (l.name.empty()) l.name = textOr(d, "deductorName");
    // If two certificates land on one line, the first listed fills it; the other still appears
    // under certificates.
    if (!l.cert) l.cert = d;
  }
  json out = json::array();
  // The map's key puts the lines in order of quarter, then of customer key.
  for (auto& [k, l] : lines) {
    json cert = l.cert ? l.cert->value("certPaise", json(nullptr)) : json(nullptr);
    json as26 = l.cert ? l.cert->value("as26Paise", json(nullptr)) : json(nullptr);
    out.push_back({{"key", l.key}, {"quarter", l.quarter}, {"label", "Q" + std::to_string(l.quarter) + " · " + QUARTER_MONTHS[l.quarter - 1]},
                   {"name", l.name}, {"certificateNo", l.cert ? l.cert->value("certificateNo", json(nullptr)) : json(nullptr)},
                   {"bookedPaise", l.booked}, {"certPaise", cert}, {"as26Paise", as26}, {"status", certStatus(l.booked, cert, as26, l.cert.has_value())}});
  }
  return json{{"lines", out}, {"certificates", certs}};
}

// A missing amount stays missing and is not turned into zero; zero itself is allowed.
std::optional<int64_t> amountField(const json& body, const char* field) {
  auto v = optInt(body, field);
  if (v && *v < 0) throw ApiFail{400, std::string(field) + " cannot be below zero", "FIELD_VALUE", {{"field", field}}};
  return v;
}

std::string upper(const std::string& s) {
  std::string out;
  for (char ch : trimmed(s)) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
  return out;
}

// Every check runs before putDoc, so a refused request stores nothing.
json createCertificate(Ctx& c) {
  auto contactId = trimmed(needString(c.body, "contactId", 100));
  if (!c.app.shopDocRef("contacts", c.shopId, contactId)) throw ApiFail{422, "This customer is not in the shop.", "CONTACT_UNKNOWN", {{"field", "contactId"}}};
  auto name = trimmed(needString(c.body, "deductorName", 200));
  if (name.empty()) throw ApiFail{400, "deductorName is required", "FIELD_REQUIRED", {{"field", "deductorName"}}};
  auto fy = needInt(c.body, "fyStart");
  if (fy < 2000 || fy > 2100) throw ApiFail{400, "fyStart is a year", "FIELD_VALUE", {{"field", "fyStart"}}};
  auto quarter = needInt(c.body, "quarter");
  if (quarter < 1 || quarter > 4) throw ApiFail{400, "quarter is 1 to 4", "FIELD_VALUE", {{"field", "quarter"}}};
  // One certificate per customer, year and quarter. The refusal carries the id of the one already
  // kept, so the caller can go to it.
  for (auto& d : c.app.listDocs(CERTS, c.shopId))
    if (textOr(d, "contactId") == contactId && intOr(d, "fyStart") == fy && intOr(d, "quarter") == quarter)
      throw ApiFail{409, "A certificate of this customer for this quarter is already kept.", "CERTIFICATE_KEPT", {{"id", d["id"]}}};
  // The optional fields start as null, so a new record has them all, given or not.
  json d = {{"id", newId("tc_")}, {"contactId", contactId}, {"deductorName", name}, {"fyStart", fy}, {"quarter", quarter},
            {"deductorTan", nullptr}, {"section", nullptr}, {"certificateNo", nullptr}, {"certPaise", nullptr}, {"as26Paise", nullptr},
            {"createdAt", c.app.nowIso()}, {"createdBy", c.userId}};
  // Text that is blank after trimming counts as not given and leaves the null in place.
  if (auto t = optString(c.body, "deductorTan", 10); t && !trimmed(*t).empty()) d["deductorTan"] = upper(*t);
  if (auto s = optString(c.body, "section", 10); s && !trimmed(*s).empty()) d["section"] = upper(*s);
  if (auto n = optString(c.body, "certificateNo", 30); n && !trimmed(*n).empty()) d["certificateNo"] = trimmed(*n);
  if (auto v = amountField(c.body, "certPaise")) d["certPaise"] = *v;
  if (auto v = amountField(c.body, "as26Paise")) d["as26Paise"] = *v;
  c.app.putDoc(CERTS, c.shopId, d);
  c.status = 201;
  return d;
}

}  // namespace

// Ties the reports and the certificate handling to their paths. Routes that read carry
// accounting.read; those that add, change or delete certificates carry accounting.write.
void registerTaxAtSource(App& app) {
  app.route("GET", "/accounting/tds", [](Ctx& c) {
    auto direction = c.query("direction", "receivable");
    // The dates are checked before the direction, so a request wrong in both gets the date error.
    auto [from, to] = rangeOf(c);
    json out;
    if (direction == "receivable") out = taxReply(receivedTds(c.app, c.shopId, from, to));
    else if (direction == "payable") out = payableTds(c, from, to);
    else throw ApiFail{400, "direction must be receivable or payable", "QUERY_VALUE", {{"field", "direction"}}};
    // Sends back the range really used, which shows the caller any default that was filled in.
    out["from"] = from;
    out["to"] = to;
    return out;
  }, {true, "accounting.read"});

  app.route("GET", "/accounting/tcs", [](Ctx& c) {
    auto direction = c.query("direction", "collected");
    auto [from, to] = rangeOf(c);
    json out;
    if (direction == "collected") out = taxReply(collectedTcs(c.app, c.shopId, from, to));
    else if (direction == "paid") out = taxReply(paidTcs(c.app, c.shopId, from, to));
    else throw ApiFail{400, "direction must be collected or paid", "QUERY_VALUE", {{"field", "direction"}}};
    out["from"] = from;
    out["to"] = to;
    return out;
  }, {true, "accounting.read"});

  app.route("GET", "/accounting/tcs-return", [](Ctx& c) { return tcsReturn(c); }, {true, "accounting.read"});
  app.route("GET", "/accounting/tds-certificates", [](Ctx& c) { return certificateList(c); }, {true, "accounting.read"});
  app.route("POST", "/accounting/tds-certificates", [](Ctx& c) { return createCertificate(c); }, {true, "accounting.write"});

  // Only the two amounts change; a certificate named wrongly is removed and kept again.
  app.route("PATCH", "/accounting/tds-certificates/{id}", [](Ctx& c) {
    auto d = c.app.getShopDoc(CERTS, c.shopId, c.params[0]);
    if (!d) throw ApiFail{404, "Certificate not found", "NOT_FOUND"};
    bool any = false;
    // A field left out keeps its amount, while an explicit null clears it. A negative amount
    // throws here, before putDoc, so the change is stored in full or not at all.
    for (auto f : {"certPaise", "as26Paise"})
      if (c.body.contains(f)) {
        (*d)[f] = c.body[f].is_null() ? json(nullptr) : json(*amountField(c.body, f));
        any = true;
      }
    if (!any) throw ApiFail{400, "Send certPaise or as26Paise", "FIELD_REQUIRED"};
    c.app.putDoc(CERTS, c.shopId, *d);
    return *d;
  }, {true, "accounting.write"});

  app.route("DELETE", "/accounting/tds-certificates/{id}", [](Ctx& c) {
    // Looked up first so that an unknown id answers 404 and not deleted.
    if (!c.app.getShopDoc(CERTS, c.shopId, c.params[0])) throw ApiFail{404, "Certificate not found", "NOT_FOUND"};
    c.app.deleteDoc(CERTS, c.shopId, c.params[0]);
    return json{{"deleted", true}};
  }, {true, "accounting.write"});
}

}  // namespace dc
