// The dairy: farmers' milk poured morning and evening with its litres, fat and SNF, priced here from
// the centre's milk prices (rupees a kilogram of fat and of SNF, cow and buffalo); cattle feed and
// other dues on credit; ten-day payment cycles that pay each farmer his unpaid milk less the dues
// taken back. Litres are millilitres, fat and SNF tenths of a percent, money paise: all integers,
// worked out here from the stored records. A cycle takes each entry once: an entry in a cycle
// carries its id, so making the cycles again, however often, finds nothing more to pay.
#include <algorithm>
#include <map>
#include <set>

#include "crypto.h"
#include "family_dairy.h"
#include "money.h"
#include "paper.h"
#include "paper_draw.h"
#include "server.h"

namespace dc {

// Gives paise a litre. With fat 4.0 % (40), SNF 8.5 % (85) and prices of 30000 and 20000 paise a
// kilogram, the inner sum is 2900000 and the rate 2987 paise. Both the quote and the saved entry
// use it, so they agree.
int64_t dairyRatePaise(int64_t fatTenths, int64_t snfTenths, int64_t fatPaisePerKg, int64_t snfPaisePerKg) {
  // 1.03 kg a litre; fatTenths / 1000 of it is fat: 103 * (fat * F + snf * S) / 100000.
  __int128 top = static_cast<__int128>(103) * (static_cast<__int128>(fatTenths) * fatPaisePerKg + static_cast<__int128>(snfTenths) * snfPaisePerKg);
  // Adding half the divisor before the division rounds to the nearest paisa, halves upward; this
  // holds because the inputs are never negative.
  return static_cast<int64_t>((top + 50000) / 100000);
}

// The rate is for 1000 ml, hence the division by 1000, rounded the same way: 2500 ml at 2987 paise
// is 7467.5, kept as 7468.
int64_t dairyAmountPaise(int64_t litresMl, int64_t ratePaise) {
  return static_cast<int64_t>((static_cast<__int128>(litresMl) * ratePaise + 500) / 1000);
}

namespace {

constexpr const char* SETTINGS = "dairySettings";
constexpr const char* MILK = "dairyMilk";
constexpr const char* DUES = "dairyDues";
constexpr const char* CYCLES = "dairyCycles";
// Upper limits in stored units: 2000 litres, 15.0 %, Rs 20,000 a kilogram, Rs 10,000 a litre and
// Rs 2 crore for one due. The messages below spell out most of them in words, so change both
// together.
constexpr int64_t MAX_ML = 2000000, MAX_TENTHS = 150, MAX_PRICE = 2000000, MAX_RATE = 1000000, MAX_DUE = 2000000000;
const char* const PRICE_KEYS[] = {"cowFatPaise", "cowSnfPaise", "buffaloFatPaise", "buffaloSnfPaise"};

// Throws, and is marked noreturn, so a caller may go on after it as if the check had passed.
[[noreturn]] void bad(const std::string& message, const std::string& field) {
  throw ApiFail{400, message, "VALIDATION", {{"field", field}}};
}

// There is one settings record for a shop, its id built from the shop's. Before any prices are
// saved the four keys still come back, as 0, which pricesOf reads as no price list.
json settingsOf(Ctx& c) {
  auto s = c.app.getShopDoc(SETTINGS, c.shopId, "dairy_" + c.shopId);
  json out = json::object();
  for (auto k : PRICE_KEYS) out[k] = s ? intOr(*s, k) : 0;
  return out;
}

// The two prices of a milk, or nothing when the centre has no price list for it.
std::optional<std::pair<int64_t, int64_t>> pricesOf(const json& settings, const std::string& milkType) {
  // Any text but COW is taken as buffalo, so the type must have passed milkTypeOf first.
  std::string p = milkType == "COW" ? "cow" : "buffalo";
  int64_t fat = intOr(settings, (p + "FatPaise").c_str()), snf = intOr(settings, (p + "SnfPaise").c_str());
  // Only two zeros mean unpriced. With fat at 0 and SNF at 30000 the milk is still priced, on its
  // SNF alone.
  if (fat == 0 && snf == 0) return std::nullopt;
  return std::make_pair(fat, snf);
}

// Both ends are allowed, and the value is returned so that a check can stand inside the expression
// that uses it.
int64_t inRange(int64_t v, int64_t lo, int64_t hi, const std::string& message, const std::string& field) {
  if (v < lo || v > hi) bad(message, field);
  return v;
}

std::string milkTypeOf(const std::string& t) {
  if (t != "COW" && t != "BUFFALO") bad("Pick cow or buffalo milk", "milkType");
  return t;
}

int64_t litresOf(int64_t ml) { return inRange(ml, 1, MAX_ML, "Litres are 0.001 to 2000", "litresMl"); }
int64_t tenthsOf(int64_t v, const char* field) { return inRange(v, 1, MAX_TENTHS, "Fat and SNF are 0.1 to 15.0 %", field); }


// Days are compared as plain text all through this code, so each day typed by a caller passes here
// before it is compared or stored.
std::string realDay(const std::string& day, const char* field, const std::string& message) {
  if (!isDayText(day)) bad(message, field);
  return day;
}

// The farmer must be a contact of this shop, not deleted and of type VENDOR. Each failure is a 422
// on farmerContactId, since the fault lies in the request body and not in the path.
json farmerOr422(Ctx& c, const std::string& id) {
  auto p = c.app.getShopDoc("contacts", c.shopId, id);
  if (!p || !p->value("deletedAt", json()).is_null()) throw ApiFail{422, "That farmer is not among your suppliers.", "CONTACT_UNKNOWN", {{"field", "farmerContactId"}}};
  if (textOr(*p, "type") != "VENDOR") throw ApiFail{422, "A farmer is a supplier: pick him from your suppliers.", "CONTACT_NOT_VENDOR", {{"field", "farmerContactId"}}};
  return *p;
}

// The length is taken after trimming, so three spaces are no reason. It counts bytes, so one
// letter of a script that takes three bytes in UTF-8 already passes.
std::string reasonOf(Ctx& c, const std::string& message) {
  auto r = trimmed(needString(c.body, "reason", 300));
  if (r.size() < 3) bad(message, "reason");
  return r;
}

// A record without the flag counts as live. Voided milk and dues stay stored, so each listing,
// total and cycle has to ask this before it counts a row.
bool live(const json& e) { return !e.value("voided", false); }

// Keys the record lacks come out as null, so the reply has the same shape for each entry. The void
// flag, the time and the user are left out.
json entryView(const json& e) {
  json v;
  for (auto k : {"id", "farmerContactId", "farmerName", "collectedOn", "shift", "milkType", "litresMl", "fatTenths", "snfTenths", "ratePaise",
                 "amountPaise", "note"})
    v[k] = e.value(k, json());
  v["cycleId"] = e.value("cycleId", json());
  return v;
}

json dueView(const json& d) {
  json v;
  for (auto k : {"id", "onDate", "farmerContactId", "farmerName", "kind", "itemName", "quantity", "unit", "billRef", "note", "amountPaise"})
    v[k] = d.value(k, json());
  v["recoveredPaise"] = intOr(d, "recoveredPaise");
  // What is left is worked out on each read and not stored: a due of 50000 with 20000 taken back
  // shows 30000.
  v["leftPaise"] = intOr(d, "amountPaise") - intOr(d, "recoveredPaise");
  return v;
}

// In the order the centre sees them: by day, morning before evening, then as they were kept.
std::vector<json> byPouring(std::vector<json> rows) {
  // AM sorts before PM as text, which puts morning first. The id comes last so that entries kept
  // at the same moment still have one fixed order.
  std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
    return std::make_tuple(textOr(a, "collectedOn"), textOr(a, "shift"), textOr(a, "createdAt"), textOr(a, "id")) <
           std::make_tuple(textOr(b, "collectedOn"), textOr(b, "shift"), textOr(b, "createdAt"), textOr(b, "id"));
  });
  return rows;
}

