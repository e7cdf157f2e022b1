// Memberships: fee plans, classes and areas, enrolments of customers on plans and the bills the
// cloud makes for them as drafts (the first bill, renewals, instalments, extra fees and upgrades),
// freezes that move the end and the fees, plan moves, concessions, the ledger and fee certificate,
// and the lists of what ends soon and what is still to pay. Drafts are issued in bulk once each:
// a draft already issued is passed over, however often it is sent again.
#include <algorithm>
#include <map>
#include <set>

#include "crypto.h"
#include "family_delivery.h"
#include "family_memberships.h"
#include "sales_docs.h"
#include "server.h"

namespace dc {

namespace {

// These names are the storage keys of the collections in which this code keeps its own records, so
// renaming one would leave the records already stored under the old name unread. Parties,
// services, invoices and payments are read below by literal collection names.
constexpr const char* PLANS = "feePlans";
constexpr const char* ENROLMENTS = "enrolments";
constexpr const char* CLASSES = "enrolmentClasses";
// One document per shop, with the id "today_" plus the shop's id. A real date in it replaces India
// time for that shop in the date rules here.
constexpr const char* CLOCK = "memberClock";
constexpr const char* COUNTERS = "memberNumbers";
// The error text in the issue-drafts route spells out 25, so the two change together.
constexpr size_t MAX_ISSUE = 25;
// Shared by two windows with different edges: the ending-soon list still shows a plan that ended
// exactly 60 days ago, while the attendance count takes today and the 59 days before it.
constexpr long LOOK_BACK_DAYS = 60;

}  // namespace

// Moves a day number by whole months through its YYYY-MM-DD text and falls back to the month's
// last real day when the same date does not exist: 31 January plus 1 month is 28 February, or 29
// in a leap year. The clamp works on the day passed in, so adding to an already clamped day does
// not return to the 31st.
long memberAddMonths(long day, int months) {
  auto text = deliveryDayText(day);
  long y = std::stol(text.substr(0, 4));
  long m = std::stol(text.substr(5, 2)) - 1 + months;
  long d = std::stol(text.substr(8, 2));
  // C++ division rounds towards zero, so a negative month index needs this shift to land in the
  // year before. One month before January is index -1, and (-1 - 11) / 12 gives -1 year; the next
  // line turns the same -1 into month 12.
  y += m >= 0 ? m / 12 : (m - 11) / 12;
  m = ((m % 12) + 12) % 12 + 1;
  char buf[64];
  // Tries the wanted date and then earlier ones down to the 28th, which every month has, so a
  // start day of 28 or more returns from inside the loop.
  for (long dd = d; dd >= 28; --dd) {
    std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld", y, m, dd);
    if (auto n = deliveryDayNumber(buf)) return *n;
  }
  // Reached for days 1 to 27, which exist in every month, so no fallback is needed before the
  // result is dereferenced.
  std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld", y, m, d);
  return *deliveryDayNumber(buf);
}

// Zero means the text is not a repeating cycle. ONE_TIME gives zero as well, so planFrom has to
// test for it separately before it treats zero as an unknown cycle.
int memberCycleMonths(const std::string& cycle) {
  if (cycle == "MONTHLY") return 1;
  if (cycle == "QUARTERLY") return 3;
  if (cycle == "HALF_YEARLY") return 6;
  if (cycle == "YEARLY") return 12;
  return 0;
}

int memberWeekday(long day) { return deliveryWeekday(day) - 1; }

// Splits a fee into dated parts that add up to it exactly. Later parts are rounded down to whole
// rupees and the first takes what is left: 100000 paise in 3 gives 33400, 33300 and 33300. A count
// below 1 or a negative fee gives an empty list.
std::vector<PlannedInstalment> memberInstalments(int64_t feePaise, int count, int gapMonths, long start) {
  std::vector<PlannedInstalment> out;
  if (count < 1 || feePaise < 0) return out;
  // Dividing and then multiplying by 100 drops the odd paise: 100000 / 3 is 33333, which becomes
  // 33300. A fee below one rupee per part makes the later parts zero and puts the whole fee on the
  // first.
  int64_t each = feePaise / count / 100 * 100;
  int64_t first = feePaise - each * (count - 1);
  // Each date is counted from the start, not from the date before, so a start on 31 January gives
  // 28 February and then 31 March instead of staying on the 28th.
  for (int i = 0; i < count; ++i) out.push_back({memberAddMonths(start, i * gapMonths), i == 0 ? first : each});
  return out;
}

// Takes the percent off the full fee first, rounded to the nearest paisa, then the fixed amount,
// and stops at zero. 12345 paise with 1000 bps and 500 paise off: the share is 1235, so 10610 is
// left.
int64_t memberFeeAfterConcession(int64_t feePaise, int64_t bps, int64_t offPaise) {
  int64_t share = (feePaise * bps + 5000) / 10000;
  return std::max<int64_t>(0, feePaise - share - offPaise);
}

// Values the days left at the pack's daily rate, rounded to the nearest paisa: 300000 paise for 30
// days with 12 left is worth 120000. No days left, or a pack without a length, is worth nothing.
int64_t memberUnusedCredit(int64_t feePaise, long packDays, long daysLeft) {
  if (packDays <= 0 || daysLeft <= 0) return 0;
  // Renewing early can put the end more than one pack away. This cap keeps the credit at or below
  // one pack's fee.
  daysLeft = std::min(daysLeft, packDays);
  return (feePaise * daysLeft + packDays / 2) / packDays;
}

namespace {

// Answers 400 with the name of the offending field. The noreturn mark matters: callers test an
// optional, call this when it is empty, and dereference it on the next line.
[[noreturn]] void bad(const std::string& message, const std::string& field) {
  throw ApiFail{400, message, "VALIDATION", {{"field", field}}};
}

// The business day: India time, or the day a test set for this shop.
std::string todayText(App& app, const std::string& shop) {
  if (auto d = app.getShopDoc(CLOCK, shop, "today_" + shop)) {
    auto t = textOr(*d, "day");
    // Text that is not a real date is passed over, so a control call that names no day undoes an
    // earlier one although its document stays in the store.
    if (deliveryDayNumber(t)) return t;
  }
  return app.todayIst();
}
// The dereference relies on todayText, which returns either text it has just checked or the app's
// own India date.
long todayOf(Ctx& c) { return *deliveryDayNumber(todayText(c.app, c.shopId)); }

// Reads a date from a field that may hold a full timestamp by keeping its first ten characters. No
// result means the field is unset or unreadable, and callers use that as the test for "has no such
// date".
std::optional<long> dayOf(const json& o, const char* f) {
  auto t = textOr(o, f);
  return deliveryDayNumber(t.size() >= 10 ? t.substr(0, 10) : t);
}

// Returns the text, not the day number, because callers store the text. Having passed here, it can
// be turned into a day number again without a check.
std::string needDay(const json& b, const char* field, const std::string& message) {
  auto t = needString(b, field, 10);
  if (!deliveryDayNumber(t)) bad(message, field);
  return t;
}

// A length in days outranks the cycle, so a plan with the cycle MONTHLY and 90 days is a pack, not
// a recurring plan. An enrolment stores its own copy of the mode when it is created, and the
// renew, pause, upgrade and change-plan routes test that copy.
std::string billingModeOf(const json& p) {
  if (p.contains("durationDays") && p["durationDays"].is_number_integer()) return "pack";
  return textOr(p, "cycle") == "ONE_TIME" ? "once" : "recurring";
}

// Gives back inactive plans too, so existing members can still be billed on them. Routes that put
// someone on a plan check isActive themselves.
json planOr404(Ctx& c, const std::string& id) {
  auto p = c.app.getShopDoc(PLANS, c.shopId, id);
  if (!p) throw ApiFail{404, "No such fee plan in this shop.", "NOT_FOUND", {{"id", id}}};
  return *p;
}

// Hands back the record as stored. Callers pass it through settled, so that a freeze whose end has
// come is closed before anything is decided from the status.
json enrolmentOr404(Ctx& c, const std::string& id) {
  auto e = c.app.getShopDoc(ENROLMENTS, c.shopId, id);
  if (!e) throw ApiFail{404, "No such enrolment in this shop.", "NOT_FOUND", {{"id", id}}};
  return *e;
}

bool isSection(const std::string& s) { return s == "gym" || s == "coaching" || s == "subscription"; }

// Negative amounts are refused, so a result of -1 can only mean that an optional amount was left
// out.
int64_t moneyOf(const json& b, const char* f, bool required) {
  auto v = optInt(b, f);
  if (!v) {
    if (required) bad(std::string(f) + " is needed", f);
    return -1;
  }
  if (*v < 0) bad(std::string(f) + " cannot be negative", f);
  return *v;
}

// A service that carries a deletion time counts as missing, so a plan or an extra fee cannot be
// newly tied to it.
bool serviceOf(Ctx& c, const std::string& id) {
  auto s = c.app.getShopDoc("service-items", c.shopId, id);
  return s && s->value("deletedAt", json()).is_null();
}

// A plan body as the plans tab sends it, checked as that form checks it.
json planFrom(Ctx& c, const json& b, json p) {
  // Lengths here are counted in bytes. The limit of 120 letters is multiplied by 4 because a UTF-8
  // letter takes up to four bytes, so a name in plain ASCII may be longer than 120 letters.
  auto name = trimmed(needString(b, "name", 480));
  if (name.empty() || name.size() > 120 * 4) bad("Give the plan a name", "name");
  auto section = needString(b, "section", 20);
  if (!isSection(section)) bad("A plan is for gym, coaching or subscription", "section");
  auto service = needString(b, "serviceItemId", 100);
  if (!serviceOf(c, service)) throw ApiFail{422, "That service is not in your services.", "SERVICE_UNKNOWN", {{"field", "serviceItemId"}}};
  int64_t price = moneyOf(b, "pricePaise", true);
  auto cycle = needString(b, "cycle", 20);
  if (cycle != "ONE_TIME" && memberCycleMonths(cycle) == 0) bad("The cycle is MONTHLY, QUARTERLY, HALF_YEARLY, YEARLY or ONE_TIME", "cycle");
  // Optional parts start as null and are written at the end whether or not the body had them.
  // Saving a plan therefore replaces all the form's fields: what the body leaves out is cleared,
  // while the id and other fields outside the form stay.
  json termFrom = nullptr, termTill = nullptr;
  bool hasFrom = b.contains("termFrom") && !b["termFrom"].is_null(), hasTill = b.contains("termTill") && !b["termTill"].is_null();
  if (hasFrom || hasTill) {
    if (section != "coaching" || cycle != "ONE_TIME") bad("A term goes only on a one-time coaching plan", "termFrom");
    // The error names the day that is missing, not the one that was given, so the form can point
    // at the empty field.
    if (!hasFrom || !hasTill) bad("A term needs both its first and its last day", hasFrom ? "termTill" : "termFrom");
    auto f = needDay(b, "termFrom", "The term's first day is not a real date"), t = needDay(b, "termTill", "The term's last day is not a real date");
    // A term of a single day passes, since equal dates are not refused.
    if (*deliveryDayNumber(t) < *deliveryDayNumber(f)) bad("The term ends before it starts", "termTill");
    termFrom = f;
    termTill = t;
  }
  json days = nullptr;
  // A term already fixes the end, so a pack length sent with it is ignored without an error and
  // the plan stays one-time.
  if (termFrom.is_null() && b.contains("durationDays") && !b["durationDays"].is_null()) {
    auto d = optInt(b, "durationDays");
    if (!d || *d < 1 || *d > 3660) bad("A pack lasts 1 to 3660 days", "durationDays");
    days = *d;
  }
  json sessions = nullptr;
  if (b.contains("sessions") && !b["sessions"].is_null()) {
    auto s = optInt(b, "sessions");
    if (!s || *s < 1 || *s > 1000) bad("Sessions are 1 to 1000", "sessions");
    // Renewing a pack adds its sessions again and a one-time fee grants them once. A recurring
    // plan has no step that would refill them, so the combination is refused.
    if (days.is_null() && cycle != "ONE_TIME") bad("Sessions go with a pack or a one-time fee", "sessions");
    // The count is checked for any section but kept for gym plans alone; the other sections store
    // null.
    sessions = section == "gym" ? json(*s) : json(nullptr);
  }
  json joinService = nullptr, joinFee = nullptr;
  // The service decides whether there is a joining fee: with it the amount is required and may be
  // zero, and without it an amount in the body is ignored.
  if (b.contains("joiningServiceItemId") && !b["joiningServiceItemId"].is_null()) {
    auto j = needString(b, "joiningServiceItemId", 100);
    if (!serviceOf(c, j)) throw ApiFail{422, "That joining service is not in your services.", "SERVICE_UNKNOWN", {{"field", "joiningServiceItemId"}}};
    int64_t fee = moneyOf(b, "joiningFeePaise", true);
    joinService = j;
    joinFee = fee;
  }
  // Only a gym fee can cover more than one person. For the other sections the value sent is
  // ignored and 1 is stored, and the sibling discount below is likewise read for coaching alone.
  int64_t seats = section == "gym" ? optInt(b, "seats").value_or(1) : 1;
  if (seats < 1 || seats > 6) bad("One fee covers 1 to 6 people", "seats");
  int64_t sibling = section == "coaching" ? optInt(b, "siblingDiscountBps").value_or(0) : 0;
  if (sibling < 0 || sibling > 10000) bad("The sibling discount is 0 to 100 %", "siblingDiscountBps");
  json reconnect = nullptr;
  if (section == "subscription" && b.contains("reconnectFeePaise") && !b["reconnectFeePaise"].is_null()) reconnect = moneyOf(b, "reconnectFeePaise", true);
  // Nothing is written into the plan until every check above has passed. The plan came in by
  // value, so a refused body leaves the stored one as it was.
  p["name"] = name;
  p["section"] = section;
  p["serviceItemId"] = service;
  p["pricePaise"] = price;
  p["cycle"] = cycle;
  p["durationDays"] = days;
  p["joiningServiceItemId"] = joinService;
  p["joiningFeePaise"] = joinFee;
  p["seats"] = seats;
  p["sessions"] = sessions;
  p["siblingDiscountBps"] = sibling;
  p["termFrom"] = termFrom;
  p["termTill"] = termTill;
  p["reconnectFeePaise"] = reconnect;
  // A body that does not mention this makes the plan active, on a change as well as on creation.
  p["isActive"] = optBool(b, "isActive").value_or(true);
  return p;
}

// The enrolments come from the caller, which loads them once for the whole list. The count leaves
// out cancelled ones but takes in frozen and run-out ones, and a member with a waiting plan change
// still counts on the present plan.
json planView(Ctx& c, json p, const std::vector<json>& enrolments) {
  int64_t enrolled = 0;
  for (auto& e : enrolments)
    if (textOr(e, "feePlanId") == textOr(p, "id") && textOr(e, "storedStatus") != "CANCELLED") ++enrolled;
  p["billingMode"] = billingModeOf(p);
  p["enrolled"] = enrolled;
  p.erase("tenantId");
  (void)c;
  return p;
}

// EXPIRED is not a stored status: it is worked out from the last valid day each time. A pack valid
// till the 10th is ACTIVE on the 10th and EXPIRED on the 11th. Recurring enrolments have no
// validTill, so they do not expire.
std::string statusOf(const json& e, long today) {
  std::string stored = textOr(e, "storedStatus", "ACTIVE");
  if (stored != "ACTIVE") return stored;
  auto till = dayOf(e, "validTill");
  if (till && *till < today) return "EXPIRED";
  return "ACTIVE";
}

// A freeze whose last day has come ends by itself: what a resume on that day does.
void resumeOn(json& e, long day) {
  // The length of the freeze is the distance from its first day to the day of resuming, which
  // itself counts as a normal day. Frozen on the 10th and resumed on the 15th is 5 days, so a pack
  // ending on the 20th now ends on the 25th.
  auto from = dayOf(e, "pausedOn");
  long days = from ? std::max<long>(0, day - *from) : 0;
  // Moves a date field by those days and leaves an unset field alone.
  auto shift = [&](json& o, const char* f) {
    if (auto d = dayOf(o, f)) o[f] = deliveryDayText(*d + days);
  };
  if (textOr(e, "billingMode") == "pack") shift(e, "validTill");
  if (textOr(e, "billingMode") == "recurring") shift(e, "nextDueOn");
  // Instalments without a bill move along with the freeze. One that already has a bill keeps its
  // date.
  for (auto& i : e["instalments"])
    if (textOr(i, "invoiceId").empty()) shift(i, "dueOn");
  e["storedStatus"] = "ACTIVE";
  // Adds up over repeated freezes. A new enrolment has no such field, and intOr then starts it
  // from zero.
  e["frozenDays"] = intOr(e, "frozenDays") + days;
  e["pausedOn"] = nullptr;
  e["pausedUntil"] = nullptr;
  e["pauseReason"] = nullptr;
}

// Closes a freeze that has reached its end and saves the record at once. It runs on reads too, so
// a GET can write to the store.
json settled(Ctx& c, json e) {
  if (textOr(e, "storedStatus") == "PAUSED") {
    auto until = dayOf(e, "pausedUntil");
    if (until && *until <= todayOf(c)) {
      // Resumes as of the planned day, not today. The dates then move by the same number of days
      // whether the record is first read on that day or weeks later.
      resumeOn(e, *until);
      c.app.putDoc(ENROLMENTS, c.shopId, e);
    }
  }
  return e;
}

std::optional<json> invoiceOf(Ctx& c, const std::string& id) { return c.app.getShopDoc("invoices", c.shopId, id); }

// The enrolment keeps just a short reference to each bill, and amounts and status are read from
// the invoice here, so they follow later payments and issuing.
json billView(Ctx& c, const json& ref) {
  auto inv = invoiceOf(c, textOr(ref, "id"));
  // These values stand when no invoice is found for the reference: the bill then shows as a draft
  // of nothing instead of failing the whole reply.
  json out = {{"id", ref["id"]}, {"kind", ref.value("kind", json())}, {"periodFrom", ref.value("periodFrom", json())},
              {"periodTo", ref.value("periodTo", json())}, {"invoiceNumber", nullptr}, {"invoiceDate", nullptr},
              {"totalPaise", 0}, {"balanceDuePaise", 0}, {"status", "DRAFT"}};
  if (inv) {
    out["invoiceNumber"] = inv->value("invoiceNumber", json());
    out["invoiceDate"] = inv->value("invoiceDate", json());
    out["totalPaise"] = intOr(*inv, "totalPaise");
    out["balanceDuePaise"] = textOr(*inv, "status") == "ISSUED" ? intOr(*inv, "balanceDuePaise") : 0;
    out["status"] = textOr(*inv, "status", "DRAFT");
  }
  return out;
}

// Collects the payments that touch this enrolment's bills by matching their allocations, since a
// payment does not name an enrolment.
json paymentsOf(Ctx& c, const json& e) {
  std::set<std::string> bills;
  for (auto& b : e.value("bills", json::array())) bills.insert(textOr(b, "id"));
  json out = json::array();
  for (auto& p : c.app.listDocs("payments", c.shopId)) {
    if (textOr(p, "status") == "CANCELLED") continue;
    int64_t amount = 0;
    // One payment may settle bills of several enrolments, so only the parts on these bills are
    // added. A payment of 5000 with 3000 on a bill from here shows as 3000. When it covers several
    // bills from here, the last one matched is named.
    std::string bill;
    for (auto& a : p.value("allocations", json::array()))
      if (bills.count(textOr(a, "invoiceId"))) { amount += intOr(a, "amountPaise"); bill = textOr(a, "invoiceId"); }
    if (amount > 0)
      out.push_back({{"id", p["id"]}, {"receivedAt", p.value("receivedAt", json())}, {"source", p.value("source", json())},
                     {"amountPaise", amount}, {"invoiceId", bill}});
  }
  // Sorts the timestamps as text, which follows time as long as they share one format.
  std::sort(out.begin(), out.end(), [](const json& a, const json& b) { return textOr(a, "receivedAt") < textOr(b, "receivedAt"); });
  return out;
}

// The record as replies show it; `whole` adds the bills and payments.
json enrolmentView(Ctx& c, json e, bool whole) {
  long today = todayOf(c);
  auto plan = c.app.getShopDoc(PLANS, c.shopId, textOr(e, "feePlanId"));
  auto contact = c.app.getShopDoc("contacts", c.shopId, textOr(e, "contactId"));
  json out = e;
  // The worked-out status goes out in place of storedStatus, which is erased below, so clients see
  // EXPIRED and not the ACTIVE that is stored.
  out["status"] = statusOf(e, today);
  out["cycle"] = plan ? (*plan)["cycle"] : json(nullptr);
  // The plan's present name is preferred, and the copy kept on the enrolment serves when the plan
  // can no longer be found.
  out["planName"] = plan ? (*plan)["name"] : e.value("planName", json());
  out["plan"] = plan ? json{{"seats", plan->value("seats", 1)}, {"reconnectFeePaise", plan->value("reconnectFeePaise", json())},
                            {"durationDays", plan->value("durationDays", json())}, {"pricePaise", plan->value("pricePaise", 0)}}
                     : json(nullptr);
  out["customerName"] = contact ? contact->value("displayName", json()) : json(nullptr);
  auto phone = contact ? textOr(*contact, "phone") : "";
  out["customerPhone"] = phone.empty() ? json(nullptr) : json(phone);
  // The type is checked first because tradeFields is null when none were given. The guardian's
  // number goes out beside the customer's own phone, not in its place.
  std::string guardian = e.value("tradeFields", json()).is_object() ? textOr(e["tradeFields"], "guardianPhone") : "";
  out["reminderPhone"] = guardian.empty() ? json(nullptr) : json(guardian);
  out["billingNow"] = false;
  if (auto p = c.app.getShopDoc(PLANS, c.shopId, textOr(e, "pendingPlanId"))) out["pendingPlanName"] = (*p)["name"];
  json bills = json::array();
  // Lists ask for the short form, which needs no invoice lookups. The single-record route asks for
  // the full one and pays one lookup per bill.
  for (auto& b : e.value("bills", json::array())) bills.push_back(whole ? billView(c, b) : json{{"id", b["id"]}, {"kind", b["kind"]}});
  out["bills"] = bills;
  out["payments"] = whole ? paymentsOf(c, e) : json::array();
  // The planned parts and the days present have routes of their own, so the record carries a flag
  // for the first and neither list.
  out["hasInstalments"] = !e.value("instalments", json::array()).empty();
  out.erase("instalments");
  out.erase("attendance");
  out.erase("tenantId");
  out.erase("storedStatus");
  return out;
}

bool pricesIncludeTax(Ctx& c) { return preferencesOf(c.app, c.shopId).value("priceIncludesTaxDefault", false); }

// Gives nothing when the bill has no first day, as with extra fees and later instalments, so their
// note is the bare description.
std::string periodText(const json& from, const json& to) {
  if (!from.is_string()) return "";
  return " · " + from.get<std::string>() + " – " + (to.is_string() ? to.get<std::string>() : "");
}

// A draft sales invoice for one fee of the enrolment, with the plan's joining fee when asked.
std::string makeBill(Ctx& c, json& e, const json& plan, const std::string& kind, int64_t amountPaise, json from, json to,
                     bool joining, const std::string& service = "", const std::string& what = "") {
  // Creates the draft and then notes it on the enrolment in memory only. The caller must save the
  // enrolment afterwards, or the draft would exist without any enrolment listing it and the issue
  // route would refuse it.
  bool inclusive = pricesIncludeTax(c);
  json lines = json::array();
  // A fee without a service of its own is billed under the plan's service. The amount is taken as
  // given: any concession has been worked out by the caller.
  lines.push_back({{"serviceItemId", service.empty() ? textOr(plan, "serviceItemId") : service}, {"quantity", "1"},
                   {"unitPricePaise", amountPaise}, {"priceIncludesTax", inclusive}});
  // The joining fee goes on as a second line at its full price, because a concession is applied to
  // the plan's fee alone.
  if (joining && plan.contains("joiningServiceItemId") && plan["joiningServiceItemId"].is_string())
    lines.push_back({{"serviceItemId", plan["joiningServiceItemId"]}, {"quantity", "1"},
                     {"unitPricePaise", intOr(plan, "joiningFeePaise")}, {"priceIncludesTax", inclusive}});
  // This note is also the label the ledger shows for the bill.
  std::string note = (what.empty() ? textOr(plan, "name") : what) + periodText(from, to);
  auto id = makeDraftInvoiceFrom(c, textOr(e, "contactId"), lines, json{{"notes", note}});
  e["bills"].push_back({{"id", id}, {"kind", kind}, {"periodFrom", from}, {"periodTo", to}});
  return id;
}

// The plan's present price less the enrolment's concession. First bills, renewals and upgrades use
// it, while instalments and extra fees carry their own amounts. Because it reads the plan each
// time, a changed price counts from the next bill.
int64_t planFeeFor(const json& e, const json& plan) {
  const json& k = e.value("concession", json());
  int64_t price = intOr(plan, "pricePaise");
  if (!k.is_object()) return price;
  return memberFeeAfterConcession(price, intOr(k, "bps"), intOr(k, "paise"));
}

// The first bill: the whole first period (or the first instalment) and the joining fee.
void firstBill(Ctx& c, json& e, const json& plan) {
  // Sets the dates that later steps rely on as well as making the bill: validTill for a pack or a
  // term, nextDueOn for a recurring plan. It reads the mode from the plan, and it also serves
  // renew when the enrolment has no bill yet.
  long start = *dayOf(e, "startOn");
  std::string mode = billingModeOf(plan);
  json from = deliveryDayText(start), to = nullptr;
  if (mode == "pack") {
    // Both ends belong to the pack, hence the minus one: 30 days from 1 June run to 30 June.
    to = deliveryDayText(start + intOr(plan, "durationDays") - 1);
    e["validTill"] = to;
  } else if (mode == "recurring") {
    // The next period's first day is stored, and this one ends the day before. A monthly plan from
    // 15 January is billed to 14 February and is next due on 15 February.
    long next = memberAddMonths(start, memberCycleMonths(textOr(plan, "cycle")));
    to = deliveryDayText(next - 1);
    e["nextDueOn"] = deliveryDayText(next);
  } else if (plan["termTill"].is_string()) {
    // Someone who joins late in a term is still covered to the term's last day, with the bill's
    // period starting on the day of joining.
    to = plan["termTill"];
    e["validTill"] = to;
  } else {
    // A one-time fee without a term covers no period, so neither the bill nor the enrolment gets
    // an end date.
    from = nullptr;
  }
  auto& inst = e["instalments"];
  if (!inst.empty()) {
    // The joining fee comes on top of the first instalment. Storing the bill's id on the
    // instalment marks it as billed, so the instalment route starts from the second.
    auto id = makeBill(c, e, plan, "JOIN", intOr(inst[0], "amountPaise"), from, to, true);
    inst[0]["invoiceId"] = id;
  } else {
    makeBill(c, e, plan, "JOIN", planFeeFor(e, plan), from, to, true);
  }
}

// Returns the whole set to store, or null when nothing useful is in it. Blank values are dropped,
// so a caller clears one field by sending it blank or leaving it out.
json checkedTradeFields(const json& b) {
  checkTradeFields(b);
  if (!b.contains("tradeFields") || b["tradeFields"].is_null()) return nullptr;
  json out = json::object();
  for (auto& [k, v] : b["tradeFields"].items()) {
    if (k.size() > 40) bad("A trade field's name is too long", "tradeFields");
    if (v.is_null()) continue;
    // Again a byte limit: 200 letters of up to four bytes each.
    if (!v.is_string() || v.get<std::string>().size() > 200 * 4) bad("Trade field " + k + " must be a text of up to 200 letters", "tradeFields");
    auto t = trimmed(v.get<std::string>());
    if (!t.empty()) out[k] = t;
  }
  return out.empty() ? json(nullptr) : out;
}

// Takes the next number from the shop's counter and saves the counter before the enrolment exists.
// If a later step fails the number is used up, which leaves a gap but does not hand it out again.
std::string nextMemberNo(Ctx& c) {
  auto doc = c.app.getShopDoc(COUNTERS, c.shopId, "gym_" + c.shopId).value_or(json{{"id", "gym_" + c.shopId}, {"last", 0}});
  int64_t n = intOr(doc, "last") + 1;
  doc["last"] = n;
  c.app.putDoc(COUNTERS, c.shopId, doc);
  char buf[32];
  // Four digits is the least width, not the most: 12 gives GYM-0012 and 12345 gives GYM-12345.
  std::snprintf(buf, sizeof buf, "GYM-%04lld", static_cast<long long>(n));
  return buf;
}

// Planned instalments of a create body: 2 to 12, the first on the day of joining, in date order,
// adding up to the plan's fee.
json checkedInstalments(const json& b, const json& plan, long start) {
  // No instalments gives an empty list, not null, because later code loops over the field and asks
  // whether it is empty.
  if (!b.contains("instalments") || b["instalments"].is_null()) return json::array();
  const json& list = b["instalments"];
  if (billingModeOf(plan) == "recurring") bad("A plan billed every period is not paid in instalments", "instalments");
  if (!list.is_array() || list.size() < 2 || list.size() > 12) bad("Instalments are 2 to 12", "instalments");
  json out = json::array();
  long last = start;
  int64_t sum = 0;
  int seq = 0;
  for (auto& i : list) {
    if (!i.is_object()) bad("An instalment is an object", "instalments");
    auto d = deliveryDayNumber(textOr(i, "dueOn"));
    auto a = optInt(i, "amountPaise");
    if (!d) bad("An instalment's day is not a real date", "instalments");
    // The first part is billed at once by firstBill, so its date has to be the start day.
    if (seq == 0 && *d != start) bad("The first instalment is due on the day of joining", "instalments");
    // Two parts may fall on the same day; going back in time is what is refused.
    if (*d < last) bad("Each instalment is due on or after the one before", "instalments");
    if (!a || *a <= 0) bad("Each instalment is more than nothing", "instalments");
    last = *d;
    sum += *a;
    // Numbers run from 1 in list order, and the bill route addresses a part by this number. A null
    // invoiceId is the mark of a part not billed yet.
    out.push_back({{"seq", ++seq}, {"dueOn", deliveryDayText(*d)}, {"amountPaise", *a}, {"invoiceId", nullptr}});
  }
  // The total is compared with the plan's full price. Neither the joining fee nor a concession
  // enters into it.
  if (sum != intOr(plan, "pricePaise"))
    throw ApiFail{422, "The instalments do not add up to the plan's fee.", "INSTALMENTS_TOTAL", {{"field", "instalments"}, {"feePaise", plan["pricePaise"]}, {"sumPaise", sum}}};
  return out;
}

// The common entry of the routes that change an enrolment. It settles an ended freeze first, so a
// PAUSED status seen afterwards is a freeze still running. A pack that has run out passes. The
// result is a copy, so changes need a putDoc.
json openOr409(Ctx& c, const std::string& id) {
  auto e = settled(c, enrolmentOr404(c, id));
  if (textOr(e, "storedStatus") == "CANCELLED") throw ApiFail{409, "This enrolment is cancelled.", "CANCELLED"};
  return e;
}

// Makes names comparable regardless of case and outer spaces. It works byte by byte, and the cast
// is needed because tolower is undefined for negative char values, which UTF-8 bytes can be.
std::string lowerTrim(const std::string& s) {
  std::string out;
  for (char ch : trimmed(s)) out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// Missing fields, a null set and blank values all come back as an empty text, so callers need one
// test for "not given".
std::string fieldOf(const json& e, const char* f) {
  const json& t = e.value("tradeFields", json());
  return t.is_object() ? trimmed(textOr(t, f)) : "";
}

// The settled view of all enrolments, newest first, with the id deciding between equal times so
// that pages keep a steady order. Routes that just need to know whether one is cancelled read the
// raw list instead.
std::vector<json> enrolmentsOf(Ctx& c) {
  std::vector<json> out;
  for (auto& e : c.app.listDocs(ENROLMENTS, c.shopId)) out.push_back(settled(c, e));
  std::sort(out.begin(), out.end(), [](const json& a, const json& b) {
    return std::make_pair(textOr(a, "createdAt"), textOr(a, "id")) > std::make_pair(textOr(b, "createdAt"), textOr(b, "id"));
  });
  return out;
}

// A draft or cancelled invoice owes nothing here, whatever its balance field says. The due lists,
// ledger and certificate all go through this rule.
int64_t billBalance(const json& inv) { return textOr(inv, "status") == "ISSUED" ? intOr(inv, "balanceDuePaise") : 0; }

void routesPlans(App& app) {
  app.route("GET", "/fee-plans", [](Ctx& c) {
    std::string section = c.query("section");
    bool activeOnly = c.query("activeOnly") == "true";
    auto enrolments = c.app.listDocs(ENROLMENTS, c.shopId);
    std::vector<json> rows;
    for (auto& p : c.app.listDocs(PLANS, c.shopId)) {
      if (section.size() && textOr(p, "section") != section) continue;
      // A plan without the flag counts as active.
      if (activeOnly && !p.value("isActive", true)) continue;
      rows.push_back(planView(c, p, enrolments));
    }
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return lowerTrim(textOr(a, "name")) < lowerTrim(textOr(b, "name")); });
    return pageOf(rows, c, 100, 100);
  }, {true, "billing.read"});

