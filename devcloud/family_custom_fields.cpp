// The shop's own fields on items and parties: at most ten of each, set by an owner or admin and
// carried to every computer by the sync stream "customFields" (a removed field goes as deleted).
#include "server.h"

namespace dc {

namespace {

const int MAX_PER_ENTITY = 10;

std::string fieldLabel(const json& body) {
  auto l = trimmed(needString(body, "label", 200));
  if (l.empty() || l.size() > 40) throw ApiFail{400, "A field name has 1 to 40 characters", "FIELD_VALUE", {{"field", "label"}}};
  return l;
}

std::string fieldType(const json& body, const std::string& was) {
  auto t = optString(body, "fieldType", 10).value_or(was);
  if (t != "TEXT" && t != "NUMBER" && t != "DATE")
    throw ApiFail{400, "fieldType must be TEXT, NUMBER or DATE", "FIELD_VALUE", {{"field", "fieldType"}}};
  return t;
}

std::optional<json> liveField(Ctx& c, const std::string& id) {
  auto d = c.app.getShopDoc("customFields", c.shopId, id);
  if (!d || !(*d).value("deletedAt", json()).is_null()) throw ApiFail{404, "Field not found", "NOT_FOUND", {{"id", id}}};
  return d;
}

void setSettings(json& d, const json& body) {
  if (auto p = optBool(body, "printOnBill")) d["printOnBill"] = *p;
  if (auto s = optInt(body, "sortOrder")) d["sortOrder"] = *s;
}

}  // namespace

void registerCustomFields(App& app) {
  app.route("POST", "/custom-fields", [](Ctx& c) {
    c.needRole({"owner", "admin"});
    auto entity = needString(c.body, "entity", 10);
    if (entity != "ITEM" && entity != "PARTY")
      throw ApiFail{400, "entity must be ITEM or PARTY", "FIELD_VALUE", {{"field", "entity"}}};
    int live = 0;
    for (auto& d : c.app.listDocs("customFields", c.shopId))
      if (d.value("deletedAt", json()).is_null() && d.value("entity", "") == entity) ++live;
    if (live >= MAX_PER_ENTITY)
      throw ApiFail{409, "A shop keeps at most 10 of its own fields here.", "CUSTOM_FIELD_LIMIT", {{"limit", MAX_PER_ENTITY}}};
    json d = {{"id", newId("cf_")}, {"entity", entity}, {"label", fieldLabel(c.body)}, {"fieldType", fieldType(c.body, "TEXT")},
              {"printOnBill", false}, {"sortOrder", live}, {"deletedAt", nullptr}};
    setSettings(d, c.body);
    c.app.putDoc("customFields", c.shopId, d);
    c.status = 201;
    return d;
  });

  app.route("PATCH", "/custom-fields/{id}", [](Ctx& c) {
    c.needRole({"owner", "admin"});
    auto d = liveField(c, c.params[0]);
    if (c.body.contains("label")) (*d)["label"] = fieldLabel(c.body);
    (*d)["fieldType"] = fieldType(c.body, (*d).value("fieldType", "TEXT"));
    setSettings(*d, c.body);
    c.app.putDoc("customFields", c.shopId, *d);
    return *d;
  });

  // Kept as deleted, so the next sync takes it off every computer; values on items stay as they are.
  app.route("DELETE", "/custom-fields/{id}", [](Ctx& c) {
    c.needRole({"owner", "admin"});
    auto d = liveField(c, c.params[0]);
    (*d)["deletedAt"] = c.app.nowIso();
    c.app.putDoc("customFields", c.shopId, *d);
    return json{{"id", c.params[0]}, {"deleted", true}};
  });
}

}  // namespace dc
