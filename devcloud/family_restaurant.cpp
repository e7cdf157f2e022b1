// The restaurant: the orders, kitchen tickets and dishes the counters send in one batch, checked
// again here by the rules the counters apply (a counter may be old, or not ours); the floor record
// with the day's settings, table bookings and the waiting list; the delivery apps of the shop.
#include "server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cmath>
#include <ctime>

namespace dc {

namespace {

const char* const ORDERS = "restaurantOrders";
const char* const TABLES = "restaurantTables";
// Where each KOT and dish is now ({id, orderId}): a dish may move to another table's order.
const char* const PARTS = "restaurantParts";
const char* const SETTINGS = "restaurantSettings";
const char* const BOOKINGS = "restaurantReservations";
const char* const WAITING = "restaurantWaiting";
const char* const BILL_ASKS = "restaurantBillRequests";
const char* const APPS = "restaurantAggregators";

// These are limits for one call. batchList refuses a longer list as a whole; it does not cut it to
// size.
const size_t MAX_ORDERS = 200, MAX_KOTS = 200, MAX_DISHES = 500;

const char* const BILL_MSG = "Only someone who can bill may print or close a bill";
const char* const MONEY_MSG = "Only someone who can bill may give a discount or add a service charge";
const char* const MERGE_MSG = "Only someone who can bill may merge tables";
const char* const CLOSED_MSG = "This order is already closed";
const char* const NO_TABLE_MSG = "A table order needs its table";
const char* const TABLE_GONE_MSG = "That table was removed";
const char* const TAKEN_MSG = "That id is already in use";

// One entity of a batch refused, with the reason the counter shows.
struct Refusal {
  std::string reason;
};

// A printed bill still counts as open: the order keeps its table and can take dishes until it is
// BILLED or CANCELLED. tableFree's query and the index in registerRestaurant spell out the same
// two statuses, so a new open status has to be added in all three places.
bool isOpen(const std::string& status) { return status == "OPEN" || status == "BILL_PRINTED"; }

// The rank gives a dish its one direction: changeDish accepts a status only when its rank is
// higher than the present one. VOID stands above the rest, so a dish can be cancelled from any
// earlier step and never comes back. An unknown word gives -1, which dish() refuses.
int dishRank(const std::string& s) {
  if (s == "PENDING") return 0;
  if (s == "NEW") return 1;
  if (s == "SENT") return 2;
  if (s == "READY") return 3;
  if (s == "VOID") return 9;
  return -1;
}

// Milliseconds of an ISO time with its zone ("Z" or ±HH:MM); none when it is not one.
std::optional<int64_t> isoMs(const std::string& s) {
  int y, mo, d, h, mi, n = 0;
  // %n reports how many characters were read. It must be 16, so "2024-5-1T9:05" with its short
  // fields is refused. The shortest accepted text is 17 long, since a zone has to follow the
  // minutes.
  if (s.size() < 17 || s.size() > 35 || std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &y, &mo, &d, &h, &mi, &n) != 5 || n != 16)
    return std::nullopt;
  if (s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':') return std::nullopt;
  size_t i = 16;
  int sec = 0, ms = 0;
  if (i < s.size() && s[i] == ':') {
    if (i + 3 > s.size() || !std::isdigit(static_cast<unsigned char>(s[i + 1])) || !std::isdigit(static_cast<unsigned char>(s[i + 2])))
      return std::nullopt;
    sec = (s[i + 1] - '0') * 10 + (s[i + 2] - '0');
    i += 3;
    // Only the first three digits of the fraction count: ".123456" gives 123 ms. Fewer digits are
    // filled up with zeros, so ".5" becomes 5, then 50, then 500 ms. A dot with no digit after it
    // is refused.
    if (i < s.size() && s[i] == '.') {
      size_t digits = 0;
      for (++i; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i, ++digits)
        if (digits < 3) ms = ms * 10 + (s[i] - '0');
      if (digits == 0) return std::nullopt;
      for (; digits < 3; ++digits) ms *= 10;
    }
  }
  int64_t offsetMin = 0;
  // "Z" needs no work, as the offset is already 0. The text must end right after the zone in both
  // forms, so trailing characters are refused.
  if (i < s.size() && s[i] == 'Z' && i + 1 == s.size()) {
  } else if (i + 6 == s.size() && (s[i] == '+' || s[i] == '-') && s[i + 3] == ':') {
    for (size_t k : {i + 1, i + 2, i + 4, i + 5})
      if (!std::isdigit(static_cast<unsigned char>(s[k]))) return std::nullopt;
    int oh = (s[i + 1] - '0') * 10 + (s[i + 2] - '0'), om = (s[i + 4] - '0') * 10 + (s[i + 5] - '0');
    if (oh > 14 || om > 59) return std::nullopt;
    // The offset is subtracted at the end to get UTC: 10:00+05:30 has an offset of 330 minutes and
    // becomes 04:30 UTC.
    offsetMin = (s[i] == '+' ? 1 : -1) * (oh * 60 + om);
  } else {
    return std::nullopt;
  }
  // February has 29 here so that the table works for every year; the next check takes the 29th
  // away again outside leap years. By that check 2000 has the day and 2100 does not.
  static const int DAYS[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 2000 || y > 2200 || mo < 1 || mo > 12 || d < 1 || d > DAYS[mo - 1] || h > 23 || mi > 59 || sec > 59) return std::nullopt;
  if (mo == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))) return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = sec;
  // timegm reads the fields as UTC. mktime would read them in the server's own zone and shift each
  // result by that zone.
  return (static_cast<int64_t>(timegm(&tm)) - offsetMin * 60) * 1000 + ms;
}

// Wall-clock time on the same scale as isoMs, so the two can be compared and subtracted directly.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Quantity text in thousandths: digits with up to 3 decimals (0 allowed, so that it can be told apart).
std::optional<int64_t> qtyMillis(const json& v) {
  if (!v.is_string()) return std::nullopt;
  auto s = trimmed(v.get<std::string>());
  auto dot = s.find('.');
  // Without a dot, find gives npos and substr takes the whole text, so "2" has the whole part "2"
  // and an empty fraction.
  std::string whole = s.substr(0, dot), frac = dot == std::string::npos ? "" : s.substr(dot + 1);
  auto digits = [](const std::string& t) { return std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; }); };
  // "1.5" gives 1500 and "0.25" gives 250, while ".5", "1.", "-1" and "1.2345" are refused. Nine
  // whole digits at most keep both stoll and the product by 1000 far inside 64 bits.
  if (whole.empty() || whole.size() > 9 || !digits(whole) || !digits(frac) || frac.size() > 3 || (dot != std::string::npos && frac.empty()))
    return std::nullopt;
  while (frac.size() < 3) frac += '0';
  return std::stoll(whole) * 1000 + std::stoll(frac);
}

// Text is quoted as it was sent, and any other value as its JSON, so a missing quantity shows as
// "null".
std::string badQty(const json& v) { return "Bad quantity \"" + (v.is_string() ? v.get<std::string>() : v.dump()) + "\""; }

