// The courier franchise's parcels: booked from a sender to a receiver, priced by zone and weight
// from the shop's rate chart (or at a freight typed for the one parcel), with a fee for cash to
// collect on delivery; sent out, delivered or returned; and a sender's parcels billed together as
// one draft invoice, each parcel once. Prices are fixed at booking: a later chart changes none.
#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "crypto.h"
#include "paper.h"
#include "paper_draw.h"
#include "sales_docs.h"
#include "body_fields.h"
#include "server.h"

namespace dc {

namespace {

using body::bad;
using body::lower;
using body::optText;

// Keeps parcels and one rate chart per shop, and carries a parcel from booking to a draft invoice.
// A saved chart passes through checkedChart, which sorts and checks it so that freightOf can walk
// the slabs in order; the quote and the booking then price from it with the same functions.
// Booking copies the freight, the COD fee and the commission into the parcel, and billing reads
// those copies, never the chart. An invoiceId that is a string marks a parcel as billed, and the
// status route, the list filter and the billing route all rely on that mark.
const char* const PARCELS = "courierParcels";
const char* const SETTINGS = "courierSettings";
const char* const CHART_ID = "chart";
// The ceilings on weight and money also keep the sums in range: the largest amount times 10000
// basis points is 2 followed by 13 zeros, far inside 64 bits.
constexpr int64_t MAX_GRAMS = 1'000'000;
constexpr int64_t MAX_PAISE = 2'000'000'000;
constexpr size_t MAX_ZONES = 50, MAX_SLABS = 20;
// Courier services, taxed at 18%; the chart's prices are what the sender pays, tax included.
const char* const COURIER_SAC = "996812";
constexpr int64_t COURIER_GST_BPS = 1800;

// Where a parcel may go from each status; cancelling is further held to unbilled parcels.
const StatusMoves MOVES = {
    {"BOOKED", {"IN_TRANSIT", "DELIVERED", "RETURNED", "CANCELLED"}},
    {"IN_TRANSIT", {"DELIVERED", "RETURNED"}},
};

// A value outside the bounds is refused and never pulled back to the nearest bound; both ends are
// allowed.
int64_t intIn(const json& body, const char* field, int64_t lo, int64_t hi) {
  auto v = needInt(body, field);
  if (v < lo || v > hi) throw bad(field, std::string(field) + " must be " + std::to_string(lo) + " to " + std::to_string(hi));
  return v;
}

// Absent and null both mean the default, which is not itself checked against the bounds. A value
// that is present gets the full check.
int64_t optIntIn(const json& body, const char* field, int64_t lo, int64_t hi, int64_t dflt) {
  if (!body.contains(field) || body[field].is_null()) return dflt;
  return intIn(body, field, lo, hi);
}

// A share in basis points of an amount, half a paisa and up rounded up.
int64_t shareOf(int64_t paise, int64_t bps) { return (paise * bps + 5000) / 10000; }

// Writes grams as kilograms without trailing zeros.
std::string kgText(int64_t grams) {
  // Adding 1000 and dropping the first digit keeps the leading zeros: 1005 g gives 1005, then 005,
  // so 1.005 kg. 1250 g gives 250, trimmed to 25, so 1.25 kg; 2000 g leaves nothing and prints as
  // 2 kg.
  std::string frac = std::to_string(1000 + grams % 1000).substr(1);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return std::to_string(grams / 1000) + (frac.empty() ? "" : "." + frac) + " kg";
}

// A shop that has saved no chart gets one with an empty zone list, so callers can read the zones
// without testing for them.
json chartOf(Ctx& c) {
  auto s = c.app.getShopDoc(SETTINGS, c.shopId, CHART_ID);
  json chart = s ? (*s)["chart"] : json::object();
  if (!chart.contains("zones")) chart["zones"] = json::array();
  return chart;
}

// Compares without regard to case or outer spaces. The pointer leads into the chart passed in, so
// that chart must outlive it and stay unchanged while it is used.
const json* zoneNamed(const json& chart, const std::string& name) {
  for (auto& z : chart["zones"])
    if (lower(z.value("name", "")) == lower(trimmed(name))) return &z;
  return nullptr;
}

// Carries either a price or the reason there is none. A price of 0 is a real price, so callers
// must test whether it is present, not whether it is zero.
struct Freight {
  std::optional<int64_t> paise;
  std::string problem;
};

// The zone's price for a weight: the first slab that holds it; past the last slab that slab's
// price and one step's price for each started step beyond it, when the zone has a step.
Freight freightOf(const json& chart, const std::string& zoneName, int64_t grams) {
  if (chart["zones"].empty()) return {std::nullopt, "The rate chart is empty."};
  const json* zone = zoneNamed(chart, zoneName);
  if (!zone) return {std::nullopt, "The zone " + zoneName + " is not on the rate chart."};
  auto slabs = zone->value("slabs", json::array());
  int64_t lastUpTo = 0, lastRate = 0;
  for (auto& s : slabs) {
    // The upper weight belongs to its slab: with slabs to 500 g and 1000 g, a parcel of 500 g
    // takes the first and 501 g the second. This needs the slabs in rising order, as checkedChart
    // leaves them.
    if (grams <= intOr(s, "upToGrams")) return {intOr(s, "ratePaise"), ""};
    lastUpTo = intOr(s, "upToGrams");
    lastRate = intOr(s, "ratePaise");
  }
  auto step = zone->value("extraStepGrams", json()), stepPrice = zone->value("extraStepPaise", json());
  // Both halves of the step must be whole numbers and the weight above 0, which also keeps the
  // division below from dividing by zero.
  if (slabs.empty() || !step.is_number_integer() || !stepPrice.is_number_integer() || step.get<int64_t>() <= 0)
    return {std::nullopt, "The zone " + zone->value("name", "") + " has no price above " + kgText(lastUpTo) + "."};
  // Rounds up to whole steps. With a last slab to 1000 g at 5000 paise and 2000 paise for each 500
  // g more, 1200 g is (200 + 499) / 500 = 1 step, so 7000; 1501 g is 2 steps, so 9000.
  int64_t steps = (grams - lastUpTo + step.get<int64_t>() - 1) / step.get<int64_t>();
  return {lastRate + steps * stepPrice.get<int64_t>(), ""};
}

int64_t codFeeOf(const json& chart, int64_t codPaise) {
  // A prepaid parcel pays no fee, not even the minimum.
  if (codPaise <= 0) return 0;
  // The larger of the share and the minimum: at 200 basis points 100000 paise gives 2000, but a
  // minimum of 3000 makes the fee 3000.
  return std::max(chart.value("codFeeMinPaise", int64_t(0)), shareOf(codPaise, chart.value("codFeeBps", int64_t(0))));
}

// The chart as the shop keeps it, checked: named zones (each name once, in any case), slabs by
// weight, an extra step with both its weight and its price or neither.
json checkedChart(const json& body) {
  if (!body.contains("chart") || !body["chart"].is_object()) throw bad("chart", "Send the rate chart as {zones}", "FIELD_TYPE");
  const json& in = body["chart"];
  if (!in.contains("zones") || !in["zones"].is_array() || in["zones"].size() > MAX_ZONES)
    throw bad("zones", "zones must list at most 50 zones");
  json zones = json::array();
  std::set<std::string> names;
  for (auto& z : in["zones"]) {
    if (!z.is_object()) throw bad("zones", "Each zone is {name, slabs, extraStepGrams, extraStepPaise}", "FIELD_TYPE");
    auto name = optText(z, "name", 40);
    if (name.empty()) throw bad("name", "Every zone needs a name", "FIELD_REQUIRED");
    // The lower-case form is what must be unique, since zoneNamed ignores case and could never
    // reach a second zone of the same name.
    if (!names.insert(lower(name)).second) throw bad("name", "The zone " + name + " is listed twice");
    if (!z.contains("slabs") || !z["slabs"].is_array() || z["slabs"].empty() || z["slabs"].size() > MAX_SLABS)
      throw bad("slabs", "The zone " + name + " needs 1 to 20 weight slabs");
    json slabs = json::array();
    for (auto& s : z["slabs"]) {
      if (!s.is_object()) throw bad("slabs", "Each slab is {upToGrams, ratePaise}", "FIELD_TYPE");
      slabs.push_back({{"upToGrams", intIn(s, "upToGrams", 1, MAX_GRAMS)}, {"ratePaise", intIn(s, "ratePaise", 0, MAX_PAISE)}});
    }
    // The shop may send the slabs in any order; sorting also puts equal weights side by side, so
    // the check that follows need only compare neighbours.
    std::sort(slabs.begin(), slabs.end(), [](const json& a, const json& b) { return intOr(a, "upToGrams") < intOr(b, "upToGrams"); });
    for (size_t i = 1; i < slabs.size(); ++i)
      if (intOr(slabs[i], "upToGrams") == intOr(slabs[i - 1], "upToGrams")) throw bad("slabs", "Zone " + name + ": two slabs end at one weight");
    bool hasStep = z.contains("extraStepGrams") && !z["extraStepGrams"].is_null();
    bool hasPrice = z.contains("extraStepPaise") && !z["extraStepPaise"].is_null();
    // A step without a price, or a price without a step, could not be worked out at booking, so it
    // is stopped here.
    if (hasStep != hasPrice) throw bad("extraStepGrams", "Zone " + name + ": give both the extra weight step and its price, or neither");
    json zone = {{"name", name}, {"slabs", slabs}, {"extraStepGrams", nullptr}, {"extraStepPaise", nullptr}};
    if (hasStep) {
      zone["extraStepGrams"] = intIn(z, "extraStepGrams", 1, MAX_GRAMS);
      zone["extraStepPaise"] = intIn(z, "extraStepPaise", 0, MAX_PAISE);
    }
    zones.push_back(zone);
  }
  // Builds a new object from checked fields, so anything else in the request is dropped. The fee
  // and commission rates are 0 when not given.
  return {{"zones", zones}, {"codFeeBps", optIntIn(in, "codFeeBps", 0, 10000, 0)},
          {"codFeeMinPaise", optIntIn(in, "codFeeMinPaise", 0, MAX_PAISE, 0)}, {"commissionBps", optIntIn(in, "commissionBps", 0, 10000, 0)}};
}

// Besides an unknown id, this refuses a contact marked as deleted and a supplier. A contact with
// no type passes as a customer.
json contactOr422(Ctx& c, const std::string& id) {
  auto p = c.app.shopDocRef("contacts", c.shopId, id);
  if (!p || !p->value("deletedAt", json()).is_null() || p->value("type", "CUSTOMER") == "VENDOR")
    throw ApiFail{422, "That customer is not in the shop.", "CONTACT_UNKNOWN", {{"field", "consignorContactId"}, {"id", id}}};
  return *p;
}

json parcelOr404(Ctx& c, const std::string& id) {
  auto p = c.app.getShopDoc(PARCELS, c.shopId, id);
  if (!p) throw ApiFail{404, "No such parcel in this shop.", "NOT_FOUND", {{"id", id}}};
  return *p;
}

// The short form for the list; a field the parcel lacks appears as null, so every row has the same
// keys.
json rowOf(const json& p) {
  json row = json::object();
  for (auto f : {"id", "number", "bookedOn", "consigneeName", "consigneePincode", "weightGrams", "freightPaise", "codPaise", "status",
                 "invoiceId", "consignorContactId"})
    row[f] = p.value(f, json());
  return row;
}

// The full parcel for its own page, without the fields kept for the server's use.
json parcelView(Ctx& c, const json& p) {
  json out = p;
  out.erase("tenantId");
  out.erase("seq");
  out.erase("by");
  // Optional fields are not stored when left empty at booking, so they are filled with null here
  // to give the client a steady shape.
  for (auto f : {"consignorContactId", "consignorPhone", "consigneePhone", "consigneeAddress", "consigneePincode", "contents", "partnerAwb",
                 "receiverName", "returnReason", "remittance", "invoiceId"})
    if (!out.contains(f)) out[f] = nullptr;
  out["invoice"] = nullptr;
  if (p.value("invoiceId", json()).is_string()) {
    auto inv = c.app.shopDocRef("invoices", c.shopId, p["invoiceId"].get<std::string>());
    // If the invoice cannot be found its id is still shown, with a null number.
    out["invoice"] = {{"id", p["invoiceId"]}, {"invoiceNumber", inv ? inv->value("invoiceNumber", json()) : json()}};
  }
  return out;
}

bool matchesFilter(const json& p, const std::string& status) {
  auto st = p.value("status", "");
  if (status == "open") return st == "BOOKED" || st == "IN_TRANSIT";
  // Returned parcels count as unbilled too; only cancelled ones are never to be billed.
  if (status == "unbilled") return st != "CANCELLED" && !p.value("invoiceId", json()).is_string();
  if (status == "all") return true;
  return st == status;
}

// The service the parcels are billed under, made the first time it is needed.
std::string courierServiceId(Ctx& c) {
  // The item is known by its courierCharges mark and not by its name, so the shop may rename it.
  // One that has been made inactive is passed over, and a new one is made.
  for (auto& it : c.app.listDocs("service-items", c.shopId))
    if (it.value("courierCharges", false) && it.value("isActive", true)) return it["id"].get<std::string>();
  // The price is 0 because each invoice line brings its own. The tax is held inside that price:
  // 11800 paise at 18% is 10000 plus 1800 of GST.
  json item = {{"id", newId("sv_")}, {"name", "Courier charges"}, {"sacCode", COURIER_SAC}, {"unit", "NOS"}, {"sellingPricePaise", 0},
               {"defaultGstRateBps", COURIER_GST_BPS}, {"priceIncludesTax", true}, {"isActive", true}, {"courierCharges", true},
               {"createdAt", c.app.nowIso()}};
  c.app.putDoc("service-items", c.shopId, item);
  return item["id"].get<std::string>();
}

paper::Paper slipPaper(Ctx& c, const json& p) {
  paper::Paper out;
  auto shop = c.app.getDoc("businesses", c.shopId);
  out.title = "Consignment slip";
  // This list has one entry even when the shop record is absent, which the signature line at the
  // end depends on.
  out.shop = {shop ? textOr(*shop, "tradeName") : ""};
  out.meta = {{"AWB", textOr(p, "number")}, {"Booked on", paper::dayText(textOr(p, "bookedOn"))}};
  if (!textOr(p, "partnerAwb").empty()) out.meta.push_back({"Company AWB", textOr(p, "partnerAwb")});
  std::vector<std::string> from = {textOr(p, "consignorName")}, to = {textOr(p, "consigneeName")};
  if (!textOr(p, "consignorPhone").empty()) from.push_back(textOr(p, "consignorPhone"));
  if (!textOr(p, "consigneePhone").empty()) to.push_back(textOr(p, "consigneePhone"));
  auto place = textOr(p, "consigneeAddress");
  // The dash is added only when there is an address before the pincode.
  if (!textOr(p, "consigneePincode").empty()) place += (place.empty() ? "" : " - ") + textOr(p, "consigneePincode");
  if (!place.empty()) to.push_back(place);
  out.parties = {{"Sender", from}, {"Receiver", to}};
  out.columns = {{"Zone", 1.4}, {"Weight", 1, true}, {"Pieces", 0.8, true}, {"Contents", 2}};
  out.rows.push_back({{textOr(p, "zone"), kgText(intOr(p, "weightGrams")), std::to_string(intOr(p, "pieces")), textOr(p, "contents")}, ""});
  out.totals = {{"Freight", paper::moneyText(intOr(p, "freightPaise"))}};
  if (intOr(p, "codFeePaise") > 0) out.totals.push_back({"COD fee", paper::moneyText(intOr(p, "codFeePaise"))});
  out.totals.push_back({"Cash to collect on delivery", intOr(p, "codPaise") > 0 ? paper::moneyText(intOr(p, "codPaise")) : "Prepaid", true});
  out.signFor = out.shop[0];
  return out;
}

}  // namespace

void registerCourier(App& app) {
  app.route("GET", "/courier/settings", [](Ctx& c) { return json{{"chart", chartOf(c)}}; }, {true, "billing.read"});

  // The rate chart, kept whole; the main product's rate chart page sends it.
  app.route("PUT", "/courier/settings", [](Ctx& c) {
    // Narrower than the write permission on the route: others may book parcels with it, but the
    // chart is for these two roles.
    c.needRole({"owner", "admin"});
    json doc = {{"id", CHART_ID}, {"chart", checkedChart(c.body)}};
    c.app.putDoc(SETTINGS, c.shopId, doc);
    return json{{"chart", doc["chart"]}};
  }, {true, "billing.write"});

  // Prices a parcel without storing anything. A missing price is not an error here: the reply has
  // a null freight and says why, and the COD fee is still worked out.
  app.route("GET", "/courier/quote", [](Ctx& c) {
    auto zone = trimmed(c.query("zone"));
    if (zone.empty() || zone.size() > 40) throw bad("zone", "Give the zone");
    json q = {{"weightGrams", c.query("weightGrams")}, {"codPaise", c.query("codPaise", "0")}};
    auto number = [&](const char* f, int64_t lo, int64_t hi) {
      const auto& t = q[f].get_ref<const std::string&>();
      // Query values arrive as text, so they are held to digits. Ten digits are enough for the
      // highest amount allowed and can never overflow the conversion that follows.
      if (t.empty() || t.size() > 10 || t.find_first_not_of("0123456789") != std::string::npos) throw bad(f, std::string(f) + " must be a whole number");
      auto v = std::stoll(t);
      if (v < lo || v > hi) throw bad(f, std::string(f) + " must be " + std::to_string(lo) + " to " + std::to_string(hi));
      return v;
    };
    auto grams = number("weightGrams", 1, MAX_GRAMS);
    auto cod = number("codPaise", 0, MAX_PAISE);
    auto chart = chartOf(c);
    auto f = freightOf(chart, zone, grams);
    return json{{"freightPaise", f.paise ? json(*f.paise) : json(nullptr)}, {"codFeePaise", codFeeOf(chart, cod)},
                {"problem", f.problem.empty() ? json(nullptr) : json(f.problem)}};
  }, {true, "billing.read"});

  app.route("GET", "/courier/consignments", [](Ctx& c) {
    auto status = c.query("status", "all");
    static const std::set<std::string> FILTERS = {"open", "DELIVERED", "RETURNED", "unbilled", "all"};
    if (!FILTERS.count(status)) throw bad("status", "status must be open, DELIVERED, RETURNED, unbilled or all");
    auto search = lower(trimmed(c.query("search")));
    std::vector<json> rows;
    for (auto& p : c.app.listDocs(PARCELS, c.shopId)) {
      if (!matchesFilter(p, status)) continue;
      if (!search.empty()) {
        // The fields are joined with line breaks between them, so a one-line search cannot match
        // across the end of one field and the start of the next.
        std::string hay;
        for (auto f : {"number", "consignorName", "consignorPhone", "consigneeName", "consigneePhone", "consigneePincode", "partnerAwb"})
          hay += lower(textOr(p, f)) + "\n";
        if (hay.find(search) == std::string::npos) continue;
      }
      rows.push_back(p);
    }
    // The running number gives the order, newest first; several parcels booked on one day would
    // tie on the date.
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return intOr(a, "seq") > intOr(b, "seq"); });
    std::vector<json> out;
    out.reserve(rows.size());
    for (auto& p : rows) out.push_back(rowOf(p));
    return pageOf(out, c, 20, 100);
  }, {true, "billing.read"});

  app.route("GET", "/courier/consignments/{id}", [](Ctx& c) { return parcelView(c, parcelOr404(c, c.params[0])); }, {true, "billing.read"});

  // The whole parcel is checked and priced before a number is taken, so a refused booking uses
  // none up.
  app.route("POST", "/courier/consignments", [](Ctx& c) {
    const json& b = c.body;
    json p = {{"id", newId("cr_")}, {"status", "BOOKED"}, {"bookedOn", c.app.todayIst()}, {"createdAt", c.app.nowIso()}, {"by", c.userId},
              {"codCollectedPaise", 0}, {"remittance", nullptr}, {"invoiceId", nullptr}};
    auto contactId = optText(b, "consignorContactId", 100);
    auto sender = optText(b, "consignorName", 120);
    if (!contactId.empty()) {
      auto who = contactOr422(c, contactId);
      p["consignorContactId"] = contactId;
      // A name typed for this parcel wins; the customer's own name fills in only when none was
      // given. A walk-in sender has a name and no contact id.
      if (sender.empty()) sender = who.value("displayName", "");
    }
    if (sender.empty()) throw bad("consignorName", "Give the sender's name", "FIELD_REQUIRED");
    p["consignorName"] = sender;
    auto receiver = optText(b, "consigneeName", 120);
    if (receiver.empty()) throw bad("consigneeName", "Give the receiver's name", "FIELD_REQUIRED");
    p["consigneeName"] = receiver;
    for (auto [f, most] : std::vector<std::pair<const char*, size_t>>{
             {"consignorPhone", 20}, {"consigneePhone", 20}, {"consigneeAddress", 300}, {"contents", 120}, {"partnerAwb", 40}})
      if (auto t = optText(b, f, most); !t.empty()) p[f] = t;
    auto pin = optText(b, "consigneePincode", 6);
    if (!pin.empty()) {
      if (pin.size() != 6 || pin.find_first_not_of("0123456789") != std::string::npos || pin[0] == '0')
        throw bad("consigneePincode", "A pincode is six digits and does not start with 0");
      p["consigneePincode"] = pin;
    }
    auto zone = optText(b, "zone", 40);
    if (zone.empty()) throw bad("zone", "Give the zone", "FIELD_REQUIRED");
    auto grams = intIn(b, "weightGrams", 1, MAX_GRAMS);
    auto pieces = optIntIn(b, "pieces", 1, 9999, 1);
    auto cod = optIntIn(b, "codPaise", 0, MAX_PAISE, 0);
    auto chart = chartOf(c);
    // Takes the chart's spelling, so a zone typed in another case is stored alike. A zone not on
    // the chart is kept as typed, and then the freight must be typed too.
    if (auto* z = zoneNamed(chart, zone)) zone = z->value("name", zone);
    p["zone"] = zone;
    p["weightGrams"] = grams;
    p["pieces"] = pieces;
    p["codPaise"] = cod;
    p["codFeePaise"] = codFeeOf(chart, cod);
    if (b.contains("freightPaise") && !b["freightPaise"].is_null()) {
      // A typed freight passes the chart by, and 0 is allowed. The COD fee above and the
      // commission below still follow the chart.
      p["freightPaise"] = intIn(b, "freightPaise", 0, MAX_PAISE);
      p["freightTyped"] = true;
    } else {
      auto f = freightOf(chart, zone, grams);
      // Unlike the quote, a booking cannot go on without a price, so the reason is turned into a
      // request to type one.
      if (!f.paise) throw ApiFail{422, f.problem + " Type the freight for this parcel.", "FREIGHT_NEEDED", {{"field", "freightPaise"}}};
      p["freightPaise"] = *f.paise;
      p["freightTyped"] = false;
    }
    // Worked on the freight alone, without the COD fee, and stored so that a later change of the
    // rate leaves this parcel as it was.
    p["commissionPaise"] = shareOf(intOr(p, "freightPaise"), chart.value("commissionBps", int64_t(0)));
    auto n = lastSequence(c.app, c.shopId, "courierParcel", "all") + 1;
    // The counter moves on before the parcel is stored, so if that store failed the number would
    // be skipped and not given to another parcel.
    setLastSequence(c.app, c.shopId, "courierParcel", "all", n);
    p["seq"] = n;
    p["number"] = "CR-" + std::to_string(n);
    c.app.putDoc(PARCELS, c.shopId, p);
    c.status = 201;
    return json{{"id", p["id"]}};
  }, {true, "billing.write"});

  app.route("POST", "/courier/consignments/{id}/status", [](Ctx& c) {
    auto p = parcelOr404(c, c.params[0]);
    auto to = needString(c.body, "status", 20);
    auto from = p.value("status", "");
    // The move is checked before anything is changed. DELIVERED, RETURNED and CANCELLED have no
    // entry in the table, so they are the last states of a parcel.
    checkStatusMove(MOVES, from, to, "PARCEL_STATUS_MOVE");
    auto receiver = optText(c.body, "receiverName", 120);
    auto reason = optText(c.body, "reason", 120);
    if (to == "DELIVERED") {
      // The receiver's name is optional for a prepaid parcel but required where cash was to be
      // collected.
      if (intOr(p, "codPaise") > 0 && receiver.empty())
        throw ApiFail{422, "Say who paid the cash on delivery.", "RECEIVER_NEEDED", {{"field", "receiverName"}}};
      if (!receiver.empty()) p["receiverName"] = receiver;
      // Delivery counts the full amount as collected; there is no part payment.
      p["codCollectedPaise"] = intOr(p, "codPaise");
      p["deliveredOn"] = c.app.todayIst();
    } else if (to == "RETURNED" || to == "CANCELLED") {
      if (reason.empty()) throw bad("reason", "Give the reason", "FIELD_REQUIRED");
      // This guards cancelling alone: a billed parcel can still be returned, and its invoice stays
      // on it.
      if (to == "CANCELLED" && p.value("invoiceId", json()).is_string())
        throw ApiFail{409, "This parcel is billed and cannot be cancelled.", "PARCEL_BILLED"};
      // Holds the reason for a cancellation as well as for a return.
      p["returnReason"] = reason;
    }
    p["status"] = to;
    c.app.putDoc(PARCELS, c.shopId, p);
    return json(nullptr);
  }, {true, "billing.write"});

  // Checks every parcel first and writes only after the last has passed, so one bad id leaves all
  // of them unbilled and makes no invoice.
  app.route("POST", "/courier/bill", [](Ctx& c) {
    // Making an invoice needs its own right, on top of the billing permission on the route.
    if (!c.hasBox("invoice.create")) throw ApiFail{403, "Your role may not make bills.", "FORBIDDEN_ROLE", {{"role", c.role}}};
    auto& ids = c.body["ids"];
    if (!ids.is_array() || ids.empty() || ids.size() > 100) throw bad("ids", "ids must list 1 to 100 parcels");
    std::set<std::string> seen;
    std::vector<json> parcels;
    std::string contactId;
    for (auto& id : ids) {
      // A repeated id is refused, since the same parcel would otherwise pass the billed check
      // twice and be charged twice on one invoice.
      if (!id.is_string() || !seen.insert(id.get<std::string>()).second) throw bad("ids", "ids must be distinct parcels");
      auto p = parcelOr404(c, id.get<std::string>());
      if (p.value("status", "") == "CANCELLED")
        throw ApiFail{409, "Parcel " + textOr(p, "number") + " is cancelled.", "PARCEL_NOT_BILLABLE", {{"id", id}}};
      if (p.value("invoiceId", json()).is_string())
        throw ApiFail{409, "Parcel " + textOr(p, "number") + " is already billed.", "PARCEL_BILLED", {{"id", id}}};
      auto sender = textOr(p, "consignorContactId");
      if (sender.empty())
        throw ApiFail{422, "Parcel " + textOr(p, "number") + " is from a walk-in sender, not a customer.", "SENDER_NOT_CUSTOMER", {{"id", id}}};
      // The first parcel sets the sender and the rest must match it, because an invoice has one
      // customer.
      if (!contactId.empty() && sender != contactId)
        throw ApiFail{422, "The parcels must be from one sender.", "MIXED_SENDERS", {{"id", id}}};
      contactId = sender;
      parcels.push_back(std::move(p));
    }
    // Checked again because the customer may have been deleted or made a supplier since the
    // booking.
    contactOr422(c, contactId);
    // Lines follow the order of booking, whatever order the ids were sent in.
    std::sort(parcels.begin(), parcels.end(), [](const json& a, const json& b) { return intOr(a, "seq") < intOr(b, "seq"); });
    auto service = courierServiceId(c);
    json lines = json::array();
    for (auto& p : parcels) {
      auto about = textOr(p, "number") + " · " + textOr(p, "zone") + " · " + kgText(intOr(p, "weightGrams")) + " · to " + textOr(p, "consigneeName");
      // One line per parcel at the freight fixed when it was booked, tax included, so the sender
      // pays exactly that figure.
      lines.push_back({{"serviceItemId", service}, {"quantity", "1"}, {"unitPricePaise", p["freightPaise"]}, {"priceIncludesTax", true},
                       {"description", about}});
      // The COD fee gets a line of its own with the parcel's number, so the customer can see it
      // apart from the freight.
      if (intOr(p, "codFeePaise") > 0)
        lines.push_back({{"serviceItemId", service}, {"quantity", "1"}, {"unitPricePaise", p["codFeePaise"]}, {"priceIncludesTax", true},
                         {"description", textOr(p, "number") + " · COD fee"}});
    }
    // The invoice must exist first, because its id is what marks each parcel as billed in the loop
    // below.
    auto invoiceId = makeDraftInvoiceFrom(c, contactId, lines);
    for (auto& p : parcels) {
      p["invoiceId"] = invoiceId;
      c.app.putDoc(PARCELS, c.shopId, p);
    }
    c.status = 201;
    return json{{"invoiceId", invoiceId}};
  }, {true, "billing.write"});

  app.route("GET", "/courier/consignments/{id}/slip", [](Ctx& c) {
    auto p = parcelOr404(c, c.params[0]);
    // The reply is a file: the type and the bytes are set on the context, and the JSON returned is
    // left empty.
    c.fileType = "application/pdf";
    c.fileBody = paper::pdfOf({slipPaper(c, p)}, "A5");
    return json();
  }, {true, "billing.read"});
}

}  // namespace dc
