// What came in lately, for the collection screen: payments received and bills issued, newest first.
#include <algorithm>

#include "server.h"

namespace dc {

namespace {
// Merges two document lists into one feed for a single GET route. Payments and invoices are each
// turned into an event holding a sort key and a ready JSON body; the merged list is sorted by that
// key and cut to this many.
constexpr size_t MAX_EVENTS = 20;
}

void registerCollectionActivity(App& app) {
  app.route("GET", "/billing-reports/activity", [](Ctx& c) {
    struct Event { std::string at; json body; };
    std::vector<Event> events;
    // A name typed on the payment wins over the contact's present one; with neither a name nor a
    // known contact the party is null, not an empty text.
    auto nameOf = [&](const std::string& contactId, const std::string& given) -> json {
      if (!given.empty()) return given;
      if (contactId.empty()) return nullptr;
      auto ct = c.app.shopDocRef("contacts", c.shopId, contactId);
      return ct ? json(textOr(*ct, "displayName")) : json(nullptr);
    };
    for (auto& p : c.app.listDocs("payments", c.shopId)) {
      if (textOr(p, "status") == "CANCELLED") continue;
      auto at = textOr(p, "receivedAt");
      events.push_back({at, {{"id", textOr(p, "id")}, {"kind", "PAYMENT_RECEIVED"}, {"partyName", nameOf(textOr(p, "contactId"), textOr(p, "payerName"))},
                             {"at", at}, {"amountPaise", intOr(p, "amountPaise")}}});
    }
    for (auto& inv : c.app.listDocs("invoices", c.shopId)) {
      auto at = textOr(inv, "issuedAt");
      // An invoice without an issue time has no place in the order, so it is left out.
      if (at.empty() || textOr(inv, "status") == "CANCELLED") continue;
      events.push_back({at, {{"id", textOr(inv, "id")}, {"kind", "INVOICE_ISSUED"}, {"partyName", nameOf(textOr(inv, "contactId"), "")},
                             {"at", at}, {"amountPaise", intOr(inv, "totalPaise")}}});
    }
    // Moments are ISO texts, some only a day: text order is time order.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at > b.at; });
    json out = json::array();
    // The cut comes after the sort, so the limit covers both kinds together.
    for (size_t i = 0; i < events.size() && i < MAX_EVENTS; ++i) out.push_back(events[i].body);
    return json{{"events", out}};
  }, {true, "dashboard.read"});
}

}  // namespace dc