// A trimmed text field of an entry: absent (not given), null (given empty) or the text.
std::optional<json> textField(const json& e, const char* f, size_t maxLen) {
  // The three results matter to the callers that change a record: absent leaves the stored value
  // alone, while null clears it. Mixing up the two would wipe fields a counter did not mean to
  // touch.
  if (!e.contains(f)) return std::nullopt;
  const json& v = e[f];
  if (v.is_null()) return json(nullptr);
  if (!v.is_string()) throw Refusal{std::string(f) + " must be text"};
  auto t = trimmed(v.get<std::string>());
  // The length is counted in bytes after trimming, so text outside ASCII reaches the limit with
  // fewer characters.
  if (t.size() > maxLen) throw Refusal{std::string(f) + " is too long"};
  return t.empty() ? json(nullptr) : json(t);
}

// A whole-number field (fractions cut off): absent, null or the number.
std::optional<json> intField(const json& e, const char* f, int64_t lo, int64_t hi) {
  if (!e.contains(f)) return std::nullopt;
  const json& v = e[f];
  if (v.is_null()) return json(nullptr);
  if (!v.is_number()) throw Refusal{std::string(f) + " must be a whole number"};
  double d = v.get<double>();
  // The range is checked before the fraction is cut off: with a lower limit of 0, -0.5 is refused
  // although it would cut to 0, and 10000.5 is over a limit of 10000. Checking first also keeps
  // the cast below from overflowing.
  if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi))) throw Refusal{std::string(f) + " is out of range"};
  // A whole number is taken as it is, with no detour through double. 2.9 becomes 2.
  return json(v.is_number_integer() ? v.get<int64_t>() : static_cast<int64_t>(std::trunc(d)));
}

// A field that is missing, null or not a whole number reads as 0, so changeOrder sees no change
// when a counter sends 0 for it.
int64_t money(const json& o, const char* f) {
  auto v = o.value(f, json(0));
  return v.is_number_integer() ? v.get<int64_t>() : 0;
}

json settingsOf(App& app, const std::string& shop) {
  // These defaults stand until the shop has stored a value of its own. The settings are one record
  // per shop, with the shop's id as its id, and its bookkeeping fields are left out of the answer.
  json s = {{"soldOutProductIds", json::array()}, {"priceRules", json::array()}, {"waitAlertMinutes", 60}};
  if (auto d = app.shopDocRef(SETTINGS, shop, shop))
    for (auto& [k, v] : d->items())
      if (k != "id" && k != "tenantId" && k != "createdAt" && k != "updatedAt") s[k] = v;
  return s;
}

// The menu price after the shop's price rules for a table's area and the India-time minute now; a
// dish never goes below a tenth of its menu price.
int64_t pricedByRules(int64_t price, const json& rules, const json& areaId, int64_t ms) {
  // 330 minutes bring UTC to India time. 18:45 UTC is minute 1125; 1125 + 330 = 1455, which wraps
  // to minute 15, or 00:15. Adding 1440 before the second remainder keeps the result from being
  // negative.
  int64_t minute = ((ms / 60000 + 330) % 1440 + 1440) % 1440, sum = 0;
  for (auto& r : rules.is_array() ? rules : json::array()) {
    if (!r.is_object() || !r.value("adjustBps", json()).is_number_integer()) continue;
    json area = r.value("areaId", json());
    // A rule without an area holds everywhere. A rule with one is skipped for orders without a
    // table, whose areaId is null.
    if (!area.is_null() && area != areaId) continue;
    json from = r.value("fromMin", json()), to = r.value("toMin", json());
    // A rule that lacks either end of its time span holds all day.
    if (from.is_number_integer() && to.is_number_integer()) {
      int64_t f = from.get<int64_t>(), t = to.get<int64_t>();
      // The start belongs to the span and the end does not. When the start is later than the end
      // the span runs over midnight: 1320 to 120 covers 22:00 up to 02:00. Equal ends match no
      // minute.
      bool inside = f <= t ? (f <= minute && minute < t) : (minute >= f || minute < t);
      if (!inside) continue;
    }
    // Rules that match together are added, not applied one after another: +1000 and -500 make
    // +500, which is 5 percent up.
    sum += r["adjustBps"].get<int64_t>();
  }
  if (sum == 0) return price;
  int64_t factor = std::max<int64_t>(1000, 10000 + sum);
  // Adding 5000 before the division rounds to the nearest paisa. 999 with a sum of 500 has the
  // factor 10500: 10489500 + 5000, divided by 10000, gives 1049.
  return (price * factor + 5000) / 10000;
}

// Members who look at the books but do not run the floor change nothing here.
void needFloorWrite(Ctx& c) {
  // The routes here are registered with "pos.read", so the ones that write call this before
  // anything else.
  if (c.role == "viewer" || c.role == "ca" || !c.hasBox("billing.write"))
    throw ApiFail{403, "Your role may look at the restaurant's orders but not change them.", "FORBIDDEN_ROLE", {{"role", c.role}}};
}

// One batch from a counter, applied entity by entity on working copies of the orders it touches;
// the changed orders are written once at the end.
class Batch {
 public:
  // The time is taken once, so everything the batch stamps carries the same moment. Of the roles
  // let through by needFloorWrite, only the captain is without the right to bill.
  explicit Batch(Ctx& c)
      : app_(c.app), shop_(c.shopId), user_(c.userId), canBill_(c.role != "captain"), now_(c.app.nowIso()),
        pinToCancel_(pinForSentDishCancel(c.app, c.shopId, c.role)) {}

  // Call this for the orders first, then kotEntry, then dishEntry: tickets and dishes are refused
  // when their order is neither stored nor made earlier in the batch.
  void orderEntry(const json& e) { entry(e, [&](const std::string& id) { return order(e, id); }); }
  void kotEntry(const json& e) { entry(e, [&](const std::string& id) { return kot(e, id); }); }
  void dishEntry(const json& e) { entry(e, [&](const std::string& id) { return dish(e, id); }); }

  json finish() {
    // No order or part of the batch is stored before this point, so a call that ends early with an
    // ApiFail leaves them as they were. An order touched by many entries is still written once.
    for (auto& id : changed_) app_.putDoc(ORDERS, shop_, orders_[id]);
    for (auto& [id, orderId] : movedParts_) {
      json p = {{"id", id}, {"orderId", orderId}};
      app_.putDoc(PARTS, shop_, p);
    }
    return json{{"applied", applied_}, {"rejected", rejected_}, {"ignored", ignored_}};
  }

 private:
  App& app_;
  std::string shop_, user_;
  bool canBill_;
  std::string now_;
  bool pinToCancel_;  // the shop asks this member's app-lock PIN to cancel a dish the kitchen has
  // A std::map keeps its elements in place when others are added. The code relies on that: kot()
  // and dish() hold a pointer to one order while orderOf loads another, and a container that moves
  // its elements would leave the first pointer dangling.
  std::map<std::string, json> orders_;        // working copies by id
  // Ids are only added, never taken out, so an order closed halfway through the batch still takes
  // its dishes.
  std::set<std::string> openAtStart_;         // open before this batch, or made in it
  std::set<std::string> changed_;
  std::map<std::string, std::string> partAt_;  // KOT or dish id -> order id, as this batch left it
  // Only the parts placed by this batch, for finish() to write. partAt_ also holds places that
  // were merely looked up.
  std::map<std::string, std::string> movedParts_;
  json applied_ = json::array(), rejected_ = json::array(), ignored_ = json::array();
  // Loaded when the first dish needs a menu price, then kept for the rest of the batch.
  std::optional<json> settings_;

