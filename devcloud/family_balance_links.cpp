// A customer's private balance link: made on request, on this stand-in's own loopback address,
// and stopped all at once. Nothing is sent to the customer from here.
#include "server.h"

namespace dc {

// Makes and revokes link records for a party of the shop in session. POST adds a record with a
// fresh random token and answers its URL and the party's phone, leaving earlier records of the
// same party as they are. DELETE marks the party's records as revoked instead of removing them,
// and answers how many it marked.
void registerBalanceLinks(App& app) {
  app.route("POST", "/contacts/{id}/balance-link", [](Ctx& c) {
    auto party = c.app.getShopDoc("contacts", c.shopId, c.params[0]);
    if (!party) throw ApiFail{404, "Party not found", "NOT_FOUND", {{"id", c.params[0]}}};
    if (party->value("type", "CUSTOMER") == "VENDOR") throw ApiFail{422, "A balance link is for a customer.", "NOT_A_CUSTOMER"};
    std::string token = randomToken(18);
    // The expiry is 30 * 86400 = 2,592,000 seconds from now.
    json link = {{"id", newId("bl_")}, {"contactId", c.params[0]}, {"token", token}, {"createdAt", c.app.nowIso()},
                 {"expiresAtSec", c.app.nowSec() + 30 * 86400}, {"revoked", false}, {"by", c.userId}};
    c.app.putDoc("balanceLinks", c.shopId, link);
    std::string url = "http://127.0.0.1:" + std::to_string(c.req.local_port) + "/balance/" + token;
    return json{{"url", url}, {"phone", party->value("phone", json())}};
  }, {true, "contacts.read"});

  app.route("DELETE", "/contacts/{id}/balance-link", [](Ctx& c) {
    if (!c.app.getShopDoc("contacts", c.shopId, c.params[0])) throw ApiFail{404, "Party not found", "NOT_FOUND", {{"id", c.params[0]}}};
    int64_t revoked = 0;
    for (auto& l : c.app.listDocs("balanceLinks", c.shopId)) {
      // A record already revoked is passed over, so its first revokedAt stands and a second DELETE
      // answers 0.
      if (l.value("contactId", "") != c.params[0] || l.value("revoked", false)) continue;
      l["revoked"] = true;
      l["revokedAt"] = c.app.nowIso();
      c.app.putDoc("balanceLinks", c.shopId, l);
      ++revoked;
    }
    return json{{"revoked", revoked}};
  }, {true, "contacts.read"});
}

}  // namespace dc
