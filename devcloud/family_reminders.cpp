// Payment reminders and the customer figures: notification preferences with quiet hours, a
// party's consent per channel, reminder rules, the queue they build from unpaid bills, and the
// remind-all record. The stand-in records every reminder and never sends one: sending answers
// why each was not sent.
#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>

#include "family_gst_returns.h"
#include "family_messaging.h"
#include "family_reports.h"
#include "ledger.h"
#include "server.h"

namespace dc {

namespace {

// These spellings are also the keys inside a stored consent document and the values a rule or a
// remind-all request may name, so a channel added here is accepted by all of those checks at once.
const std::vector<std::string> CHANNELS = {"whatsapp", "sms", "email"};
// Must stay in step with the names render() handles: a name listed here but not there passes the
// check on saving a rule and then turns into empty text in the message.
const std::vector<std::string> PLACEHOLDERS = {"customerName", "invoiceNumber", "amountDue", "dueDate"};
// Seeds the counts of the due list, so a status with no reminders still shows as 0.
const std::vector<std::string> STATUSES = {"QUEUED", "SKIPPED", "SENT", "CANCELLED"};
// The refusal text in the rules route spells out the number 20 itself, so change both together.
constexpr size_t MAX_RULES = 20;

// Starts from the defaults and lays the stored fields over them, so a shop that never saved
// anything, or saved before a field existed, still gets every field. The defaults keep reminders
// off and consent required until the shop chooses otherwise.
json prefsOf(Ctx& c) {
  auto d = c.app.getShopDoc("notifyPrefs", c.shopId, "prefs");
  json p = {{"id", "prefs"}, {"receivableRemindersEnabled", false}, {"customerReminderConsentRequired", true},
            {"quietHoursStart", nullptr}, {"quietHoursEnd", nullptr}};
  if (d) for (auto& [k, v] : d->items()) p[k] = v;
  return p;
}

// The two-digit form is what lets sendTime() compare times as plain strings: "09:30" sorts before
// "10:00", while "9:30" would not and is refused here, as is "24:00".
bool isTime(const json& v) {
  static const std::regex HHMM("^([01][0-9]|2[0-3]):[0-5][0-9]$");
  return v.is_string() && std::regex_match(v.get<std::string>(), HHMM);
}

// Answers an entry for every channel. One with nothing stored reads as "unknown", which evaluate
// treats differently from a recorded refusal.
json consentOf(Ctx& c, const std::string& contactId) {
  auto d = c.app.getShopDoc("notificationConsents", c.shopId, "nc_" + contactId);  // kept by the party standing family
  json out = json::object();
  for (auto& ch : CHANNELS) {
    json one = {{"status", "unknown"}, {"suppressionReason", nullptr}, {"updatedAt", nullptr}};
    if (d && d->contains(ch)) one = (*d)[ch];
    out[ch] = one;
  }
  return out;
}

// Works on whole paise with integer division, so no rounding creeps in. The extra "0" pads
// single-digit paise: 5 gives ₹0.05, and -12345 gives -₹123.45 with the sign ahead of the symbol.
std::string rupees(int64_t paise) {
  std::string s = std::to_string(std::llabs(paise) / 100) + "." + (std::llabs(paise) % 100 < 10 ? "0" : "") + std::to_string(std::llabs(paise) % 100);
  return (paise < 0 ? "-₹" : "₹") + s;
}

// Copies the text between matches and puts a value in place of each match. The result is built in
// a separate string, so braces inside a customer's name are never expanded in turn. The iterator
// points into text, which therefore must not change during the loop.
std::string render(std::string text, const json& inv, const json& party) {
  static const std::regex P(R"(\{\{\s*([A-Za-z]+)\s*\}\})");
  std::string out;
  auto it = std::sregex_iterator(text.begin(), text.end(), P);
  size_t at = 0;
  for (; it != std::sregex_iterator(); ++it) {
    out += text.substr(at, it->position() - at);
    auto name = (*it)[1].str();
    if (name == "customerName") out += party.value("displayName", "");
    else if (name == "invoiceNumber") out += inv.value("invoiceNumber", "");
    else if (name == "amountDue") out += rupees(inv.value("balanceDuePaise", int64_t(0)));
    else if (name == "dueDate") out += inv.value("dueDate", "");
    // Moves past the whole match, braces included, so the next copy starts at the first character
    // after it. With no match at all, at stays 0 and the text comes back unchanged.
    at = it->position() + it->length();
  }
  return out + text.substr(at);
}

// A day moved by whole days, on the calendar.
std::string addDays(const std::string& day, int days) {
  std::tm t{};
  // Too short to hold YYYY-MM-DD, so it is handed back as it came instead of failing in substr or
  // stoi. Anything after the tenth character is ignored.
  if (day.size() < 10) return day;
  t.tm_year = std::stoi(day.substr(0, 4)) - 1900;
  t.tm_mon = std::stoi(day.substr(5, 2)) - 1;
  // The day may run outside its month here, and mktime brings it back: 2026-01-31 plus 3 is day 34
  // of January, which becomes 2026-02-03, and 2026-03-01 minus 1 is day 0, which becomes
  // 2026-02-28.
  t.tm_mday = std::stoi(day.substr(8, 2)) + days;
  // Noon leaves room on both sides, so an hour's daylight-saving shift in the server's own time
  // zone cannot push the result onto a neighbouring day.
  t.tm_hour = 12;
  std::mktime(&t);
  // Ten characters of date and the closing null.
  char buf[11];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &t);
  return buf;
}

// Reminders go at 10:00 India time, or when quiet hours that hold 10:00 end.
std::string sendTime(const json& prefs) {
  std::string at = "10:00";
  auto from = prefs.value("quietHoursStart", json()), to = prefs.value("quietHoursEnd", json());
  // Both ends must be real times; with either one null the quiet hours are ignored and 10:00
  // stands.
  if (isTime(from) && isTime(to)) {
    std::string f = from, t = to;
    // The second form is for hours that run over midnight. With 22:00 to 11:00, 10:00 is before
    // the end and so inside, and the reminder moves to 11:00. With 13:00 to 15:00 it is outside
    // and stays. Equal start and end hold no time at all. The end itself counts as outside.
    bool inside = f <= t ? (at >= f && at < t) : (at >= f || at < t);
    if (inside) at = t;
  }
  return at;
}

// Whether a list holds a value (json's contains() looks up object keys, never array items).
bool holds(const json& list, const json& v) {
  return list.is_array() && std::find(list.begin(), list.end(), v) != list.end();
}

// The day a bill is counted from: its due date, or its invoice date when the due date is absent,
// null or empty. Reading the field as json first is what lets a null through without a type error.
std::string overdueDay(const json& inv) {
  auto due = inv.value("dueDate", json());
  return due.is_string() && !due.get<std::string>().empty() ? due.get<std::string>().substr(0, 10) : inv.value("invoiceDate", "").substr(0, 10);
}

}  // namespace