  template <class F>
  void entry(const json& e, F apply) {
    // An entry without a usable id cannot be named in the answer, so it fails the whole call.
    // Other faults in an entry are thrown as Refusal and cost only that entry.
    if (!e.is_object() || !e.value("id", json()).is_string() || e["id"].get<std::string>().empty() ||
        e["id"].get<std::string>().size() > 100)
      throw ApiFail{400, "Every entry needs its id", "FIELD_VALUE", {{"field", "id"}}};
    auto id = e["id"].get<std::string>();
    try {
      // False means that the entry asked for nothing new. A counter that sends the same entry
      // twice gets it back under "ignored", not as an error.
      if (apply(id)) applied_.push_back(id);
      else ignored_.push_back({{"id", id}});
    } catch (const Refusal& r) {
      rejected_.push_back({{"id", id}, {"reason", r.reason}});
    }
  }

  // The working copy of an order of this shop; null when the shop has none of that id.
  json* orderOf(const std::string& id) {
    // The working copy comes first, so each entry sees what earlier ones in the batch did. The
    // store is read only for an order not yet loaded.
    auto it = orders_.find(id);
    if (it != orders_.end()) return &it->second;
    auto d = app_.shopDocRef(ORDERS, shop_, id);
    if (!d) return nullptr;
    auto& o = orders_[id] = *d;
    // This runs at the first load, before any entry can change the copy, so it records the status
    // the order had before the batch.
    if (isOpen(textOr(o, "status"))) openAtStart_.insert(id);
    return &o;
  }
  // Dishes and tickets of an order closed by an earlier entry of this batch were made while it was
  // open (orders come first in a batch); only an order closed before the batch takes no more.
  bool takesDishes(const std::string& id) { return openAtStart_.count(id) > 0; }

  void taken(const std::string& kind, const std::string& id) {
    // The look-up is by id alone, and the shop is compared afterwards. An id that this shop itself
    // holds passes, because that is an ordinary update.
    if (auto d = app_.docRef(kind, id); d && textOr(*d, "tenantId") != shop_) throw Refusal{TAKEN_MSG};
  }

  // None means that the shop has no such ticket or dish yet, and the caller then makes a new one.
  // A found place is remembered in partAt_, where place() overwrites it when the part moves.
  std::optional<std::string> holderOf(const std::string& partId) {
    auto it = partAt_.find(partId);
    if (it != partAt_.end()) return it->second;
    taken(PARTS, partId);
    auto d = app_.shopDocRef(PARTS, shop_, partId);
    if (!d) return std::nullopt;
    return partAt_[partId] = textOr(*d, "orderId");
  }

  void touch(const std::string& orderId) { changed_.insert(orderId); }

  // A sent dish is cancelled under the PIN rule only with a step-up made for that very dish by this member.
  void needPinProof(const json& e, const std::string& dishId) {
    // The proof in the entry is looked at only when the shop's rule applies to this member;
    // otherwise it may be missing.
    if (pinToCancel_ && !stepUpProves(app_, e.value("pinProof", json()), user_, shop_, CANCEL_DISH_PURPOSE, dishId))
      throw Refusal{"Type your app-lock PIN again to cancel this dish"};
  }

  json liveTable(const json& tableId) {
    // Null is tested first because reading it as text would throw a JSON type error, which entry()
    // does not catch.
    if (tableId.is_null()) throw Refusal{NO_TABLE_MSG};
    auto t = app_.shopDocRef(TABLES, shop_, tableId.get<std::string>());
    if (!t || !t->value("deletedAt", json()).is_null()) throw Refusal{TABLE_GONE_MSG};
    return *t;
  }

  // Refuses a table that holds an open order other than `self`.
  void tableFree(const json& table, const std::string& self) {
    std::string tableId = table["id"];
    auto clash = [&] { throw Refusal{textOr(table, "name", "This table") + " already has an open order. Add the dishes to it, or bill or merge it first."}; };
    // The working copies are checked before the store because they are newer: they show tables
    // taken or freed earlier in this batch.
    for (auto& [id, o] : orders_)
      if (id != self && o.value("tableId", json()) == tableId && isOpen(textOr(o, "status"))) clash();
    // Only open orders stand in this index, so the look-up does not grow with the shop's past.
    auto st = app_.db().prepare(
        "SELECT id FROM docs WHERE kind='restaurantOrders' AND json_extract(body,'$.status') IN ('OPEN','BILL_PRINTED') "
        "AND shop=? AND json_extract(body,'$.tableId')=?");
    // The kind and statuses stand in the text of the query instead of being bound, so that SQLite
    // can see that the partial index from registerRestaurant fits.
    st.bindAll({shop_, tableId});
    while (st.step()) {
      auto id = st.text(0);
      // A stored row is passed over when its order has a working copy, since the loop above has
      // judged that one. If a batch bills order A and then opens B on the same table, the store
      // still shows A as open, but B is accepted.
      if (id != self && !orders_.count(id)) clash();
    }
  }

  json priceRules() {
    // Read once per batch, so all its dishes are priced by the same rules.
    if (!settings_) settings_ = settingsOf(app_, shop_);
    return (*settings_)["priceRules"];
  }

  // The bills made offline for an order join the ones it holds.
  void linkBills(json& o, const std::string& id) {
    // Ids already in the list stay in their order and new ones are added once, so linking again
    // makes no duplicates.
    json ids = o.value("invoiceIds", json::array());
    if (!ids.is_array()) ids = json::array();
    for (auto& b : billsNamingOrder(app_, shop_, id))
      if (std::find(ids.begin(), ids.end(), b) == ids.end()) ids.push_back(b);
    o["invoiceIds"] = ids;
  }

  static void setStatusTimes(json& o, const std::string& status, const std::string& now) {
    // OPEN sets no time and clears none: an order that goes back to OPEN keeps its earlier
    // billPrintedAt. A cancelled order is marked through deletedAt.
    if (status == "BILL_PRINTED") o["billPrintedAt"] = now;
    if (status == "BILLED") o["billedAt"] = now;
    if (status == "CANCELLED") o["deletedAt"] = now;
  }

  static std::string orderStatus(const json& e) {
    auto s = textField(e, "status", 20);
    // A missing or null status reads as OPEN.
    std::string status = s && s->is_string() ? s->get<std::string>() : "OPEN";
    if (status != "OPEN" && status != "BILL_PRINTED" && status != "BILLED" && status != "CANCELLED") throw Refusal{"Unknown order status"};
    return status;
  }

  // ---- orders
  bool order(const json& e, const std::string& id) {
    // This has to come before orderOf, which looks only in this shop. An id of another shop would
    // look unused there and be taken for a new order.
    taken(ORDERS, id);
    json* cur = orderOf(id);
    return cur ? changeOrder(*cur, e, id) : newOrder(e, id);
  }

