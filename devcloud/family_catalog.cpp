// Parties (contacts), items (products), service items and stock rows: list with paging and
// filters, create, patch with a stale-base check, soft delete.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "billing.h"
#include "crypto.h"
#include "server.h"

namespace dc {

// The godown that holds stock recorded without one (family_stock.cpp).
std::string defaultGodownId(App& app, const std::string& shop);
// The trade details of an item: schedule, gender and the spare-part facts (family_item_trade.cpp).
void checkItemTrade(json& d);

namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// the bytes of non-English text can be where char is signed.
std::string lower(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}
// Empty text is not digits. The plain range check keeps the answer independent of the locale.
bool digitsOnly(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// mergeBody skips these keys, so a client cannot set them through create or patch. The id comes
// from the create route and deletedAt from the delete route.
const std::vector<std::string> RESERVED = {"id", "tenantId", "createdAt", "updatedAt", "deletedAt"};

// Works on a copy and on top-level keys only: a billingAddress in the body replaces the stored one
// whole, and a null is stored as null. Keys it does not know are kept as sent.
json mergeBody(json doc, const json& body) {
  for (auto& [k, v] : body.items())
    if (std::find(RESERVED.begin(), RESERVED.end(), k) == RESERVED.end()) doc[k] = v;
  return doc;
}

// A missing or null address passes. Inside an address each value must be text or null, and the
// error names the inner field, such as "billingAddress.city".
void checkAddress(const json& d, const char* f) {
  if (!d.contains(f) || d[f].is_null()) return;
  if (!d[f].is_object()) throw ApiFail{400, std::string(f) + " must be an object", "FIELD_TYPE", {{"field", f}}};
  for (auto& [k, v] : d[f].items())
    if (!v.is_null() && !v.is_string())
      throw ApiFail{400, std::string(f) + "." + k + " must be text", "FIELD_TYPE", {{"field", std::string(f) + "." + k}}};
}

// Checks and tidies the record in place. A patch passes the merged record, so fields stored
// earlier are checked again along with the new ones.
void validateContact(json& d) {
  d["displayName"] = trimmed(needString(d, "displayName", 200));
  auto type = optString(d, "type", 20).value_or("CUSTOMER");
  if (type != "CUSTOMER" && type != "VENDOR" && type != "BOTH")
    throw ApiFail{400, "type must be CUSTOMER, VENDOR or BOTH", "FIELD_VALUE", {{"field", "type"}}};
  d["type"] = type;
  // The results are dropped here; the calls are made for their type and length checks.
  for (auto f : {"phone", "email", "name", "legalName", "notes", "tcsSection"}) optString(d, f, 200);
  // The number is trimmed and put in capitals before the check, and that form is stored; a blank
  // one becomes null. Its first two characters are the state code, so a number starting with 27
  // fills stateCode with "27", but only when the record has none of its own.
  if (auto g = optString(d, "gstin", 20)) {
    std::string up;
    for (char ch : trimmed(*g)) up.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
    if (auto p = bill::gstinProblem(up)) throw ApiFail{400, *p, "GSTIN_INVALID", {{"field", "gstin"}}};
    d["gstin"] = up.empty() ? json(nullptr) : json(up);
    if (!up.empty() && !optString(d, "stateCode", 2)) d["stateCode"] = up.substr(0, 2);
  }
  // Comes after the GSTIN step, so a code taken from the number is checked too. "07" passes and
  // "7" does not.
  if (auto s = optString(d, "stateCode", 2); s && !(s->size() == 2 && digitsOnly(*s)))
    throw ApiFail{400, "stateCode must be two digits", "FIELD_VALUE", {{"field", "stateCode"}}};
  checkAddress(d, "billingAddress");
  checkAddress(d, "shippingAddress");
  for (auto f : {"creditLimitPaise", "openingBalancePaise", "tcsRateBps"}) optInt(d, f);
  if (d.contains("tags") && !d["tags"].is_null() && !d["tags"].is_array())
    throw ApiFail{400, "tags must be a list", "FIELD_TYPE", {{"field", "tags"}}};
  if (!d.contains("isActive")) d["isActive"] = true;
  optBool(d, "isActive");
  checkTradeFields(d);
}

// Like validateContact, this runs on the whole merged record and changes it in place, so the
// caller must store the record it passed in.
void validateProduct(json& d) {
  d["name"] = trimmed(needString(d, "name", 200));
  // Empty text is allowed and means no code. Otherwise the length matters as well as the digits: 5
  // or 7 digits are refused.
  if (auto h = optString(d, "hsnCode", 8); h && !h->empty() && !(digitsOnly(*h) && (h->size() == 4 || h->size() == 6 || h->size() == 8)))
    throw ApiFail{400, "hsnCode must be 4, 6 or 8 digits", "FIELD_VALUE", {{"field", "hsnCode"}}};
  optString(d, "barcode", 64);
  optString(d, "sku", 64);
  optString(d, "unit", 10);
  // A missing price passes and so does zero; only a negative one is refused.
  for (auto f : {"sellingPricePaise", "purchasePricePaise", "mrpPaise", "minSellingPricePaise"})
    if (auto v = optInt(d, f); v && *v < 0) throw ApiFail{400, std::string(f) + " cannot be negative", "FIELD_VALUE", {{"field", f}}};
  // Rates are in basis points, so 1800 is 18% and the upper limit of 4000 is 40%.
  if (auto r = optInt(d, "defaultGstRateBps"); r && (*r < 0 || *r > 4000))
    throw ApiFail{400, "defaultGstRateBps must be 0 to 4000", "FIELD_VALUE", {{"field", "defaultGstRateBps"}}};
  if (auto r = optInt(d, "defaultCessBps"); r && (*r < 0 || *r > 10000))
    throw ApiFail{400, "defaultCessBps must be 0 to 10000", "FIELD_VALUE", {{"field", "defaultCessBps"}}};
  optBool(d, "priceIncludesTax");
  if (!d.contains("isGstExempt")) d["isGstExempt"] = false;
  optBool(d, "isGstExempt");
  if (!d.contains("isActive")) d["isActive"] = true;
  optBool(d, "isActive");
  optBool(d, "notForSale");
  optString(d, "categoryId", 100);
  optString(d, "variantSize", 32);
  optString(d, "variantColour", 32);
  // applyToSizes is an instruction for one edit and not a fact about the item, so it must not be
  // stored. The patch route reads it from the request body, which this leaves alone.
  d.erase("applyToSizes");
  checkTradeFields(d);
  checkItemTrade(d);
}

// The fields an edit of a main item copies to its sizes and colours when asked (applyToSizes).
const char* const SIZE_WIDE[] = {"sellingPricePaise", "purchasePricePaise", "mrpPaise", "minSellingPricePaise", "defaultDiscountBps",
                                 "defaultDiscountPaise", "priceIncludesTax", "brand", "season", "gender", "articleNo", "categoryId"};

// Copies only the fields the request named, so an edit of the price alone leaves the brand and
// season of each size as they were. The parent has passed validation with these values before this
// runs. A request with none of the shared fields returns before the query.
void copyToSizes(App& app, const std::string& shop, const std::string& parentId, const json& body) {
  json wide = json::object();
  for (auto* k : SIZE_WIDE) if (body.contains(k)) wide[k] = body[k];
  if (wide.empty()) return;
  // Takes in the active sizes and colours of this parent, at most 1000 of them.
  App::ListQuery q{"products", shop};
  q.where.push_back({"parent=?", {parentId}});
  q.where.push_back({"active=1", {}});
  q.limit = 1000;
  for (auto& r : app.listPage(q).rows) {
    json v = *r;
    // Overwrites the named keys and keeps the rest, such as the size's own barcode. A null in the
    // request clears the field on the sizes as well.
    v.update(wide);
    app.putDoc("products", shop, v);
  }
}

// Item pictures: with a data file, each is a file in the folder beside it ("<data>.images/<shop>/");
// in memory, the data URL stays in its record.
bool safeName(const std::string& s) {
  // These names become parts of a file path. Dots and slashes are not allowed, so "../x" is
  // refused.
  return !s.empty() && s.size() <= 100 && std::all_of(s.begin(), s.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-'; });
}

std::filesystem::path imageFolder(App& app, const std::string& shop) {
  return std::filesystem::path(app.config().dataPath + ".images") / shop;
}

// Returns the record for the caller to store and writes the picture file itself. With no data
// path, or with an id that cannot be a file name, the data URL goes into the record instead. The
// url must have passed the prefix check of the PUT route, because the cuts below count on it.
json storeImage(App& app, const std::string& shop, const std::string& productId, const std::string& url) {
  json img = {{"id", "img_" + productId}, {"productId", productId}};
  if (app.config().dataPath.empty() || !safeName(shop) || !safeName(productId)) {
    img["imageDataUrl"] = url;
    return img;
  }
  // In "data:image/png;base64,..." the semicolon is at position 14, so 14 - 5 = 9 characters from
  // position 5 give "image/png".
  auto type = url.substr(5, url.find(';') - 5);  // image/jpeg, image/png or image/webp
  auto b64 = url.substr(url.find(',') + 1);
  std::string u;
  // The decoder takes the URL form of base64, so + and / are swapped for - and _ and the padding
  // is dropped.
  for (char ch : b64) if (ch != '=') u.push_back(ch == '+' ? '-' : ch == '/' ? '_' : ch);
  auto bytes = unbase64url(u);
  if (!bytes) throw ApiFail{422, "The picture data is not valid base64.", "IMAGE_FORMAT", {{"field", "imageDataUrl"}}};
  auto dir = imageFolder(app, shop);
  std::filesystem::create_directories(dir);
  // Cutting the six characters of "image/" leaves the extension, so product pr_12 with a PNG is
  // kept as "pr_12.png".
  auto name = productId + "." + type.substr(6);
  std::ofstream f(dir / name, std::ios::binary | std::ios::trunc);
  f.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  // A file that could not be opened shows up here too, because the stream stays in its failed
  // state.
  if (!f) throw ApiFail{500, "Could not keep the picture", "IMAGE_STORE"};
  img["file"] = name;
  img["type"] = type;
  return img;
}

// Reads both forms storeImage can produce: a data URL in the record is returned as it is,
// otherwise the URL is built again from the file. No value means there is no picture to show.
std::optional<std::string> imageUrlOf(App& app, const std::string& shop, const json& img) {
  if (img.contains("imageDataUrl") && img["imageDataUrl"].is_string()) return img["imageDataUrl"].get<std::string>();
  auto name = img.value("file", "");
  // The extension is cut off first because the check allows no dot: "pr_12.png" is tested as
  // "pr_12". A record without a file name ends here as well, since empty text fails the check.
  if (!safeName(name.substr(0, name.rfind('.')))) return std::nullopt;
  std::ifstream f(imageFolder(app, shop) / name, std::ios::binary);
  // A file that cannot be opened counts as no picture and not as an error, so a list of items
  // still loads.
  if (!f) return std::nullopt;
  std::stringstream ss;
  ss << f.rdbuf();
  auto b = base64url(ss.str());
  // Turns the URL form back into standard base64 and then pads it to a multiple of four, as a data
  // URL needs. Four bytes give six characters, so two "=" are added.
  for (auto& ch : b) ch = ch == '-' ? '+' : ch == '_' ? '/' : ch;
  while (b.size() % 4) b.push_back('=');
  return "data:" + img.value("type", "image/jpeg") + ";base64," + b;
}

void removeImage(App& app, const std::string& shop, const std::string& productId) {
  if (auto img = app.getShopDoc("images", shop, "img_" + productId); img && img->contains("file")) {
    // With an error code the removal does not throw, so a file that is already gone does not stop
    // the record from being deleted.
    std::error_code ec;
    std::filesystem::remove(imageFolder(app, shop) / img->value("file", ""), ec);
  }
  app.deleteDoc("images", shop, "img_" + productId);
}

// What sets one kind of record apart for registerFamily. The kind is both the path of the routes
// and the name of the collection in the store, and the boxes are the permissions the routes ask
// for. validate is a plain function pointer, so a lambda given here cannot capture anything.
struct Family {
  std::string kind, prefix, readBox, createBox, editBox, deleteBox, label;
  void (*validate)(json&);
};

// Goes through the shop's products and compares the exact text. The record itself is skipped, so a
// patch can keep its own barcode, and so are inactive items: deleting an item frees its barcode
// for another. A missing or empty barcode never clashes.
void checkBarcodeFree(App& app, const std::string& shop, const json& d) {
  if (!d.contains("barcode") || !d["barcode"].is_string() || d["barcode"].get<std::string>().empty()) return;
  for (auto& p : app.listDocs("products", shop))
    if (p["id"] != d["id"] && p.value("isActive", true) && p.value("barcode", json()) == d["barcode"])
      throw ApiFail{409, "Another item already has this barcode.", "BARCODE_TAKEN", {{"field", "barcode"}, {"productId", p["id"]}}};
}

// Adds the list, read, create, patch and delete routes of one kind. The handlers run after this
// function has returned, so each holds its own copy of the family. The filter adds the conditions
// that belong to that kind of list.
void registerFamily(App& app, const Family& f, std::function<void(App::ListQuery&, Ctx&)> filter) {
  std::string base = "/" + f.kind;
  app.route("GET", base, [f, filter](Ctx& c) {
    App::ListQuery q{f.kind};
    // Any other value, or none, adds no condition, so active and inactive records are both listed.
    auto active = c.query("isActive");
    if (active == "true") q.where.push_back({"active=1", {}});
    if (active == "false") q.where.push_back({"active=0", {}});
    filter(q, c);
    return listReply(c, q, 20, 100, f.kind == "contacts" ? partyRowShape(c) : nullptr);
  }, {true, f.readBox});

  app.route("GET", base + "/{id}", [f](Ctx& c) {
    auto d = c.app.getShopDoc(f.kind, c.shopId, c.params[0]);
    if (!d) throw ApiFail{404, f.label + " not found", "NOT_FOUND", {{"id", c.params[0]}}};
    return *d;
  }, {true, f.readBox});

  app.route("POST", base, [f](Ctx& c) {
    json d = mergeBody(json::object(), c.body);
    // The id is set before the checks because checkBarcodeFree compares it with the ids of the
    // other items. Nothing is stored until the checks have passed.
    d["id"] = newId(f.prefix);
    f.validate(d);
    if (f.kind == "products") checkBarcodeFree(c.app, c.shopId, d);
    c.app.putDoc(f.kind, c.shopId, d);
    // A new item gets its stock row at once, with nothing on hand. The row's id is "inv_" plus the
    // item's id, and the stock routes and the stockView filter find it by that rule, so both must
    // change together.
    if (f.kind == "products") {
      json inv = {{"id", "inv_" + d["id"].get<std::string>()}, {"productId", d["id"]}, {"quantityOnHand", "0"},
                  {"onHandMillis", 0}, {"reorderLevel", nullptr}};
      c.app.putDoc("inventory", c.shopId, inv);
    }
    c.status = 201;
    return d;
  }, {true, f.createBox});

  app.route("PATCH", base + "/{id}", [f](Ctx& c) {
    auto d = c.app.getShopDoc(f.kind, c.shopId, c.params[0]);
    if (!d) throw ApiFail{404, f.label + " not found", "NOT_FOUND", {{"id", c.params[0]}}};
    // The client sends back the updatedAt of the copy it edited. If the record has changed since,
    // the patch is refused and the reply carries the current record. Without the header the check
    // is skipped and the last write stands.
    auto baseV = c.header("X-Base-Version");
    if (!baseV.empty() && baseV != (*d)["updatedAt"].get<std::string>())
      throw ApiFail{409, "Someone changed this " + lower(f.label) + " after you opened it. Reload it and make your change again.",
                    "VERSION_CONFLICT", {{"currentVersion", (*d)["updatedAt"]}, {"current", *d}}};
    // The body is laid over the stored record before validation, so a patch may carry only the
    // fields that change.
    json n = mergeBody(*d, c.body);
    f.validate(n);
    if (f.kind == "products") checkBarcodeFree(c.app, c.shopId, n);
    c.app.putDoc(f.kind, c.shopId, n);
    // Runs after the main item is saved. It is given the request body and not the merged record;
    // with the merged record every shared field would be copied to the sizes.
    if (f.kind == "products" && c.body.value("applyToSizes", false) == true) copyToSizes(c.app, c.shopId, c.params[0], c.body);
    return n;
  }, {true, f.editBox});

  // The record is marked and written back, not taken out of the store. For an item, the stock row
  // and the picture stay as they are.
  app.route("DELETE", base + "/{id}", [f](Ctx& c) {
    auto d = c.app.getShopDoc(f.kind, c.shopId, c.params[0]);
    if (!d) throw ApiFail{404, f.label + " not found", "NOT_FOUND", {{"id", c.params[0]}}};
    (*d)["isActive"] = false;
    (*d)["deletedAt"] = c.app.nowIso();
    c.app.putDoc(f.kind, c.shopId, *d);
    return json{{"id", (*d)["id"]}, {"deleted", true}};
  }, {true, f.deleteBox});
}

}  // namespace

// Registers parties, items and services through registerFamily, each with its own validation and
// filters, and then adds the routes for pictures, stock, batches and godowns.
void registerCatalog(App& app) {
  auto searchIn = [](App::ListQuery& q, Ctx& c) {
    q.search(trimmed(c.query("search")));
  };
  registerFamily(app, {"contacts", "ct_", "contacts.read", "contacts.write", "contacts.edit", "contacts.delete", "Party", validateContact},
                 [searchIn](App::ListQuery& q, Ctx& c) {
                   // side is read first, and type serves as another name for it when side is not
                   // given.
                   auto side = c.query("side", c.query("type"));
                   if (!side.empty() && side != "CUSTOMER" && side != "VENDOR" && side != "BOTH")
                     throw ApiFail{400, "side must be CUSTOMER or VENDOR", "QUERY_VALUE", {{"field", "side"}}};
                   // A party of type BOTH turns up among the customers and among the vendors.
                   // Asking for BOTH itself adds no condition.
                   if (side == "CUSTOMER" || side == "VENDOR") q.where.push_back({"status=? OR status='BOTH'", {side}});
                   searchIn(q, c);
                   auto tag = c.query("tag");
                   // The tag is looked up with a separator on each side, so "vip" does not match a
                   // party tagged "vip-old". This holds only while the tags column is written with
                   // the same separators.
                   if (!tag.empty()) q.where.push_back({"instr(tags, ?) > 0", {"\x1f" + tag + "\x1f"}});
                   partyStandingFilter(q, c);
                 });
  registerFamily(app, {"products", "pr_", "catalog.read", "catalog.write", "catalog.write", "catalog.write", "Item", validateProduct},
                 [searchIn](App::ListQuery& q, Ctx& c) {
                   if (auto cat = c.query("categoryId"); !cat.empty()) q.where.push_back({"category=?", {cat}});
                   if (c.query("forSale") == "true") q.where.push_back({"hidden=0", {}});
                   if (auto v = c.query("variantsOf"); !v.empty()) q.where.push_back({"parent=?", {v}});
                   if (auto view = c.query("stockView"); !view.empty() && view != "all") {
                     if (view != "low" && view != "out" && view != "negative" && view != "near-expiry")
                       throw ApiFail{400, "stockView must be low, out, negative or near-expiry", "QUERY_VALUE", {{"field", "stockView"}}};
                     // The stock lives apart from the listing, so the matching ids are worked out here.
                     json ids = json::array();
                     // near-expiry is decided by an item's batches; the other three views are
                     // decided by its stock row, one item at a time.
                     if (view == "near-expiry")
                       for (auto& id : productsWithBatchesToActOn(c.app, c.shopId)) ids.push_back(id);
                     else for (auto& p : c.app.listDocs("products", c.shopId)) {
                       // An item may have no stock row, and stockStateOf is then given a null
                       // pointer.
                       auto inv = c.app.shopDocRef("inventory", c.shopId, "inv_" + p["id"].get<std::string>());
                       if (stockStateOf(inv.get()) == view) ids.push_back(p["id"]);
                     }
                     // The ids go in as one JSON array, so the query has a single parameter
                     // however many items match. An empty array matches no item, as it should when
                     // the view finds nothing.
                     q.where.push_back({"id IN (SELECT value FROM json_each(?))", {ids.dump()}});
                   }
                   searchIn(q, c);
                 });
  registerFamily(app, {"service-items", "sv_", "catalog.read", "catalog.write", "catalog.write", "catalog.write", "Service",
                       [](json& d) {
                         d["name"] = trimmed(needString(d, "name", 200));
                         optString(d, "sacCode", 8);
                         optInt(d, "sellingPricePaise");
                         optInt(d, "defaultGstRateBps");
                         if (!d.contains("isActive")) d["isActive"] = true;
                         if (!d.contains("isGstExempt")) d["isGstExempt"] = false;
                       }},
                 searchIn);

  // Item pictures: kept apart from the row; the row carries imageVersion so lists know when to fetch.
  app.route("PUT", "/products/{id}/image", [](Ctx& c) {
    auto p = c.app.getShopDoc("products", c.shopId, c.params[0]);
    if (!p) throw ApiFail{404, "Item not found", "NOT_FOUND", {{"id", c.params[0]}}};
    // null removes the picture.
    if (c.body.contains("imageDataUrl") && c.body["imageDataUrl"].is_null()) {
      // Removing the picture also raises imageVersion, so a client that holds the old picture
      // knows to ask again.
      removeImage(c.app, c.shopId, c.params[0]);
      (*p)["imageVersion"] = p->value("imageVersion", 0) + 1;
      c.app.putDoc("products", c.shopId, *p);
      return json{{"id", c.params[0]}, {"imageVersion", (*p)["imageVersion"]}};
    }
    auto url = needString(c.body, "imageDataUrl", 3 * 1024 * 1024);
    // rfind from position 0 tests how the text starts. storeImage cuts the type and the data out
    // by position and relies on this check.
    if (url.rfind("data:image/jpeg;base64,", 0) != 0 && url.rfind("data:image/png;base64,", 0) != 0 &&
        url.rfind("data:image/webp;base64,", 0) != 0)
      throw ApiFail{422, "The picture must be a JPEG, PNG or WebP data URL.", "IMAGE_FORMAT", {{"field", "imageDataUrl"}}};
    // The catalogue keeps pictures shrunk to 120 KB; the base64 text must be whole and clean.
    auto b64 = url.substr(url.find(',') + 1);
    // Counts at most two "=" at the end, the most base64 can have. "QUI=" has one.
    size_t pad = 0;
    while (pad < b64.size() && pad < 2 && b64[b64.size() - 1 - pad] == '=') ++pad;
    // The whole length must be a multiple of four, and everything before the counted padding must
    // be from the base64 alphabet. A third "=" is therefore refused.
    bool clean = !b64.empty() && b64.size() % 4 == 0 &&
                 std::all_of(b64.begin(), b64.end() - static_cast<long>(pad), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '+' || ch == '/'; });
    if (!clean) throw ApiFail{422, "The picture data is not valid base64.", "IMAGE_FORMAT", {{"field", "imageDataUrl"}}};
    // Four characters carry three bytes, less one for each "=", so the size is known without
    // decoding: "QUI=" is 4 / 4 * 3 - 1 = 2 bytes. The limit is 120 * 1024 = 122880 bytes, and a
    // picture of just that size is accepted.
    if (b64.size() / 4 * 3 - pad > 122880)
      throw ApiFail{413, "The picture is larger than 120 KB.", "IMAGE_TOO_LARGE", {{"field", "imageDataUrl"}, {"limitBytes", 122880}}};
    // The picture and its record are kept before imageVersion goes up, so a failure here does not
    // announce a picture that was not stored.
    json img = storeImage(c.app, c.shopId, c.params[0], url);
    c.app.putDoc("images", c.shopId, img);
    (*p)["imageVersion"] = p->value("imageVersion", 0) + 1;
    c.app.putDoc("products", c.shopId, *p);
    return json{{"id", c.params[0]}, {"imageVersion", (*p)["imageVersion"]}};
  }, {true, "catalog.write"});

  app.route("GET", "/products/{id}/image", [](Ctx& c) {
    // An item without a picture answers a null one; only an unknown item is not found.
    if (!c.app.shopDocRef("products", c.shopId, c.params[0])) throw ApiFail{404, "Item not found", "NOT_FOUND", {{"id", c.params[0]}}};
    auto img = c.app.getShopDoc("images", c.shopId, "img_" + c.params[0]);
    auto url = img ? imageUrlOf(c.app, c.shopId, *img) : std::nullopt;
    return json{{"imageUrl", url ? json(*url) : json(nullptr)}};
  }, {true, "catalog.read"});

  app.route("POST", "/products/thumbs", [](Ctx& c) {
    if (!c.body.contains("ids") || !c.body["ids"].is_array()) throw ApiFail{400, "ids must be a list", "FIELD_TYPE", {{"field", "ids"}}};
    if (c.body["ids"].size() > 60) throw ApiFail{400, "At most 60 ids at a time", "FIELD_VALUE", {{"field", "ids"}}};
    json out = json::array();
    // Ids that are not text and items without a picture are passed over, so the reply can be
    // shorter than the request. The caller has to match by id, not by position.
    for (auto& id : c.body["ids"]) {
      if (!id.is_string()) continue;
      if (auto img = c.app.getShopDoc("images", c.shopId, "img_" + id.get<std::string>()))
        if (auto url = imageUrlOf(c.app, c.shopId, *img)) out.push_back({{"id", id}, {"thumb", *url}});
    }
    return out;
  }, {true, "catalog.read"});

  app.route("GET", "/inventory-items", [](Ctx& c) {
    return listReply(c, App::ListQuery{"inventory"}, 100, 100, [](const json& r) {
      json o = r;
      // The number is for the server's own sums; clients get the quantity as text in
      // quantityOnHand.
      o.erase("onHandMillis");
      return o;
    });
  }, {true, "inventory.read"});

  app.route("GET", "/inventory-items/by-product/{id}", [](Ctx& c) {
    auto r = c.app.getShopDoc("inventory", c.shopId, "inv_" + c.params[0]);
    if (!r) throw ApiFail{404, "This item has no stock row yet", "NOT_FOUND"};
    r->erase("onHandMillis");
    return *r;
  }, {true, "inventory.read"});

  // Batches of an item, soonest to expire first (expired ones first of all); batches without an
  // expiry come last.
  app.route("GET", "/inventory/batches", [](Ctx& c) {
    // Without a productId the batches of all the shop's items are returned.
    auto pid = c.query("productId");
    std::vector<json> mine;
    for (auto& b : c.app.listDocs("batches", c.shopId))
      if (pid.empty() || b.value("productId", "") == pid) mine.push_back(b);
    // A null or missing expiry is read as empty text, which the sort below treats apart.
    auto expiry = [](const json& b) { return b.value("expDate", json()).is_string() ? b["expDate"].get<std::string>() : std::string(); };
    // Expiry dates are compared as text, which follows the calendar only when the year comes
    // first: "2026-03-31" is before "2026-11-30". When just one of the two is empty, the one with
    // a date goes first. Batches with equal dates keep the order they were read in.
    std::stable_sort(mine.begin(), mine.end(), [&](const json& a, const json& b) {
      auto ea = expiry(a), eb = expiry(b);
      if (ea.empty() != eb.empty()) return eb.empty();
      return ea < eb;
    });
    json items = json::array();
    for (auto& b : mine) items.push_back(b);
    return json{{"items", items}};
  }, {true, "inventory.read"});

  // Stock in / out: every line recorded, or none. Stock in of a batch item with a batch number
  // adds to that batch (a new one when the shop has none of that number).
  app.route("POST", "/inventory/stock-entries", [](Ctx& c) {
    auto dir = c.body.value("direction", "");
    if (dir != "IN" && dir != "OUT") throw ApiFail{400, "direction must be IN or OUT", "FIELD_VALUE", {{"field", "direction"}}};
    if (!c.body.contains("lines") || !c.body["lines"].is_array() || c.body["lines"].empty() || c.body["lines"].size() > 500)
      throw ApiFail{400, "lines must be a list of 1 to 500 items", "FIELD_TYPE", {{"field", "lines"}}};
    // One line worked out but not yet written: the stock row as it stands after the line, the
    // batch it adds to or null, and the change with its sign, negative for stock out.
    struct Move { json inv; json batch; int64_t delta; std::string pid; json serials; };
    std::vector<Move> moves;
    // This pass only checks and calculates. A bad line throws before anything is written, so the
    // good lines ahead of it are not recorded either.
    for (auto& l : c.body["lines"]) {
      if (!l.is_object() || !l.contains("productId") || !l["productId"].is_string())
        throw ApiFail{400, "Every line needs its item", "FIELD_TYPE", {{"field", "productId"}}};
      auto pid = l["productId"].get<std::string>();
      auto product = c.app.getShopDoc("products", c.shopId, pid);
      if (!product) throw ApiFail{422, "This item is not in the shop", "NOT_FOUND", {{"productId", pid}}};
      // The quantity must be sent as text: a JSON number is treated like a missing quantity and
      // refused, and so is zero.
      auto q = l.contains("quantity") && l["quantity"].is_string() ? bill::parseQtyMillis(l["quantity"]) : std::nullopt;
      if (!q || *q <= 0) throw ApiFail{400, "Quantity must be above 0", "FIELD_VALUE", {{"field", "quantity"}}};
      auto id = "inv_" + pid;
      auto row = c.app.getShopDoc("inventory", c.shopId, id);
      // An item without a stock row starts from zero here, and the row is created when the moves
      // are written.
      json inv = row ? *row : json{{"id", id}, {"productId", pid}, {"onHandMillis", 0}, {"reorderLevel", nullptr}};
      // An item can be on several lines, so the latest row worked out for it is used in place of
      // the stored one. With 10 on hand and two lines taking out 6 each, the first leaves 4 and
      // the second is refused, as 4 - 6 is below zero.
      for (auto& m : moves) if (m.inv["id"] == id) inv = m.inv;
      int64_t on = inv.value("onHandMillis", int64_t(0)) + (dir == "IN" ? *q : -*q);
      if (on < 0) throw ApiFail{422, "Not enough stock of " + product->value("name", pid) + " to take out", "STOCK_SHORT", {{"productId", pid}}};
      inv["onHandMillis"] = on;
      // The text and the number must always say the same quantity, so they are set together.
      inv["quantityOnHand"] = bill::qtyText(on);
      json batch = nullptr;
      auto no = l.value("batchNo", "");
      if (dir == "IN" && !no.empty()) {
        for (auto& b : c.app.listDocs("batches", c.shopId))
          if (b.value("productId", "") == pid && b.value("batchNo", "") == no) batch = b;
        if (batch.is_null()) batch = {{"id", newId("bt_")}, {"productId", pid}, {"batchNo", no}, {"quantityInStock", "0"}};
        auto have = bill::parseQtyMillis(batch.value("quantityInStock", "0")).value_or(0);
        batch["quantityInStock"] = bill::qtyText(have + *q);
        if (l.contains("expDate") && l["expDate"].is_string()) batch["expDate"] = l["expDate"];
        // A price that is missing, negative or not a whole number is ignored, and the batch keeps
        // the one it has.
        for (auto f : {"mrpPaise", "ptrPaise", "ptsPaise"})
          if (l.contains(f) && l[f].is_number_integer() && l[f].get<int64_t>() >= 0) batch[f] = l[f];
      }
      moves.push_back({inv, batch, dir == "IN" ? *q : -*q, pid, l.value("serials", json())});
    }
    auto godown = c.body.value("godownId", json()).is_string() ? c.body["godownId"].get<std::string>() : "";
    auto notes = optString(c.body, "notes", 200).value_or("");
    // The moves are written in the order of the lines. With 10 on hand and lines taking out 3 and
    // then 2, the log shows balances of 7 and 5, and the row written last leaves 5 in the store.
    for (auto& m : moves) {
      c.app.putDoc("inventory", c.shopId, m.inv);
      logStockMove(c.app, c.shopId, m.pid, dir == "IN" ? "STOCK_IN" : "STOCK_OUT", m.delta, m.inv["onHandMillis"].get<int64_t>(), notes, godown,
                   dir == "OUT" && c.body.value("reason", json()).is_string() ? c.body["reason"].get<std::string>() : "");
      keepSerials(c.app, c.shopId, m.pid, m.serials, dir == "IN");
      if (!m.batch.is_null()) c.app.putDoc("batches", c.shopId, m.batch);
    }
    c.status = 201;
    return json{{"lines", moves.size()}};
  }, {true, "inventory.write"});

  app.route("GET", "/godowns", [](Ctx& c) {
    json items = json::array();
    auto def = defaultGodownId(c.app, c.shopId);
    for (auto& g : c.app.listDocs("godowns", c.shopId)) {
      // Only active godowns are marked here, and the one whose id matches gets true.
      if (g.value("isActive", true)) g["isDefault"] = g["id"] == def;
      items.push_back(g);
    }
    return json{{"items", items}};
  }, {true, "inventory.read"});
}

}  // namespace dc