// The remind-all overview. The stand-in has no channel to send by, so every flag is false and each
// party carries a WhatsApp address with its message for the user's own WhatsApp.
json remindAllOverview(Ctx& c) {
  // Late means strictly before today in India, so a bill due today is not yet listed.
  std::string today = c.app.todayIst();
  std::map<std::string, json> byParty;
  int64_t total = 0;
  // In bill_totals, due is an amount in paise and owing is a number of bills. Rows with no contact
  // are left out, since there would be nobody to remind.
  auto st = c.app.db().prepare("SELECT contact, SUM(due), SUM(owing) FROM bill_totals WHERE shop=? AND contact<>'' AND owing>0 AND overdue<? "
                               "GROUP BY contact");
  st.bindAll({c.shopId, today});
  while (st.step()) {
    std::string id = st.text(0);
    auto party = c.app.getShopDoc("contacts", c.shopId, id);
    // A party whose document is gone is skipped before the total is added to, so totalOverduePaise
    // stays the sum of the parties listed.
    if (!party) continue;
    int64_t due = st.integer(1);
    byParty[id] = {{"contactId", id}, {"name", party->value("displayName", "")}, {"phone", party->value("phone", "")},
                   {"balancePaise", due}, {"invoiceCount", st.integer(2)}, {"overduePaise", due}, {"remindedToday", false},
                   {"blockedReason", nullptr}};
    total += due;
  }
  // The record is kept under the day as its id, so remindedToday falls back to false for everyone
  // when the India day changes.
  auto sent = c.app.getShopDoc("remindAll", c.shopId, today);
  json parties = json::array();
  for (auto& [id, p] : byParty) {
    if (sent && holds(sent->value("contactIds", json::array()), id)) p["remindedToday"] = true;
    std::string message = "Hi " + p.value("name", "") + ", " + rupees(p.value("overduePaise", int64_t(0))) + " is past its due date.";
    p["message"] = message;
    p["waLink"] = whatsAppAddress(p.value("phone", ""), message);
    // The phone was carried only to build the link and is not part of the answer.
    p.erase("phone");
    parties.push_back(p);
  }
  return json{{"channels", {{"whatsapp", false}, {"sms", false}, {"email", false}}}, {"parties", parties}, {"quotations", json::array()},
              {"totalOverduePaise", total}, {"perMinute", 20}};
}

