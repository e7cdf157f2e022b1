// Item categories (two levels, refused while in use), sizes and colours of an item made in one
// press, new shop barcodes, the GST rate book with its rate questions, opening stock and stock
// corrections with their movement record, and the low-stock and overstock levels of a stock row.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "billing.h"
#include "crypto.h"
#include "server.h"

namespace dc {

namespace {

// The form in which names, sizes and search words are compared, never the form stored: callers
// keep the user's own spelling. It lowers byte by byte, and the cast keeps std::tolower defined
// for bytes above 127.
std::string lowerTrim(const std::string& s) {
  std::string t = trimmed(s);
  for (auto& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return t;
}

// ---- categories ----------------------------------------------------------------------------

std::vector<json> liveCategories(App& app, const std::string& shop) {
  // Deleted categories stay in the store with a deletedAt time, so code that lists categories
  // should come through here. A record with no deletedAt key counts as live, the same as one
  // holding null.
  std::vector<json> out;
  for (auto& d : app.listDocs("itemCategories", shop))
    if (d.value("deletedAt", json()).is_null()) out.push_back(d);
  return out;
}

// Gives the same 404 for an unknown id and a deleted category. The optional it returns always
// holds a value, so callers dereference it without a check.
std::optional<json> categoryOr404(Ctx& c, const std::string& id) {
  auto d = c.app.getShopDoc("itemCategories", c.shopId, id);
  if (!d || !(*d).value("deletedAt", json()).is_null()) throw ApiFail{404, "Category not found", "NOT_FOUND", {{"id", id}}};
  return d;
}

std::string categoryName(const json& body) {
  // Up to 200 characters are read but the limit of 60 applies after trimming, so blanks around a
  // name do not count against it. A name of blanks only becomes empty and is refused.
  auto n = trimmed(needString(body, "name", 200));
  if (n.empty() || n.size() > 60) throw ApiFail{400, "A category name has 1 to 60 characters", "FIELD_VALUE", {{"field", "name"}}};
  return n;
}

// Names must differ within one parent only: "Snacks" and " snacks " clash under the same parent
// but may live under two. A null parent equals null, so top categories are compared with each
// other. self is the id being renamed, left out so that a category may change the case of its own
// name; a new category passes "".
void refuseTwin(App& app, const std::string& shop, const std::string& name, const json& parent, const std::string& self) {
  for (auto& d : liveCategories(app, shop))
    if (d["id"] != self && d.value("parentId", json()) == parent && lowerTrim(d.value("name", "")) == lowerTrim(name))
      throw ApiFail{409, "A category of this name is already there.", "CATEGORY_TAKEN", {{"id", d["id"]}}};
}

// Active items whose category is one of these ids (an SQL count over the list keys).
int64_t itemsIn(App& app, const std::string& shop, const std::set<std::string>& ids) {
  // The count runs over active items only, so an inactive item does not keep its category from
  // being deleted. The ids come as a set, so no category is counted twice.
  int64_t n = 0;
  for (auto& id : ids)
    n += app.db().oneInt("SELECT COUNT(*) FROM listing WHERE kind='products' AND shop=? AND active=1 AND category=?", {shop, id}).value_or(0);
  return n;
}

void registerCategories(App& app) {
  app.route("GET", "/item-categories", [](Ctx& c) {
    json items = json::array();
    for (auto& d : liveCategories(c.app, c.shopId)) items.push_back(d);
    return json{{"items", items}};
  }, {true, "catalog.read"});

  app.route("POST", "/item-categories", [](Ctx& c) {
    auto name = categoryName(c.body);
    json parent = nullptr;
    // An empty parentId is taken as none and makes a top category. Otherwise the parent must be
    // live and have no parent itself, which holds the tree to two levels; the summary report
    // relies on that, as it walks just top categories and their direct children.
    if (auto pid = optString(c.body, "parentId", 100); pid && !pid->empty()) {
      auto p = categoryOr404(c, *pid);
      if (!(*p).value("parentId", json()).is_null())
        throw ApiFail{400, "A sub-category goes under a top category only.", "CATEGORY_DEPTH", {{"field", "parentId"}}};
      parent = *pid;
    }
    refuseTwin(c.app, c.shopId, name, parent, "");
    json d = {{"id", newId("cat_")}, {"name", name}, {"parentId", parent}, {"deletedAt", nullptr}};
    c.app.putDoc("itemCategories", c.shopId, d);
    c.status = 201;
    return d;
  }, {true, "catalog.write"});

  app.route("POST", "/item-categories/default", [](Ctx& c) {
    // Can be called again and again: a live top category named "other", in any case, is returned
    // as it is, and one is made with 201 only when none is found. A sub-category of that name does
    // not count.
    for (auto& d : liveCategories(c.app, c.shopId))
      if (d.value("parentId", json()).is_null() && lowerTrim(d.value("name", "")) == "other") return d;
    json d = {{"id", newId("cat_")}, {"name", "Other"}, {"parentId", nullptr}, {"deletedAt", nullptr}};
    c.app.putDoc("itemCategories", c.shopId, d);
    c.status = 201;
    return d;
  }, {true, "catalog.write"});

  app.route("PATCH", "/item-categories/{id}", [](Ctx& c) {
    auto d = categoryOr404(c, c.params[0]);
    auto name = categoryName(c.body);
    // An edit changes the name alone. The check uses the parent already stored, so a parentId in
    // the body has no effect.
    refuseTwin(c.app, c.shopId, name, (*d).value("parentId", json()), c.params[0]);
    (*d)["name"] = name;
    c.app.putDoc("itemCategories", c.shopId, *d);
    return *d;
  }, {true, "catalog.write"});

  // A category still holding items (its own, or its sub-categories') is refused; a top category
  // goes with its sub-categories.
  app.route("DELETE", "/item-categories/{id}", [](Ctx& c) {
    auto d = categoryOr404(c, c.params[0]);
    std::set<std::string> ids = {c.params[0]};
    std::vector<json> children;
    // Gathers the direct children, which are the whole subtree since there are only two levels.
    // The use count then covers the category and its children together, before anything is marked.
    for (auto& k : liveCategories(c.app, c.shopId))
      if (k.value("parentId", json()) == c.params[0]) { ids.insert(k["id"].get<std::string>()); children.push_back(k); }
    if (auto n = itemsIn(c.app, c.shopId, ids); n > 0)
      throw ApiFail{409, "This category is in use by " + std::to_string(n) + " items. Move them to another category first.",
                    "CATEGORY_IN_USE", {{"items", n}}};
    auto now = c.app.nowIso();
    // The category joins its children so that one loop marks them all with the same time. It is
    // put last, so its own record changes after theirs.
    children.push_back(*d);
    for (auto& k : children) {
      k["deletedAt"] = now;
      c.app.putDoc("itemCategories", c.shopId, k);
    }
    return json{{"id", c.params[0]}, {"deleted", true}};
  }, {true, "catalog.write"});
}

// ---- sizes and colours ---------------------------------------------------------------------

const char* const COPIED[] = {"hsnCode", "unit", "description", "sellingPricePaise", "purchasePricePaise", "mrpPaise",
                              "isGstExempt", "defaultGstRateBps", "gstVariant", "brand", "season", "gender", "articleNo",
                              "categoryId", "priceIncludesTax", "minSellingPricePaise"};

// Turns one list of the body into clean labels. An absent or null list gives an empty result,
// blank entries are skipped, and a repeat that differs only in case or outer blanks is dropped
// with the first spelling kept: ["M", " m ", "L"] gives ["M", "L"]. The limit of 20 is checked
// after that, so repeats and blanks do not count towards it.
std::vector<std::string> sizeList(const json& body, const char* field) {
  std::vector<std::string> out;
  if (!body.contains(field) || body[field].is_null()) return out;
  if (!body[field].is_array()) throw ApiFail{400, std::string(field) + " must be a list", "FIELD_TYPE", {{"field", field}}};
  std::set<std::string> seen;
  for (auto& v : body[field]) {
    if (!v.is_string()) throw ApiFail{400, std::string(field) + " holds texts only", "FIELD_TYPE", {{"field", field}}};
    auto t = trimmed(v.get<std::string>());
    if (t.empty()) continue;
    if (t.size() > 32) throw ApiFail{400, "A size or colour has at most 32 characters", "FIELD_VALUE", {{"field", field}}};
    if (seen.insert(lowerTrim(t)).second) out.push_back(t);
  }
  if (out.size() > 20) throw ApiFail{400, "At most 20 in one list", "FIELD_VALUE", {{"field", field}}};
  return out;
}

// An empty size or colour adds no separator, so a size alone gives "Oxford shirt · M". The escaped
// bytes are the UTF-8 middle dot.
std::string variantName(const std::string& parent, const std::string& size, const std::string& colour) {
  std::string n = parent;
  for (auto* part : {&size, &colour})
    if (!part->empty()) n += " \xC2\xB7 " + *part;
  return n;
}

void registerVariants(App& app) {
  app.route("POST", "/products/{id}/variants/grid", [](Ctx& c) {
    auto parent = c.app.getShopDoc("products", c.shopId, c.params[0]);
    if (!parent || !parent->value("isActive", true)) throw ApiFail{404, "Item not found", "NOT_FOUND", {{"id", c.params[0]}}};
    // Items go one level deep: a record with a parentProductId text is itself a size or colour and
    // can have none of its own.
    if (parent->contains("parentProductId") && (*parent)["parentProductId"].is_string())
      throw ApiFail{400, "A size or colour cannot have sizes of its own.", "VARIANT_DEPTH"};
    auto sizes = sizeList(c.body, "sizes"), colours = sizeList(c.body, "colours");
    // An empty list gets one empty label so that the double loop still runs when only sizes or
    // only colours are given: 3 sizes and no colours make 3 x 1 items. The next check refuses the
    // case where both lists were empty, which would otherwise make a bare copy of the parent.
    if (sizes.empty()) sizes.push_back("");
    if (colours.empty()) colours.push_back("");
    if (sizes.size() * colours.size() > 100 || (sizes[0].empty() && colours[0].empty()))
      throw ApiFail{400, "Make 1 to 100 items in one press", "FIELD_VALUE", {{"field", "sizes"}}};
    App::ListQuery q{"products", c.shopId};
    q.where.push_back({"parent=?", {c.params[0]}});
    q.where.push_back({"active=1", {}});
    q.limit = 1000;
    std::set<std::string> have;
    for (auto& r : c.app.listPage(q).rows)
      have.insert(lowerTrim(r->value("variantSize", "")) + "\n" + lowerTrim(r->value("variantColour", "")));
    int created = 0, skipped = 0;
    json items = json::array();
    for (auto& s : sizes)
      for (auto& col : colours) {
        // The insert both tests and records the pair, so pressing again with a longer list makes
        // just the new pairs and counts the others as skipped. The line break keeps size and
        // colour apart in the key, so "a" with "bc" cannot be taken for "ab" with "c".
        if (!have.insert(lowerTrim(s) + "\n" + lowerTrim(col)).second) { ++skipped; continue; }
        json d = {{"id", newId("pr_")}, {"name", variantName(parent->value("name", ""), s, col)}, {"parentProductId", c.params[0]},
                  {"variantSize", s.empty() ? json(nullptr) : json(s)}, {"variantColour", col.empty() ? json(nullptr) : json(col)},
                  {"isActive", true}, {"tracksBatches", false}};
        // These values are copied once, when the variant is made; a later price change on the
        // parent does not reach it through this code. Null and absent fields are left out of the
        // new record. A field that variants should inherit has to be added to COPIED.
        for (auto* k : COPIED)
          if (parent->contains(k) && !(*parent)[k].is_null()) d[k] = (*parent)[k];
        c.app.putDoc("products", c.shopId, d);
        // Each new item gets a stock row at zero. The id must be "inv_" plus the product id,
        // because the stock movement route and onHandOf build the same id to find the row.
        json inv = {{"id", "inv_" + d["id"].get<std::string>()}, {"productId", d["id"]}, {"quantityOnHand", "0"},
                    {"onHandMillis", 0}, {"reorderLevel", nullptr}};
        c.app.putDoc("inventory", c.shopId, inv);
        items.push_back(d);
        ++created;
      }
    c.status = 201;
    return json{{"created", created}, {"skipped", skipped}, {"items", items}};
  }, {true, "catalog.write"});

  // A shop barcode: 13 digits starting with 2 (the in-store range) with its check digit, unused here.
  app.route("GET", "/products/barcode/new", [](Ctx& c) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      auto bytes = randomBytes(11);
      // The leading 2 and one digit from each of the 11 random bytes make 12 digits; the check
      // digit is the 13th.
      std::string code = "2";
      for (unsigned char b : bytes) code.push_back(static_cast<char>('0' + b % 10));
      int sum = 0;
      // The check digit of EAN-13: digits at even index weigh 1, at odd index 3. For 200000000000
      // the sum is 2, so the check digit is 8. The outer remainder below turns a 10 into 0 when
      // the sum already ends in 0.
      for (int i = 0; i < 12; ++i) sum += (code[i] - '0') * (i % 2 ? 3 : 1);
      code.push_back(static_cast<char>('0' + (10 - sum % 10) % 10));
      // Looks for the barcode as text inside the stored JSON, so it depends on the record being
      // written with no space after the colon. Nothing is reserved here: the number counts as used
      // once a product holding it is saved. After 20 used numbers in a row the route gives up with
      // 503.
      auto used = c.app.db().oneInt("SELECT COUNT(*) FROM docs WHERE shop=? AND kind='products' AND instr(body, ?) > 0",
                                    {c.shopId, "\"barcode\":\"" + code + "\""});
      if (used.value_or(0) == 0) return json{{"barcode", code}};
    }
    throw ApiFail{503, "Could not find a free barcode; try again.", "BARCODE_BUSY"};
  }, {true, "catalog.write"});
}

// ---- GST rate book -------------------------------------------------------------------------

struct RateOption { const char* variant; const char* label; int rateBps; bool exempt; const char* keywords; };
// With options, rateBps and exempt at the top are the answer to give before the question is put,
// and each option carries the rate for one reply. An empty question means the code has a single
// rate.
struct RateEntry {
  const char* kind;
  const char* prefix;
  const char* description;
  int rateBps;
  bool exempt;
  const char* question;
  std::vector<RateOption> options;
};

// A small book for the demo shops: enough codes for each trade, and the questions of codes with
// more than one rate.
const std::vector<RateEntry>& rateBook() {
  // A function static, built once and never changed, so the pointers bookEntry returns stay valid
  // for the life of the program. The order of rows is the order that search and the questions list
  // reply in.
  static const std::vector<RateEntry> book = {
      {"HSN", "0401", "Milk and cream, not concentrated", 0, true, "", {}},
      {"HSN", "0402", "Milk powder, condensed milk", 500, false, "", {}},
      {"HSN", "0713", "Dried pulses (dal)", 0, true, "Is it sold in a labelled retail pack?",
       {{"loose", "Loose", 0, true, "loose,khula"}, {"packed", "Labelled retail pack", 500, false, "packed,pack,pkt,packet"}}},
      {"HSN", "0901", "Coffee", 500, false, "", {}},
      {"HSN", "0902", "Tea", 500, false, "", {}},
      {"HSN", "0910", "Ginger, turmeric and other spices", 500, false, "", {}},
      {"HSN", "1001", "Wheat", 0, true, "Is it sold in a labelled retail pack?",
       {{"loose", "Loose", 0, true, "loose,khula"}, {"packed", "Labelled retail pack", 500, false, "packed,pack,pkt,packet"}}},
      {"HSN", "1006", "Rice", 0, true, "Is it sold in a labelled retail pack?",
       {{"loose", "Loose", 0, true, "loose,khula"}, {"packed", "Labelled retail pack", 500, false, "packed,pack,pkt,packet"}}},
      {"HSN", "1101", "Wheat flour (atta)", 0, true, "Is it sold in a labelled retail pack?",
       {{"loose", "Loose", 0, true, "loose,khula"}, {"packed", "Labelled retail pack", 500, false, "packed,pack,pkt,packet,kg"}}},
      {"HSN", "1508", "Groundnut oil", 500, false, "", {}},
      {"HSN", "1512", "Sunflower and safflower oil", 500, false, "", {}},
      {"HSN", "1701", "Cane sugar", 500, false, "", {}},
      {"HSN", "1905", "Biscuits, bread and bakery goods", 500, false, "", {}},
      {"HSN", "2106", "Namkeen and food preparations", 500, false, "", {}},
      {"HSN", "2402", "Cigarettes", 4000, false, "", {}},
      {"HSN", "3004", "Medicines in doses", 500, false, "Is it one of the life-saving drugs listed in Notification 10/2025?",
       {{"lifesaving", "Listed life-saving drug", 0, true, ""}, {"default", "Any other medicine", 500, false, "tab,tablet,syrup,capsule"}}},
      {"HSN", "3401", "Soap", 500, false, "", {}},
      {"HSN", "4011", "New rubber tyres", 1800, false, "Is it a tyre of a bicycle?",
       {{"default", "Motor-vehicle tyre", 1800, false, "car,bike,truck,scooter"}, {"bicycle", "Bicycle tyre", 500, false, "cycle,bicycle"}}},
      {"HSN", "5208", "Woven cotton fabric", 500, false, "", {}},
      {"HSN", "6109", "T-shirts and vests, knitted", 500, false, "", {}},
      {"HSN", "6203", "Men's suits, trousers and shorts", 500, false, "", {}},
      {"HSN", "6204", "Women's suits, dresses and skirts", 500, false, "", {}},
      {"HSN", "6205", "Men's shirts", 500, false, "", {}},
      {"HSN", "6211", "Track suits, kurtas and other garments", 500, false, "", {}},
      {"HSN", "7113", "Jewellery of precious metal", 300, false, "", {}},
      {"HSN", "8507", "Electric batteries", 1800, false, "", {}},
      {"HSN", "8517", "Mobile phones", 1800, false, "", {}},
      {"HSN", "8714", "Parts of cycles and two-wheelers", 1800, false, "Is it a part of a bicycle?",
       {{"default", "Motor-vehicle part", 1800, false, "bike,scooter,motor"}, {"bicycle", "Bicycle part", 500, false, "cycle,bicycle"}}},
      {"SAC", "9963", "Restaurant and food service", 500, false, "", {}},
      {"SAC", "996331", "Restaurant service", 500, false, "", {}},
      {"SAC", "9983", "Professional and technical services", 1800, false, "", {}},
      {"SAC", "9987", "Repair and maintenance services", 1800, false, "", {}},
  };
  return book;
}

json optionsJson(const RateEntry& e) {
  json out = json::array();
  for (auto& o : e.options) {
    json kw = json::array();
    std::string k = o.keywords, cur;
    // The added comma closes the last word, so no step is needed after the loop: "loose,khula"
    // gives two keywords. Empty words are dropped, which makes an empty keywords text an empty
    // list.
    for (char ch : k + ",") {
      if (ch == ',') { if (!cur.empty()) kw.push_back(cur); cur.clear(); }
      else cur.push_back(ch);
    }
    // An exempt option sends a null rate rather than 0, so a reader can tell exempt from a rate of
    // zero. rateRecord and the search do the same.
    out.push_back({{"variant", o.variant}, {"label", o.label}, {"rateBps", o.exempt ? json(nullptr) : json(o.rateBps)},
                   {"exempt", o.exempt}, {"keywords", kw}});
  }
  return out;
}

json rateRecord(const RateEntry& e) {
  json r = {{"kind", e.kind}, {"matchedPrefix", e.prefix}, {"description", e.description},
            {"rateBps", e.exempt ? json(nullptr) : json(e.rateBps)}, {"exempt", e.exempt}, {"options", optionsJson(e)},
            {"source", "book"}, {"verified", true}, {"notification", nullptr}};
  if (*e.question) r["question"] = e.question;
  return r;
}

// The entry of the longest prefix that starts the code, of the code's kind.
const RateEntry* bookEntry(const std::string& code) {
  // A code starting with 99 is looked up among services, any other among goods. The longest prefix
  // wins whatever the order of the book: 996331 matches both 9963 and 996331 and takes the second,
  // while 996339 falls back to 9963.
  std::string kind = code.rfind("99", 0) == 0 ? "SAC" : "HSN";
  const RateEntry* best = nullptr;
  for (auto& e : rateBook()) {
    std::string p = e.prefix;
    if (e.kind == kind && code.rfind(p, 0) == 0 && (!best || p.size() > std::string(best->prefix).size())) best = &e;
  }
  return best;
}

std::string codeQuery(Ctx& c) {
  auto code = trimmed(c.query("code"));
  if (code.empty() || code.size() > 8 || code.find_first_not_of("0123456789") != std::string::npos)
    throw ApiFail{400, "code must be 1 to 8 digits", "QUERY_VALUE", {{"field", "code"}}};
  return code;
}

void registerRateBook(App& app) {
  auto lookup = [](Ctx& c) {
    auto code = codeQuery(c);
    // No prefix in the book is shorter than 4 digits, so a shorter code is well formed but
    // unknown: it gets 404, not the 400 that codeQuery gives for letters or more than 8 digits.
    auto e = code.size() >= 4 ? bookEntry(code) : nullptr;
    if (!e) throw ApiFail{404, "This code is not in the rate book", "NOT_FOUND", {{"code", code}}};
    return rateRecord(*e);
  };
  app.route("GET", "/gst/rates/lookup", lookup, {true, "catalog.read"});
  app.route("GET", "/gst/rates/resolve", lookup, {false, ""});

  app.route("GET", "/gst/rates/search", [](Ctx& c) {
    auto q = lowerTrim(c.query("q", c.query("search")));
    auto kind = c.query("kind");
    int64_t limit = 20;
    // A limit that is not 1 to 3 digits is ignored and stays at 20, which also keeps std::stoll
    // from ever throwing. Others are held to 1 to 50: "0" becomes 1 and "999" becomes 50.
    if (auto l = c.query("limit"); !l.empty() && l.size() < 4 && l.find_first_not_of("0123456789") == std::string::npos)
      limit = std::clamp<int64_t>(std::stoll(l), 1, 50);
    json items = json::array();
    // One letter or digit would match too much of the book, so a short query gets an empty list
    // and no error.
    if (q.size() < 2) return json{{"items", items}};
    bool digits = q.find_first_not_of("0123456789") == std::string::npos;
    for (auto& e : rateBook()) {
      if (!kind.empty() && kind != e.kind) continue;
      // Works the other way round from bookEntry: here the typed digits must start the prefix, so
      // "04" finds 0401 and 0402. Words may match anywhere in the description, in any case.
      bool hit = digits ? std::string(e.prefix).rfind(q, 0) == 0 : lowerTrim(e.description).find(q) != std::string::npos;
      if (!hit) continue;
      items.push_back({{"kind", e.kind}, {"code", e.prefix}, {"description", e.description},
                       {"rateBps", e.exempt ? json(nullptr) : json(e.rateBps)}, {"exempt", e.exempt}});
      if (static_cast<int64_t>(items.size()) >= limit) break;
    }
    return json{{"items", items}};
  }, {false, ""});

  app.route("GET", "/gst/rates/questions", [](Ctx&) {
    json items = json::array();
    for (auto& e : rateBook())
      if (e.options.size() > 1)
        items.push_back({{"kind", e.kind}, {"prefix", e.prefix}, {"except", json::array()}, {"question", e.question},
                         {"options", optionsJson(e)}});
    return json{{"items", items}};
  }, {true, "catalog.read"});
}

// ---- opening stock, corrections and levels -------------------------------------------------

std::optional<std::string> dateField(const json& body, const char* f) {
  auto v = optString(body, f, 10);
  // An empty text counts as not given, so the caller can fall back to today or leave the key out
  // of the record.
  if (!v || v->empty()) return std::nullopt;
  if (v->size() != 10 || (*v)[4] != '-' || (*v)[7] != '-') throw ApiFail{400, std::string(f) + " must be YYYY-MM-DD", "FIELD_VALUE", {{"field", f}}};
  return v;
}

// Quantity text of thousandths that may be below zero.
std::string signedQty(int64_t m) { return m < 0 ? "-" + bill::qtyText(-m) : bill::qtyText(m); }

// Checks the text before parseQtyMillis reads it: an optional minus, 1 to 9 whole digits and up to
// 3 decimals. For "-2.5" whole is "2" and frac is "5". ".5" fails on an empty whole part and "5."
// on an empty fraction. An empty text is refused too; s[0] may be read then because std::string
// gives a null character there.
bool quantityShape(const std::string& s) {
  size_t i = s[0] == '-' ? 1 : 0, dot = s.find('.');
  std::string whole = s.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
  std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
  auto digits = [](const std::string& t) { return t.find_first_not_of("0123456789") == std::string::npos; };
  return !whole.empty() && whole.size() <= 9 && digits(whole) && frac.size() <= 3 && digits(frac) && (dot == std::string::npos || !frac.empty());
}

void registerMovements(App& app) {
  app.route("POST", "/stock-movements", [](Ctx& c) {
    auto pid = needString(c.body, "productId", 100);
    auto product = c.app.getShopDoc("products", c.shopId, pid);
    if (!product) throw ApiFail{422, "This item is not in the shop", "NOT_FOUND", {{"productId", pid}}};
    auto type = needString(c.body, "type", 20);
    if (type != "OPENING" && type != "ADJUSTMENT") throw ApiFail{400, "type must be OPENING or ADJUSTMENT", "FIELD_VALUE", {{"field", "type"}}};
    auto delta = trimmed(needString(c.body, "quantityDelta", 20));
    // The sign is taken off for parsing and put back afterwards: "-2.5" is parsed as 2500
    // thousandths and becomes -2500. Zero is refused for both types, and a negative quantity for
    // OPENING.
    bool out = !delta.empty() && delta[0] == '-';
    auto q = quantityShape(delta) ? bill::parseQtyMillis(out ? delta.substr(1) : delta) : std::nullopt;
    if (q && out) q = -*q;
    if (!q || *q == 0 || (type == "OPENING" && *q < 0))
      throw ApiFail{400, "quantityDelta must be a quantity other than zero", "FIELD_VALUE", {{"field", "quantityDelta"}}};
    auto reason = optString(c.body, "reason", 20);
    if (reason && !reason->empty() && *q > 0) throw ApiFail{400, "A stock-out reason goes with stock going out only", "FIELD_VALUE", {{"field", "reason"}}};
    auto notes = optString(c.body, "notes", 500).value_or("");
    auto day = dateField(c.body, "movementDate").value_or(c.app.todayIst());
    auto id = "inv_" + pid;
    auto row = c.app.getShopDoc("inventory", c.shopId, id);
    // An item with no stock row yet starts from zero and gets its row with this movement. The new
    // balance may go below zero; only a batch is held to zero or more.
    json inv = row ? *row : json{{"id", id}, {"productId", pid}, {"onHandMillis", 0}, {"reorderLevel", nullptr}};
    int64_t on = inv.value("onHandMillis", int64_t(0)) + *q;
    json batch = nullptr;
    if (product->value("tracksBatches", false)) {
      // A batchId wins over a batchNo. The id must name a batch of this very item, while a batchNo
      // starts a new batch at zero. With neither, the movement changes the item's stock and no
      // batch.
      if (auto bid = optString(c.body, "batchId", 100); bid && !bid->empty()) {
        auto b = c.app.getShopDoc("batches", c.shopId, *bid);
        if (!b || b->value("productId", "") != pid) throw ApiFail{422, "That batch is not of this item", "NOT_FOUND", {{"field", "batchId"}}};
        batch = *b;
      } else if (auto no = optString(c.body, "batchNo", 40); no && !trimmed(*no).empty()) {
        batch = {{"id", newId("bt_")}, {"productId", pid}, {"batchNo", trimmed(*no)}, {"quantityInStock", "0"}};
        if (auto e = dateField(c.body, "expDate")) batch["expDate"] = *e;
        if (auto m = dateField(c.body, "mfgDate")) batch["mfgDate"] = *m;
      }
      if (!batch.is_null()) {
        // A batch of 5 with a movement of -2.5 goes from 5000 to 2500 thousandths. Stock cannot be
        // taken out of a batch just started, since it begins at zero and would fall below it.
        int64_t have = bill::parseQtyMillis(batch.value("quantityInStock", "0")).value_or(0) + *q;
        if (have < 0) throw ApiFail{422, "That batch holds less than this", "STOCK_SHORT", {{"field", "quantityDelta"}}};
        batch["quantityInStock"] = bill::qtyText(have);
      }
    }
    // Every check that can refuse the request stands above this point, so a refused movement
    // leaves stock, batch and record untouched. Keep new checks above it. onHandMillis and
    // quantityOnHand hold the same balance and must be set together.
    inv["onHandMillis"] = on;
    inv["quantityOnHand"] = signedQty(on);
    c.app.putDoc("inventory", c.shopId, inv);
    if (!batch.is_null()) c.app.putDoc("batches", c.shopId, batch);
    json m = {{"id", newId("mv_")}, {"productId", pid}, {"type", type}, {"movementDate", day}, {"quantityDelta", signedQty(*q)},
              {"balanceAfter", signedQty(on)}, {"notes", notes}};
    if (reason && !reason->empty()) m["reason"] = *reason;
    if (!batch.is_null()) m["batchId"] = batch["id"];
    // One record of movements for the whole stand-in: the stock screens read it, sales write it too.
    c.app.putDoc("stockMoves", c.shopId, m);
    c.status = 201;
    // Added after the movement is stored, for the reply; the record itself keeps this figure as
    // balanceAfter.
    m["quantityOnHand"] = signedQty(on);
    return m;
  }, {true, "inventory.write"});

  app.route("PATCH", "/inventory-items/{id}", [](Ctx& c) {
    auto row = c.app.getShopDoc("inventory", c.shopId, c.params[0]);
    if (!row) throw ApiFail{404, "Stock row not found", "NOT_FOUND", {{"id", c.params[0]}}};
    for (auto f : {"reorderLevel", "overstockLevel"}) {
      // An absent level is left as it is, null clears it, and anything else must be a quantity
      // above zero. The row is stored once after the loop, so a bad overstockLevel also keeps a
      // good reorderLevel from being saved.
      if (!c.body.contains(f)) continue;
      auto& v = c.body[f];
      if (v.is_null()) { (*row)[f] = nullptr; continue; }
      auto t = v.is_string() ? trimmed(v.get<std::string>()) : "";
      auto q = !t.empty() && t[0] != '-' && quantityShape(t) ? bill::parseQtyMillis(t) : std::nullopt;
      if (!q || *q <= 0) throw ApiFail{400, std::string(f) + " must be a quantity above 0, or null", "FIELD_VALUE", {{"field", f}}};
      (*row)[f] = bill::qtyText(*q);
    }
    c.app.putDoc("inventory", c.shopId, *row);
    json out = *row;
    // The count in thousandths is internal and taken out of the reply only; the stored row keeps
    // it.
    out.erase("onHandMillis");
    return out;
  }, {true, "inventory.write"});
}


// The units an item may be kept in, and the conversions between them.
void registerUnits(App& app) {
  app.route("GET", "/units", [](Ctx&) {
    json units = json::array();
    for (auto* u : {"PCS", "NOS", "KGS", "GMS", "LTR", "MLT", "MTR", "BOX", "PKT", "SET", "PAIR", "BAG", "DOZ", "STRIP", "TAB", "QTL"})
      units.push_back({{"id", std::string("un_") + u}, {"symbol", u}, {"name", u}, {"isActive", true}});
    // One fromSymbol equals numerator / denominator of toSymbol: 1 DOZ is 12 / 1 PCS. Two whole
    // numbers keep the factor exact.
    json conv = json::array({{{"fromSymbol", "DOZ"}, {"toSymbol", "PCS"}, {"numerator", 12}, {"denominator", 1}},
                             {{"fromSymbol", "KGS"}, {"toSymbol", "GMS"}, {"numerator", 1000}, {"denominator", 1}},
                             {{"fromSymbol", "LTR"}, {"toSymbol", "MLT"}, {"numerator", 1000}, {"denominator", 1}},
                             {{"fromSymbol", "QTL"}, {"toSymbol", "KGS"}, {"numerator", 100}, {"denominator", 1}}});
    return json{{"units", units}, {"conversions", conv}};
  }, {true, "catalog.read"});
}

// ---- category summary and batches to act on -------------------------------------------------

// Batches expiring within this many days are near expiry.
constexpr int64_t BATCH_WINDOW_DAYS = 90;

// Days since 1970-01-01 of a YYYY-MM-DD day (the civil-calendar count); nullopt for another shape.
std::optional<int64_t> dayCount(const std::string& d) {
  // Text after the tenth character is ignored, so a full timestamp counts as its day. std::atoi
  // gives 0 for letters, which the range check on month and day then refuses.
  if (d.size() < 10 || d[4] != '-' || d[7] != '-') return std::nullopt;
  int64_t y = std::atoi(d.substr(0, 4).c_str()), m = std::atoi(d.substr(5, 2).c_str()), dd = std::atoi(d.substr(8, 2).c_str());
  if (m < 1 || m > 12 || dd < 1 || dd > 31) return std::nullopt;
  // Counts years from March, so January and February belong to the year before and a leap day
  // falls at the year's end.
  y -= m <= 2;
  // An era is 400 years, always 146097 days. Taking 399 off a negative year makes the division
  // round down instead of towards zero.
  int64_t era = (y >= 0 ? y : y - 399) / 400, yoe = y - era * 400;
  // doy is the day within the year from March. For 1970-01-01 the year is 1969, era 4, yoe 369,
  // doy 306 and doe 135080; 4 x 146097 + 135080 is 719468, and taking off 719468 leaves day 0.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + dd - 1, doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// An item without a stock row counts as zero rather than as an error. The id is built the same way
// as where the row is made.
int64_t onHandOf(App& app, const std::string& shop, const std::string& pid) {
  auto inv = app.getShopDoc("inventory", shop, "inv_" + pid);
  return inv ? inv->value("onHandMillis", int64_t(0)) : 0;
}

// Value of thousandths of a unit at a price in paise, rounded to the paisa.
int64_t valueOf(int64_t millis, const json& pricePaise) {
  // 1250 thousandths at 101 paise is 126250 / 1000, or 126 paise. An item with no whole-number
  // price is worth 0, so it still counts in the stock but adds nothing to the value.
  return pricePaise.is_number_integer() ? bill::divRound(millis * pricePaise.get<int64_t>(), 1000) : 0;
}

void registerItemReports(App& app) {
  // Items, stock and the issued bills' sales (before tax) between two days, by category; items with
  // no category in a row of their own.
  app.route("GET", "/item-categories/summary", [](Ctx& c) {
    // Days of the form YYYY-MM-DD sort as text in date order, so the defaults take in every
    // four-digit year and both ends are included.
    auto from = c.query("from", "0000-01-01"), to = c.query("to", "9999-12-31");
    struct Sum { int64_t items = 0, stock = 0, value = 0, sold = 0, sales = 0; };
    std::map<std::string, Sum> by;  // "" is no category
    std::map<std::string, std::string> catOf;
    for (auto& p : c.app.listDocs("products", c.shopId)) {
      if (p.value("isActive", true) == false || !p.value("deletedAt", json()).is_null()) continue;
      auto pid = p.value("id", "");
      auto cat = p.value("categoryId", json()).is_string() ? p["categoryId"].get<std::string>() : "";
      // Remembers each live item's category for the sales step below, which knows just product
      // ids.
      catOf[pid] = cat;
      auto& s = by[cat];
      auto on = onHandOf(c.app, c.shopId, pid);
      s.items += 1;
      s.stock += on;
      s.value += valueOf(on, p.value("purchasePricePaise", json()));
    }
    // The issued bills' lines as kept by day and item, not every bill read.
    auto st = c.app.db().prepare("SELECT product, SUM(millis), SUM(taxable) FROM sales_totals WHERE shop=? AND day>=? AND day<=? GROUP BY product");
    st.bindAll({c.shopId, from, to});
    while (st.step()) {
      auto it = catOf.find(st.text(0));
      // Sales of a product that is no longer live are not lost: with no entry in catOf they go to
      // the row of no category.
      auto& s = by[it == catOf.end() ? "" : it->second];
      s.sold += st.integer(1);
      s.sales += st.integer(2);
    }
    json rows = json::array();
    auto row = [&](const json& id, const std::string& name, const json& parent, const Sum& s) {
      rows.push_back({{"categoryId", id}, {"name", name}, {"parentId", parent}, {"itemCount", s.items},
                      {"stockQuantity", signedQty(s.stock)}, {"stockValuePaise", s.value}, {"soldQuantity", signedQty(s.sold)},
                      {"salesPaise", s.sales}});
    };
    auto cats = liveCategories(c.app, c.shopId);
    std::sort(cats.begin(), cats.end(), [](const json& a, const json& b) { return lowerTrim(a.value("name", "")) < lowerTrim(b.value("name", "")); });
    for (auto& top : cats) {
      if (!top.value("parentId", json()).is_null()) continue;
      // Reading by[...] makes an empty Sum for a category without items, so it still gets a row of
      // zeros. Each row holds the category's own items; a top row does not include its
      // sub-categories, so adding up the rows counts nothing twice.
      row(top["id"], top.value("name", ""), nullptr, by[top["id"].get<std::string>()]);
      for (auto& sub : cats)
        if (sub.value("parentId", json()) == top["id"]) row(sub["id"], sub.value("name", ""), top["id"], by[sub["id"].get<std::string>()]);
    }
    // Shown when it has items or sales, since sales of items no longer live can land here while
    // the item count is zero.
    if (by.count("") && (by[""].items || by[""].sold)) row(nullptr, "", nullptr, by[""]);
    return json{{"rows", rows}};
  }, {true, "reports.read"});

  // Batches with stock that expire inside the window, and those already expired, soonest first.
  auto batchList = [](Ctx& c, bool expired) {
    const int64_t window = BATCH_WINDOW_DAYS;
    // Relies on todayIst giving a YYYY-MM-DD day, as the result is dereferenced unchecked.
    auto today = *dayCount(c.app.todayIst());
    std::vector<std::pair<int64_t, json>> out;
    for (auto& b : c.app.listDocs("batches", c.shopId)) {
      auto q = bill::parseQtyMillis(b.value("quantityInStock", "0")).value_or(0);
      auto exp = b.value("expDate", "");
      auto d = dayCount(exp);
      // Skips batches with no stock, with no readable expiry, or dated 2099-12-31.
      // productsWithBatchesToActOn has the same test, and the two must change together.
      if (q <= 0 || !d || exp.substr(0, 10) == "2099-12-31") continue;
      auto left = *d - today;
      // A batch expiring today has 0 days left and is near expiry, not expired. 90 days left is
      // still in, 91 is in neither list, and -1 is expired.
      if (expired ? left >= 0 : (left < 0 || left > window)) continue;
      auto p = c.app.getShopDoc("products", c.shopId, b.value("productId", ""));
      if (!p) continue;
      out.push_back({*d, {{"batchId", b["id"]}, {"batchNo", b.value("batchNo", "")}, {"expDate", exp.substr(0, 10)},
                          {"productId", b["productId"]}, {"productName", p->value("name", "")}, {"sku", p->value("sku", json())},
                          {"quantityInStock", bill::qtyText(q)}, {"valuePaise", valueOf(q, p->value("purchasePricePaise", json()))},
                          {"daysLeft", left}}});
    }
    // Sorts by day number alone, as the lambda looks just at the first of the pair. Stable, so
    // batches of the same day stay in the order they were listed.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.first < b.first; });
    json items = json::array();
    for (auto& [_, j] : out) items.push_back(j);
    return expired ? json{{"items", items}} : json{{"days", window}, {"items", items}};
  };
  // batchList is captured by copy because the handlers run after registerItemReports has returned
  // and its locals are gone.
  app.route("GET", "/inventory/batches/near-expiry", [batchList](Ctx& c) { return batchList(c, false); }, {true, "inventory.read"});
  app.route("GET", "/inventory/batches/expired", [batchList](Ctx& c) { return batchList(c, true); }, {true, "inventory.read"});
  app.route("GET", "/inventory/batches/summary", [batchList](Ctx& c) {
    // Counts the very lists the other two routes return, so the summary cannot disagree with them.
    auto near = batchList(c, false);
    return json{{"nearExpiry", near["items"].size()}, {"expired", batchList(c, true)["items"].size()}, {"nearExpiryDays", near["days"]}};
  }, {true, "inventory.read"});
}

// ---- recipes of dishes -----------------------------------------------------------------------

// One dish's recipe: the ingredients one portion takes, each an item of the shop other than the
// dish, at most once, with a quantity of 1-6 whole digits and up to 3 decimals, never zero.
void registerRecipes(App& app) {
  // Shared by the recipe and combo routes: the id must be an active item of the shop before
  // anything else is looked at.
  auto dish = [](Ctx& c) {
    auto d = c.app.getShopDoc("products", c.shopId, c.params[0]);
    if (!d || d->value("isActive", true) == false) throw ApiFail{404, "Dish not found", "NOT_FOUND", {{"id", c.params[0]}}};
  };
  app.route("GET", "/restaurant/recipes/{id}", [dish](Ctx& c) {
    dish(c);
    auto r = c.app.getShopDoc("recipes", c.shopId, c.params[0]);
    // A dish without a recipe gets an empty list, not a 404, so a reader can tell it from a dish
    // that does not exist.
    return r ? json{{"lines", (*r)["lines"]}} : json{{"lines", json::array()}};
  }, {true, "catalog.read"});
  app.route("PUT", "/restaurant/recipes/{id}", [dish](Ctx& c) {
    dish(c);
    if (!c.body.contains("lines") || !c.body["lines"].is_array()) throw ApiFail{400, "lines must be a list", "FIELD_TYPE", {{"field", "lines"}}};
    if (c.body["lines"].size() > 50) throw ApiFail{400, "At most 50 ingredients", "FIELD_VALUE", {{"field", "lines"}}};
    json lines = json::array();
    std::set<std::string> seen;
    for (auto& l : c.body["lines"]) {
      if (!l.is_object()) throw ApiFail{400, "A line is an object", "FIELD_TYPE", {{"field", "lines"}}};
      auto ing = needString(l, "ingredientProductId", 100);
      auto q = trimmed(needString(l, "quantity", 20));
      if (ing == c.params[0]) throw ApiFail{400, "A dish cannot be its own ingredient", "FIELD_VALUE", {{"field", "ingredientProductId"}}};
      // Two lines for one ingredient are refused rather than added up, so a stored recipe has one
      // quantity for each.
      if (!seen.insert(ing).second) throw ApiFail{400, "An ingredient is on two lines", "FIELD_VALUE", {{"field", "ingredientProductId"}}};
      if (!c.app.getShopDoc("products", c.shopId, ing)) throw ApiFail{422, "That ingredient is not an item of the shop", "NOT_FOUND", {{"field", "ingredientProductId"}}};
      auto dot = q.find('.');
      auto whole = q.substr(0, dot);
      auto m = q[0] != '-' && quantityShape(q) && whole.size() <= 6 ? bill::parseQtyMillis(q) : std::nullopt;
      if (!m || *m == 0) throw ApiFail{400, "quantity must be above zero with up to 3 decimals", "FIELD_VALUE", {{"field", "quantity"}}};
      lines.push_back({{"ingredientProductId", ing}, {"quantity", bill::qtyText(*m)}});
    }
    // The recipe is kept under the dish's own id and replaced whole, after each line has passed.
    // One bad line leaves the old recipe in place, and an empty list stores an empty recipe.
    c.app.putDoc("recipes", c.shopId, json{{"id", c.params[0]}, {"lines", lines}});
    return json{{"lines", lines}};
  }, {true, "catalog.write"});

  // A combo or thali: the dishes it holds. Saving works its recipe out from theirs, so a dish's
  // later recipe change needs the combo saved again.
  app.route("GET", "/restaurant/combos/{id}", [dish](Ctx& c) {
    dish(c);
    auto r = c.app.getShopDoc("combos", c.shopId, c.params[0]);
    return r ? json{{"parts", (*r)["parts"]}} : json{{"parts", json::array()}};
  }, {true, "catalog.read"});
  app.route("PUT", "/restaurant/combos/{id}", [dish](Ctx& c) {
    dish(c);
    if (!c.body.contains("parts") || !c.body["parts"].is_array()) throw ApiFail{400, "parts must be a list", "FIELD_TYPE", {{"field", "parts"}}};
    if (c.body["parts"].size() > 20) throw ApiFail{400, "At most 20 dishes", "FIELD_VALUE", {{"field", "parts"}}};
    json parts = json::array();
    std::set<std::string> seen;
    std::map<std::string, int64_t> made;  // ingredient -> thousandths for one combo
    // Keeps the ingredients in the order they first appear, since the map alone would sort them by
    // id.
    std::vector<std::string> order;
    for (auto& p : c.body["parts"]) {
      if (!p.is_object()) throw ApiFail{400, "A part is an object", "FIELD_TYPE", {{"field", "parts"}}};
      auto d = needString(p, "dishProductId", 100);
      auto q = trimmed(needString(p, "quantity", 20));
      if (d == c.params[0]) throw ApiFail{400, "A combo cannot hold itself", "FIELD_VALUE", {{"field", "dishProductId"}}};
      if (!seen.insert(d).second) throw ApiFail{400, "A dish is on two rows", "FIELD_VALUE", {{"field", "dishProductId"}}};
      if (!c.app.getShopDoc("products", c.shopId, d)) throw ApiFail{422, "That dish is not an item of the shop", "NOT_FOUND", {{"field", "dishProductId"}}};
      auto whole = q.substr(0, q.find('.'));
      auto m = !q.empty() && q[0] != '-' && quantityShape(q) && whole.size() <= 7 ? bill::parseQtyMillis(q) : std::nullopt;
      if (!m || *m == 0) throw ApiFail{400, "quantity must be above zero with up to 3 decimals", "FIELD_VALUE", {{"field", "quantity"}}};
      parts.push_back({{"dishProductId", d}, {"quantity", bill::qtyText(*m)}});
      auto r = c.app.getShopDoc("recipes", c.shopId, d);
      // A dish that has no recipe adds no ingredients but stays among the combo's parts.
      for (auto& l : r ? (*r)["lines"] : json::array()) {
        std::string ing = l["ingredientProductId"];
        auto each = bill::parseQtyMillis(l["quantity"].get<std::string>()).value_or(0);
        // An ingredient shared by several dishes becomes one line. With 0.150 in a dish taken
        // twice, (150 x 2000 + 500) / 1000 adds 300; another dish taken once with 0.050 adds 50,
        // and the line reads 350 thousandths. Rounding is done for each dish, before the sum.
        if (!made.count(ing)) order.push_back(ing);
        // Thousandths times thousandths, back to thousandths, rounded half up.
        made[ing] += (each * *m + 500) / 1000;
      }
    }
    // Returns before the recipe is written, so saving an empty combo leaves the recipe stored
    // under this id as it was.
    if (parts.empty()) {
      c.app.putDoc("combos", c.shopId, json{{"id", c.params[0]}, {"parts", parts}});
      return json{{"parts", parts}};
    }
    json lines = json::array();
    for (auto& ing : order) lines.push_back({{"ingredientProductId", ing}, {"quantity", bill::qtyText(made[ing])}});
    c.app.putDoc("combos", c.shopId, json{{"id", c.params[0]}, {"parts", parts}});
    // The worked-out recipe goes where a hand-written one would, under the same id, and replaces
    // it. Readers of recipes therefore need not know about combos.
    c.app.putDoc("recipes", c.shopId, json{{"id", c.params[0]}, {"lines", lines}});
    return json{{"parts", parts}};
  }, {true, "catalog.write"});
}

}  // namespace

// The register functions above are local to this source, so a new group of routes answers only
// once it is called from here.
void registerItems(App& app) {
  registerUnits(app);
  registerCategories(app);
  registerVariants(app);
  registerRateBook(app);
  registerMovements(app);
  registerItemReports(app);
  registerRecipes(app);
}

// Gives the ids of products with a stocked batch that is expired or near expiry. There is no lower
// bound on the days left, so -5 and 90 both count and 91 does not. Being a set, it names a product
// once however many of its batches qualify.
std::set<std::string> productsWithBatchesToActOn(App& app, const std::string& shop) {
  auto today = *dayCount(app.todayIst());
  std::set<std::string> out;
  for (auto& b : app.listDocs("batches", shop)) {
    auto exp = b.value("expDate", "");
    auto d = dayCount(exp);
    if (bill::parseQtyMillis(b.value("quantityInStock", "0")).value_or(0) <= 0 || !d || exp.substr(0, 10) == "2099-12-31") continue;
    if (*d - today <= BATCH_WINDOW_DAYS) out.insert(b.value("productId", ""));
  }
  return out;
}

}  // namespace dc
