// Delivery rounds: delivery customers (an item, a usual quantity and a rhythm on a route), their
// pauses, holidays and stops, the day sheet of a round and the morning marks. A mark is kept once
// per customer and day: sending it again, however often, replaces it and never adds a second.
#include <algorithm>
#include <map>
#include <set>

#include "crypto.h"
#include "family_delivery.h"
#include "server.h"

namespace dc {

namespace {

constexpr const char* SUBS = "deliverySubscriptions";
constexpr const char* MARKS = "deliveryMarks";
constexpr size_t MAX_MARKS = 500;
// Both ages are inclusive: a mark exactly 62 days old is still taken and one exactly 7 days old
// needs no reason. The numbers are repeated in the refusal texts of markProblem, so change them
// together.
constexpr long MAX_AGE_DAYS = 62, FREE_DAYS = 7;

// Days from civil (proleptic Gregorian), after H. Hinnant's algorithm.
long fromCivil(long y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and the leap
  // day falls at the very end. 1970-01-01 becomes year 1969, month index 10.
  y -= m <= 2;
  // Integer division rounds toward zero, so a negative year is first moved down to get the floor.
  // Year 0000 reaches this in January and February, when y becomes -1.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years, or 146097 days, and the last number moves day 0 to 1970-01-01. For that
  // date era is 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<long>(doe) - 719468;
}

// The exact inverse of fromCivil, writing its result into y, m and d. Both must keep the same day
// 0 and March-based year, or dates turned into numbers and back would shift.
void toCivil(long z, long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The divisions take out the leap days already passed in the era, so that dividing by 365 cannot
  // run ahead into the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// Counts the days between the first of this month and the first of the next, so leap years follow
// from fromCivil: February gives 29 in 2024 and 28 in 2023. The month must already be 1 to 12.
unsigned monthLength(long y, unsigned m) {
  long next = m == 12 ? fromCivil(y + 1, 1, 1) : fromCivil(y, m + 1, 1);
  return static_cast<unsigned>(next - fromCivil(y, m, 1));
}

}  // namespace

// Takes exactly YYYY-MM-DD and a date that exists: 2023-02-29 gives nullopt. Empty text gives
// nullopt too, which the pause, stop and start checks below rely on to mean that no date is set.
std::optional<long> deliveryDayNumber(const std::string& s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  // The digits are checked before std::stol and std::stoul, which would throw on letters and
  // accept signs or leading spaces.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
  long y = std::stol(s.substr(0, 4));
  unsigned m = static_cast<unsigned>(std::stoul(s.substr(5, 2))), d = static_cast<unsigned>(std::stoul(s.substr(8, 2)));
  // The month range is tested first because monthLength is only meaningful for 1 to 12.
  if (m < 1 || m > 12 || d < 1 || d > monthLength(y, m)) return std::nullopt;
  return fromCivil(y, m, d);
}

std::string deliveryDayText(long n) {
  long y; unsigned m, d;
  toCivil(n, y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04ld-%02u-%02u", y, m, d);
  return buf;
}

// Returns 1 for Monday to 7 for Sunday, the numbering stored in a customer's days. The added 7
// keeps days before 1970 from giving a negative remainder: day 0 gives 3 + 1 = 4, and day -1 gives
// 2 + 1 = 3, a Wednesday.
int deliveryWeekday(long n) {
  // 1970-01-01 was a Thursday (4).
  long w = ((n % 7) + 7 + 3) % 7;  // 0 Monday
  return static_cast<int>(w) + 1;
}

// Brings a typed quantity to one spelling: "007.50" becomes "7.5" and "3.000" becomes "3". Other
// code depends on this form, since isZero compares with "0" and a dot is taken to mean a real
// fraction. ".5", "5." and signs give nullopt.
std::optional<std::string> deliveryQuantity(const std::string& raw) {
  std::string t = trimmed(raw);
  size_t i = 0, whole = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) { ++i; ++whole; }
  // The limit of 5 counts typed digits before leading zeros are dropped, so "000012" is refused
  // although its value is small.
  if (whole == 0 || whole > 5) return std::nullopt;
  std::string w = t.substr(0, whole), f;
  if (i < t.size()) {
    if (t[i] != '.') return std::nullopt;
    f = t.substr(i + 1);
    if (f.empty() || f.size() > 3 || !std::all_of(f.begin(), f.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); })) return std::nullopt;
  }
  while (w.size() > 1 && w[0] == '0') w.erase(0, 1);
  while (!f.empty() && f.back() == '0') f.pop_back();
  return f.empty() ? w : w + "." + f;
}