// The payment-reminder routes share the dueReminders documents: evaluate creates them from the
// saved rules and preferences, the due list reads them, cancel takes one out of the queue, and
// send-due notes why each was not sent. Remind-all stands apart, with its own record per day and
// its own outbox.
void registerReminders(App& app) {
  app.route("GET", "/notification-preferences", [](Ctx& c) { return prefsOf(c); }, {true, "contacts.read"});

  app.route("PUT", "/notification-preferences", [](Ctx& c) {
    // Changes are laid over the current values, so a request may carry just the fields it wants
    // changed. All checks run on this copy, and a refused request stores nothing.
    json p = prefsOf(c);
    for (auto k : {"receivableRemindersEnabled", "customerReminderConsentRequired"})
      if (c.body.contains(k)) {
        if (!c.body[k].is_boolean()) throw ApiFail{400, std::string(k) + " must be true or false", "FIELD_TYPE", {{"field", k}}};
        p[k] = c.body[k];
      }
    for (auto k : {"quietHoursStart", "quietHoursEnd"})
      if (c.body.contains(k)) {
        if (!c.body[k].is_null() && !isTime(c.body[k])) throw ApiFail{400, std::string(k) + " must be HH:MM or null", "FIELD_VALUE", {{"field", k}}};
        p[k] = c.body[k];
      }
    // Checked on the merged values and not on the body: sending only a new start is fine while an
    // end is stored, but clearing one of the two alone is refused.
    if (p["quietHoursStart"].is_null() != p["quietHoursEnd"].is_null())
      throw ApiFail{400, "Quiet hours need both a start and an end, or neither", "FIELD_VALUE", {{"field", "quietHoursEnd"}}};
    c.app.putDoc("notifyPrefs", c.shopId, p);
    return p;
  }, {true, "contacts.edit"});

  app.route("GET", "/notification-consents/summary", [](Ctx& c) {
    int granted = 0, optedOut = 0;
    for (auto& d : c.app.listDocs("notificationConsents", c.shopId))
      for (auto& ch : CHANNELS) {
        // Counts channels, not parties: a party that agreed to both WhatsApp and SMS adds 2 to the
        // granted count. Unknown adds to neither.
        auto st = d.contains(ch) ? (*d.find(ch)).value("status", "") : "";
        granted += st == "granted";
        optedOut += st == "opted_out";
      }
    return json{{"grantedCount", granted}, {"optedOutCount", optedOut}};
  }, {true, "contacts.read"});

  app.route("GET", "/notification-consents/contacts/{id}/opt-out-link/{id}", [](Ctx& c) {
    // Both path parts are named id, so they are told apart by position: the first is the party,
    // the second the channel.
    if (!c.app.getShopDoc("contacts", c.shopId, c.params[0])) throw ApiFail{404, "Party not found", "NOT_FOUND"};
    if (std::find(CHANNELS.begin(), CHANNELS.end(), c.params[1]) == CHANNELS.end()) throw ApiFail{400, "Unknown channel", "FIELD_VALUE"};
    return json{{"url", "http://127.0.0.1/opt-out/" + c.params[0] + "/" + c.params[1] + "/" + newId("tok_")}, {"expiresAt", addDays(c.app.todayIst(), 30)}};
  }, {true, "contacts.edit"});

  // The rules with the switches that decide whether any of them would send, and the placeholders
  // a message may use. A customer is reminded at most once a day (see remind-all).
  app.route("GET", "/payment-reminders/rules", [](Ctx& c) {
    auto d = c.app.getShopDoc("reminderRules", c.shopId, "rules");
    // The same preferences evaluate reads, so the switches shown beside the rules are the ones
    // that will apply.
    json p = prefsOf(c);
    json controls = {{"receivableRemindersEnabled", p["receivableRemindersEnabled"]}, {"customerReminderConsentRequired", p["customerReminderConsentRequired"]},
                     {"quietHoursStart", p["quietHoursStart"]}, {"quietHoursEnd", p["quietHoursEnd"]}, {"maxPerContactPerDay", 1}};
    return json{{"rules", d ? (*d)["rules"] : json::array()}, {"controls", controls}, {"allowedPlaceholders", PLACEHOLDERS}};
  }, {true, "contacts.read"});

  // A message may use only the four placeholders: any other is refused, never sent as text.
  app.route("PUT", "/payment-reminders/rules", [](Ctx& c) {
    if (!c.body.contains("rules") || !c.body["rules"].is_array()) throw ApiFail{400, "rules must be a list", "FIELD_TYPE", {{"field", "rules"}}};
    if (c.body["rules"].size() > MAX_RULES) throw ApiFail{400, "At most 20 rules", "FIELD_VALUE", {{"field", "rules"}}};
    // Wider on purpose than the pattern in render(), which matches letters only. This one takes
    // anything between the braces, so "{{amount_due}}" or an empty "{{}}" is caught and refused
    // here; render() would leave such text standing in the message. Spaces around the name are
    // dropped before it is looked up.
    static const std::regex P(R"(\{\{\s*([^{}]*?)\s*\}\})");
    json out = json::array();
    // Each rule is checked before the list is stored, so one bad rule leaves the old rules as they
    // were. A good list replaces the old one whole: a rule missing from the request is gone.
    for (auto& r : c.body["rules"]) {
      if (!r.is_object()) throw ApiFail{400, "Each rule must be an object", "FIELD_TYPE"};
      auto kind = needString(r, "offsetKind", 20), ch = needString(r, "channel", 20), body = needString(r, "templateBody", 1000);
      if (kind != "BEFORE_DUE" && kind != "ON_DUE" && kind != "AFTER_DUE") throw ApiFail{400, "offsetKind is not known", "FIELD_VALUE", {{"field", "offsetKind"}}};
      if (std::find(CHANNELS.begin(), CHANNELS.end(), ch) == CHANNELS.end()) throw ApiFail{400, "channel must be whatsapp, sms or email", "FIELD_VALUE", {{"field", "channel"}}};
      // Only the length check uses the trimmed text; spaces alone cannot make up the ten
      // characters.
      if (trimmed(body).size() < 10) throw ApiFail{400, "The message is too short", "FIELD_VALUE", {{"field", "templateBody"}}};
      for (auto it = std::sregex_iterator(body.begin(), body.end(), P); it != std::sregex_iterator(); ++it)
        if (std::find(PLACEHOLDERS.begin(), PLACEHOLDERS.end(), (*it)[1].str()) == PLACEHOLDERS.end())
          throw ApiFail{422, (*it)[0].str() + " is not allowed.", "PLACEHOLDER_UNKNOWN", {{"placeholder", (*it)[0].str()}}};
      // The count of days carries no direction, which comes from offsetKind. Out-of-range values
      // are pulled in, not refused: 500 becomes 180 and -5 becomes 0. ON_DUE drops whatever was
      // sent.
      int64_t days = kind == "ON_DUE" ? 0 : std::clamp<int64_t>(optInt(r, "offsetDays").value_or(0), 0, 180);
      // Clients should send the id back when editing a rule. Reminder ids are built from it, so a
      // rule that comes in without one gets a new id, and evaluate then makes fresh reminders for
      // bills the old rule had already covered. A rule is off unless isEnabled is sent as true.
      out.push_back({{"id", r.contains("id") && r["id"].is_string() ? r["id"].get<std::string>() : newId("rr_")}, {"isEnabled", optBool(r, "isEnabled").value_or(false)},
                     {"offsetKind", kind}, {"offsetDays", days}, {"channel", ch}, {"templateBody", body}});
    }
    json d = {{"id", "rules"}, {"rules", out}};
    c.app.putDoc("reminderRules", c.shopId, d);
    return json{{"rules", out}};
  }, {true, "contacts.edit"});

  // Builds the queue from unpaid issued bills: one reminder per rule and bill, skipped with its
  // reason when the customer has not agreed and consent is required.
  app.route("POST", "/payment-reminders/evaluate", [](Ctx& c) {
    json prefs = prefsOf(c);
    // Answers with the same fields as a full run, so a caller can read the counts either way.
    if (!prefs.value("receivableRemindersEnabled", false)) return json{{"disabled", true}, {"queued", 0}, {"skipped", 0}, {"reasons", json::object()}};
    auto rulesDoc = c.app.getShopDoc("reminderRules", c.shopId, "rules");
    json rules = rulesDoc ? (*rulesDoc)["rules"] : json::array();
    int queued = 0, skipped = 0;
    json reasons = json::object();
    // One time of day serves the whole run, as quiet hours belong to the shop and not to a party.
    std::string at = sendTime(prefs);
    for (auto& inv : c.app.listDocs("invoices", c.shopId)) {
      // Drafts, cancelled and fully paid bills are passed over, and so are bills with no party.
      if (inv.value("status", "") != "ISSUED" || inv.value("balanceDuePaise", int64_t(0)) <= 0 || !inv["contactId"].is_string()) continue;
      auto party = c.app.getShopDoc("contacts", c.shopId, inv["contactId"]);
      if (!party) continue;
      for (auto& r : rules) {
        if (!r.value("isEnabled", false)) continue;
        // The id is made from rule and bill, which makes the run repeatable: a second call finds
        // the document and moves on. Its status does not matter, so a cancelled reminder does not
        // come back, and one skipped for want of consent is not queued later when consent is
        // given.
        std::string id = "dr_" + r.value("id", "") + "_" + inv.value("id", "");
        if (c.app.getShopDoc("dueReminders", c.shopId, id)) continue;
        int days = r.value("offsetDays", 0);
        auto kind = r.value("offsetKind", "");
        // For a bill due 2026-10-15 and 3 days, BEFORE_DUE gives 2026-10-12, AFTER_DUE gives
        // 2026-10-18 and ON_DUE the due day itself.
        std::string day = addDays(overdueDay(inv), kind == "BEFORE_DUE" ? -days : kind == "AFTER_DUE" ? days : 0);
        std::string ch = r.value("channel", "");
        std::string reason;
        auto consent = consentOf(c, inv["contactId"])[ch].value("status", "unknown");
        // The first reason that fits is kept, so the order matters. An opt-out comes first and
        // blocks even when the shop does not require consent; a missing email or phone is looked
        // at only once consent is settled.
        if (consent == "opted_out") reason = "opted_out";
        else if (prefs.value("customerReminderConsentRequired", true) && consent != "granted") reason = consent == "unknown" ? "no_consent_record" : "consent_not_granted";
        else if (ch == "email" && party->value("email", "").empty()) reason = "no_email_on_contact";
        else if (ch != "email" && party->value("phone", "").empty()) reason = "no_phone_on_contact";
        // Skipped reminders are stored too, so the due list can show their reason. The message is
        // rendered now, and a later change to the rule or bill does not alter it.
        json d = {{"id", id}, {"contactId", inv["contactId"]}, {"invoiceId", inv["id"]}, {"ruleId", r["id"]}, {"channel", ch},
                  {"status", reason.empty() ? "QUEUED" : "SKIPPED"}, {"scheduledFor", day + "T" + at + ":00+05:30"}, {"sentAt", nullptr},
                  {"renderedBody", render(r.value("templateBody", ""), inv, *party)}, {"skipReason", reason.empty() ? json(nullptr) : json(reason)}};
        c.app.putDoc("dueReminders", c.shopId, d);
        if (reason.empty()) ++queued;
        else { ++skipped; reasons[reason] = reasons.value(reason, 0) + 1; }
      }
    }
    return json{{"disabled", false}, {"queued", queued}, {"skipped", skipped}, {"reasons", reasons}};
  }, {true, "contacts.edit"});

  app.route("GET", "/payment-reminders/due", [](Ctx& c) {
    auto all = c.app.listDocs("dueReminders", c.shopId);
    json counts = json::object();
    for (auto& s : STATUSES) counts[s] = 0;
    // Counted over all reminders before the status filter, so the counts stay the same whichever
    // status is being shown.
    for (auto& d : all) counts[d.value("status", "")] = counts.value(d.value("status", ""), 0) + 1;
    auto status = c.query("status");
    std::vector<json> shown;
    for (auto& d : all) if (status.empty() || d.value("status", "") == status) shown.push_back(d);
    // Latest first. The times share one format and the +05:30 offset, so comparing them as strings
    // is comparing them in time. Equal times keep the order they were listed in.
    std::stable_sort(shown.begin(), shown.end(), [](const json& a, const json& b) { return a.value("scheduledFor", "") > b.value("scheduledFor", ""); });
    auto page = pageOf(shown, c, 20, 100);
    // Falls back to one page when the paging helper gives no pagination block.
    int64_t totalPages = page.contains("pagination") ? page["pagination"].value("totalPages", int64_t(1)) : 1;
    page["counts"] = counts;
    page["meta"] = {{"totalPages", totalPages}};
    return page;
  }, {true, "contacts.read"});

  app.route("POST", "/payment-reminders/due/{id}/cancel", [](Ctx& c) {
    auto d = c.app.getShopDoc("dueReminders", c.shopId, c.params[0]);
    if (!d) throw ApiFail{404, "Reminder not found", "NOT_FOUND"};
    if (d->value("status", "") != "QUEUED") throw ApiFail{409, "Only a queued reminder can be cancelled", "NOT_QUEUED"};
    (*d)["status"] = "CANCELLED";
    // The document is kept, not deleted, because its presence is what stops evaluate from queueing
    // the same rule and bill again.
    c.app.putDoc("dueReminders", c.shopId, *d);
    return *d;
  }, {true, "contacts.edit"});

  // Nothing leaves the stand-in: each reminder due now is kept queued with why it was not sent.
  app.route("POST", "/payment-reminders/send-due", [](Ctx& c) {
    // The end of the India day, so a reminder set for 10:00 today already counts as due at 08:00.
    std::string now = c.app.todayIst() + "T23:59:59+05:30";
    int checked = 0;
    json notSent = json::object();
    for (auto& d : c.app.listDocs("dueReminders", c.shopId)) {
      if (d.value("status", "") != "QUEUED" || d.value("scheduledFor", "") > now) continue;
      ++checked;
      std::string reason = d.value("channel", "") == "email" ? "email_not_configured" : "channel_not_connected";
      // The status is left as QUEUED, so the next call checks and counts the same reminder again.
      d["skipReason"] = reason;
      c.app.putDoc("dueReminders", c.shopId, d);
      notSent[reason] = notSent.value(reason, 0) + 1;
    }
    return json{{"checked", checked}, {"sent", 0}, {"notSent", notSent}};
  }, {true, "contacts.edit"});

  app.route("GET", "/messaging/remind-all", [](Ctx& c) { return remindAllOverview(c); }, {true, "contacts.read"});

  // Recorded as reminded today and kept in the outbox as not sent; nothing is delivered.
  app.route("POST", "/messaging/remind-all", [](Ctx& c) {
    json channels = c.body.value("channels", json::array());
    if (!channels.is_array() || channels.empty()) throw ApiFail{400, "channels must name at least one channel", "FIELD_VALUE", {{"field", "channels"}}};
    // All channels are checked before anything is written, so a bad one leaves no half-made
    // outbox.
    for (auto& ch : channels)
      if (!ch.is_string() || std::find(CHANNELS.begin(), CHANNELS.end(), ch.get<std::string>()) == CHANNELS.end())
        throw ApiFail{400, "channels must be whatsapp, sms or email", "FIELD_VALUE", {{"field", "channels"}}};
    std::string today = c.app.todayIst();
    // The first call of a day starts an empty list; later calls that day add to it.
    auto d = c.app.getShopDoc("remindAll", c.shopId, today).value_or(json{{"id", today}, {"contactIds", json::array()}});
    // Writes one outbox entry per channel. The id is made of day, target and channel, so repeating
    // the same target on the same day yields the same id. The field name says whether the target
    // is a party or an estimate.
    auto keep = [&](const char* field, const std::string& id) {
      for (auto& ch : channels) {
        json m = {{"id", "mo_" + today + "_" + id + "_" + ch.get<std::string>()}, {field, id}, {"channel", ch}, {"status", "NOT_SENT"},
                  {"reason", "stand_in_sends_nothing"}, {"createdAt", c.app.nowIso()}};
        c.app.putDoc("messageOutbox", c.shopId, m);
      }
    };
    int queued = 0;
    for (auto& id : c.body.value("contactIds", json::array())) {
      // Each id is added to the list as it is taken, so this also drops one named twice in the
      // same request.
      if (!id.is_string() || holds(d["contactIds"], id)) continue;
      d["contactIds"].push_back(id);
      keep("contactId", id);
      // Counts targets, not messages: two parties over two channels give 2 here and four outbox
      // entries.
      ++queued;
    }
    // Estimates have no list for the day, so one sent again is counted again.
    for (auto& id : c.body.value("estimateIds", json::array())) {
      if (!id.is_string()) continue;
      keep("estimateId", id);
      ++queued;
    }
    // remindAllOverview() reads this list back to set remindedToday.
    c.app.putDoc("remindAll", c.shopId, d);
    return json{{"queued", queued}, {"sent", 0}, {"status", "NOT_SENT"}, {"note", NOTHING_SENT_NOTE}};
  }, {true, "contacts.edit"});

  // The customer figures: what customers owe, what is past due, who was added this month.
  app.route("GET", "/billing-reports/customer-summary", [](Ctx& c) {
    std::string today = c.app.todayIst(), month = today.substr(0, 7);
    // A CASE without ELSE gives NULL, which COUNT(DISTINCT) passes over, so only customers with a
    // late bill are in the last figure. SUM over no rows is NULL as well, hence the coalesce to 0.
    auto st = c.app.db().prepare("SELECT coalesce(SUM(due),0), COUNT(DISTINCT contact), coalesce(SUM(CASE WHEN overdue<?1 THEN due END),0), "
                                 "COUNT(DISTINCT CASE WHEN overdue<?1 THEN contact END) FROM bill_totals WHERE shop=?2 AND contact<>'' AND owing>0");
    st.bindAll({today, c.shopId});
    // An aggregate without GROUP BY gives exactly one row even for a shop with no bills, so the
    // result of step() need not be tested.
    st.step();
    int64_t receivable = st.integer(0), owing = st.integer(1), overdue = st.integer(2), late = st.integer(3);
    int fresh = 0;
    for (auto& p : c.app.listDocs("contacts", c.shopId))
      if (p.value("createdAt", "").substr(0, 7) == month && p.value("type", "CUSTOMER") != "VENDOR") ++fresh;
    return json{{"newThisMonthCount", fresh}, {"receivablePaise", receivable}, {"receivableCustomerCount", owing},
                {"overduePaise", overdue}, {"overdueCustomerCount", late}, {"avgCollectionDays", nullptr}, {"collectionSampleCount", 0},
                {"priorAvgCollectionDays", nullptr}, {"priorCollectionSampleCount", 0}};
  }, {true, "payments.read"});

  // The desk's headline figures: billed and collected in a period (this India month by default,
  // against the month before it), and what customers owe now.
  app.route("GET", "/billing-reports/dashboard", [](Ctx& c) {
    std::string today = c.app.todayIst();
    // A moment is read as its India day: the start of 3 May India time is 2 May in UTC.
    std::string from = istDayOf(c.query("from")), to = istDayOf(c.query("to"));
    // The first eight characters keep the last dash: 2026-10-15 gives 2026-10- and then 01.
    if (from.empty()) from = today.substr(0, 8) + "01";
    if (to.empty()) to = today;
    // Both are YYYY-MM-DD by now, so string order is date order.
    if (to < from) throw ApiFail{400, "to is before from", "FIELD_VALUE", {{"field", "to"}}};
    // The prior period is the month before the period's first month.
    int y = std::stoi(from.substr(0, 4)), m = std::stoi(from.substr(5, 2)) - 1;
    // January steps back over the year: a period from 2026-01-10 gives month 0, which becomes
    // 2025-12.
    if (m == 0) { m = 12; --y; }
    char prior[32];  // room for any int the compiler cannot rule out
    std::snprintf(prior, sizeof prior, "%04d-%02d", y, m);
    // The first two figures are held to the period, but the last counts every bill still owing,
    // whatever its day, as it says what is unpaid now.
    auto bills = c.app.db().prepare("SELECT coalesce(SUM(CASE WHEN day>=?1 AND day<=?2 THEN total END),0), "
                                    "coalesce(SUM(CASE WHEN day>=?1 AND day<=?2 THEN bills END),0), coalesce(SUM(owing),0) FROM bill_totals WHERE shop=?3");
    bills.bindAll({from, to, c.shopId});
    bills.step();
    int64_t invoiced = bills.integer(0), count = bills.integer(1), unpaid = bills.integer(2);
    // The period's bills by payment state: paid, still owing and not yet late, owing and late.
    auto states = c.app.db().prepare("SELECT coalesce(SUM(bills-owing),0), coalesce(SUM(CASE WHEN overdue>=?4 THEN owing END),0), "
                                     "coalesce(SUM(CASE WHEN overdue<?4 THEN owing END),0) FROM bill_totals WHERE shop=?3 AND day>=?1 AND day<=?2");
    states.bindAll({from, to, c.shopId, today});
    states.step();
    // The prior figure takes the whole calendar month, even when the period is only a few days
    // long.
    auto paid = c.app.db().prepare("SELECT coalesce(SUM(CASE WHEN day>=?1 AND day<=?2 THEN amount END),0), "
                                   "coalesce(SUM(CASE WHEN NOT (day>=?1 AND day<=?2) AND substr(day,1,7)=?3 THEN amount END),0) "
                                   "FROM payment_totals WHERE shop=?4");
    paid.bindAll({from, to, std::string(prior), c.shopId});
    paid.step();
    int64_t collected = paid.integer(0), collectedPrior = paid.integer(1);
    int64_t returned = saleReturnsPaise(saleReturnsOf(c.app, c.shopId, from, to));
    return json{{"period", {{"from", from}, {"to", to}}}, {"invoiced", {{"currentPaise", invoiced}}},
                {"collected", {{"currentPaise", collected}, {"priorPaise", collectedPrior}}},
                // What customers owe is the ledger's sundry debtors, so the books' card and the ledger agree.
                {"receivablePaise", ledgerBalance(c.app, c.shopId, acct::DEBTORS)},
                // Sales are after the returns (credit notes) issued in the same days.
                {"unpaidInvoiceCount", unpaid}, {"sales", {{"currentPaise", invoiced - returned}}}, {"returns", {{"currentPaise", returned}}},
                {"paymentStatus", {{"totalCount", count}, {"paidCount", states.integer(0)}, {"pendingCount", states.integer(1)},
                                   {"overdueCount", states.integer(2)}}},
                {"gstPayable", gstret::gstPayableOf(c.app, c.shopId, from, to)}};
  }, {true, "dashboard.read"});

  app.route("GET", "/billing-reports/receivables-aging", [](Ctx& c) {
    // Splits the amount still due by one test on the day, so a bill due today is current. There is
    // no filter on contact here, unlike in customer-summary, so bills without a party are
    // included.
    auto st = c.app.db().prepare("SELECT coalesce(SUM(CASE WHEN overdue<?1 THEN due END),0), coalesce(SUM(CASE WHEN overdue<?1 THEN owing END),0), "
                                 "coalesce(SUM(CASE WHEN overdue>=?1 THEN due END),0) FROM bill_totals WHERE shop=?2");
    st.bindAll({c.app.todayIst(), c.shopId});
    st.step();
    int64_t overdue = st.integer(0), late = st.integer(1), current = st.integer(2);
    return json{{"overduePaise", overdue}, {"overdueCount", late}, {"currentPaise", current}};
  }, {true, "payments.read"});
}

}  // namespace dc