  app.route("POST", "/fee-plans", [](Ctx& c) {
    json p = planFrom(c, c.body, json{{"id", newId("fpl_")}});
    c.app.putDoc(PLANS, c.shopId, p);
    c.status = 201;
    return json{{"id", p["id"]}};
  }, {true, "billing.write"});

  app.route("PATCH", "/fee-plans/{id}", [](Ctx& c) {
    // The stored plan is the base, so its id survives. Enrolments point at the plan by id and read
    // it when billing, so an edit reaches their next bill without touching their records.
    json p = planFrom(c, c.body, planOr404(c, c.params[0]));
    c.app.putDoc(PLANS, c.shopId, p);
    return json::object();
  }, {true, "billing.write"});

  app.route("GET", "/fee-plans/{id}/instalments/preview", [](Ctx& c) {
    auto p = planOr404(c, c.params[0]);
    // atoi turns text that is not a number into 0, which the range checks below then refuse.
    int count = std::atoi(c.query("count", "3").c_str()), gap = std::atoi(c.query("gapMonths", "1").c_str());
    if (count < 2 || count > 12) bad("Instalments are 2 to 12", "count");
    if (gap < 1 || gap > 12) bad("The gap is 1 to 12 months", "gapMonths");
    auto start = deliveryDayNumber(c.query("startOn", todayText(c.app, c.shopId)));
    if (!start) bad("The first day is not a real date", "startOn");
    json items = json::array();
    int seq = 0;
    // Nothing is stored. The proposal starts on the given day and adds up to the full price, as
    // checkedInstalments demands of the list sent when enrolling.
    for (auto& i : memberInstalments(intOr(p, "pricePaise"), count, gap, *start))
      items.push_back({{"seq", ++seq}, {"dueOn", deliveryDayText(i.dueOn)}, {"amountPaise", i.amountPaise}});
    return json{{"items", items}, {"totalPaise", p["pricePaise"]}};
  }, {true, "billing.read"});
}

void routesClasses(App& app) {
  app.route("GET", "/enrolment-classes", [](Ctx& c) {
    // Classes and areas share one collection: an area has the section "subscription", and the
    // other entries count as classes.
    bool areas = c.query("section") == "subscription", activeOnly = c.query("activeOnly") == "true";
    auto enrolments = c.app.listDocs(ENROLMENTS, c.shopId);
    json items = json::array();
    std::vector<json> rows;
    for (auto& k : c.app.listDocs(CLASSES, c.shopId)) {
      if ((textOr(k, "section") == "subscription") != areas) continue;
      if (activeOnly && !k.value("isActive", true)) continue;
      // Enrolments are tied to a class or area by the text in their trade fields, not by an id, so
      // the match ignores case and outer spaces.
      int64_t n = 0;
      for (auto& e : enrolments)
        if (textOr(e, "storedStatus") != "CANCELLED" && lowerTrim(fieldOf(e, areas ? "area" : "classBatch")) == lowerTrim(textOr(k, "name"))) ++n;
      k["students"] = n;
      k.erase("tenantId");
      rows.push_back(k);
    }
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return lowerTrim(textOr(a, "name")) < lowerTrim(textOr(b, "name")); });
    for (auto& r : rows) items.push_back(r);
    return json{{"items", items}};
  }, {true, "billing.read"});

  // One class of a name: adding it again hands back the one there is.
  app.route("POST", "/enrolment-classes", [](Ctx& c) {
    bool area = optString(c.body, "section", 20).value_or("") == "subscription";
    auto name = trimmed(needString(c.body, "name", 240));
    if (name.empty() || name.size() > (area ? 60u : 40u) * 4) bad(area ? "Name the area (up to 60 letters)" : "Name the class (up to 40 letters)", "name");
    // The search covers switched-off entries too. Such a match is returned as it is, without being
    // switched on, and the reply keeps the normal status because 201 is set further down for a new
    // entry.
    for (auto& k : c.app.listDocs(CLASSES, c.shopId))
      if ((textOr(k, "section") == "subscription") == area && lowerTrim(textOr(k, "name")) == lowerTrim(name)) return json{{"id", k["id"]}, {"name", k["name"]}};
    json k = {{"id", newId("ecl_")}, {"name", name}, {"isActive", true}, {"section", area ? json("subscription") : json(nullptr)}};
    c.app.putDoc(CLASSES, c.shopId, k);
    c.status = 201;
    return json{{"id", k["id"]}, {"name", name}};
  }, {true, "billing.write"});

  app.route("PATCH", "/enrolment-classes/{id}", [](Ctx& c) {
    auto k = c.app.getShopDoc(CLASSES, c.shopId, c.params[0]);
    if (!k) throw ApiFail{404, "No such class in this shop.", "NOT_FOUND"};
    // Only the switch can be changed here. Since enrolments match by name, a changed name would
    // cut off those that carry the old one.
    auto on = optBool(c.body, "isActive");
    if (!on) bad("Say whether the class takes students", "isActive");
    (*k)["isActive"] = *on;
    c.app.putDoc(CLASSES, c.shopId, *k);
    return json::object();
  }, {true, "billing.write"});
}