// Every due still open is taken back, whenever it was given: the cycle is paid now, and feed sold
// since the period ended is owed just the same.
std::vector<json> openDuesOf(Ctx& c, const std::string& farmer) {
  std::vector<json> out;
  for (auto& d : c.app.listDocs(DUES, c.shopId))
    if (live(d) && textOr(d, "farmerContactId") == farmer && intOr(d, "amountPaise") > intOr(d, "recoveredPaise"))
      out.push_back(d);
  // The order decides who is paid first: workCycles spends the milk money down this list, so the
  // oldest due closes before a newer one is touched.
  std::sort(out.begin(), out.end(), [](const json& a, const json& b) {
    return std::make_tuple(textOr(a, "onDate"), textOr(a, "createdAt"), textOr(a, "id")) < std::make_tuple(textOr(b, "onDate"), textOr(b, "createdAt"), textOr(b, "id"));
  });
  return out;
}

// One farmer's cycle up to a day: his unpaid milk up to it, and his open dues taken back oldest
// first, as far as the milk pays for them.
struct Worked {
  // The name is the one stored on the milk entries, and where those differ the latest pouring
  // wins.
  std::string farmer, name;
  std::vector<std::string> entryIds;
  std::vector<std::pair<std::string, int64_t>> taken;  // due id, paise taken back
  // The milk value less feed and other is the net to pay. The last figure is the dues the milk
  // could not cover; they stay open for a later cycle.
  int64_t ml = 0, milk = 0, feed = 0, other = 0, left = 0;
};

