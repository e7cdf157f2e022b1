// Rooms and stays: rooms with their tariff, weekend and season prices; stays booked, checked in and
// out, with extras, advances and dishes charged from the restaurant; the one checkout bill a stay
// (a draft made once, however often it is asked for); the board of a day, the availability grid
// and the night audit. A room is never booked twice for a night: every write that places a stay
// checks the room's other stays in the same transaction.
#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "billing.h"
#include "crypto.h"
#include "family_delivery.h"
#include "server.h"

namespace dc {

namespace {

// Collection names under which this code reads and writes its documents; each lookup also passes
// the shop id. Changing one would leave the documents stored under the old name out of reach.
constexpr const char* ROOMS = "rooms";
constexpr const char* STAYS = "roomStays";
constexpr const char* SERVICES = "service-items";

const std::set<std::string> SOURCES = {"WALK_IN", "PHONE", "WEBSITE", "OTA", "AGENT", "COMPANY", "OTHER"};
const std::set<std::string> ID_KINDS = {"AADHAAR", "PASSPORT", "DRIVING_LICENCE", "VOTER_ID", "PAN", "OTHER"};
const std::set<std::string> PAY_MODES = {"CASH", "UPI", "CARD", "BANK", "CHEQUE"};

// A test's own "today" for the stays (control action roomsToday), so nights can be counted without waiting.
std::mutex clockMu;
// Keyed by the App's address, so several App instances in one process keep separate test days. No
// entry means the real day applies. Reads and writes both hold clockMu.
std::map<const App*, std::string> clockDay;

// Night counting, the board and the audit take their day from here, not from todayIst directly, so
// a test day moves them together. Timestamps such as checkedInAt come from nowIso and do not read
// this override.
std::string todayOf(App& app) {
  std::lock_guard<std::mutex> g(clockMu);
  auto it = clockDay.find(&app);
  return it != clockDay.end() ? it->second : app.todayIst();
}

// Marked noreturn, so code after a failed check may use the value it tested, as applyStayBody does
// with the contact after its null test. The defaults give a plain 400; callers pass 409 for a
// clash with stored data and 422 for a reference that cannot be used.
[[noreturn]] void bad(const std::string& message, const std::string& field, int status = 400, const std::string& code = "VALIDATION") {
  throw ApiFail{status, message, code, {{"field", field}}};
}

// Dereferences the parsed day without a check, so the text must already be a real date. needDay
// and dayAsked prove that for request values, holdsRoom for the two booked days of a stored stay.
// Day numbers run consecutively, so a difference of two is a count of nights.
long dayNo(const std::string& d) { return *deliveryDayNumber(d); }
std::string dayText(long n) { return deliveryDayText(n); }

// Gives back the text, not the day number, because stays and seasons store days as text and
// compare them as text.
std::string needDay(const json& b, const char* field) {
  auto t = needString(b, field, 10);
  if (!deliveryDayNumber(t)) bad("Not a real date", field);
  return t;
}

json nullIfEmpty(const std::string& s) { return s.empty() ? json(nullptr) : json(s); }

// Missing and null both come back as nullopt, meaning no price set, while 0 is a price of zero.
// Callers that need a real price, such as rate plans and extras, refuse 0 themselves. The upper
// limit leaves room for the later multiplication by 10000 in the tax sums.
std::optional<int64_t> optPaise(const json& b, const char* f) {
  auto it = b.find(f);
  if (it == b.end() || it->is_null()) return std::nullopt;
  if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 99999999999LL) bad("A price is not a valid amount", f);
  return it->get<int64_t>();
}

// The default is returned without a range check, so a caller may pass one outside the range to
// detect a missing field; applyStayBody does this with -1 for guests.
int64_t boundedInt(const json& b, const char* f, int64_t lo, int64_t hi, int64_t dflt, const std::string& message) {
  auto it = b.find(f);
  if (it == b.end() || it->is_null()) return dflt;
  if (!it->is_number_integer() || it->get<int64_t>() < lo || it->get<int64_t>() > hi) bad(message, f);
  return it->get<int64_t>();
}

// ---- rooms ----

json roomOr404(Ctx& c, const std::string& id) {
  auto r = c.app.getShopDoc(ROOMS, c.shopId, id);
  if (!r) throw ApiFail{404, "No such room in this shop.", "NOT_FOUND", {{"id", id}}};
  return *r;
}

// Null when the room names no tariff, or when the lookup finds no such service. Callers must test
// the result before reading a price or a tax rate from it.
std::shared_ptr<const json> serviceOf(Ctx& c, const json& room) {
  auto id = textOr(room, "serviceItemId");
  return id.empty() ? nullptr : c.app.shopDocRef(SERVICES, c.shopId, id);
}

// A missing tariff counts as 0 here so that night prices can still be summed; roomView shows null
// for the same case, and convert refuses to bill it.
int64_t tariffOf(Ctx& c, const json& room) {
  auto s = serviceOf(c, room);
  return s ? intOr(*s, "sellingPricePaise") : 0;
}

// Spaces are dropped before the prefix test, so a code typed as "99 63 11" becomes "996311" and
// passes. Longer codes under the same heading pass as well, since just the first four digits are
// compared.
bool isRoomTariff(const json& service) {
  std::string code;
  for (char ch : textOr(service, "sacCode")) if (ch != ' ') code += ch;
  return code.rfind("9963", 0) == 0;
}

// Works on its own copy of the room, so the tariff's name and price are added for the reply and
// never stored with the room. A price that is not a whole number is shown as null.
json roomView(Ctx& c, json r) {
  auto s = serviceOf(c, r);
  r["tariffName"] = s ? json(textOr(*s, "name")) : json(nullptr);
  r["tariffPaise"] = s && (*s)["sellingPricePaise"].is_number_integer() ? (*s)["sellingPricePaise"] : json(nullptr);
  return r;
}

// Rebuilds each plan from the checked fields, so unknown keys in the request are not stored. An
// empty list is stored as null, which nightPrice reads as no plans. Seasons may overlap;
// nightPrice then takes the first match, so the order of the list decides the price.
json checkedRatePlans(const json& b) {
  auto it = b.find("ratePlans");
  if (it == b.end() || it->is_null()) return nullptr;
  if (!it->is_array() || it->size() > 20) bad("ratePlans must be a list of at most 20", "ratePlans");
  json out = json::array();
  int weekends = 0;
  for (auto& p : *it) {
    if (!p.is_object()) bad("Each rate plan must be an object", "ratePlans");
    auto label = trimmed(needString(p, "label", 40));
    if (label.empty()) bad("Give each rate plan a name", "ratePlans.label");
    auto kind = needString(p, "kind", 10);
    if (kind != "WEEKEND" && kind != "SEASON") bad("A rate plan is WEEKEND or SEASON", "ratePlans.kind");
    auto rate = optPaise(p, "ratePaise");
    if (!rate || *rate <= 0) bad("A price is not a valid amount", "ratePlans.ratePaise");
    json plan = {{"label", label}, {"kind", kind}, {"ratePaise", *rate}};
    if (kind == "WEEKEND") {
      // nightPrice applies a weekend plan without looking for a better match, so a second one
      // would make the price depend on list order.
      if (++weekends > 1) bad("A room has at most one weekend price", "ratePlans");
    } else {
      if (!p.contains("from") || !p.contains("to") || !p["from"].is_string() || !p["to"].is_string())
        bad("Give each season a first and a last night", "ratePlans.from");
      // Both ends are nights that get the season price: from the 20th to the 22nd covers three
      // nights. Equal days make a season of one night.
      auto from = needDay(p, "from"), to = needDay(p, "to");
      if (to < from) bad("A season cannot end before it starts", "ratePlans.to");
      plan["from"] = from;
      plan["to"] = to;
    }
    out.push_back(plan);
  }
  return out.empty() ? json(nullptr) : out;
}

// Used for creating and for changing a room. The caller must have set r's id first, because the
// duplicate check uses it to skip the room itself. Most fields are written anew from the body, so
// an optional price, type or floor left out of a change is cleared, not kept. Nothing is stored
// here; a refusal leaves the saved room as it was.
void applyRoomBody(Ctx& c, const json& b, json& r, bool fresh) {
  // The first limit bounds the raw text; the tighter one applies after trimming, so surrounding
  // spaces do not count against the 20.
  auto number = trimmed(needString(b, "number", 40));
  if (number.empty() || number.size() > 20) bad("A room number is 1 to 20 characters", "number");
  for (auto& other : c.app.listDocs(ROOMS, c.shopId))
    if (other["id"] != r["id"] && textOr(other, "number") == number) bad("There is already a room " + number, "number", 409, "ROOM_NUMBER_TAKEN");
  auto svcId = needString(b, "serviceItemId", 100);
  auto svc = c.app.shopDocRef(SERVICES, c.shopId, svcId);
  if (!svc) bad("That tariff is not among your services.", "serviceItemId", 422, "SERVICE_UNKNOWN");
  // A tariff is a room service; a room keeps the one it had even when its code changed since.
  if (!isRoomTariff(*svc) && textOr(r, "serviceItemId") != svcId) bad("A tariff is a room service (SAC 9963).", "serviceItemId", 422, "NOT_ROOM_TARIFF");
  r["number"] = number;
  r["serviceItemId"] = svcId;
  r["maxGuests"] = boundedInt(b, "maxGuests", 1, 50, 2, "Guests it takes is 1 to 50");
  r["beds"] = boundedInt(b, "beds", 1, 100, 1, "Beds must be a number from 1 to 100");
  r["includedGuests"] = boundedInt(b, "includedGuests", 1, 50, 2, "Guests the price includes must be a number from 1 to 50");
  // A new room starts in use. A change that leaves the field out keeps the stored setting, unlike
  // the optional prices below.
  r["isActive"] = optBool(b, "isActive").value_or(fresh ? true : r.value("isActive", true));
  // Null marks a price the room does not offer. applyStayBody depends on that for meals: it
  // refuses a plan whose field holds no whole number, while a stored 0 is accepted as a free meal.
  for (auto f : {"extraPersonPaise", "mealCpPaise", "mealMapPaise", "mealApPaise"}) {
    auto v = optPaise(b, f);
    r[f] = v ? json(*v) : json(nullptr);
  }
  r["ratePlans"] = checkedRatePlans(b);
  auto type = optString(b, "roomType", 60), floor = optString(b, "floor", 20);
  r["roomType"] = nullIfEmpty(type ? trimmed(*type) : "");
  r["floor"] = nullIfEmpty(floor ? trimmed(*floor) : "");
  // Set at creation alone, so editing a room does not wipe a DIRTY mark; that mark is changed by
  // check-out and by the housekeeping route.
  if (fresh) r["housekeeping"] = "CLEAN";
}

// ---- stays: nights and their prices ----

// The nights a stay holds its room: from the booked day (or the earlier day it was checked in) to the
// day it left, or else the booked check-out (a guest still in holds tonight too); at least one.
std::pair<long, long> spanOf(const json& s, long today) {
  long start = dayNo(textOr(s, "checkInOn"));
  auto inOn = textOr(s, "checkedInOn");
  if (!inOn.empty()) start = std::min(start, dayNo(inOn));
  long end = dayNo(textOr(s, "checkOutOn"));
  auto status = textOr(s, "status");
  // The real leaving day replaces the booked one, earlier or later: booked 10 to 15 and out on the
  // 12th leaves the nights of the 10th and 11th.
  if (status == "CHECKED_OUT" && !textOr(s, "checkedOutOn").empty()) end = dayNo(textOr(s, "checkedOutOn"));
  else if (status == "CHECKED_IN") end = std::max(end, today + 1);
  // Arriving and leaving on one day would give an empty span; it is stretched to one night so that
  // the room is held and billed once.
  return {start, std::max(end, start + 1)};
}

// Cancelled and no-show stays hold nothing. Checked-out ones still do for the nights they used.
// The date tests also protect the spanOf calls that follow in the callers, which would otherwise
// read an unparsed day.
bool holdsRoom(const json& s) {
  auto st = textOr(s, "status");
  return (st == "BOOKED" || st == "CHECKED_IN" || st == "CHECKED_OUT") && !textOr(s, "roomId").empty() &&
         deliveryDayNumber(textOr(s, "checkInOn")) && deliveryDayNumber(textOr(s, "checkOutOn"));
}

// Prices one night in paise. For a one-bed-unit room at 200000 with 3 guests, 2 included, a meal
// price of 15000 and an extra person at 50000: 200000 + 3 x 15000 + 1 x 50000 = 295000. The meal
// is charged per guest, the extra person only beyond the included number.
int64_t nightPrice(const json& room, int64_t tariff, const json& s, long night) {
  int64_t rate = tariff;
  bool seasoned = false;
  auto day = dayText(night);
  // Days are fixed-width year-month-day text, so comparing them as strings gives date order. The
  // break makes the first matching season win.
  if (room.value("ratePlans", json()).is_array()) {
    for (auto& p : room["ratePlans"])
      if (textOr(p, "kind") == "SEASON" && textOr(p, "from") <= day && day <= textOr(p, "to")) { rate = intOr(p, "ratePaise"); seasoned = true; break; }
    // Friday and Saturday nights, unless a season holds the night.
    int wd = deliveryWeekday(night);
    if (!seasoned && (wd == 5 || wd == 6))
      for (auto& p : room["ratePlans"]) if (textOr(p, "kind") == "WEEKEND") rate = intOr(p, "ratePaise");
  }
  int64_t guests = std::max<int64_t>(1, intOr(s, "guests"));
  int64_t roomBeds = std::max<int64_t>(1, intOr(room, "beds"));
  // With more than one bed the rate is per bed, so 3 beds at 50000 make 150000. With a single unit
  // the rate is for the whole room, whatever the stay's beds field says.
  int64_t total = roomBeds > 1 ? rate * std::max<int64_t>(1, intOr(s, "beds")) : rate;
  auto plan = textOr(s, "mealPlan");
  const char* mealField = plan == "CP" ? "mealCpPaise" : plan == "MAP" ? "mealMapPaise" : plan == "AP" ? "mealApPaise" : nullptr;
  if (mealField) total += intOr(room, mealField) * guests;
  // Rooms with no included number, or 0, are priced as if two guests were included.
  int64_t included = intOr(room, "includedGuests") > 0 ? intOr(room, "includedGuests") : 2;
  // A room sold by the bed adds no extra-person charge, since more people there means more beds
  // booked.
  if (roomBeds == 1) total += std::max<int64_t>(0, guests - included) * intOr(room, "extraPersonPaise");
  return total;
}

// One entry per night of spanOf, so count and the length of rates agree. The tariff is read once
// and used for the whole stay; season and weekend prices are then chosen night by night. stayView
// shows this result and convert bills it, so both follow the same rules.
json nightsOf(Ctx& c, const json& s, const json& room) {
  auto [a, b] = spanOf(s, dayNo(todayOf(c.app)));
  int64_t tariff = tariffOf(c, room);
  json rates = json::array();
  for (long n = a; n < b; ++n) rates.push_back({{"day", dayText(n)}, {"paise", nightPrice(room, tariff, s, n)}});
  return {{"count", b - a}, {"rates", rates}};
}

// Refuses a stay that would share a night of its room beyond its beds with another stay.
void needRoomFree(Ctx& c, const json& s, const json& room) {
  long today = dayNo(todayOf(c.app));
  auto [a, b] = spanOf(s, today);
  int64_t beds = std::max<int64_t>(1, intOr(room, "beds"));
  std::map<long, int64_t> taken;
  for (auto& o : c.app.listDocs(STAYS, c.shopId)) {
    // Skipping the stay's own id lets an edit or a check-in pass over the copy already stored,
    // which would otherwise clash with itself.
    if (o["id"] == s["id"] || !holdsRoom(o) || textOr(o, "roomId") != textOr(s, "roomId")) continue;
    auto [oa, ob] = spanOf(o, today);
    // Only nights both stays share are walked. In a room sold whole, each other stay counts as the
    // full room, so one shared night is enough to refuse. The ends are not included, so a guest
    // may arrive on the day another leaves.
    for (long n = std::max(a, oa); n < std::min(b, ob); ++n) taken[n] += beds > 1 ? std::max<int64_t>(1, intOr(o, "beds")) : beds;
  }
  int64_t mine = beds > 1 ? std::max<int64_t>(1, intOr(s, "beds")) : beds;
  // The map is ordered by night, so the message names the earliest clash. With 6 beds, 4 taken and
  // 3 asked for, 4 + 3 = 7 is over 6 and the stay is refused; asking for 2 would fit.
  for (auto& [n, used] : taken)
    if (used + mine > beds)
      throw ApiFail{409, "Room " + textOr(room, "number") + " is already booked for the night of " + dayText(n) + ".", "ROOM_TAKEN",
                    {{"field", "roomId"}, {"day", dayText(n)}}};
}

// ---- stays: reading and writing ----

json stayOr404(Ctx& c, const std::string& id) {
  auto s = c.app.getShopDoc(STAYS, c.shopId, id);
  if (!s) throw ApiFail{404, "No such stay in this shop.", "NOT_FOUND", {{"id", id}}};
  return *s;
}

// The single test for whether a stay is billed. A cancelled invoice counts as none even though its
// id remains on the stay, which lets the stay be changed or billed again.
std::shared_ptr<const json> billOf(Ctx& c, const json& s) {
  auto id = textOr(s, "invoiceId");
  if (id.empty()) return nullptr;
  auto inv = c.app.shopDocRef("invoices", c.shopId, id);
  return inv && textOr(*inv, "status") != "CANCELLED" ? inv : nullptr;
}

// Guards edits and new advances: the stay must be booked or checked in and have no live bill. The
// text in what is completed by the caller and ends the message shown to the user.
void needOpenWithoutBill(Ctx& c, const json& s, const std::string& what) {
  auto st = textOr(s, "status");
  if ((st != "BOOKED" && st != "CHECKED_IN") || billOf(c, s))
    throw ApiFail{409, "This stay is billed, over or cancelled — " + what, "STAY_CLOSED", {{"status", st}}};
}

// Takes the highest number in use plus one, not the count of stays. With ST-0007 and ST-0041
// stored, the next is ST-0042. It is not reserved: it becomes taken when the caller stores the
// stay.
std::string nextStayNumber(Ctx& c) {
  int64_t top = 0;
  for (auto& s : c.app.listDocs(STAYS, c.shopId)) {
    auto n = textOr(s, "number");
    auto dash = n.rfind('-');
    auto digits = dash == std::string::npos ? n : n.substr(dash + 1);
    // Text without a clean run of digits after the last dash is ignored. Fewer than ten digits
    // keeps stoll within range, so odd numbers cannot make it throw.
    if (!digits.empty() && digits.size() < 10 && std::all_of(digits.begin(), digits.end(), ::isdigit)) top = std::max<int64_t>(top, std::stoll(digits));
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "ST-%04lld", static_cast<long long>(top + 1));
  return buf;
}

// Returns a checked list for storing and never null. An extra without its own price is kept
// without one, and convert then leaves the price off the bill line too.
json checkedExtras(Ctx& c, const json& b) {
  auto it = b.find("extraLines");
  if (it == b.end() || it->is_null()) return json::array();
  if (!it->is_array() || it->size() > 100) bad("extraLines must be a list of at most 100", "extraLines");
  json out = json::array();
  for (auto& l : *it) {
    if (!l.is_object()) bad("Each extra must be an object", "extraLines");
    auto id = needString(l, "serviceItemId", 100);
    auto svc = c.app.shopDocRef(SERVICES, c.shopId, id);
    if (!svc) bad("That extra is not among your services.", "extraLines.serviceItemId", 422, "SERVICE_UNKNOWN");
    // Quantities are parsed in thousandths, so the limit is 9999.999. The stored text is written
    // back from the parsed number, which gives equal quantities one spelling.
    auto q = bill::parseQtyMillis(trimmed(needString(l, "quantity", 20)));
    if (!q || *q <= 0 || *q > 9999999) bad("The quantity of an extra must be above 0", "extraLines.quantity");
    json line = {{"serviceItemId", id}, {"quantity", bill::qtyText(*q)}};
    auto d = optString(l, "description", 120);
    line["description"] = d && !trimmed(*d).empty() ? json(trimmed(*d)) : json(textOr(*svc, "name"));
    if (auto p = optPaise(l, "unitPricePaise")) {
      if (*p <= 0) bad("The price of an extra must be above 0", "extraLines.unitPricePaise");
      line["unitPricePaise"] = *p;
    }
    out.push_back(line);
  }
  return out;
}

// The fields of a booking (POST and PATCH), checked; refuses an over-full room unless confirmed.
void applyStayBody(Ctx& c, const json& b, json& s, const json* ownRoom) {
  auto contact = c.app.shopDocRef("contacts", c.shopId, needString(b, "contactId", 100));
  if (!contact || !contact->value("deletedAt", json()).is_null()) bad("That guest is not among your parties.", "contactId", 422, "CONTACT_UNKNOWN");
  auto room = roomOr404(c, needString(b, "roomId", 100));
  // A room taken out of use accepts no new stays, but a stay already in it can still be edited.
  // ownRoom is that current room, or null for a new booking.
  if (!room.value("isActive", true) && !(ownRoom && (*ownRoom)["id"] == room["id"]))
    bad("Room " + textOr(room, "number") + " is not in use.", "roomId", 422, "ROOM_NOT_IN_USE");
  auto in = needDay(b, "checkInOn"), out = needDay(b, "checkOutOn");
  if (out < in) bad("The check-out day must be on or after the check-in day", "checkOutOn");
  if (dayNo(out) - dayNo(in) > 366) bad("A stay is at most 366 nights", "checkOutOn");
  int64_t guests = boundedInt(b, "guests", 1, 50, -1, "Guests are 1 to 50");
  // Guests have no sensible default, so a missing value arrives here as -1 and is refused with the
  // same message as one out of range.
  if (guests < 0) bad("Guests are 1 to 50", "guests");
  int64_t roomBeds = std::max<int64_t>(1, intOr(room, "beds"));
  int64_t beds = boundedInt(b, "beds", 1, 100, 1, "Between 1 and " + std::to_string(roomBeds) + " beds");
  if (beds > roomBeds || (roomBeds == 1 && beds != 1)) bad("Between 1 and " + std::to_string(roomBeds) + " beds", "beds");
  json meal = nullptr;
  if (auto m = optString(b, "mealPlan", 4)) {
    const char* f = *m == "CP" ? "mealCpPaise" : *m == "MAP" ? "mealMapPaise" : *m == "AP" ? "mealApPaise" : nullptr;
    if (!f) bad("A meal plan is CP, MAP or AP", "mealPlan");
    // The room must carry a price for the plan, or nightPrice would add nothing for the meals and
    // they would go unbilled.
    if (!room.value(f, json()).is_number_integer()) bad("This room has no price for that meal plan.", "mealPlan", 422, "MEAL_PLAN_NOT_SOLD");
    meal = *m;
  }
  auto source = optString(b, "source", 10).value_or("WALK_IN");
  if (!SOURCES.count(source)) bad("Not a booking source", "source");
  std::string sourceName, sourceRef;
  // The name and reference are kept for these two sources only; for the others both are stored as
  // null even when sent.
  if (source == "OTA" || source == "AGENT") {
    sourceName = trimmed(optString(b, "sourceName", 60).value_or(""));
    sourceRef = trimmed(optString(b, "sourceRef", 60).value_or(""));
    if (sourceName.empty()) bad(source == "OTA" ? "Name the booking site" : "Name the travel agent", "sourceName");
  }
  json billTo = nullptr, billToName = nullptr;
  if (auto p = optString(b, "billToContactId", 100); p && !p->empty()) {
    auto payer = c.app.shopDocRef("contacts", c.shopId, *p);
    if (!payer) bad("That company is not among your parties.", "billToContactId", 422, "CONTACT_UNKNOWN");
    billTo = *p;
    billToName = textOr(*payer, "displayName");
  }
  // A group takes precedence over a separate payer: when both are sent, the payer is cleared, and
  // the stay then falls back to its own guest as the contact for bills and advances.
  json groupId = nullptr;
  if (auto g = optString(b, "groupId", 100); g && !g->empty()) {
    if (!c.app.shopDocRef("roomGroups", c.shopId, *g)) bad("No such group", "groupId", 422, "GROUP_UNKNOWN");
    groupId = *g;
    billTo = nullptr;
    billToName = nullptr;
  }
  json idType = nullptr, idLast4 = nullptr;
  // The kind and the last four characters go together, and just those four are stored. Letters are
  // raised to capitals first, so "ab12" is kept as "AB12".
  if (auto k = optString(b, "idProofType", 20); k && !k->empty()) {
    if (!ID_KINDS.count(*k)) bad("Not an ID kind", "idProofType");
    auto last = optString(b, "idProofLast4", 4).value_or("");
    std::string up;
    for (char ch : last) up += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (up.size() != 4 || !std::all_of(up.begin(), up.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)); }))
      bad("Give the last 4 letters or digits of the ID", "idProofLast4");
    idType = *k;
    idLast4 = up;
  }
  auto notes = optString(b, "notes", 1000);
  // Each bed can hold a guest, so a room of 6 beds whose maxGuests is 2 takes 6.
  int64_t capacity = std::max(intOr(room, "maxGuests"), roomBeds);
  // The user may confirm past this one. The confirmation has no effect on needRoomFree below, so
  // it cannot put two stays on the same bed.
  if (guests > capacity && optBool(b, "confirmWarnings") != true)
    throw ApiFail{409, "Room " + textOr(room, "number") + " takes " + std::to_string(capacity) + " guests; " + std::to_string(guests) +
                           " are booked. Book anyway?", "OVER_CAPACITY", {{"field", "guests"}}};
  s["contactId"] = (*contact)["id"];
  // Names, phone and room number are copied onto the stay, so the list and search work without
  // further lookups. They show the values of the last save, not later changes to the contact or
  // the room.
  s["customerName"] = textOr(*contact, "displayName");
  s["customerPhone"] = nullIfEmpty(textOr(*contact, "phone"));
  s["roomId"] = room["id"];
  s["roomNumber"] = room["number"];
  s["checkInOn"] = in;
  s["checkOutOn"] = out;
  s["guests"] = guests;
  s["beds"] = beds;
  s["mealPlan"] = meal;
  s["source"] = source;
  s["sourceName"] = nullIfEmpty(sourceName);
  s["sourceRef"] = nullIfEmpty(sourceRef);
  s["groupId"] = groupId;
  s["billToContactId"] = billTo;
  s["billToName"] = billToName;
  s["idProofType"] = idType;
  s["idProofLast4"] = idLast4;
  s["notes"] = nullIfEmpty(notes ? trimmed(*notes) : "");
  // Without this test a change that does not mention extras would empty the list; to clear it on
  // purpose, send an empty list or null.
  if (b.contains("extraLines")) s["extraLines"] = checkedExtras(c, b);
  needRoomFree(c, s, room);
}