void routesDue(App& app) {
  app.route("GET", "/enrolments/due", [](Ctx& c) {
    int days = std::atoi(c.query("days", "7").c_str());
    if (days != 7 && days != 15 && days != 30) bad("Ending within 7, 15 or 30 days", "days");
    long today = todayOf(c);
    std::vector<std::pair<long, json>> rows;
    for (auto& e : enrolmentsOf(c)) {
      std::string st = statusOf(e, today);
      // A frozen enrolment has no settled end: its dates move on when it is resumed, so it is left
      // out until then.
      if (st == "CANCELLED" || st == "PAUSED") continue;
      // A pack or a term ends on its last valid day. A recurring plan has none, so the day its
      // next bill is due stands in. A one-time fee without a term has neither and is skipped.
      auto end = dayOf(e, "validTill");
      if (!end) end = dayOf(e, "nextDueOn");
      if (!end) continue;
      // Zero is today and negative numbers are days past. With days=7, rows from 60 days ago to 7
      // days ahead are kept.
      long left = *end - today;
      if (left > days || left < -LOOK_BACK_DAYS) continue;
      auto v = enrolmentView(c, e, false);
      v["daysLeft"] = left;
      rows.emplace_back(left, v);
    }
    // The sort is stable, so rows with the same days left stay newest first.
    std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first < b.first; });
    json items = json::array();
    for (auto& r : rows) items.push_back(r.second);
    return json{{"items", items}};
  }, {true, "billing.read"});

  app.route("GET", "/enrolments/fees-due", [](Ctx& c) {
    json drafts = json::array(), items = json::array();
    std::map<std::string, std::pair<int64_t, int64_t>> byClass;  // class ("" none) -> bills, due
    // Status is not looked at, so a bill left unpaid when an enrolment was cancelled is still
    // listed as due.
    for (auto& e : enrolmentsOf(c)) {
      auto contact = c.app.getShopDoc("contacts", c.shopId, textOr(e, "contactId"));
      auto plan = c.app.getShopDoc(PLANS, c.shopId, textOr(e, "feePlanId"));
      json name = contact ? contact->value("displayName", json()) : json(nullptr);
      json planName = plan ? (*plan)["name"] : json(nullptr);
      for (auto& b : e.value("bills", json::array())) {
        auto inv = invoiceOf(c, textOr(b, "id"));
        // A reference whose invoice cannot be found is skipped, since there is no amount to show.
        if (!inv) continue;
        std::string st = textOr(*inv, "status");
        if (st == "DRAFT") {
          drafts.push_back({{"invoiceId", b["id"]}, {"customerName", name}, {"planName", planName}, {"totalPaise", intOr(*inv, "totalPaise")},
                            {"tradeFields", e.value("tradeFields", json())}});
        } else if (st == "ISSUED" && billBalance(*inv) > 0) {
          auto phone = contact ? textOr(*contact, "phone") : "";
          auto guardian = fieldOf(e, "guardianPhone");
          items.push_back({{"invoiceId", b["id"]}, {"invoiceNumber", inv->value("invoiceNumber", json())}, {"invoiceDate", inv->value("invoiceDate", json())},
                           {"customerName", name}, {"planName", planName}, {"balanceDuePaise", billBalance(*inv)}, {"tradeFields", e.value("tradeFields", json())},
                           {"reminderPhone", guardian.empty() ? json(nullptr) : json(guardian)}, {"customerPhone", phone.empty() ? json(nullptr) : json(phone)},
                           {"payLink", nullptr}});
          // Groups by the class text as written, trimmed but with its case kept. The count is of
          // unpaid bills, so a student with two of them counts twice.
          auto& k = byClass[fieldOf(e, "classBatch")];
          k.first += 1;
          k.second += billBalance(*inv);
        }
      }
    }
    json classes = json::array();
    // The map is in key order, so bills without a class come first and go out with a null name.
    for (auto& [k, v] : byClass) classes.push_back({{"classBatch", k.empty() ? json(nullptr) : json(k)}, {"count", v.first}, {"balanceDuePaise", v.second}});
    return json{{"drafts", drafts}, {"items", items}, {"byClass", classes}};
  }, {true, "billing.read"});

  // Issues the named drafts of the shop's enrolments, in order. A bill already issued is passed
  // over and counted apart, so a batch sent again after a lost reply issues nothing twice.
  app.route("POST", "/enrolments/issue-drafts", [](Ctx& c) {
    auto ids = c.body.find("invoiceIds");
    if (ids == c.body.end() || !ids->is_array() || ids->empty()) bad("Name the bills to issue", "invoiceIds");
    if (ids->size() > MAX_ISSUE) bad("At most 25 bills at a time", "invoiceIds");
    // Gathers the ids of bills that belong to enrolments, so this route cannot issue any other
    // invoice of the shop.
    std::set<std::string> ours;
    for (auto& e : c.app.listDocs(ENROLMENTS, c.shopId))
      for (auto& b : e.value("bills", json::array())) ours.insert(textOr(b, "id"));
    int64_t issued = 0, already = 0;
    std::set<std::string> seen;
    json failed = json::array();
    for (auto& v : *ids) {
      std::string id = v.is_string() ? v.get<std::string>() : "";
      // An id repeated within one request is dropped without being counted in any of the three
      // results.
      if (!seen.insert(id).second) continue;
      // Ownership is tested before the invoice is loaded. An id that is not ours and one with no
      // invoice get the same answer.
      auto inv = ours.count(id) ? invoiceOf(c, id) : std::nullopt;
      if (!inv) { failed.push_back({{"invoiceId", id}, {"reason", "Not a bill of a membership in this shop."}}); continue; }
      std::string st = textOr(*inv, "status");
      if (st == "ISSUED") { ++already; continue; }
      if (st != "DRAFT") { failed.push_back({{"invoiceId", id}, {"reason", "This bill is cancelled."}}); continue; }
      // One refused bill goes into the failed list and the rest carry on. Other kinds of exception
      // are not caught and end the request with the earlier bills already handed to issueInvoice.
      try {
        issueInvoice(c, std::move(*inv), json::object());
        ++issued;
      } catch (const ApiFail& f) {
        failed.push_back({{"invoiceId", id}, {"reason", f.message}});
      }
    }
    return json{{"issued", issued}, {"alreadyIssued", already}, {"failed", failed}};
  }, {true, "billing.write"});

  app.route("GET", "/enrolments/collection", [](Ctx& c) {
    std::string month = c.query("month", todayText(c.app, c.shopId).substr(0, 7));
    // Adding a first day lets the date check judge the month, so 2024-13 is refused.
    if (month.size() != 7 || !deliveryDayNumber(month + "-01")) bad("The month is YYYY-MM", "month");
    std::string area = lowerTrim(c.query("area"));
    // An area sent blank asks for the households without one, while no area at all asks for
    // everyone. Having the parameter must therefore be told apart from its value.
    bool oneArea = c.hasQuery("area");
    long today = todayOf(c);
    std::map<std::string, json> areas;
    int64_t total = 0, unpaid = 0, dueAll = 0;
    for (auto& e : enrolmentsOf(c)) {
      // Frozen households stay in the list; only cancelled ones are left out.
      if (textOr(e, "section") != "subscription" || statusOf(e, today) == "CANCELLED") continue;
      auto a = fieldOf(e, "area");
      if (oneArea && lowerTrim(a) != area) continue;
      std::string state = "none";
      int64_t due = 0;
      bool anyDraft = false, anyDue = false, anyPaid = false;
      for (auto& b : e.value("bills", json::array())) {
        auto inv = invoiceOf(c, textOr(b, "id"));
        if (!inv) continue;
        // A bill belongs to the month its period starts in: 25 January to 24 February counts in
        // January alone. A bill without a period goes by its invoice date.
        std::string on = b["periodFrom"].is_string() ? b["periodFrom"].get<std::string>() : textOr(*inv, "invoiceDate");
        if (on.substr(0, 7) != month) continue;
        std::string st = textOr(*inv, "status");
        if (st == "DRAFT") anyDraft = true;
        else if (st == "ISSUED" && billBalance(*inv) > 0) { anyDue = true; due += billBalance(*inv); }
        else if (st == "ISSUED") anyPaid = true;
      }
      // The most pressing state wins when a month has several bills: with one paid and one still a
      // draft, the row says draft.
      state = anyDue ? "due" : anyDraft ? "draft" : anyPaid ? "paid" : "none";
      auto v = enrolmentView(c, e, false);
      json row = {{"id", e["id"]}, {"customerName", v["customerName"]}, {"planName", v["planName"]}, {"tradeFields", e.value("tradeFields", json())},
                  {"billState", state}, {"balanceDuePaise", due}, {"reminderPhone", v["reminderPhone"]}, {"customerPhone", v["customerPhone"]},
                  {"validTill", v.value("validTill", json())}, {"nextDueOn", v.value("nextDueOn", json())}, {"status", v["status"]}};
      // A new map entry starts as null JSON, which the next line takes as the sign to set up the
      // group.
      auto& g = areas[a];
      if (g.is_null()) g = {{"area", a.empty() ? json(nullptr) : json(a)}, {"unpaid", 0}, {"dueTotalPaise", 0}, {"rows", json::array()}};
      g["rows"].push_back(row);
      ++total;
      // Unpaid takes in the drafts and households with no bill this month as well as those that
      // owe. The money total grows by issued balances alone.
      if (state != "paid") { ++unpaid; g["unpaid"] = g["unpaid"].get<int64_t>() + 1; }
      g["dueTotalPaise"] = g["dueTotalPaise"].get<int64_t>() + due;
      dueAll += due;
    }
    json list = json::array();
    // Named areas go out in key order, and the group without an area is held back for the end.
    for (auto& [k, g] : areas) if (!k.empty()) list.push_back(g);
    if (areas.count("")) list.push_back(areas[""]);
    return json{{"month", month}, {"total", total}, {"unpaid", unpaid}, {"dueTotalPaise", dueAll}, {"areas", list}};
  }, {true, "billing.read"});
}

