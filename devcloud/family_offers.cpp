// Offers and the chemist's lists: schemes, coupons and their check, loyalty settings and balances
// with their point moves, same-salt substitutes and the doctors a bill can name; and the rules a
// bill's save and issue go through for them (offers.h).
#include "offers.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "billing.h"
#include "crypto.h"

namespace dc {

namespace {

// Upper-cases byte by byte. The cast to unsigned char is needed because toupper is undefined for a
// negative char, which a non-ASCII byte can be.
std::string upper(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

std::string lower(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// Tells whether a coupon is switched on and inside its dates. A missing, null or empty date leaves
// that end open, and a moment equal to either date still passes. Dates are compared as text, which
// follows time only while both sides share one ISO layout.
bool liveNow(const json& r, const std::string& now) {
  if (r.value("isActive", true) == false) return false;
  // Read as plain json, so a stored null or a number does not throw here as a typed read would.
  auto from = r.value("validFrom", json()), to = r.value("validTo", json());
  if (from.is_string() && !from.get<std::string>().empty() && from.get<std::string>() > now) return false;
  if (to.is_string() && !to.get<std::string>().empty() && to.get<std::string>() < now) return false;
  return true;
}

// Gives the shop's loyalty document, or a switched-off set of zeros when there is none, so callers
// need no missing case: billOffers then refuses points with LOYALTY_OFF. The id "ls_" plus the
// shop is the one seedOffers writes.
json loyaltyOf(App& app, const std::string& shop) {
  auto s = app.getShopDoc("loyaltySettings", shop, "ls_" + shop);
  if (s) return *s;
  return json{{"enabled", false}, {"earnPoints", 0}, {"earnPerPaise", 0}, {"redeemValuePaise", 0}, {"minRedeemPoints", 0}, {"expiryDays", nullptr}};
}

// A customer without an account holds 0 points. The id "la_" plus the contact must match the one
// settleOffers and seedOffers write.
int64_t balanceOf(App& app, const std::string& shop, const std::string& contactId) {
  auto a = app.getShopDoc("loyaltyAccounts", shop, "la_" + contactId);
  return a ? a->value("balance", int64_t(0)) : 0;
}

// The code must already be in upper case, as only the stored side is raised here. The first match
// wins. The result points into the caller's vector, so that vector has to outlive it.
const json* couponOf(const std::vector<json>& all, const std::string& code) {
  for (auto& k : all)
    if (upper(k.value("code", "")) == code) return &k;
  return nullptr;
}

// Starts as a refusal, so an early return needs to set just the reason. billOffers fills it by
// position, so the order of the fields matters.
struct CouponCheck {
  bool valid = false;
  std::string reason;
  int64_t discountPaise = 0;
};

// Judges one coupon against a bill of the given base, in paise. The tests run in order and the
// first that fails gives the reason. Nothing is written: a use is counted in settleOffers, when
// the coupon is really spent.
CouponCheck checkCouponOn(App& app, const std::string& shop, const std::string& code, int64_t base, const std::string& contactId) {
  CouponCheck out;
  auto all = app.listDocs("coupons", shop);
  const json* k = couponOf(all, code);
  if (!k || !liveNow(*k, app.nowIso())) { out.reason = "This coupon is not valid."; return out; }
  auto forWho = k->value("contactId", json());
  if (forWho.is_string() && !forWho.get<std::string>().empty() && forWho.get<std::string>() != contactId) {
    out.reason = "This coupon is for another customer.";
    return out;
  }
  // A limit that is missing, null, zero or negative means no limit. With a limit of 3, a usedCount
  // of 2 passes and 3 is refused.
  auto limit = k->value("usageLimit", json());
  if (limit.is_number_integer() && limit.get<int64_t>() > 0 && k->value("usedCount", int64_t(0)) >= limit.get<int64_t>()) {
    out.reason = "This coupon has been used up.";
    return out;
  }
  // Tested for an integer first, because the key may hold null; then the minimum is 0 and any base
  // from zero up passes.
  int64_t min = k->value("minBillPaise", json()).is_number_integer() ? (*k)["minBillPaise"].get<int64_t>() : 0;
  if (base < min) { out.reason = "This coupon needs a bill of at least Rs " + bill::rupeesText(min) + "."; return out; }
  int64_t off = 0;
  if (k->value("kind", "") == "PERCENT") {
    // Basis points, held to 0 to 10000 so that the cut cannot pass the whole base. For a base of
    // 20000 paise and 1250 bps the cut is 20000 * 1250 / 10000 = 2500 paise; a maxDiscountPaise of
    // 2000 then brings it down to 2000.
    int64_t bps = std::clamp<int64_t>(k->value("valueBps", json()).is_number_integer() ? (*k)["valueBps"].get<int64_t>() : 0, 0, 10000);
    off = bill::divRound(base * bps, 10000);
    auto cap = k->value("maxDiscountPaise", json());
    if (cap.is_number_integer() && cap.get<int64_t>() > 0) off = std::min(off, cap.get<int64_t>());
  } else {
    // Every kind other than PERCENT is taken as a flat amount; a missing or negative one gives 0.
    off = std::max<int64_t>(0, k->value("valuePaise", json()).is_number_integer() ? (*k)["valuePaise"].get<int64_t>() : 0);
  }
  out.valid = true;
  // A flat 8000 on a base of 5000 gives 5000, so a coupon cannot take a bill below zero. The inner
  // max keeps the upper bound from falling under 0, which std::clamp does not allow.
  out.discountPaise = std::clamp<int64_t>(off, 0, std::max<int64_t>(0, base));
  return out;
}

// Salt names of a composition, compared as the interface splits them: strengths and form words
// dropped, lower case.
std::vector<std::string> saltsOf(const std::string& text) {
  // The patterns are static so that they are compiled once, since the substitutes route runs this
  // for many items. They hold lower-case letters only, so the text must be lowered before it meets
  // them.
  static const std::regex split(R"([+,;/&]|\band\b|\bwith\b)");
  // The lookahead stops a unit from matching the start of a longer word: in "5 glucose" the "g" is
  // not taken as grams.
  static const std::regex strength(R"(\d+(\.\d+)?\s*(mcg|mg|gm|g|ml|iu|%|units|unit)(?![a-z]))");
  static const std::regex words(R"(\b(tablets?|tabs?|capsules?|caps?|syrup|injection|ip|bp|usp|sr|er|xl|cr|forte|plus)\b)");
  std::vector<std::string> out;
  auto low = lower(text);
  // The -1 asks for the text between separators. "Paracetamol (500 mg) + Caffeine 30mg" gives
  // "paracetamol (500 mg) " and " caffeine 30mg", which end as "paracetamol" and "caffeine".
  for (std::sregex_token_iterator it(low.begin(), low.end(), split, -1), end; it != end; ++it) {
    std::string part = std::regex_replace(std::regex_replace(it->str(), strength, " "), words, " ");
    // Clears what the strength pattern leaves behind, such as the empty brackets of "(500 mg)" or
    // a number without a unit.
    for (auto& ch : part) if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '.' || ch == '(' || ch == ')') ch = ' ';
    std::string squeezed;
    // Drops leading spaces and folds runs into one, so the gaps left by removed words do not make
    // two equal names differ.
    for (char ch : part) if (!(ch == ' ' && (squeezed.empty() || squeezed.back() == ' '))) squeezed += ch;
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    // One or two letters left over are not taken as a salt name.
    if (squeezed.size() >= 3) out.push_back(squeezed);
  }
  // Sorted so that two lists can be compared with ==, whatever order the label names its salts in.
  std::sort(out.begin(), out.end());
  return out;
}

// True for a key that is missing, null, not text, or text that trims to nothing. d[k] is reached
// only once the value is known to be a string, because reading a missing key of a const json is
// undefined.
bool blank(const json& d, const char* k) { return trimmed(d.value(k, json()).is_string() ? d[k].get<std::string>() : "").empty(); }


// A school kit as sent: a name, an optional class and kit price, and 1 to 200 lines of the shop's items.
json kitFrom(Ctx& c, const std::string& id) {
  auto name = trimmed(needString(c.body, "name", 120));
  if (name.empty()) throw ApiFail{400, "name is required", "FIELD_REQUIRED", {{"field", "name"}}};
  // Both optional fields start as null, so a kit has them even when they are not sent. On a PUT,
  // leaving one out therefore clears it.
  json kit = {{"id", id}, {"name", name}, {"classLabel", nullptr}, {"kitPricePaise", nullptr}};
  if (auto cls = optString(c.body, "classLabel", 40)) kit["classLabel"] = trimmed(*cls);
  if (c.body.contains("kitPricePaise") && !c.body["kitPricePaise"].is_null()) {
    auto price = needInt(c.body, "kitPricePaise");
    if (price < 0) throw ApiFail{400, "kitPricePaise cannot be negative", "FIELD_VALUE", {{"field", "kitPricePaise"}}};
    kit["kitPricePaise"] = price;
  }
  if (!c.body.contains("lines") || !c.body["lines"].is_array() || c.body["lines"].empty() || c.body["lines"].size() > 200)
    throw ApiFail{400, "lines must hold 1 to 200 lines", "FIELD_VALUE", {{"field", "lines"}}};
  // One to six digits with up to three decimals: "2.5" passes, "-1" and "2.5000" do not.
  static const std::regex qty(R"(^\d{1,6}(\.\d{1,3})?$)");
  json lines = json::array();
  for (auto& l : c.body["lines"]) {
    if (!l.is_object()) throw ApiFail{400, "Each line must be an object", "FIELD_TYPE", {{"field", "lines"}}};
    auto productId = needString(l, "productId", 100);
    auto q = needString(l, "quantity", 12);
    // The pattern runs first, so std::stod meets nothing but plain digits and cannot throw. The
    // second test is for "0" or "0.000", which fit the pattern. The quantity itself is kept as the
    // text that was sent.
    if (!std::regex_match(q, qty) || std::stod(q) <= 0) throw ApiFail{400, "Each quantity must be above zero", "FIELD_VALUE", {{"field", "quantity"}}};
    // Only the item's presence is asked here; whether it can be sold is worked out in kitOut on
    // each read, as that can change after the kit is saved.
    if (!c.app.shopDocRef("products", c.shopId, productId)) throw ApiFail{400, "An item of the kit is not in this shop", "FIELD_VALUE", {{"field", "productId"}}};
    lines.push_back({{"productId", productId}, {"quantity", q}});
  }
  kit["lines"] = lines;
  return kit;
}

// A kit as read: each line with its item's name and whether it can be sold now.
json kitOut(App& app, const std::string& shop, const json& k) {
  // Works on a copy, so the name and availability stay out of the stored kit.
  json out = k;
  for (auto& l : out["lines"]) {
    auto p = app.shopDocRef("products", shop, l.value("productId", ""));
    // An item that is gone, deleted or inactive keeps its line and shows as not available; one
    // that is gone also gets a null name.
    bool live = p && !p->value("deletedAt", json()).is_string() && p->value("isActive", true) != false;
    l["name"] = p ? p->value("name", json()) : json();
    l["available"] = live;
  }
  return out;
}

}  // namespace

// Works out what a coupon and points take off a bill, without spending either; settleOffers does
// that. With strict set, a refused coupon or point count throws 422. Without it the refused one is
// left out and the rest of the bill goes on. The two are judged apart, so one can fail while the
// other counts.
BillOffers billOffers(Ctx& c, const json& d, const std::string& contactId, int64_t base, bool strict) {
  BillOffers out;
  auto code = upper(trimmed(optString(d, "couponCode", 40).value_or("")));
  if (!code.empty()) {
    static const std::regex form("^[A-Z0-9_-]{3,32}$");
    // A code of the wrong form gets the same answer as an unknown one, without reading the
    // coupons.
    auto check = std::regex_match(code, form) ? checkCouponOn(c.app, c.shopId, code, base, contactId)
                                              : CouponCheck{false, "This coupon is not valid.", 0};
    if (!check.valid && strict) throw ApiFail{422, check.reason, "COUPON_INVALID", {{"field", "couponCode"}}};
    if (check.valid) { out.couponCode = code; out.couponPaise = check.discountPaise; }
  }
  auto pts = optInt(d, "loyaltyPointsRedeem").value_or(0);
  // A count outside the range throws even when strict is off, since the field itself is malformed.
  if (pts < 0 || pts > 9999999) throw ApiFail{400, "loyaltyPointsRedeem must be 0 to 9999999", "FIELD_VALUE", {{"field", "loyaltyPointsRedeem"}}};
  if (pts > 0) {
    auto rules = loyaltyOf(c.app, c.shopId);
    auto have = balanceOf(c.app, c.shopId, contactId);
    auto min = rules.value("minRedeemPoints", int64_t(0));
    const char* why = nullptr;
    std::string text;
    // The order decides which reason is given. With 80 points held, a minimum of 100 and 90 asked,
    // the answer is POINTS_OVER_BALANCE, not POINTS_BELOW_MIN.
    if (!rules.value("enabled", false)) { why = "LOYALTY_OFF"; text = "Loyalty points are not on for this shop."; }
    else if (pts > have) { why = "POINTS_OVER_BALANCE"; text = "The customer has only " + std::to_string(have) + " points."; }
    else if (pts < min) { why = "POINTS_BELOW_MIN"; text = "Use at least " + std::to_string(min) + " points at a time."; }
    if (why && strict) throw ApiFail{422, text, why, {{"field", "loyaltyPointsRedeem"}}};
    // 150 points at a redeemValuePaise of 25 take off 3750 paise.
    if (!why) { out.points = pts; out.pointsPaise = pts * rules.value("redeemValuePaise", int64_t(0)); }
  }
  return out;
}

// Holds a bill to two rules for scheduled medicines: no price cut may touch them, and the stricter
// schedules need either a buyer's licence or the patient and doctor. It returns quietly when the
// bill passes and throws 422 when it does not.
void checkMedicines(Ctx& c, const json& d, const json& contact, const std::string& day, const std::vector<MedicineLine>& lines,
                    bool billDiscounted) {
  // The match is exact; any other text, an empty one included, counts as not scheduled.
  auto scheduled = [](const std::string& s) { return s == "H" || s == "H1" || s == "X" || s == "NDPS"; };
  // A discount on the whole bill reaches the scheduled lines too, so it sets the flag from the
  // start. A line's own discount counts only when that line is scheduled, since the others are
  // skipped before it is looked at.
  bool any = false, strict = false, h = false, discounted = billDiscounted;
  for (auto& l : lines) {
    if (!scheduled(l.schedule)) continue;
    any = true;
    if (l.discounted) discounted = true;
    if (l.schedule == "H") h = true; else strict = true;
  }
  if (!any) return;
  // Reads the request as sent, not what billOffers made of it, so even a coupon that would have
  // been dropped as not valid stops the bill.
  bool offers = !trimmed(d.value("couponCode", json()).is_string() ? d["couponCode"].get<std::string>() : "").empty()
                || optInt(d, "loyaltyPointsRedeem").value_or(0) > 0;
  if (discounted || offers)
    throw ApiFail{422, "A Schedule H, H1 or X medicine is sold at its price: no discount, coupon or loyalty points on it. Clear them or bill the medicine on its own.",
                  "SCHEDULED_AT_PRICE"};
  auto prefs = preferencesOf(c.app, c.shopId);
  // "bill.scheduleHRx" is one key with a dot in its name, not a path into nested objects. Missing
  // means off.
  bool hRx = prefs.value("tradePrefs", json::object()).value("bill.scheduleHRx", false) == true;
  // H1, X and NDPS go on to the prescription check in every shop; H alone does so only when the
  // shop has the switch on.
  if (!strict && !(h && hRx)) return;
  auto biz = c.app.docRef("businesses", c.shopId);
  // The buyer's licence is weighed only when the selling shop is itself a pharmacy; elsewhere the
  // state stays "none" and the patient and doctor are asked for.
  bool pharmacy = biz && biz->value("industryType", "") == "pharmacy";
  std::string state = "none";
  auto tf = contact.value("tradeFields", json::object());
  if (pharmacy && tf.is_object() && tf.value("drugLicenceNo", json()).is_string() && !trimmed(tf["drugLicenceNo"].get<std::string>()).empty()) {
    auto till = tf.value("dlValidTill", json());
    // Compares the first ten characters with the bill's day, so a licence valid till 2025-03-31
    // still holds on that day and is expired on 2025-04-01. Without a date of that length it
    // counts as "ok".
    state = till.is_string() && till.get<std::string>().size() >= 10 && till.get<std::string>().substr(0, 10) < day ? "expired" : "ok";
  }
  if (state == "ok") return;
  // An expired licence can still be made up for by the patient and doctor details; the state
  // changes only which message is given when they are incomplete.
  if (blank(d, "patientName") || blank(d, "doctorName") || blank(d, "doctorRegNo")) {
    if (state == "expired")
      throw ApiFail{422, "The buyer's drug licence ran out. Update it on the customer, or add the patient and the doctor.", "DRUG_LICENCE_EXPIRED"};
    throw ApiFail{422, strict ? "Schedule H1 / X medicine needs the patient name, doctor name and registration no."
                              : "Schedule H medicine needs the patient name, doctor name and registration no.",
                  "PRESCRIPTION_MISSING"};
  }
  static const std::regex reg("^[A-Za-z0-9/. -]{2,20}$");
  // Can be read as text directly, because blank() above has shown it to be a non-empty string.
  auto no = trimmed(d["doctorRegNo"].get<std::string>());
  // The pattern limits characters and length but would let "MMC" through, so a digit is asked for
  // separately. "MMC-123456" passes both.
  if (!std::regex_match(no, reg) || no.find_first_of("0123456789") == std::string::npos)
    throw ApiFail{422, "Check the doctor's registration number - it has digits, like MMC-123456", "DOCTOR_REG_NO", {{"field", "doctorRegNo"}}};
}

// Spends what the bill carries: takes the points from the account and counts one use of the
// coupon. It works from the amounts settled on the invoice, not from the request.
void settleOffers(Ctx& c, const json& inv) {
  auto contactId = inv.value("contactId", "");
  auto pts = inv.value("loyaltyPointsRedeemed", int64_t(0));
  if (pts > 0) {
    auto have = balanceOf(c.app, c.shopId, contactId);
    // The balance may have moved since the draft: the issue takes points only while they are there.
    if (pts > have) throw ApiFail{422, "The customer has only " + std::to_string(have) + " points.", "POINTS_OVER_BALANCE"};
    // With 300 points held and 120 spent, the account is written with 180 and the move below with
    // -120.
    json acc = {{"id", "la_" + contactId}, {"contactId", contactId}, {"balance", have - pts}};
    c.app.putDoc("loyaltyAccounts", c.shopId, acc);
    // The points are signed, negative for spending, and the move names the bill that took them.
    json move = {{"id", newId("lm_")}, {"contactId", contactId}, {"points", -pts}, {"invoiceId", inv["id"]}, {"at", c.app.nowIso()}};
    c.app.putDoc("loyaltyMoves", c.shopId, move);
  }
  auto code = inv.value("couponCode", json());
  // A coupon that took nothing off the bill does not use up one of its uses.
  if (code.is_string() && inv.value("couponDiscountPaise", int64_t(0)) > 0) {
    // Taken by value because the count is changed on it before it is put back.
    for (auto k : c.app.listDocs("coupons", c.shopId))
      if (upper(k.value("code", "")) == upper(code.get<std::string>())) {
        // Checked again here because other bills may have taken the last use since this one was
        // drafted.
        auto limit = k.value("usageLimit", json());
        if (limit.is_number_integer() && limit.get<int64_t>() > 0 && k.value("usedCount", int64_t(0)) >= limit.get<int64_t>())
          throw ApiFail{422, "This coupon has been used up.", "COUPON_INVALID", {{"field", "couponCode"}}};
        k["usedCount"] = k.value("usedCount", int64_t(0)) + 1;
        c.app.putDoc("coupons", c.shopId, k);
      }
  }
}

// Loads starting data. A seed that is not an object loads nothing, and a part that is left out is
// skipped.
void seedOffers(App& app, const std::string& shop, const json& offers) {
  if (!offers.is_object()) return;
  for (auto s : offers.value("schemes", json::array())) app.putDoc("schemes", shop, s);
  for (auto k : offers.value("coupons", json::array())) {
    // The id comes from the code, "SAVE10" giving "cp_save10", so the same seed yields the same id
    // on each run.
    if (!k.contains("id")) k["id"] = "cp_" + lower(k.value("code", ""));
    app.putDoc("coupons", shop, k);
  }
  if (offers.contains("loyalty")) { json l = offers["loyalty"]; l["id"] = "ls_" + shop; app.putDoc("loyaltySettings", shop, l); }
  // Maps contact id to balance. It is held in a variable because items() only refers to its
  // object: looping over items() of a temporary would leave it dangling.
  json points = offers.value("points", json::object());
  for (auto& [contact, have] : points.items()) {
    json a = {{"id", "la_" + contact}, {"contactId", contact}, {"balance", have}};
    app.putDoc("loyaltyAccounts", shop, a);
  }
  for (auto dr : offers.value("doctors", json::array())) {
    if (!dr.contains("id")) dr["id"] = newId("doc_");
    app.putDoc("doctors", shop, dr);
  }
}

void registerOffers(App& app) {
  app.route("GET", "/offers/schemes", [](Ctx& c) { return json{{"items", c.app.listDocs("schemes", c.shopId)}}; }, {true, "billing.read"});
  app.route("GET", "/offers/coupons", [](Ctx& c) { return json{{"items", c.app.listDocs("coupons", c.shopId)}}; }, {true, "billing.read"});
  // A refused coupon is a normal answer with valid false and a reason, not an error, so a caller
  // can try a code before saving a bill.
  app.route("GET", "/offers/coupons/check", [](Ctx& c) {
    auto code = upper(trimmed(c.query("code")));
    int64_t base = 0;
    // std::stoll throws both for text without a number and for one too large for 64 bits; either
    // becomes a 400.
    try { base = std::stoll(c.query("basePaise", "0")); } catch (...) {
      throw ApiFail{400, "basePaise must be a whole number", "FIELD_VALUE", {{"field", "basePaise"}}};
    }
    auto r = checkCouponOn(c.app, c.shopId, code, base, c.query("contactId"));
    return json{{"valid", r.valid}, {"reason", r.valid ? json(nullptr) : json(r.reason)}, {"discountPaise", r.discountPaise}};
  }, {true, "billing.read"});
  app.route("GET", "/loyalty/settings", [](Ctx& c) { return loyaltyOf(c.app, c.shopId); }, {true, "billing.read"});
  app.route("GET", "/loyalty/customers/{id}", [](Ctx& c) {
    // Needed because balanceOf answers 0 for an unknown id, which would look like a customer
    // without points.
    if (!c.app.shopDocRef("contacts", c.shopId, c.params[0])) throw ApiFail{404, "This customer is not in the shop.", "NOT_FOUND"};
    auto rules = loyaltyOf(c.app, c.shopId);
    auto have = balanceOf(c.app, c.shopId, c.params[0]);
    // 240 points at a redeemValuePaise of 25 are worth 6000 paise.
    return json{{"rules", rules}, {"balance", have}, {"balanceValuePaise", have * rules.value("redeemValuePaise", int64_t(0))}, {"pending", 0}};
  }, {true, "billing.read"});

  app.route("GET", "/pharmacy/substitutes/{id}", [](Ctx& c) {
    auto item = c.app.shopDocRef("products", c.shopId, c.params[0]);
    if (!item) throw ApiFail{404, "This item is not in the shop.", "NOT_FOUND"};
    auto salt = item->value("saltComposition", json()).is_string() ? (*item)["saltComposition"].get<std::string>() : "";
    auto mine = saltsOf(salt);
    json items = json::array();
    int64_t price = item->value("sellingPricePaise", int64_t(0));
    // Without this test an item with no salt names would match every other item that has none, as
    // two empty lists are equal.
    if (!mine.empty())
      for (auto& p : c.app.listDocs("products", c.shopId)) {
        if (p.value("id", "") == c.params[0] || p.value("isActive", true) == false || !p.value("saltComposition", json()).is_string()) continue;
        // The whole lists must agree, so an item with one salt more is no substitute. Strengths
        // were dropped in saltsOf, so items of different strength do match.
        if (saltsOf(p["saltComposition"].get<std::string>()) != mine) continue;
        auto inv = c.app.shopDocRef("inventory", c.shopId, "inv_" + p.value("id", ""));
        int64_t onHand = inv ? inv->value("onHandMillis", int64_t(0)) : 0;
        // Items with no stock, or with no inventory document at all, are not offered.
        if (onHand <= 0) continue;
        int64_t sp = p.value("sellingPricePaise", int64_t(0));
        // The difference is the substitute's price less the asked item's: 4500 against 5000 gives
        // -500, so a negative number means cheaper.
        items.push_back({{"id", p["id"]}, {"name", p.value("name", "")}, {"priceDifferencePaise", sp - price},
                         {"quantityOnHand", bill::qtyText(onHand)}, {"sellingPricePaise", sp}});
      }
    return json{{"salt", salt}, {"items", items}};
  }, {true, "catalog.read"});

  app.route("GET", "/pharmacy/consent-text", [](Ctx&) {
    return json{{"text", "The customer agreed that a photo of their prescription is kept with this bill, for the shop's Schedule H record only. "
                         "It is never shared or shown on the bill."}};
  }, {true, "billing.read"});
  app.route("PUT", "/pharmacy/prescriptions/{id}", [](Ctx& c) {
    if (!c.app.shopDocRef("invoices", c.shopId, c.params[0])) throw ApiFail{404, "This bill is not in the shop.", "NOT_FOUND"};
    // Leaving the field out counts as no consent, and the refusal comes before the image is read
    // or kept.
    if (optBool(c.body, "consent").value_or(false) != true)
      throw ApiFail{422, "The customer's consent is needed to keep the photo.", "CONSENT_REQUIRED", {{"field", "consent"}}};
    auto url = needString(c.body, "imageDataUrl", 2100000);
    // Checked by hand: a regular expression over two million characters would recurse too deep.
    auto comma = url.find(',');
    // Takes the text up to and including the comma. With no comma the heading is empty and matches
    // neither accepted form, so the image is refused.
    auto head = url.substr(0, comma == std::string::npos ? 0 : comma + 1);
    bool ok = (head == "data:image/jpeg;base64," || head == "data:image/png;base64,") && url.size() > head.size()
              && std::all_of(url.begin() + head.size(), url.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '+' || ch == '/' || ch == '='; });
    if (!ok) throw ApiFail{400, "imageDataUrl must be a JPEG or PNG image", "FIELD_VALUE", {{"field", "imageDataUrl"}}};
    // Kept under the bill's own id, so a bill has one photo document and the GET and DELETE routes
    // find it by the bill.
    json d = {{"id", c.params[0]}, {"invoiceId", c.params[0]}, {"imageDataUrl", url}, {"by", c.userId}};
    c.app.putDoc("prescriptions", c.shopId, d);
    return json{{"invoiceId", c.params[0]}};
  }, {true, "invoice.create"});
  app.route("GET", "/pharmacy/prescriptions/{id}", [](Ctx& c) {
    auto d = c.app.getShopDoc("prescriptions", c.shopId, c.params[0]);
    if (!d) throw ApiFail{404, "No prescription photo with this bill.", "NOT_FOUND"};
    return json{{"imageDataUrl", (*d)["imageDataUrl"]}};
  }, {true, "billing.read"});
  app.route("DELETE", "/pharmacy/prescriptions/{id}", [](Ctx& c) {
    c.app.deleteDoc("prescriptions", c.shopId, c.params[0]);
    return json{{"deleted", true}};
  }, {true, "invoice.create"});

