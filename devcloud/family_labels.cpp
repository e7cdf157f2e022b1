// The shop's list of barcode labels waiting to be printed: added from the price check (and the
// shop's phones), read and marked printed by a counter, one entry removed at a time.
#include <algorithm>
#include <set>

#include "server.h"

namespace dc {

namespace {

constexpr int64_t MAX_LABELS_PER_ENTRY = 999;
constexpr size_t MAX_LINES = 200;

// The entry as a counter reads it: the item's name, codes and price as they are now.
json entryOut(App& app, const std::string& shop, const json& e) {
  json out = {{"id", e["id"]}, {"productId", e["productId"]}, {"qty", e["qty"]}, {"createdAt", e.value("createdAt", json())},
              {"name", e.value("name", json())}, {"barcode", nullptr}, {"sku", nullptr}, {"sellingPricePaise", nullptr}};
  if (auto p = app.shopDocRef("products", shop, e.value("productId", ""))) {
    out["name"] = p->value("name", json());
    for (const char* k : {"barcode", "sku", "sellingPricePaise"})
      if (p->contains(k)) out[k] = (*p)[k];
  }
  return out;
}

json waiting(App& app, const std::string& shop) {
  auto rows = app.listDocs("posLabels", shop);
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const json& e) { return e.value("printedAt", json()).is_string(); }), rows.end());
  std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
    return a.value("createdAt", "") < b.value("createdAt", "");
  });
  json items = json::array();
  for (auto& e : rows) items.push_back(entryOut(app, shop, e));
  return items;
}

}  // namespace

void registerLabels(App& app) {
  app.route("GET", "/pos/labels", [](Ctx& c) {
    return json{{"items", waiting(c.app, c.shopId)}};
  }, {true, "pos.read"});

  // One entry per line; a line whose item the cloud does not hold is skipped. The same clientId
  // sent again is the same entry, so a retried request adds nothing twice.
  app.route("POST", "/pos/labels", [](Ctx& c) {
    if (!c.body.contains("lines") || !c.body["lines"].is_array())
      throw ApiFail{400, "lines must be a list", "FIELD_TYPE", {{"field", "lines"}}};
    if (c.body["lines"].empty() || c.body["lines"].size() > MAX_LINES)
      throw ApiFail{400, "lines must hold 1 to 200 lines", "FIELD_VALUE", {{"field", "lines"}}};
    json added = json::array(), skipped = json::array();
    for (auto& line : c.body["lines"]) {
      if (!line.is_object()) throw ApiFail{400, "Each line must be an object", "FIELD_TYPE", {{"field", "lines"}}};
      auto productId = needString(line, "productId", 100);
      auto qty = needInt(line, "qty");
      if (qty < 1 || qty > MAX_LABELS_PER_ENTRY)
        throw ApiFail{400, "qty must be 1 to 999", "FIELD_VALUE", {{"field", "qty"}}};
      auto clientId = needString(line, "clientId", 100);
      auto product = c.app.shopDocRef("products", c.shopId, productId);
      if (!product || product->value("deletedAt", json()).is_string()) {
        skipped.push_back({{"productId", productId}, {"reason", "NOT_FOUND"}});
        continue;
      }
      auto id = "lb_" + hex(sha256(c.shopId + "\n" + clientId)).substr(0, 24);
      if (auto old = c.app.getShopDoc("posLabels", c.shopId, id)) { added.push_back(entryOut(c.app, c.shopId, *old)); continue; }
      json e = {{"id", id}, {"productId", productId}, {"qty", qty}, {"clientId", clientId}, {"name", product->value("name", json())},
                {"createdAt", c.app.nowIso()}, {"createdBy", c.userId}, {"printedAt", nullptr}};
      c.app.putDoc("posLabels", c.shopId, e);
      added.push_back(entryOut(c.app, c.shopId, e));
    }
    c.status = 201;
    return json{{"items", added}, {"skipped", skipped}};
  }, {true, "pos.read"});

  // Marks the given entries printed; ids not on the list are ignored. The reply is the list left.
  app.route("PATCH", "/pos/labels/printed", [](Ctx& c) {
    if (!c.body.contains("ids") || !c.body["ids"].is_array())
      throw ApiFail{400, "ids must be a list", "FIELD_TYPE", {{"field", "ids"}}};
    std::set<std::string> ids;
    for (auto& id : c.body["ids"]) {
      if (!id.is_string() || id.get<std::string>().size() > 100) throw ApiFail{400, "ids must be texts", "FIELD_TYPE", {{"field", "ids"}}};
      ids.insert(id.get<std::string>());
    }
    if (ids.size() > 1000) throw ApiFail{400, "At most 1000 ids at a time", "FIELD_VALUE", {{"field", "ids"}}};
    auto at = c.app.nowIso();
    for (auto& id : ids) {
      auto e = c.app.getShopDoc("posLabels", c.shopId, id);
      if (!e || e->value("printedAt", json()).is_string()) continue;
      (*e)["printedAt"] = at;
      (*e)["printedBy"] = c.userId;
      c.app.putDoc("posLabels", c.shopId, *e);
    }
    return json{{"items", waiting(c.app, c.shopId)}};
  }, {true, "pos.read"});

  app.route("DELETE", "/pos/labels/{id}", [](Ctx& c) {
    auto e = c.app.getShopDoc("posLabels", c.shopId, c.params[0]);
    if (!e || e->value("printedAt", json()).is_string()) throw ApiFail{404, "That label is no longer on the list", "NOT_FOUND"};
    c.app.deleteDoc("posLabels", c.shopId, c.params[0]);
    return json(nullptr);
  }, {true, "pos.read"});
}

}  // namespace dc