// The dishes of one restaurant order on the stay, with their value before the GST their prices hold.
json restaurantOrderView(Ctx& c, const json& charge) {
  int64_t value = 0;
  bool withGst = false;
  json items = json::array();
  for (auto& l : charge.value("lines", json::array())) {
    int64_t amount = intOr(l, "amountPaise");
    auto pid = l.value("productId", json());
    auto item = pid.is_string() ? c.app.shopDocRef("products", c.shopId, pid.get<std::string>()) : nullptr;
    if (item && item->value("priceIncludesTax", false) == true) {
      withGst = true;
      int64_t rate = intOr(*item, "defaultGstRateBps");
      // Takes the tax out of a price that contains it. At 500 basis points, 10500 becomes 10500 x
      // 10000 / 10500 = 10000.
      amount = bill::divRound(amount * 10000, 10000 + rate);
    }
    value += amount;
    items.push_back({{"quantity", l.value("quantity", json("1"))}, {"name", l.value("name", json())}});
  }
  json openedAt = charge.value("at", json());
  // The charge's own time stands in when the order cannot be found or has no opening time.
  if (auto o = c.app.shopDocRef("restaurantOrders", c.shopId, textOr(charge, "orderId")); o && o->value("openedAt", json()).is_string())
    openedAt = (*o)["openedAt"];
  return {{"id", charge.value("orderId", json())}, {"openedAt", openedAt}, {"menuValuePaise", value}, {"items", items}, {"pricedWithGst", withGst}};
}