// Only reads and adds up; the route that makes the cycles does the writing. The preview calls it
// too, so both show the same figures for the same records. A farmer with dues but no unpaid milk
// gets no cycle.
std::vector<Worked> workCycles(Ctx& c, const std::string& upto) {
  std::map<std::string, Worked> by;
  for (auto& e : byPouring(c.app.listDocs(MILK, c.shopId))) {
    // The day itself is included, and there is no lower bound: unpaid milk from long before is
    // swept in as well. A cycleId that is set means the milk is already taken.
    if (!live(e) || !e.value("cycleId", json()).is_null() || textOr(e, "collectedOn") > upto) continue;
    auto& w = by[textOr(e, "farmerContactId")];
    w.farmer = textOr(e, "farmerContactId");
    w.name = textOr(e, "farmerName");
    w.entryIds.push_back(textOr(e, "id"));
    w.ml += intOr(e, "litresMl");
    w.milk += intOr(e, "amountPaise");
  }
  std::vector<Worked> out;
  for (auto& [id, w] : by) {
    // Room is the milk money not yet spent on dues, so the net never falls below zero. Milk of
    // 100000 against dues of 60000 and then 70000 takes 60000 and 40000, leaves 30000 owed and
    // pays 0.
    int64_t room = w.milk;
    for (auto& d : openDuesOf(c, id)) {
      int64_t owed = intOr(d, "amountPaise") - intOr(d, "recoveredPaise");
      int64_t take = std::min(owed, room);
      room -= take;
      w.left += owed - take;
      // The skip comes after the unpaid part is added, so a due that gets nothing still shows in
      // what is left but leaves no empty line in the taken list.
      if (take == 0) continue;
      w.taken.push_back({textOr(d, "id"), take});
      (textOr(d, "kind") == "FEED" ? w.feed : w.other) += take;
    }
    out.push_back(w);
  }
  // The map runs by contact id; sorting by name here also decides the order in which cycle numbers
  // are given out.
  std::sort(out.begin(), out.end(), [](const Worked& a, const Worked& b) { return std::tie(a.name, a.farmer) < std::tie(b.name, b.farmer); });
  return out;
}

// Leaves out entryIds and taken, which stay on the stored record for the statement and for
// cancelling.
json cycleView(const json& p) {
  json v;
  for (auto k : {"id", "number", "farmerContactId", "farmerName", "status", "paidOn", "paidBy", "periodFrom", "periodTo", "litresMl", "milkPaise",
                 "feedPaise", "otherPaise", "netPaise", "cancelReason"})
    v[k] = p.value(k, json());
  return v;
}

json cycleOr404(Ctx& c, const std::string& id) {
  auto p = c.app.getShopDoc(CYCLES, c.shopId, id);
  if (!p) throw ApiFail{404, "No such payment cycle in this shop.", "NOT_FOUND", {{"id", id}}};
  return *p;
}

// Tenths to one decimal place: 42 becomes 4.2 and 5 becomes 0.5.
std::string tenthsText(int64_t t) { return std::to_string(t / 10) + "." + std::to_string(t % 10); }

std::string litresText(int64_t ml) {
  std::string out = std::to_string(ml / 1000);
  if (ml % 1000) {
    std::string f = std::to_string(ml % 1000);
    // The remainder needs its leading zeros back: 2050 ml leaves 50, padded to 050 and trimmed to
    // 05, which gives 2.05. The trimming ends because a remainder other than 0 has a digit that is
    // not zero.
    f.insert(0, 3 - f.size(), '0');
    while (f.back() == '0') f.pop_back();
    out += "." + f;
  }
  return out;
}

std::string shopName(Ctx& c) {
  auto shop = c.app.getDoc("businesses", c.shopId);
  return shop ? textOr(*shop, "tradeName") : "";
}

// Puts one cycle on paper: the rows come from the milk entries, while the totals are the figures
// stored when the cycle was made.
paper::Paper statementPaper(Ctx& c, const json& p) {
  paper::Paper out;
  out.title = "Milk payment statement";
  out.shop = {shopName(c)};
  out.meta = {{"Cycle", textOr(p, "number")}, {"Period", paper::dayText(textOr(p, "periodFrom")) + " to " + paper::dayText(textOr(p, "periodTo"))}};
  if (textOr(p, "status") == "PAID") out.meta.push_back({"Paid on", paper::dayText(textOr(p, "paidOn"))});
  out.parties = {{"Farmer", {textOr(p, "farmerName")}}};
  out.columns = {{"Date", 1.2}, {"Shift", 0.8}, {"Milk", 0.9}, {"Litres", 0.9, true}, {"Fat %", 0.7, true}, {"SNF %", 0.7, true}, {"Rate", 1, true}, {"Amount", 1.2, true}};
  // The rows are found by the cycle's own list of ids and not by the cycleId on the milk.
  // Cancelling clears that cycleId, yet a cancelled cycle can still print what it covered.
  std::set<std::string> ids;
  for (auto& i : p.value("entryIds", json::array())) ids.insert(i.get<std::string>());
  for (auto& e : byPouring(c.app.listDocs(MILK, c.shopId))) {
    if (!ids.count(textOr(e, "id"))) continue;
    out.rows.push_back({{paper::dayText(textOr(e, "collectedOn")), textOr(e, "shift") == "AM" ? "Morning" : "Evening", textOr(e, "milkType") == "COW" ? "Cow" : "Buffalo",
                         litresText(intOr(e, "litresMl")), tenthsText(intOr(e, "fatTenths")), tenthsText(intOr(e, "snfTenths")),
                         paper::moneyText(intOr(e, "ratePaise")), paper::moneyText(intOr(e, "amountPaise"))}, ""});
  }
  out.totals = {{"Litres", litresText(intOr(p, "litresMl"))}, {"Milk value", paper::moneyText(intOr(p, "milkPaise"))},
                {"Cattle feed recovered", paper::moneyText(intOr(p, "feedPaise"))}, {"Other recovery", paper::moneyText(intOr(p, "otherPaise"))},
                {"Net to pay", paper::moneyText(intOr(p, "netPaise")), true}};
  out.words = paper::amountInWords(intOr(p, "netPaise"));
  out.signFor = out.shop[0];
  return out;
}