  static const std::vector<std::pair<const char*, size_t>>& texts() {
    // Both newOrder and changeOrder run through this list, so a text field added here is handled
    // in both. The numbers are the greatest lengths.
    static const std::vector<std::pair<const char*, size_t>> t = {{"customerName", 120}, {"customerPhone", 30}, {"deliveryAddress", 500},
                                                                  {"guestFlag", 200}, {"deliveryPerson", 80}};
    return t;
  }
  static const std::vector<std::pair<const char*, int64_t>>& moneyFields() {
    // These fields need the right to bill. The upper limit of 10000 basis points is 100 percent,
    // and the discount in paise has its own larger limit.
    static const std::vector<std::pair<const char*, int64_t>> m = {{"serviceChargeBps", 10000}, {"discountBps", 10000}, {"discountPaise", MAX_SAFE_PAISE}};
    return m;
  }

  bool newOrder(const json& e, const std::string& id) {
    auto type = textField(e, "orderType", 20);
    std::string orderType = type && type->is_string() ? type->get<std::string>() : "";
    if (orderType.empty()) throw Refusal{"A new order needs its type"};
    if (orderType != "DINE_IN" && orderType != "TAKEAWAY" && orderType != "DELIVERY") throw Refusal{"Unknown order type"};
    auto status = orderStatus(e);
    json tableId = nullptr;
    // Only a dine-in order keeps a table. One sent with a takeaway or delivery order is dropped
    // without a refusal.
    if (orderType == "DINE_IN") {
      tableId = textField(e, "tableId", 100).value_or(json(nullptr));
      auto table = liveTable(tableId);
      // A closed order made offline holds no table any more.
      if (isOpen(status)) tableFree(table, id);
    }
    if (status != "OPEN" && !canBill_) throw Refusal{BILL_MSG};
    json o = {{"id", id}, {"orderType", orderType}, {"tableId", tableId}, {"status", status}, {"tipPaise", 0}};
    for (auto& [f, hi] : moneyFields()) {
      auto v = intField(e, f, 0, hi).value_or(json(0));
      if (v.is_null()) v = 0;
      // A zero is let through for everyone, so a captain's counter may send these fields as long
      // as they are empty.
      if (v != 0 && !canBill_) throw Refusal{MONEY_MSG};
      o[f] = v;
    }
    auto merged = textField(e, "mergedIntoId", 100).value_or(json(nullptr));
    if (!merged.is_null() && !canBill_) throw Refusal{MERGE_MSG};
    o["mergedIntoId"] = merged;
    o["tokenNumber"] = intField(e, "tokenNumber", 0, 1000000000).value_or(json(nullptr));
    o["guests"] = intField(e, "guests", 0, 100000).value_or(json(nullptr));
    for (auto& [f, len] : texts()) o[f] = textField(e, f, len).value_or(json(nullptr));
    o["discountReason"] = textField(e, "discountReason", 200).value_or(json(nullptr));
    auto source = textField(e, "source", 20).value_or(json(nullptr));
    std::string src = source.is_string() ? source.get<std::string>() : "STAFF";
    // QR orders are made by the cloud itself, never sent by a counter.
    if (src != "STAFF" && src != "SWIGGY" && src != "ZOMATO" && src != "OTHERAPP") throw Refusal{"Unknown order source"};
    o["source"] = src;
    o["aggregatorOrderRef"] = textField(e, "aggregatorOrderRef", 40).value_or(json(nullptr));
    auto opened = textField(e, "openedAt", 40).value_or(json(nullptr));
    if (opened.is_string() && !isoMs(opened.get<std::string>())) throw Refusal{"openedAt must be a time"};
    // The counter's own opening time is kept, so an order made offline shows when it really began.
    // Without one, the time of the batch stands in.
    o["openedAt"] = opened.is_string() ? opened : json(now_);
    o["billPrintedAt"] = nullptr;
    o["billedAt"] = nullptr;
    o["deletedAt"] = nullptr;
    // An order that arrives already closed gets the time of this batch as its closing time.
    setStatusTimes(o, status, now_);
    // Billed offline: its bill came in with the bill push, before this.
    o["invoiceIds"] = status == "BILLED" ? billsNamingOrder(app_, shop_, id) : json::array();
    o["chargedToStayId"] = nullptr;
    o["items"] = json::array();
    o["kots"] = json::array();
    orders_[id] = std::move(o);
    // The order is entered whatever its status is, so one that was opened and billed offline can
    // still receive the dishes sent after it.
    openAtStart_.insert(id);
    touch(id);
    return true;
  }

  bool changeOrder(json& cur, const json& e, const std::string& id) {
    // All changes go into a copy. A refusal further down leaves the order untouched, even if
    // earlier fields of the same entry were fine.
    json next = cur;
    std::string was = textOr(cur, "status");
    // This is the state before the entry. One entry may therefore bill an open order and set its
    // last discount together, while a discount sent after the billing is refused.
    bool closed = !isOpen(was);
    if (e.contains("status")) {
      // A null status reads as OPEN here too, so it takes an order with a printed bill back to
      // OPEN.
      auto asked = orderStatus(e);
      // A billed or cancelled order stays so: a later status is no change.
      if (asked != was && !closed) {
        // Going back to OPEN from a printed bill needs no right to bill; the other changes of
        // status do.
        if (asked != "OPEN" && !canBill_) throw Refusal{BILL_MSG};
        next["status"] = asked;
        setStatusTimes(next, asked, now_);
        if (asked == "BILLED") linkBills(next, id);
      }
    }
    for (auto& [f, hi] : moneyFields()) {
      auto v = intField(e, f, 0, hi);
      if (!v) continue;
      if (v->is_null()) v = json(0);
      // A field sent again with its present value is no change and is skipped before the rights
      // are checked. Without this, a captain's counter that sends the whole order would be refused
      // for a discount someone else gave.
      if (*v == json(money(cur, f))) continue;
      if (!canBill_) throw Refusal{MONEY_MSG};
      if (closed) throw Refusal{CLOSED_MSG};
      next[f] = *v;
    }
    // For orders that are not dine-in, a table in the entry is passed over. For dine-in, an
    // explicit null gets as far as liveTable and is refused there.
    if (auto t = textField(e, "tableId", 100); t && *t != cur.value("tableId", json()) && textOr(cur, "orderType") == "DINE_IN") {
      if (!canBill_) throw Refusal{"Only someone who can bill may move a table"};
      if (closed) throw Refusal{CLOSED_MSG};
      auto table = liveTable(*t);
      tableFree(table, id);
      next["tableId"] = *t;
    }
    if (auto m = textField(e, "mergedIntoId", 100); m && *m != cur.value("mergedIntoId", json())) {
      if (!canBill_) throw Refusal{MERGE_MSG};
      // An order cannot be merged into itself, and the other order has to be stored or made
      // earlier in this batch. The look-up may load it, which does not disturb `cur`.
      if (m->is_string() && (*m == json(id) || !orderOf(m->get<std::string>()))) throw Refusal{"The order it was merged into is not here yet"};
      next["mergedIntoId"] = *m;
    }
    // Guests, token number and the customer texts can be changed without the right to bill, and on
    // a closed order as well.
    if (auto v = intField(e, "guests", 0, 100000)) next["guests"] = *v;
    if (auto v = intField(e, "tokenNumber", 0, 1000000000)) next["tokenNumber"] = *v;
    for (auto& [f, len] : texts())
      if (auto v = textField(e, f, len)) next[f] = *v;
    if (auto r = textField(e, "discountReason", 200); r && *r != cur.value("discountReason", json())) {
      if (!canBill_) throw Refusal{MONEY_MSG};
      if (closed) throw Refusal{CLOSED_MSG};
      next["discountReason"] = *r;
    }
    // A table that gets freed may be taken by the next entry: the working copy moves on now.
    if (next == cur) return false;
    // `cur` refers to the copy in orders_, so this assignment is what later entries and finish()
    // see.
    cur = std::move(next);
    touch(id);
    return true;
  }

