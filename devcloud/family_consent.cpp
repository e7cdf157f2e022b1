// The shop's consent records: the notices, each purpose's answer with its time, and the refusal of
// voice and scan processing for a shop that has not agreed to AI processing.
#include <string>

#include "server.h"

namespace dc {

namespace {

const char* const PURPOSES[] = {"TOS", "PRIVACY", "AI_PROCESSING", "MODEL_TRAINING", "MARKETING"};
const char* const AI_NOTICE_VERSION = "2.1";

bool knownPurpose(const std::string& p) {
  for (auto* k : PURPOSES) if (p == k) return true;
  return false;
}

json notices() {
  return json::array({
      {{"code", "AI_PROCESSING"}, {"title", "Voice billing and bill scanning"}, {"purpose", "AI_PROCESSING"},
       {"version", AI_NOTICE_VERSION}, {"sharedWith", json::array({"Sarvam AI", "Sarvam Vision"})},
       {"ifDeclined", "Voice billing and bill scanning stay off; typing bills works as before."}},
  });
}

// One record per shop: the answer of each purpose, with who gave it, when, and for which notice version.
json stateOf(App& app, const std::string& shop) {
  auto rec = app.getShopDoc("consents", shop, "consent_" + shop);
  json out = json::array();
  for (auto* p : PURPOSES) {
    json answer = rec ? rec->value("answers", json::object()).value(p, json()) : json();
    bool granted = answer.is_object() && answer.value("granted", false);
    // An answer given to an older AI notice must be given again.
    bool restate = granted && std::string(p) == "AI_PROCESSING" && answer.value("version", "") != AI_NOTICE_VERSION;
    out.push_back({{"code", p}, {"granted", granted}, {"restatementNeeded", restate},
                   {"at", answer.is_object() ? answer.value("at", json()) : json()}});
  }
  return out;
}

}  // namespace

bool aiConsentGiven(App& app, const std::string& shop) {
  for (auto& s : stateOf(app, shop))
    if (s["code"] == "AI_PROCESSING") return s["granted"].get<bool>() && !s["restatementNeeded"].get<bool>();
  return false;
}

void needAiConsent(Ctx& c) {
  if (!aiConsentGiven(c.app, c.shopId))
    throw ApiFail{403, "Voice billing and bill scanning are off for this shop. Agree to the notice to turn them on.", "AI_CONSENT_REQUIRED"};
}

void registerConsent(App& app) {
  app.route("GET", "/consent", [](Ctx& c) { return json{{"notices", notices()}, {"state", stateOf(c.app, c.shopId)}}; });

  app.route("PUT", "/consent", [](Ctx& c) {
    auto purpose = needString(c.body, "purposeCode", 40);
    if (!knownPurpose(purpose)) throw ApiFail{400, "purposeCode is not a consent purpose", "FIELD_VALUE", {{"field", "purposeCode"}}};
    auto granted = optBool(c.body, "granted");
    if (!granted) throw ApiFail{400, "granted must be true or false", "FIELD_REQUIRED", {{"field", "granted"}}};
    auto id = "consent_" + c.shopId;
    json rec = c.app.getShopDoc("consents", c.shopId, id).value_or(json{{"id", id}, {"answers", json::object()}});
    rec["answers"][purpose] = {{"granted", *granted}, {"at", c.app.nowIso()}, {"userId", c.userId},
                               {"version", purpose == "AI_PROCESSING" ? json(AI_NOTICE_VERSION) : json(nullptr)}};
    c.app.putDoc("consents", c.shopId, rec);
    return json{{"notices", notices()}, {"state", stateOf(c.app, c.shopId)}};
  });
}

}  // namespace dc
