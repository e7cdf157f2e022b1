// The jeweller's rate board: each rate a gram set for a metal, purity and kind on a day, and the
// board of any day (each rate the latest set on or before it). Only the owner or an admin sets
// rates; old gold taken in on a bill is valued here at the day's buying rate.
#include <algorithm>
#include <cstdlib>
#include <map>

#include "billing.h"
#include "server.h"

namespace dc {

namespace {

const char* const KINDS[] = {"SELL", "BUY", "BULLION"};
// These names are both the keys read from the seeded board and the keys of the answer, so the two
// have to change together. A kind that is neither BUY nor BULLION lands in the selling list.
const char* listOf(const std::string& kind) { return kind == "BUY" ? "buyingItems" : kind == "BULLION" ? "bullionItems" : "items"; }

// Anything but text becomes "", which callers then treat as a value not given or refuse as
// unknown. The cast to unsigned char is needed because toupper is undefined for negative char
// values.
std::string upperTrim(const json& v) {
  std::string s = v.is_string() ? trimmed(v.get<std::string>()) : "";
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// Expects text already put through upperTrim, as lower case is refused. "22K", "916" and "99.9"
// pass, "22 K" does not. As "|" is refused too, a purity cannot blur the joined key used in
// metalBoardOn.
bool purityOk(const std::string& p) {
  if (p.empty() || p.size() > 10) return false;
  for (unsigned char ch : p) if (!std::isdigit(ch) && !std::isupper(ch) && ch != '.') return false;
  return true;
}

// The fixed shape lets days be compared as plain text throughout: an unpadded "2026-10-9" would
// sort after "2026-10-15".
bool isDayText(const std::string& s) {
  return s.size() == 10 && s[4] == '-' && s[7] == '-' && !istDayOf(s).empty();
}

// Every rate ever set for the shop: the seeded board's entries, then each saved one.
std::vector<json> allRates(App& app, const std::string& shop) {
  std::vector<json> out;
  // Seeded entries carry their kind only through the list they sit in, so it is written into each
  // copy. The empty setAt sorts before every real time, which lets a rate saved for the same day
  // win over the seeded one.
  if (auto b = app.getShopDoc("metalRates", shop, "mr_" + shop))
    for (auto kind : KINDS)
      for (auto& r : b->value(listOf(kind), json::array())) { json e = r; e["kind"] = kind; e["setAt"] = ""; out.push_back(e); }
  for (auto& h : app.listDocs("metalRateHistory", shop)) out.push_back(h);
  return out;
}

// A rate that moves by more than this share of the standing one is asked about first.
constexpr int64_t JUMP_PERCENT = 10;

// Whatever is not gold or silver reads as Platinum, so the metal has to be checked before this is
// called.
std::string metalName(const std::string& m) { return m == "GOLD" ? "Gold" : m == "SILVER" ? "Silver" : "Platinum"; }

// Matches the purity by its exact name only; rateOrAlias adds the second name.
std::optional<int64_t> rateIn(const json& list, const std::string& metal, const std::string& purity) {
  for (auto& r : list)
    if (r.value("metal", "") == metal && r.value("purity", "") == purity) return r["ratePerGramPaise"].get<int64_t>();
  return std::nullopt;
}

// The gold purities known by two names: one rate serves both.
const std::map<std::string, std::string>& purityAliases() {
  // Each pair is entered in both directions, so one lookup works from either name. The table does
  // not know the metal: callers must check for GOLD before using it.
  static const std::map<std::string, std::string> a = {{"916", "22K"}, {"750", "18K"}, {"585", "14K"}, {"22K", "916"}, {"18K", "750"}, {"14K", "585"}};
  return a;
}

// The exact name goes first, so a rate set for "916" wins over one set for "22K"; the other name
// is tried only when the asked one has no rate.
std::optional<int64_t> rateOrAlias(const json& list, const std::string& metal, const std::string& purity) {
  if (auto r = rateIn(list, metal, purity)) return r;
  auto a = purityAliases().find(purity);
  if (metal == "GOLD" && a != purityAliases().end()) return rateIn(list, metal, a->second);
  return std::nullopt;
}

// Parts of a thousand of pure metal: karats over 24, or a fineness written as digits.
std::optional<int64_t> finenessOf(const std::string& purity) {
  if (purity.size() >= 2 && purity.back() == 'K') {
    auto k = purity.substr(0, purity.size() - 1);
    if (k.empty() || k.size() > 2 || !std::all_of(k.begin(), k.end(), ::isdigit)) return std::nullopt;
    int64_t karat = std::stoll(k);
    if (karat < 1 || karat > 24) return std::nullopt;
    // The four common karats take their customary fineness, which plain division would miss: 22K
    // would come to 917 and 14K to 583. The rest are worked out, so 20K gives 833.
    return karat == 24 ? 999 : karat == 22 ? 916 : karat == 18 ? 750 : karat == 14 ? 585 : bill::divRound(karat * 1000, 24);
  }
  // Only exactly three digits count as a fineness. A purity such as "99.9" gives nothing, and the
  // stock table then leaves out its fine weight.
  if (purity.size() == 3 && std::all_of(purity.begin(), purity.end(), ::isdigit)) return std::stoll(purity);
  return std::nullopt;
}

// Grams with three decimals always, as the stock table shows them.
std::string gramsText(int64_t mg) {
  // The remainder is padded on the left: 5007 mg leaves 7, written "007", and gives "5.007". The
  // weight must not be negative, which the stock table ensures by counting stock below zero as
  // none.
  std::string f = std::to_string(mg % 1000);
  return std::to_string(mg / 1000) + "." + std::string(3 - f.size(), '0') + f;
}

}  // namespace

// The board is never stored: it is worked out from the entries on each call, so saving a rate for
// a past day changes the boards from that day on, up to the next rate of the same key.
json metalBoardOn(App& app, const std::string& shop, const std::string& day) {
  std::map<std::string, json> latest;  // kind|metal|purity → the entry that stands on the day
  for (auto& r : allRates(app, shop)) {
    std::string rd = r.value("rateDay", "");
    if (rd.empty() || rd > day) continue;
    std::string k = r.value("kind", "SELL") + "|" + r.value("metal", "") + "|" + r.value("purity", "");
    auto it = latest.find(k);
    // A later rateDay wins whatever the time of saving, so a back-dated rate cannot push out a
    // newer day's. On the same day the later setAt wins, and on equal times the entry listed
    // later.
    if (it == latest.end() || rd > it->second.value("rateDay", "") ||
        (rd == it->second.value("rateDay", "") && r.value("setAt", "") >= it->second.value("setAt", "")))
      latest[k] = r;
  }
  // The three lists exist even when empty, so callers can read them without checking. Each entry
  // keeps its own rateDay, which may be older than the board's day.
  json board = {{"day", day}, {"items", json::array()}, {"buyingItems", json::array()}, {"bullionItems", json::array()}};
  for (auto& [k, r] : latest)
    board[listOf(r.value("kind", "SELL"))].push_back({{"metal", r["metal"]}, {"purity", r["purity"]},
                                                     {"ratePerGramPaise", r["ratePerGramPaise"]}, {"rateDay", r["rateDay"]}});
  return board;
}

// Gives nothing when there is no weight, when a figure cannot be read or is out of range, and when
// no rate fits; the caller cannot tell these apart.
std::optional<int64_t> oldGoldValuePaise(App& app, const std::string& shop, const std::string& day, const json& fields) {
  if (!fields.is_object() || !fields.contains("oldWt") || !fields["oldWt"].is_string() || trimmed(fields["oldWt"].get<std::string>()).empty())
    return std::nullopt;
  // Reads a decimal into a whole number without floating point: "12.5" with three places gives
  // 12500. "12.", ".5" and digits beyond the places are refused, and nine whole digits at most
  // keep the scaled number well inside 64 bits.
  auto fixed = [](const std::string& t, int places) -> std::optional<int64_t> {
    size_t dot = t.find('.');
    std::string whole = t.substr(0, dot), frac = dot == std::string::npos ? "" : t.substr(dot + 1);
    if (whole.empty() || whole.size() > 9 || frac.size() > static_cast<size_t>(places) || (dot != std::string::npos && frac.empty())) return std::nullopt;
    for (char ch : whole + frac) if (ch < '0' || ch > '9') return std::nullopt;
    while (frac.size() < static_cast<size_t>(places)) frac += '0';
    int64_t scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    return std::stoll(whole) * scale + (frac.empty() ? 0 : std::stoll(frac));
  };
  auto mg = fixed(trimmed(fields["oldWt"].get<std::string>()), 3);
  std::string deductText = fields.value("oldDeduct", json()).is_string() ? trimmed(fields["oldDeduct"].get<std::string>()) : "";
  // A percentage with two places is a count of basis points, so "2.5" gives 250. A blank deduction
  // is zero, but text that cannot be read stops the whole valuation.
  auto bps = deductText.empty() ? std::optional<int64_t>(0) : fixed(deductText, 2);
  // The deduction stops at 10000, a full 100%, so the value cannot drop below zero.
  if (!mg || *mg > 99999999 || !bps || *bps > 10000) return std::nullopt;
  std::string metal = upperTrim(fields.value("oldMetal", json()));
  if (metal.empty()) metal = "GOLD";
  std::string purity = upperTrim(fields.value("oldPurity", json()));
  const auto& alias = purityAliases();
  json board = metalBoardOn(app, shop, day);
  // The first pass looks for the purity as written through the whole list; the second tries its
  // other name, for gold only.
  auto find = [&](const char* list) -> std::optional<int64_t> {
    for (int pass = 0; pass < 2; ++pass) {
      std::string p = purity;
      if (pass == 1) { auto a = alias.find(purity); if (metal != "GOLD" || a == alias.end()) break; p = a->second; }
      for (auto& r : board[list]) if (r.value("metal", "") == metal && r.value("purity", "") == p) return r["ratePerGramPaise"].get<int64_t>();
    }
    return std::nullopt;
  };
  // A buying rate for this purity comes first. Without one the selling rate is used, even if the
  // buying list has rates for other purities; bullion rates play no part.
  auto rate = board["buyingItems"].empty() ? std::nullopt : find("buyingItems");
  if (!rate) rate = find("items");
  if (!rate || *rate < 1 || *rate > 5000000) return std::nullopt;
  auto half = [](int64_t a, int64_t b, int64_t d) { __int128 p = static_cast<__int128>(a) * b; int64_t q = static_cast<int64_t>(p / d), r = static_cast<int64_t>(p % d); return 2 * r >= d ? q + 1 : q; };
  // 10.5 g at Rs 6,000 is 10500 × 600000 / 1000 = 6300000 paise. A 2.5% deduction is rounded on
  // its own to 157500, leaving 6142500.
  int64_t gross = half(*mg, *rate, 1000);
  return gross - half(gross, *bps, 10000);
}

void registerMetalRates(App& app) {
  app.route("GET", "/metal-rates", [](Ctx& c) {
    std::string day = c.app.todayIst();
    if (c.hasQuery("on")) {
      day = c.query("on");
      if (!isDayText(day)) throw ApiFail{400, "on must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "on"}}};
    }
    return metalBoardOn(c.app, c.shopId, day);
  }, {true, "catalog.read"});

  // Setting rates is the owner's or an admin's, whatever the screen showed.
  app.route("PUT", "/metal-rates", [](Ctx& c) {
    // The route itself asks only for catalog.read, so this check is what keeps other roles from
    // setting rates.
    if (c.role != "owner" && c.role != "admin")
      throw ApiFail{403, "Only the owner or an admin can set the rates.", "FORBIDDEN_ROLE", {{"role", c.role}}};
    std::string today = c.app.todayIst(), day = today;
    if (c.body.contains("day") && !c.body["day"].is_null()) {
      // A day that is not text turns into "" and is refused by the check below, while null counts
      // as not given and means today.
      day = c.body["day"].is_string() ? c.body["day"].get<std::string>() : "";
      if (!isDayText(day)) throw ApiFail{400, "day must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "day"}}};
      if (day > today) throw ApiFail{422, "A rate cannot be set for a day after today.", "RATE_DAY_FUTURE", {{"field", "day"}}};
    }
    if (!c.body.contains("rates") || !c.body["rates"].is_array() || c.body["rates"].empty())
      throw ApiFail{400, "rates must be a list with at least one rate", "FIELD_TYPE", {{"field", "rates"}}};
    // Taken for the chosen day, not always today, and once before the loop: each entry is measured
    // against what stood before this request, not against earlier entries of the same list.
    json standing = metalBoardOn(c.app, c.shopId, day);
    // Only a real true confirms; the text "true" does not.
    bool confirmed = c.body.value("confirmBigChange", json()).is_boolean() && c.body["confirmBigChange"].get<bool>();
    // Entries are gathered here and saved after the loop, so a bad one late in the list throws
    // before anything is stored.
    std::vector<json> add;
    for (size_t i = 0; i < c.body["rates"].size(); ++i) {
      const json& r = c.body["rates"][i];
      json where = {{"field", "rates[" + std::to_string(i) + "]"}};
      if (!r.is_object()) throw ApiFail{400, "Each rate must be an object", "FIELD_TYPE", where};
      std::string metal = upperTrim(r.value("metal", json())), purity = upperTrim(r.value("purity", json()));
      // A missing kind means SELL, but a blank one is text and is refused below.
      std::string kind = r.value("kind", json()).is_string() ? upperTrim(r["kind"]) : "SELL";
      if (metal != "GOLD" && metal != "SILVER" && metal != "PLATINUM") throw ApiFail{400, "metal must be GOLD, SILVER or PLATINUM", "FIELD_VALUE", where};
      if (!purityOk(purity)) throw ApiFail{400, "A purity is letters, digits or a dot, up to 10.", "FIELD_VALUE", where};
      if (kind != "SELL" && kind != "BUY" && kind != "BULLION") throw ApiFail{400, "kind must be SELL, BUY or BULLION", "FIELD_VALUE", where};
      auto rate = r.value("ratePerGramPaise", json());
      // The type is tested first because reading a number out of text would throw. The bounds also
      // keep the multiplication in the jump check far from overflow.
      if (!rate.is_number_integer() || rate.get<int64_t>() < 1 || rate.get<int64_t>() > 5000000)
        throw ApiFail{422, "A metal rate is at most Rs 50,000 a gram.", "JEWEL_CAP", where};
      auto before = rateIn(standing[listOf(kind)], metal, purity);
      int64_t now = rate.get<int64_t>();
      // Both sides are multiplied out to stay in whole numbers. From 600000, a move to 660000 is
      // exactly 10% and passes, while 660001 is asked about. A first rate has nothing to compare
      // with and passes.
      if (before && !confirmed && std::llabs(now - *before) * 100 > *before * JUMP_PERCENT)
        throw ApiFail{409, metalName(metal) + " " + purity + " moves from Rs " + bill::rupeesText(*before) + " to Rs " +
                               bill::rupeesText(now) + " a gram, more than " + std::to_string(JUMP_PERCENT) +
                               "% in one go. Check the rate before you save it.",
                      "RATE_JUMP", where};
      add.push_back({{"id", newId("mrh_")}, {"kind", kind}, {"metal", metal}, {"purity", purity}, {"rateDay", day},
                     {"ratePerGramPaise", rate}, {"previousRatePerGramPaise", before ? json(*before) : json(nullptr)},
                     {"setBy", c.userId}, {"setAt", c.app.nowIso()}});
    }
    for (auto& h : add) c.app.putDoc("metalRateHistory", c.shopId, h);
    return metalBoardOn(c.app, c.shopId, day);
  }, {true, "catalog.read"});

  // Every rate saved, newest first, with the rate it replaced and who set it.
  app.route("GET", "/metal-rates/history", [](Ctx& c) {
    std::string metal = upperTrim(json(c.query("metal")));
    if (!metal.empty() && metal != "GOLD" && metal != "SILVER" && metal != "PLATINUM")
      throw ApiFail{400, "metal must be GOLD, SILVER or PLATINUM", "FIELD_VALUE", {{"field", "metal"}}};
    std::vector<json> rows;
    std::map<std::string, std::string> names;
    // Only saved rates are listed; the seeded board's entries are not part of this history.
    for (auto& h : c.app.listDocs("metalRateHistory", c.shopId)) {
      if (!metal.empty() && h.value("metal", "") != metal) continue;
      std::string by = h.value("setBy", "");
      // The name is looked up once for each user and kept, including the "" for a user who is not
      // found.
      if (!names.count(by)) names[by] = c.app.db().oneText("SELECT name FROM users WHERE id=?", {by}).value_or("");
      json e = {{"id", h["id"]}, {"metal", h["metal"]}, {"purity", h["purity"]}, {"kind", h.value("kind", "SELL")},
                {"rateDay", h["rateDay"]}, {"ratePerGramPaise", h["ratePerGramPaise"]},
                {"previousRatePerGramPaise", h.value("previousRatePerGramPaise", json())},
                {"setByName", names[by]}, {"setAt", h.value("setAt", "")}};
      rows.push_back(std::move(e));
    }
    // Rates saved in one request can share a setAt, so the id settles ties and keeps the order the
    // same from one page to the next.
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
      return a["setAt"].get<std::string>() != b["setAt"].get<std::string>() ? a["setAt"].get<std::string>() > b["setAt"].get<std::string>()
                                                                           : a["id"].get<std::string>() > b["id"].get<std::string>();
    });
    return pageOf(rows, c, 50, 200);
  }, {true, "catalog.read"});

  // Grams on hand by metal and purity, valued at today's selling rate. Pieces count their net
  // weight each; an item sold by the gram (GMS without a net weight) holds its stock in grams.
  app.route("GET", "/jewellery/stock-by-metal", [](Ctx& c) {
    json board = metalBoardOn(c.app, c.shopId, c.app.todayIst());
    // The weights are in milligrams. noWeight counts items, not pieces: those with whole pieces on
    // hand but no usable net weight, which are therefore absent from the grams.
    struct Row { int64_t items = 0, pieces = 0, pieceMg = 0, bullionMg = 0, noWeight = 0; };
    // The key puts gold before silver before platinum, then sorts purities as text. "22K" and
    // "916" stay separate rows even though one rate can price both.
    std::map<std::pair<int, std::string>, Row> rows;
    json negative = json::array();
    auto metalOrder = [](const std::string& m) { return m == "GOLD" ? 0 : m == "SILVER" ? 1 : 2; };
    for (auto& p : c.app.listDocs("products", c.shopId)) {
      if (!p.value("deletedAt", json()).is_null() || !p.value("isActive", true)) continue;
      const json tf = p.value("tradeFields", json::object());
      std::string metal = upperTrim(tf.value("metal", json())), purity = upperTrim(tf.value("purity", json()));
      if (metal != "GOLD" && metal != "SILVER" && metal != "PLATINUM") continue;
      auto inv = c.app.shopDocRef("inventory", c.shopId, "inv_" + p.value("id", ""));
      int64_t onHand = inv ? inv->value("onHandMillis", int64_t(0)) : 0;
      // Stock below zero is reported apart and counted as none, since adding it would eat into the
      // weight of other items in the same row.
      if (onHand < 0) {
        negative.push_back({{"name", p.value("name", "")}, {"quantity", "-" + bill::qtyText(-onHand)}});
        onHand = 0;
      }
      Row& r = rows[{metalOrder(metal), purity}];
      r.items++;
      std::string net = tf.value("netWt", json()).is_string() ? trimmed(tf["netWt"].get<std::string>()) : "";
      // Thousandths of a gram are milligrams, so the quantity reader serves for weights: "4.250"
      // gives 4250. Text it cannot read counts as no weight.
      int64_t netMg = net.empty() ? 0 : bill::parseQtyMillis(net).value_or(0);
      // Here the stock is itself in grams, so its thousandths are already milligrams and are added
      // as they stand.
      if (upperTrim(p.value("unit", json())) == "GMS" && netMg <= 0) { r.bullionMg += onHand; continue; }
      int64_t pieces = onHand / 1000;  // a part of a piece holds no ornament
      r.pieces += pieces;
      if (netMg <= 0) { if (pieces > 0) r.noWeight++; continue; }
      // A stock of 2500 thousandths is 2 whole pieces; at 4250 mg each they add 8500 mg.
      r.pieceMg += pieces * netMg;
    }
    // The order has to match the numbers metalOrder gives, as the row's key is used as an index
    // here.
    const char* names[] = {"GOLD", "SILVER", "PLATINUM"};
    json items = json::array();
    int64_t total = 0, unpriced = 0;
    for (auto& [key, r] : rows) {
      std::string metal = names[key.first];
      int64_t mg = r.pieceMg + r.bullionMg;
      json e = {{"metal", metal}, {"purity", key.second}, {"items", r.items}, {"pieces", r.pieces}, {"netGrams", gramsText(mg)},
                {"pieceGrams", gramsText(r.pieceMg)}, {"bullionGrams", gramsText(r.bullionMg)}, {"noWeight", r.noWeight}};
      // 8500 mg of 22K is 8500 × 916 / 1000 = 7786 mg, shown as "7.786".
      if (auto fine = finenessOf(key.second)) e["fineGrams"] = gramsText(bill::divRound(mg * *fine, 1000));
      if (auto rate = rateOrAlias(board["items"], metal, key.second)) {
        e["ratePerGramPaise"] = *rate;
        e["valuePaise"] = bill::divRound(mg * *rate, 1000);
        total += e["valuePaise"].get<int64_t>();
      } else if (mg > 0) {
        // Counts rows that have weight but no rate today; their worth is missing from the total,
        // which the answer thus makes known.
        unpriced++;
      }
      items.push_back(std::move(e));
    }
    return json{{"items", items}, {"negative", negative}, {"totalValuePaise", total}, {"unpriced", unpriced}};
  }, {true, "inventory.read"});

  // Held rates: today's selling rate kept for a customer who paid an advance, until a last day.
  auto lockView = [](App& app, const std::string& shop, json l) {
    // Expiry is worked out on reading and set on a copy, so the stored lock still says OPEN. The
    // last day itself still counts as open.
    if (l.value("status", "") == "OPEN" && l.value("validTill", "") < app.todayIst()) l["status"] = "EXPIRED";
    (void)shop;
    return l;
  };
  app.route("GET", "/jewellery/rate-locks", [lockView](Ctx& c) {
    std::string contact = c.query("contactId"), status = c.query("status");
    std::vector<json> rows;
    for (auto& l : c.app.listDocs("rateLocks", c.shopId)) {
      json v = lockView(c.app, c.shopId, l);
      if (!contact.empty() && v.value("contactId", "") != contact) continue;
      // The filter looks at the worked-out status, so asking for OPEN leaves out locks whose last
      // day has passed.
      if (!status.empty() && v.value("status", "") != status) continue;
      rows.push_back(std::move(v));
    }
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return a.value("createdAt", "") > b.value("createdAt", ""); });
    json items = json::array();
    for (auto& r : rows) items.push_back(r);
    return json{{"items", items}};
  }, {true, "billing.read"});