  // ---- kitchen tickets
  static json* findIn(json& list, const std::string& id) {
    // The pointer leads into the list itself and is good only until the list grows or loses an
    // element.
    for (auto& x : list)
      if (x.value("id", json()) == id) return &x;
    return nullptr;
  }

  std::string targetOf(const json& e) {
    auto t = e.value("orderId", json());
    // An empty result stands for a missing or non-text orderId. The callers test for it before
    // they look up any order.
    return t.is_string() ? t.get<std::string>() : "";
  }

  bool kot(const json& e, const std::string& id) {
    auto targetId = targetOf(e);
    json* target = targetId.empty() ? nullptr : orderOf(targetId);
    if (!target) throw Refusal{"The order for this KOT is not here yet"};
    auto status = textField(e, "status", 20).value_or(json(nullptr));
    // READY is the only status that counts for a ticket; other text is not refused and means not
    // ready.
    bool ready = status == json("READY");
    // The ticket is looked up where it stands now, which may be another order than the one the
    // entry names. That difference is how a move is recognised further down.
    auto holder = holderOf(id);
    json* held = holder ? orderOf(*holder) : nullptr;
    json* k = held ? findIn((*held)["kots"], id) : nullptr;
    if (!k) {
      // The number is needed only for a new ticket. An entry that marks a known one ready or moves
      // it may leave it out.
      auto number = intField(e, "kotNumber", 1, 1000000000);
      if (!number || number->is_null()) throw Refusal{"A KOT needs its number"};
      json made = {{"id", id}, {"orderId", targetId}, {"kotNumber", *number},
                   {"stationId", textField(e, "stationId", 100).value_or(json(nullptr))},
                   {"status", ready ? "READY" : "OPEN"}, {"createdAt", now_}};
      (*target)["kots"].push_back(std::move(made));
      place(id, targetId);
      touch(targetId);
      return true;
    }
    bool change = false;
    // The status goes one way: a late entry without READY does not reopen a finished ticket.
    if (ready && (*k)["status"] != "READY") {
      (*k)["status"] = "READY";
      change = true;
    }
    if (*holder != targetId) {
      if (!canBill_) throw Refusal{MERGE_MSG};
      // The ticket is copied before it is erased, because `k` points into the list it is removed
      // from.
      json moved = *k;
      moved["orderId"] = targetId;
      eraseFrom((*held)["kots"], id);
      touch(*holder);
      (*target)["kots"].push_back(std::move(moved));
      place(id, targetId);
      change = true;
    }
    if (change) touch(targetId);
    return change;
  }