// Builds the reply from a copy of the stay. The raw charges are removed and come back in the
// friendlier form of restaurantOrders. List fields are filled with empty lists, so a reader can
// loop over them even for a stay stored without them.
json stayView(Ctx& c, const json& s) {
  json v = s;
  v.erase("charges");
  auto roomDoc = textOr(s, "roomId").empty() ? nullptr : c.app.shopDocRef(ROOMS, c.shopId, textOr(s, "roomId"));
  if (roomDoc) {
    const json& r = *roomDoc;
    v["room"] = {{"number", r["number"]}, {"roomType", r.value("roomType", json())}, {"tariffPaise", tariffOf(c, r)},
                 {"maxGuests", r.value("maxGuests", json())}, {"beds", r.value("beds", json(1))}, {"serviceItemId", r.value("serviceItemId", json())}};
    if (holdsRoom(s)) v["nights"] = nightsOf(c, s, r);
  } else {
    v["room"] = nullptr;
  }
  // A cancelled stay, a no-show or a stay whose room is not found has no priced nights; an empty
  // count is sent so the field keeps its shape.
  if (!v.contains("nights")) v["nights"] = {{"count", 0}, {"rates", json::array()}};
  int64_t adv = 0;
  for (auto& a : s.value("advances", json::array())) adv += intOr(a, "amountPaise");
  v["advances"] = s.value("advances", json::array());
  v["advancePaise"] = adv;
  v["vouchers"] = s.value("vouchers", json::array());
  v["refundVouchers"] = s.value("refundVouchers", json::array());
  v["extraLines"] = s.value("extraLines", json::array());
  v["foreignGuests"] = s.value("foreignGuests", json::array());
  json orders = json::array();
  for (auto& ch : s.value("charges", json::array()))
    if (textOr(ch, "kind") == "RESTAURANT") orders.push_back(restaurantOrderView(c, ch));
  v["restaurantOrders"] = orders;
  v["group"] = nullptr;
  if (auto g = textOr(s, "groupId"); !g.empty())
    if (auto gd = c.app.shopDocRef("roomGroups", c.shopId, g)) v["group"] = {{"name", gd->value("name", json())}};
  // Overwrites the copied invoiceId in both branches. A stay whose bill was cancelled therefore
  // shows null, although the old id is still stored.
  if (auto inv = billOf(c, s)) {
    v["invoiceId"] = (*inv)["id"];
    v["invoice"] = {{"id", (*inv)["id"]}, {"invoiceNumber", inv->value("invoiceNumber", json())}, {"status", (*inv)["status"]},
                    {"totalPaise", intOr(*inv, "totalPaise")}, {"balanceDuePaise", intOr(*inv, "balanceDuePaise")}};
  } else {
    v["invoiceId"] = nullptr;
    v["invoice"] = nullptr;
  }
  return v;
}