namespace {

// Always throws, so callers may use the checked value right after a failed test would have called
// this. The field name goes out with the error.
[[noreturn]] void bad(const std::string& message, const std::string& field) {
  throw ApiFail{400, message, "VALIDATION", {{"field", field}}};
}

long todayNumber(Ctx& c) { return *deliveryDayNumber(c.app.todayIst()); }

// Returns the text rather than the day number, because dates are stored as text and parsed again
// wherever they are compared.
std::string needDay(const json& b, const char* field, const std::string& message) {
  auto t = needString(b, field, 10);
  if (!deliveryDayNumber(t)) bad(message, field);
  return t;
}

// Hands back a copy of the document. A handler that changes it must write it with putDoc for the
// change to last.
json subOr404(Ctx& c, const std::string& id) {
  auto s = c.app.getShopDoc(SUBS, c.shopId, id);
  if (!s) throw ApiFail{404, "No such delivery customer in this shop.", "NOT_FOUND", {{"id", id}}};
  return *s;
}

// Works only on the output of deliveryQuantity, where "0", "00" and "0.000" have all become "0".
bool isZero(const std::string& q) { return q == "0"; }

// The rhythm of a body: a month day, or weekdays 1 (Monday) to 7 (Sunday).
void applyRhythm(const json& b, json& sub) {
  // A month day wins over any weekdays sent with it. Both fields are written on either path, so
  // switching from one rhythm to the other leaves nothing of the old one behind.
  auto md = b.find("monthDay");
  if (md != b.end() && !md->is_null()) {
    if (!md->is_number_integer() || md->get<int64_t>() < 1 || md->get<int64_t>() > 31) bad("A day of the month is 1 to 31", "monthDay");
    sub["monthDay"] = md->get<int64_t>();
    // plannedOn looks at monthDay first, so these seven days do not make the customer a daily one.
    sub["days"] = json::array({1, 2, 3, 4, 5, 6, 7});
    return;
  }
  auto d = b.find("days");
  if (d == b.end() || !d->is_array() || d->empty()) bad("Pick the days of delivery", "days");
  // The set sorts the days and drops repeats: [5, 1, 5] is stored as [1, 5].
  std::set<int64_t> days;
  for (auto& v : *d) {
    if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > 7) bad("A week day is 1 (Monday) to 7 (Sunday)", "days");
    days.insert(v.get<int64_t>());
  }
  sub["monthDay"] = nullptr;
  sub["days"] = json(std::vector<int64_t>(days.begin(), days.end()));
}

// Writes all three fields each time: a missing or blank route or note becomes null and a missing
// order 0. An edit that leaves one out therefore clears it.
void applyPlace(const json& b, json& sub) {
  auto route = optString(b, "route", 60);
  sub["route"] = route && !trimmed(*route).empty() ? json(trimmed(*route)) : json(nullptr);
  auto order = optInt(b, "routeOrder").value_or(0);
  if (order < 0 || order > 99999) bad("The order on the route is 0 to 99999", "routeOrder");
  sub["routeOrder"] = order;
  auto note = optString(b, "note", 300);
  sub["note"] = note && !trimmed(*note).empty() ? json(trimmed(*note)) : json(nullptr);
}

