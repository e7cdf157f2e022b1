// What the party card reads beside the statement: party groups and their members, a party's
// consent to reminders per channel, its sale and payment alerts, the GST filing check (never
// connected here: the stand-in holds no filing key) and the party's own TCS rate.
#include <algorithm>
#include <unordered_map>

#include "server.h"

namespace dc {

namespace {

// The channels a consent can be kept for. Each name is also the key inside the consent document,
// and the order here is the order of the rows consentsOf returns.
const std::vector<std::string> CHANNELS = {"whatsapp", "sms", "email"};

// Returns a copy, so a change to it lasts only after putDoc. Several routes call it just for the
// 404 and drop the result.
json contactOr404(Ctx& c, const std::string& id) {
  auto p = c.app.getShopDoc("contacts", c.shopId, id);
  if (!p) throw ApiFail{404, "Party not found", "NOT_FOUND", {{"id", id}}};
  return *p;
}

// A group is deleted by stamping deletedAt, so the document can still be found; the mere presence
// of that key makes it count as gone.
json groupOr404(Ctx& c, const std::string& id) {
  auto g = c.app.getShopDoc("contactGroups", c.shopId, id);
  if (!g || g->contains("deletedAt")) throw ApiFail{404, "Group not found", "NOT_FOUND", {{"id", id}}};
  return *g;
}

// Groups without the deletedAt stamp, sorted by name. The order is by bytes, so upper case comes
// before lower: "Zeta" stands ahead of "apple".
std::vector<json> liveGroups(Ctx& c) {
  auto all = c.app.listDocs("contactGroups", c.shopId);
  all.erase(std::remove_if(all.begin(), all.end(), [](const json& g) { return g.contains("deletedAt"); }), all.end());
  std::stable_sort(all.begin(), all.end(), [](const json& a, const json& b) { return a.value("name", "") < b.value("name", ""); });
  return all;
}

json groupRow(const json& g) {
  return {{"id", g["id"]}, {"name", g["name"]}, {"description", g.value("description", json())}, {"memberCount", g.value("memberIds", json::array()).size()}};
}

// Gives one row per channel, whether or not the party has been asked. A kept row replaces the
// "unknown" one whole, so it also brings the source and legal basis stored with it.
json consentsOf(Ctx& c, const std::string& contactId) {
  auto kept = c.app.getShopDoc("notificationConsents", c.shopId, "nc_" + contactId);
  json out = json::array();
  for (auto& ch : CHANNELS) {
    json row = {{"channel", ch}, {"status", "unknown"}, {"suppressionReason", nullptr}, {"updatedAt", nullptr}};
    if (kept && kept->contains(ch)) row = (*kept)[ch];
    out.push_back(row);
  }
  return out;
}

// How each party with money on the books stands: open bills' balances plus the unpaid opening
// balance, whether a bill is past its due day, and whether it was ever billed. Worked once per ask.
struct Books {
  int64_t outstandingPaise = 0;
  // billed stays true once a bill is paid in full, which is what keeps such a party ACTIVE and not
  // NEW.
  bool billed = false, overdue = false;
};

// What payments that are not cancelled set against each party's opening balance.
std::unordered_map<std::string, int64_t> openingPaidOf(Ctx& c) {
  // Keyed by contact id. Only allocations marked openingBalance are added up, so money set against
  // bills is not counted here. Leaving out cancelled payments makes the opening balance due again.
  std::unordered_map<std::string, int64_t> paid;
  for (auto& p : c.app.listDocs("payments", c.shopId)) {
    if (p.value("status", "") == "CANCELLED" || !p.value("contactId", json()).is_string()) continue;
    for (auto& a : p.value("allocations", json::array()))
      if (a.value("openingBalance", false)) paid[p["contactId"].get<std::string>()] += a.value("amountPaise", int64_t(0));
  }
  return paid;
}

// An opening balance of 10000 with 4000 paid leaves 6000; with 12000 paid it leaves 0, not a
// negative. An opening balance of zero or less counts as nothing owed.
int64_t openingLeft(const json& contact, const std::unordered_map<std::string, int64_t>& paid) {
  int64_t opening = contact.value("openingBalancePaise", int64_t(0));
  if (opening <= 0 || !contact.value("id", json()).is_string()) return 0;
  auto it = paid.find(contact["id"].get<std::string>());
  return std::max<int64_t>(0, opening - (it == paid.end() ? 0 : it->second));
}

// A party with no issued bill and no opening balance left gets no entry, and callers read a
// missing entry as NEW. Without withOpenings the contacts and payments are not read.
std::unordered_map<std::string, Books> booksOf(Ctx& c, bool withOpenings) {
  std::unordered_map<std::string, Books> out;
  auto today = c.app.todayIst();
  for (auto& f : issuedBillFigures(c.app, c.shopId)) {
    if (!f.hasContact) continue;
    auto& b = out[f.contactId];
    b.billed = true;
    b.outstandingPaise += f.duePaise;
    // A bill due today is not overdue yet, and one that is paid or has no due day does not count
    // either.
    if (f.duePaise > 0 && !f.dueDay.empty() && f.dueDay < today) b.overdue = true;
  }
  if (!withOpenings) return out;
  auto paid = openingPaidOf(c);
  for (auto& ct : c.app.listDocs("contacts", c.shopId)) {
    int64_t left = openingLeft(ct, paid);
    // The test comes before out[...] because indexing creates the entry, which would give every
    // contact a place in the books.
    if (left > 0) out[ct["id"].get<std::string>()].outstandingPaise += left;
  }
  return out;
}

// Overdue: a bill is past its due day with money left on it. Active: billed, or owing an opening
// balance, and nothing overdue. New: neither yet.
std::string standingOf(const Books* b) {
  // Null stands for a party with no books. Overdue is tested first, as an overdue party is billed
  // as well and would otherwise come out ACTIVE.
  if (!b) return "NEW";
  if (b->overdue) return "OVERDUE";
  return b->billed || b->outstandingPaise > 0 ? "ACTIVE" : "NEW";
}

}  // namespace

void registerPartyStanding(App& app) {
  app.route("GET", "/contact-groups", [](Ctx& c) {
    json items = json::array();
    for (auto& g : liveGroups(c)) items.push_back(groupRow(g));
    return json{{"items", items}};
  }, {true, "contacts.read"});

  app.route("POST", "/contact-groups", [](Ctx& c) {
    auto name = trimmed(needString(c.body, "name", 100));
    if (name.empty()) throw ApiFail{400, "A group needs a name", "FIELD_REQUIRED", {{"field", "name"}}};
    // Only live groups are searched, so the name of a deleted group can be used again. The
    // comparison is exact, so "Retail" and "retail" are two names.
    for (auto& g : liveGroups(c))
      if (g.value("name", "") == name) throw ApiFail{409, "A group with this name already exists.", "GROUP_EXISTS", {{"id", g["id"]}}};
    json g = {{"id", newId("cg_")}, {"name", name}, {"memberIds", json::array()}};
    // A blank description is not stored at all, and groupRow then shows it as null.
    if (auto d = optString(c.body, "description", 300); d && !trimmed(*d).empty()) g["description"] = trimmed(*d);
    c.app.putDoc("contactGroups", c.shopId, g);
    c.status = 201;
    return groupRow(g);
  }, {true, "contacts.write"});

  app.route("DELETE", "/contact-groups/{id}", [](Ctx& c) {
    auto g = groupOr404(c, c.params[0]);
    // The group is marked and put back, not removed. liveGroups and groupOr404 both look for this
    // stamp.
    g["deletedAt"] = c.app.nowIso();
    c.app.putDoc("contactGroups", c.shopId, g);
    return json{{"id", g["id"]}, {"deleted", true}};
  }, {true, "contacts.write"});

  app.route("GET", "/contact-groups/{id}/members", [](Ctx& c) {
    auto g = groupOr404(c, c.params[0]);
    json items = json::array();
    // An id whose contact can no longer be found is skipped, so one lost party does not fail the
    // list.
    for (auto& id : g.value("memberIds", json::array()))
      if (auto p = c.app.getShopDoc("contacts", c.shopId, id))
        items.push_back({{"id", id}, {"displayName", p->value("displayName", "")}, {"phone", p->value("phone", json())}, {"email", p->value("email", json())}});
    return json{{"items", items}};
  }, {true, "contacts.read"});

  app.route("POST", "/contact-groups/{id}/members", [](Ctx& c) {
    auto g = groupOr404(c, c.params[0]);
    // The limit of 100 is for one request, not for the size of the group.
    if (!c.body.contains("contactIds") || !c.body["contactIds"].is_array() || c.body["contactIds"].empty() || c.body["contactIds"].size() > 100)
      throw ApiFail{400, "contactIds must be a list of 1 to 100 ids", "FIELD_TYPE", {{"field", "contactIds"}}};
    auto members = g.value("memberIds", json::array());
    // Members are gathered in a local list and saved after the loop, so one unknown id refuses the
    // whole request and none of it is kept.
    for (auto& id : c.body["contactIds"]) {
      if (!id.is_string() || !c.app.getShopDoc("contacts", c.shopId, id.get<std::string>()))
        throw ApiFail{422, "A party named here is not in the shop.", "CONTACT_UNKNOWN", {{"field", "contactIds"}}};
      // A party already in the group, or named twice in the request, is added once.
      if (std::find(members.begin(), members.end(), id) == members.end()) members.push_back(id);
    }
    g["memberIds"] = members;
    c.app.putDoc("contactGroups", c.shopId, g);
    return groupRow(g);
  }, {true, "contacts.write"});

  app.route("DELETE", "/contact-groups/{id}/members/{id}", [](Ctx& c) {
    auto g = groupOr404(c, c.params[0]);
    auto members = g.value("memberIds", json::array());
    // The first path id is the group and the second the party. Removing a party that is not a
    // member changes nothing and is no error.
    members.erase(std::remove(members.begin(), members.end(), json(c.params[1])), members.end());
    g["memberIds"] = members;
    c.app.putDoc("contactGroups", c.shopId, g);
    return groupRow(g);
  }, {true, "contacts.write"});

  app.route("GET", "/contacts/{id}/groups", [](Ctx& c) {
    auto party = contactOr404(c, c.params[0]);
    json out = json::array();
    for (auto& g : liveGroups(c)) {
      auto m = g.value("memberIds", json::array());
      if (std::find(m.begin(), m.end(), party["id"]) != m.end()) out.push_back({{"id", g["id"]}, {"name", g["name"]}});
    }
    return out;
  }, {true, "contacts.read"});

  app.route("GET", "/notification-consents/contacts/{id}", [](Ctx& c) {
    contactOr404(c, c.params[0]);
    return consentsOf(c, c.params[0]);
  }, {true, "contacts.read"});

  // Agreeing needs a legal basis; each change keeps where it came from.
  app.route("PUT", "/notification-consents/contacts/{id}", [](Ctx& c) {
    contactOr404(c, c.params[0]);
    auto channel = needString(c.body, "channel", 20), status = needString(c.body, "status", 20), source = needString(c.body, "source", 40);
    if (std::find(CHANNELS.begin(), CHANNELS.end(), channel) == CHANNELS.end())
      throw ApiFail{400, "channel must be whatsapp, sms or email", "FIELD_VALUE", {{"field", "channel"}}};
    if (status != "granted" && status != "opted_out" && status != "unknown")
      throw ApiFail{400, "status must be granted, opted_out or unknown", "FIELD_VALUE", {{"field", "status"}}};
    auto basis = optString(c.body, "legalBasis", 40);
    // Asked for only when status is "granted"; opting out goes through without one.
    if (status == "granted" && !basis) throw ApiFail{400, "Agreeing needs a legal basis", "FIELD_REQUIRED", {{"field", "legalBasis"}}};
    std::string id = "nc_" + c.params[0];
    // Starts from the kept document so that the other channels' consents survive; only the channel
    // named in the request is replaced below.
    json kept = c.app.getShopDoc("notificationConsents", c.shopId, id).value_or(json{{"id", id}});
    kept[channel] = {{"channel", channel}, {"status", status}, {"suppressionReason", status == "opted_out" ? json("opted_out") : json(nullptr)},
                     {"source", source}, {"legalBasis", basis ? json(*basis) : json(nullptr)}, {"updatedAt", c.app.nowIso()}};
    c.app.putDoc("notificationConsents", c.shopId, kept);
    return consentsOf(c, c.params[0]);
  }, {true, "contacts.write"});

  app.route("GET", "/messaging/parties/{id}", [](Ctx& c) {
    contactOr404(c, c.params[0]);
    // A party with nothing stored has its alerts off.
    auto kept = c.app.getShopDoc("partyAlerts", c.shopId, "pa_" + c.params[0]);
    return json{{"transactionAlerts", kept ? kept->value("transactionAlerts", false) : false}};
  }, {true, "contacts.read"});

  app.route("PUT", "/messaging/parties/{id}", [](Ctx& c) {
    contactOr404(c, c.params[0]);
    if (!c.body.contains("transactionAlerts") || !c.body["transactionAlerts"].is_boolean())
      throw ApiFail{400, "transactionAlerts must be true or false", "FIELD_TYPE", {{"field", "transactionAlerts"}}};
    json d = {{"id", "pa_" + c.params[0]}, {"transactionAlerts", c.body["transactionAlerts"]}};
    c.app.putDoc("partyAlerts", c.shopId, d);
    return json{{"transactionAlerts", d["transactionAlerts"]}};
  }, {true, "contacts.write"});

  app.route("GET", "/gst-compliance/filing-status/{id}", [](Ctx& c) {
    // The party is looked up only so that an unknown id gets a 404; the answer is the same for
    // every party that exists.
    contactOr404(c, c.params[0]);
    return json{{"connected", false}, {"message", nullptr}, {"badge", nullptr}, {"lastFiled", nullptr}};
  }, {true, "gst.read"});

  // A party's own TCS rate in basis points, at most 10%; null goes back to the shop's rate.
  app.route("PUT", "/gst-compliance/tcs/party/{id}", [](Ctx& c) {
    auto party = contactOr404(c, c.params[0]);
    // A missing rateBps is refused because null has a meaning of its own, and a forgotten field
    // must not clear the party's rate.
    if (!c.body.contains("rateBps")) throw ApiFail{400, "rateBps is required (null for the shop's rate)", "FIELD_REQUIRED", {{"field", "rateBps"}}};
    auto& r = c.body["rateBps"];
    // The type is tested before get so that text is refused with this message and not by a json
    // exception. 250 means 2.5%, and 1000 is the top.
    if (!r.is_null() && (!r.is_number_integer() || r.get<int64_t>() < 0 || r.get<int64_t>() > 1000))
      throw ApiFail{400, "rateBps must be 0 to 1000 or null", "FIELD_VALUE", {{"field", "rateBps"}}};
    party["tcsRateBps"] = r;
    // The section is written along with the rate, so leaving it out sets it to null.
    party["tcsSection"] = c.body.value("section", json());
    c.app.putDoc("contacts", c.shopId, party);
    return json{{"contactId", party["id"]}, {"rateBps", party["tcsRateBps"]}, {"section", party["tcsSection"]}};
  }, {true, "contacts.edit"});
}

// Narrows the party list by standing, which is worked out from bills and payments, by turning it
// into a condition on ids. An empty value or ALL leaves the query as it was.
void partyStandingFilter(App::ListQuery& q, Ctx& c) {
  auto want = c.query("standing");
  if (want.empty() || want == "ALL") return;
  if (want != "OVERDUE" && want != "ACTIVE" && want != "NEW")
    throw ApiFail{400, "standing must be OVERDUE, ACTIVE or NEW", "QUERY_VALUE", {{"field", "standing"}}};
  // An opening balance does not make a party overdue, so OVERDUE can skip reading contacts and
  // payments.
  auto books = booksOf(c, want != "OVERDUE");
  json ids = json::array();
  // For NEW the list holds the parties to leave out. If A is OVERDUE, B is ACTIVE and C has no
  // books, NEW gathers A and B, and the condition below then lets C through.
  for (auto& [id, b] : books)
    if (want == "NEW" ? standingOf(&b) != "NEW" : standingOf(&b) == want) ids.push_back(id);
  // New parties are the many: they are those outside the short list of parties with books.
  q.where.push_back({want == "NEW" ? "id NOT IN (SELECT value FROM json_each(?))" : "id IN (SELECT value FROM json_each(?))", {ids.dump()}});
}

// The page's own rows carry their opening balances, so only bills and payments are read for them.
std::function<json(const json&)> partyRowShape(Ctx& c) {
  // The returned function is used after this call has ended, so the maps live in shared pointers
  // it holds. Both are read once here and not again for each row, and copying the function does
  // not copy them.
  auto books = std::make_shared<std::unordered_map<std::string, Books>>(booksOf(c, false));
  auto paid = std::make_shared<std::unordered_map<std::string, int64_t>>(openingPaidOf(c));
  return [books, paid](const json& row) {
    json out = row;
    Books b;
    bool known = false;
    // A row without a text id goes to end() and counts as having no bills.
    if (auto it = row.value("id", json()).is_string() ? books->find(row["id"].get<std::string>()) : books->end(); it != books->end()) {
      // A copy, because the opening balance is added to it below; adding to the shared entry would
      // count it again the next time the same row is shaped.
      b = it->second;
      known = true;
    }
    // Bills owing 5000 and an opening balance with 6000 left show 11000. An opening balance alone
    // also makes the party known, so it comes out ACTIVE.
    if (int64_t left = openingLeft(row, *paid); left > 0) { b.outstandingPaise += left; known = true; }
    out["outstandingPaise"] = b.outstandingPaise;
    out["standing"] = standingOf(known ? &b : nullptr);
    return out;
  };
}

}  // namespace dc