// One row for each cycle passed in, feed and other recovery joined in one column. The caller has
// already chosen and sorted the cycles.
paper::Paper sheetPaper(Ctx& c, const std::string& from, const std::string& to, const std::vector<json>& cycles) {
  paper::Paper out;
  out.title = "Milk payment sheet";
  out.shop = {shopName(c)};
  out.meta = {{"Period", paper::dayText(from) + " to " + paper::dayText(to)}};
  out.columns = {{"Cycle", 1}, {"Farmer", 2}, {"Litres", 1, true}, {"Milk value", 1.2, true}, {"Recovered", 1.2, true}, {"Net to pay", 1.2, true}, {"Paid", 1.2}};
  int64_t net = 0, ml = 0;
  for (auto& p : cycles) {
    net += intOr(p, "netPaise");
    ml += intOr(p, "litresMl");
    // Stays blank until the cycle is paid; afterwards it shows the day and the way it was paid,
    // such as CASH.
    std::string paid = textOr(p, "status") == "PAID" ? paper::dayText(textOr(p, "paidOn")) + " " + textOr(p, "paidBy") : "";
    out.rows.push_back({{textOr(p, "number"), textOr(p, "farmerName"), litresText(intOr(p, "litresMl")), paper::moneyText(intOr(p, "milkPaise")),
                         paper::moneyText(intOr(p, "feedPaise") + intOr(p, "otherPaise")), paper::moneyText(intOr(p, "netPaise")), paid}, ""});
  }
  out.totals = {{"Litres", litresText(ml)}, {"Net to pay", paper::moneyText(net), true}};
  out.words = paper::amountInWords(net);
  // The shop list was filled above with exactly one name, perhaps an empty one, so the first
  // element exists.
  out.signFor = out.shop[0];
  return out;
}

}  // namespace