// The whole-number test runs on the normalised text, so "3.0" passes for cans as "3" while "2.5"
// is refused. A usual quantity of zero is refused in either case.
std::string checkedQuantity(const json& b, bool wholeOnly) {
  auto q = deliveryQuantity(needString(b, "quantity", 20));
  if (!q || isZero(*q)) bad("Type the usual quantity (up to 3 places)", "quantity");
  if (wholeOnly && q->find('.') != std::string::npos) bad("Cans are counted whole: type a whole quantity", "quantity");
  return *q;
}

// Both ends belong to the pause: from the 10th until the 12th covers the 12th but not the 13th.
// Without a last day it runs on until resumed. The stored status is not looked at, so whoever ends
// a pause must clear the dates as well.
bool pausedOn(const json& s, long day) {
  auto from = deliveryDayNumber(textOr(s, "pausedFrom"));
  if (!from || day < *from) return false;
  auto until = deliveryDayNumber(textOr(s, "pausedUntil"));
  return !until || day <= *until;
}

// The stored stop date is the first day without delivery: with a stop on the 10th, the 9th still
// runs and the 10th does not.
bool stoppedBy(const json& s, long day) {
  auto stop = deliveryDayNumber(textOr(s, "stoppedOn"));
  return textOr(s, "storedStatus") == "STOPPED" && stop && day >= *stop;
}

// Pauses are deliberately no part of this test, so a paused customer still gets a row on the sheet
// and can still be marked. Without a valid start date nothing runs.
bool runningOn(const json& s, long day) {
  auto start = deliveryDayNumber(textOr(s, "startOn"));
  return start && day >= *start && !stoppedBy(s, day);
}

bool plannedOn(const json& s, long day) {
  if (!runningOn(s, day) || pausedOn(s, day)) return false;
  auto md = s.find("monthDay");
  if (md != s.end() && md->is_number_integer()) {
    long y; unsigned m, d;
    toCivil(day, y, m, d);
    // A month day past the end of a short month falls on its last day: 31 means the 30th in April
    // and the 28th or 29th in February.
    return d == std::min<unsigned>(static_cast<unsigned>(md->get<int64_t>()), monthLength(y, m));
  }
  int wd = deliveryWeekday(day);
  for (auto& v : s.value("days", json::array())) if (v.is_number_integer() && v.get<int>() == wd) return true;
  return false;
}

// One customer and day always give the same id, which is what makes a repeated mark replace the
// earlier one. A change to this format would detach the marks already stored.
std::string markId(const std::string& sub, const std::string& day) { return sub + "_" + day; }

json markOf(Ctx& c, const std::string& sub, const std::string& day) {
  auto m = c.app.getShopDoc(MARKS, c.shopId, markId(sub, day));
  // Null means the day has no mark at all, which differs from a SKIPPED mark with quantity "0".
  if (!m) return nullptr;
  json out = {{"status", textOr(*m, "status")}, {"quantity", textOr(*m, "quantity")}, {"cansReturned", intOr(*m, "cansReturned")}};
  return out;
}

}  // namespace

// Cans with the customer: the opening count, plus what was delivered, less what came back.
json deliveryCansOut(Ctx& c, const json& s) {
  // Null tells that cans are not counted for this customer, as against 0 for none left with them.
  if (!s.value("tracksCans", false)) return nullptr;
  int64_t out = intOr(s, "openingCans");
  for (auto& m : c.app.listDocs(MARKS, c.shopId)) {
    if (textOr(m, "subscriptionId") != textOr(s, "id")) continue;
    auto q = deliveryQuantity(textOr(m, "quantity"));
    // A skipped day adds no cans, but empties taken back that day still count below. An opening 4,
    // 2 delivered and 3 returned leave 3.
    if (textOr(m, "status") != "SKIPPED" && q && q->find('.') == std::string::npos) out += std::stoll(*q);
    out -= intOr(m, "cansReturned");
  }
  // More cans returned than were ever counted out shows as 0, not as a negative number.
  return std::max<int64_t>(out, 0);
}