// Applied on top of the route's own permission in the calls that change a stay, take money or set
// housekeeping. The three roles named here are refused whatever that permission allows.
void needWriter(Ctx& c) {
  if (c.role == "viewer" || c.role == "ca" || c.role == "captain")
    throw ApiFail{403, "Only someone who can bill may book rooms or take money for a stay.", "FORBIDDEN_ROLE", {{"role", c.role}}};
}

// ---- status moves ----

void moveStatus(Ctx& c) {
  needWriter(c);
  auto s = stayOr404(c, c.params[0]);
  auto to = needString(c.body, "status", 20);
  auto from = textOr(s, "status");
  // Returning here makes a retry harmless: it does not move checkedInAt or checkedOutAt, and does
  // not mark a cleaned room dirty again.
  if (to == from) return;  // a repeat of a move already made
  bool hasBill = billOf(c, s) != nullptr;
  auto today = todayOf(c.app);
  auto refuse = [&](const std::string& msg) { throw ApiFail{409, msg, "STATUS_MOVE", {{"from", from}, {"to", to}}}; };
  if (to == "CHECKED_IN") {
    if (from != "BOOKED") refuse("Only a booked stay can be checked in.");
    auto room = roomOr404(c, textOr(s, "roomId"));
    bool early = today < textOr(s, "checkInOn");
    // An early arrival moves the start of the span, which adds nights to the bill. Booked from the
    // 10th and checked in on the 8th adds the 8th and 9th, hence the separate confirmation.
    if (early && optBool(c.body, "confirmEarly") != true)
      refuse("The booking starts on " + textOr(s, "checkInOn") + ". Checking in today bills the nights before it.");
    int64_t capacity = std::max(intOr(room, "maxGuests"), std::max<int64_t>(1, intOr(room, "beds")));
    // Both conditions share one confirmation, but the message names the missing ID first. A caller
    // that confirms is accepting both at once.
    bool warn = textOr(s, "idProofType").empty() || intOr(s, "guests") > capacity;
    if (warn && optBool(c.body, "confirmWarnings") != true)
      throw ApiFail{409, textOr(s, "idProofType").empty() ? "No ID proof has been taken for this guest." : "Room " + textOr(room, "number") +
                         " takes " + std::to_string(capacity) + " guests.", "STAY_WARNINGS"};
    // Status and check-in day must be set before needRoomFree, because spanOf reads them. An early
    // arrival is then tested on its added nights too, where another guest may still hold the room.
    s["status"] = "CHECKED_IN";
    s["checkedInAt"] = c.app.nowIso();
    s["checkedInOn"] = today;
    needRoomFree(c, s, room);
  } else if (to == "CHECKED_OUT") {
    if (from != "CHECKED_IN") refuse("Only a guest who is in can be checked out.");
    s["status"] = "CHECKED_OUT";
    s["checkedOutAt"] = c.app.nowIso();
    // The today in use can lie before the check-in day when a test day is set back. Taking the
    // later of the two keeps a stay from ending before it began.
    s["checkedOutOn"] = std::max(today, textOr(s, "checkedInOn"));
    // The room is read for writing and marked for cleaning along with the check-out. If it is not
    // found, the guest can still be checked out.
    if (auto room = c.app.getShopDoc(ROOMS, c.shopId, textOr(s, "roomId"))) {
      (*room)["housekeeping"] = "DIRTY";
      c.app.putDoc(ROOMS, c.shopId, *room);
    }
  } else if (to == "CANCELLED" || to == "NO_SHOW") {
    if (from != "BOOKED") refuse("Only a booking that has not started can be cancelled or marked no-show.");
    // A live bill would go on asking for payment for a stay that no longer exists, so it has to be
    // cancelled first.
    if (hasBill) refuse("This stay has a bill. Cancel the bill first");
    if (to == "CANCELLED") {
      auto reason = trimmed(optString(c.body, "reason", 300).value_or(""));
      if (reason.empty()) bad("Say why the booking is cancelled", "reason");
      s["cancelReason"] = reason;
    }
    s["status"] = to;
  } else {
    bad("Not a stay status", "status");
  }
  c.app.putDoc(STAYS, c.shopId, s);
}

