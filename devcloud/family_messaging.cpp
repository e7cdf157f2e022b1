// Messaging: the shop's message wording per kind and channel, a fresh WhatsApp address for one
// party's reminder, and the outbox of what reminders would have gone. The stand-in never sends a
// message; whatever would have gone is kept with the status "NOT_SENT" and says so.
#include "family_messaging.h"

#include <algorithm>

#include "server.h"

namespace dc {

namespace {

const std::vector<std::string> KINDS = {"invoice", "credit_note", "quotation", "receipt"};
const std::vector<std::string> CHANNELS = {"whatsapp", "sms", "email"};
constexpr size_t BODY_MAX = 1000;

bool oneOf(const std::vector<std::string>& list, const std::string& v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// The built-in wording the stand-in answers with; the shop's own replaces it per kind and channel.
std::string builtIn(const std::string& kind) {
  if (kind == "receipt") return "Namaste {party}, we received ₹{amount}. Thank you — {shop}";
  std::string what = kind == "credit_note" ? "credit note" : kind == "quotation" ? "quotation" : "bill";
  return "Namaste {party}, your " + what + " {invoice_no} for ₹{amount} from {shop}: {link}";
}

std::string templateId(const std::string& kind, const std::string& channel) { return "tpl_" + kind + "_" + channel; }

}  // namespace

std::string whatsAppDigits(const std::string& phone) {
  std::string d;
  for (char ch : phone) if (ch >= '0' && ch <= '9') d.push_back(ch);
  if (d.size() == 11 && d[0] == '0') d.erase(0, 1);
  if (d.size() == 10) return "91" + d;
  return d.size() >= 11 && d.size() <= 15 ? d : "";
}

std::string whatsAppAddress(const std::string& phone, const std::string& text) {
  static const char* HEX = "0123456789ABCDEF";
  std::string out = "https://wa.me/" + whatsAppDigits(phone) + "?text=";
  for (unsigned char ch : text) {
    bool plain = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' ||
                 ch == '.' || ch == '~';
    if (plain) out.push_back(static_cast<char>(ch));
    else { out.push_back('%'); out.push_back(HEX[ch >> 4]); out.push_back(HEX[ch & 15]); }
  }
  return out;
}

void registerMessaging(App& app) {
  // Stopping the automatic message of one new bill. The stand-in sends none, so it only checks the
  // request, keeps the mark and says so.
  app.route("POST", "/messaging/skip", [](Ctx& c) {
    std::string what = needString(c.body, "what", 40);
    if (what != "invoice") throw ApiFail{400, "what must be invoice", "FIELD_VALUE", {{"field", "what"}}};
    std::string id = needString(c.body, "documentId", 100);
    json d = {{"id", "skip_" + id}, {"what", what}, {"documentId", id}, {"at", c.app.nowIso()}};
    c.app.putDoc("messageSkips", c.shopId, d);
    return json{{"skipped", true}, {"sent", false}, {"note", NOTHING_SENT_NOTE}};
  }, {true, "invoice.create"});

  app.route("GET", "/messaging/templates", [](Ctx& c) {
    json items = json::array();
    for (auto& kind : KINDS)
      for (auto& channel : CHANNELS) {
        auto own = c.app.getShopDoc("messageTemplates", c.shopId, templateId(kind, channel));
        items.push_back({{"kind", kind}, {"channel", channel}, {"isDefault", !own},
                         {"body", own ? own->value("body", "") : builtIn(kind)}});
      }
    return json{{"items", items}};
  }, {true, "billing.read"});

  // The shop's own wording of one kind on one channel; an empty body goes back to the built-in one.
  app.route("PUT", "/messaging/templates/{id}/{id}", [](Ctx& c) {
    const std::string& kind = c.params[0];
    const std::string& channel = c.params[1];
    if (!oneOf(KINDS, kind)) throw ApiFail{400, "kind must be invoice, credit_note, quotation or receipt", "FIELD_VALUE", {{"field", "kind"}}};
    if (!oneOf(CHANNELS, channel)) throw ApiFail{400, "channel must be whatsapp, sms or email", "FIELD_VALUE", {{"field", "channel"}}};
    if (!c.body.contains("body") || !c.body["body"].is_string()) throw ApiFail{400, "body must be text", "FIELD_TYPE", {{"field", "body"}}};
    std::string body = c.body["body"];
    if (body.size() > BODY_MAX) throw ApiFail{400, "body is longer than 1000 characters", "FIELD_LENGTH", {{"field", "body"}}};
    std::string id = templateId(kind, channel);
    bool blank = body.find_first_not_of(" \t\r\n") == std::string::npos;
    if (blank) c.app.deleteDoc("messageTemplates", c.shopId, id);
    else {
      json d = {{"id", id}, {"kind", kind}, {"channel", channel}, {"body", body}};
      c.app.putDoc("messageTemplates", c.shopId, d);
    }
    return json{{"kind", kind}, {"channel", channel}, {"isDefault", blank}, {"body", blank ? builtIn(kind) : body}};
  }, {true, "contacts.edit"});

  // A fresh address for sending one party's reminder from the user's own WhatsApp.
  app.route("POST", "/messaging/remind-all/link", [](Ctx& c) {
    std::string id = needString(c.body, "contactId", 100);
    auto party = c.app.getShopDoc("contacts", c.shopId, id);
    if (!party) throw ApiFail{404, "Party not found", "NOT_FOUND"};
    std::string message;
    json overview = remindAllOverview(c);
    for (auto& p : overview["parties"])
      if (p.value("contactId", "") == id) message = p.value("message", "");
    if (message.empty()) throw ApiFail{409, "Nothing of this party is past its due date", "NOTHING_OVERDUE"};
    return json{{"waLink", whatsAppAddress(party->value("phone", ""), message)}};
  }, {true, "contacts.read"});

  app.route("GET", "/messaging/outbox", [](Ctx& c) {
    auto all = c.app.listDocs("messageOutbox", c.shopId);
    std::stable_sort(all.begin(), all.end(), [](const json& a, const json& b) { return a.value("createdAt", "") > b.value("createdAt", ""); });
    return json{{"items", all}, {"note", NOTHING_SENT_NOTE}};
  }, {true, "contacts.read"});
}

}  // namespace dc