  app.route("GET", "/pharmacy/doctors", [](Ctx& c) {
    json items = json::array();
    std::vector<std::string> seen;
    // Adds a doctor once by trimmed, lower-cased name, so " Dr Rao" and "dr rao" are one entry.
    // The first one seen keeps its spelling, registration number and source.
    auto add = [&](const std::string& name, const json& reg, const char* source) {
      auto key = lower(trimmed(name));
      if (key.empty() || std::find(seen.begin(), seen.end(), key) != seen.end()) return;
      seen.push_back(key);
      items.push_back({{"name", trimmed(name)}, {"regNo", reg}, {"source", source}});
    };
    // The shop's own list goes first so that its registration number wins over what was typed on a
    // bill.
    for (auto& d : c.app.listDocs("doctors", c.shopId)) add(d.value("name", ""), d.value("regNo", json()), "master");
    for (auto& inv : c.app.listDocs("invoices", c.shopId))
      if (inv.value("doctorName", json()).is_string()) add(inv["doctorName"], inv.value("doctorRegNo", json()), "bills");
    return json{{"items", items}};
  }, {true, "billing.read"});
  app.route("GET", "/stationery/kits", [](Ctx& c) {
    json items = json::array();
    for (auto& k : c.app.listDocs("schoolKits", c.shopId)) items.push_back(kitOut(c.app, c.shopId, k));
    return json{{"items", items}};
  }, {true, "billing.read"});
  app.route("POST", "/stationery/kits", [](Ctx& c) {
    // kitFrom throws on a bad body before anything is stored.
    auto kit = kitFrom(c, newId("kit_"));
    c.app.putDoc("schoolKits", c.shopId, kit);
    c.status = 201;
    return kitOut(c.app, c.shopId, kit);
  }, {true, "catalog.write"});
  app.route("PUT", "/stationery/kits/{id}", [](Ctx& c) {
    // Looked up first so that a PUT cannot create a kit under an id chosen by the caller. The id
    // is taken from the path; one in the body is ignored.
    if (!c.app.getShopDoc("schoolKits", c.shopId, c.params[0])) throw ApiFail{404, "That school kit is not there", "NOT_FOUND"};
    auto kit = kitFrom(c, c.params[0]);
    c.app.putDoc("schoolKits", c.shopId, kit);
    return kitOut(c.app, c.shopId, kit);
  }, {true, "catalog.write"});
  app.route("DELETE", "/stationery/kits/{id}", [](Ctx& c) {
    if (!c.app.getShopDoc("schoolKits", c.shopId, c.params[0])) throw ApiFail{404, "That school kit is not there", "NOT_FOUND"};
    c.app.deleteDoc("schoolKits", c.shopId, c.params[0]);
    return json(nullptr);
  }, {true, "catalog.write"});
}

}  // namespace dc