void routesEnrolments(App& app) {
  app.route("GET", "/enrolments", [](Ctx& c) {
    std::string status = c.query("status", "open"), section = c.query("section"), search = lowerTrim(c.query("search"));
    std::string planId = c.query("feePlanId"), klass = lowerTrim(c.query("classBatch"));
    json counts = {{"open", 0}, {"ACTIVE", 0}, {"EXPIRED", 0}, {"PAUSED", 0}, {"CANCELLED", 0}};
    std::vector<json> rows;
    for (auto& e : enrolmentsOf(c)) {
      if (section.size() && textOr(e, "section") != section) continue;
      if (planId.size() && textOr(e, "feePlanId") != planId) continue;
      if (klass.size() && lowerTrim(fieldOf(e, "classBatch")) != klass) continue;
      auto v = enrolmentView(c, e, false);
      if (search.size()) {
        // The search text is looked for in the name, the phone and the text trade fields, joined
        // by spaces and brought to lower case like the search itself.
        std::string hay = textOr(v, "customerName") + " " + textOr(v, "customerPhone");
        if (e.value("tradeFields", json()).is_object())
          for (auto& [k, f] : e["tradeFields"].items()) if (f.is_string()) hay += " " + f.get<std::string>();
        if (lowerTrim(hay).find(search) == std::string::npos) continue;
      }
      // Counting comes after the other filters but before the status filter, so the numbers for
      // each status stay the same whichever one is being viewed.
      std::string st = textOr(v, "status");
      counts[st] = counts[st].get<int>() + 1;
      if (st != "CANCELLED") counts["open"] = counts["open"].get<int>() + 1;
      // "open" is a group, not a status: it means all but cancelled.
      if (status == "open" ? st == "CANCELLED" : st != status) continue;
      rows.push_back(v);
    }
    json out = pageOf(rows, c, 20, 100);
    out["counts"] = counts;
    return out;
  }, {true, "billing.read"});

  app.route("GET", "/enrolments/{id}", [](Ctx& c) { return enrolmentView(c, settled(c, enrolmentOr404(c, c.params[0])), true); }, {true, "billing.read"});

  app.route("POST", "/enrolments", [](Ctx& c) {
    const json& b = c.body;
    auto contact = c.app.getShopDoc("contacts", c.shopId, needString(b, "contactId", 100));
    // A party marked as deleted is treated like an unknown one.
    if (!contact || !contact->value("deletedAt", json()).is_null()) throw ApiFail{422, "That customer is not among your parties.", "CONTACT_UNKNOWN", {{"field", "contactId"}}};
    auto plan = planOr404(c, needString(b, "feePlanId", 100));
    if (!plan.value("isActive", true)) throw ApiFail{422, "This plan takes no new enrolments.", "PLAN_INACTIVE", {{"field", "feePlanId"}}};
    std::string startOn = b.contains("startOn") && !b["startOn"].is_null() ? needDay(b, "startOn", "The first day is not a real date") : todayText(c.app, c.shopId);
    long start = *deliveryDayNumber(startOn);
    if (plan["termFrom"].is_string()) {
      // planFrom stores both days of a term or neither, so finding the first is enough to read the
      // second. Both end days count as inside the term.
      long from = *dayOf(plan, "termFrom"), till = *dayOf(plan, "termTill");
      if (start < from || start > till)
        throw ApiFail{422, "The start day must be inside the term.", "OUTSIDE_TERM", {{"field", "startOn"}, {"termFrom", plan["termFrom"]}, {"termTill", plan["termTill"]}}};
    }
    // The checks that can refuse the body come before nextMemberNo and firstBill, because those
    // two write to the store. A refused request then uses up no number and leaves no draft.
    json fields = checkedTradeFields(b);
    auto notes = optString(b, "notes", 1200);
    json instalments = checkedInstalments(b, plan, start);
    bool confirm = optBool(b, "confirmDuplicate").value_or(false);
    auto all = c.app.listDocs(ENROLMENTS, c.shopId);
    // Being on the same plan counts as a duplicate even when that enrolment has run out, since
    // renewing it is possible. The error carries its id, and confirmDuplicate enrols anyway.
    if (!confirm)
      for (auto& e : all)
        if (textOr(e, "contactId") == textOr(*contact, "id") && textOr(e, "feePlanId") == textOr(plan, "id") && textOr(e, "storedStatus") != "CANCELLED")
          throw ApiFail{409, textOr(*contact, "displayName") + " is already enrolled on " + textOr(plan, "name") + ".", "ALREADY_ENROLLED", {{"id", e["id"]}}};
    std::string section = textOr(plan, "section");
    // fieldOf expects an enrolment, so the fields are wrapped to look like one. A number given in
    // the body is kept and the counter is left alone.
    if (section == "gym" && fieldOf(json{{"tradeFields", fields}}, "memberNo").empty()) {
      if (fields.is_null()) fields = json::object();
      fields["memberNo"] = nextMemberNo(c);
    }
    // The discount is found through the paying customer: another coaching enrolment under the same
    // contact, not cancelled, is enough. It goes on the new enrolment only, with the plan's
    // percent copied, so later changes to the plan's discount do not reach it.
    json concession = nullptr;
    if (section == "coaching" && intOr(plan, "siblingDiscountBps") > 0)
      for (auto& e : all)
        if (textOr(e, "contactId") == textOr(*contact, "id") && textOr(e, "section") == "coaching" && textOr(e, "storedStatus") != "CANCELLED") {
          concession = {{"kind", "SIBLING"}, {"bps", plan["siblingDiscountBps"]}, {"paise", 0}, {"reason", nullptr}};
          break;
        }
    json e = {{"id", newId("enr_")}, {"createdAt", c.app.nowIso()}, {"contactId", (*contact)["id"]}, {"section", section},
              {"storedStatus", "ACTIVE"}, {"billingMode", billingModeOf(plan)}, {"feePlanId", plan["id"]}, {"planName", plan["name"]},
              {"startOn", startOn}, {"validTill", nullptr}, {"nextDueOn", nullptr}, {"tradeFields", fields}, {"photo", nullptr},
              {"pausedOn", nullptr}, {"pausedUntil", nullptr}, {"pauseReason", nullptr}, {"cancelReason", nullptr},
              {"pendingPlanId", nullptr}, {"pendingPlanName", nullptr}, {"pendingFrom", nullptr}, {"disconnectedOn", nullptr},
              {"disconnectReason", nullptr}, {"concession", concession}, {"sessionsTotal", plan.value("sessions", json())},
              {"sessionsLeft", plan.value("sessions", json())}, {"sessions", json::array()}, {"bills", json::array()},
              {"instalments", instalments}, {"notes", notes && !trimmed(*notes).empty() ? json(trimmed(*notes)) : json(nullptr)}};
    // Runs before the save because it fills in the dates and the bill's reference. If it throws,
    // no enrolment is stored.
    firstBill(c, e, plan);
    c.app.putDoc(ENROLMENTS, c.shopId, e);
    c.status = 201;
    return json{{"id", e["id"]}};
  }, {true, "billing.write"});

  app.route("PATCH", "/enrolments/{id}", [](Ctx& c) {
    auto e = openOr409(c, c.params[0]);
    // The new set replaces the old one whole, so a client has to send back the fields it wants to
    // keep, the member number among them.
    e["tradeFields"] = checkedTradeFields(c.body);
    c.app.putDoc(ENROLMENTS, c.shopId, e);
    return json::object();
  }, {true, "billing.write"});

  // The next bill: the first one when none was made, else the next period of a pack (from the
  // day after it ends, or today once it has run out) or of a plan billed every period.
  app.route("POST", "/enrolments/{id}/renew", [](Ctx& c) {
    auto e = openOr409(c, c.params[0]);
    // Resuming moves the dates by the length of the freeze, so a new period must not be counted
    // from them before that has happened.
    if (textOr(e, "storedStatus") == "PAUSED") throw ApiFail{409, "This enrolment is frozen: resume it first.", "PAUSED"};
    auto plan = planOr404(c, textOr(e, "feePlanId"));
    if (e["bills"].empty()) {
      firstBill(c, e, plan);
    } else if (textOr(e, "billingMode") == "pack") {
      long today = todayOf(c);
      auto till = dayOf(e, "validTill");
      // An early renewal follows on: valid till 20 June and renewed on the 15th, the new pack
      // starts on the 21st. One that ended on 10 June starts on the 15th, so the gap is not
      // billed.
      long from = till && *till >= today ? *till + 1 : today;
      long to = from + intOr(plan, "durationDays") - 1;
      makeBill(c, e, plan, "REPEAT", planFeeFor(e, plan), deliveryDayText(from), deliveryDayText(to), false);
      e["validTill"] = deliveryDayText(to);
      if (plan["sessions"].is_number_integer()) {
        // Sessions left over from the earlier pack are kept and the new ones added to both the
        // total and the remainder.
        e["sessionsTotal"] = intOr(e, "sessionsTotal") + plan["sessions"].get<int64_t>();
        e["sessionsLeft"] = intOr(e, "sessionsLeft") + plan["sessions"].get<int64_t>();
      }
    } else if (textOr(e, "billingMode") == "recurring") {
      // Goes on from the stored due day, not from today, so a member who is three periods behind
      // needs three calls and no period is skipped.
      long from = dayOf(e, "nextDueOn").value_or(*dayOf(e, "startOn"));
      auto pendingFrom = dayOf(e, "pendingFrom");
      // The change applies when the period starts on or after its day. Wanted from 10 March, a
      // period from 1 March is still billed on the old plan and the one from 1 April on the new.
      if (pendingFrom && *pendingFrom <= from) {
        // The switch comes before the dates and the fee are worked out, so both the length of this
        // period and its price are the new plan's.
        plan = planOr404(c, textOr(e, "pendingPlanId"));
        e["feePlanId"] = plan["id"];
        e["planName"] = plan["name"];
        e["pendingPlanId"] = nullptr;
        e["pendingFrom"] = nullptr;
      }
      long next = memberAddMonths(from, memberCycleMonths(textOr(plan, "cycle")));
      makeBill(c, e, plan, "REPEAT", planFeeFor(e, plan), deliveryDayText(from), deliveryDayText(next - 1), false);
      e["nextDueOn"] = deliveryDayText(next);
    } else {
      throw ApiFail{409, "A one-time fee is billed once.", "ONCE_BILLED"};
    }
    c.app.putDoc(ENROLMENTS, c.shopId, e);
    return json{{"validTill", e["validTill"]}};
  }, {true, "billing.write"});

  app.route("POST", "/enrolments/{id}/pause", [](Ctx& c) {
    auto e = openOr409(c, c.params[0]);
    long today = todayOf(c);
    if (textOr(e, "storedStatus") == "PAUSED") throw ApiFail{409, "This enrolment is already frozen.", "PAUSED"};
    if (textOr(e, "billingMode") == "once") throw ApiFail{409, "A one-time fee cannot be frozen.", "ONCE_BILLED"};
    // Only packs can get here as EXPIRED: one-time fees were refused above and recurring plans
    // have no last day.
    if (statusOf(e, today) == "EXPIRED") throw ApiFail{409, "A pack that has run out cannot be frozen.", "EXPIRED"};
    json until = nullptr;
    if (c.body.contains("until") && !c.body["until"].is_null()) {
      auto u = needDay(c.body, "until", "The last day of the freeze is not a real date");
      // The freeze ends by itself when this day comes, so today would give a freeze of no days.
      // Leaving it out makes the freeze open until someone resumes it.
      if (*deliveryDayNumber(u) <= today) bad("A freeze ends after today", "until");
      until = u;
    }
    auto reason = optString(c.body, "reason", 800);
    e["storedStatus"] = "PAUSED";
    // The dates of the pack or the next bill are not touched now. They move on resuming, when the
    // length is known, and this day is what the length is counted from.
    e["pausedOn"] = deliveryDayText(today);
    e["pausedUntil"] = until;
    e["pauseReason"] = reason && !trimmed(*reason).empty() ? json(trimmed(*reason)) : json(nullptr);
    c.app.putDoc(ENROLMENTS, c.shopId, e);
    return json::object();
  }, {true, "billing.write"});

  app.route("POST", "/enrolments/{id}/resume", [](Ctx& c) {
    auto e = openOr409(c, c.params[0]);
    // A freeze whose planned end has come was already closed while loading, so resuming it gets
    // this answer even though the client may still show it as frozen. Resuming on the day of the
    // freeze is allowed and moves nothing.
    if (textOr(e, "storedStatus") != "PAUSED") throw ApiFail{409, "This enrolment is not frozen.", "NOT_PAUSED"};
    resumeOn(e, todayOf(c));
    c.app.putDoc(ENROLMENTS, c.shopId, e);
    return json::object();
  }, {true, "billing.write"});

  app.route("POST", "/enrolments/{id}/cancel", [](Ctx& c) {
    auto e = openOr409(c, c.params[0]);
    auto reason = trimmed(optString(c.body, "reason", 1200).value_or(""));
    if (reason.empty()) bad("Say why it is cancelled", "reason");
    // Final within these routes, since openOr409 refuses the record from now on. Its bills are
    // left as they are, so what is owed on them still shows among the fees due.
    e["storedStatus"] = "CANCELLED";
    e["cancelReason"] = reason;
    e["pausedOn"] = nullptr;
    e["pausedUntil"] = nullptr;
    c.app.putDoc(ENROLMENTS, c.shopId, e);
    return json::object();
  }, {true, "billing.write"});

  // A plan change waits for its day: the first bill of a period starting on or after it uses the
  // new plan. Naming the current plan takes a waiting change back.
  app.route("POST", "/enrolments/{id}/change-plan", [](Ctx& c) {
    auto e = openOr409(c, c.params[0]);
    if (textOr(e, "billingMode") != "recurring") throw ApiFail{409, "Only a plan billed every period is changed this way.", "NOT_RECURRING"};
    auto plan = planOr404(c, needString(c.body, "feePlanId", 100));
    auto on = needDay(c.body, "effectiveOn", "The day is not a real date");
    if (*deliveryDayNumber(on) < todayOf(c)) bad("The change cannot start before today", "effectiveOn");
    // This comes before the fitness checks, so going back to the present plan works even if that
    // plan has since been made inactive.
    if (textOr(plan, "id") == textOr(e, "feePlanId")) {
      e["pendingPlanId"] = nullptr;
      e["pendingFrom"] = nullptr;
    } else {
      if (textOr(plan, "section") != textOr(e, "section") || billingModeOf(plan) != "recurring" || !plan.value("isActive", true))
        throw ApiFail{422, "Pick an active plan of this section billed every period.", "PLAN_UNFIT", {{"field", "feePlanId"}}};
      // There is room for one waiting change, so a second request replaces the first. The switch
      // itself is made by renew.
      e["pendingPlanId"] = plan["id"];
      e["pendingFrom"] = on;
    }
    c.app.putDoc(ENROLMENTS, c.shopId, e);
    return json::object();
  }, {true, "billing.write"});
}