// ---- the checkout bill and the advance ----

json convert(Ctx& c) {
  needWriter(c);
  c.needBox("invoice.create");
  auto s = stayOr404(c, c.params[0]);
  // Tested before the status and tariff checks, so a repeated request gets its bill back even if
  // the room's tariff has been removed since.
  if (auto inv = billOf(c, s)) return json{{"invoiceId", (*inv)["id"]}};  // made already: the same bill
  if (textOr(s, "status") != "CHECKED_OUT") throw ApiFail{409, "Check the guest out first - the bill counts the nights up to the real check-out.", "NOT_CHECKED_OUT"};
  auto room = roomOr404(c, textOr(s, "roomId"));
  auto svc = textOr(room, "serviceItemId");
  if (svc.empty() || !c.app.shopDocRef(SERVICES, c.shopId, svc)) throw ApiFail{422, "This room has no tariff service.", "NO_TARIFF"};
  // A shop setting that says whether the night prices already contain tax. It is put on the night
  // lines alone; extras and dishes are sent without it.
  bool inclusive = preferencesOf(c.app, c.shopId).value("tradePrefs", json::object()).value("room.inclusive", false) == true;
  json lines = json::array();
  auto nights = nightsOf(c, s, room);
  for (auto& n : nights["rates"])
    lines.push_back({{"serviceItemId", svc}, {"quantity", "1"}, {"unitPricePaise", n["paise"]}, {"priceIncludesTax", inclusive},
                     {"description", "Room " + textOr(room, "number") + ", night of " + n["day"].get<std::string>()}});
  for (auto& e : s.value("extraLines", json::array())) {
    // The price is added only when the extra has its own, which leaves the invoice code to price
    // the others from the service.
    json l = {{"serviceItemId", e["serviceItemId"]}, {"quantity", e["quantity"]}, {"description", e.value("description", json())}};
    if (e.value("unitPricePaise", json()).is_number_integer()) l["unitPricePaise"] = e["unitPricePaise"];
    lines.push_back(l);
  }
  for (auto& ch : s.value("charges", json::array()))
    for (auto& d : ch.value("lines", json::array()))
      if (d.value("productId", json()).is_string())
        lines.push_back({{"productId", d["productId"]}, {"quantity", d.value("quantity", json("1"))}, {"unitPricePaise", intOr(d, "unitPricePaise")}});
  // The company paying for the stay, if there is one, becomes the invoice's contact. takeAdvance
  // chooses its contact the same way, so the advance and the bill belong to the same party.
  auto payer = textOr(s, "billToContactId");
  json draft = {{"contactId", payer.empty() ? textOr(s, "contactId") : payer}, {"lines", lines}, {"invoiceDate", todayOf(c.app)},
                {"notes", "Stay " + textOr(s, "number") + ", room " + textOr(room, "number") + ", " + textOr(s, "checkInOn") + " to " +
                              textOr(s, "checkedOutOn")}};
  auto stored = storeDraftInvoice(c, draft);
  // The link is kept on both sides: the invoice carries roomStayId and the stay carries invoiceId.
  // billOf depends on the second, and without it the next request would make another draft.
  json inv = *stored;
  inv["roomStayId"] = s["id"];
  c.app.putDoc("invoices", c.shopId, inv);
  s["invoiceId"] = inv["id"];
  c.app.putDoc(STAYS, c.shopId, s);
  return json{{"invoiceId", inv["id"]}};
}

// Records money received before the bill. It writes a payment that is not yet set against an
// invoice, and on the stay a receipt voucher and a short copy of the payment. The copy shares the
// payment's id, which applyAdvance later uses to find it.
json takeAdvance(Ctx& c) {
  needWriter(c);
  auto s = stayOr404(c, c.params[0]);
  needOpenWithoutBill(c, s, "no advance can be taken now.");
  auto amount = needInt(c.body, "amountPaise");
  if (amount <= 0 || amount > 99999999999LL) bad("The advance must be above 0", "amountPaise");
  auto mode = needString(c.body, "source", 10);
  if (!PAY_MODES.count(mode)) bad("Not a payment mode", "source");
  auto now = c.app.nowIso();
  auto contact = textOr(s, "billToContactId").empty() ? textOr(s, "contactId") : textOr(s, "billToContactId");
  // The full amount starts as unapplied with no allocations. applyAdvance lowers the unapplied
  // part as it sets money against the bill.
  json p = {{"id", newId("pm_")}, {"source", mode}, {"amountPaise", amount}, {"unappliedAmountPaise", amount}, {"allocations", json::array()},
            {"refunds", json::array()}, {"receipts", json::array()}, {"suggestions", json::array()}, {"recordedBy", c.userId},
            {"contactId", contact}, {"payerName", textOr(s, "customerName")}, {"receivedAt", now}, {"status", "UNAPPLIED"},
            {"notes", "Advance for stay " + textOr(s, "number")}, {"roomStayId", s["id"]}};
  c.app.putDoc("payments", c.shopId, p);
  // The GST held inside the advance, at the rate of the room's tariff, shown on its receipt voucher.
  int64_t rate = 0;
  if (auto room = c.app.shopDocRef(ROOMS, c.shopId, textOr(s, "roomId")))
    if (auto svc = serviceOf(c, *room)) rate = intOr(*svc, "defaultGstRateBps");
  // The advance is treated as containing the tax: 112000 at 1200 basis points holds 112000 x 1200
  // / 11200 = 12000. With no tariff the rate is 0 and so is the tax. The second half is the
  // remainder, so an odd tax of 101 splits into 50 and 51 and still adds up.
  int64_t tax = bill::divRound(amount * rate, 10000 + rate), half = tax / 2;
  auto vouchers = s.value("vouchers", json::array());
  char num[32];
  // Numbered within the stay, so the first two for ST-0042 are RV/ST-0042/1 and RV/ST-0042/2. The
  // count comes from the stored list, so removing a voucher from it would let a number be given
  // out again.
  std::snprintf(num, sizeof num, "RV/%s/%zu", textOr(s, "number").c_str(), vouchers.size() + 1);
  vouchers.push_back({{"id", newId("rv_")}, {"number", num}, {"receivedOn", todayOf(c.app)}, {"gstRateBps", rate}, {"cgstPaise", half},
                      {"sgstPaise", tax - half}, {"igstPaise", 0}});
  s["vouchers"] = vouchers;
  auto adv = s.value("advances", json::array());
  adv.push_back({{"id", p["id"]}, {"receivedAt", now}, {"source", mode}, {"amountPaise", amount}, {"unappliedAmountPaise", amount}});
  s["advances"] = adv;
  c.app.putDoc(STAYS, c.shopId, s);
  c.status = 201;
  return json{{"id", p["id"]}};
}