  app.route("POST", "/jewellery/rate-locks", [](Ctx& c) {
    if (c.role != "owner" && c.role != "admin")
      throw ApiFail{403, "Only the owner or an admin can hold a rate.", "FORBIDDEN_ROLE", {{"role", c.role}}};
    auto contact = c.app.getShopDoc("contacts", c.shopId, needString(c.body, "contactId", 100));
    // A contact without a type is accepted; only a deleted one or one marked SUPPLIER is turned
    // away.
    if (!contact || !contact->value("deletedAt", json()).is_null() || upperTrim(contact->value("type", json())) == "SUPPLIER")
      throw ApiFail{422, "Pick the customer", "CONTACT_UNKNOWN", {{"field", "contactId"}}};
    std::string metal = upperTrim(c.body.value("metal", json())), purity = upperTrim(c.body.value("purity", json()));
    if (metal != "GOLD" && metal != "SILVER" && metal != "PLATINUM") throw ApiFail{400, "metal must be GOLD, SILVER or PLATINUM", "FIELD_VALUE", {{"field", "metal"}}};
    if (!purityOk(purity)) throw ApiFail{400, "A purity is letters, digits or a dot, up to 10.", "FIELD_VALUE", {{"field", "purity"}}};
    std::string till = c.body.value("validTill", json()).is_string() ? c.body["validTill"].get<std::string>() : "";
    if (!isDayText(till)) throw ApiFail{400, "validTill must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "validTill"}}};
    if (till < c.app.todayIst()) throw ApiFail{422, "The last day cannot be before today.", "FIELD_VALUE", {{"field", "validTill"}}};
    std::string note = c.body.value("note", json()).is_string() ? trimmed(c.body["note"].get<std::string>()) : "";
    // The size is in bytes: 120 characters of up to four UTF-8 bytes each always fit in 480.
    if (note.size() > 480) throw ApiFail{400, "The note is up to 120 characters.", "FIELD_VALUE", {{"field", "note"}}};
    // The rate is taken from today's board and not from the request, then copied into the lock, so
    // later changes to the board leave it alone. The purity is kept as asked, even when its other
    // name supplied the rate.
    auto rate = rateOrAlias(metalBoardOn(c.app, c.shopId, c.app.todayIst())["items"], metal, purity);
    if (!rate) throw ApiFail{422, "Today's board has no rate for " + metalName(metal) + " " + purity + ".", "NO_RATE", {{"field", "purity"}}};
    json l = {{"id", newId("rlk_")}, {"contactId", (*contact)["id"]}, {"customerName", textOr(*contact, "displayName")},
              {"metal", metal}, {"purity", purity}, {"ratePerGramPaise", *rate}, {"validTill", till}, {"status", "OPEN"},
              {"note", note.empty() ? json(nullptr) : json(note)}, {"createdAt", c.app.nowIso()}, {"createdBy", c.userId}};
    c.app.putDoc("rateLocks", c.shopId, l);
    c.status = 201;
    return l;
  }, {true, "billing.write"});

  app.route("DELETE", "/jewellery/rate-locks/{id}", [lockView](Ctx& c) {
    if (c.role != "owner" && c.role != "admin")
      throw ApiFail{403, "Only the owner or an admin can let a held rate go.", "FORBIDDEN_ROLE", {{"role", c.role}}};
    auto l = c.app.getShopDoc("rateLocks", c.shopId, c.params[0]);
    if (!l) throw ApiFail{404, "No such held rate", "NOT_FOUND"};
    // Judged through lockView, because a lapsed lock is still stored as OPEN; a lock already
    // cancelled is refused here too.
    if (lockView(c.app, c.shopId, *l).value("status", "") != "OPEN") throw ApiFail{409, "Only a held rate still open can be let go.", "LOCK_NOT_OPEN"};
    (*l)["status"] = "CANCELLED";
    // The lock is saved as cancelled and not removed, so it still shows in the list.
    c.app.putDoc("rateLocks", c.shopId, *l);
    return json{{"ok", true}};
  }, {true, "billing.write"});
}

}  // namespace dc