void routesFees(App& app) {
  app.route("POST", "/enrolments/{id}/concession", [](Ctx& c) {
    auto e = openOr409(c, c.params[0]);
    // An empty body takes the concession away.
    if (c.body.empty()) {
      e["concession"] = nullptr;
    } else {
      auto kind = needString(c.body, "kind", 20);
      if (kind != "CONCESSION" && kind != "SIBLING" && kind != "SCHOLAR") bad("The kind is CONCESSION, SIBLING or SCHOLAR", "kind");
      // Both kinds may be given together; the percent is then taken first and the rupees from what
      // remains. Bills already made keep their amounts.
      int64_t bps = optInt(c.body, "bps").value_or(0), paise = optInt(c.body, "paise").value_or(0);
      if (bps < 0 || bps > 10000) bad("The percent off is 0 to 100", "bps");
      if (paise < 0) bad("The rupees off cannot be negative", "paise");
      if (bps == 0 && paise == 0) bad("Give a percent or rupees off", "bps");
      auto reason = optString(c.body, "reason", 480);
      e["concession"] = {{"kind", kind}, {"bps", bps}, {"paise", paise},
                         {"reason", reason && !trimmed(*reason).empty() ? json(trimmed(*reason)) : json(nullptr)}};
    }
    c.app.putDoc(ENROLMENTS, c.shopId, e);
    return json::object();
  }, {true, "billing.write"});

  // A bigger pack from today, its bill less what the unused days of this pack are worth.
  app.route("POST", "/enrolments/{id}/upgrade", [](Ctx& c) {
    auto e = openOr409(c, c.params[0]);
    if (textOr(e, "storedStatus") == "PAUSED") throw ApiFail{409, "This enrolment is frozen: resume it first.", "PAUSED"};
    if (textOr(e, "billingMode") != "pack") throw ApiFail{409, "Only a pack is upgraded.", "NOT_PACK"};
    // The present plan has to be found as well, because its price and length set what the unused
    // days are worth.
    auto old = planOr404(c, textOr(e, "feePlanId"));
    auto plan = planOr404(c, needString(c.body, "feePlanId", 100));
    if (textOr(plan, "id") == textOr(old, "id") || billingModeOf(plan) != "pack" || textOr(plan, "section") != textOr(e, "section") ||
        !plan.value("isActive", true) || intOr(plan, "durationDays") <= 1)
      throw ApiFail{422, "Pick another active pack of this section.", "PLAN_UNFIT", {{"field", "feePlanId"}}};
    long today = todayOf(c);
    auto till = dayOf(e, "validTill");
    // Today counts as unused, as the new pack starts today: valid till the 20th and upgraded on
    // the 11th leaves 10 days. A pack that has run out gives zero or less, which earns no credit.
    long left = till ? *till - today + 1 : 0;
    int64_t newFee = planFeeFor(e, plan);
    // The credit stops at the new fee so that the bill cannot go below zero. With 300000 paise for
    // 30 days and 10 days left the credit is 100000, and a new fee of 800000 is billed at 700000.
    // The same concession is applied to both fees.
    int64_t credit = std::min(newFee, memberUnusedCredit(planFeeFor(e, old), intOr(old, "durationDays"), left));
    // The new pack runs its full length from today instead of being added to the old end, as the
    // old days have been paid back through the credit.
    long to = today + intOr(plan, "durationDays") - 1;
    makeBill(c, e, plan, "REPEAT", newFee - credit, deliveryDayText(today), deliveryDayText(to), false);
    e["feePlanId"] = plan["id"];
    e["planName"] = plan["name"];
    e["validTill"] = deliveryDayText(to);
    c.app.putDoc(ENROLMENTS, c.shopId, e);
    return json{{"creditPaise", credit}};
  }, {true, "billing.write"});

  app.route("GET", "/enrolments/{id}/instalments", [](Ctx& c) {
    auto e = settled(c, enrolmentOr404(c, c.params[0]));
    long today = todayOf(c);
    json items = json::array();
    int64_t billed = 0, total = 0;
    for (auto& i : e.value("instalments", json::array())) {
      json row = {{"seq", i["seq"]}, {"dueOn", i["dueOn"]}, {"amountPaise", i["amountPaise"]}, {"invoiceId", i["invoiceId"]},
                  {"invoiceNumber", nullptr}, {"balanceDuePaise", 0}};
      total += intOr(i, "amountPaise");
      // Billed means that a bill was made, not that it was issued or paid. A draft counts towards
      // the billed total but shows a balance of zero.
      if (i["invoiceId"].is_string()) {
        billed += intOr(i, "amountPaise");
        row["state"] = "BILLED";
        if (auto inv = invoiceOf(c, i["invoiceId"])) {
          row["invoiceNumber"] = inv->value("invoiceNumber", json());
          row["balanceDuePaise"] = billBalance(*inv);
        }
      } else {
        // A part is due from its day onwards, that day included.
        row["state"] = *dayOf(i, "dueOn") <= today ? "DUE" : "UPCOMING";
      }
      items.push_back(row);
    }
    return json{{"count", items.size()}, {"items", items}, {"billedPaise", billed}, {"totalPaise", total}};
  }, {true, "billing.read"});

  // Instalments are billed in order: only the first one not yet billed.
  app.route("POST", "/enrolments/{id}/instalments/{id}/bill", [](Ctx& c) {
    auto e = openOr409(c, c.params[0]);
    auto plan = planOr404(c, textOr(e, "feePlanId"));
    for (auto& i : e["instalments"]) {
      // Skipping the parts with a bill makes the first one left the only candidate. The second id
      // in the path is the part's number, so it must match this one.
      if (i["invoiceId"].is_string()) continue;
      if (std::to_string(intOr(i, "seq")) != c.params[1])
        throw ApiFail{409, "Bill the instalments in order: instalment " + std::to_string(intOr(i, "seq")) + " comes first.", "NOT_NEXT_INSTALMENT"};
      // makeBill appends to the bills array while `i` points into the instalments array, so the
      // reference stays valid. The planned amount is billed as it is, and the due day is not
      // checked, so a part can be billed early.
      i["invoiceId"] = makeBill(c, e, plan, "INSTALMENT", intOr(i, "amountPaise"), nullptr, nullptr, false, "",
                                textOr(plan, "name") + " · instalment " + c.params[1]);
      c.app.putDoc(ENROLMENTS, c.shopId, e);
      return json::object();
    }
    // An enrolment that was made without instalments ends up here as well.
    throw ApiFail{409, "Every instalment is already billed.", "ALL_BILLED"};
  }, {true, "billing.write"});

  app.route("POST", "/enrolments/{id}/extra-fee", [](Ctx& c) {
    auto e = openOr409(c, c.params[0]);
    auto plan = planOr404(c, textOr(e, "feePlanId"));
    auto what = trimmed(needString(c.body, "description", 480));
    if (what.empty()) bad("Say what the fee is for", "description");
    auto amount = needInt(c.body, "amountPaise");
    if (amount <= 0) bad("The fee is more than nothing", "amountPaise");
    // Left blank, makeBill uses the plan's service. The amount is billed in full, because a
    // concession does not touch extra fees.
    std::string service;
    if (c.body.contains("serviceItemId") && !c.body["serviceItemId"].is_null()) {
      service = needString(c.body, "serviceItemId", 100);
      if (!serviceOf(c, service)) throw ApiFail{422, "That service is not in your services.", "SERVICE_UNKNOWN", {{"field", "serviceItemId"}}};
    }
    makeBill(c, e, plan, "EXTRA", amount, nullptr, nullptr, false, service, what);
    c.app.putDoc(ENROLMENTS, c.shopId, e);
    return json::object();
  }, {true, "billing.write"});

  // Issued bills and the payments against them by date; a draft is listed but owes nothing yet.
  app.route("GET", "/enrolments/{id}/ledger", [](Ctx& c) {
    auto e = settled(c, enrolmentOr404(c, c.params[0]));
    std::vector<std::pair<std::string, json>> rows;
    for (auto& b : e.value("bills", json::array())) {
      auto inv = invoiceOf(c, textOr(b, "id"));
      if (!inv || textOr(*inv, "status") == "CANCELLED") continue;
      bool draft = textOr(*inv, "status") == "DRAFT";
      // The digit after the date is part of the sort key: bills get 0 and payments 1, so on a
      // shared day the bill comes first and the running balance does not dip before the charge
      // appears.
      rows.emplace_back(textOr(*inv, "invoiceDate") + "0", json{{"kind", "BILL"}, {"id", b["id"]}, {"date", inv->value("invoiceDate", json())},
                        {"label", textOr(*inv, "notes")}, {"ref", inv->value("invoiceNumber", json())}, {"draft", draft},
                        {"billedPaise", intOr(*inv, "totalPaise")}, {"paidPaise", nullptr}});
    }
    // A payment's time is turned into its day in India before sorting, so that it lines up with
    // the invoice dates.
    for (auto& p : paymentsOf(c, e))
      rows.emplace_back(istDayOf(textOr(p, "receivedAt")) + "1", json{{"kind", "PAYMENT"}, {"id", p["id"]}, {"date", istDayOf(textOr(p, "receivedAt"))},
                        {"label", p["source"]}, {"ref", nullptr}, {"draft", false}, {"billedPaise", nullptr}, {"paidPaise", p["amountPaise"]}});
    std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first < b.first; });
    int64_t billed = 0, paid = 0;
    json out = json::array();
    for (auto& [k, r] : rows) {
      // The balance runs row by row: a bill of 100000 and then a payment of 40000 show 100000 and
      // 60000. A draft's row repeats the balance before it.
      if (r["kind"] == "BILL" && !r["draft"].get<bool>()) billed += r["billedPaise"].get<int64_t>();
      if (r["kind"] == "PAYMENT") paid += r["paidPaise"].get<int64_t>();
      r["balancePaise"] = billed - paid;
      out.push_back(r);
    }
    // The amount due is read from the invoices' own balances, not taken from the running figure
    // above.
    int64_t due = 0;
    for (auto& b : e.value("bills", json::array()))
      if (auto inv = invoiceOf(c, textOr(b, "id"))) due += billBalance(*inv);
    return json{{"rows", out}, {"billedPaise", billed}, {"paidPaise", paid}, {"duePaise", due}};
  }, {true, "billing.read"});

  app.route("GET", "/enrolments/{id}/fee-certificate", [](Ctx& c) {
    auto e = settled(c, enrolmentOr404(c, c.params[0]));
    // Both days are required, since a missing one is no real date. Payments on either end day
    // count.
    auto from = deliveryDayNumber(c.query("from")), to = deliveryDayNumber(c.query("to"));
    if (!from || !to || *to < *from) bad("The period is from and to, YYYY-MM-DD", "from");
    auto v = enrolmentView(c, e, false);
    json payments = json::array();
    int64_t total = 0, owed = 0;
    for (auto& p : paymentsOf(c, e)) {
      auto day = deliveryDayNumber(istDayOf(textOr(p, "receivedAt")));
      if (!day || *day < *from || *day > *to) continue;
      auto inv = invoiceOf(c, textOr(p, "invoiceId"));
      payments.push_back({{"date", deliveryDayText(*day)}, {"amountPaise", p["amountPaise"]}, {"mode", p["source"]},
                          {"billNumber", inv ? inv->value("invoiceNumber", json()) : json(nullptr)}});
      total += intOr(p, "amountPaise");
    }
    // What is still owed covers all the enrolment's bills as they stand now, not just those of the
    // chosen period.
    for (auto& b : e.value("bills", json::array()))
      if (auto inv = invoiceOf(c, textOr(b, "id"))) owed += billBalance(*inv);
    auto student = fieldOf(e, "studentName"), klass = fieldOf(e, "classBatch");
    return json{{"studentName", student.empty() ? json(nullptr) : json(student)}, {"payerName", v["customerName"]},
                {"classBatch", klass.empty() ? json(nullptr) : json(klass)}, {"from", deliveryDayText(*from)}, {"to", deliveryDayText(*to)},
                {"payments", payments}, {"totalPaidPaise", total}, {"stillOwedPaise", owed}};
  }, {true, "billing.read"});
}

