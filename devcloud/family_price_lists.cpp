// The shop's price lists: special prices for a kind of customer, each list with item prices from a
// quantity upward, a rate card of percent discounts (all items, named brands) and optional festival
// days on which it prices the bills of customers who have no list of their own.
#include <algorithm>
#include <cctype>
#include <tuple>

#include "billing.h"
#include "server.h"

namespace dc {

namespace {

// The refusal text in the rate-card route spells this number out, so the two have to change
// together.
constexpr size_t MAX_BRANDS = 200;
// Checked only when a row is about to be appended, so a full list still takes new prices for the
// rows it has.
constexpr size_t MAX_ITEMS_PER_LIST = 2000;
// priceFromList multiplies a stored minimum by 1000 to compare it in thousandths; at this cap that
// gives 999999000, far inside int64_t.
constexpr int64_t MAX_MIN_QUANTITY = 999999;

// Used for comparing and sorting; the text that gets stored keeps its own case. The cast matters
// because tolower is undefined for the negative values a plain char can hold.
std::string lowerText(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// Trimmed, with inner runs of blanks joined into one space.
std::string joinedSpaces(const std::string& s) {
  std::string out;
  for (char ch : s) {
    bool blank = std::isspace(static_cast<unsigned char>(ch));
    // A blank is written only after a character that is not a space, which drops leading blanks
    // and shrinks runs; tabs and newlines become spaces too. "  Red \t Fort " comes out as "Red
    // Fort", once the loop below has cut the last space.
    if (blank) { if (!out.empty() && out.back() != ' ') out.push_back(' '); }
    else out.push_back(ch);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The form of a list that the list routes answer with: a list may hold 2000 rows, so they are
// replaced by their count and read through the items route instead.
json listOut(const json& l) {
  json out = l;
  out.erase("items");
  // Counted from l, because the copy has already lost its items.
  out["itemCount"] = l.contains("items") ? l["items"].size() : 0;
  return out;
}

// Hands back a copy. A route that changes it must call putDoc, and a throw before that leaves the
// stored list as it was.
json listOr404(Ctx& c) {
  auto l = c.app.getShopDoc("priceLists", c.shopId, c.params[0]);
  if (!l) throw ApiFail{404, "That price list is not there", "NOT_FOUND", {{"id", c.params[0]}}};
  return *l;
}

// Guards the festival days, the rate card and the item prices. A list with no isActive field
// counts as active. Renaming and restoring do not call this, so they work on an archived list.
void needActive(const json& l) {
  if (l.value("isActive", true) != true)
    throw ApiFail{409, "This price list is archived. Restore it to change it.", "PRICE_LIST_ARCHIVED"};
}

// The row stores only the item's id; the name is looked up for each answer, so it is the current
// one, or null when the lookup finds nothing.
json itemOut(App& app, const std::string& shop, const json& it) {
  json out = it;
  // The presence of the key is enough to tell the kind, because the route that adds rows writes
  // just one of the two ids.
  bool goods = it.contains("productId");
  auto ref = app.shopDocRef(goods ? "products" : "service-items", shop, it.value(goods ? "productId" : "serviceItemId", ""));
  out[goods ? "product" : "serviceItem"] = {{"name", ref ? ref->value("name", json()) : json()}};
  return out;
}

// Zero is allowed, so a list can give an item for free.
int64_t needPrice(const json& body) {
  auto p = needInt(body, "pricePaise");
  if (p < 0) throw ApiFail{400, "pricePaise cannot be negative", "FIELD_VALUE", {{"field", "pricePaise"}}};
  return p;
}

// Discounts are in hundredths of a percent: 1250 is 12.5% and 10000 is the full price. Null comes
// back as no value and the caller decides what that means: the default discount may be missing, a
// brand's may not. Zero is a real value and differs from null.
std::optional<int> bpsOf(const json& v, const std::string& field) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 10000)
    throw ApiFail{400, field + " must be 0 to 10000", "FIELD_VALUE", {{"field", field}}};
  return v.get<int>();
}

// A day bound: null, or a moment whose India day can be read.
json boundOf(const json& body, const char* field) {
  if (!body.contains(field) || body[field].is_null()) return nullptr;
  // The 19 characters are the length of 2026-11-01T00:00:00, so a bare date is refused even if its
  // day can be read.
  if (!body[field].is_string() || istDayOf(body[field].get<std::string>()).empty() || body[field].get<std::string>().size() < 19)
    throw ApiFail{400, std::string(field) + " must be a moment like 2026-11-01T00:00:00+05:30", "FIELD_VALUE", {{"field", field}}};
  return body[field];
}

// Multiplies before dividing, so rounding happens once, at the end. 20000 paise at 1250 off is
// 20000 * 8750 / 10000 = 17500.
int64_t offPrice(int64_t own, int bps) {
  return bill::divRound(own * (10000 - bps), 10000);
}

}  // namespace

// Tries the item's own rows first, then its brand's discount, then the discount for all items. No
// value means the list sets no price for this item, which is not the same as a price of 0.
std::optional<int64_t> priceFromList(const json& list, const json& item, bool goods, int64_t qtyMillis) {
  const std::string id = item.value("id", "");
  const char* key = goods ? "productId" : "serviceItemId";
  const json* best = nullptr;
  // Of the rows this quantity reaches, the one with the highest minimum wins, whatever their
  // order. With rows from 1 at 10000 and from 10 at 9000, a qtyMillis of 12500 reaches both and
  // gives 9000, while 9999 reaches only the first.
  if (list.contains("items"))
    for (auto& it : list["items"])
      if (it.value(key, "") == id && it.value("minQuantity", int64_t(1)) * 1000 <= qtyMillis &&
          (!best || it.value("minQuantity", int64_t(1)) > best->value("minQuantity", int64_t(1))))
        best = &it;
  // A row's price is final: no percentage is taken off it, and it works even for an item with no
  // selling price of its own.
  if (best) return best->value("pricePaise", int64_t(0));
  auto own = item.value("sellingPricePaise", json());
  // The discounts below are taken off the item's own price, so without one there is nothing to
  // work out.
  if (!own.is_number_integer()) return std::nullopt;
  auto brand = item.value("brand", json());
  if (brand.is_string() && list.contains("brandOffs")) {
    // Brings the item's brand to the form the rate card saves, so blanks and case do not prevent a
    // match. The stored brand already has its spaces joined and needs only lowering.
    auto b = lowerText(joinedSpaces(brand.get<std::string>()));
    // A matching brand ends the search, even at 0 off: such a row keeps a brand at its own price
    // while the default discount applies to the rest.
    for (auto& row : list["brandOffs"])
      if (!b.empty() && lowerText(row.value("brand", "")) == b) return offPrice(own.get<int64_t>(), row.value("offBps", 0));
  }
  auto all = list.value("defaultOffBps", json());
  if (all.is_number_integer()) return offPrice(own.get<int64_t>(), all.get<int>());
  return std::nullopt;
}

// Picks the one list that prices a bill: the list named on the draft, else the customer's own,
// else a running festival list.
std::optional<json> priceListFor(App& app, const std::string& shop, const json& contact, const json& draft, const std::string& day) {
  if (draft.contains("priceListId") && draft["priceListId"].is_string() && !draft["priceListId"].get<std::string>().empty()) {
    // An archived list prices nothing new; a bill edited after that keeps the items' own prices.
    auto l = app.getShopDoc("priceLists", shop, draft["priceListId"].get<std::string>());
    if (l && l->value("isActive", true) == true) return l;
    // A list named on the draft is the final word: if it cannot be used, neither the customer's
    // list nor a festival list takes its place.
    return std::nullopt;
  }
  auto own = contact.value("priceListId", json());
  if (own.is_string() && !own.get<std::string>().empty()) {
    auto l = app.getShopDoc("priceLists", shop, own.get<std::string>());
    // Unlike a list named on the draft, an archived or missing customer list falls through to the
    // festival lists.
    if (l && l->value("isActive", true) == true) return l;
  }
  // Festival lists running on the bill's day; the one that started last wins, then by id.
  std::optional<json> pick;
  for (auto& l : app.listDocs("priceLists", shop)) {
    if (l.value("isActive", true) != true || l.value("festival", false) != true) continue;
    auto from = l.value("validFrom", json()), to = l.value("validTo", json());
    if (!from.is_string() || !to.is_string()) continue;
    // Both end days are included. The days are compared as text, so the caller must pass day in
    // the same form istDayOf returns.
    if (day < istDayOf(from.get<std::string>()) || day > istDayOf(to.get<std::string>())) continue;
    // The smaller id settles equal starts, so the choice does not depend on the order in which the
    // lists are read.
    if (!pick || from.get<std::string>() > (*pick)["validFrom"].get<std::string>() ||
        (from.get<std::string>() == (*pick)["validFrom"].get<std::string>() && l.value("id", "") < pick->value("id", "")))
      pick = l;
  }
  return pick;
}

// Item rows and the rate card live inside the list's own document. The routes that change a list
// read it whole, change the copy and write it back whole with one putDoc.
void registerPriceLists(App& app) {
  app.route("GET", "/price-lists", [](Ctx& c) {
    auto rows = c.app.listDocs("priceLists", c.shopId);
    auto active = c.query("isActive");
    std::vector<json> out;
    for (auto& l : rows) {
      bool on = l.value("isActive", true) == true;
      // Only the exact words true and false filter; with anything else, or nothing, active and
      // archived lists both show.
      if ((active == "true" && !on) || (active == "false" && on)) continue;
      out.push_back(listOut(l));
    }
    // Sorted before the page is cut, so pages follow the names; lists with equal names keep the
    // order they were read in.
    std::stable_sort(out.begin(), out.end(), [](const json& a, const json& b) {
      return lowerText(a.value("name", "")) < lowerText(b.value("name", ""));
    });
    return pageOf(out, c, 20, 100);
  }, {true, "catalog.read"});

  app.route("POST", "/price-lists", [](Ctx& c) {
    auto name = joinedSpaces(needString(c.body, "name", 100));
    // Checked after joining, because a name made only of blanks becomes empty there.
    if (name.empty()) throw ApiFail{400, "name is required", "FIELD_REQUIRED", {{"field", "name"}}};
    auto desc = trimmed(optString(c.body, "description", 300).value_or(""));
    // A new list prices nothing yet: with no rows and no discounts, priceFromList returns no value
    // for every item.
    json l = {{"id", newId("pl_")}, {"name", name}, {"description", desc.empty() ? json(nullptr) : json(desc)}, {"isActive", true},
              {"festival", false}, {"validFrom", nullptr}, {"validTo", nullptr}, {"defaultOffBps", nullptr},
              {"brandOffs", json::array()}, {"items", json::array()}, {"createdAt", c.app.nowIso()}};
    c.app.putDoc("priceLists", c.shopId, l);
    c.status = 201;
    return listOut(l);
  }, {true, "catalog.write"});

  // Name and description, and the festival days: festival on needs both days, the last not before the first.
  app.route("PATCH", "/price-lists/{id}", [](Ctx& c) {
    auto l = listOr404(c);
    if (c.body.contains("name")) {
      auto name = joinedSpaces(needString(c.body, "name", 100));
      if (name.empty()) throw ApiFail{400, "name is required", "FIELD_REQUIRED", {{"field", "name"}}};
      l["name"] = name;
    }
    if (c.body.contains("description")) {
      auto desc = trimmed(optString(c.body, "description", 300).value_or(""));
      l["description"] = desc.empty() ? json(nullptr) : json(desc);
    }
    bool days = c.body.contains("festival") || c.body.contains("validFrom") || c.body.contains("validTo");
    if (days) {
      // Only a change to the days needs an active list; name and description can be edited on an
      // archived one.
      needActive(l);
      if (c.body.contains("festival")) l["festival"] = optBool(c.body, "festival").value_or(false);
      if (c.body.contains("validFrom")) l["validFrom"] = boundOf(c.body, "validFrom");
      if (c.body.contains("validTo")) l["validTo"] = boundOf(c.body, "validTo");
      // The checks look at the merged list, not the body alone. Sending only validTo is checked
      // against the stored validFrom, and clearing a day of a list that is still a festival is
      // refused.
      bool bothDays = l["validFrom"].is_string() && l["validTo"].is_string();
      if (l["festival"] == true && !bothDays)
        throw ApiFail{400, "A festival list needs its first and last day", "FIELD_REQUIRED", {{"field", l["validFrom"].is_string() ? "validTo" : "validFrom"}}};
      // Whole India days are compared, so a festival of a single day is fine. This also runs when
      // festival is off, as the days may be set ahead of it.
      if (bothDays && istDayOf(l["validTo"]) < istDayOf(l["validFrom"]))
        throw ApiFail{400, "The last day cannot be before the first day.", "FIELD_VALUE", {{"field", "validTo"}}};
    }
    c.app.putDoc("priceLists", c.shopId, l);
    return listOut(l);
  }, {true, "catalog.write"});

  app.route("PUT", "/price-lists/{id}/rate-card", [](Ctx& c) {
    auto l = listOr404(c);
    needActive(l);
    // The body replaces the whole card: leaving out defaultOffBps clears it, and leaving out
    // brandOffs removes the brand rows.
    auto all = bpsOf(c.body.value("defaultOffBps", json()), "defaultOffBps");
    json brands = json::array();
    auto rows = c.body.value("brandOffs", json::array());
    if (!rows.is_array()) throw ApiFail{400, "brandOffs must be a list", "FIELD_TYPE", {{"field", "brandOffs"}}};
    if (rows.size() > MAX_BRANDS) throw ApiFail{400, "At most 200 brands", "FIELD_VALUE", {{"field", "brandOffs"}}};
    std::vector<std::string> seen;
    for (size_t i = 0; i < rows.size(); ++i) {
      std::string where = "brandOffs[" + std::to_string(i) + "]";
      if (!rows[i].is_object()) throw ApiFail{400, "Each brand row must be an object", "FIELD_TYPE", {{"field", where}}};
      auto brand = joinedSpaces(needString(rows[i], "brand", 200));
      // Up to 200 is read, but the limit of 60 applies after joining, so extra blanks do not count
      // against the name.
      if (brand.empty() || brand.size() > 60) throw ApiFail{400, "A brand needs a name of at most 60 characters", "FIELD_VALUE", {{"field", where + ".brand"}}};
      // Compared in lower case, as priceFromList does. It stops at the first match, so a second
      // row for the brand would never be used.
      if (std::find(seen.begin(), seen.end(), lowerText(brand)) != seen.end())
        throw ApiFail{400, "The brand " + brand + " is on the card twice", "FIELD_VALUE", {{"field", where + ".brand"}}};
      seen.push_back(lowerText(brand));
      auto off = bpsOf(rows[i].value("offBps", json()), where + ".offBps");
      if (!off) throw ApiFail{400, where + ".offBps is required", "FIELD_REQUIRED", {{"field", where + ".offBps"}}};
      brands.push_back({{"brand", brand}, {"offBps", *off}});
    }
    l["defaultOffBps"] = all ? json(*all) : json(nullptr);
    l["brandOffs"] = brands;
    c.app.putDoc("priceLists", c.shopId, l);
    return listOut(l);
  }, {true, "catalog.write"});

  // Deleting archives the list (bills keep the prices they took from it); restoring brings it back.
  for (auto [method, path, active] : {std::tuple{"DELETE", "/price-lists/{id}", false}, std::tuple{"POST", "/price-lists/{id}/restore", true}})
    app.route(method, path, [active](Ctx& c) {
      auto l = listOr404(c);
      // The current state is not checked, so archiving or restoring twice ends the same way. A
      // needActive call here would make restoring impossible.
      l["isActive"] = active;
      c.app.putDoc("priceLists", c.shopId, l);
      return listOut(l);
    }, {true, "catalog.write"});

  app.route("GET", "/price-lists/{id}/items", [](Ctx& c) {
    // Archived lists can still be read here, since nothing asks for an active one.
    auto l = listOr404(c);
    std::vector<json> rows;
    for (auto& it : l["items"]) rows.push_back(itemOut(c.app, c.shopId, it));
    return pageOf(rows, c, 100, 100);
  }, {true, "catalog.read"});

  // The same item from the same quantity is one row: adding it again sets its price.
  app.route("POST", "/price-lists/{id}/items", [](Ctx& c) {
    auto l = listOr404(c);
    needActive(l);
    if (!c.body.contains("items") || !c.body["items"].is_array() || c.body["items"].empty())
      throw ApiFail{400, "items must be a list of at least one", "FIELD_VALUE", {{"field", "items"}}};
    // Holds a copy of one row per item sent, in the order sent, for the answer.
    json added = json::array();
    for (size_t i = 0; i < c.body["items"].size(); ++i) {
      const json& in = c.body["items"][i];
      std::string where = "items[" + std::to_string(i) + "]";
      if (!in.is_object()) throw ApiFail{400, "Each item must be an object", "FIELD_TYPE", {{"field", where}}};
      bool goods = in.contains("productId") && !in["productId"].is_null();
      bool service = in.contains("serviceItemId") && !in["serviceItemId"].is_null();
      // Equal flags mean both ids or neither were given; an id sent as null counts as not given.
      if (goods == service) throw ApiFail{400, "Each item needs a productId or a serviceItemId", "LINE_ITEM", {{"field", where + ".productId"}}};
      const char* key = goods ? "productId" : "serviceItemId";
      auto itemId = needString(in, key, 100);
      if (!c.app.shopDocRef(goods ? "products" : "service-items", c.shopId, itemId))
        throw ApiFail{422, "An item on this list is not in the shop.", goods ? "PRODUCT_UNKNOWN" : "SERVICE_UNKNOWN", {{"field", where + "." + key}}};
      auto price = needPrice(in);
      auto minQ = optInt(in, "minQuantity").value_or(1);
      if (minQ < 1 || minQ > MAX_MIN_QUANTITY) throw ApiFail{400, "minQuantity must be 1 to 999999", "FIELD_VALUE", {{"field", where + ".minQuantity"}}};
      json* same = nullptr;
      // The search includes rows appended earlier in this same request. Sending one product from
      // 10 at 9000 and again at 8500 leaves one row at 8500, while the answer shows both steps.
      for (auto& it : l["items"]) if (it.value(key, "") == itemId && it.value("minQuantity", int64_t(1)) == minQ) same = &it;
      if (same) { (*same)["pricePaise"] = price; added.push_back(*same); continue; }
      if (l["items"].size() >= MAX_ITEMS_PER_LIST) throw ApiFail{422, "A price list holds at most 2000 item prices", "FIELD_VALUE", {{"field", "items"}}};
      json row = {{"id", newId("pli_")}, {key, itemId}, {"pricePaise", price}, {"minQuantity", minQ}};
      l["items"].push_back(row);
      added.push_back(row);
    }
    // Saved once, after the last item has passed, so one bad item means none of them are stored.
    c.app.putDoc("priceLists", c.shopId, l);
    c.status = 201;
    json out = json::array();
    for (auto& r : added) out.push_back(itemOut(c.app, c.shopId, r));
    return json{{"items", out}};
  }, {true, "catalog.write"});

  app.route("PATCH", "/price-lists/{id}/items/{id}", [](Ctx& c) {
    auto l = listOr404(c);
    needActive(l);
    // Only the price can change here; another item or minimum quantity needs a row of its own.
    auto price = needPrice(c.body);
    for (auto& it : l["items"])
      if (it.value("id", "") == c.params[1]) {
        it["pricePaise"] = price;
        json row = it;
        c.app.putDoc("priceLists", c.shopId, l);
        return itemOut(c.app, c.shopId, row);
      }
    throw ApiFail{404, "That item price is not on this list", "NOT_FOUND", {{"id", c.params[1]}}};
  }, {true, "catalog.write"});

  app.route("DELETE", "/price-lists/{id}/items/{id}", [](Ctx& c) {
    auto l = listOr404(c);
    needActive(l);
    auto& items = l["items"];
    auto before = items.size();
    items.erase(std::remove_if(items.begin(), items.end(), [&](const json& it) { return it.value("id", "") == c.params[1]; }), items.end());
    // An unchanged size means no row had this id, and the list is not written.
    if (items.size() == before) throw ApiFail{404, "That item price is not on this list", "NOT_FOUND", {{"id", c.params[1]}}};
    c.app.putDoc("priceLists", c.shopId, l);
    return json(nullptr);
  }, {true, "catalog.write"});

  // The whole job takes the price of the highest slab its quantity reaches; amounts before GST.
  app.route("GET", "/price-lists/{id}/slab-quote", [](Ctx& c) {
    auto l = listOr404(c);
    auto qText = c.query("quantity");
    // The length and digit checks must come before stoll, which throws on text that is not a
    // number or is too large; nine digits always fit.
    if (qText.empty() || qText.size() > 9 || !std::all_of(qText.begin(), qText.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) ||
        std::stoll(qText) < 1)
      throw ApiFail{400, "quantity must be a whole number from 1", "FIELD_VALUE", {{"field", "quantity"}}};
    int64_t qty = std::stoll(qText);
    bool goods = c.hasQuery("productId");
    if (goods == c.hasQuery("serviceItemId")) throw ApiFail{400, "Give a productId or a serviceItemId", "LINE_ITEM", {{"field", "productId"}}};
    auto itemId = c.query(goods ? "productId" : "serviceItemId");
    const json* best = nullptr;
    // Only the list's item rows are considered: brand and default discounts play no part in this
    // quote. The quantity is in whole units here, so it is compared without the factor of 1000.
    for (auto& it : l["items"])
      if (it.value(goods ? "productId" : "serviceItemId", "") == itemId && it.value("minQuantity", int64_t(1)) <= qty &&
          (!best || it.value("minQuantity", int64_t(1)) > best->value("minQuantity", int64_t(1))))
        best = &it;
    // Reaching no slab is a normal answer with null prices, not an error.
    if (!best) return json{{"quantity", qty}, {"slab", nullptr}, {"unitPricePaise", nullptr}, {"amountPaise", nullptr}};
    int64_t unit = best->value("pricePaise", int64_t(0));
    // With rows from 1 at 10000 and from 10 at 9000, 12 pieces cost 12 * 9000 = 108000 paise; the
    // first nine are not charged at the higher price.
    return json{{"quantity", qty}, {"slab", {{"minQuantity", (*best)["minQuantity"]}}}, {"unitPricePaise", unit}, {"amountPaise", unit * qty}};
  }, {true, "catalog.read"});
}

}  // namespace dc