void registerDairy(App& app) {
  // ---- milk prices ----
  app.route("GET", "/dairy/settings", [](Ctx& c) { return settingsOf(c); }, {true, "purchases.read"});

  // All four prices must be sent, as the record is written anew each time. Setting both prices of
  // a milk to 0 takes it off the price list. Saved entries keep the rate they were given.
  app.route("PUT", "/dairy/settings", [](Ctx& c) {
    json s = {{"id", "dairy_" + c.shopId}};
    for (auto k : PRICE_KEYS) s[k] = inRange(needInt(c.body, k), 0, MAX_PRICE, "A price is Rs 0 to Rs 20,000 a kg", k);
    c.app.putDoc(SETTINGS, c.shopId, s);
    return settingsOf(c);
  }, {true, "purchases.write"});

  app.route("GET", "/dairy/quote", [](Ctx& c) {
    auto num = [&](const char* k) {
      auto t = c.query(k);
      // Only digits, and at most nine of them, so the conversion below cannot overflow or meet a
      // sign or a letter.
      if (t.empty() || t.size() > 9 || !std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) bad("Not a whole number", k);
      return std::stoll(t);
    };
    std::string type = milkTypeOf(c.query("milkType"));
    int64_t fat = tenthsOf(num("fatTenths"), "fatTenths"), snf = tenthsOf(num("snfTenths"), "snfTenths"), ml = litresOf(num("litresMl"));
    auto prices = pricesOf(settingsOf(c), type);
    // Unpriced milk is an answer here and not an error, so the caller can ask for a typed rate
    // before saving.
    if (!prices) return json{{"priced", false}, {"ratePaise", nullptr}, {"amountPaise", nullptr}};
    int64_t rate = dairyRatePaise(fat, snf, prices->first, prices->second);
    return json{{"priced", true}, {"ratePaise", rate}, {"amountPaise", dairyAmountPaise(ml, rate)}};
  }, {true, "purchases.read"});

  // ---- milk entries ----
  app.route("GET", "/dairy/day", [](Ctx& c) {
    std::string day = realDay(c.query("date", c.app.todayIst()), "date", "The date is not a real date");
    // A set, so a farmer who pours morning and evening counts once while both entries are counted.
    std::set<std::string> farmers;
    int64_t ml = 0, entries = 0, amount = 0;
    __int128 fat = 0, snf = 0;
    for (auto& e : c.app.listDocs(MILK, c.shopId)) {
      if (!live(e) || textOr(e, "collectedOn") != day) continue;
      farmers.insert(textOr(e, "farmerContactId"));
      ++entries;
      ml += intOr(e, "litresMl");
      amount += intOr(e, "amountPaise");
      // Each percentage is weighted by its millilitres. Ten litres at 4.0 % and thirty at 5.0 %
      // sum to 1900000 over 40000 ml, which is 47.5 tenths and rounds to 48.
      fat += static_cast<__int128>(intOr(e, "fatTenths")) * intOr(e, "litresMl");
      snf += static_cast<__int128>(intOr(e, "snfTenths")) * intOr(e, "litresMl");
    }
    // The averages are by the litre, to the nearest tenth.
    auto avg = [&](__int128 sum) { return ml ? json(static_cast<int64_t>((2 * sum + ml) / (2 * ml))) : json(nullptr); };
    // A day without milk gives zeros and null averages, as there are no litres to divide by.
    return json{{"date", day}, {"total", {{"farmers", farmers.size()}, {"litresMl", ml}, {"entries", entries}, {"avgFatTenths", avg(fat)},
                                          {"avgSnfTenths", avg(snf)}, {"amountPaise", amount}}}};
  }, {true, "purchases.read"});

  app.route("GET", "/dairy/collections", [](Ctx& c) {
    // No date means every day; a date that is given must be real.
    std::string day = c.query("date"), status = c.query("status", "all");
    if (!day.empty()) realDay(day, "date", "The date is not a real date");
    if (status != "all" && status != "open" && status != "paid") bad("The status is all, open or paid", "status");
    std::vector<json> rows;
    for (auto& e : byPouring(c.app.listDocs(MILK, c.shopId))) {
      if (!live(e) || (!day.empty() && textOr(e, "collectedOn") != day)) continue;
      // Here paid means taken into a cycle, even one whose money has not been handed over.
      // Cancelling that cycle makes the entry open again.
      bool inCycle = !e.value("cycleId", json()).is_null();
      if ((status == "open" && inCycle) || (status == "paid" && !inCycle)) continue;
      rows.push_back(entryView(e));
    }
    return pageOf(rows, c, 100, 500);
  }, {true, "purchases.read"});

  // Checks everything first and stores the entry in one write at the end, so a refused request
  // leaves nothing behind.
  app.route("POST", "/dairy/collections", [](Ctx& c) {
    const json& b = c.body;
    auto farmer = farmerOr422(c, needString(b, "farmerContactId", 100));
    std::string day = realDay(needString(b, "collectedOn", 10), "collectedOn", "The date is not a real date");
    if (day > c.app.todayIst()) bad("Milk cannot be recorded for a day still to come", "collectedOn");
    std::string shift = needString(b, "shift", 2);
    if (shift != "AM" && shift != "PM") bad("Pick morning or evening", "shift");
    std::string type = milkTypeOf(needString(b, "milkType", 10));
    int64_t ml = litresOf(needInt(b, "litresMl")), fat = tenthsOf(needInt(b, "fatTenths"), "fatTenths"), snf = tenthsOf(needInt(b, "snfTenths"), "snfTenths");
    // A typed rate must be in range even when the price list will overrule it.
    auto typed = optInt(b, "ratePaise");
    if (typed) inRange(*typed, 1, MAX_RATE, "The rate is Rs 0.01 to Rs 10,000 a litre", "ratePaise");
    auto note = trimmed(optString(b, "note", 480).value_or(""));
    // The size is in bytes: 480 is 120 characters of four bytes each, the longest a character can
    // be in UTF-8.
    if (note.size() > 120 * 4) bad("The note is too long", "note");
    // The centre's price list rules where it has one; a typed rate counts only for milk it does not price.
    auto prices = pricesOf(settingsOf(c), type);
    int64_t rate = 0;
    if (prices) rate = dairyRatePaise(fat, snf, prices->first, prices->second);
    else if (typed) rate = *typed;
    else throw ApiFail{422, "No price list is set for this milk: type the rate per litre.", "DAIRY_UNPRICED", {{"field", "ratePaise"}}};
    // Rate, amount and farmer's name are stored as they stand now, so later changes to the prices
    // or the contact do not alter this entry. The null cycleId marks the milk as unpaid, which is
    // what workCycles looks for.
    json e = {{"id", newId("dmk_")}, {"farmerContactId", farmer["id"]}, {"farmerName", textOr(farmer, "displayName")}, {"collectedOn", day},
              {"shift", shift}, {"milkType", type}, {"litresMl", ml}, {"fatTenths", fat}, {"snfTenths", snf}, {"ratePaise", rate},
              {"amountPaise", dairyAmountPaise(ml, rate)}, {"note", note.empty() ? json(nullptr) : json(note)}, {"cycleId", nullptr},
              {"voided", false}, {"createdAt", c.app.nowIso()}, {"by", c.userId}};
    c.app.putDoc(MILK, c.shopId, e);
    c.status = 201;
    return entryView(e);
  }, {true, "purchases.write"});

  app.route("POST", "/dairy/collections/{id}/void", [](Ctx& c) {
    auto e = c.app.getShopDoc(MILK, c.shopId, c.params[0]);
    if (!e) throw ApiFail{404, "No such milk entry in this shop.", "NOT_FOUND", {{"id", c.params[0]}}};
    auto reason = reasonOf(c, "Say why the entry is wrong (3 letters or more)");
    // The cycle's litres and milk value already include this entry, so voiding it now would leave
    // the cycle paying for milk that no longer counts.
    if (!e->value("cycleId", json()).is_null()) throw ApiFail{409, "This milk is paid in a cycle: cancel the cycle first.", "DAIRY_IN_CYCLE"};
    // Voiding a second time succeeds but writes nothing, so the first reason stands.
    if (live(*e)) {
      (*e)["voided"] = true;
      (*e)["voidReason"] = reason;
      c.app.putDoc(MILK, c.shopId, *e);
    }
    return json::object();
  }, {true, "purchases.write"});

  // ---- feed and other dues ----
  app.route("GET", "/dairy/entries", [](Ctx& c) {
    std::string status = c.query("status", "open");
    if (status != "open" && status != "all") bad("The status is open or all", "status");
    std::vector<json> rows;
    for (auto& d : c.app.listDocs(DUES, c.shopId)) {
      // Voided dues are left out under both statuses; a due is open while less than its whole
      // amount has been taken back.
      if (!live(d) || (status == "open" && intOr(d, "recoveredPaise") >= intOr(d, "amountPaise"))) continue;
      rows.push_back(d);
    }
    // Newest first. The sort must come before dueView, which drops the createdAt it relies on.
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return textOr(a, "onDate") + textOr(a, "createdAt") > textOr(b, "onDate") + textOr(b, "createdAt"); });
    for (auto& r : rows) r = dueView(r);
    return pageOf(rows, c, 100, 500);
  }, {true, "purchases.read"});

  app.route("POST", "/dairy/entries", [](Ctx& c) {
    const json& b = c.body;
    auto farmer = farmerOr422(c, needString(b, "farmerContactId", 100));
    std::string kind = needString(b, "kind", 10);
    if (kind != "FEED" && kind != "DEDUCT") bad("Pick cattle feed or another recovery", "kind");
    // One field for two uses: the feed's name for FEED, the reason for DEDUCT.
    auto item = trimmed(needString(b, "itemName", 320));
    if (item.empty()) bad(kind == "FEED" ? "Name the feed" : "Give the reason", "itemName");
    int64_t amount = inRange(needInt(b, "amountPaise"), 1, MAX_DUE, "Type the amount in rupees", "amountPaise");
    json qty = nullptr;
    // The quantity is optional and kept as typed text; no amount is worked out from it. Blank text
    // is stored as null.
    if (auto q = optString(b, "quantity", 20); q && !trimmed(*q).empty()) {
      std::string t = trimmed(*q);
      auto dot = t.find('.');
      std::string w = t.substr(0, dot), f = dot == std::string::npos ? "" : t.substr(dot + 1);
      auto digits = [](const std::string& s) { return std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; }); };
      // At least one digit is needed on each side of a dot: 2.5 and 12 pass, while .5, 12. and
      // 1.2500 are refused.
      if (w.empty() || w.size() > 9 || !digits(w) || (dot != std::string::npos && (f.empty() || f.size() > 3 || !digits(f)))) bad("The quantity is a number with up to 3 places", "quantity");
      qty = t;
    }
    auto opt = [&](const char* k, size_t most) {
      auto v = trimmed(optString(b, k, most * 4).value_or(""));
      return v.empty() ? json(nullptr) : json(v);
    };
    // Dated today by the server, whatever the caller sends. Nothing is taken back yet;
    // recoveredPaise goes up when a cycle is made and down when one is cancelled.
    json d = {{"id", newId("ddu_")}, {"onDate", c.app.todayIst()}, {"farmerContactId", farmer["id"]}, {"farmerName", textOr(farmer, "displayName")},
              {"kind", kind}, {"itemName", item}, {"quantity", qty}, {"unit", opt("unit", 20)}, {"billRef", opt("billRef", 40)}, {"note", opt("note", 120)},
              {"amountPaise", amount}, {"recoveredPaise", 0}, {"voided", false}, {"createdAt", c.app.nowIso()}, {"by", c.userId}};
    c.app.putDoc(DUES, c.shopId, d);
    c.status = 201;
    return dueView(d);
  }, {true, "purchases.write"});

  app.route("POST", "/dairy/entries/{id}/void", [](Ctx& c) {
    auto d = c.app.getShopDoc(DUES, c.shopId, c.params[0]);
    if (!d) throw ApiFail{404, "No such due in this shop.", "NOT_FOUND", {{"id", c.params[0]}}};
    auto reason = reasonOf(c, "Say why the entry is wrong (3 letters or more)");
    // A due that is even partly taken back is in a cycle's net, so it can be voided only after
    // that cycle has given its share back.
    if (intOr(*d, "recoveredPaise") > 0) throw ApiFail{409, "Part of this due is taken back in a cycle: cancel the cycle first.", "DAIRY_IN_CYCLE"};
    if (live(*d)) {
      (*d)["voided"] = true;
      (*d)["voidReason"] = reason;
      c.app.putDoc(DUES, c.shopId, *d);
    }
    return json::object();
  }, {true, "purchases.write"});

  // ---- payment cycles ----
  app.route("GET", "/dairy/cycles/preview", [](Ctx& c) {
    // Shows what making the cycles on this day would pay, without writing anything.
    std::string upto = realDay(c.query("upto", c.app.todayIst()), "upto", "The day is not a real date");
    json items = json::array();
    for (auto& w : workCycles(c, upto))
      items.push_back({{"farmerContactId", w.farmer}, {"farmerName", w.name}, {"litresMl", w.ml}, {"milkPaise", w.milk}, {"feedPaise", w.feed},
                       {"otherPaise", w.other}, {"netPaise", w.milk - w.feed - w.other}, {"dueLeftPaise", w.left}});
    return json{{"upto", upto}, {"items", items}};
  }, {true, "purchases.read"});

  // One cycle a farmer for his milk not yet paid up to `to`; a second run finds none left.
  app.route("POST", "/dairy/cycles", [](Ctx& c) {
    std::string from = realDay(needString(c.body, "from", 10), "from", "The first day is not a real date");
    std::string to = realDay(needString(c.body, "to", 10), "to", "The last day is not a real date");
    if (from > to) bad("The first day is after the last", "from");
    if (to > c.app.todayIst()) bad("A cycle cannot end on a day still to come", "to");
    // Numbers go on from the count of stored cycles, cancelled ones included, so a cancelled
    // number is not given out again. With 7 stored, the next is MC/8.
    int64_t n = static_cast<int64_t>(c.app.listDocs(CYCLES, c.shopId).size());
    json made = json::array();
    // All farmers are worked out before the first write. A due belongs to one farmer, so writing
    // one cycle does not upset the figures of the next.
    for (auto& w : workCycles(c, to)) {
      // The first day is only recorded as the period's start. It does not filter the milk, so
      // older unpaid entries are in the figures too.
      json p = {{"id", newId("dcy_")}, {"number", "MC/" + std::to_string(++n)}, {"farmerContactId", w.farmer}, {"farmerName", w.name},
                {"status", "MADE"}, {"paidOn", nullptr}, {"paidBy", nullptr}, {"periodFrom", from}, {"periodTo", to}, {"litresMl", w.ml},
                {"milkPaise", w.milk}, {"feedPaise", w.feed}, {"otherPaise", w.other}, {"netPaise", w.milk - w.feed - w.other},
                {"entryIds", w.entryIds}, {"createdAt", c.app.nowIso()}, {"by", c.userId}};
      json taken = json::array();
      for (auto& [dueId, paise] : w.taken) {
        // The due is read again because the worked cycle holds only its id and the paise to take;
        // the amount is added to what earlier cycles already took.
        auto d = *c.app.getShopDoc(DUES, c.shopId, dueId);
        d["recoveredPaise"] = intOr(d, "recoveredPaise") + paise;
        c.app.putDoc(DUES, c.shopId, d);
        // Kept on the cycle so that cancelling gives back exactly this share of each due.
        taken.push_back({{"dueId", dueId}, {"paise", paise}});
      }
      p["taken"] = taken;
      // This mark is what stops the milk from being paid twice: workCycles passes over entries
      // that carry a cycleId.
      for (auto& id : w.entryIds) {
        auto e = *c.app.getShopDoc(MILK, c.shopId, id);
        e["cycleId"] = p["id"];
        c.app.putDoc(MILK, c.shopId, e);
      }
      c.app.putDoc(CYCLES, c.shopId, p);
      made.push_back(cycleView(p));
    }
    // Finding nothing to pay is not an error: the answer is 200 with an empty list.
    c.status = made.empty() ? 200 : 201;
    return json{{"made", made.size()}, {"items", made}};
  }, {true, "purchases.write"});

  app.route("GET", "/dairy/cycles", [](Ctx& c) {
    std::string status = c.query("status");
    // The status may be typed in small letters. The cast is needed because toupper is undefined
    // for negative char values.
    for (auto& ch : status) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (!status.empty() && status != "MADE" && status != "PAID" && status != "CANCELLED") bad("The status is MADE, PAID or CANCELLED", "status");
    std::vector<json> rows;
    for (auto& p : c.app.listDocs(CYCLES, c.shopId))
      if (status.empty() || textOr(p, "status") == status) rows.push_back(p);
    // The latest period first, its farmers by name.
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
      if (textOr(a, "periodTo") != textOr(b, "periodTo")) return textOr(a, "periodTo") > textOr(b, "periodTo");
      return std::make_tuple(textOr(a, "farmerName"), textOr(a, "createdAt")) < std::make_tuple(textOr(b, "farmerName"), textOr(b, "createdAt"));
    });
    // Done after the sort, since the view no longer has the createdAt that breaks ties between
    // names.
    for (auto& r : rows) r = cycleView(r);
    return pageOf(rows, c, 100, 500);
  }, {true, "purchases.read"});

  app.route("GET", "/dairy/cycles/sheet", [](Ctx& c) {
    std::string from = realDay(c.query("from"), "from", "The first day is not a real date");
    std::string to = realDay(c.query("to"), "to", "The last day is not a real date");
    if (from > to) bad("The first day is after the last", "from");
    std::vector<json> rows;
    // A cycle belongs to the sheet by its last day alone. One running from 25 June to 4 July is on
    // the sheet for 1 to 10 July, though it began earlier.
    for (auto& p : c.app.listDocs(CYCLES, c.shopId))
      if (textOr(p, "status") != "CANCELLED" && textOr(p, "periodTo") >= from && textOr(p, "periodTo") <= to) rows.push_back(p);
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return std::make_tuple(textOr(a, "farmerName"), textOr(a, "createdAt")) < std::make_tuple(textOr(b, "farmerName"), textOr(b, "createdAt")); });
    c.fileType = "application/pdf";
    // The PDF goes out through fileBody and fileType, so the JSON returned after it is empty.
    c.fileBody = paper::pdfOf({sheetPaper(c, from, to, rows)}, "A4");
    return json();
  }, {true, "purchases.read"});

  app.route("GET", "/dairy/cycles/{id}", [](Ctx& c) { return cycleView(cycleOr404(c, c.params[0])); }, {true, "purchases.read"});

  app.route("GET", "/dairy/cycles/{id}/statement", [](Ctx& c) {
    auto p = cycleOr404(c, c.params[0]);
    c.fileType = "application/pdf";
    c.fileBody = paper::pdfOf({statementPaper(c, p)}, "A4");
    return json();
  }, {true, "purchases.read"});

  // Marks the cycle as paid and changes nothing else: its milk and dues were settled when the
  // cycle was made.
  app.route("POST", "/dairy/cycles/{id}/pay", [](Ctx& c) {
    auto p = cycleOr404(c, c.params[0]);
    std::string source = needString(c.body, "source", 10);
    static const std::set<std::string> SOURCES = {"CASH", "BANK", "UPI", "CHEQUE", "OTHER"};
    if (!SOURCES.count(source)) bad("Pick how it was paid", "source");
    // MADE is the only status that can change; PAID and CANCELLED are both final. The message
    // tells which of the two was met.
    if (textOr(p, "status") != "MADE") throw ApiFail{409, textOr(p, "status") == "PAID" ? "This cycle is already paid." : "This cycle is cancelled.", "DAIRY_CYCLE_CLOSED"};
    p["status"] = "PAID";
    p["paidOn"] = c.app.todayIst();
    p["paidBy"] = source;
    c.app.putDoc(CYCLES, c.shopId, p);
    return cycleView(p);
  }, {true, "payments.write"});

  // A cancelled cycle hands its milk and the dues it took back to the next one.
  app.route("POST", "/dairy/cycles/{id}/cancel", [](Ctx& c) {
    auto p = cycleOr404(c, c.params[0]);
    auto reason = reasonOf(c, "Say why the cycle is cancelled (3 letters or more)");
    if (textOr(p, "status") != "MADE") throw ApiFail{409, textOr(p, "status") == "PAID" ? "A paid cycle cannot be cancelled." : "This cycle is already cancelled.", "DAIRY_CYCLE_CLOSED"};
    // Clearing the cycleId makes the milk unpaid again, so the next run picks it up. An entry that
    // cannot be found is passed over and does not stop the cancelling.
    for (auto& id : p.value("entryIds", json::array())) {
      auto e = c.app.getShopDoc(MILK, c.shopId, id.get<std::string>());
      if (!e) continue;
      (*e)["cycleId"] = nullptr;
      c.app.putDoc(MILK, c.shopId, *e);
    }
    // Only this cycle's share is given back, never below zero. A due of 70000 with 40000 taken
    // here and 30000 by another cycle keeps 30000 as taken back.
    for (auto& t : p.value("taken", json::array())) {
      auto d = c.app.getShopDoc(DUES, c.shopId, textOr(t, "dueId"));
      if (!d) continue;
      (*d)["recoveredPaise"] = std::max<int64_t>(0, intOr(*d, "recoveredPaise") - intOr(t, "paise"));
      c.app.putDoc(DUES, c.shopId, *d);
    }
    // The status closes the cycle, so a second cancel is refused and cannot give the same dues
    // back twice. The lists of entries and dues stay on the record.
    p["status"] = "CANCELLED";
    p["cancelReason"] = reason;
    c.app.putDoc(CYCLES, c.shopId, p);
    return cycleView(p);
  }, {true, "purchases.write"});
}

}  // namespace dc