  static void eraseFrom(json& list, const std::string& id) {
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->value("id", json()) == id) { list.erase(it); return; }
  }

  void place(const std::string& partId, const std::string& orderId) {
    // partAt_ lets later entries of the batch find the part at once, and movedParts_ has finish()
    // store the place.
    partAt_[partId] = orderId;
    movedParts_[partId] = orderId;
  }

  // ---- dishes
  bool dish(const json& e, const std::string& id) {
    auto targetId = targetOf(e);
    json* target = targetId.empty() ? nullptr : orderOf(targetId);
    if (!target) throw Refusal{"The order for this dish is not here yet"};
    auto s = textField(e, "status", 20).value_or(json(nullptr));
    // A dish without a status counts as NEW. For a dish already known that is the same as asking
    // for no change, unless it is still PENDING.
    std::string asked = s.is_string() ? s.get<std::string>() : "NEW";
    if (dishRank(asked) < 0) throw Refusal{"Unknown dish status"};
    auto holder = holderOf(id);
    json* held = holder ? orderOf(*holder) : nullptr;
    json* d = held ? findIn((*held)["items"], id) : nullptr;
    // `holder` is read only when the dish was found, and it can be found only through a holder. A
    // part whose order no longer lists it is made anew.
    return d ? changeDish(*d, e, id, asked, *holder, targetId) : newDish(e, id, asked, targetId);
  }

  bool newDish(const json& e, const std::string& id, const std::string& status, const std::string& targetId) {
    json& target = known(targetId);
    // What counts is the state before the batch, not now: a dish still joins an order that was
    // billed by an earlier entry of the same batch.
    if (!takesDishes(targetId)) throw Refusal{"This table was already billed. Add the dish to a new order."};
    // A dish made offline may have gone on to the kitchen, be ready or be cancelled before it is sent here.
    if (status == "PENDING") throw Refusal{"A new dish starts as not sent or sent"};
    auto productId = textField(e, "productId", 100).value_or(json(nullptr));
    auto product = productId.is_string() ? app_.shopDocRef("products", shop_, productId.get<std::string>()) : nullptr;
    // A product without isActive counts as active.
    if (!product || product->value("isActive", true) == false || !product->value("deletedAt", json()).is_null())
      throw Refusal{"That item is not on the menu any more"};
    std::string name = textOr(*product, "name");
    auto qty = qtyMillis(e.value("quantity", json()));
    if (!qty) throw Refusal{badQty(e.value("quantity", json()))};
    if (*qty == 0) throw Refusal{"To remove the whole dish, cancel it with a reason"};
    auto note = textField(e, "note", 200).value_or(json(nullptr));
    auto voidReason = textField(e, "voidReason", 200).value_or(json(nullptr));
    auto kotId = textField(e, "kotId", 100).value_or(json(nullptr));
    if (status == "VOID") {
      if (voidReason.is_null()) throw Refusal{"Say why this dish is cancelled"};
      // On a cancelled new dish, the ticket id is the sign that it had gone to the kitchen.
      // Without one, anyone who may write here can send it, with a reason.
      if (!kotId.is_null() && !canBill_) throw Refusal{"Only someone who can bill may cancel a dish already sent to the kitchen"};
      if (!kotId.is_null()) needPinProof(e, id);
    }
    auto given = intField(e, "unitPricePaise", 0, MAX_SAFE_PAISE);
    json price;
    // A price sent by the counter counts only from someone who can bill. One from a captain is not
    // refused but passed over, and the menu price with the shop's rules is used.
    if (canBill_ && given && !given->is_null()) price = *given;
    else if (product->value("sellingPricePaise", json()).is_number_integer()) {
      json areaId = nullptr;
      // The area comes from the order's table. An order without a table keeps null, so only rules
      // without an area change its price.
      if (auto t = target.value("tableId", json()); t.is_string())
        if (auto table = app_.shopDocRef(TABLES, shop_, t.get<std::string>())) areaId = table->value("areaId", json());
      // The rules are judged at the time of the batch, not at the time the dish was ordered
      // offline.
      price = pricedByRules((*product)["sellingPricePaise"].get<int64_t>(), priceRules(), areaId, isoMs(now_).value_or(nowMs()));
    } else {
      throw Refusal{"\"" + name + "\" has no price"};
    }
    // A cancelled dish with a ticket also gets a sentAt, because it had been in the kitchen.
    bool sent = status == "SENT" || status == "READY" || (status == "VOID" && !kotId.is_null());
    json made = {{"id", id}, {"orderId", targetId}, {"productId", productId}, {"name", name}, {"quantity", e["quantity"].get<std::string>()},
                 {"unitPricePaise", price}, {"note", note}, {"status", status}, {"kotId", kotId},
                 {"stationId", textField(e, "stationId", 100).value_or(json(nullptr))}, {"source", "STAFF"},
                 {"voidReason", status == "VOID" ? voidReason : json(nullptr)},
                 {"voidedAt", status == "VOID" ? json(now_) : json(nullptr)},
                 {"seat", intField(e, "seat", 0, 1000).value_or(json(nullptr))},
                 {"sentAt", sent ? json(now_) : json(nullptr)}, {"readyAt", status == "READY" ? json(now_) : json(nullptr)},
                 {"createdAt", now_}};
    // The quantity is stored as the trimmed text that was sent, not as thousandths, so "1.50"
    // stays "1.50".
    made["quantity"] = trimmed(made["quantity"].get<std::string>());
    target["items"].push_back(std::move(made));
    // The printed bill does not contain this dish, so the order goes back to OPEN. A dish that
    // arrives cancelled leaves the printed bill as it is, and a BILLED order is not reopened.
    if (status != "VOID" && textOr(target, "status") == "BILL_PRINTED") target["status"] = "OPEN";
    place(id, targetId);
    touch(targetId);
    return true;
  }

  // Only for an id that orderOf has already found in this batch: there is no test for null here.
  json& known(const std::string& id) { return *orderOf(id); }

  // `cur` refers to an element in the holder's list of dishes. Changes are gathered in `next`, so
  // a refusal at any point leaves the dish as it was.
  bool changeDish(json& cur, const json& e, const std::string& id, const std::string& asked, const std::string& holderId,
                  const std::string& targetId) {
    json next = cur;
    std::string was = textOr(cur, "status");
    // A dish never moves back: a lower status asked for is no change.
    std::string status = dishRank(asked) > dishRank(was) ? asked : was;
    auto reason = textField(e, "voidReason", 200).value_or(json(nullptr));
    if (status != was) {
      if (status == "VOID") {
        if (reason.is_null()) throw Refusal{"Say why this dish is cancelled"};
        // A dish that has not gone to the kitchen may be cancelled without the right to bill and
        // without the PIN; the reason is needed in both cases.
        if ((was == "SENT" || was == "READY") && !canBill_)
          throw Refusal{"Only someone who can bill may cancel a dish already sent to the kitchen"};
        if (was == "SENT" || was == "READY") needPinProof(e, id);
        next["voidReason"] = reason;
        next["voidedAt"] = now_;
      } else {
        if (!takesDishes(holderId)) throw Refusal{"This table was already billed"};
        if (status == "SENT") {
          next["sentAt"] = now_;
          // The ticket and station are taken over at the moment of sending, and only when given;
          // an empty value does not wipe what the dish has.
          if (auto k = textField(e, "kotId", 100); k && !k->is_null()) next["kotId"] = *k;
          if (auto st = textField(e, "stationId", 100); st && !st->is_null()) next["stationId"] = *st;
        }
        if (status == "READY") next["readyAt"] = now_;
      }
      next["status"] = status;
    }
    if (e.contains("quantity")) {
      auto qty = qtyMillis(e["quantity"]);
      if (!qty) throw Refusal{badQty(e["quantity"])};
      // The quantities are compared in thousandths, so "1.5" against a stored "1.50" is 1500
      // against 1500 and no change.
      auto had = qtyMillis(cur.value("quantity", json("0"))).value_or(0);
      // The old status decides. One entry may thus correct the quantity of a NEW dish and send it
      // to the kitchen together.
      if (was == "NEW" || was == "PENDING") {
        if (*qty == 0) throw Refusal{"To remove the whole dish, cancel it with a reason"};
        if (*qty != had) next["quantity"] = trimmed(e["quantity"].get<std::string>());
      } else if ((was == "SENT" || was == "READY") && status == was && takesDishes(targetId) && *qty < had) {
        // A larger quantity for a dish already sent is a new dish, not this one.
        if (!canBill_) throw Refusal{"Only someone who can bill may reduce a dish already sent to the kitchen"};
        if (*qty == 0) throw Refusal{"To remove the whole dish, cancel it with a reason"};
        if (reason.is_null()) throw Refusal{"Say why the quantity is reduced"};
        next["quantity"] = trimmed(e["quantity"].get<std::string>());
      }
    }
    // The note is fixed once the dish is sent; a changed note in a later entry is passed over.
    if ((was == "NEW" || was == "PENDING")) {
      if (auto n = textField(e, "note", 200)) next["note"] = *n;
    }
    if (auto seat = intField(e, "seat", 0, 1000)) next["seat"] = *seat;
    if (holderId != targetId) {
      if (!canBill_) throw Refusal{"Only someone who can bill may move dishes between tables"};
      // The target order must have been open before the batch or made in it. The order the dish
      // leaves may already be closed.
      if (!takesDishes(targetId)) throw Refusal{"That table was already billed"};
      next["orderId"] = targetId;
      // From here on `cur` must not be used, as its element is gone from the list. `next` holds
      // the dish with all changes and goes into the new order.
      eraseFrom(known(holderId)["items"], id);
      touch(holderId);
      known(targetId)["items"].push_back(std::move(next));
      place(id, targetId);
      touch(targetId);
      return true;
    }
    if (next == cur) return false;
    cur = std::move(next);
    touch(holderId);
    return true;
  }
};

json batchList(const json& body, const char* key, size_t limit) {
  // A list that is absent or null counts as empty, so a counter may send just the kinds it has.
  if (!body.contains(key) || body[key].is_null()) return json::array();
  if (!body[key].is_array()) throw ApiFail{400, std::string(key) + " must be a list", "FIELD_TYPE", {{"field", key}}};
  if (body[key].size() > limit)
    throw ApiFail{400, "At most " + std::to_string(limit) + " " + key + " in one call", "BATCH_TOO_LARGE", {{"field", key}, {"max", limit}}};
  return body[key];
}

// ---- the floor

std::string guestName(const json& body) {
  if (!body.value("guestName", json()).is_string() || trimmed(body["guestName"].get<std::string>()).empty())
    throw ApiFail{400, "Type the guest's name", "FIELD_REQUIRED", {{"field", "guestName"}}};
  auto n = trimmed(body["guestName"].get<std::string>());
  if (n.size() > 120) throw ApiFail{400, "The guest's name is too long", "FIELD_TOO_LONG", {{"field", "guestName"}}};
  return n;
}

int64_t partySize(const json& body) {
  auto v = body.value("partySize", json());
  // Only a JSON whole number passes: 2.5, 2.0 and "2" are all refused.
  if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > 999)
    throw ApiFail{400, "How many people?", "FIELD_VALUE", {{"field", "partySize"}}};
  return v.get<int64_t>();
}