// Sets the stay's advances against its issued bill, oldest first, until the money or the balance
// runs out. Calling it again is harmless: used-up advances have nothing left to take, and the
// reply is then 0. A draft is refused.
json applyAdvance(Ctx& c) {
  needWriter(c);
  auto s = stayOr404(c, c.params[0]);
  auto ref = billOf(c, s);
  if (!ref || textOr(*ref, "status") == "DRAFT") throw ApiFail{409, "Issue the checkout bill first; the advance is set against it then.", "BILL_NOT_ISSUED"};
  json inv = *ref;
  auto adv = s.value("advances", json::array());
  int64_t applied = 0;
  // Iterates by reference because the unapplied part is changed in place in adv, which is written
  // back to the stay afterwards.
  for (auto& a : adv) {
    int64_t left = intOr(a, "unappliedAmountPaise"), due = intOr(inv, "balanceDuePaise");
    // With 50000 due and advances of 30000 and 40000, the first gives 30000 and the second 20000,
    // leaving 20000 unapplied on it. A balance below zero counts as nothing due.
    int64_t take = std::min(left, std::max<int64_t>(0, due));
    if (take <= 0) continue;
    auto pay = c.app.getShopDoc("payments", c.shopId, textOr(a, "id"));
    if (!pay) continue;
    (*pay)["allocations"].push_back({{"invoiceId", inv["id"]}, {"amountPaise", take}});
    (*pay)["unappliedAmountPaise"] = intOr(*pay, "unappliedAmountPaise") - take;
    (*pay)["status"] = intOr(*pay, "unappliedAmountPaise") == 0 ? "MATCHED" : "PARTIAL";
    c.app.putDoc("payments", c.shopId, *pay);
    // The same figure is kept on the payment and on the stay's copy, so both have to go down by
    // the same amount.
    a["unappliedAmountPaise"] = left - take;
    inv["amountPaidPaise"] = intOr(inv, "amountPaidPaise") + take;
    // Must run before the next advance is looked at, since the loop reads the balance from inv on
    // each pass. Without it the same debt would be paid twice.
    setBalance(inv);
    applied += take;
  }
  // Invoice and stay are written once after the loop, with the total effect of the advances. When
  // nothing was applied, neither is touched.
  if (applied > 0) {
    c.app.putDoc("invoices", c.shopId, inv);
    s["advances"] = adv;
    c.app.putDoc(STAYS, c.shopId, s);
  }
  return json{{"appliedPaise", applied}};
}

// ---- the board, the grid and the audit ----

struct DayStays {
  std::vector<json> in, arriving;  // checked in on the night, booked for it
};

// Sorts one room's stays for one night. A guest whose booked check-out is this very day is listed
// as in even when the span has ended, so the board can show the room as due out. A booking appears
// only on nights it covers, and a checked-out stay in neither list.
DayStays staysOn(const std::vector<json>& stays, const std::string& roomId, long night, long today) {
  DayStays d;
  for (auto& s : stays) {
    if (!holdsRoom(s) || textOr(s, "roomId") != roomId || textOr(s, "status") == "CHECKED_OUT") continue;
    auto [a, b] = spanOf(s, today);
    bool covers = a <= night && night < b;
    bool leaving = textOr(s, "status") == "CHECKED_IN" && dayNo(textOr(s, "checkOutOn")) == night;
    if (textOr(s, "status") == "CHECKED_IN" && (covers || leaving)) d.in.push_back(s);
    else if (textOr(s, "status") == "BOOKED" && covers) d.arriving.push_back(s);
  }
  return d;
}

// A stay without a beds value counts as one bed, the same rule needRoomFree uses.
int64_t bedsOf(const std::vector<json>& v) {
  int64_t n = 0;
  for (auto& s : v) n += std::max<int64_t>(1, intOr(s, "beds"));
  return n;
}

// Without the parameter the answer is for today, test day included. The returned text is a real
// date, so callers may pass it to dayNo.
std::string dayAsked(Ctx& c, const char* q) {
  auto d = c.query(q);
  if (d.empty()) return todayOf(c.app);
  if (!deliveryDayNumber(d)) bad("Not a real date", q);
  return d;
}

// Gives each room one state for the day, by priority: not in use, due out, occupied, arriving,
// free. A room with one guest leaving and another arriving on the same day therefore shows as due
// out until the first is checked out.
json board(Ctx& c) {
  auto day = dayAsked(c, "day");
  long night = dayNo(day), today = dayNo(todayOf(c.app));
  // Read once and passed to staysOn for each room, which saves reading the list again for every
  // room.
  auto stays = c.app.listDocs(STAYS, c.shopId);
  json counts = {{"FREE", 0}, {"OCCUPIED", 0}, {"DUE_OUT", 0}, {"ARRIVING", 0}, {"DIRTY", 0}};
  json items = json::array();
  auto rooms = c.app.listDocs(ROOMS, c.shopId);
  std::stable_sort(rooms.begin(), rooms.end(), [](const json& a, const json& b) { return textOr(a, "number") < textOr(b, "number"); });
  for (auto& r : rooms) {
    auto d = staysOn(stays, textOr(r, "id"), night, today);
    int64_t beds = std::max<int64_t>(1, intOr(r, "beds"));
    std::string state = "FREE";
    const json* one = nullptr;
    bool dueOut = false;
    // At or before the day, not just on it, so a guest who has stayed past the booked check-out is
    // also shown as due out.
    for (auto& s : d.in) if (dayNo(textOr(s, "checkOutOn")) <= night) dueOut = true;
    if (!r.value("isActive", true)) state = "NOT_IN_USE";
    else if (dueOut) state = "DUE_OUT";
    else if (!d.in.empty() && (beds == 1 || bedsOf(d.in) >= beds)) state = "OCCUPIED";
    else if (!d.arriving.empty() && beds == 1) state = "ARRIVING";
    else if (!d.in.empty()) state = "OCCUPIED";
    else if (!d.arriving.empty()) state = "ARRIVING";
    // The guest in the room is preferred over the one expected. The pointer refers into d, so it
    // is used within this pass of the loop only.
    if (!d.in.empty()) one = &d.in.front();
    else if (!d.arriving.empty()) one = &d.arriving.front();
    // NOT_IN_USE has no counter, and the test keeps such rooms from adding one.
    if (counts.contains(state)) counts[state] = counts[state].get<int64_t>() + 1;
    // DIRTY is counted beside the state, not instead of it: a free room waiting to be cleaned adds
    // to both FREE and DIRTY. The counts may therefore add up to more than the number of rooms.
    if (r.value("isActive", true) && textOr(r, "housekeeping") == "DIRTY") counts["DIRTY"] = counts["DIRTY"].get<int64_t>() + 1;
    json item = {{"room", roomView(c, r)}, {"state", state}, {"stay", nullptr}, {"bedsFree", nullptr}, {"dormStays", nullptr}};
    if (beds > 1) {
      std::vector<json> all = d.in;
      all.insert(all.end(), d.arriving.begin(), d.arriving.end());
      // Guests in and guests expected both take beds: with 6 beds, 2 taken and 1 expected, 3 are
      // free. The floor of 0 keeps the number from going negative.
      item["bedsFree"] = std::max<int64_t>(0, beds - bedsOf(all));
      json dorm = json::array();
      for (auto& s : all) dorm.push_back({{"id", s["id"]}, {"customerName", s.value("customerName", json())}, {"beds", std::max<int64_t>(1, intOr(s, "beds"))}});
      item["dormStays"] = dorm;
    } else if (one) {
      item["stay"] = {{"id", (*one)["id"]}, {"customerName", one->value("customerName", json())}, {"checkInOn", (*one)["checkInOn"]},
                      {"checkOutOn", (*one)["checkOutOn"]}};
    }
    items.push_back(item);
  }
  return json{{"day", day}, {"counts", counts}, {"items", items}};
}