namespace {

json cansOutOf(Ctx& c, const json& s) { return deliveryCansOut(c, s); }

// Works on its own copy, so the status worked out here is never saved by this function. Statuses
// that depend on the date are thus derived at each read, with no nightly job.
json subView(Ctx& c, json s) {
  long today = todayNumber(c);
  std::string stored = textOr(s, "storedStatus", "ACTIVE");
  if (stored == "PAUSED") {
    auto until = deliveryDayNumber(textOr(s, "pausedUntil"));
    // The last day of a pause still counts as paused, hence the strict comparison. The stored
    // document stays PAUSED until another request changes it.
    if (until && *until < today) { stored = "ACTIVE"; s["pausedFrom"] = nullptr; s["pausedUntil"] = nullptr; }
  }
  std::string status = stored;
  // A stop dated in the future reads STOPPED and becomes ENDED when its day arrives. A pause yet
  // to begin reads ACTIVE in status while storedStatus stays PAUSED, so a caller can tell that
  // there is a pause to resume.
  if (stored == "STOPPED") status = stoppedBy(s, today) ? "ENDED" : "STOPPED";
  else if (stored == "PAUSED" && !pausedOn(s, today)) status = "ACTIVE";
  s["storedStatus"] = stored;
  s["status"] = status;
  s["cansOut"] = cansOutOf(c, s);
  s.erase("openingCans");
  s.erase("tenantId");
  return s;
}

json sheetRow(Ctx& c, const json& s, long day) {
  std::string d = deliveryDayText(day);
  return {{"subscriptionId", s["id"]}, {"customerName", s.value("customerName", json())}, {"customerPhone", s.value("customerPhone", json())},
          {"productName", s.value("productName", json())}, {"unit", s.value("unit", json())}, {"usualQuantity", s.value("usualQuantity", json())},
          {"route", s.value("route", json())}, {"note", s.value("note", json())}, {"tracksCans", s.value("tracksCans", false)},
          {"cansOut", cansOutOf(c, s)}, {"planned", plannedOn(s, day)}, {"monthBilled", deliveryMonthBilled(c, textOr(s, "contactId"), d.substr(0, 7))}, {"mark", markOf(c, textOr(s, "id"), d)}};
}

// Route names are compared only in this form, so "North " and "north" are one route. The set from
// deliveryRoutesOf is searched with it too and must hold names in the same form. The cast is
// needed because std::tolower is undefined for negative char values.
std::string lowerTrim(const std::string& s) {
  std::string out;
  for (char ch : trimmed(s)) out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// Customers without a route come first, as their key is empty. The id as last key settles ties, so
// the order is the same from one request to the next.
std::vector<json> byRoute(std::vector<json> subs) {
  std::sort(subs.begin(), subs.end(), [](const json& a, const json& b) {
    auto ka = std::make_tuple(lowerTrim(textOr(a, "route")), intOr(a, "routeOrder"), textOr(a, "customerName"), textOr(a, "id"));
    auto kb = std::make_tuple(lowerTrim(textOr(b, "route")), intOr(b, "routeOrder"), textOr(b, "customerName"), textOr(b, "id"));
    return ka < kb;
  });
  return subs;
}

// Why a mark cannot be taken, or "" when it can.
std::string markProblem(Ctx& c, const json& m, long today, json& stored) {
  if (!m.is_object()) return "A mark is an object";
  std::string subId = textOr(m, "subscriptionId"), dayText = textOr(m, "day");
  auto day = deliveryDayNumber(dayText);
  if (!day) return "Not a real date";
  // The caller passes today in, so a whole batch is judged against one date even if midnight
  // passes meanwhile.
  if (*day > today) return "That day has not come yet";
  if (today - *day > MAX_AGE_DAYS) return "Too old to mark (more than 62 days ago)";
  auto s = c.app.getShopDoc(SUBS, c.shopId, subId);
  if (subId.empty() || !s) return "No such delivery customer";
  // Only start and stop count here: a delivery on a paused or unplanned day can be marked.
  if (!runningOn(*s, *day)) return "No delivery for this customer on that day";
  // No set at all means no limit on routes. With a set, a customer without a route is looked up as
  // empty text.
  if (auto mine = deliveryRoutesOf(c); mine && !mine->count(lowerTrim(textOr(*s, "route")))) return "This route is given to someone else";
  if (deliveryMonthBilled(c, textOr(*s, "contactId"), dayText.substr(0, 7))) return "This month is already billed";
  std::string status = textOr(m, "status");
  if (status != "DELIVERED" && status != "CHANGED" && status != "SKIPPED") return "Unknown mark";
  // A DELIVERED mark copies the usual quantity of this moment and ignores any quantity sent, so a
  // later change of the usual quantity leaves past marks as they were.
  std::string qty = textOr(*s, "usualQuantity");
  if (status == "SKIPPED") qty = "0";
  if (status == "CHANGED") {
    auto q = m.find("quantity");
    // The quantity must come as text, so a JSON number is refused. Zero is accepted for a CHANGED
    // mark.
    auto n = q != m.end() && q->is_string() ? deliveryQuantity(q->get<std::string>()) : std::nullopt;
    if (!n) return "The quantity is not a number (up to 3 places)";
    qty = *n;
  }
  int64_t cans = 0;
  if (auto cr = m.find("cansReturned"); cr != m.end() && !cr->is_null()) {
    if (!cr->is_number_integer() || cr->get<int64_t>() < 0 || cr->get<int64_t>() > 9999) return "Cans taken back are 0 to 9999";
    cans = cr->get<int64_t>();
  }
  std::string reason;
  if (auto r = m.find("backdateReason"); r != m.end() && r->is_string()) reason = trimmed(r->get<std::string>());
  // The size is in bytes, and a UTF-8 character takes up to four, so 120 characters of any script
  // fit.
  if (reason.size() > 120 * 4) return "The reason is too long";
  // If today is the 20th, the 13th needs no reason and the 12th does. A reason sent for a recent
  // day is kept as well.
  if (today - *day > FREE_DAYS && reason.size() < 3) return "A mark more than 7 days back needs a reason";
  // Filled only after every check has passed, so the caller may use it only when the returned text
  // is empty.
  stored = {{"id", markId(subId, dayText)}, {"subscriptionId", subId}, {"day", dayText}, {"status", status}, {"quantity", qty},
            {"cansReturned", cans}, {"backdateReason", reason.empty() ? json(nullptr) : json(reason)}};
  return "";
}

}  // namespace

void registerDelivery(App& app) {
  app.route("GET", "/delivery/subscriptions", [](Ctx& c) {
    std::string status = c.query("status", "open"), route = lowerTrim(c.query("route")), search = lowerTrim(c.query("search"));
    json counts = {{"open", 0}, {"ACTIVE", 0}, {"PAUSED", 0}, {"STOPPED", 0}, {"ENDED", 0}};
    std::set<std::string> routes;
    std::vector<json> rows;
    auto mine = deliveryRoutesOf(c);
    for (auto& raw : byRoute(c.app.listDocs(SUBS, c.shopId))) {
      if (mine && !mine->count(lowerTrim(textOr(raw, "route")))) continue;
      auto s = subView(c, raw);
      std::string st = textOr(s, "status");
      // Gathered before the route and search filters, so the choice of routes does not shrink once
      // one is picked.
      if (!textOr(s, "route").empty()) routes.insert(textOr(s, "route"));
      if (route.size() && lowerTrim(textOr(s, "route")) != route) continue;
      if (search.size()) {
        std::string hay = lowerTrim(textOr(s, "customerName") + " " + textOr(s, "customerPhone") + " " + textOr(s, "productName") + " " + textOr(s, "route"));
        if (hay.find(search) == std::string::npos) continue;
      }
      // Counted after the route and search filters but before the status filter and the paging, so
      // each status keeps its full number whichever one is being shown.
      counts[st] = counts[st].get<int>() + 1;
      if (st != "ENDED") counts["open"] = counts["open"].get<int>() + 1;
      // "open" takes everything but ENDED; any other value must equal the status exactly.
      if (status == "open" ? st == "ENDED" : st != status) continue;
      rows.push_back(s);
    }
    json out = pageOf(rows, c, 100, 100);
    out["counts"] = counts;
    out["routes"] = json(std::vector<std::string>(routes.begin(), routes.end()));
    return out;
  }, {true, "billing.read"});

  app.route("GET", "/delivery/subscriptions/{id}", [](Ctx& c) { return subView(c, subOr404(c, c.params[0])); }, {true, "billing.read"});

  app.route("POST", "/delivery/subscriptions", [](Ctx& c) {
    const json& b = c.body;
    auto contact = c.app.getShopDoc("contacts", c.shopId, needString(b, "contactId", 100));
    if (!contact || !contact->value("deletedAt", json()).is_null()) throw ApiFail{422, "That customer is not among your parties.", "CONTACT_UNKNOWN", {{"field", "contactId"}}};
    auto product = c.app.getShopDoc("products", c.shopId, needString(b, "productId", 100));
    if (!product || !product->value("deletedAt", json()).is_null()) throw ApiFail{422, "That item is not in your items.", "PRODUCT_UNKNOWN", {{"field", "productId"}}};
    bool cans = optBool(b, "tracksCans").value_or(false);
    // The customer's and item's names, phone and unit are copied in, and the list and sheet read
    // these copies instead of looking up the party or item again.
    json s = {{"id", newId("dsub_")}, {"contactId", (*contact)["id"]}, {"customerName", textOr(*contact, "displayName")},
              {"customerPhone", textOr(*contact, "phone").empty() ? json(nullptr) : json(textOr(*contact, "phone"))},
              {"productId", (*product)["id"]}, {"productName", textOr(*product, "name")}, {"unit", textOr(*product, "unit")},
              {"usualQuantity", checkedQuantity(b, cans)}, {"tracksCans", cans}, {"storedStatus", "ACTIVE"},
              {"pausedFrom", nullptr}, {"pausedUntil", nullptr}, {"stoppedOn", nullptr}, {"stopReason", nullptr}};
    // Every check from here on throws before putDoc, so a refused request stores nothing.
    applyRhythm(b, s);
    applyPlace(b, s);
    s["startOn"] = b.contains("startOn") ? needDay(b, "startOn", "The first day is not a real date") : c.app.todayIst();
    auto opening = optInt(b, "openingCans").value_or(0);
    if (opening < 0 || opening > 9999) bad("Cans already with them are 0 to 9999", "openingCans");
    s["openingCans"] = cans ? opening : 0;
    c.app.putDoc(SUBS, c.shopId, s);
    c.status = 201;
    return json{{"id", s["id"]}};
  }, {true, "billing.write"});

  app.route("PATCH", "/delivery/subscriptions/{id}", [](Ctx& c) {
    auto s = subOr404(c, c.params[0]);
    // No route here leads out of STOPPED: edit, pause and a second stop refuse it, and resume
    // wants PAUSED. Delivery to that customer again takes a new entry.
    if (textOr(s, "storedStatus") == "STOPPED") throw ApiFail{409, "This delivery is stopped.", "STOPPED"};
    // The quantity and rhythm must be sent with every edit. Item, start day and can tracking stay
    // as they were created, so the stored tracksCans decides whether fractions are allowed.
    s["usualQuantity"] = checkedQuantity(c.body, s.value("tracksCans", false));
    applyRhythm(c.body, s);
    applyPlace(c.body, s);
    c.app.putDoc(SUBS, c.shopId, s);
    return json::object();
  }, {true, "billing.write"});

  app.route("POST", "/delivery/subscriptions/{id}/pause", [](Ctx& c) {
    auto s = subOr404(c, c.params[0]);
    if (textOr(s, "storedStatus") == "STOPPED") throw ApiFail{409, "This delivery is stopped.", "STOPPED"};
    auto from = needDay(c.body, "from", "The first day of the pause is not a real date");
    if (*deliveryDayNumber(from) < todayNumber(c)) bad("A pause cannot start before today", "from");
    json until = nullptr;
    if (c.body.contains("until") && !c.body["until"].is_null()) {
      auto u = needDay(c.body, "until", "The last day of the pause is not a real date");
      if (*deliveryDayNumber(u) < *deliveryDayNumber(from)) bad("The last day is before the first", "until");
      until = u;
    }
    // Pausing a paused customer is allowed and simply replaces the earlier dates.
    s["storedStatus"] = "PAUSED";
    s["pausedFrom"] = from;
    s["pausedUntil"] = until;
    c.app.putDoc(SUBS, c.shopId, s);
    return json::object();
  }, {true, "billing.write"});

  app.route("POST", "/delivery/subscriptions/{id}/resume", [](Ctx& c) {
    auto s = subOr404(c, c.params[0]);
    // Tests the stored status, so a pause that has not begun yet can be called off this way too.
    if (textOr(s, "storedStatus") != "PAUSED") throw ApiFail{409, "This delivery is not paused.", "NOT_PAUSED"};
    s["storedStatus"] = "ACTIVE";
    s["pausedFrom"] = nullptr;
    s["pausedUntil"] = nullptr;
    c.app.putDoc(SUBS, c.shopId, s);
    return json::object();
  }, {true, "billing.write"});

  app.route("POST", "/delivery/subscriptions/{id}/stop", [](Ctx& c) {
    auto s = subOr404(c, c.params[0]);
    if (textOr(s, "storedStatus") == "STOPPED") throw ApiFail{409, "This delivery is already stopped.", "STOPPED"};
    auto from = needDay(c.body, "from", "The last day is not a real date");
    if (*deliveryDayNumber(from) < todayNumber(c)) bad("A stop cannot start before today", "from");
    auto reason = optString(c.body, "reason", 300);
    s["storedStatus"] = "STOPPED";
    s["stoppedOn"] = from;
    s["stopReason"] = reason && !trimmed(*reason).empty() ? json(trimmed(*reason)) : json(nullptr);
    s["pausedFrom"] = nullptr;
    s["pausedUntil"] = nullptr;
    c.app.putDoc(SUBS, c.shopId, s);
    return json::object();
  }, {true, "billing.write"});

  app.route("GET", "/delivery/subscriptions/{id}/month", [](Ctx& c) {
    auto s = subOr404(c, c.params[0]);
    std::string month = c.query("month", c.app.todayIst().substr(0, 7));
    auto first = deliveryDayNumber(month + "-01");
    // The length check of deliveryDayNumber already forces 7 characters here, and bad throws, so
    // first can be dereferenced below.
    if (month.size() != 7 || !first) bad("The month is YYYY-MM", "month");
    long y; unsigned m, d;
    toCivil(*first, y, m, d);
    unsigned len = monthLength(y, m);
    // Delivered quantity in thousandths, added up here from the stored marks.
    int64_t delivered = 0, days = 0, skipped = 0, cans = 0;
    json calendar = json::array();
    for (unsigned i = 0; i < len; ++i) {
      long day = *first + i;
      json mark = markOf(c, textOr(s, "id"), deliveryDayText(day));
      // Days without a mark still enter the calendar with a null mark, including those yet to
      // come, but add nothing to the totals.
      if (!mark.is_null()) {
        cans += intOr(mark, "cansReturned");
        if (textOr(mark, "status") == "SKIPPED") ++skipped;
        else {
          ++days;
          std::string q = textOr(mark, "quantity");
          auto dot = q.find('.');
          std::string w = q.substr(0, dot), f = dot == std::string::npos ? "" : q.substr(dot + 1);
          // Padding on the right turns the decimals into thousandths: "2.5" gives "5", then "500",
          // so 2 * 1000 + 500 = 2500. Whole numbers avoid the rounding drift of floating point.
          f.resize(3, '0');
          delivered += std::stoll(w) * 1000 + std::stoll(f);
        }
        mark = {{"status", mark["status"]}, {"quantity", mark["quantity"]}};
      }
      calendar.push_back({{"day", deliveryDayText(day)}, {"weekday", deliveryWeekday(day)}, {"planned", plannedOn(s, day)}, {"mark", mark}});
    }
    std::string f = std::to_string(delivered % 1000);
    // Zeros lost by to_string are put back in front: 3050 leaves 50, which must become "050" to
    // read 3.05 and not 3.5.
    f.insert(0, 3 - f.size(), '0');
    while (!f.empty() && f.back() == '0') f.pop_back();
    std::string qty = std::to_string(delivered / 1000) + (f.empty() ? "" : "." + f);
    return json{{"month", month}, {"deliveredQuantity", qty}, {"deliveredDays", days}, {"skippedDays", skipped}, {"cansReturned", cans},
                {"monthBilled", deliveryMonthBilled(c, textOr(s, "contactId"), month)}, {"calendar", calendar}};
  }, {true, "billing.read"});

  app.route("GET", "/delivery/sheet", [](Ctx& c) {
    std::string dayText = c.query("day", c.app.todayIst());
    auto day = deliveryDayNumber(dayText);
    if (!day) bad("The day is not a real date", "day");
    std::string route = lowerTrim(c.query("route"));
    std::set<std::string> routes;
    json items = json::array(), tomorrow = json::array();
    auto mine = deliveryRoutesOf(c);
    for (auto& s : byRoute(c.app.listDocs(SUBS, c.shopId))) {
      if (mine && !mine->count(lowerTrim(textOr(s, "route")))) continue;
      if (!textOr(s, "route").empty()) routes.insert(textOr(s, "route"));
      if (route.size() && lowerTrim(textOr(s, "route")) != route) continue;
      // Everyone running that day is listed, even if paused or off, with planned telling them
      // apart.
      if (runningOn(s, *day)) items.push_back(sheetRow(c, s, *day));
      // Tomorrow is tested separately from the day itself, so a customer whose first day is
      // tomorrow appears here without being in items.
      if (plannedOn(s, *day + 1))
        tomorrow.push_back({{"subscriptionId", s["id"]}, {"customerName", s.value("customerName", json())}, {"route", s.value("route", json())},
                            {"productName", s.value("productName", json())}, {"usualQuantity", s.value("usualQuantity", json())}, {"unit", s.value("unit", json())}});
    }
    return json{{"day", dayText}, {"items", items}, {"routes", json(std::vector<std::string>(routes.begin(), routes.end()))},
                {"tomorrow", {{"day", deliveryDayText(*day + 1)}, {"items", tomorrow}}}};
  }, {true, "billing.read"});

  // Marks are applied by customer and day: a mark sent again replaces itself, so a batch retried
  // after a lost reply stores nothing twice. A body that is not a list of at most 500 stores nothing.
  app.route("PUT", "/delivery/marks", [](Ctx& c) {
    auto list = c.body.find("marks");
    if (list == c.body.end() || !list->is_array()) bad("Send the marks as a list", "marks");
    if (list->size() > MAX_MARKS) bad("At most 500 marks at a time", "marks");
    long today = todayNumber(c);
    json applied = json::array(), rejected = json::array();
    // Nothing is written while the marks are being checked. Keyed by mark id, this holds one
    // document per customer and day.
    std::map<std::string, json> keep;
    for (auto& m : *list) {
      json stored;
      // A refused mark does not hold back the others; each is answered by name in applied or
      // rejected.
      auto problem = markProblem(c, m, today, stored);
      json pair = {{"subscriptionId", m.is_object() ? m.value("subscriptionId", json()) : json()}, {"day", m.is_object() ? m.value("day", json()) : json()}};
      if (!problem.empty()) {
        pair["reason"] = problem;
        rejected.push_back(pair);
        continue;
      }
      keep[textOr(stored, "id")] = stored;  // the later of two marks of one pair in a batch wins
      // A pair sent twice in one batch is answered twice, though only one document is stored.
      applied.push_back(pair);
    }
    for (auto& [id, doc] : keep) c.app.putDoc(MARKS, c.shopId, doc);
    return json{{"applied", applied}, {"rejected", rejected}};
  }, {true, "billing.write"});

  registerDeliveryBills(app);
}

}  // namespace dc