json optText(const json& body, const char* f, size_t maxLen) {
  auto v = optString(body, f, maxLen);
  // Text that is empty or only spaces is stored as null.
  if (!v || trimmed(*v).empty()) return nullptr;
  return trimmed(*v);
}

// A table of the caller's shop that is not removed (null when none is named and none is needed).
json tableOf(Ctx& c, const json& body, bool needed) {
  auto id = optString(body, "tableId", 100);
  if (!id) {
    if (needed) throw ApiFail{400, "Pick a free table", "FIELD_REQUIRED", {{"field", "tableId"}}};
    return nullptr;
  }
  auto t = c.app.shopDocRef(TABLES, c.shopId, *id);
  if (!t || !t->value("deletedAt", json()).is_null()) throw ApiFail{404, "That table is not in this shop", "NOT_FOUND", {{"field", "tableId"}}};
  // Only the id is given back, ready to be stored. Whether the table is free is not tested here.
  return *id;
}

std::vector<json> withStatus(App& app, const std::string& kind, const std::string& shop, const std::string& status) {
  std::vector<json> out;
  // The order by id gives a fixed sequence, which the stable sorts in the floor route keep for
  // entries with equal times.
  auto st = app.db().prepare("SELECT id FROM docs WHERE kind=? AND shop=? AND json_extract(body,'$.status')=? ORDER BY id");
  st.bindAll({kind, shop, status});
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.text(0));
  for (auto& id : ids)
    if (auto d = app.shopDocRef(kind, shop, id)) out.push_back(*d);
  return out;
}

json shopRecord(Ctx& c, const char* kind, const char* what) {
  // params[0] is the {id} part of the route. The caller gets its own copy, and changes to it last
  // only after putDoc.
  auto d = c.app.getShopDoc(kind, c.shopId, c.params[0]);
  if (!d) throw ApiFail{404, std::string("No such ") + what, "NOT_FOUND", {{"id", c.params[0]}}};
  return *d;
}

json publicEntry(json d) {
  // The entry is passed by value, so the fields are removed from the answer and not from the
  // caller's record.
  for (auto k : {"tenantId", "updatedAt"}) d.erase(k);
  return d;
}

// Seating a booking or a waiting party: its table and the order made for it, both of this shop.
void seat(Ctx& c, json& d, const char* kind, const char* from) {
  // `from` is the one status a guest can be seated from, so a second seating of the same guest
  // ends in a 409.
  if (textOr(d, "status") != from) throw ApiFail{409, "This guest is no longer waiting for a table.", "FLOOR_ENTRY_CLOSED", {{"status", d["status"]}}};
  auto table = tableOf(c, c.body, true);
  auto orderId = needString(c.body, "orderId", 100);
  // The counter has to sync the new order before it calls this, or the seating is refused with a
  // 404. All checks come before the first change to the entry.
  if (!c.app.shopDocRef(ORDERS, c.shopId, orderId))
    throw ApiFail{404, "The table's order has not reached the cloud yet. Try again in a moment.", "NOT_FOUND", {{"field", "orderId"}}};
  d["status"] = "SEATED";
  d["tableId"] = table;
  d["orderId"] = orderId;
  d["seatedAt"] = c.app.nowIso();
  c.app.putDoc(kind, c.shopId, d);
}

json defaultApps() {
  json out = json::array();
  // Each platform starts switched off. This is the list shown until the shop has stored its own.
  for (auto p : {"SWIGGY", "ZOMATO", "OTHERAPP"}) out.push_back({{"platform", p}, {"displayName", nullptr}, {"isActive", false}});
  return out;
}

}  // namespace

void seedRestaurant(App& app, const std::string& shop, const json& r) {
  if (!r.is_object()) return;
  auto each = [&](const char* key, const char* kind, const std::function<void(json&)>& fill) {
    // The loop takes a copy of each record, so filling it in does not change the seed data that
    // was passed.
    for (auto d : r.value(key, json::array())) {
      fill(d);
      app.putDoc(kind, shop, d);
    }
  };
  // An explicit null is added where the field is missing, so seeded records carry deletedAt as
  // well; a value already given is kept.
  auto live = [](json& d) { if (!d.contains("deletedAt")) d["deletedAt"] = nullptr; };
  each("areas", "restaurantAreas", live);
  each("tables", TABLES, live);
  each("stations", "restaurantStations", [&](json& d) {
    live(d);
    if (!d.contains("isDefault")) d["isDefault"] = false;
    if (!d.contains("categoryIds")) d["categoryIds"] = json::array();
  });
  if (r.contains("settings")) {
    // The settings are stored under the shop's own id, which is where settingsOf looks for them.
    json s = r["settings"];
    s["id"] = shop;
    app.putDoc(SETTINGS, shop, s);
  }
  if (r.contains("aggregators")) {
    json a = {{"id", shop}, {"items", r["aggregators"]}};
    app.putDoc(APPS, shop, a);
  }
  // Times of the demo's booking and waiting party are set from the moment the demo is made.
  int64_t now = nowMs();
  auto isoAt = [](int64_t ms) {
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    // The seconds are always written as 00, so a time can lie up to a minute before the exact
    // moment.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:00.000Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
    return std::string(buf);
  };
  each("reservations", BOOKINGS, [&](json& d) {
    // inMinutes exists only in the seed data: it becomes a real time, 120 minutes ahead when not
    // given, and is removed before the record is stored.
    d["reservedFor"] = isoAt(now + d.value("inMinutes", 120) * 60000);
    d.erase("inMinutes");
    d["status"] = "BOOKED";
  });
  each("waiting", WAITING, [&](json& d) {
    // minutesAgo is turned into a time in the past in the same way, 5 minutes back when not given.
    d["joinedAt"] = isoAt(now - d.value("minutesAgo", 5) * 60000);
    d.erase("minutesAgo");
    d["status"] = "WAITING";
  });
}