// A member's photo, personal-training sessions ticked off one by one, and days present.
void routesMember(App& app) {
  app.route("PUT", "/enrolments/{id}/photo", [](Ctx& c) {
    auto e = openOr409(c, c.params[0]);
    auto it = c.body.find("imageDataUrl");
    // Sending null or leaving the picture out removes the photo.
    if (it == c.body.end() || it->is_null()) {
      e["photo"] = nullptr;
    } else {
      if (!it->is_string()) bad("The photo is a picture's data URL", "imageDataUrl");
      const auto& url = it->get_ref<const std::string&>();
      bool picture = url.rfind("data:image/png;base64,", 0) == 0 || url.rfind("data:image/jpeg;base64,", 0) == 0 || url.rfind("data:image/webp;base64,", 0) == 0;
      if (!picture) bad("The photo must be a PNG, JPEG or WebP picture", "imageDataUrl");
      // The limit is on the data URL, not the picture. Base64 makes data a third longer, so a
      // picture of about 1.5 MB is the most that fits.
      if (url.size() > 2 * 1024 * 1024) bad("The photo is too large", "imageDataUrl");
      e["photo"] = url;
    }
    c.app.putDoc(ENROLMENTS, c.shopId, e);
    return json::object();
  }, {true, "billing.write"});

  app.route("POST", "/enrolments/{id}/sessions", [](Ctx& c) {
    auto e = openOr409(c, c.params[0]);
    // The total is null when the plan came without sessions, which is different from having used
    // them all up.
    if (!e["sessionsTotal"].is_number_integer()) throw ApiFail{409, "This plan has no session count.", "NO_SESSIONS"};
    if (intOr(e, "sessionsLeft") <= 0) throw ApiFail{409, "No sessions left: renew the pack for more.", "NO_SESSIONS_LEFT"};
    std::string today = todayText(c.app, c.shopId);
    bool confirm = optBool(c.body, "confirmDuplicate").value_or(false);
    // Guards against a double tap. Ticks that were undone do not count, and confirmDuplicate
    // allows a real second session on the same day.
    if (!confirm)
      for (auto& s : e["sessions"])
        if (textOr(s, "usedOn") == today && s.value("voidedAt", json()).is_null())
          throw ApiFail{409, "A session was already ticked today.", "SESSION_ALREADY_TODAY"};
    auto note = optString(c.body, "note", 480);
    e["sessions"].push_back({{"id", newId("ses_")}, {"usedOn", today}, {"note", note && !trimmed(*note).empty() ? json(trimmed(*note)) : json(nullptr)},
                             {"voidedAt", nullptr}});
    e["sessionsLeft"] = intOr(e, "sessionsLeft") - 1;
    c.app.putDoc(ENROLMENTS, c.shopId, e);
    return json::object();
  }, {true, "billing.write"});

  app.route("POST", "/enrolments/{id}/sessions/{id}/undo", [](Ctx& c) {
    auto e = openOr409(c, c.params[0]);
    for (auto& s : e["sessions"]) {
      if (textOr(s, "id") != c.params[1]) continue;
      // Without this check, undoing one tick twice would give back two sessions.
      if (!s.value("voidedAt", json()).is_null()) throw ApiFail{409, "This tick is already undone.", "ALREADY_UNDONE"};
      // The tick stays in the list with the time it was undone, so the history is kept while the
      // session becomes usable again.
      s["voidedAt"] = c.app.nowIso();
      e["sessionsLeft"] = intOr(e, "sessionsLeft") + 1;
      c.app.putDoc(ENROLMENTS, c.shopId, e);
      return json::object();
    }
    throw ApiFail{404, "No such session on this enrolment.", "NOT_FOUND"};
  }, {true, "billing.write"});

  app.route("GET", "/enrolments/{id}/attendance", [](Ctx& c) {
    auto e = settled(c, enrolmentOr404(c, c.params[0]));
    long today = todayOf(c);
    std::vector<std::string> days;
    for (auto& d : e.value("attendance", json::array())) if (d.is_string()) days.push_back(d);
    // Sorting through reverse iterators puts the newest day first, and text order is date order
    // for YYYY-MM-DD.
    std::sort(days.rbegin(), days.rend());
    int64_t recent = 0;
    json items = json::array();
    for (auto& d : days) {
      auto n = deliveryDayNumber(d);
      // The count covers the recent window, while the list holds all the days marked.
      if (n && today - *n < LOOK_BACK_DAYS && *n <= today) ++recent;
      items.push_back({{"day", d}});
    }
    return json{{"count", recent}, {"items", items}};
  }, {true, "billing.read"});

  // A day is marked once, however often it is sent.
  app.route("POST", "/enrolments/{id}/attendance", [](Ctx& c) {
    auto e = openOr409(c, c.params[0]);
    std::string day = c.body.contains("day") && !c.body["day"].is_null() ? needDay(c.body, "day", "The day is not a real date") : todayText(c.app, c.shopId);
    if (*deliveryDayNumber(day) > todayOf(c)) bad("That day has not come yet", "day");
    // A new enrolment is stored without this list, so it is created at the first mark.
    if (!e.contains("attendance") || !e["attendance"].is_array()) e["attendance"] = json::array();
    // Returns before the save, as there is nothing to change.
    for (auto& d : e["attendance"]) if (d == day) return json::object();
    e["attendance"].push_back(day);
    c.app.putDoc(ENROLMENTS, c.shopId, e);
    return json::object();
  }, {true, "billing.write"});
}

}  // namespace

