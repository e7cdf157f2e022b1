// The counter's endpoints: configuration, staff and the manager's PIN check, bills sent from a
// phone (held bills) and stores. Shifts are in family_shifts.cpp.
#include <algorithm>
#include <set>

#include "server.h"

namespace dc {

namespace {

std::string configId(const std::string& scope, const std::string& shop, const std::string& key) {
  return "pc_" + hex(sha256(scope + "\n" + shop + "\n" + key)).substr(0, 24);
}

std::map<std::string, std::pair<int, int64_t>> pinTries;  // staff id -> (wrong tries, locked until); under app.mu()

json publicStaff(const json& s, bool withPin) {
  json o = s;
  o.erase("tenantId");
  // Without the hash, the counter still knows the person has a PIN: it stays locked and asks the cloud.
  o["pinSet"] = s.contains("pin") && s["pin"].is_object();
  if (!withPin) o["pin"] = nullptr;
  else if (o["pin"].is_object()) o["pin"].erase("proofKey");  // the cloud's own half: it checks offline approvals
  return o;
}

// The PIN hashes serve the offline unlock of a counter, and a short PIN falls to its hash on any
// computer: they go only to a counter computer registered and active in this shop by a member who
// runs the shop (owner, admin or manager), never to one any member registered for themselves.
bool registeredCounter(Ctx& c) {
  if (c.deviceId.empty()) return false;
  auto d = c.app.getShopDoc("devices", c.shopId, deviceDocId(c.shopId, c.deviceId));
  if (!d || d->value("status", "") != "active" || !(*d)["userId"].is_string()) return false;
  auto role = c.app.roleOf((*d)["userId"].get<std::string>(), c.shopId);
  return role == "owner" || role == "admin" || role == "manager";
}

// What an approval given offline signs with the manager's PIN: only the PIN derives the key.
std::string approvalProofText(const std::string& id, const std::string& at, const std::string& action, const std::string& staffId,
                              const json& target, const json& amount) {
  return id + "\n" + at + "\n" + action + "\n" + staffId + "\n" + (target.is_string() ? target.get<std::string>() : "") + "\n" +
         (amount.is_number_integer() ? std::to_string(amount.get<int64_t>()) : "");
}

// The record and amount an approval is for, as a write will name them.
void bindApproval(Ctx& c, json& ap) {
  auto target = optString(c.body, "targetId", 100);
  ap["targetId"] = target ? json(*target) : json(nullptr);
  auto amount = optInt(c.body, "amountPaise");
  if (amount && *amount <= 0) throw ApiFail{400, "amountPaise must be above 0", "FIELD_VALUE", {{"field", "amountPaise"}}};
  ap["amountPaise"] = amount ? json(*amount) : json(nullptr);
}

}  // namespace

json pinHashOf(const std::string& pin, const std::string& salt) {
  // One derivation of 64 bytes: the first half is the verifier counters get, the second the key an
  // approval given offline is signed with, which never leaves the cloud.
  auto bits = pbkdf2Sha256(pin, salt, PIN_ITERATIONS, 64);
  return {{"algo", "pbkdf2-sha256"}, {"salt", hex(salt)}, {"iterations", PIN_ITERATIONS},
          {"hash", hex(bits.substr(0, 32))}, {"proofKey", hex(bits.substr(32))}};
}

void registerPos(App& app) {
  // Tests stand in for the paired phone: it sends a bill to a shift.
  app.extraControl = [&app](const json& b) -> json {
    if (b.value("action", "") != "phoneBill") throw ApiFail{400, "Unknown control action", "UNKNOWN_ACTION"};
    auto shop = b.value("shopId", "");
    if (!app.getDoc("businesses", shop)) throw ApiFail{404, "No such shop", "NOT_FOUND"};
    if (!b.contains("sessionId") || !b["sessionId"].is_string()) throw ApiFail{400, "sessionId is required", "FIELD_REQUIRED"};
    if (!b.contains("lines") || !b["lines"].is_array()) throw ApiFail{400, "lines must be a list", "FIELD_TYPE"};
    json bill = {{"id", newId("hb_")}, {"createdAt", app.nowIso()}, {"sessionId", b["sessionId"]}, {"label", b.value("label", json())},
                 {"customerName", b.value("customerName", json())}, {"contactId", b.value("contactId", json())}, {"lines", b["lines"]}};
    app.putDoc("heldBills", shop, bill);
    return bill;
  };
  app.route("GET", "/pos/config", [](Ctx& c) {
    auto store = c.query("storeId"), device = c.query("deviceId");
    std::optional<json> d;
    std::string scope;
    if (!device.empty() && (d = c.app.getShopDoc("posConfig", c.shopId, configId("device", c.shopId, device)))) scope = "device";
    else if (!store.empty() && (d = c.app.getShopDoc("posConfig", c.shopId, configId("store", c.shopId, store)))) scope = "store";
    else if ((d = c.app.getShopDoc("posConfig", c.shopId, configId("shop", c.shopId, "")))) scope = "default";
    // A shop without counter settings has none to give: the counter keeps its trade's defaults.
    if (!d) return json{{"config", nullptr}, {"version", 0}, {"scope", "default"}};
    return json{{"config", (*d)["config"]}, {"version", (*d)["version"]}, {"scope", scope}};
  }, {true, "pos.read"});

  app.route("PUT", "/pos/config", [](Ctx& c) {
    c.needRole({"owner", "admin"});
    if (!c.body.contains("config") || !c.body["config"].is_object())
      throw ApiFail{400, "config must be an object", "FIELD_TYPE", {{"field", "config"}}};
    auto scope = optString(c.body, "scope", 10).value_or("default");
    std::string key;
    if (scope == "device") key = needString(c.body, "deviceId", 100);
    else if (scope == "store") key = needString(c.body, "storeId", 100);
    else if (scope != "default") throw ApiFail{400, "scope must be device, store or default", "FIELD_VALUE", {{"field", "scope"}}};
    auto id = configId(scope == "default" ? "shop" : scope, c.shopId, key);
    auto old = c.app.getShopDoc("posConfig", c.shopId, id);
    json d = {{"id", id}, {"config", c.body["config"]}, {"version", old ? old->value("version", 0) + 1 : 1}, {"scope", scope}};
    c.app.putDoc("posConfig", c.shopId, d);
    return json{{"config", d["config"]}, {"version", d["version"]}, {"scope", scope}};
  }, {true, "pos.read"});

  app.route("DELETE", "/pos/config", [](Ctx& c) {
    c.needRole({"owner", "admin"});
    auto store = c.query("storeId"), device = c.query("deviceId");
    auto id = !device.empty() ? configId("device", c.shopId, device) : !store.empty() ? configId("store", c.shopId, store) : configId("shop", c.shopId, "");
    c.app.deleteDoc("posConfig", c.shopId, id);
    return json(nullptr);
  }, {true, "pos.read"});

  app.route("GET", "/pos/staff", [](Ctx& c) {
    json out = json::array();
    bool withPin = registeredCounter(c);
    for (auto& s : c.app.listDocs("posStaff", c.shopId)) out.push_back(publicStaff(s, withPin));
    return out;
  }, {true, "pos.read"});

  auto staffFields = [](Ctx& c, json& s) {
    if (c.body.contains("name")) s["name"] = trimmed(needString(c.body, "name", 80));
    if (c.body.contains("posRole")) {
      auto r = needString(c.body, "posRole", 20);
      if (r != "admin" && r != "manager" && r != "cashier" && r != "floor")
        throw ApiFail{400, "posRole must be admin, manager, cashier or floor", "FIELD_VALUE", {{"field", "posRole"}}};
      s["posRole"] = r;
    }
    if (c.body.contains("isActive")) s["isActive"] = *optBool(c.body, "isActive");
    if (c.body.contains("pin")) {
      auto pin = needString(c.body, "pin", 10);
      if (pin.size() < 4 || pin.size() > 6 || pin.find_first_not_of("0123456789") != std::string::npos)
        throw ApiFail{400, "A PIN has 4 to 6 digits", "PIN_SHAPE", {{"field", "pin"}}};
      s["pin"] = pinHashOf(pin, randomBytes(16));
    }
  };

  app.route("POST", "/pos/staff", [staffFields](Ctx& c) {
    c.needRole({"owner", "admin"});
    json s = {{"id", newId("st_")}, {"isActive", true}, {"posRole", "cashier"}, {"pin", nullptr}};
    needString(c.body, "name", 80);
    staffFields(c, s);
    c.app.putDoc("posStaff", c.shopId, s);
    c.status = 201;
    return publicStaff(s, false);
  }, {true, "pos.read"});

  app.route("PATCH", "/pos/staff/{id}", [staffFields](Ctx& c) {
    c.needRole({"owner", "admin"});
    auto s = c.app.getShopDoc("posStaff", c.shopId, c.params[0]);
    if (!s) throw ApiFail{404, "No such staff member", "NOT_FOUND"};
    staffFields(c, *s);
    c.app.putDoc("posStaff", c.shopId, *s);
    return publicStaff(*s, false);
  }, {true, "pos.read"});

  // The PIN is never written to the log or stored; an approval it gives is recorded.
  app.route("POST", "/pos/staff/{id}/verify", [](Ctx& c) {
    auto s = c.app.getShopDoc("posStaff", c.shopId, c.params[0]);
    if (!s || !s->value("isActive", true)) throw ApiFail{404, "No such staff member", "NOT_FOUND"};
    auto pin = needString(c.body, "pin", 10);
    // Without an action the check asks for any approval a manager can give; "unlock" is the
    // person's own unlock of the counter, which every role may do.
    auto action = optString(c.body, "action", 40).value_or("void");
    if (action != "unlock" && !isCounterAction(action))
      throw ApiFail{400, "Unknown counter action", "FIELD_VALUE", {{"field", "action"}}};
    auto& t = pinTries[c.params[0]];
    int64_t now = c.app.nowSec();
    if (t.second > now)
      throw ApiFail{429, "Too many wrong PINs. Try again in " + std::to_string(t.second - now) + " seconds.", "PIN_LOCKED",
                    {{"retryAfterSeconds", t.second - now}}};
    const json& h = (*s)["pin"];
    bool ok = false;
    if (h.is_object() && pin.size() >= 4 && pin.size() <= 6 && pin.find_first_not_of("0123456789") == std::string::npos) {
      auto salt = unhex(h.value("salt", "")), want = unhex(h.value("hash", ""));
      int iterations = h.value("iterations", 0);
      if (salt && want && !want->empty() && iterations > 0) ok = sameBytes(pbkdf2Sha256(pin, *salt, iterations, want->size()), *want);
    }
    if (!ok) {
      if (++t.first >= 5) {
        t = {0, now + 60};
        throw ApiFail{429, "Too many wrong PINs. Try again in 60 seconds.", "PIN_LOCKED", {{"retryAfterSeconds", 60}}};
      }
      throw ApiFail{400, "That PIN is not right.", "PIN_WRONG", {{"triesLeft", 5 - t.first}}};
    }
    t = {0, 0};
    json out = {{"approved", true}, {"staffId", (*s)["id"]}, {"name", (*s)["name"]}, {"posRole", (*s)["posRole"]}, {"action", action}};
    if (action == "unlock") return out;
    if (!counterApprover(s->value("posRole", ""), action))
      throw ApiFail{403, "This staff member cannot approve that.", "NOT_AN_APPROVER", {{"posRole", s->value("posRole", json())}}};
    json ap = {{"id", newId("ap_")}, {"action", action}, {"staffId", (*s)["id"]}, {"by", (*s)["name"]},
               {"askedStaffId", c.body.value("askedStaffId", json())}, {"at", c.app.nowIso()}, {"via", "online"},
               {"deviceId", c.deviceId}};
    if (!ap["askedStaffId"].is_string()) ap["askedStaffId"] = nullptr;
    bindApproval(c, ap);
    c.app.putDoc("posApprovals", c.shopId, ap);
    out["approvalId"] = ap["id"];
    return out;
  }, {true, "pos.read"});

  // An approval given on a counter while it was offline, checked there against the kept hash,
  // sent later with the sync. The same record sent twice is recorded once.
  app.route("POST", "/pos/approvals", [](Ctx& c) {
    auto localId = needString(c.body, "id", 100);
    auto action = needString(c.body, "action", 40);
    if (!isCounterAction(action)) throw ApiFail{400, "Unknown counter action", "FIELD_VALUE", {{"field", "action"}}};
    auto id = "ap_" + hex(sha256(c.shopId + "\n" + localId)).substr(0, 24);
    if (auto old = c.app.getShopDoc("posApprovals", c.shopId, id)) return *old;
    auto s = c.app.getShopDoc("posStaff", c.shopId, needString(c.body, "staffId", 100));
    if (!s || !s->value("isActive", true)) throw ApiFail{404, "No such staff member", "NOT_FOUND"};
    if (!counterApprover(s->value("posRole", ""), action))
      throw ApiFail{403, "This staff member cannot approve that.", "NOT_AN_APPROVER", {{"posRole", s->value("posRole", json())}}};
    auto at = needString(c.body, "at", 40);
    if (istDayOf(at).empty()) throw ApiFail{400, "at must be an ISO moment", "FIELD_VALUE", {{"field", "at"}}};
    json ap = {{"id", id}, {"localId", localId}, {"action", action}, {"staffId", (*s)["id"]}, {"by", (*s)["name"]},
               {"askedStaffId", nullptr}, {"at", at}, {"via", "offline"}, {"deviceId", c.deviceId}, {"recordedAt", c.app.nowIso()}};
    if (auto asked = optString(c.body, "askedStaffId", 100)) ap["askedStaffId"] = *asked;
    bindApproval(c, ap);
    // Only someone who typed the manager's PIN can sign the record; a name in a body proves nothing.
    auto proof = unhex(optString(c.body, "proof", 64).value_or(""));
    auto key = unhex((*s)["pin"].is_object() ? (*s)["pin"].value("proofKey", "") : "");
    if (!proof || !key || key->empty() ||
        !sameBytes(hmacSha256(*key, approvalProofText(localId, at, action, (*s)["id"].get<std::string>(), ap["targetId"], ap["amountPaise"])), *proof))
      throw ApiFail{403, "This approval does not carry the manager's PIN.", "APPROVAL_PROOF"};
    c.app.putDoc("posApprovals", c.shopId, ap);
    c.status = 201;
    return ap;
  }, {true, "pos.read"});

  app.route("GET", "/pos/approvals", [](Ctx& c) {
    c.needRole({"owner", "admin"});
    json out = json::array();
    for (auto& a : c.app.listDocs("posApprovals", c.shopId)) { a.erase("tenantId"); out.push_back(a); }
    return json{{"approvals", out}};
  }, {true, "pos.read"});

  app.route("GET", "/pos/held-bills", [](Ctx& c) {
    auto sid = c.query("sessionId");
    if (sid.empty()) throw ApiFail{400, "sessionId is required", "QUERY_VALUE", {{"field", "sessionId"}}};
    auto limitText = c.query("limit", "50");
    int limit = limitText.find_first_not_of("0123456789") == std::string::npos && !limitText.empty() && limitText.size() < 4 ? std::stoi(limitText) : 50;
    json out = json::array();
    App::ListQuery q{"heldBills", c.shopId};
    q.where = {{"person=?", {sid}}, {"hidden=0", {}}};
    q.limit = limit;
    for (auto& b : c.app.listPage(q).rows) out.push_back(*b);
    return json{{"heldBills", out}};
  }, {true, "pos.read"});

  app.route("POST", "/pos/held-bills/{id}/recall", [](Ctx& c) {
    needCounterRole(c, "holdBill");
    auto b = c.app.getShopDoc("heldBills", c.shopId, c.params[0]);
    if (!b) throw ApiFail{404, "That bill is no longer waiting", "NOT_FOUND"};
    auto shift = c.app.getShopDoc("counterSessions", c.shopId, b->value("sessionId", ""));
    if (!shift || shift->value("status", "") != "OPEN") throw ApiFail{409, "The shift this bill was sent to is closed.", "SHIFT_CLOSED"};
    auto sid = optString(c.body, "sessionId", 100);
    if (sid && b->value("sessionId", "") != *sid) throw ApiFail{409, "This bill was sent to another shift.", "WRONG_SHIFT"};
    if (b->value("recalledAt", json()).is_string()) throw ApiFail{409, "Another counter already took this bill.", "ALREADY_RECALLED"};
    (*b)["recalledAt"] = c.app.nowIso();
    (*b)["recalledBy"] = c.userId;
    (*b)["recalledByDevice"] = c.deviceId;
    c.app.putDoc("heldBills", c.shopId, *b);
    return *b;
  }, {true, "pos.read"});

  app.route("GET", "/stores", [](Ctx& c) {
    return listReply(c, App::ListQuery{"stores"}, 100, 100);
  }, {true, "pos.read"});
}

}  // namespace dc