// The index condition and the tableId expression below must match the query in tableFree. If they
// drift apart the check still gives the right answer, but SQLite can no longer use the index for
// it.
void registerRestaurant(App& app) {
  // The table check of every new table order reads only the shop's open orders.
  app.db().exec(
      "CREATE INDEX IF NOT EXISTS docs_open_tables ON docs(shop, json_extract(body,'$.tableId')) "
      "WHERE kind='restaurantOrders' AND json_extract(body,'$.status') IN ('OPEN','BILL_PRINTED')");

  app.route("POST", "/restaurant/sync", [](Ctx& c) {
    needFloorWrite(c);
    // All three lists are checked before the first entry is applied, so a list that is too long
    // stops the call with nothing changed.
    auto orders = batchList(c.body, "orders", MAX_ORDERS), kots = batchList(c.body, "kots", MAX_KOTS),
         items = batchList(c.body, "items", MAX_DISHES);
    Batch b(c);
    // The order of these loops is part of the rules: tickets and dishes need their order, and an
    // order closed here can still take the dishes that follow.
    for (auto& e : orders) b.orderEntry(e);
    for (auto& e : kots) b.kotEntry(e);
    for (auto& e : items) b.dishEntry(e);
    return b.finish();
  }, {true, "pos.read"});

  app.route("GET", "/restaurant/floor", [](Ctx& c) {
    int64_t now = nowMs();
    json bookings = json::array(), waiting = json::array(), asks = json::array();
    std::vector<std::pair<int64_t, json>> booked;
    // Guests marked NO_SHOW stay on the floor list, because they can still be seated when they
    // come late.
    for (auto status : {"BOOKED", "NO_SHOW"})
      for (auto& d : withStatus(c.app, BOOKINGS, c.shopId, status)) {
        // A booking whose time cannot be read gets 0, which the next check drops as long past.
        int64_t at = isoMs(textOr(d, "reservedFor")).value_or(0);
        // Bookings of past days are history, not the floor.
        if (at >= now - 86400000) booked.emplace_back(at, publicEntry(d));
      }
    std::stable_sort(booked.begin(), booked.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [at, d] : booked) bookings.push_back(d);
    auto parties = withStatus(c.app, WAITING, c.shopId, "WAITING");
    // The joining times are compared as text. That gives the right order only while they are all
    // written in one ISO form and one zone.
    std::stable_sort(parties.begin(), parties.end(), [](auto& a, auto& b) { return textOr(a, "joinedAt") < textOr(b, "joinedAt"); });
    for (auto& d : parties) waiting.push_back(publicEntry(d));
    for (auto& d : withStatus(c.app, BILL_ASKS, c.shopId, "OPEN")) {
      auto o = c.app.shopDocRef(ORDERS, c.shopId, textOr(d, "orderId"));
      // A request for the bill is shown only while its order is open. One whose order is billed,
      // cancelled or not found is left out, even if the request itself still says OPEN.
      if (o && isOpen(textOr(*o, "status"))) asks.push_back({{"orderId", d["orderId"]}, {"at", d.value("createdAt", json())}});
    }
    return json{{"settings", settingsOf(c.app, c.shopId)}, {"serverNow", c.app.nowIso()}, {"billRequests", asks},
                {"reservations", bookings}, {"waiting", waiting}};
  }, {true, "pos.read"});

  app.route("POST", "/restaurant/reservations", [](Ctx& c) {
    needFloorWrite(c);
    auto name = guestName(c.body);
    auto size = partySize(c.body);
    auto when = c.body.value("reservedFor", json());
    // isoMs asks for a zone, so "2030-05-01T19:00" alone is refused. The time is stored in the
    // form it was sent.
    if (!when.is_string() || !isoMs(when.get<std::string>()))
      throw ApiFail{400, "Pick the date and time", "FIELD_VALUE", {{"field", "reservedFor"}}};
    json d = {{"id", newId("rr_")}, {"guestName", name}, {"phone", optText(c.body, "phone", 30)}, {"partySize", size},
              {"reservedFor", when}, {"tableId", tableOf(c, c.body, false)}, {"note", optText(c.body, "note", 300)},
              {"status", "BOOKED"}, {"createdBy", c.userId}};
    c.app.putDoc(BOOKINGS, c.shopId, d);
    c.status = 201;
    return publicEntry(d);
  }, {true, "pos.read"});

  app.route("PATCH", "/restaurant/reservations/{id}", [](Ctx& c) {
    needFloorWrite(c);
    auto status = needString(c.body, "status", 20);
    // SEATED cannot be set here, since it needs a table and an order; the seat route below does
    // that.
    if (status != "NO_SHOW" && status != "CANCELLED")
      throw ApiFail{400, "status must be NO_SHOW or CANCELLED", "FIELD_VALUE", {{"field", "status"}}};
    auto d = shopRecord(c, BOOKINGS, "booking");
    // A repeated call gets the same answer and writes nothing.
    if (d["status"] == status) return publicEntry(d);  // sent again
    // A guest marked as not come may still arrive or cancel.
    if (d["status"] != "BOOKED" && d["status"] != "NO_SHOW")
      throw ApiFail{409, "This booking is already closed.", "FLOOR_ENTRY_CLOSED", {{"status", d["status"]}}};
    d["status"] = status;
    c.app.putDoc(BOOKINGS, c.shopId, d);
    return publicEntry(d);
  }, {true, "pos.read"});

  app.route("POST", "/restaurant/reservations/{id}/seat", [](Ctx& c) {
    needFloorWrite(c);
    auto d = shopRecord(c, BOOKINGS, "booking");
    // This changes only the copy in hand. If seat() then refuses the table or the order, the
    // stored booking is still NO_SHOW.
    if (d["status"] == "NO_SHOW") d["status"] = "BOOKED";  // came late after all
    seat(c, d, BOOKINGS, "BOOKED");
    return publicEntry(d);
  }, {true, "pos.read"});

  app.route("POST", "/restaurant/waiting", [](Ctx& c) {
    needFloorWrite(c);
    auto name = guestName(c.body);
    auto size = partySize(c.body);
    json quoted = nullptr;
    // The wait told to the guest is optional: absent and null both store null, while 0 is a real
    // value.
    if (auto q = c.body.value("quotedMinutes", json()); !q.is_null()) {
      if (!q.is_number_integer() || q.get<int64_t>() < 0 || q.get<int64_t>() > 999)
        throw ApiFail{400, "The wait told is minutes from 0 to 999", "FIELD_VALUE", {{"field", "quotedMinutes"}}};
      quoted = q;
    }
    json d = {{"id", newId("rw_")}, {"guestName", name}, {"phone", optText(c.body, "phone", 30)}, {"partySize", size},
              {"quotedMinutes", quoted}, {"joinedAt", c.app.nowIso()}, {"status", "WAITING"}, {"createdBy", c.userId}};
    c.app.putDoc(WAITING, c.shopId, d);
    c.status = 201;
    return publicEntry(d);
  }, {true, "pos.read"});

  app.route("PATCH", "/restaurant/waiting/{id}", [](Ctx& c) {
    needFloorWrite(c);
    if (needString(c.body, "status", 20) != "LEFT") throw ApiFail{400, "status must be LEFT", "FIELD_VALUE", {{"field", "status"}}};
    auto d = shopRecord(c, WAITING, "waiting party");
    // A second call returns the entry as it is, so leftAt keeps the time of the first.
    if (d["status"] == "LEFT") return publicEntry(d);
    if (d["status"] != "WAITING") throw ApiFail{409, "This guest is no longer waiting for a table.", "FLOOR_ENTRY_CLOSED", {{"status", d["status"]}}};
    d["status"] = "LEFT";
    d["leftAt"] = c.app.nowIso();
    c.app.putDoc(WAITING, c.shopId, d);
    return publicEntry(d);
  }, {true, "pos.read"});

  app.route("POST", "/restaurant/waiting/{id}/seat", [](Ctx& c) {
    needFloorWrite(c);
    auto d = shopRecord(c, WAITING, "waiting party");
    // A party that has left or is already seated gets a 409 from the status check in seat().
    seat(c, d, WAITING, "WAITING");
    return publicEntry(d);
  }, {true, "pos.read"});

  app.route("GET", "/restaurant/aggregators", [](Ctx& c) {
    json items = defaultApps();
    // A stored list replaces the defaults as a whole, even when it is empty; the two are not
    // merged.
    if (auto d = c.app.shopDocRef(APPS, c.shopId, c.shopId); d && (*d)["items"].is_array()) items = (*d)["items"];
    return json{{"items", items}};
  }, {true, "pos.read"});
}

}  // namespace dc
