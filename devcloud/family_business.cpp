// Shops: the signed-in user's businesses, switching shop, the business record and preferences.
#include "billing.h"
#include "server.h"

namespace dc {

// Gives the text and paging helpers that routes share, and serves the business record and the
// preferences. Paging has two ways in, one over rows already in memory and one over a store query;
// both read the request with pageAsk and end in pageReply, so lists answer in one shape. The two
// routes that change a document read it whole, lay the sent fields over it and store it once at
// the end, so a refused field leaves the stored document as it was. They then answer from a fresh
// read.
std::string trimmed(const std::string& s) {
  auto a = s.find_first_not_of(" \t\r\n");
  // For blank text the search gives npos, and substr would throw on that as a start.
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// A number outside the range is bent into it, while malformed text is refused: with a maxLimit of
// 100, limit=0 becomes 1 and limit=500 becomes 100, but page=-1 gets a 400 for its minus sign.
PageAsk pageAsk(Ctx& c, int defaultLimit, int maxLimit) {
  auto num = [&](const char* k, int d) {
    auto v = c.query(k);
    if (v.empty()) return d;
    // Six digits at most keep the value to 999999, which stoi can hold.
    if (v.size() > 6 || v.find_first_not_of("0123456789") != std::string::npos)
      throw ApiFail{400, std::string(k) + " must be a positive whole number", "QUERY_VALUE", {{"field", k}}};
    return std::stoi(v);
  };
  int page = std::max(1, num("page", 1));
  int limit = std::min(maxLimit, std::max(1, num("limit", defaultLimit)));
  return {page, limit};
}

json pageReply(json items, const PageAsk& a, int64_t total) {
  // Adding limit - 1 rounds the division up: 41 rows at 20 a page give 60 / 20 = 3 pages. An empty
  // list still counts as one page.
  int64_t pages = std::max<int64_t>(1, (total + a.limit - 1) / a.limit);
  return json{{"items", std::move(items)},
              {"pagination", {{"page", a.page}, {"limit", a.limit}, {"total", total}, {"totalPages", pages}}}};
}

json pageOf(const std::vector<json>& rows, Ctx& c, int defaultLimit, int maxLimit) {
  auto a = pageAsk(c, defaultLimit, maxLimit);
  int total = static_cast<int>(rows.size());
  json items = json::array();
  // Page 3 at 20 a page covers indexes 40 to 59. A page past the end gives no items but still the
  // true total.
  for (int i = (a.page - 1) * a.limit; i < total && i < a.page * a.limit; ++i) items.push_back(rows[static_cast<size_t>(i)]);
  return pageReply(std::move(items), a, total);
}

// The caller's other filters in q are kept, but shop, limit and offset are overwritten here, so
// the query is for the shop in session whatever q held. Without a shape the row goes out as
// stored.
json listReply(Ctx& c, App::ListQuery q, int defaultLimit, int maxLimit, const std::function<json(const json&)>& shape) {
  auto a = pageAsk(c, defaultLimit, maxLimit);
  q.shop = c.shopId;
  q.limit = a.limit;
  // The cast comes before the multiplication so that the product is worked out in 64 bits.
  q.offset = static_cast<int64_t>(a.page - 1) * a.limit;
  auto page = c.app.listPage(q);
  json items = json::array();
  for (auto& r : page.rows) items.push_back(shape ? shape(*r) : *r);
  return pageReply(std::move(items), a, page.total);
}

// The role and boxes are those of the asking user and are added to the reply, not stored.
// Membership is not checked here, so a route taking a shop id from the request must check it
// first.
json businessRecord(App& app, const std::string& shop, const std::string& userId) {
  auto b = app.getDoc("businesses", shop);
  if (!b) throw ApiFail{404, "No such business", "NOT_FOUND"};
  (*b)["role"] = app.roleOf(userId, shop);
  (*b)["myBoxes"] = app.boxesOf(userId, shop);
  return *b;
}

// Stored values are laid over the defaults, so a key the shop has not stored shows its default.
// The overlay goes one level deep: a stored tradePrefs replaces the default object whole.
json preferencesOf(App& app, const std::string& shop) {
  json p = {{"invoiceRoundOffEnabled", true}, {"partyPriceMemoryEnabled", true}, {"priceIncludesTaxDefault", false},
            {"belowMinPriceBlockStaff", false}, {"creditLimitAction", "WARN"}, {"negativeStockPolicy", "ALLOW"},
            {"tcsRateBps", 0}, {"tcsSection", nullptr}, {"jewelStaffMakingDiscMaxBps", nullptr}, {"itemBarcodeAnswer", nullptr}, {"tradePrefs", json::object()}};
  if (auto d = app.docRef("preferences", shop)) p.update(*d);
  p.erase("tenantId");
  return p;
}

void registerBusiness(App& app) {
  app.route("GET", "/businesses/me", [](Ctx& c) {
    json out = json::array();
    auto st = c.app.db().prepare("SELECT shop_id FROM members WHERE user_id=? ORDER BY rowid");
    st.bind(1, c.userId);
    std::vector<std::string> shops;
    while (st.step()) shops.push_back(st.text(0));
    for (auto& s : shops) out.push_back(businessRecord(c.app, s, c.userId));
    return out;
  });

  app.route("POST", "/businesses/switch", [](Ctx& c) {
    auto id = needString(c.body, "businessId", 100);
    // The shop id comes from the body, so membership must be settled before tokens are issued for
    // it.
    if (c.app.roleOf(c.userId, id).empty()) throw ApiFail{403, "You are not a member of that shop.", "NOT_A_MEMBER"};
    return c.app.issueTokens(c.userId, id);
  });

  app.route("GET", "/businesses/{id}", [](Ctx& c) {
    // Someone who is not a member gets the same 404 as for a shop that does not exist.
    if (c.app.roleOf(c.userId, c.params[0]).empty()) throw ApiFail{404, "No such business", "NOT_FOUND"};
    return businessRecord(c.app, c.params[0], c.userId);
  });

  app.route("PATCH", "/businesses/{id}", [](Ctx& c) {
    // The path must name the shop in session; a member of two shops has to switch before changing
    // the other.
    if (c.params[0] != c.shopId) throw ApiFail{404, "No such business", "NOT_FOUND"};
    c.needRole({"owner", "admin"});
    auto b = *c.app.getDoc("businesses", c.shopId);
    // A field left out of the body keeps its value; one sent without a text value is stored as
    // null.
    for (auto f : {"tradeName", "legalName", "phone", "email", "upiId"})
      if (c.body.contains(f)) b[f] = optString(c.body, f, 200) ? json(trimmed(*optString(c.body, f, 200))) : json(nullptr);
    if (c.body.contains("gstin")) {
      auto g = optString(c.body, "gstin", 20).value_or("");
      if (auto p = bill::gstinProblem(g)) throw ApiFail{400, *p, "GSTIN_INVALID", {{"field", "gstin"}}};
      b["gstin"] = g.empty() ? json(nullptr) : json(g);
    }
    if (c.body.contains("tradeSections")) {
      const json& t = c.body["tradeSections"];
      bool ok = t.is_array() && t.size() <= 12;
      // If the list itself is wrong the loop runs over an empty array and ok stays false.
      for (const auto& x : ok ? t : json::array()) ok = ok && x.is_string() && !x.get<std::string>().empty() && x.get<std::string>().size() <= 40;
      if (!ok) throw ApiFail{400, "tradeSections must be a list of up to 12 section codes", "FIELD_TYPE", {{"field", "tradeSections"}}};
      b["tradeSections"] = t;
    }
    if (c.body.contains("address")) {
      if (!c.body["address"].is_object()) throw ApiFail{400, "address must be an object", "FIELD_TYPE", {{"field", "address"}}};
      b["address"] = c.body["address"];
    }
    c.app.putDoc("businesses", c.shopId, b);
    return businessRecord(c.app, c.shopId, c.userId);
  }, {true, "settings.read"});

  app.route("GET", "/business-preferences", [](Ctx& c) { return preferencesOf(c.app, c.shopId); }, {true, "billing.read"});

  app.route("PUT", "/business-preferences", [](Ctx& c) {
    c.needRole({"owner", "admin"});
    // The defaults are part of this set, so the first PUT stores them too; a default changed in
    // the code later does not reach a shop that has saved once.
    json p = preferencesOf(c.app, c.shopId);
    for (auto f : {"invoiceRoundOffEnabled", "partyPriceMemoryEnabled", "priceIncludesTaxDefault", "belowMinPriceBlockStaff"})
      if (c.body.contains(f)) p[f] = *optBool(c.body, f);
    if (c.body.contains("creditLimitAction")) {
      auto v = needString(c.body, "creditLimitAction", 10);
      if (v != "WARN" && v != "BLOCK") throw ApiFail{400, "creditLimitAction must be WARN or BLOCK", "FIELD_VALUE", {{"field", "creditLimitAction"}}};
      p["creditLimitAction"] = v;
    }
    // The shop's answer whether its items carry barcodes, read back as itemBarcodeAnswer.
    if (c.body.contains("itemBarcodeEnabled")) {
      auto v = optBool(c.body, "itemBarcodeEnabled");
      // Null is kept apart from false: it means no answer, not a no.
      p["itemBarcodeAnswer"] = v ? json(*v) : json(nullptr);
    }
    if (c.body.contains("tcsRateBps")) {
      auto v = *optInt(c.body, "tcsRateBps");
      if (v < 0 || v > 1000) throw ApiFail{400, "tcsRateBps must be 0 to 1000", "FIELD_VALUE", {{"field", "tcsRateBps"}}};
      p["tcsRateBps"] = v;
    }
    if (c.body.contains("jewelStaffMakingDiscMaxBps")) {
      auto v = optInt(c.body, "jewelStaffMakingDiscMaxBps");
      if (v && (*v < 0 || *v > 10000)) throw ApiFail{400, "jewelStaffMakingDiscMaxBps must be 0 to 10000", "FIELD_VALUE", {{"field", "jewelStaffMakingDiscMaxBps"}}};
      p["jewelStaffMakingDiscMaxBps"] = v ? json(*v) : json(nullptr);
    }
    if (c.body.contains("tradePrefs")) {
      if (!c.body["tradePrefs"].is_object()) throw ApiFail{400, "tradePrefs must be an object", "FIELD_TYPE", {{"field", "tradePrefs"}}};
      // The interface sends only the toggles it changed: lay them over the stored set.
      if (!p["tradePrefs"].is_object()) p["tradePrefs"] = json::object();
      // Stored {a: true, b: false} with {b: true} sent gives both true. Values that are not true
      // or false are skipped without an error.
      for (auto& [k, v] : c.body["tradePrefs"].items())
        if (v.is_boolean()) p["tradePrefs"][k] = v;
    }
    // The shop's id is the document's id, so each shop has one set, the one preferencesOf looks
    // up.
    p["id"] = c.shopId;
    c.app.putDoc("preferences", c.shopId, p);
    return preferencesOf(c.app, c.shopId);
  }, {true, "billing.read"});
}

}  // namespace dc