// One row per room and one cell per night, each worked out through staysOn, so the grid and the
// board sort stays by the same rules. Without a parameter it covers 14 nights.
json availability(Ctx& c) {
  auto from = dayAsked(c, "from");
  int64_t days = 14;
  if (auto q = c.query("days"); !q.empty()) {
    // The length test comes first, so stoi sees one or two digits and cannot overflow or meet
    // other text.
    if (q.size() > 2 || !std::all_of(q.begin(), q.end(), ::isdigit) || std::stoi(q) < 1 || std::stoi(q) > 31) bad("days is 1 to 31", "days");
    days = std::stoi(q);
  }
  long start = dayNo(from), today = dayNo(todayOf(c.app));
  auto stays = c.app.listDocs(STAYS, c.shopId);
  json cols = json::array();
  for (long n = start; n < start + days; ++n) cols.push_back(dayText(n));
  json items = json::array();
  auto rooms = c.app.listDocs(ROOMS, c.shopId);
  std::stable_sort(rooms.begin(), rooms.end(), [](const json& a, const json& b) { return textOr(a, "number") < textOr(b, "number"); });
  for (auto& r : rooms) {
    int64_t beds = std::max<int64_t>(1, intOr(r, "beds"));
    json cells = json::array();
    for (long n = start; n < start + days; ++n) {
      auto d = staysOn(stays, textOr(r, "id"), n, today);
      // A guest leaving on the day does not hold that night.
      std::vector<json> in;
      // staysOn also returns the guest whose booked check-out is day n. On a later day that guest
      // is dropped and the night is open. Today the guest is kept while still checked in, because
      // spanOf then runs to tomorrow.
      for (auto& s : d.in) if (dayNo(textOr(s, "checkOutOn")) > n || spanOf(s, today).second > n) in.push_back(s);
      int64_t used = bedsOf(in) + bedsOf(d.arriving);
      std::string state = !r.value("isActive", true) ? "NOT_IN_USE" : !in.empty() ? "OCCUPIED" : !d.arriving.empty() ? "BOOKED" : "FREE";
      if (beds > 1 && state != "NOT_IN_USE" && used < beds) state = used == 0 ? "FREE" : state;
      // Null tells the reader that the room is sold whole; a number, 0 included, is given only for
      // rooms sold by the bed.
      cells.push_back({{"day", dayText(n)}, {"state", state}, {"bedsFree", beds > 1 ? json(std::max<int64_t>(0, beds - used)) : json(nullptr)}});
    }
    items.push_back({{"roomId", r["id"]}, {"number", r["number"]}, {"beds", beds}, {"cells", cells}});
  }
  return json{{"days", cols}, {"items", items}};
}

// Sorts the stays of one day into in the house, due to leave, not arrived and left, and totals
// guests and income for the night. One stay can be in two lists: a guest past the booked check-out
// who still holds the night is both in the house and due out.
json nightAudit(Ctx& c) {
  auto day = dayAsked(c, "day");
  long night = dayNo(day), today = dayNo(todayOf(c.app));
  json inHouse = json::array(), dueOut = json::array(), notArrived = json::array(), departed = json::array();
  std::set<std::string> roomsIn;
  int64_t guestsIn = 0, nightTotal = 0;
  std::map<std::string, json> rooms;
  // Rooms are loaded once and looked up by id. Stays whose room is not in the map are passed over,
  // since they could not be priced.
  for (auto& r : c.app.listDocs(ROOMS, c.shopId)) rooms[textOr(r, "id")] = r;
  for (auto& s : c.app.listDocs(STAYS, c.shopId)) {
    if (!holdsRoom(s) || !rooms.count(textOr(s, "roomId"))) continue;
    const json& room = rooms[textOr(s, "roomId")];
    auto [a, b] = spanOf(s, today);
    auto st = textOr(s, "status");
    // Nights outside the stay are priced at 0 and shown as null in the row, so a guest who leaves
    // that day has no charge for the coming night.
    int64_t price = a <= night && night < b ? nightPrice(room, tariffOf(c, room), s, night) : 0;
    json row = {{"id", s["id"]}, {"roomNumber", room["number"]}, {"beds", std::max<int64_t>(1, intOr(s, "beds"))},
                {"customerName", s.value("customerName", json())}, {"mealPlan", s.value("mealPlan", json())},
                {"customerPhone", s.value("customerPhone", json())}, {"checkInOn", s["checkInOn"]}, {"checkOutOn", s["checkOutOn"]},
                {"guests", intOr(s, "guests")}, {"nightPaise", price ? json(price) : json(nullptr)}};
    if (st == "CHECKED_IN" && a <= night && (night < b || dayNo(textOr(s, "checkOutOn")) <= night)) {
      if (dayNo(textOr(s, "checkOutOn")) <= night) dueOut.push_back(row);
      // Guests and money are added here alone, so a guest who is due out and no longer holds the
      // night is listed without being counted.
      if (night < b) {
        inHouse.push_back(row);
        // A set, so three guests with separate stays in one dormitory count as one occupied room.
        // roomsTotal is the size of this set, not the number of rooms in the shop.
        roomsIn.insert(textOr(s, "roomId"));
        guestsIn += intOr(s, "guests");
        nightTotal += price;
      }
    } else if (st == "BOOKED" && dayNo(textOr(s, "checkInOn")) <= night && night < b) {
      notArrived.push_back(row);
    } else if (st == "CHECKED_OUT" && textOr(s, "checkedOutOn") == day) {
      departed.push_back(row);
    }
  }
  json dirty = json::array();
  for (auto& [id, r] : rooms) if (r.value("isActive", true) && textOr(r, "housekeeping") == "DIRTY") dirty.push_back(r["number"]);
  return json{{"day", day}, {"inHouse", inHouse}, {"dueOut", dueOut}, {"notArrived", notArrived}, {"departed", departed},
              {"roomsTotal", roomsIn.size()}, {"guestsIn", guestsIn}, {"nightTotalPaise", nightTotal}, {"dirtyRooms", dirty}};
}

// Filters, sorts and then cuts out the page. The total sent back is the number of matching stays
// before the cut, so the reader can work out how many pages there are.
json stayList(Ctx& c) {
  auto ask = pageAsk(c, 50, 100);
  auto status = c.query("status");
  auto search = c.query("search");
  std::string needle;
  for (char ch : trimmed(search)) needle += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::vector<json> rows;
  for (auto& s : c.app.listDocs(STAYS, c.shopId)) {
    auto st = textOr(s, "status");
    // OPEN is not a stored status but stands for booked or checked in. Other text must match a
    // status exactly, and an empty value lets every stay through.
    if (status == "OPEN" ? (st != "BOOKED" && st != "CHECKED_IN") : (!status.empty() && st != status)) continue;
    if (!needle.empty()) {
      // Both sides are lowered, so "st-0042" finds ST-0042. The number and name are searched as
      // one text with a space between them.
      std::string hay = textOr(s, "number") + " " + textOr(s, "customerName");
      for (auto& ch : hay) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (hay.find(needle) == std::string::npos) continue;
    }
    rows.push_back(s);
  }
  // Newest stay first.
  std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return textOr(a, "number") > textOr(b, "number"); });
  json items = json::array();
  size_t from = static_cast<size_t>(ask.page - 1) * static_cast<size_t>(ask.limit);
  for (size_t i = from; i < rows.size() && i < from + static_cast<size_t>(ask.limit); ++i) {
    auto& s = rows[i];
    items.push_back({{"id", s["id"]}, {"number", s.value("number", json())}, {"customerName", s.value("customerName", json())},
                     {"source", s.value("source", json("WALK_IN"))}, {"sourceName", s.value("sourceName", json())},
                     {"roomNumber", s.value("roomNumber", json())}, {"checkInOn", s.value("checkInOn", json())},
                     {"checkOutOn", s.value("checkOutOn", json())}, {"status", s.value("status", json())}, {"guests", s.value("guests", json())}});
  }
  return pageReply(items, ask, static_cast<int64_t>(rows.size()));
}

