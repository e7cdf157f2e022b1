// Sales invoices: preview, draft create and patch, issue (with the offline-number rules),
// cancel, read and list. Prices come from the stand-in's own arithmetic (billing.cpp).
#include <algorithm>
#include <cctype>
#include <ctime>

#include "billing.h"
#include "money.h"
#include "offers.h"
#include "server.h"

namespace dc {

namespace {

// A day the calendar has: no 30 February.
bool isDay(const std::string& d) { return isDayText(d); }

// The filed-month warning of a bill day, or null: the month's return is taken as filed on the
// 11th of the next month, so a day in such a month (not after today) is reported late.
json filedMonthWarning(const std::string& day, const std::string& today) {
  // Days are compared as text, which works because YYYY-MM-DD sorts in date order.
  if (day > today) return nullptr;
  // The due day falls in the month after the bill's, so December has to roll into January. A bill
  // of 2026-12-20 gives 2027-01-11.
  int y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2)) + 1;
  if (m == 13) { m = 1; ++y; }
  char due[32];  // room for any int the compiler cannot rule out
  std::snprintf(due, sizeof due, "%04d-%02d-11", y, m);
  // The 11th itself still counts as in time: for a bill of 2026-11-20 there is no warning on
  // 2026-12-11 and there is one from 2026-12-12.
  if (today <= due) return nullptr;
  return "The GST return for this month is already filed.";
}

// Drafts marked as table bills are priced so only while the cloud itself prices one (a request
// holds the server's lock throughout): a client's own draft cannot ask for the dish rate.
int tableBillPricing = 0;

// What priceDraft hands back. On a save, checks stays null because priceDraft enforces the rules
// and returns before filling it.
struct Priced {
  json inv;          // the invoice fields worked out from the draft
  json checks;       // stock, credit and price checks (preview only)
};

// Finds an item's GST rate on a day: an exempt item is 0, then the latest dated change that has
// begun, then the item's default. With changes to 500 from 2025-09-22 and 1800 from 2026-04-01, a
// bill of 2026-01-10 gets 500. `known` turns false only when none of these gives a rate, so a
// caller can tell a true 0 from a missing one.
int rateOnDay(const json& item, const std::string& day, bool& known) {
  known = true;
  if (item.value("isGstExempt", false)) return 0;
  // -1 marks that no dated change applies, since 0 is itself a valid rate.
  int rate = -1;
  std::string best;
  if (item.contains("gstRateChanges") && item["gstRateChanges"].is_array())
    for (auto& ch : item["gstRateChanges"]) {
      auto from = ch.value("from", "");
      // Entries may stand in any order, as the latest start seen so far is kept. When two share
      // the same start, the later one in the list wins.
      if (!from.empty() && from.substr(0, 10) <= day && from >= best) {
        best = from;
        rate = ch.value("exempt", false) ? 0 : ch.value("rateBps", 0);
      }
    }
  if (rate >= 0) return rate;
  if (item.contains("defaultGstRateBps") && item["defaultGstRateBps"].is_number_integer()) return item["defaultGstRateBps"];
  known = false;
  return 0;
}

// Rupee text of 1-9 whole digits and up to 2 decimals, in paise.
std::optional<int64_t> rupeeTextPaise(const json& v) {
  // A JSON number is turned into its text first, so 12.5 and "12.5" take the same path and no
  // floating-point sum touches the money. Other types become empty text and are refused.
  std::string t = v.is_string() ? trimmed(v.get<std::string>()) : v.is_number() ? v.dump() : "";
  size_t dot = t.find('.');
  std::string whole = t.substr(0, dot), frac = dot == std::string::npos ? "" : t.substr(dot + 1);
  auto digits = [](const std::string& x) { return std::all_of(x.begin(), x.end(), [](unsigned char ch) { return ch >= '0' && ch <= '9'; }); };
  if (whole.empty() || whole.size() > 9 || !digits(whole)) return std::nullopt;
  // A dot must be followed by one or two digits, so "5." is refused, as is "5.123".
  if (dot != std::string::npos && (frac.empty() || frac.size() > 2 || !digits(frac))) return std::nullopt;
  while (frac.size() < 2) frac += '0';
  // The fraction was padded to two digits, so "12.5" is 12 * 100 + 50 = 1250. Nine whole digits
  // keep the product well inside 64 bits.
  return std::stoll(whole) * 100 + std::stoll(frac);
}

// A form field left blank may arrive as null or as empty text, and both count as not filled. A 0
// or false counts as filled.
bool present(const json& f, const char* k) {
  return f.contains(k) && !f[k].is_null() && !(f[k].is_string() && f[k].get<std::string>().empty());
}

// A used item sold on the margin: its cost stays out of the taxable value and the margin is taxed
// at the entry's own rate. Nothing when the line's trade fields carry no usable entry.
struct UsedMargin { int64_t costPaise = 0; int rateBps = 1800; };
// Tries the vMargin fields first and looks at uMarginCostRs only when vMarginCostRs is not filled.
// A cost that cannot be read becomes 0, which the last check turns into no margin, so the line is
// then taxed on its full value like any other.
std::optional<UsedMargin> usedMarginOf(const json& line) {
  if (!line.contains("tradeFields") || !line["tradeFields"].is_object()) return std::nullopt;
  const json& f = line["tradeFields"];
  UsedMargin m;
  if (present(f, "vMarginCostRs")) {
    m.costPaise = rupeeTextPaise(f["vMarginCostRs"]).value_or(0);
    std::string src = f.value("vMarginSource", json()).is_string() ? trimmed(f["vMarginSource"].get<std::string>()) : "";
    for (auto& ch : src) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const json& r = f.value("vMarginRate", json());
    std::string rate = r.is_string() ? trimmed(r.get<std::string>()) : r.is_number() ? r.dump() : "";
    // The first kind of entry chooses between two rates: "18" gives 1800 and anything else 1200.
    // The second kind keeps the struct's default of 1800.
    m.rateBps = rate == "18" ? 1800 : 1200;
    // The source is compared in capitals, so its case does not matter, but an entry that names
    // neither source is not used.
    if (src != "PRIVATE" && src != "REGISTERED") return std::nullopt;
  } else if (present(f, "uMarginCostRs")) {
    m.costPaise = rupeeTextPaise(f["uMarginCostRs"]).value_or(0);
  } else {
    return std::nullopt;
  }
  if (m.costPaise <= 0) return std::nullopt;
  return m;
}

// A promoter's construction service: one third of its value is land, outside the taxable value.
bool promoterConstruction(const json& service) {
  if (service.value("isGstExempt", false)) return false;
  auto sac = service.value("sacCode", json());
  // Only the digits of the code are kept, so spaces or dashes typed into it do not hide the 9954
  // prefix.
  std::string digits;
  if (sac.is_string()) for (char ch : sac.get<std::string>()) if (ch >= '0' && ch <= '9') digits.push_back(ch);
  auto v = service.value("gstVariant", json());
  // The code alone is not enough: the service must also carry one of the two promoter variants, or
  // no land share is taken out.
  return digits.rfind("9954", 0) == 0 && v.is_string() && (v == "promoter_affordable" || v == "promoter_other");
}

// Text fields that priceDraft copies from the draft to the bill as they stand. A name listed here
// also gets the check that its value is text; null is skipped.
const char* DRAFT_TEXT_FIELDS[] = {"dueDate", "notes", "terms", "poNumber", "poDate", "vehicleNumber", "transporterName",
                                   "ewayBillNumber", "dispatchNumber", "deliveryDate", "salespersonUserId", "storeId",
                                   "counterStaffId", "creditOverrideReason", "patientName", "doctorName", "doctorRegNo",
                                   "couponCode", "supplyType", "exportType", "destinationCountryCode", "shippingBillNumber",
                                   "shippingBillDate", "portCode", "priceListId", "series", "editOfInvoiceId"};

