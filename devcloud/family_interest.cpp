// Interest on customers' overdue bills: simple interest on what each bill still owes (its GST
// included), from the day after it fell due to the day asked, at the shop's yearly rate or one set
// for the customer. A bill due on the day asked is not overdue yet; days are India business days.
// Nothing is charged here: a bill's interest becomes a DRAFT sales debit note when asked.
#include <algorithm>
#include <map>

#include "financials.h"
#include "sales_docs.h"

namespace dc {

namespace {

// Works out simple interest on unpaid, overdue invoices whenever it is asked, and serves it
// through a report, two rate setters and a debit-note maker. A request's day is settled first,
// then overdueBills gathers the late bills per customer, and the customer's own rate or else the
// shop's is applied to each. Only the rates are stored here; interest is recomputed on each call,
// so a changed rate or balance shows at once. Money is in whole paise and rates in basis points,
// where 100 make one percent.
constexpr int64_t MAX_RATE_BPS = 6000;
constexpr int64_t DEFAULT_RATE_BPS = 1800;
const char* RATE_TOO_HIGH = "The rate can be at most 60% a year.";

// The id is built from the shop, so each save of the settings replaces the same document instead
// of adding one.
std::string settingsId(const std::string& shop) { return "is_" + shop; }

int64_t businessRate(App& app, const std::string& shop) {
  auto s = app.shopDocRef("interestSettings", shop, settingsId(shop));
  // A shop that never saved a rate, or whose stored value is not an integer, falls back to 1,800
  // basis points.
  return s && (*s)["defaultRateBps"].is_number_integer() ? (*s)["defaultRateBps"].get<int64_t>() : DEFAULT_RATE_BPS;
}

std::optional<int64_t> partyRate(App& app, const std::string& shop, const std::string& contactId) {
  auto r = app.shopDocRef("interestRates", shop, contactId);
  // An own rate of 0 is returned as 0, not as nullopt: 0 means this customer pays no interest,
  // while nullopt means the shop's rate applies.
  if (r && (*r)["rateBps"].is_number_integer()) return (*r)["rateBps"].get<int64_t>();
  return std::nullopt;
}

// A rate in the body: whole basis points from 0 to 60 %.
std::optional<int64_t> rateOfBody(const json& body, const char* field, bool nullable) {
  if (!body.contains(field)) throw ApiFail{400, std::string(field) + " is required", "FIELD_REQUIRED", {{"field", field}}};
  auto& v = body[field];
  // Null gives nullopt only where the caller allows it; otherwise it falls through to the integer
  // check and is refused with 400.
  if (v.is_null() && nullable) return std::nullopt;
  if (!v.is_number_integer()) throw ApiFail{400, std::string(field) + " must be a whole number of basis points", "FIELD_TYPE", {{"field", field}}};
  int64_t bps = v.get<int64_t>();
  if (bps < 0) throw ApiFail{400, std::string(field) + " cannot be below zero", "FIELD_VALUE", {{"field", field}}};
  if (bps > MAX_RATE_BPS) throw ApiFail{422, RATE_TOO_HIGH, "RATE_TOO_HIGH", {{"field", field}, {"maxBps", MAX_RATE_BPS}}};
  return bps;
}

// Balance × rate × days ÷ (10,000 × 365), to the nearest paisa (a half rounds up).
int64_t interestOn(int64_t balance, int64_t bps, int64_t days) {
  // Zero or negative input earns nothing, which also means the rounding below only ever sees
  // positive numbers.
  if (balance <= 0 || bps <= 0 || days <= 0) return 0;
  // The product is taken in 128 bits because 64 can overflow: 10^12 paise at 6,000 basis points
  // for 3,650 days is about 2.2 × 10^19, above the int64_t limit of about 9.2 × 10^18.
  __int128 n = static_cast<__int128>(balance) * bps * days;
  const __int128 d = 3650000;
  // Adding half the divisor before the division rounds to nearest: 40,000 × 1,800 × 10 is
  // 720,000,000, plus 1,825,000 and divided by 3,650,000 gives 197.
  return static_cast<int64_t>((n + d / 2) / d);
}

// overdueBills leaves interest at 0, because the rate is not known there; the report fills it in,
// and the debit note computes its own figure.
struct OverdueBill { std::string id, number, dueDay; int64_t days = 0, balance = 0, interest = 0; };

// The overdue, unpaid bills of every customer on the day asked. The kept bill totals name the
// customers and days that owe, so only their bills are read.
std::map<std::string, std::vector<OverdueBill>> overdueBills(App& app, const std::string& shop, const std::string& asOf) {
  std::vector<std::string> contacts;
  {
    // Bills with no customer are left out here, so they reach neither the report nor a debit note.
    auto st = app.db().prepare("SELECT DISTINCT contact FROM bill_totals WHERE shop=? AND contact<>'' AND owing>0 AND overdue<? ORDER BY contact");
    st.bindAll({shop, asOf});
    while (st.step()) contacts.push_back(st.text(0));
  }
  // The map keeps customers in id order, which later decides ties in the report.
  std::map<std::string, std::vector<OverdueBill>> out;
  int64_t asOfN = dayNumber(asOf);
  for (auto& contact : contacts) {
    std::vector<std::string> ids;
    {
      // The days are compared as text, which orders them correctly because YYYY-MM-DD puts the
      // year first. This query only narrows the candidates.
      auto st = app.db().prepare(
          "SELECT id FROM listing WHERE shop=? AND kind='invoices' AND contact=? AND status='ISSUED' AND coalesce(due,0)>0 "
          "AND coalesce(category, substr(coalesce(day,''),1,10)) < ? ORDER BY id");
      st.bindAll({shop, contact, asOf});
      while (st.step()) ids.push_back(st.text(0));
    }
    for (auto& id : ids) {
      // The invoice document has the last word: its own due date and balance are checked again
      // below, and an id without a document is skipped.
      auto inv = app.shopDocRef("invoices", shop, id);
      if (!inv) continue;
      std::string due = textOr(*inv, "dueDate").substr(0, 10);
      if (due.empty()) due = textOr(*inv, "invoiceDate").substr(0, 10);
      // A date that does not come back unchanged from istDayOf is skipped, so dayNumber only gets
      // a well-formed day.
      if (due.size() != 10 || istDayOf(due) != due) continue;
      OverdueBill b{id, textOr(*inv, "invoiceNumber"), due, asOfN - dayNumber(due), intOr(*inv, "balanceDuePaise")};
      // The customer's entry is created only when a bill qualifies, so the map holds no customer
      // with an empty list.
      if (b.days > 0 && b.balance > 0) out[contact].push_back(std::move(b));
    }
  }
  // Oldest due day first, then by bill number.
  for (auto& [_, bills] : out)
    std::stable_sort(bills.begin(), bills.end(), [](auto& a, auto& b) { return a.dueDay != b.dueDay ? a.dueDay < b.dueDay : a.number < b.number; });
  return out;
}

std::string asOfOf(Ctx& c, const std::string& given) {
  // No day given means today in India; anything else must be exactly one well-formed day.
  if (given.empty()) return c.app.todayIst();
  if (given.size() != 10 || istDayOf(given) != given) throw ApiFail{400, "asOf must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "asOf"}}};
  return given;
}

std::string contactName(App& app, const std::string& shop, const std::string& id) {
  auto ct = app.shopDocRef("contacts", shop, id);
  return ct ? textOr(*ct, "displayName") : std::string();
}

json contactOr404(Ctx& c, const std::string& id) {
  auto ct = c.app.shopDocRef("contacts", c.shopId, id);
  if (!ct) throw ApiFail{404, "Party not found", "NOT_FOUND", {{"id", id}}};
  return *ct;
}

// Whole percents have no decimals and the rest have two: 1800 gives "18%", 1850 gives "18.50%" and
// 1805 gives "18.05%".
std::string percentText(int64_t bps) {
  std::string s = std::to_string(bps / 100);
  if (bps % 100) {
    char f[4];
    std::snprintf(f, sizeof f, "%02d", static_cast<int>(bps % 100));
    s += std::string(".") + f;
  }
  return s + "%";
}

}  // namespace

void registerOverdueInterest(App& app) {
  app.route("GET", "/accounting/interest-overdue", [](Ctx& c) {
    auto asOf = asOfOf(c, c.query("asOf"));
    int64_t rate = businessRate(c.app, c.shopId);
    json parties = json::array();
    int64_t outstanding = 0, interest = 0;
    for (auto& [contact, bills] : overdueBills(c.app, c.shopId, asOf)) {
      auto own = partyRate(c.app, c.shopId, contact);
      int64_t bps = own.value_or(rate), owed = 0, charged = 0;
      json invoices = json::array();
      for (auto& b : bills) {
        // Each bill is rounded by itself and the totals add the rounded figures, so the report's
        // rows sum exactly to its totals.
        b.interest = interestOn(b.balance, bps, b.days);
        owed += b.balance;
        charged += b.interest;
        invoices.push_back({{"invoiceId", b.id}, {"invoiceNumber", b.number}, {"dueDate", b.dueDay}, {"daysOverdue", b.days},
                            {"balanceDuePaise", b.balance}, {"interestPaise", b.interest}});
      }
      outstanding += owed;
      interest += charged;
      parties.push_back({{"contactId", contact}, {"partyName", contactName(c.app, c.shopId, contact)}, {"outstandingPaise", owed},
                         {"interestPaise", charged}, {"rateBps", bps}, {"rateSource", own ? "party" : "business"}, {"invoices", invoices}});
    }
    // The customer with the most interest comes first; the stable sort leaves equal ones in
    // contact id order.
    std::stable_sort(parties.begin(), parties.end(), [](const json& a, const json& b) { return a["interestPaise"] > b["interestPaise"]; });
    return json{{"asOf", asOf}, {"defaultRateBps", rate}, {"totalOutstandingPaise", outstanding}, {"totalInterestPaise", interest},
                {"parties", parties}};
  }, {true, "accounting.read"});

  app.route("PUT", "/accounting/interest-overdue/settings", [](Ctx& c) {
    // With null not allowed, rateOfBody either throws or returns a value, so there is always one
    // to dereference.
    int64_t bps = *rateOfBody(c.body, "defaultRateBps", false);
    json s = {{"id", settingsId(c.shopId)}, {"defaultRateBps", bps}, {"updatedBy", c.userId}};
    c.app.putDoc("interestSettings", c.shopId, s);
    return json{{"defaultRateBps", bps}};
  }, {true, "accounting.write"});

  app.route("PUT", "/accounting/interest-overdue/parties/{id}", [](Ctx& c) {
    auto ct = contactOr404(c, c.params[0]);
    auto bps = rateOfBody(c.body, "rateBps", true);
    std::string id = ct["id"];
    // Null removes the stored rate, so partyRate finds none and the shop's rate applies again.
    // Storing 0 instead would stop the customer's interest.
    if (!bps) {
      c.app.deleteDoc("interestRates", c.shopId, id);
      return json{{"contactId", id}, {"rateBps", nullptr}};
    }
    json r = {{"id", id}, {"rateBps", *bps}, {"updatedBy", c.userId}};
    c.app.putDoc("interestRates", c.shopId, r);
    return json{{"contactId", id}, {"rateBps", *bps}};
  }, {true, "accounting.write"});

  // The bill's interest on the day asked, as a DRAFT debit note spread over the bill's lines by
  // their value, so each part takes the GST rate of its line.
  app.route("POST", "/accounting/interest-overdue/debit-note", [](Ctx& c) {
    // The route itself asks only for accounting.read, so the right to write billing documents is
    // demanded here, before anything else is done.
    c.needBox("billing.write");
    auto invoiceId = needString(c.body, "invoiceId", 100);
    auto asOf = asOfOf(c, optString(c.body, "asOf", 10).value_or(""));
    auto inv = issuedInvoiceForNote(c, invoiceId, "debit");
    std::string contact = textOr(inv, "contactId");
    std::optional<OverdueBill> bill;
    if (!contact.empty()) {
      auto overdue = overdueBills(c.app, c.shopId, asOf);
      // Indexing adds an empty list for a customer with no overdue bills, and the bill then stays
      // unset. The match is copied because the map ends with this block.
      for (auto& b : overdue[contact])
        if (b.id == invoiceId) bill = b;
    }
    int64_t bps = contact.empty() ? 0 : partyRate(c.app, c.shopId, contact).value_or(businessRate(c.app, c.shopId));
    int64_t interest = bill ? interestOn(bill->balance, bps, bill->days) : 0;
    // One answer covers a bill not yet late, a paid bill, a bill without a customer, a rate of 0
    // and interest that rounds to 0.
    if (interest <= 0) throw ApiFail{422, "This bill has no interest to charge on that day.", "NO_INTEREST", {{"invoiceId", invoiceId}, {"asOf", asOf}}};

    std::vector<std::pair<std::string, int64_t>> weights;
    int64_t whole = 0;
    for (auto& l : inv.value("lines", json::array())) {
      int64_t v = intOr(l, "lineTotalPaise");
      // Lines without a positive value or a string id take no share, since the note must name the
      // original line.
      if (v > 0 && l.contains("id") && l["id"].is_string()) { weights.push_back({l["id"], v}); whole += v; }
    }
    if (whole <= 0) throw ApiFail{422, "This bill has no lines to charge interest on.", "NO_LINES", {{"invoiceId", invoiceId}}};
    std::vector<int64_t> parts;
    int64_t given = 0;
    size_t biggest = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
      // Each share is rounded down, so together they never exceed the interest.
      parts.push_back(static_cast<int64_t>(static_cast<__int128>(interest) * weights[i].second / whole));
      given += parts.back();
      if (weights[i].second > weights[biggest].second) biggest = i;
    }
    // The paise lost to rounding go to the most valuable line, the first one on a tie, so the
    // parts add up exactly: 100 over three equal lines is 33 each, then 34, 33, 33.
    parts[biggest] += interest - given;
    std::string why = std::to_string(bill->days) + " days late at " + percentText(bps) + " a year";
    json lines = json::array();
    // Shares of 0 are dropped: 1 paisa over two equal lines makes a note with one line. One line
    // always remains, as the interest is above 0.
    for (size_t i = 0; i < weights.size(); ++i)
      if (parts[i] > 0)
        lines.push_back({{"originalInvoiceLineId", weights[i].first}, {"additionalUnitPricePaise", parts[i]}, {"quantity", "1"},
                         {"description", "Interest, " + why}});
    // The request body is replaced by a debit note's body, since createSalesDebitNote is handed
    // only the context. Everything needed from the original body must be read before this.
    c.body = {{"originalInvoiceId", invoiceId}, {"lines", lines},
              {"reason", "Interest on overdue bill " + bill->number + " (" + why + ", to " + asOf + ")"}};
    return createSalesDebitNote(c);
  }, {true, "accounting.read"});
}

}  // namespace dc