// A small PDF of one voucher of a stay.
json voucherPdf(Ctx& c, bool refund) {
  const std::string& id = c.params[0];
  for (auto& s : c.app.listDocs(STAYS, c.shopId))
    for (auto& v : s.value(refund ? "refundVouchers" : "vouchers", json::array())) {
      if (textOr(v, "id") != id) continue;
      int64_t amount = 0;
      for (auto& a : s.value("advances", json::array())) amount += intOr(a, "amountPaise");
      if (refund) amount = intOr(v, "amountPaise");
      // Pads the paise to two digits: 12305 becomes 123.05.
      auto rupees = [](int64_t p) { return std::to_string(p / 100) + "." + (p % 100 < 10 ? "0" : "") + std::to_string(p % 100); };
      // Each Td moves relative to the line before it, so the text starts 780 points up the page
      // and goes down 20 at a time. Names and numbers pass through pdfText before they are placed
      // inside the brackets of a PDF string.
      std::string text = "BT /F1 12 Tf 50 780 Td (" + pdfText(std::string(refund ? "Refund voucher " : "Receipt voucher ") + textOr(v, "number")) +
                         ") Tj 0 -20 Td (" + pdfText("Stay " + textOr(s, "number") + " - " + textOr(s, "customerName")) + ") Tj 0 -20 Td (" +
                         pdfText("GST rate " + std::to_string(intOr(v, "gstRateBps") / 100) + "%, CGST " + rupees(intOr(v, "cgstPaise")) +
                                 ", SGST " + rupees(intOr(v, "sgstPaise")) + ", IGST " + rupees(intOr(v, "igstPaise"))) +
                         ") Tj 0 -20 Td (" + pdfText("Advance Rs " + rupees(amount)) + ") Tj ET";
      c.fileType = "application/pdf";
      // Objects refer to each other by position, such as "4 0 R" for the page's text, so their
      // order must not change. The stated length has to equal the byte size of the text, as PDF
      // readers use it to find the end of the stream.
      c.fileBody = pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
                                   "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
      return json();
    }
  throw ApiFail{404, "No such voucher", "NOT_FOUND", {{"id", id}}};
}

}  // namespace

// Connects the handlers to their routes and joins the test clock to the app's control actions. The
// app is captured by reference in the control handler, so it must outlive that handler.
void registerRooms(App& app) {
  const RouteOpts read{true, "billing.read"}, write{true, "billing.write"};

  app.route("GET", "/rooms", [](Ctx& c) {
    auto rooms = c.app.listDocs(ROOMS, c.shopId);
    std::stable_sort(rooms.begin(), rooms.end(), [](const json& a, const json& b) { return textOr(a, "number") < textOr(b, "number"); });
    json items = json::array();
    for (auto& r : rooms) items.push_back(roomView(c, r));
    return json{{"items", items}};
  }, read);
  app.route("GET", "/rooms/board", board, read);
  app.route("GET", "/rooms/availability", availability, read);
  app.route("GET", "/rooms/night-audit", nightAudit, read);

  // Rooms carry the tariffs: only the owner or an admin sets them up.
  app.route("POST", "/rooms", [](Ctx& c) {
    c.needRole({"owner", "admin"});
    // The id is given before applyRoomBody runs, because the check for a duplicate number compares
    // ids.
    json r = {{"id", newId("room_")}};
    applyRoomBody(c, c.body, r, true);
    c.app.putDoc(ROOMS, c.shopId, r);
    c.status = 201;
    return json{{"id", r["id"]}};
  }, write);
  app.route("PATCH", "/rooms/{id}", [](Ctx& c) {
    c.needRole({"owner", "admin"});
    auto r = roomOr404(c, c.params[0]);
    applyRoomBody(c, c.body, r, false);
    c.app.putDoc(ROOMS, c.shopId, r);
    return json{{"id", r["id"]}};
  }, write);
  app.route("POST", "/rooms/{id}/housekeeping", [](Ctx& c) {
    needWriter(c);
    auto r = roomOr404(c, c.params[0]);
    auto st = needString(c.body, "status", 10);
    if (st != "CLEAN" && st != "DIRTY") bad("Housekeeping is CLEAN or DIRTY", "status");
    r["housekeeping"] = st;
    c.app.putDoc(ROOMS, c.shopId, r);
    return json::object();
  }, write);

  app.route("GET", "/room-stays", stayList, {true, "pos.read"});  // also the restaurant's room charge
  app.route("GET", "/room-stays/advance-vouchers/{id}/pdf", [](Ctx& c) { return voucherPdf(c, false); }, read);
  app.route("GET", "/room-stays/advance-refund-vouchers/{id}/pdf", [](Ctx& c) { return voucherPdf(c, true); }, read);
  app.route("GET", "/room-stays/{id}", [](Ctx& c) { return stayView(c, stayOr404(c, c.params[0])); }, read);
  app.route("POST", "/room-stays", [](Ctx& c) {
    needWriter(c);
    // Id and status are set first because applyStayBody ends in needRoomFree, which reads them.
    // The lists start empty so that later steps can add to them.
    json s = {{"id", newId("rs_")}, {"status", "BOOKED"}, {"extraLines", json::array()}, {"advances", json::array()}, {"charges", json::array()},
              {"vouchers", json::array()}, {"refundVouchers", json::array()}, {"invoiceId", nullptr}, {"checkedInAt", nullptr},
              {"checkedOutAt", nullptr}, {"cancelReason", nullptr}, {"createdBy", c.userId}};
    applyStayBody(c, c.body, s, nullptr);
    // Numbered after the checks have passed, so a refused booking does not reach the numbering.
    s["number"] = nextStayNumber(c);
    c.app.putDoc(STAYS, c.shopId, s);
    c.status = 201;
    return json{{"id", s["id"]}, {"number", s["number"]}};
  }, write);
  app.route("PATCH", "/room-stays/{id}", [](Ctx& c) {
    needWriter(c);
    auto s = stayOr404(c, c.params[0]);
    needOpenWithoutBill(c, s, "it cannot be changed.");
    // Fetched as the room the stay has now, before the body may name another one. The copy lives
    // through the call, so the pointer passed on stays good; it is null if that room is not found.
    auto own = c.app.getShopDoc(ROOMS, c.shopId, textOr(s, "roomId"));
    applyStayBody(c, c.body, s, own ? &*own : nullptr);
    c.app.putDoc(STAYS, c.shopId, s);
    return json{{"id", s["id"]}};
  }, write);
  app.route("POST", "/room-stays/{id}/status", [](Ctx& c) { moveStatus(c); return json::object(); }, write);
  app.route("POST", "/room-stays/{id}/advance", takeAdvance, write);
  app.route("POST", "/room-stays/{id}/apply-advance", applyAdvance, write);
  app.route("POST", "/room-stays/{id}/convert-to-invoice", convert, write);

  // The handler set before this one is kept and called for other actions, so several modules can
  // each add their own. Replacing it without that call would cut the earlier ones off.
  auto earlier = app.extraControl;
  app.extraControl = [&app, earlier](const json& b) -> json {
    if (b.value("action", "") == "roomsToday") {
      std::lock_guard<std::mutex> g(clockMu);
      auto d = b.value("day", json());
      // Null removes the entry, and todayOf goes back to the real date. Other values must parse as
      // a date, since todayOf's result goes straight into dayNo.
      if (d.is_null()) clockDay.erase(&app);
      else if (d.is_string() && deliveryDayNumber(d.get<std::string>())) clockDay[&app] = d.get<std::string>();
      else throw ApiFail{400, "day must be a date YYYY-MM-DD or null", "FIELD_VALUE"};
      return json{{"day", d}};
    }
    if (earlier) return earlier(b);
    throw ApiFail{400, "Unknown control action", "UNKNOWN_ACTION"};
  };
}

}  // namespace dc