// Counts characters, not bytes: in UTF-8 every byte after the first of a character has the form
// 10xxxxxx and is skipped. A Hindi letter of three bytes therefore counts once, while a vowel sign
// counts as its own. Spaces and digits count as well.
size_t letters(const std::string& s) {
  size_t n = 0;
  for (unsigned char ch : s) if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

// The bill details a clerk types, held to the same rules as the editor: a 12-digit e-way bill
// number, at most 10 charges, a receipt number on every charge paid on the customer's behalf, a
// delivery address with a line, a city and a state, and export details of known shapes.
bool allDigits(const std::string& s) {
  // Empty text is not a number here, so callers that allow a blank field test for that first.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char ch) { return ch >= '0' && ch <= '9'; });
}

// Runs inside priceDraft, so preview, save and patch hold a draft to the same rules. The first
// broken rule throws and ends the pricing; `bad` never returns.
void checkBillDetails(const json& d) {
  auto bad = [](const char* field, const std::string& text) { throw ApiFail{400, text, "FIELD_VALUE", {{"field", field}}}; };
  if (auto e = optString(d, "ewayBillNumber", 40); e && !(e->size() == 12 && allDigits(*e))) bad("ewayBillNumber", "An e-way bill number has 12 digits.");
  // The results are dropped on purpose: optString is called here just for its own check of each
  // field against its cap.
  for (auto [f, cap] : {std::pair{"poNumber", size_t(40)}, {"vehicleNumber", size_t(20)}, {"transporterName", size_t(100)}, {"dispatchNumber", size_t(40)}})
    optString(d, f, cap);
  if (d.contains("additionalCharges") && d["additionalCharges"].is_array()) {
    if (d["additionalCharges"].size() > 10) bad("additionalCharges", "A bill carries at most 10 charges.");
    for (auto& ch : d["additionalCharges"]) {
      // A charge that is not an object can be passed over, because priceDraft has already refused
      // it by the time this runs.
      if (!ch.is_object() || !optBool(ch, "pureAgent").value_or(false)) continue;
      auto no = trimmed(optString(ch, "receiptNo", 200).value_or(""));
      // The length is taken after trimming and in characters, so blanks cannot make up the three
      // that are needed.
      if (letters(no) < 3 || letters(no) > 40) bad("additionalCharges.receiptNo", "A charge paid on the customer's behalf needs its receipt number (3 to 40 characters).");
    }
  }
  if (d.contains("shipTo") && !d["shipTo"].is_null()) {
    const json& s = d["shipTo"];
    if (!s.is_object()) throw ApiFail{400, "shipTo must be an object", "FIELD_TYPE", {{"field", "shipTo"}}};
    if (trimmed(optString(s, "line1", 200).value_or("")).empty() || trimmed(optString(s, "city", 100).value_or("")).empty())
      bad("shipTo", "A delivery address needs an address line and a city.");
    auto st = optString(s, "stateCode", 2).value_or("");
    if (!(st.size() == 2 && allDigits(st))) bad("shipTo.stateCode", "A delivery address needs its state.");
    auto pin = optString(s, "pincode", 6).value_or("");
    if (!pin.empty() && !allDigits(pin)) bad("shipTo.pincode", "A PIN code is up to 6 digits.");
  }
  if (auto t = optString(d, "exportType", 40); t && *t != "WITH_IGST" && *t != "WITHOUT_IGST_LUT") bad("exportType", "exportType must be WITH_IGST or WITHOUT_IGST_LUT");
  if (auto cc = optString(d, "destinationCountryCode", 2);
      cc && !(cc->size() == 2 && std::all_of(cc->begin(), cc->end(), [](unsigned char ch) { return ch >= 'A' && ch <= 'Z'; }) && *cc != "IN"))
    bad("destinationCountryCode", "The country of an export is a two-letter code other than IN.");
  if (auto port = optString(d, "portCode", 6); port && !std::all_of(port->begin(), port->end(), [](unsigned char ch) { return std::isupper(ch) || std::isdigit(ch); }))
    bad("portCode", "A port code is up to 6 capital letters and digits.");
}

// Shared by the price, making-discount and rule-override checks. The credit override is stricter
// and asks for the owner's role directly.
bool ownerOrAdmin(const Ctx& c) { return c.role == "owner" || c.role == "admin"; }

// Caps of a jewellery line's own pricing fields: a rate per gram, making per gram or in percent,
// and weights, each within what a real ornament can carry.
template <class Where>
void checkJewelCaps(const json& l, Where where) {
  if (!l.contains("tradeFields") || !l["tradeFields"].is_object()) return;
  const json& f = l["tradeFields"];
  // Reads a field given as a number or as numeric text. Missing, null and empty give nothing, so
  // their caps are not tested. The throw stands after the try block, because inside it the
  // catch-all would swallow the refusal.
  auto num = [&](const char* k) -> std::optional<double> {
    if (!f.contains(k) || f[k].is_null()) return std::nullopt;
    if (f[k].is_number()) return f[k].get<double>();
    if (f[k].is_string() && !f[k].get<std::string>().empty()) {
      try { return std::stod(f[k].get<std::string>()); } catch (...) {}
      throw ApiFail{400, std::string(k) + " must be a number", "FIELD_VALUE", where("tradeFields")};
    }
    return std::nullopt;
  };
  auto refuse = [&](const std::string& text) { throw ApiFail{422, text, "JEWEL_CAP", where("tradeFields")}; };
  // The rate is in paise, so 5000000 is the Rs 50,000 of the message.
  if (auto r = num("ratePaise"); r && (*r < 0 || *r > 5000000)) refuse("A metal rate is at most Rs 50,000 a gram.");
  for (auto k : {"grossWt", "stoneWt", "netWt"})
    if (auto w = num(k); w && (*w < 0 || *w > 99999.999)) refuse("A weight is at most 99,999.999 g.");
  // Making with no mode is taken as a flat amount, which has a lower bound but no cap below.
  auto mode = f.value("makingMode", json()).is_string() ? f["makingMode"].get<std::string>() : std::string("FLAT");
  if (auto m = num("making"); m) {
    if (*m < 0) refuse("Making cannot be below 0.");
    // Unlike the metal rate, making is held in rupees here, or in percent under the other mode.
    if (mode == "PER_GRAM" && *m > 50000) refuse("Making is at most Rs 50,000 a gram.");
    if (mode == "PERCENT" && *m > 100) refuse("Making is at most 100% of the metal.");
  }
}

// The role rules a screen shows, held again here for every save (and so for every sync push):
// a credit block lifted only by the owner with a reason, a price below the lowest selling price
// only for the owner or an admin when the shop blocks staff, and a rule override only from the
// owner or an admin with a reason of at least 10 letters.
void checkSaveRules(const Ctx& c, const json& d, const json& prefs, bool creditNotice, bool belowMin) {
  // The reason is trimmed first, so blanks alone neither trip the role check nor lift a block.
  auto reason = trimmed(optString(d, "creditOverrideReason", 1000).value_or(""));
  // A reason from someone other than the owner is refused even when no limit is broken.
  if (!reason.empty() && c.role != "owner")
    throw ApiFail{403, "Only the owner can bill past a credit limit.", "CREDIT_OVERRIDE_ROLE", {{"field", "creditOverrideReason"}}};
  // With the default WARN the notice blocks nothing. Under BLOCK the owner's reason of 3 to 240
  // characters lets the bill through.
  if (creditNotice && prefs.value("creditLimitAction", "WARN") == "BLOCK" && (letters(reason) < 3 || letters(reason) > 240))
    throw ApiFail{422, "This bill takes the party past its credit limit.", "CREDIT_LIMIT_BLOCKED"};
  if (belowMin && prefs.value("belowMinPriceBlockStaff", false) && !ownerOrAdmin(c))
    throw ApiFail{422, "A line is below the lowest selling price. Only the owner or an admin can bill it.", "BELOW_MIN_PRICE"};
  // The cap is off unless the shop has set a whole number. Owner, admin and accountant are not
  // bound by it.
  auto discCap = prefs.value("jewelStaffMakingDiscMaxBps", json());
  if (discCap.is_number_integer() && !ownerOrAdmin(c) && c.role != "accountant" && d.contains("lines") && d["lines"].is_array())
    for (auto& l : d["lines"]) {
      if (!l.is_object() || !l.contains("tradeFields") || !l["tradeFields"].is_object()) continue;
      auto v = l["tradeFields"].value("makingDisc", json());
      double pct = v.is_number() ? v.get<double>() : 0;
      if (v.is_string() && !v.get<std::string>().empty()) try { pct = std::stod(v.get<std::string>()); } catch (...) {}
      // The discount is in percent and the cap in hundredths of a percent. The small margin
      // absorbs floating-point noise: 1.1 * 100 comes out a hair above 110 and would otherwise
      // break a cap of exactly 110.
      if (pct * 100 > discCap.get<int64_t>() + 1e-9)
        throw ApiFail{422, "This making discount is above what staff may give. Ask the owner.", "JEWEL_DISC_CAP", {{"maxBps", discCap}}};
    }
  if (d.contains("ruleOverride") && !d["ruleOverride"].is_null()) {
    const json& o = d["ruleOverride"];
    if (!o.is_object()) throw ApiFail{400, "ruleOverride must be an object", "FIELD_TYPE", {{"field", "ruleOverride"}}};
    // The role is tested before the reason, so staff get the role refusal however well they
    // explain.
    if (!ownerOrAdmin(c)) throw ApiFail{403, "Only the owner or an admin can change this.", "FORBIDDEN_ROLE", {{"field", "ruleOverride"}}};
    needString(o, "code", 40);
    auto why = trimmed(needString(o, "reason", 300));
    if (letters(why) < 10) throw ApiFail{400, "Say why in at least 10 letters.", "FIELD_VALUE", {{"field", "ruleOverride.reason"}}};
  }
}

// Turns a draft body into a full bill: it settles the day, the seller's tax standing and the place
// of supply, builds one priced line per item, prices the whole through bill::priceBill and copies
// the results into inv. With withChecks, as in the preview, broken credit and price rules are
// reported in checks; without it they throw. It does not store the bill, so a caller that gets a
// result still has to save it.
Priced priceDraft(Ctx& c, const json& d, bool withChecks = false) {
  App& app = c.app;
  Priced out;
  json& inv = out.inv;
  auto contactId = needString(d, "contactId", 100);
  auto contact = app.shopDocRef("contacts", c.shopId, contactId);
  if (!contact) throw ApiFail{422, "This customer is not in the shop.", "CONTACT_UNKNOWN", {{"field", "contactId"}, {"id", contactId}}};
  auto bizRef = app.docRef("businesses", c.shopId);
  if (!bizRef) throw std::bad_optional_access();  // as the copy it replaces
  const json& biz = *bizRef;
  auto prefs = preferencesOf(app, c.shopId);

  std::string day = app.todayIst();
  // A full timestamp is turned into the day it was in India: "2026-03-31T20:00:00Z" is billed on
  // 2026-04-01.
  if (auto dt = optString(d, "invoiceDate", 40)) {
    day = istDayOf(*dt);
    if (day.empty()) throw ApiFail{400, "invoiceDate must be a date YYYY-MM-DD", "FIELD_VALUE", {{"field", "invoiceDate"}}};
  }
  std::string regType = biz.value("registrationType", "regular");
  auto regOn = biz.value("gstRegisteredOn", json());
  // A bill dated before the shop's GST registration is priced as from an unregistered seller,
  // whatever the shop is today.
  if (regOn.is_string() && regOn.get<std::string>().size() >= 10 && day < regOn.get<std::string>().substr(0, 10)) regType = "unregistered";
  // For other registration types rates are 0, no HSN code is demanded and the document is a bill
  // of supply without the seller's GSTIN.
  bool taxInvoice = regType == "regular" || regType == "sez" || regType == "government";

  std::string seller = biz.value("stateCode", "");
  std::string pos;
  // The place of supply comes from the first of these that has one: the draft, the buyer's GSTIN,
  // the buyer's state, the seller's own state. A GSTIN opens with its state code, so one starting
  // with 27 gives "27".
  if (auto p = optString(d, "placeOfSupplyStateCode", 2)) {
    if (p->size() != 2 || p->find_first_not_of("0123456789") != std::string::npos)
      throw ApiFail{400, "placeOfSupplyStateCode must be two digits", "FIELD_VALUE", {{"field", "placeOfSupplyStateCode"}}};
    pos = *p;
  }
  auto g = contact->value("gstin", json());
  if (pos.empty() && g.is_string() && g.get<std::string>().size() >= 2 && std::isdigit(static_cast<unsigned char>(g.get<std::string>()[0])))
    pos = g.get<std::string>().substr(0, 2);
  if (pos.empty() && contact->value("stateCode", json()).is_string()) pos = (*contact)["stateCode"];
  if (pos.empty()) pos = seller;
  if (pos.empty())
    throw ApiFail{422, "Choose a Place of Supply — this customer has no state on record, and GST cannot be split into CGST/SGST or IGST without one.",
                  "PLACE_OF_SUPPLY_MISSING"};
  auto supplyType = optString(d, "supplyType", 20).value_or("");
  // Tax is split within the state only when both states are known and equal. An export or a supply
  // to an SEZ counts as inter-state even when the two codes match.
  bool intra = supplyType != "EXPORT" && supplyType != "SEZ" && !seller.empty() && seller == pos;
  // Goods going out under bond or LUT are zero-rated: no IGST on the lines or the charges.
  bool underLut = (supplyType == "EXPORT" || supplyType == "SEZ") && optString(d, "exportType", 40).value_or("") == "WITHOUT_IGST_LUT";
  bool ut = bill::isUtgstState(pos);

  if (!d.contains("lines") || !d["lines"].is_array()) throw ApiFail{400, "lines must be a list", "FIELD_TYPE", {{"field", "lines"}}};
  if (d["lines"].empty()) throw ApiFail{422, "A bill needs at least one item", "LINES_EMPTY", {{"field", "lines"}}};
  if (d["lines"].size() > 500) throw ApiFail{422, "A bill holds at most 500 lines", "LINES_TOO_MANY", {{"field", "lines"}}};

  bill::BillIn bin;
  bin.evenTax = intra && taxInvoice;
  bin.roundOn = prefs.value("invoiceRoundOffEnabled", true) != false;
  bin.reverseCharge = optBool(d, "reverseCharge").value_or(false);
  // Only the cloud's own settle of a delivery app's order bills the GST to the app (section 9(5)).
  bool tableBill = tableBillPricing > 0 && d.value(TABLE_BILL_KEY, false) == true;
  // The operator pays the tax only if the bill is a table bill, the flag is set and a name is left
  // after trimming.
  std::string operatorName = tableBill && d.value(OPERATOR_PAYS_KEY, false) == true ? trimmed(d.value(OPERATOR_NAME_KEY, "")) : "";
  bin.taxPaidByOperator = !operatorName.empty();
  bin.dayIso = day;
  auto priceList = priceListFor(app, c.shopId, *contact, d, day);
  // A restaurant's table bill (made only by the cloud's own settle): goods served at the table take
  // the dish rate with the restaurant's code and no cess, unless the shop overrode that rule.
  std::optional<int> tableRate;
  if (tableBill && tableGoodsAtDishRate(biz)) {
    // Looks for the highest known rate among the dishes on the bill, meaning products under a
    // service code that are not exempt. With dishes at 500 and 1800, a bottled drink on the same
    // bill goes at 1800. If no dish gives a rate, the default is used.
    int top = -1;
    for (auto& l : d["lines"]) {
      if (!l.is_object() || !l.value("productId", json()).is_string()) continue;
      auto item = app.shopDocRef("products", c.shopId, l["productId"].get<std::string>());
      if (!item || !isServiceCode(item->value("hsnCode", json())) || item->value("isGstExempt", false)) continue;
      bool known = true;
      int r = rateOnDay(*item, day, known);
      if (known) top = std::max(top, r);
    }
    tableRate = top >= 0 ? top : DEFAULT_TABLE_RATE_BPS;
  }
  json srcLines = json::array();
  json stock = json::array(), belowMin = json::array(), missingHsn = json::array();
  std::vector<MedicineLine> medicines;
  // Each pass adds one entry to bin.lines and one to srcLines. The two must stay in step, because
  // the results are later matched to their lines by index alone.
  for (size_t i = 0; i < d["lines"].size(); ++i) {
    const json& l = d["lines"][i];
    // Builds the error details with the line's place counted from 0, so a screen can mark the
    // right row.
    auto where = [&](const char* f) { return json{{"field", "lines[" + std::to_string(i) + "]." + f}, {"line", i}}; };
    if (!l.is_object()) throw ApiFail{400, "Each line must be an object", "FIELD_TYPE", where("")};
    checkTradeFields(l, "lines[" + std::to_string(i) + "].tradeFields");
    bool isService = l.contains("serviceItemId") && !l["serviceItemId"].is_null();
    bool isGoods = l.contains("productId") && !l["productId"].is_null();
    // The two flags are equal when the line names both a product and a service or neither, and
    // both cases are refused.
    if (isService == isGoods) throw ApiFail{400, "Each line needs a productId or a serviceItemId", "LINE_ITEM", where("productId")};
    std::string itemId = isGoods ? needString(l, "productId", 100) : needString(l, "serviceItemId", 100);
    auto item = app.shopDocRef(isGoods ? "products" : "service-items", c.shopId, itemId);
    if (!item) throw ApiFail{422, "An item on this bill is not in the shop.", isGoods ? "PRODUCT_UNKNOWN" : "SERVICE_UNKNOWN",
                             [&] { auto w = where(isGoods ? "productId" : "serviceItemId"); w["id"] = itemId; return w; }()};
    auto qtyText = trimmed(needString(l, "quantity", 20));
    auto qty = bill::parseQtyMillis(qtyText);
    if (!qty) throw ApiFail{400, "Invalid quantity for \"" + item->value("name", "") + "\"", "QUANTITY_INVALID", where("quantity")};
    bill::LineIn li;
    li.qtyMillis = *qty;
    // A price typed on the line wins over the price list, which wins over the item's selling
    // price. The step for other units below may still replace what was found, but never a typed
    // price.
    auto price = optInt(l, "unitPricePaise");
    // The price list is asked only when the line is sold in the item's own unit, so its rate is
    // never applied to a box or a pack.
    bool ownUnit = !l.contains("unit") || !l["unit"].is_string() || l["unit"].get<std::string>().empty() ||
                   l["unit"].get<std::string>() == item->value("unit", "");
    if (!price && priceList && ownUnit) price = priceFromList(*priceList, *item, isGoods, *qty);
    if (!price) {
      auto sp = item->value("sellingPricePaise", json());
      if (!sp.is_number_integer())
        throw ApiFail{422, "\"" + item->value("name", "") + "\" has no price. Set it in Items first.", "PRICE_MISSING", where("unitPricePaise")};
      price = sp.get<int64_t>();
    }
    // A sale unit other than the item's own sells at that unit's rate; stock moves by its factor.
    int64_t factorMillis = 1000;
    std::string unitText;
    if (auto u = optString(l, "unit", 10); u && !u->empty() && *u != item->value("unit", "")) {
      const json* rate = nullptr;
      if (item->contains("unitRates") && (*item)["unitRates"].is_array())
        for (auto& r : (*item)["unitRates"]) if (r.is_object() && r.value("unit", "") == *u) rate = &r;
      if (!rate) throw ApiFail{422, "\"" + item->value("name", "") + "\" is not sold by " + *u + ".", "UNIT_UNKNOWN", where("unit")};
      auto f = bill::parseQtyMillis(rate->value("factor", ""));
      if (!f) throw ApiFail{422, "The unit " + *u + " of \"" + item->value("name", "") + "\" has no usable factor.", "UNIT_UNKNOWN", where("unit")};
      // The factor is in thousandths, like quantities. A box of 12 has 12000, so 2 boxes are 2000
      // * 12000 / 1000 = 24000, or 24 pieces of stock.
      factorMillis = *f;
      unitText = *u;
      // `price` already holds the item's own rate here, so the body is asked again to learn
      // whether the clerk typed one.
      if (!optInt(l, "unitPricePaise") && rate->value("ratePaise", json()).is_number_integer()) price = (*rate)["ratePaise"].get<int64_t>();
    }
    if (*price < 0) throw ApiFail{400, "unitPricePaise cannot be negative", "FIELD_VALUE", where("unitPricePaise")};
    checkJewelCaps(l, where);
    li.unitPricePaise = *price;
    li.discountBps = static_cast<int>(optInt(l, "discountBps").value_or(0));
    li.discountPaise = optInt(l, "discountPaise").value_or(0);
    if (li.discountBps < 0 || li.discountBps > 10000) throw ApiFail{400, "discountBps must be 0 to 10000", "FIELD_VALUE", where("discountBps")};
    if (li.discountPaise < 0) throw ApiFail{400, "discountPaise cannot be negative", "FIELD_VALUE", where("discountPaise")};
    // The line's own setting decides first, then the item's, then the shop's default.
    auto inclusive = optBool(l, "priceIncludesTax");
    if (!inclusive && item->value("priceIncludesTax", json()).is_boolean()) inclusive = (*item)["priceIncludesTax"].get<bool>();
    li.priceIncludesTax = inclusive.value_or(prefs.value("priceIncludesTaxDefault", false));
    bool known = true;
    bool tableGood = isGoods && tableRate && !isServiceCode(item->value("hsnCode", json()));
    // The rate in force on the bill's day is used, not today's, so an older bill keeps the rate of
    // its time.
    li.gstRateBps = taxInvoice ? rateOnDay(*item, day, known) : 0;
    // Goods served at a table may lack a rate of their own, since they are given the table's rate
    // just below.
    if (taxInvoice && !known && !tableGood)
      throw ApiFail{422, "\"" + item->value("name", "") + "\" has no GST rate. Set it on the item first.", "GST_RATE_MISSING", where("productId")};
    auto cess = item->value("defaultCessBps", json());
    li.cessRateBps = taxInvoice && cess.is_number_integer() ? cess.get<int>() : 0;
    if (tableGood && taxInvoice) {
      li.gstRateBps = *tableRate;
      li.cessRateBps = 0;
    }
    // Stands after the table rate so that it wins, and the margin step below is skipped under LUT,
    // so nothing sets the rate again.
    if (underLut) li.gstRateBps = li.cessRateBps = 0;
    // For used goods the cost is the part kept out of tax and the price is read as being without
    // tax. A promoter's service sets no fixed amount, which leaves its share to bill::priceBill.
    if (taxInvoice && !underLut) {
      if (auto m = isGoods ? usedMarginOf(l) : std::nullopt) {
        li.landDeduction = true;
        li.landFixedPaise = m->costPaise;
        li.gstRateBps = m->rateBps;
        li.priceIncludesTax = false;
      } else if (!isGoods && promoterConstruction(*item)) {
        li.landDeduction = true;
      }
    }
    auto code = tableGood ? json(RESTAURANT_SAC) : item->value(isGoods ? "hsnCode" : "sacCode", json());
    // Items without a code are collected rather than refused at once, so that one error after the
    // loop can name them all.
    if (taxInvoice && (!code.is_string() || code.get<std::string>().empty())) missingHsn.push_back(item->value("name", ""));
    bin.lines.push_back(li);
    // Schedule and discount of each product are noted for checkMedicines, which runs later and
    // only on a save. A product without a schedule gives empty text.
    if (isGoods) medicines.push_back({item->value("drugSchedule", json()).is_string() ? (*item)["drugSchedule"].get<std::string>() : "",
                                      li.discountBps > 0 || li.discountPaise > 0});

    // The line as it will be stored, still without its tax amounts; `fill` adds those after
    // pricing. unitFactor is kept with it because moveStock needs it long after the item's units
    // may have changed.
    json src = {{"isCharge", false}, {isGoods ? "productId" : "serviceItemId", itemId}, {"sourceName", item->value("name", "")},
                {"name", item->value("name", "")}, {isGoods ? "hsnCode" : "sacCode", code}, {"quantity", bill::qtyText(*qty)},
                {"unit", unitText.empty() ? item->value("unit", json()) : json(unitText)}, {"unitFactor", bill::qtyText(factorMillis)},
                {"unitPricePaise", li.unitPricePaise},
                {"priceIncludesTax", li.priceIncludesTax}, {"discountBps", li.discountBps ? json(li.discountBps) : json(nullptr)},
                {"flatDiscountPaise", li.discountPaise}, {"gstRateBps", li.gstRateBps}, {"cessBps", li.cessRateBps},
                {"mrpPaise", item->value("mrpPaise", json())}};
    if (li.priceIncludesTax) src["inclusivePricePaise"] = li.unitPricePaise;
    // Copied only when filled, so a null in the draft leaves no key on the stored line.
    for (auto f : {"freeQuantity", "description", "serialNumbers", "batchId", "tradeFields", "refillDays", "schemeId", "expiredOverrideReason"})
      if (l.contains(f) && !l[f].is_null()) src[f] = l[f];
    srcLines.push_back(src);

    if (isGoods) {
      // A product with no inventory row counts as having none on hand.
      auto invRow = app.shopDocRef("inventory", c.shopId, "inv_" + itemId);
      int64_t onHand = invRow ? invRow->value("onHandMillis", int64_t(0)) : 0;
      // Stock is kept in the item's own unit, so the line's quantity is converted before it is
      // compared with what is on hand.
      int64_t baseMillis = bill::divRound(*qty * factorMillis, 1000);
      std::string policy = item->value("negativeStockPolicy", json()).is_string() ? (*item)["negativeStockPolicy"].get<std::string>()
                                                                                   : prefs.value("negativeStockPolicy", "ALLOW");
      stock.push_back({{"productId", itemId}, {"short", baseMillis > onHand}, {"policy", policy},
                       {"onHandQuantity", bill::qtyText(std::max<int64_t>(0, onHand)) }, {"reservedQuantity", "0"},
                       {"requiredQuantity", bill::qtyText(baseMillis)}});
      auto minP = item->value("minSellingPricePaise", json());
      // The lowest price is per own unit and is scaled to the unit sold: 500 paise a piece makes
      // 6000 for a box of 12. Selling at exactly that price is allowed.
      if (minP.is_number_integer() && li.unitPricePaise < bill::divRound(minP.get<int64_t>() * factorMillis, 1000))
        belowMin.push_back({{"index", i}, {"productId", itemId}, {"minSellingPricePaise", minP}});
    }
  }
  if (!missingHsn.empty()) {
    std::string names;
    for (auto& n : missingHsn) names += (names.empty() ? "" : ", ") + n.get<std::string>();
    throw ApiFail{422, "These items have no HSN code: " + names + ". Add it on the item, then save the bill.", "HSN_MISSING", {{"items", missingHsn}}};
  }

  json charges = json::array();
  if (d.contains("additionalCharges") && !d["additionalCharges"].is_null()) {
    if (!d["additionalCharges"].is_array()) throw ApiFail{400, "additionalCharges must be a list", "FIELD_TYPE", {{"field", "additionalCharges"}}};
    for (auto& ch : d["additionalCharges"]) {
      if (!ch.is_object()) throw ApiFail{400, "Each charge must be an object", "FIELD_TYPE", {{"field", "additionalCharges"}}};
      bill::Charge bc;
      bc.amountPaise = needInt(ch, "amountPaise");
      bc.pureAgent = optBool(ch, "pureAgent").value_or(false);
      // A charge paid on the customer's behalf carries no tax whatever rate was sent, and neither
      // does any charge on an untaxed or LUT bill.
      bc.gstRateBps = taxInvoice && !bc.pureAgent && !underLut ? static_cast<int>(optInt(ch, "gstRateBps").value_or(0)) : 0;
      if (bc.amountPaise <= 0) throw ApiFail{400, "A charge needs an amount above 0", "FIELD_VALUE", {{"field", "additionalCharges.amountPaise"}}};
      bin.charges.push_back(bc);
      charges.push_back({{"isCharge", true}, {"sourceName", trimmed(needString(ch, "name", 60))}, {"name", trimmed(needString(ch, "name", 60))},
                         {"sacCode", ch.value("sacCode", json())}, {"gstRateBps", bc.gstRateBps}, {"pureAgent", bc.pureAgent},
                         {"quantity", "1"}, {"unitPricePaise", bc.amountPaise}, {"receiptNo", ch.value("receiptNo", json())}});
      // The receipt number is also put into the description of the charge's line.
      if (bc.pureAgent && ch.value("receiptNo", json()).is_string()) charges.back()["description"] = "Receipt no. " + ch["receiptNo"].get<std::string>();
    }
  }
  auto bdb = optInt(d, "billDiscountBps").value_or(0);
  auto bdp = optInt(d, "billDiscountPaise").value_or(0);
  if (bdb < 0 || bdb > 10000) throw ApiFail{400, "billDiscountBps must be 0 to 10000", "FIELD_VALUE", {{"field", "billDiscountBps"}}};
  if (bdp < 0) throw ApiFail{400, "billDiscountPaise cannot be negative", "FIELD_VALUE", {{"field", "billDiscountPaise"}}};
  bin.billDiscountBps = static_cast<int>(bdb);
  bin.billDiscountPaise = bdp;
  // TCS: the bill's own rate, else the party's, else the shop's.
  if (auto r = optInt(d, "tcsRateBps")) {
    // The unit is hundredths of a percent, so the limit of 1000 is 10%. A rate of 0 is a choice
    // too: it is taken from the bill and stops the party's or the shop's rate from applying.
    if (*r < 0 || *r > 1000) throw ApiFail{400, "tcsRateBps must be 0 to 1000", "FIELD_VALUE", {{"field", "tcsRateBps"}}};
    bin.tcsRateBps = static_cast<int>(*r);
    // With the bill's own rate, the section may still come from the party or the shop. When the
    // rate is the party's, only the party's section is used, even if that is blank.
    bin.tcsSection = optString(d, "tcsSection", 20).value_or(contact->value("tcsSection", json()).is_string() ? (*contact)["tcsSection"].get<std::string>()
                                                             : prefs.value("tcsSection", json()).is_string() ? prefs["tcsSection"].get<std::string>() : "");
  } else if (contact->value("tcsRateBps", json()).is_number_integer()) {
    bin.tcsRateBps = (*contact)["tcsRateBps"];
    bin.tcsSection = contact->value("tcsSection", json()).is_string() ? (*contact)["tcsSection"].get<std::string>() : "";
  } else {
    bin.tcsRateBps = prefs.value("tcsRateBps", 0);
    bin.tcsSection = prefs.value("tcsSection", json()).is_string() ? prefs["tcsSection"].get<std::string>() : "";
  }

  // The coupon and points join the bill discount, worked on the lines before it.
  bill::BillIn plain = bin;
  // A first pricing without any bill discount gives the value the offers are worked on. Leaving
  // the discount in would make a coupon depend on what the clerk had already taken off.
  plain.billDiscountBps = 0;
  plain.billDiscountPaise = 0;
  int64_t basePaise = 0;
  for (auto& m : bill::priceBill(plain).items) basePaise += m.billBasePaise;
  // On a preview this is skipped, so the totals can be shown before the medicine details are
  // complete. The flag looks at the clerk's own bill discount, as the coupon and points have not
  // been added yet.
  if (!withChecks) checkMedicines(c, d, *contact, day, medicines, bdb > 0 || bdp > 0);
  auto offers = billOffers(c, d, contactId, basePaise, !withChecks);
  // Joined before the final pricing, so one discount is spread over the lines: 5000 typed, 2000 of
  // coupon and 1000 of points go in as 8000.
  bin.billDiscountPaise += offers.couponPaise + offers.pointsPaise;

  auto priced = bill::priceBill(bin);
  json lines = json::array();
  int64_t cg = 0, sg = 0, ug = 0, ig = 0;
  // Completes one stored line with its amounts and adds its tax heads to the bill's. The totals
  // per head are sums of the lines' own heads, so they always agree with them.
  auto fill = [&](json l, const bill::LineOut& m, int rate, int number) {
    auto h = bill::splitTax(m.taxPaise, intra, ut);
    cg += h.cgst; sg += h.sgst; ug += h.utgst; ig += h.igst;
    l["id"] = "ln_" + std::to_string(number);
    l["lineNumber"] = number;
    l["discountPaise"] = m.discountPaise;
    l["billDiscountPaise"] = m.billDiscountPaise;
    l["taxableAmountPaise"] = m.taxablePaise;
    l["taxPaise"] = m.taxPaise;
    l["cgstPaise"] = h.cgst; l["sgstPaise"] = h.sgst; l["utgstPaise"] = h.utgst; l["igstPaise"] = h.igst;
    l["cessPaise"] = m.cessPaise;
    l["landDeductionPaise"] = m.landPaise;
    l["lineTotalPaise"] = m.totalPaise;
    json tl = json::array();
    // A row is written only for a head that has an amount. The state half takes what the first
    // half leaves of the rate, so an odd rate of 25 splits into 12 and 13 and still adds up.
    if (h.cgst) tl.push_back({{"head", "CGST"}, {"rateBps", rate / 2}, {"amountPaise", h.cgst}});
    if (h.sgst) tl.push_back({{"head", "SGST"}, {"rateBps", rate - rate / 2}, {"amountPaise", h.sgst}});
    if (h.utgst) tl.push_back({{"head", "UTGST"}, {"rateBps", rate - rate / 2}, {"amountPaise", h.utgst}});
    if (h.igst) tl.push_back({{"head", "IGST"}, {"rateBps", rate}, {"amountPaise", h.igst}});
    if (m.cessPaise) tl.push_back({{"head", "CESS"}, {"rateBps", l.value("cessBps", 0)}, {"amountPaise", m.cessPaise}});
    l["taxLines"] = tl;
    lines.push_back(l);
  };
  int n = 0;
  // Items come first and charges carry on the numbering: two items and one charge become ln_1,
  // ln_2 and ln_3.
  for (size_t i = 0; i < srcLines.size(); ++i) fill(srcLines[i], priced.items[i], bin.lines[i].gstRateBps, ++n);
  for (size_t i = 0; i < charges.size(); ++i) fill(charges[i], priced.charges[i], bin.charges[i].gstRateBps, ++n);

  for (auto f : DRAFT_TEXT_FIELDS)
    if (d.contains(f) && !d[f].is_null()) {
      if (!d[f].is_string()) throw ApiFail{400, std::string(f) + " must be text", "FIELD_TYPE", {{"field", f}}};
      inv[f] = d[f];
    }
  checkTradeFields(d);
  checkBillDetails(d);
  // These are copied as sent, null included, unlike the text fields above, where a null leaves no
  // key.
  for (auto f : {"shipTo", "tradeFields", "patientAge", "loyaltyPointsRedeem"})
    if (d.contains(f)) inv[f] = d[f];
  // Written after the text fields are copied, so the code the offers accepted replaces whatever
  // the draft said.
  inv["couponCode"] = offers.couponCode.empty() ? json(nullptr) : json(offers.couponCode);
  inv["couponDiscountPaise"] = offers.couponPaise;
  inv["loyaltyPointsRedeemed"] = offers.points;
  inv["loyaltyDiscountPaise"] = offers.pointsPaise;
  // Old gold taken in is valued here, at the bill day's buying rate, whatever the client said.
  if (inv.contains("tradeFields") && inv["tradeFields"].is_object()) {
    // Erased first, so that when no value can be worked out the client's figure does not stay.
    // issueInvoice later books this value as a payment.
    inv["tradeFields"].erase("oldValuePaise");
    if (auto v = oldGoldValuePaise(app, c.shopId, day, inv["tradeFields"])) inv["tradeFields"]["oldValuePaise"] = *v;
  }
  // The rate of a day after today is not known yet, so no ornament can be billed on it.
  if (day > app.todayIst())
    for (auto& l : srcLines)
      if (l.contains("tradeFields") && l["tradeFields"].is_object() && l["tradeFields"].value("metal", json()).is_string() &&
          !trimmed(l["tradeFields"]["metal"].get<std::string>()).empty())
        throw ApiFail{422, "A jeweller's bill cannot be dated in the future: the rate for that day is not known yet. Date it today or earlier.",
                      "JEWEL_FUTURE_DATE", {{"field", "invoiceDate"}}};
  const auto& t = priced.totals;
  inv["contactId"] = contactId;
  // The buyer's details are copied onto the bill, so a later change to the contact does not alter
  // it. A patch prices the bill again and so takes a fresh copy.
  inv["buyerSnapshot"] = {{"displayName", contact->value("displayName", "")}, {"legalName", contact->value("legalName", json())},
                          {"gstin", contact->value("gstin", json())}, {"stateCode", contact->value("stateCode", json())},
                          {"billingAddress", contact->value("billingAddress", json())},
                          {"shippingAddress", contact->value("shippingAddress", json())}, {"shippingAddressIsPerInvoice", d.contains("shipTo")}};
  inv["sellerSnapshot"] = {{"tradeName", biz.value("tradeName", "")}, {"legalName", biz.value("legalName", "")},
                           {"gstin", taxInvoice ? biz.value("gstin", json()) : json(nullptr)}, {"stateCode", seller},
                           {"registrationType", regType}, {"address", biz.value("address", json())}};
  inv["invoiceDate"] = day;
  inv["documentType"] = taxInvoice ? "TAX_INVOICE" : "BILL_OF_SUPPLY";
  inv["placeOfSupplyStateCode"] = pos;
  inv["interState"] = !intra;
  inv["reverseCharge"] = bin.reverseCharge;
  inv[OPERATOR_PAYS_KEY] = bin.taxPaidByOperator;
  inv[OPERATOR_NAME_KEY] = bin.taxPaidByOperator ? json(operatorName) : json(nullptr);
  // These two keep what the clerk typed, with null for none, and recheckMedicines relies on that
  // null. The amount really applied, offers included, is stored next to them.
  inv["billDiscountBps"] = bdb ? json(bdb) : json(nullptr);
  inv["billDiscountPaise"] = bdp ? json(bdp) : json(nullptr);
  inv["billDiscountAppliedPaise"] = priced.billDiscountPaise;
  inv["tcsRateBps"] = bin.tcsRateBps;
  inv["tcsSection"] = bin.tcsSection.empty() ? json(nullptr) : json(bin.tcsSection);
  inv["lines"] = lines;
  inv["subtotalPaise"] = t.subtotalPaise;
  inv["taxableAmountPaise"] = t.subtotalPaise;
  inv["discountPaise"] = t.discountPaise;
  inv["totalTaxPaise"] = t.taxPaise;
  inv["cgstPaise"] = cg; inv["sgstPaise"] = sg; inv["utgstPaise"] = ug; inv["igstPaise"] = ig;
  inv["cessPaise"] = t.cessPaise;
  inv["roundOffPaise"] = t.roundOffPaise;
  inv["tcsPaise"] = t.tcsPaise;
  int64_t landOfItems = 0;
  // landPaise of the totals holds both the untaxed part of the items and the charges paid on the
  // customer's behalf. Taking the items' share off leaves the charges: 15000 in all with 12000 on
  // items gives 3000.
  for (auto& m : priced.items) landOfItems += m.landPaise;
  inv["pureAgentPaise"] = t.landPaise - landOfItems;
  inv["landDeductionPaise"] = landOfItems;
  bool usedGoods = false;
  // Only used goods set a fixed cost, so this tells them apart from a promoter's land share, which
  // needs no such label.
  for (auto& l : bin.lines) usedGoods = usedGoods || l.landFixedPaise.has_value();
  inv["landLabel"] = usedGoods ? json("Purchase price of used goods (no GST)") : json(nullptr);
  inv["totalPaise"] = t.totalPaise;

  // Credit standing of the customer: shown by the preview, enforced on a save.
  int64_t outstanding = 0, overdue = 0;
  auto today = app.todayIst();
  {
    // The customer's own issued bills by the list keys: every preview and save asks this.
    auto st = app.db().prepare("SELECT coalesce(due,0), category FROM listing WHERE shop=? AND kind='invoices' AND contact=? AND status='ISSUED'");
    st.bindAll({c.shopId, contactId});
    while (st.step()) {
      int64_t bal = st.integer(0);
      outstanding += bal;
      // `overdue` counts bills, not money. A bill due today is not late yet, and one with no due
      // day is left out.
      if (bal > 0 && !st.isNull(1) && st.text(1) < today) ++overdue;
    }
  }
  auto limit = contact->value("creditLimitPaise", json());
  // Reaching the limit exactly is allowed: with a limit of 100000 and 60000 outstanding, a bill of
  // 40000 passes and one of 40001 does not. A customer without a limit never exceeds it.
  bool exceeds = limit.is_number_integer() && outstanding + t.totalPaise > limit.get<int64_t>();
  if (!withChecks) {
    // Where the shop blocks on credit, one overdue bill is enough to raise the notice, even if the
    // limit itself is not reached.
    checkSaveRules(c, d, prefs, exceeds || (prefs.value("creditLimitAction", "WARN") == "BLOCK" && overdue > 0), !belowMin.empty());
    return out;
  }
  out.checks = {{"stock", stock}, {"belowMinLines", belowMin},
                {"credit", {{"creditLimitPaise", limit.is_number_integer() ? limit : json(nullptr)}, {"outstandingPaise", outstanding},
                            {"afterBillPaise", outstanding + t.totalPaise},
                            {"exceedsLimit", exceeds},
                            {"overdueCount", overdue}}}};
  return out;
}

// The medicine rules held again as a bill becomes final, from its stored lines.
void recheckMedicines(Ctx& c, const json& inv) {
  // A contact no longer found becomes an empty object, so the medicine rules still run, without
  // any buyer details.
  auto contact = c.app.shopDocRef("contacts", c.shopId, inv.value("contactId", ""));
  std::vector<MedicineLine> meds;
  for (auto& l : inv["lines"]) {
    if (l.value("isCharge", false) || !l.contains("productId")) continue;
    // The schedule is read from the product as it is now, so a change made since the draft was
    // saved counts when the bill is issued.
    auto item = c.app.shopDocRef("products", c.shopId, l["productId"].get<std::string>());
    auto sch = item ? item->value("drugSchedule", json()) : json();
    meds.push_back({sch.is_string() ? sch.get<std::string>() : "",
                    (l.value("flatDiscountPaise", json()).is_number_integer() && l["flatDiscountPaise"].get<int64_t>() > 0)
                        || (l.value("discountBps", json()).is_number_integer() && l["discountBps"].get<int64_t>() > 0)});
  }
  // priceDraft stores null when there is no bill discount, so a number here always means that one
  // was given.
  bool billDisc = inv.value("billDiscountBps", json()).is_number_integer() || inv.value("billDiscountPaise", json()).is_number_integer();
  checkMedicines(c, inv, contact ? *contact : json::object(), inv.value("invoiceDate", c.app.todayIst()), meds, billDisc);
}

// Reshapes a priced draft for the preview without working out any tax again. A line of 10000 with
// 1000 off is stored with a subtotal of 9000 and shown here as 10000 with a discount of 1000.
json previewReply(const Priced& p) {
  const json& i = p.inv;
  // The summary's subtotal is the value before the discounts (the untaxed part of the lines in it), so
  // that subtotal − discount − untaxed + heads + untaxed + paid-on-behalf + round off + TCS is the total.
  int64_t before = i.value("subtotalPaise", int64_t(0)) + i.value("discountPaise", int64_t(0)) + i.value("landDeductionPaise", int64_t(0));
  return json{{"totals", {{"subtotalPaise", before}, {"discountPaise", i["discountPaise"]}, {"roundOffPaise", i["roundOffPaise"]},
                          {"tcsPaise", i["tcsPaise"]}, {"totalPaise", i["totalPaise"]}, {"taxPaise", i["totalTaxPaise"]},
                          {"cgstPaise", i["cgstPaise"]}, {"sgstPaise", i["sgstPaise"]}, {"utgstPaise", i["utgstPaise"]},
                          {"igstPaise", i["igstPaise"]}, {"cessPaise", i["cessPaise"]}, {"interState", i["interState"]},
                          {"placeOfSupplyStateCode", i["placeOfSupplyStateCode"]}, {"documentType", i["documentType"]}}},
              {"lines", i["lines"]}, {"checks", p.checks}, {"engineRates", json::array()},
              {"pureAgentPaise", i["pureAgentPaise"]}, {"landDeductionPaise", i["landDeductionPaise"]}};
}

// The draft the stored invoice was priced from, so a patch can merge into it.
json draftOf(Ctx& c, const json& inv) {
  // The draft has its own record, named after the bill's id. If there is none, the result is an
  // empty object and a patch must bring the lines itself.
  auto d = c.app.getShopDoc("invoiceDrafts", c.shopId, "dr_" + inv["id"].get<std::string>());
  return d ? d->value("draft", json::object()) : json::object();
}

std::string upperText(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// The serial units of a bill's lines, as (product, serial number upper-cased).
std::vector<std::pair<std::string, std::string>> serialsOf(const json& inv) {
  // Entries that are not text or are empty are skipped, as are lines without a product. Capitals
  // make "ab1" and "AB1" the same unit.
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& l : inv["lines"]) {
    if (!l.value("productId", json()).is_string() || !l.value("serialNumbers", json()).is_array()) continue;
    for (auto& s : l["serialNumbers"])
      if (s.is_string() && !s.get<std::string>().empty()) out.emplace_back(l["productId"].get<std::string>(), upperText(s.get<std::string>()));
  }
  return out;
}

json* serialUnit(std::vector<json>& units, const std::string& pid, const std::string& no) {
  // `no` must already be in capitals, as serialsOf gives it. The pointer leads into the caller's
  // vector and is lost once that vector grows, so it has to be looked up anew after an addition.
  for (auto& u : units)
    if (u.value("productId", "") == pid && upperText(u.value("serialNo", "")) == no) return &u;
  return nullptr;
}

// A unit already sold cannot go on another bill; `own` are the bill's own units before an edit.
void refuseSoldSerials(Ctx& c, const json& inv, const json* own = nullptr) {
  // Must run before the stock moves, while the bill's own units are not yet marked by it. A serial
  // the shop has no record of passes, and so does one that was on this bill before the edit.
  auto units = c.app.listDocs("serials", c.shopId);
  auto mine = own ? serialsOf(*own) : std::vector<std::pair<std::string, std::string>>{};
  for (auto& [pid, no] : serialsOf(inv)) {
    auto u = serialUnit(units, pid, no);
    if (!u || u->value("status", "") != "SOLD" || std::find(mine.begin(), mine.end(), std::make_pair(pid, no)) != mine.end()) continue;
    throw ApiFail{422, "Serial " + u->value("serialNo", no) + " is already sold on another bill.", "SERIAL_SOLD",
                  {{"productId", pid}, {"serialNo", u->value("serialNo", no)}}};
  }
}

// Serial units leave with the bill (a unit never received is recorded as sold) and come back when
// it is cancelled or edited.
void moveSerials(Ctx& c, const json& inv, int sign) {
  // A negative sign sells the units and a positive one takes them back, the same meaning as in
  // moveStock.
  auto units = c.app.listDocs("serials", c.shopId);
  auto at = c.app.nowIso();
  auto number = inv.value("invoiceNumber", json()).is_string() ? json(inv["invoiceNumber"]) : json(nullptr);
  auto party = inv.value("buyerSnapshot", json::object()).value("displayName", json());
  for (auto& [pid, no] : serialsOf(inv)) {
    auto found = serialUnit(units, pid, no);
    json u = found ? *found : json{{"id", newId("sr_")}, {"productId", pid}, {"serialNo", no}, {"events", json::array()}};
    if (!u.contains("events") || !u["events"].is_array()) u["events"] = json::array();
    if (sign < 0) {
      u["status"] = "SOLD";
      u["customerName"] = party;
      u["soldInvoiceId"] = inv["id"];
    } else {
      // A unit with no record has nothing to be put back into, so no record is made for a return.
      if (!found) continue;
      u["status"] = "IN_STOCK";
      u["customerName"] = nullptr;
      u["soldInvoiceId"] = nullptr;
    }
    // Adds to the unit's history instead of replacing it. On an issue the bill's number must be
    // set before this point, or the event is stored without one.
    u["events"].push_back({{"at", at}, {"kind", sign < 0 ? "SOLD" : "RETURNED"}, {"documentNumber", number}, {"partyName", party}});
    c.app.putDoc("serials", c.shopId, u);
    // A serial repeated on the same bill then finds this record and does not start a second one.
    if (!found) units.push_back(u);
  }
}

void moveStock(Ctx& c, const json& inv, int sign) {
  // A bill made from goods that already left on a challan moves no stock of its own.
  if (inv.contains("stockMovedBy") && inv["stockMovedBy"].is_object()) return;
  // The return above comes first, so a bill made from a challan leaves the serial units alone as
  // well as the quantities.
  moveSerials(c, inv, sign);
  // Free goods are added before the unit factor is applied, so they count in the unit sold:
  // quantity 2 with 1 free in boxes of 12 is 3000 * 12000 / 1000 = 36000, or 36 pieces. It reads
  // the stored line, so a return gives back exactly what the sale took.
  auto qtyOf = [](const json& l) {
    auto q = bill::parseQtyMillis(l.value("quantity", "0")).value_or(0);
    if (l.contains("freeQuantity") && l["freeQuantity"].is_string()) q += bill::parseQtyMillis(l["freeQuantity"]).value_or(0);
    if (l.contains("unitFactor") && l["unitFactor"].is_string()) q = bill::divRound(q * bill::parseQtyMillis(l["unitFactor"]).value_or(1000), 1000);
    return q;
  };
  std::vector<BillDish> dishes;
  for (size_t i = 0; i < inv["lines"].size(); i++) {
    auto& l = inv["lines"][i];
    if (!l.value("isCharge", false) && l.contains("productId") && l["productId"].is_string()) dishes.push_back({i, l["productId"].get<std::string>(), qtyOf(l)});
  }
  // A dish with a recipe moves its ingredients, not itself.
  auto byRecipe = moveKitchenStock(c.app, c.shopId, inv, dishes, sign);
  // byRecipe holds the places of lines whose ingredients were moved already. Charges and services
  // have no stock to move.
  for (size_t i = 0; i < inv["lines"].size(); i++) {
    auto& l = inv["lines"][i];
    if (l.value("isCharge", false) || !l.contains("productId") || byRecipe.count(i)) continue;
    auto q = qtyOf(l);
    auto id = "inv_" + l["productId"].get<std::string>();
    // Read afresh for each line, so two lines of one product add up: from 10 on hand, lines of 2
    // and 3 leave 8 and then 5.
    auto row = c.app.getShopDoc("inventory", c.shopId, id);
    // A product sold before it was ever received starts from 0, and its stock then goes below
    // zero.
    if (!row) row = json{{"id", id}, {"productId", l["productId"]}, {"onHandMillis", 0}, {"reorderLevel", nullptr}};
    // The sign is put in front by hand, because qtyText is given the amount without it.
    int64_t m = row->value("onHandMillis", int64_t(0)) + sign * q;
    (*row)["onHandMillis"] = m;
    (*row)["quantityOnHand"] = (m < 0 ? "-" : "") + bill::qtyText(m < 0 ? -m : m);
    if (m == 0) (*row)["quantityOnHand"] = "0";
    c.app.putDoc("inventory", c.shopId, *row);
    // A line with no quantity leaves no entry in the stock log, though its row is still written.
    if (q != 0)
      logStockMove(c.app, c.shopId, l["productId"].get<std::string>(), "SALE", sign * q, m,
                   inv.value("invoiceNumber", json()).is_string() ? inv["invoiceNumber"].get<std::string>() : "",
                   inv.value("godownId", json()).is_string() ? inv["godownId"].get<std::string>() : "");
  }
}

}  // namespace

