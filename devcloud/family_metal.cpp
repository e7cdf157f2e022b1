// The jeweller's rate board: each rate a gram set for a metal, purity and kind on a day, and the
// board of any day (each rate the latest set on or before it). Only the owner or an admin sets
// rates; old gold taken in on a bill is valued here at the day's buying rate.
#include <map>

#include "server.h"

namespace dc {

namespace {

const char* const KINDS[] = {"SELL", "BUY", "BULLION"};
const char* listOf(const std::string& kind) { return kind == "BUY" ? "buyingItems" : kind == "BULLION" ? "bullionItems" : "items"; }

std::string upperTrim(const json& v) {
  std::string s = v.is_string() ? trimmed(v.get<std::string>()) : "";
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

bool purityOk(const std::string& p) {
  if (p.empty() || p.size() > 10) return false;
  for (unsigned char ch : p) if (!std::isdigit(ch) && !std::isupper(ch) && ch != '.') return false;
  return true;
}

bool isDayText(const std::string& s) {
  return s.size() == 10 && s[4] == '-' && s[7] == '-' && !istDayOf(s).empty();
}

// Every rate ever set for the shop: the seeded board's entries, then each saved one.
std::vector<json> allRates(App& app, const std::string& shop) {
  std::vector<json> out;
  if (auto b = app.getShopDoc("metalRates", shop, "mr_" + shop))
    for (auto kind : KINDS)
      for (auto& r : b->value(listOf(kind), json::array())) { json e = r; e["kind"] = kind; e["setAt"] = ""; out.push_back(e); }
  for (auto& h : app.listDocs("metalRateHistory", shop)) out.push_back(h);
  return out;
}

}  // namespace

json metalBoardOn(App& app, const std::string& shop, const std::string& day) {
  std::map<std::string, json> latest;  // kind|metal|purity → the entry that stands on the day
  for (auto& r : allRates(app, shop)) {
    std::string rd = r.value("rateDay", "");
    if (rd.empty() || rd > day) continue;
    std::string k = r.value("kind", "SELL") + "|" + r.value("metal", "") + "|" + r.value("purity", "");
    auto it = latest.find(k);
    if (it == latest.end() || rd > it->second.value("rateDay", "") ||
        (rd == it->second.value("rateDay", "") && r.value("setAt", "") >= it->second.value("setAt", "")))
      latest[k] = r;
  }
  json board = {{"day", day}, {"items", json::array()}, {"buyingItems", json::array()}, {"bullionItems", json::array()}};
  for (auto& [k, r] : latest)
    board[listOf(r.value("kind", "SELL"))].push_back({{"metal", r["metal"]}, {"purity", r["purity"]},
                                                     {"ratePerGramPaise", r["ratePerGramPaise"]}, {"rateDay", r["rateDay"]}});
  return board;
}

std::optional<int64_t> oldGoldValuePaise(App& app, const std::string& shop, const std::string& day, const json& fields) {
  if (!fields.is_object() || !fields.contains("oldWt") || !fields["oldWt"].is_string() || trimmed(fields["oldWt"].get<std::string>()).empty())
    return std::nullopt;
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
  auto bps = deductText.empty() ? std::optional<int64_t>(0) : fixed(deductText, 2);
  if (!mg || *mg > 99999999 || !bps || *bps > 10000) return std::nullopt;
  std::string metal = upperTrim(fields.value("oldMetal", json()));
  if (metal.empty()) metal = "GOLD";
  std::string purity = upperTrim(fields.value("oldPurity", json()));
  static const std::map<std::string, std::string> alias = {{"916", "22K"}, {"750", "18K"}, {"585", "14K"}, {"22K", "916"}, {"18K", "750"}, {"14K", "585"}};
  json board = metalBoardOn(app, shop, day);
  auto find = [&](const char* list) -> std::optional<int64_t> {
    for (int pass = 0; pass < 2; ++pass) {
      std::string p = purity;
      if (pass == 1) { auto a = alias.find(purity); if (metal != "GOLD" || a == alias.end()) break; p = a->second; }
      for (auto& r : board[list]) if (r.value("metal", "") == metal && r.value("purity", "") == p) return r["ratePerGramPaise"].get<int64_t>();
    }
    return std::nullopt;
  };
  auto rate = board["buyingItems"].empty() ? std::nullopt : find("buyingItems");
  if (!rate) rate = find("items");
  if (!rate || *rate < 1 || *rate > 5000000) return std::nullopt;
  auto half = [](int64_t a, int64_t b, int64_t d) { __int128 p = static_cast<__int128>(a) * b; int64_t q = static_cast<int64_t>(p / d), r = static_cast<int64_t>(p % d); return 2 * r >= d ? q + 1 : q; };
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
    if (c.role != "owner" && c.role != "admin")
      throw ApiFail{403, "Only the owner or an admin can set the rates.", "FORBIDDEN_ROLE", {{"role", c.role}}};
    std::string today = c.app.todayIst(), day = today;
    if (c.body.contains("day") && !c.body["day"].is_null()) {
      day = c.body["day"].is_string() ? c.body["day"].get<std::string>() : "";
      if (!isDayText(day)) throw ApiFail{400, "day must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "day"}}};
      if (day > today) throw ApiFail{422, "A rate cannot be set for a day after today.", "RATE_DAY_FUTURE", {{"field", "day"}}};
    }
    if (!c.body.contains("rates") || !c.body["rates"].is_array() || c.body["rates"].empty())
      throw ApiFail{400, "rates must be a list with at least one rate", "FIELD_TYPE", {{"field", "rates"}}};
    std::vector<json> add;
    for (size_t i = 0; i < c.body["rates"].size(); ++i) {
      const json& r = c.body["rates"][i];
      json where = {{"field", "rates[" + std::to_string(i) + "]"}};
      if (!r.is_object()) throw ApiFail{400, "Each rate must be an object", "FIELD_TYPE", where};
      std::string metal = upperTrim(r.value("metal", json())), purity = upperTrim(r.value("purity", json()));
      std::string kind = r.value("kind", json()).is_string() ? upperTrim(r["kind"]) : "SELL";
      if (metal != "GOLD" && metal != "SILVER" && metal != "PLATINUM") throw ApiFail{400, "metal must be GOLD, SILVER or PLATINUM", "FIELD_VALUE", where};
      if (!purityOk(purity)) throw ApiFail{400, "A purity is letters, digits or a dot, up to 10.", "FIELD_VALUE", where};
      if (kind != "SELL" && kind != "BUY" && kind != "BULLION") throw ApiFail{400, "kind must be SELL, BUY or BULLION", "FIELD_VALUE", where};
      auto rate = r.value("ratePerGramPaise", json());
      if (!rate.is_number_integer() || rate.get<int64_t>() < 1 || rate.get<int64_t>() > 5000000)
        throw ApiFail{422, "A metal rate is at most Rs 50,000 a gram.", "JEWEL_CAP", where};
      add.push_back({{"id", newId("mrh_")}, {"kind", kind}, {"metal", metal}, {"purity", purity}, {"rateDay", day},
                     {"ratePerGramPaise", rate}, {"setBy", c.userId}, {"setAt", c.app.nowIso()}});
    }
    for (auto& h : add) c.app.putDoc("metalRateHistory", c.shopId, h);
    return metalBoardOn(c.app, c.shopId, day);
  }, {true, "catalog.read"});
}

}  // namespace dc