void registerMemberships(App& app) {
  routesPlans(app);
  routesClasses(app);
  routesDue(app);  // before /enrolments/{id}, which would take "due" for an id
  routesEnrolments(app);
  routesFees(app);
  routesMember(app);

  // Tests set the shop's business day: {"action":"membershipsToday","shopId":...,"day":"YYYY-MM-DD"}
  // (no day goes back to India time).
  auto earlier = app.extraControl;
  // Wraps the handler that was there before instead of replacing it, so other actions still reach
  // it. The old one is held by value because the member it came from is overwritten here, while
  // the app is held by reference and must outlive the handler.
  app.extraControl = [&app, earlier](const json& b) -> json {
    if (b.value("action", "") != "membershipsToday") {
      if (earlier) return earlier(b);
      throw ApiFail{400, "Unknown control action", "UNKNOWN_ACTION"};
    }
    std::string shop = b.value("shopId", "");
    if (shop.empty()) throw ApiFail{400, "shopId is needed", "FIELD_VALUE", {{"field", "shopId"}}};
    std::string day = b.contains("day") && b["day"].is_string() ? b["day"].get<std::string>() : "";
    if (!day.empty() && !deliveryDayNumber(day)) throw ApiFail{400, "day must be a date YYYY-MM-DD", "FIELD_VALUE", {{"field", "day"}}};
    // The id has to match the one todayText looks up.
    json doc = {{"id", "today_" + shop}, {"day", day}};
    app.putDoc(CLOCK, shop, doc);
    // Replies with the day now in force, which is India's date when the setting was cleared.
    return json{{"day", todayText(app, shop)}};
  };
}

}  // namespace dc