// Gives the day in India of a date or a timestamp, or empty text when it cannot be read. A plain
// date of 10 characters comes back as it is. A timestamp must name its zone with Z or an offset,
// since without one its day in India cannot be known.
std::string istDayOf(const std::string& s) {
  if (s.size() == 10) return isDay(s) ? s : "";
  if (s.size() < 19 || !isDay(s.substr(0, 10)) || s[10] != 'T') return "";
  std::tm tm{};
  try {
    tm.tm_year = std::stoi(s.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(s.substr(5, 2)) - 1;
    tm.tm_mday = std::stoi(s.substr(8, 2));
    tm.tm_hour = std::stoi(s.substr(11, 2));
    tm.tm_min = std::stoi(s.substr(14, 2));
    tm.tm_sec = std::stoi(s.substr(17, 2));
  } catch (...) { return ""; }
  // timegm reads the fields as UTC, so the result does not depend on the time zone the server runs
  // in.
  std::time_t t = timegm(&tm);
  size_t i = 19;
  // Fractions of a second are stepped over to reach the zone; they cannot change the day.
  if (i < s.size() && s[i] == '.') { ++i; while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i; }
  if (i < s.size() && (s[i] == '+' || s[i] == '-') && s.size() >= i + 6) {
    int off = std::stoi(s.substr(i + 1, 2)) * 3600 + std::stoi(s.substr(i + 4, 2)) * 60;
    // An offset ahead of UTC is taken off to get UTC: 10:00+05:30 is 04:30.
    t -= (s[i] == '+' ? off : -off);
  } else if (!(i < s.size() && s[i] == 'Z')) return "";
  // India is 5 hours 30 minutes ahead, which is 330 minutes. 20:00 UTC on 31 March becomes 01:30
  // on 1 April.
  t += 330 * 60;
  std::tm ist{};
  gmtime_r(&t, &ist);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", ist.tm_year + 1900, ist.tm_mon + 1, ist.tm_mday);
  return buf;
}

// Table pricing is on for as long as such an object lives. The destructor also runs when pricing
// throws, so a refused bill does not leave it on for the next request, and a count instead of a
// flag lets these objects nest.
TableBillPricing::TableBillPricing() { ++tableBillPricing; }
TableBillPricing::~TableBillPricing() { --tableBillPricing; }

// withChecks stays false, so the credit, price and medicine rules are enforced here just as on a
// save.
json pricedBill(Ctx& c, const json& draft) { return priceDraft(c, draft).inv; }

// Returns a copy of the record, so a change to it counts only after putDoc. The lookup is by shop,
// so a bill of another shop is not found.
json invoiceOr404(Ctx& c, const std::string& id) {
  auto inv = c.app.getShopDoc("invoices", c.shopId, id);
  if (!inv) throw ApiFail{404, "Invoice not found", "NOT_FOUND", {{"id", id}}};
  return *inv;
}

void setBalance(json& inv) {
  // Credit notes take their credit off what the bill owes (creditedPaise), never below zero: what
  // they credit beyond it was paid, and is handed back on the notes. Issued debit notes add to it.
  int64_t paid = inv.value("amountPaidPaise", int64_t(0)), credited = inv.value("creditedPaise", int64_t(0));
  // With a total of 10000, debit notes of 500 and 4000 paid, 6500 is owed; a credit of 7000 then
  // brings the balance to 0 and not to -500.
  int64_t owed = inv.value("totalPaise", int64_t(0)) + inv.value("debitedPaise", int64_t(0)) - paid;
  // A cancelled bill owes nothing. Call this after any change to the status, the total, the
  // payments or the notes, because the balance is stored and not worked out on reading.
  inv["balanceDuePaise"] = inv.value("status", "") == "CANCELLED" ? 0 : credited > 0 ? std::max<int64_t>(0, owed - credited) : owed;
}

// Takes its own copy, so dropping the key does not touch the stored record.
json publicInvoice(json inv) {
  inv.erase("draft");
  return inv;
}

// A new DRAFT bill priced from a draft body, with the draft kept for later patches.
std::shared_ptr<const json> storeDraftInvoice(Ctx& c, const json& draft) {
  // Priced before anything is written, so a draft that breaks a rule leaves no half-made bill.
  auto p = priceDraft(c, draft);
  json inv = std::move(p.inv);
  inv["id"] = newId("in_");
  inv["status"] = "DRAFT";
  inv["invoiceNumber"] = nullptr;
  inv["series"] = draft.value("series", "INV");
  inv["amountPaidPaise"] = 0;
  inv["editLock"] = {{"editable", true}, {"reason", nullptr}};
  inv["createdBy"] = c.userId;
  inv["revisions"] = 0;
  // Needs the status and the amount paid, so it comes after both are set.
  setBalance(inv);
  // Kept aside because inv is moved away in the next step and the draft's record is named after
  // this id.
  std::string invId = inv["id"];
  auto stored = c.app.putDoc("invoices", c.shopId, std::move(inv));
  // The draft the bill was priced from, kept apart for later patches.
  json kept = {{"id", "dr_" + invId}, {"draft", draft}};
  c.app.putDoc("invoiceDrafts", c.shopId, kept);
  return stored;
}

// The lines and totals a draft body would be billed at, without storing anything.
json pricedDraft(Ctx& c, const json& draft) { return priceDraft(c, draft).inv; }

// The stored bill as the reply: sent from the stored record itself when nothing is to be left out.
static json replyWith(Ctx& c, const std::shared_ptr<const json>& stored) {
  if (stored->contains("draft")) return publicInvoice(*stored);
  // The record is shared with the reply and not copied, which is why the value returned here is
  // empty.
  c.replyDoc = stored;
  return json();
}

// Issues a DRAFT bill: its number (the next of the shop's line, or the offline one `ask` names),
// the offers and payments it carries, and its stock.
std::shared_ptr<const json> issueInvoice(Ctx& c, json inv, const json& ask) {
  // The caller must have made sure that the bill is a DRAFT; this is not tested again here. The
  // checks on the number, the godown and the serials come before the number is written, so a
  // refusal by one of them uses up no number.
  auto numbering = numberingOf(c.app, c.shopId);
  // The year follows the bill's date and not the day of issue: a bill dated 31 March and issued on
  // 1 April is numbered in the year that has ended.
  std::string fy = bill::fiscalYearOf(inv["invoiceDate"].get<std::string>());
  std::string series, number;
  int64_t seq;
  if (ask.contains("offline") && !ask["offline"].is_null()) {
    const json& o = ask["offline"];
    if (!o.is_object()) throw ApiFail{400, "offline must be an object", "FIELD_TYPE", {{"field", "offline"}}};
    seq = needInt(o, "sequence");
    number = needString(o, "number", 40);
    if (seq <= 0) throw ApiFail{400, "offline.sequence must be above 0", "FIELD_VALUE", {{"field", "offline.sequence"}}};
    series = o.contains("series") && o["series"].is_string() ? o["series"].get<std::string>() : inv.value("series", "");
    // A request without a device id cannot bring an offline number. The device must be active and
    // own the very series the bill uses.
    auto dev = c.deviceId.empty() ? nullptr : c.app.shopDocRef("devices", c.shopId, deviceDocId(c.shopId, c.deviceId));
    if (!dev || dev->value("status", "") != "active" || dev->value("series", "") != series)
      throw ApiFail{403, "This offline number line belongs to another device.", "OFFLINE_LINE_NOT_YOURS", {{"series", series}}};
    if (o.contains("fiscalYear") && o["fiscalYear"].is_string() && o["fiscalYear"] != fy)
      throw ApiFail{422, "The bill's date falls in " + fy + ", not in " + o["fiscalYear"].get<std::string>() + ".", "OFFLINE_NUMBER_MISMATCH",
                    {{"expectedNumber", bill::renderNumber(numbering["offlineFormat"], fy, seq, series)}}};
    // The number is built again from the series, year and sequence and compared with the printed
    // one, so the text and the sequence stored with it cannot disagree.
    auto expectNumber = bill::renderNumber(numbering["offlineFormat"], fy, seq, series);
    if (expectNumber != number)
      throw ApiFail{422, "The number " + number + " does not match this line's format (" + expectNumber + ").", "OFFLINE_NUMBER_MISMATCH",
                    {{"expectedNumber", expectNumber}}};
    if (!bill::numberCharsOk(number))
      throw ApiFail{422, "The number " + number + " is not a valid GST invoice number.", "OFFLINE_NUMBER_MISMATCH", {{"expectedNumber", expectNumber}}};
    // The reply names the bill that holds the number.
    if (auto other = c.app.db().oneText("SELECT invoice_id FROM numbers WHERE shop=? AND number=?", {c.shopId, number}))
      throw ApiFail{409, "Another bill already has the number " + number + ".", "OFFLINE_NUMBER_TAKEN", {{"invoiceId", *other}}};
    // Bills of an offline line have to arrive in order: if the last one was 41, then 42 is taken
    // and 43 is told to wait for 42.
    int64_t expected = lastSequence(c.app, c.shopId, series, fy) + 1;
    if (seq > expected)
      throw ApiFail{409, "The server is waiting for offline bill " + std::to_string(expected) + " of this line first.", "OFFLINE_NUMBER_GAP",
                    {{"expected", expected}, {"series", series}, {"fiscalYear", fy}}};
    inv["offline"] = {{"series", series}, {"fiscalYear", fy}, {"sequence", seq}, {"number", number}};
  } else {
    // A bill numbered by the server uses the shop's series, which replaces the one the draft was
    // saved with.
    series = numbering["invoiceSeries"];
    seq = lastSequence(c.app, c.shopId, series, fy) + 1;
    number = bill::renderNumber(invoiceFormatFor(numbering, fy), fy, seq, series);
    if (!bill::numberCharsOk(number))
      throw ApiFail{422, "The next bill number would be " + number + ", which GST does not allow.", "NUMBER_FORMAT", {{"number", number}}};
    // The counter alone does not prove a number free, since a change of format can render one that
    // an earlier bill already has.
    if (c.app.db().oneText("SELECT invoice_id FROM numbers WHERE shop=? AND number=?", {c.shopId, number}))
      throw ApiFail{409, "The next bill number " + number + " is already used; check the numbering settings.", "NUMBER_TAKEN"};
  }
  if (auto g = optString(ask, "godownId", 100); g && !c.app.shopDocRef("godowns", c.shopId, *g))
    throw ApiFail{422, "That godown is not in the shop.", "GODOWN_UNKNOWN", {{"field", "godownId"}}};
  // Has to come before moveStock marks the bill's own units as sold, or the bill would be refused
  // because of itself.
  refuseSoldSerials(c, inv);
  // This row is what the two lookups above search, so from here on the number belongs to this
  // bill.
  c.app.db().run("INSERT INTO numbers(shop,number,invoice_id) VALUES(?,?,?)", {c.shopId, number, inv["id"].get<std::string>()});
  setLastSequence(c.app, c.shopId, series, fy, seq);
  inv["status"] = "ISSUED";
  inv["invoiceNumber"] = number;
  inv["series"] = series;
  inv["sequenceNumber"] = seq;
  inv["fiscalYear"] = fy;
  inv["issuedAt"] = c.app.nowIso();
  if (ask.contains("godownId")) inv["godownId"] = ask["godownId"];
  // The draft may have waited for days, so the medicine rules are held against the products and
  // the contact as they are now.
  recheckMedicines(c, inv);
  settleOffers(c, inv);
  // The balance must be current before the old gold is measured against it.
  setBalance(inv);
  // Old gold taken in is a payment on the bill, up to what the bill still owes.
  if (auto tf = inv.value("tradeFields", json()); tf.is_object() && tf.value("oldValuePaise", json()).is_number_integer()) {
    // Gold worth 500000 against a bill of 420000 is booked as 420000, so the balance cannot go
    // below zero through it.
    int64_t v = std::min<int64_t>(tf["oldValuePaise"].get<int64_t>(), inv.value("balanceDuePaise", int64_t(0)));
    if (v > 0) {
      // The payment is stored as fully allocated to this bill, with nothing unapplied, so it needs
      // no matching later. Like any payment, it then keeps the bill from being edited or
      // cancelled.
      json p = {{"id", newId("pm_")}, {"source", "OTHER"}, {"reference", "Old gold"}, {"amountPaise", v}, {"unappliedAmountPaise", 0},
                {"allocations", json::array({{{"invoiceId", inv["id"]}, {"amountPaise", v}}})}, {"refunds", json::array()},
                {"receipts", json::array()}, {"suggestions", json::array()}, {"recordedBy", c.userId}, {"contactId", inv["contactId"]},
                {"payerName", inv["buyerSnapshot"].value("displayName", "")}, {"receivedAt", c.app.nowIso()}, {"status", "MATCHED"}};
      c.app.putDoc("payments", c.shopId, p);
      inv["amountPaidPaise"] = inv.value("amountPaidPaise", int64_t(0)) + v;
      setBalance(inv);
    }
  }
  // Comes after the number is set, because the stock log and the serial events record it.
  moveStock(c, inv, -1);
  return c.app.putDoc("invoices", c.shopId, std::move(inv));
}

void registerInvoices(App& app) {
  // Runs the same pricing as a save but reports the credit, stock and price checks instead of
  // enforcing them, and stores no bill, so the read right is enough.
  app.route("POST", "/invoices/preview", [](Ctx& c) { return previewReply(priceDraft(c, c.body, true)); }, {true, "billing.read"});

  app.route("POST", "/invoices", [](Ctx& c) {
    // A bill a restaurant made offline names its order: priced as the table bill it printed, kept
    // on the order. Only such a bill gets the table rule; a client cannot ask for it any other way.
    json draft = c.body;
    if (draft.is_object())
      for (auto k : {TABLE_BILL_KEY, OPERATOR_PAYS_KEY, OPERATOR_NAME_KEY}) draft.erase(k);
    auto orderId = restaurantOrderOfBill(c, draft);
    std::optional<TableBillPricing> table;
    if (orderId) {
      draft[TABLE_BILL_KEY] = true;
      // The object lives until the handler returns, so table pricing covers the pricing inside
      // storeDraftInvoice.
      table.emplace();
    }
    auto stored = storeDraftInvoice(c, draft);
    if (orderId) {
      // The stored record is read-only, so the order's id goes into a copy that is saved again.
      // The order is linked last, when the bill it points to exists.
      json inv = *stored;
      inv["restaurantOrderId"] = *orderId;
      stored = c.app.putDoc("invoices", c.shopId, std::move(inv));
      linkBillToOrder(c.app, c.shopId, *orderId, (*stored)["id"].get<std::string>());
    }
    c.status = 201;
    return replyWith(c, stored);
  }, {true, "invoice.create"});

  app.route("PATCH", "/invoices/{id}", [](Ctx& c) {
    auto inv = invoiceOr404(c, c.params[0]);
    auto status = inv.value("status", "");
    if (status == "CANCELLED") throw ApiFail{409, "This bill is cancelled and cannot be changed.", "INVOICE_CANCELLED"};
    if (status == "ISSUED") {
      // A draft may be changed freely. An issued bill may be changed only while nothing is paid on
      // it, and with a reason in the header.
      if (inv.value("amountPaidPaise", int64_t(0)) > 0)
        throw ApiFail{409, "A payment is recorded against this bill, so only a credit or debit note can change it.", "EDIT_LOCKED"};
      if (trimmed(c.header("X-Edit-Reason")).empty())
        throw ApiFail{428, "This bill is issued. Say why it is being changed.", "CONFIRM_REQUIRED", {{"needReason", true}, {"needPin", false}}};
    }
    // The patch is merged into the draft and not into the priced bill, whose derived amounts would
    // otherwise be taken for input.
    json draft = draftOf(c, inv);
    std::optional<TableBillPricing> table;
    // A bill first priced as a table bill is priced as one again, or an edit would change its tax.
    if (draft.value(TABLE_BILL_KEY, false) == true) table.emplace();
    // A null takes the field out of the draft; any other value replaces it whole. A patch with
    // `lines` must therefore send the full list, not just the changed line.
    for (auto& [k, v] : c.body.items()) {
      // The table-bill keys and the link to the order are passed over without an error, so a
      // client can neither set nor remove them.
      if (k == TABLE_BILL_KEY || k == OPERATOR_PAYS_KEY || k == OPERATOR_NAME_KEY || k == "restaurantOrderId") continue;
      if (v.is_null()) draft.erase(k);
      else draft[k] = v;
    }
    if (!draft.contains("contactId")) draft["contactId"] = inv["contactId"];
    auto p = priceDraft(c, draft);
    // Identity, payments and counters that pricing does not produce. They are laid over the new
    // result, so the number and series of an issued bill survive an edit even if the patch names
    // another series.
    json keep = {{"id", inv["id"]}, {"status", status}, {"invoiceNumber", inv["invoiceNumber"]}, {"series", inv.value("series", "INV")},
                 {"amountPaidPaise", inv.value("amountPaidPaise", 0)}, {"editLock", inv["editLock"]}, {"createdAt", inv["createdAt"]},
                 {"createdBy", inv.value("createdBy", "")}, {"revisions", inv.value("revisions", 0) + 1}};
    for (auto f : {"sequenceNumber", "fiscalYear", "offline", "issuedAt", "history", "stockMovedBy", "restaurantOrderId"})
      if (inv.contains(f)) keep[f] = inv[f];
    json n = p.inv;
    n.update(keep);
    // Must come before both saves, so that a refused serial leaves the draft and the bill as they
    // were. The old bill is passed along because its own units are marked as sold.
    if (status == "ISSUED") refuseSoldSerials(c, n, &inv);
    json kept = {{"id", "dr_" + inv["id"].get<std::string>()}, {"draft", draft}};
    c.app.putDoc("invoiceDrafts", c.shopId, kept);
    if (status == "ISSUED") {
      auto h = n.value("history", json::array());
      // The interface sends the reason percent-encoded, so Hindi and Gujarati reasons fit in a header.
      h.push_back({{"at", c.app.nowIso()}, {"by", c.userId}, {"action", "EDITED"},
                   {"reason", trimmed(httplib::detail::decode_url(c.header("X-Edit-Reason"), false)).substr(0, 240)},
                   {"totalPaise", n.value("totalPaise", int64_t(0))}});
      n["history"] = h;
      // Everything the old bill took goes back before the new one takes its share: from quantity 2
      // to 3, stock moves +2 and then -3. In the other order a serial on both versions would end
      // up as in stock.
      moveStock(c, inv, +1);
      moveStock(c, n, -1);
    }
    // The total is new while the amount paid comes from the old bill, so the balance has to be
    // worked out again here.
    setBalance(n);
    c.app.putDoc("invoices", c.shopId, n);
    return publicInvoice(n);
  }, {true, "invoice.create"});

  app.route("POST", "/invoices/{id}/issue", [](Ctx& c) {
    auto inv = invoiceOr404(c, c.params[0]);
    if (inv.value("status", "") != "DRAFT")
      throw ApiFail{409, "This bill is already " + std::string(inv.value("status", "") == "ISSUED" ? "issued." : "cancelled."), "INVOICE_NOT_DRAFT",
                    {{"status", inv["status"]}}};
    return replyWith(c, issueInvoice(c, std::move(inv), c.body));
  }, {true, "billing.write"});

  app.route("POST", "/invoices/{id}/cancel", [](Ctx& c) {
    // From a cashier at the counter, also a manager's approval of this bill.
    needApproval(c, "void", "billing.cancel", c.params[0]);
    auto inv = invoiceOr404(c, c.params[0]);
    auto status = inv.value("status", "");
    if (status == "CANCELLED") throw ApiFail{409, "This bill is already cancelled.", "INVOICE_CANCELLED"};
    auto reason = trimmed(optString(c.body, "reason", 300).value_or(""));
    // A draft has taken no stock and no number, so it is cancelled without a reason and nothing is
    // moved.
    if (status == "ISSUED") {
      if (reason.empty()) throw ApiFail{400, "Say why the bill is being cancelled.", "REASON_REQUIRED", {{"field", "reason"}}};
      // A payment blocks the cancel even with an override, since the money would be left standing
      // against a bill that owes nothing.
      if (inv.value("amountPaidPaise", int64_t(0)) > 0)
        throw ApiFail{409, "A payment is recorded against this bill. Cancel the payment first, or make a credit note.", "HAS_PAYMENTS"};
      // The customer already holds a copy: only the owner or an admin may still cancel, with a
      // written reason of at least 10 letters.
      if (inv.value("sentAt", json()).is_string()) {
        auto why = trimmed(optString(c.body, "sentOverrideReason", 300).value_or(""));
        // Sent back as canOverride, so a screen can tell an owner who still owes a reason from
        // someone who cannot cancel a sent bill at all.
        bool mayOverride = c.role == "owner" || c.role == "admin";
        if (!mayOverride || letters(why) < 10)
          throw ApiFail{409, "A copy of this bill was sent to the customer; make a credit note instead.", "CANCEL_AFTER_SENT",
                        {{"canOverride", mayOverride}}};
        inv["cancelOverrideReason"] = why;
      }
      // Uses the lines as stored, so the same quantities come back that went out at issue.
      moveStock(c, inv, +1);
    }
    // The record stays, and its row in the numbers table is not removed, so the number is not
    // given to another bill.
    inv["status"] = "CANCELLED";
    inv["cancelReason"] = reason.empty() ? json(nullptr) : json(reason);
    inv["cancelledAt"] = c.app.nowIso();
    // Has to follow the change of status, which is what brings the balance to 0.
    setBalance(inv);
    c.app.putDoc("invoices", c.shopId, inv);
    return publicInvoice(std::move(inv));
  }, {true, "billing.cancel"});

  // Whether a bill dated on a day falls in a month whose GST return is already filed. The stand-in
  // holds no filing record, so it takes the shop as filing on time: a month's return counts as
  // filed once the 11th of the next month has passed.
  app.route("GET", "/invoices/date-check", [](Ctx& c) {
    // Checked before the warning is worked out, because filedMonthWarning cuts the year and month
    // out of the text by position.
    auto d = c.query("date");
    if (!isDay(d)) throw ApiFail{400, "date must be a day (YYYY-MM-DD)", "FIELD_VALUE", {{"field", "date"}}};
    return json{{"date", d}, {"warning", filedMonthWarning(d, c.app.todayIst())}};
  }, {true, "billing.read"});
  // Before /invoices/{id}, which would take "price-history" for an id.
  app.route("GET", "/invoices/price-history", [](Ctx& c) {
    auto contactId = c.query("contactId");
    auto productId = c.query("productId");
    if (contactId.empty() || productId.empty())
      throw ApiFail{400, "contactId and productId are required", "FIELD_REQUIRED", {{"field", contactId.empty() ? "contactId" : "productId"}}};
    int limit = 5;
    if (auto l = c.query("limit"); !l.empty()) {
      // Three digits at most keep the conversion within range. The result is then held to 1 to 20,
      // so 0 gives 1 and 999 gives 20.
      if (l.size() > 3 || l.find_first_not_of("0123456789") != std::string::npos) throw ApiFail{400, "limit must be a whole number", "FIELD_VALUE", {{"field", "limit"}}};
      limit = std::clamp(std::stoi(l), 1, 20);
    }
    std::vector<json> bills;
    // Only this customer's bills are read.
    for (auto& inv : billsOfContact(c.app, c.shopId, contactId, false))
      if (!inv.contains("deletedAt")) bills.push_back(std::move(inv));
    // Newest first by the bill's date. The sort is stable, so bills of one day keep the order they
    // came in.
    std::stable_sort(bills.begin(), bills.end(), [](const json& a, const json& b) { return a.value("invoiceDate", "") > b.value("invoiceDate", ""); });
    json items = json::array();
    for (auto& inv : bills) {
      // The limit counts rows found, not bills read, so bills without this product do not use it
      // up.
      if (static_cast<int>(items.size()) >= limit) break;
      // A bill gives at most one row, from the first of its lines that has this product and a
      // whole-number rate.
      for (auto& l : inv.value("lines", json::array())) {
        if (l.value("productId", "") != productId || l.value("isCharge", false)) continue;
        bool incl = l.value("priceIncludesTax", false);
        // For a price that includes tax the figure as typed is shown, and the flag sent with it
        // tells which kind it is.
        auto rate = incl && l.contains("inclusivePricePaise") ? l["inclusivePricePaise"] : l.value("unitPricePaise", json());
        if (!rate.is_number_integer()) continue;
        items.push_back({{"invoiceNumber", inv.value("invoiceNumber", json())}, {"invoiceDate", inv.value("invoiceDate", json())},
                         {"quantity", l.value("quantity", json("1"))}, {"unit", l.value("unit", json())},
                         {"ratePaise", rate}, {"priceIncludesTax", incl}});
        break;
      }
    }
    return json{{"items", items}};
  }, {true, "billing.read"});

  app.route("GET", "/invoices/{id}", [](Ctx& c) { return publicInvoice(invoiceOr404(c, c.params[0])); }, {true, "billing.read"});

  app.route("GET", "/invoices/{id}/print", [](Ctx& c) {
    auto inv = publicInvoice(invoiceOr404(c, c.params[0]));
    auto biz = *c.app.getDoc("businesses", c.shopId);
    return json{{"invoice", inv}, {"partyCustomFields", json::array()}, {"exportEndorsement", nullptr},
                {"totalInWords", "Rupees " + bill::rupeesText(inv.value("totalPaise", int64_t(0))) + " only"},
                {"bank", biz.value("bank", json())}, {"signatory", {{"name", biz.value("legalName", "")}, {"designation", "Proprietor"}}}};
  }, {true, "billing.read"});
}

}  // namespace dc
