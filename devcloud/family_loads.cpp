// Truck loads of a tile or chemical maker. A load is open until it is dispatched or cancelled.
// Dispatch makes its delivery challan, numbered and dispatched, and takes the goods out of stock in
// the same request (one transaction): the challan is the stock record of the goods that left.
// Cancelling a dispatched load cancels that challan and puts back what it still has out.
//
// A line's value is its quantity at its rate; a load's value is known only when every line has a
// rate, and the broker's commission is that value at the broker's basis points. Commission is owed
// on dispatched loads and is marked paid a month (of the loading day) and a broker at a time.
#include "family_loads.h"
#include "body_fields.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "billing.h"
#include "crypto.h"
#include "server.h"

namespace dc {

namespace loads {

// Keeps truck loads as documents with quantities in thousandths and money in paise, and works out
// totals and commission whenever they are read instead of storing them. Creating a load checks the
// whole body and only then takes a number; dispatching copies its lines to a challan and moves the
// stock; cancelling undoes what is still out. The views, the truck and broker reports, the payment
// marking and the PDF share the same total and commission helpers, so their figures agree. The
// readers index stored keys directly, so creation has to write every key, with null for an absent
// value.
std::optional<int64_t> quantityMillis(const std::string& text) { return body::qtyThousandths(text); }

// Both are non-negative here: the half is added before the whole division.
int64_t lineValuePaise(int64_t qtyMillis, int64_t ratePaise) {
  // Split so that 10 digits of quantity times a large rate stays inside 64 bits.
  int64_t whole = qtyMillis / 1000, part = qtyMillis % 1000;
  // The whole units are exact, so rounding only the fraction gives the same result as rounding the
  // full product. For 12.345 units at 4999 paise: 12 * 4999 = 59988, and (345 * 4999 + 500) / 1000
  // = 1725, together 61713.
  return whole * ratePaise + (part * ratePaise + 500) / 1000;
}

// 10000 basis points are the full value, and adding 5000 rounds half a paisa up. A value of 61713
// at 250 points gives (15428250 + 5000) / 10000 = 1543.
int64_t commissionPaise(int64_t valuePaise, int64_t bps) { return (valuePaise * bps + 5000) / 10000; }

}  // namespace loads

namespace {

const char* const LOADS = "mfgLoads";
// Loads and challans count separately: the sequence is kept per shop, series and fiscal year.
constexpr const char* SERIES = "LD";
constexpr const char* CHALLAN_SERIES = "DC";
constexpr const char* NUMBER_FORMAT = "{SERIES}/{FY}/{N:4}";
constexpr size_t MAX_LINES = 100;
// In paise, so the highest rate is Rs 999,999,999.99 for one unit.
constexpr int64_t MAX_RATE = 99'999'999'999LL;
constexpr int64_t MAX_COUNT = 999'999'999LL;
// The keys double as the list of valid load kinds in needKind. A new packing code also needs an
// entry in totalsOf and in the words of packWords, where at() throws for a code it lacks.
const std::map<std::string, std::set<std::string>> PACKS = {{"TILES", {"CARTON", "PALLET"}}, {"CHEMICALS", {"DRUM", "BAG", "BOX"}}};

// Being noreturn, it lets callers use a checked value straight after the check without a return of
// their own.
[[noreturn]] void bad(const std::string& message, const std::string& field, const char* code = "FIELD_VALUE") {
  throw ApiFail{400, message, code, {{"field", field}}};
}

// Optional texts are stored as null and not as "", so a reader of the document sees one form of
// "not given".
json nullIfEmpty(const std::string& s) { return s.empty() ? json(nullptr) : json(s); }

// Missing, null and blank all come back as "", so callers need one test for "not given". The limit
// applies after trimming, and `where` puts the line in front of the field name in errors.
std::string optText(const json& body, const char* field, size_t most, const std::string& where = "") {
  auto name = where.empty() ? std::string(field) : where + "." + field;
  if (!body.contains(field) || body[field].is_null()) return "";
  if (!body[field].is_string()) bad(name + " must be text", name, "FIELD_TYPE");
  auto t = trimmed(body[field].get<std::string>());
  if (t.size() > most) bad(name + " is at most " + std::to_string(most) + " characters", name, "FIELD_TOO_LONG");
  return t;
}

// The character is taken as unsigned because isdigit is undefined for negative values. An empty
// text is not a number.
bool digitsOnly(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char ch) { return std::isdigit(ch); });
}

void needWriter(Ctx& c) { dc::body::needWriter(c, "Only someone who can bill may make or dispatch truck loads."); }

json loadOr404(Ctx& c, const std::string& id) { return dc::body::shopDocOr404(c, LOADS, id, "No such load in this shop."); }

// Unknown and deleted contacts are refused alike. A customer must not be a VENDOR, and a contact
// without a type counts as a customer; a broker may be of any type.
json contactOr422(Ctx& c, const std::string& id, const char* field, bool customer) {
  auto p = c.app.shopDocRef("contacts", c.shopId, id);
  if (!p || !p->value("deletedAt", json()).is_null() || (customer && p->value("type", "CUSTOMER") == "VENDOR"))
    throw ApiFail{422, customer ? "That customer is not in the shop." : "That broker or agent is not in the shop.", "CONTACT_UNKNOWN",
                  {{"field", field}, {"id", id}}};
  return *p;
}

// The first name that is not empty wins, and the id stands in when there is none, so a report row
// still shows whose it is.
std::string partyName(const json& p) {
  for (auto f : {"displayName", "name", "legalName"})
    if (!textOr(p, f).empty()) return textOr(p, f);
  return textOr(p, "id");
}

// The integer type is tested before the value is read, so 2.0 or "2" is refused and not converted.
// `least` is 1 for packs and 0 for pallets.
int64_t countOf(const json& l, const char* field, int64_t least, const std::string& where) {
  auto it = l.find(field);
  if (it == l.end() || !it->is_number_integer() || it->get<int64_t>() < least || it->get<int64_t>() > MAX_COUNT)
    bad(where + "." + field + " must be a whole number of " + std::to_string(least) + " or more", where + "." + field);
  return it->get<int64_t>();
}

// An item's own trade detail, filling a tile line's shade, calibre or grade left empty.
std::string itemDetail(const json& product, const char* key) {
  // The trade fields may be missing, or null, as on the challans made here, so the type is checked
  // before looking inside. The cut at 30 matches the limit lineFrom sets for a typed detail.
  auto tf = product.find("tradeFields");
  if (tf != product.end() && tf->is_object()) {
    auto v = tf->find(key);
    if (v != tf->end() && v->is_string()) return trimmed(v->get<std::string>()).substr(0, 30);
  }
  return "";
}

// Copies the item's name and unit into the line, so a later change to the item does not alter a
// load already entered. `kind` must have passed needKind, and `n` counts from 0, so the first line
// is named lines[0] in errors.
json lineFrom(Ctx& c, const json& l, const std::string& kind, size_t n) {
  auto where = "lines[" + std::to_string(n) + "]";
  if (!l.is_object()) throw ApiFail{400, "Each line must be an object", "FIELD_TYPE", {{"field", where}}};
  auto pid = needString(l, "productId", 100);
  auto product = c.app.shopDocRef("products", c.shopId, pid);
  // An item switched off is refused like an unknown one; an item without the flag counts as
  // active.
  if (!product || product->value("isActive", true) == false)
    throw ApiFail{422, "This item is not in the shop.", "NOT_FOUND", {{"field", where + ".productId"}, {"productId", pid}}};
  // The quantity has to come as text so that its decimals never pass through floating point.
  if (!l.contains("quantity") || !l["quantity"].is_string()) bad(where + ".quantity must be a quantity text", where + ".quantity");
  auto q = loads::quantityMillis(l["quantity"].get<std::string>());
  if (!q) bad(where + ".quantity must be above 0, up to 3 decimals", where + ".quantity");
  const bool tiles = kind == "TILES";
  // Every key is written now, as null where nothing is known yet, since later readers index them
  // without checking. The thousandths are for arithmetic and the text is for display.
  json line = {{"productId", pid}, {"productName", product->value("name", pid)}, {"unit", product->value("unit", json())},
               {"quantityMillis", *q}, {"quantity", bill::qtyText(*q)}, {"ratePaise", nullptr}, {"shade", nullptr}, {"calibre", nullptr},
               {"grade", nullptr}, {"batchNo", nullptr}, {"packKind", nullptr}, {"packCount", nullptr}, {"palletCount", nullptr},
               {"packSize", nullptr}};
  if (l.contains("ratePaise") && !l["ratePaise"].is_null()) {
    // Anything but an integer becomes -1 and fails the same range check. A rate of 0 is valid and
    // counts as priced, while a null rate leaves the load's value unknown.
    auto rate = l["ratePaise"].is_number_integer() ? l["ratePaise"].get<int64_t>() : -1;
    if (rate < 0 || rate > MAX_RATE) bad(where + ".ratePaise must be paise, 0 or more", where + ".ratePaise");
    line["ratePaise"] = rate;
  }
  struct Detail { const char* field; const char* itemKey; };
  // A typed detail goes before the item's own. On a chemical load a typed one is refused, and the
  // item's own is not filled in either, so the three stay null.
  for (auto [f, key] : {Detail{"shade", "tileShade"}, Detail{"calibre", "calibre"}, Detail{"grade", "tileGrade"}}) {
    auto v = optText(l, f, 30, where);
    if (!tiles && !v.empty()) bad(std::string(f) + " is for tile loads", where + "." + f);
    if (tiles && v.empty()) v = itemDetail(*product, key);
    line[f] = nullIfEmpty(v);
  }
  auto batch = optText(l, "batchNo", 40, where);
  if (tiles && !batch.empty()) bad("batchNo is for chemical loads", where + ".batchNo");
  line["batchNo"] = nullIfEmpty(batch);
  line["packSize"] = nullIfEmpty(optText(l, "packSize", 40, where));
  const bool hasKind = l.contains("packKind") && !l["packKind"].is_null();
  const bool hasCount = l.contains("packCount") && !l["packCount"].is_null();
  // The error names whichever of the two is missing, so the form can point at the field still to
  // be filled.
  if (hasKind != hasCount) bad("packKind and packCount go together", where + (hasKind ? ".packCount" : ".packKind"));
  if (hasKind) {
    // A value that is not text becomes "", which is in neither packing set, so it fails the check
    // below.
    auto pk = l["packKind"].is_string() ? l["packKind"].get<std::string>() : "";
    if (!PACKS.at(kind).count(pk)) bad("packKind is not a packing of " + kind + " loads", where + ".packKind");
    line["packKind"] = pk;
    line["packCount"] = countOf(l, "packCount", 1, where);
  }
  // Separate from the packing, so a tile line may give 40 cartons and also the 2 pallets they
  // stand on. Zero pallets is accepted, unlike zero packs.
  if (l.contains("palletCount") && !l["palletCount"].is_null()) {
    if (!tiles) bad("Chemicals are counted in drums, bags or boxes.", where + ".palletCount");
    line["palletCount"] = countOf(l, "palletCount", 0, where);
  }
  return line;
}

// Pack counts and the value of a load's lines; the value is null while a line has no rate.
json totalsOf(const json& lines) {
  // Every packing starts at 0, so the reply has all five counts even for a load that uses only
  // one.
  std::map<std::string, int64_t> n = {{"CARTON", 0}, {"PALLET", 0}, {"DRUM", 0}, {"BAG", 0}, {"BOX", 0}};
  int64_t value = 0;
  bool priced = true;
  for (auto& l : lines) {
    if (l["packKind"].is_string()) n[l["packKind"].get<std::string>()] += intOr(l, "packCount");
    // Pallets come from two places: a line packed as 2 PALLET with a palletCount of 3 adds 5.
    n["PALLET"] += intOr(l, "palletCount");
    // Each line is rounded on its own before adding, so the total equals the sum of the line
    // values shown in loadView.
    if (l["ratePaise"].is_number_integer()) value += loads::lineValuePaise(intOr(l, "quantityMillis"), intOr(l, "ratePaise"));
    else priced = false;
  }
  // A load without lines is also given a null value and not 0, since nothing was priced.
  return {{"cartons", n["CARTON"]}, {"pallets", n["PALLET"]}, {"drums", n["DRUM"]}, {"bags", n["BAG"]}, {"boxes", n["BOX"]},
          {"valuePaise", priced && !lines.empty() ? json(value) : json(nullptr)}};
}

// The value stays null once one load has none: adding 500, then null, then 700 ends as null and
// not as 700, which would pass for a full total. The packing counts are added before that check,
// so they remain complete.
void addTotals(json& into, const json& t) {
  for (auto f : {"cartons", "pallets", "drums", "bags", "boxes"}) into[f] = intOr(into, f) + intOr(t, f);
  if (into.contains("valuePaise") && into["valuePaise"].is_null()) return;
  into["valuePaise"] = t["valuePaise"].is_number_integer() ? json(intOr(into, "valuePaise") + intOr(t, "valuePaise")) : json(nullptr);
}

// Taken on the load's total and not line by line, so it is rounded once. Null means no broker or a
// line without a rate; a broker at 0 points gives a real 0.
json commissionOf(const json& r) {
  if (!r["brokerContactId"].is_string()) return nullptr;
  auto t = totalsOf(r["lines"]);
  return t["valuePaise"].is_number_integer() ? json(loads::commissionPaise(intOr(t, "valuePaise"), intOr(r, "brokerBps"))) : json(nullptr);
}

// Looked up on the challan at each read, since the load stores only the challan's id. An open
// load, or a challan that is not found, gives "".
std::string challanNumberOf(Ctx& c, const json& r) {
  if (!r["challanId"].is_string()) return "";
  auto ch = c.app.shopDocRef("challans", c.shopId, r["challanId"].get<std::string>());
  return ch ? textOr(*ch, "challanNumber") : "";
}

json loadView(Ctx& c, const json& r) {
  json lines = json::array();
  for (auto& l : r["lines"]) {
    // Works on a copy, so dropping the internal thousandths and adding the value leaves the stored
    // line as it was.
    json v = l;
    v.erase("quantityMillis");
    v["valuePaise"] = l["ratePaise"].is_number_integer() ? json(loads::lineValuePaise(intOr(l, "quantityMillis"), intOr(l, "ratePaise"))) : json(nullptr);
    lines.push_back(v);
  }
  json out = {{"id", r["id"]}, {"number", r["number"]}, {"kind", r["kind"]}, {"status", r["status"]}, {"contactId", r["contactId"]},
              {"customerName", r["customerName"]}, {"loadedOn", r["loadedOn"]}, {"truckNo", r["truckNo"]}, {"driverName", r["driverName"]},
              {"challanId", r["challanId"]}, {"challanNumber", nullIfEmpty(challanNumberOf(c, r))}, {"ewayBillNumber", r["ewayBillNumber"]},
              {"certificateNo", r["certificateNo"]}, {"safetySheetRef", r["safetySheetRef"]}, {"hazardNote", r["hazardNote"]},
              {"notes", r["notes"]}, {"brokerContactId", r["brokerContactId"]}, {"brokerName", r["brokerName"]},
              {"brokerBps", r["brokerBps"]}, {"commissionPaise", commissionOf(r)}, {"brokerPaidOn", r["brokerPaidOn"]},
              {"cancelReason", r["cancelReason"]}, {"dispatchedAt", r["dispatchedAt"]}, {"lines", lines}, {"totals", totalsOf(r["lines"])}};
  return out;
}

// Leaves out the challan number, which would cost a further document lookup for every load in the
// list.
json listRow(const json& r) {
  return {{"id", r["id"]}, {"number", r["number"]}, {"kind", r["kind"]}, {"loadedOn", r["loadedOn"]}, {"customerName", r["customerName"]},
          {"truckNo", r["truckNo"]}, {"totals", totalsOf(r["lines"])}, {"certificateNo", r["certificateNo"]},
          {"hazardNote", r["hazardNote"]}, {"status", r["status"]}};
}

std::string needKind(const std::string& kind, const char* field) {
  if (!PACKS.count(kind)) bad(std::string(field) + " must be TILES or CHEMICALS", field);
  return kind;
}

// A real date must come back from istDayOf unchanged, and the length check refuses a longer text
// such as a time stamp. Later comparisons rely on this fixed form, because days are compared as
// plain text.
std::string dayOf(const std::string& s, const char* field) {
  if (s.size() != 10 || istDayOf(s) != s) bad(std::string(field) + " must be a date YYYY-MM-DD", field);
  return s;
}

// An empty kind means loads of both kinds.
std::vector<json> loadsOf(Ctx& c, const std::string& kind) {
  std::vector<json> out;
  for (auto& r : c.app.listDocs(LOADS, c.shopId))
    if (kind.empty() || textOr(r, "kind") == kind) out.push_back(r);
  // Newest day first, then the latest number.
  std::sort(out.begin(), out.end(), [](const json& a, const json& b) {
    // Dates in this form order correctly as text. Within a day the creation time decides, not the
    // number text itself.
    auto da = textOr(a, "loadedOn"), db = textOr(b, "loadedOn");
    return da != db ? da > db : textOr(a, "createdAt") > textOr(b, "createdAt");
  });
  return out;
}

json create(Ctx& c) {
  needWriter(c);
  const json& b = c.body;
  auto kind = needKind(needString(b, "kind", 20), "kind");
  const bool tiles = kind == "TILES";
  auto customer = contactOr422(c, needString(b, "contactId", 100), "contactId", true);
  // The customer's name is copied, so the load keeps it if the contact is renamed. The fields set
  // to null here are filled by a broker below, by dispatch, by cancel or by markPaid.
  json r = {{"id", newId("ld_")}, {"kind", kind}, {"status", "OPEN"}, {"contactId", customer["id"]}, {"customerName", partyName(customer)},
            {"createdAt", c.app.nowIso()}, {"by", c.userId}, {"challanId", nullptr}, {"brokerContactId", nullptr}, {"brokerName", nullptr},
            {"brokerBps", nullptr}, {"brokerPaidOn", nullptr}, {"cancelReason", nullptr}, {"dispatchedAt", nullptr}};
  auto broker = optText(b, "brokerContactId", 100);
  const bool hasBps = b.contains("brokerBps") && !b["brokerBps"].is_null();
  // Points without a broker are refused, but a broker without points is accepted and stored at 0.
  if (broker.empty() && hasBps) bad("A commission needs the broker or agent it is for.", "brokerBps");
  if (!broker.empty()) {
    auto p = contactOr422(c, broker, "brokerContactId", false);
    // A given value that is not an integer stays -1 and fails the range check; only an absent one
    // is reset to 0.
    auto bps = hasBps && b["brokerBps"].is_number_integer() ? b["brokerBps"].get<int64_t>() : -1;
    if (!hasBps) bps = 0;
    if (bps < 0 || bps > 10000) bad("brokerBps must be 0 to 10000 basis points", "brokerBps");
    r["brokerContactId"] = broker;
    r["brokerName"] = partyName(p);
    r["brokerBps"] = bps;
  }
  auto truck = optText(b, "truckNo", 20);
  // The trucks report groups by this text, so evening out the case puts "gj03" and "GJ03" in one
  // row. Spacing is kept as typed.
  std::transform(truck.begin(), truck.end(), truck.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  r["truckNo"] = nullIfEmpty(truck);
  r["driverName"] = nullIfEmpty(optText(b, "driverName", 60));
  auto day = needString(b, "loadedOn", 10);
  dayOf(day, "loadedOn");
  // Both are IST days in the same form, so text order is date order; today itself is allowed.
  if (day > c.app.todayIst()) bad("A load is not entered ahead of its day.", "loadedOn");
  r["loadedOn"] = day;
  auto eway = optText(b, "ewayBillNumber", 12);
  // optText has already refused more than 12 characters, so the size test here catches the shorter
  // ones.
  if (!eway.empty() && !(eway.size() == 12 && digitsOnly(eway))) bad("An e-way bill number has 12 digits.", "ewayBillNumber");
  r["ewayBillNumber"] = nullIfEmpty(eway);
  struct Text { const char* f; size_t most; };
  // A tile load must leave these empty, yet the keys are still stored as null for the views to
  // read.
  for (auto [f, most] : {Text{"certificateNo", 40}, Text{"safetySheetRef", 80}, Text{"hazardNote", 240}}) {
    auto v = optText(b, f, most);
    if (tiles && !v.empty()) bad(std::string(f) + " is for chemical loads", f);
    r[f] = nullIfEmpty(v);
  }
  r["notes"] = nullIfEmpty(optText(b, "notes", 240));
  if (!b.contains("lines") || !b["lines"].is_array()) throw ApiFail{400, "lines must be a list", "FIELD_TYPE", {{"field", "lines"}}};
  if (b["lines"].empty() || b["lines"].size() > MAX_LINES) bad("A load carries 1 to 100 lines.", "lines");
  json lines = json::array();
  for (size_t i = 0; i < b["lines"].size(); ++i) lines.push_back(lineFrom(c, b["lines"][i], kind, i));
  r["lines"] = lines;
  // The year comes from the loading day, so a load entered late gets a number from the series of
  // the year it was loaded in. The number is taken only after every check above has passed, so a
  // refused request uses none up.
  auto fy = bill::fiscalYearOf(day);
  auto seq = lastSequence(c.app, c.shopId, SERIES, fy) + 1;
  setLastSequence(c.app, c.shopId, SERIES, fy, seq);
  r["number"] = bill::renderNumber(NUMBER_FORMAT, fy, seq, SERIES);
  c.app.putDoc(LOADS, c.shopId, r);
  c.status = 201;
  return json{{"id", r["id"]}, {"number", r["number"]}};
}

// The goods of a challan line leaving (sign -1) or coming back (+1): the item's stock row and the
// stock ledger, as every challan moves them.
void moveStock(Ctx& c, const std::string& pid, int64_t millis, int sign, const std::string& challanNumber) {
  // Nothing to move writes neither a stock row nor a ledger entry; cancel depends on this for
  // lines that have fully come back.
  if (millis <= 0) return;
  // The row's id is built from the product's id, so each product has one stock row and the first
  // movement creates it from zero.
  auto id = "inv_" + pid;
  auto row = c.app.getShopDoc("inventory", c.shopId, id);
  json inv = row ? *row : json{{"id", id}, {"productId", pid}, {"onHandMillis", 0}, {"reorderLevel", nullptr}};
  // Stock may go below zero and does not stop a dispatch: 2000 thousandths on hand less 5000
  // leaves -3000.
  int64_t on = inv.value("onHandMillis", int64_t(0)) + sign * millis;
  inv["onHandMillis"] = on;
  // The text is made from the amount without its sign, which is then put in front, and zero is
  // written out as "0".
  inv["quantityOnHand"] = on == 0 ? std::string("0") : (on < 0 ? "-" : "") + bill::qtyText(on < 0 ? -on : on);
  c.app.putDoc("inventory", c.shopId, inv);
  // The ledger gets the signed change together with the balance after it, so this must follow the
  // new balance being worked out.
  logStockMove(c.app, c.shopId, pid, sign < 0 ? "CHALLAN_OUT" : "CHALLAN_IN", sign * millis, on, challanNumber);
}

// The driver, certificate, safety sheet and hazard have no field of their own on the challan built
// in dispatch, so they travel in its notes.
std::string challanNotes(const json& r) {
  std::string s = "Truck load " + textOr(r, "number");
  if (!textOr(r, "truckNo").empty()) s += ", truck " + textOr(r, "truckNo");
  if (!textOr(r, "driverName").empty()) s += ", driver " + textOr(r, "driverName");
  if (!textOr(r, "certificateNo").empty()) s += ". Test certificate " + textOr(r, "certificateNo");
  if (!textOr(r, "safetySheetRef").empty()) s += ". Safety sheet " + textOr(r, "safetySheetRef");
  if (!textOr(r, "hazardNote").empty()) s += ". Hazardous goods: " + textOr(r, "hazardNote");
  return s;
}

json dispatch(Ctx& c) {
  needWriter(c);
  c.needBox("invoice.create");
  auto r = loadOr404(c, c.params[0]);
  auto st = textOr(r, "status");
  // These two checks keep a load from getting a second challan and from taking its goods out of
  // stock twice.
  if (st == "DISPATCHED") throw ApiFail{409, "This load is already dispatched.", "LOAD_DISPATCHED"};
  if (st == "CANCELLED") throw ApiFail{409, "This load is cancelled.", "LOAD_CANCELLED"};
  // The contact may be gone since the load was entered; the challan then uses the name stored on
  // the load and has no GSTIN.
  auto customer = c.app.shopDocRef("contacts", c.shopId, textOr(r, "contactId"));
  json lines = json::array();
  for (auto& l : r["lines"]) {
    // The item is looked up only for its HSN code, which stays null if the item is gone. Its name
    // and unit come from the load.
    auto product = c.app.shopDocRef("products", c.shopId, textOr(l, "productId"));
    std::string desc = textOr(l, "productName");
    // Shade, calibre, grade and pack size have no place of their own on a challan line, so they
    // are joined to the description, which is cut at 200.
    for (auto f : {"shade", "calibre", "grade", "batchNo", "packSize"})
      if (!textOr(l, f).empty()) desc += ", " + textOr(l, f);
    // The returned quantity starts at "0" and is what cancel later subtracts from the line's
    // quantity.
    lines.push_back({{"id", newId("dl_")}, {"productId", l["productId"]}, {"sourceName", desc.substr(0, 200)},
                     {"hsnCode", product ? product->value("hsnCode", json()) : json()}, {"quantity", bill::qtyText(intOr(l, "quantityMillis"))},
                     {"unit", l["unit"]}, {"batchId", nullptr}, {"batchNo", l["batchNo"]}, {"serialNumbers", json::array()},
                     {"returnedQuantity", "0"}});
  }
  auto today = c.app.todayIst();
  // The challan is numbered in the year of today, its own date, while the load's number follows
  // the loading day. The two can fall in different years.
  auto fy = bill::fiscalYearOf(today);
  auto seq = lastSequence(c.app, c.shopId, CHALLAN_SERIES, fy) + 1;
  setLastSequence(c.app, c.shopId, CHALLAN_SERIES, fy, seq);
  auto now = c.app.nowIso();
  json ch = {{"id", newId("dc_")}, {"status", "DISPATCHED"}, {"challanNumber", bill::renderNumber(NUMBER_FORMAT, fy, seq, CHALLAN_SERIES)},
             {"createdAt", now}, {"createdBy", c.userId}, {"dispatchedAt", now}, {"receivedBackAt", nullptr}, {"receivedBackNote", nullptr},
             {"cancelReason", nullptr}, {"invoice", nullptr}, {"godownId", nullptr}, {"contactId", r["contactId"]},
             {"buyerSnapshot", {{"displayName", customer ? customer->value("displayName", json()) : r["customerName"]},
                                {"gstin", customer ? customer->value("gstin", json()) : json()}}},
             {"reason", "OTHER"}, {"challanDate", today}, {"vehicleNumber", r["truckNo"]}, {"transporterName", nullptr},
             {"lrNumber", nullptr}, {"ewayBillNumber", r["ewayBillNumber"]}, {"poNumber", nullptr}, {"notes", challanNotes(r)},
             {"contractProjectId", nullptr}, {"poDate", nullptr}, {"deliveryDate", nullptr}, {"shipTo", nullptr}, {"tradeFields", nullptr},
             {"lines", lines}, {"declaration", nullptr}, {"truckLoadId", r["id"]}};
  // The amount is parsed from the challan line's text, the same text cancel parses, so what goes
  // out here is what can be put back. A text that does not parse moves nothing.
  for (auto& l : ch["lines"])
    moveStock(c, l["productId"].get<std::string>(), bill::parseQtyMillis(textOr(l, "quantity")).value_or(0), -1, textOr(ch, "challanNumber"));
  c.app.putDoc("challans", c.shopId, ch);
  // Cancel finds the goods to put back only through this id together with the DISPATCHED status,
  // so both are saved in one write.
  r["challanId"] = ch["id"];
  r["status"] = "DISPATCHED";
  r["dispatchedAt"] = now;
  c.app.putDoc(LOADS, c.shopId, r);
  return json{{"challanId", ch["id"]}, {"challanNumber", ch["challanNumber"]}};
}

// An open load only changes its status. A dispatched one first has its challan settled, and the
// load itself is written last, after everything that can refuse the request.
void cancel(Ctx& c) {
  needWriter(c);
  auto r = loadOr404(c, c.params[0]);
  // The wider limit is for the text as sent; the limit of 240 below is for what is left after
  // trimming.
  auto reason = trimmed(optString(c.body, "reason", 960).value_or(""));
  if (reason.empty()) throw ApiFail{400, "Say why the load is cancelled.", "REASON_REQUIRED", {{"field", "reason"}}};
  if (reason.size() > 240) bad("reason is at most 240 characters", "reason", "FIELD_TOO_LONG");
  if (textOr(r, "status") == "CANCELLED") throw ApiFail{409, "This load is already cancelled.", "LOAD_CANCELLED"};
  if (textOr(r, "status") == "DISPATCHED" && r["challanId"].is_string()) {
    c.needBox("invoice.create");
    if (auto found = c.app.getShopDoc("challans", c.shopId, r["challanId"].get<std::string>())) {
      json ch = *found;
      // Checked before any stock moves, so a refused cancel leaves the challan, the stock and the
      // load as they were.
      if (ch.contains("invoice") && ch["invoice"].is_object())
        throw ApiFail{409, "The challan of this load is billed: cancel the bill instead.", "CHALLAN_CONVERTED"};
      // A challan already cancelled is left alone, so its goods are not added to stock a second
      // time; the load is still cancelled.
      if (textOr(ch, "status") != "CANCELLED") {
        // What is still out comes back; what came back on the challan already is in stock.
        for (auto& l : ch["lines"]) {
          // With 10 sent and 3 already returned, 7 come back now. With all 10 returned the rest is
          // 0 and moveStock does nothing.
          auto left = bill::parseQtyMillis(textOr(l, "quantity")).value_or(0) - bill::parseQtyMillis(textOr(l, "returnedQuantity", "0")).value_or(0);
          moveStock(c, textOr(l, "productId"), left, +1, textOr(ch, "challanNumber"));
        }
        ch["status"] = "CANCELLED";
        ch["cancelReason"] = reason;
        ch["cancelledAt"] = c.app.nowIso();
        c.app.putDoc("challans", c.shopId, ch);
      }
    }
  }
  // The challan id and the broker stay on the load. The commission reports leave it out by its
  // status, as they take dispatched loads only.
  r["status"] = "CANCELLED";
  r["cancelReason"] = reason;
  r["cancelledAt"] = c.app.nowIso();
  c.app.putDoc(LOADS, c.shopId, r);
}

// Counts open loads as well as dispatched ones, for one kind at a time, with tiles and today as
// the defaults.
json trucks(Ctx& c) {
  auto kind = needKind(c.query("kind", "TILES"), "kind");
  auto today = c.app.todayIst();
  // Both ends are included in the range. A `from` later than `to` is not an error and gives an
  // empty list.
  auto from = dayOf(c.query("from", today), "from"), to = dayOf(c.query("to", today), "to");
  // One row per day and truck, the loads in number order, packings and value added up.
  std::map<std::pair<std::string, std::string>, json> rows;
  auto all = loadsOf(c, kind);
  // loadsOf gives the newest first; turning it round adds each truck's loads in the order they
  // were entered.
  std::reverse(all.begin(), all.end());
  for (auto& r : all) {
    auto day = textOr(r, "loadedOn");
    if (textOr(r, "status") == "CANCELLED" || day < from || day > to) continue;
    // The day comes first in the key, so the map is ordered by day and then truck. Loads without a
    // truck number share one row per day.
    auto key = std::make_pair(day, textOr(r, "truckNo"));
    auto it = rows.find(key);
    if (it == rows.end())
      it = rows.emplace(key, json{{"day", day}, {"truckNo", r["truckNo"]}, {"driverName", r["driverName"]}, {"loads", json::array()},
                                  {"totals", {{"cartons", 0}, {"pallets", 0}, {"drums", 0}, {"bags", 0}, {"boxes", 0}, {"valuePaise", 0}}}}).first;
    json& row = it->second;
    // The first load that names a driver gives the row its driver; a later, different name does
    // not replace it.
    if (row["driverName"].is_null()) row["driverName"] = r["driverName"];
    row["loads"].push_back({{"id", r["id"]}, {"number", r["number"]}, {"customerName", r["customerName"]}, {"status", r["status"]}});
    // One load without a full set of rates turns the row's value to null, while its packings still
    // count.
    addTotals(row["totals"], totalsOf(r["lines"]));
  }
  json items = json::array();
  // Walked backwards to put the newest day first, which also lists the trucks of a day in
  // descending order.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) items.push_back(it->second);
  return json{{"items", items}};
}

std::string monthOf(Ctx& c) {
  auto m = c.query("month", c.app.todayIst().substr(0, 7));
  // Adding the first day makes a full date, so the same round trip through istDayOf as in dayOf
  // checks the month.
  if (m.size() != 7 || istDayOf(m + "-01") != m + "-01") bad("month must be YYYY-MM", "month");
  return m;
}

json brokers(Ctx& c) {
  auto month = monthOf(c);
  // Grouped by contact id, so two brokers with the same name are kept apart.
  std::map<std::string, json> by;
  int64_t total = 0, due = 0;
  auto all = loadsOf(c, "");
  std::reverse(all.begin(), all.end());
  for (auto& r : all) {
    // The month is that of the loading day: a load of the 31st dispatched on the 1st belongs to
    // the earlier month. markPaid uses the same three conditions, and the two must stay in step.
    if (textOr(r, "status") != "DISPATCHED" || !r["brokerContactId"].is_string() || textOr(r, "loadedOn").substr(0, 7) != month) continue;
    auto id = r["brokerContactId"].get<std::string>();
    auto it = by.find(id);
    if (it == by.end())
      it = by.emplace(id, json{{"broker", r["brokerName"]}, {"brokerContactId", id}, {"commissionPaise", 0}, {"duePaise", 0},
                               {"unpricedLoads", 0}, {"rows", json::array()}}).first;
    json& b = it->second;
    auto value = totalsOf(r["lines"])["valuePaise"];
    auto comm = commissionOf(r);
    b["rows"].push_back({{"id", r["id"]}, {"number", r["number"]}, {"on", r["loadedOn"]}, {"customerName", r["customerName"]},
                         {"basePaise", value}, {"bps", r["brokerBps"]}, {"commissionPaise", comm}, {"paidOn", r["brokerPaidOn"]}});
    // A load without a full value is listed and counted as unpriced, but adds to neither sum.
    if (comm.is_null()) {
      b["unpricedLoads"] = intOr(b, "unpricedLoads") + 1;
      continue;
    }
    auto amount = comm.get<int64_t>();
    b["commissionPaise"] = intOr(b, "commissionPaise") + amount;
    total += amount;
    // A paid commission stays in the total and leaves only the due sum. With 1000 paid and 500
    // unpaid, the broker shows 1500 in commission and 500 due.
    if (r["brokerPaidOn"].is_null()) {
      b["duePaise"] = intOr(b, "duePaise") + amount;
      due += amount;
    }
  }
  json items = json::array();
  for (auto& [id, b] : by) items.push_back(b);
  // The map is ordered by id, so the list is sorted again by the name shown.
  std::sort(items.begin(), items.end(), [](const json& a, const json& b) { return textOr(a, "broker") < textOr(b, "broker"); });
  return json{{"month", month}, {"totalCommissionPaise", total}, {"totalDuePaise", due}, {"items", items}};
}

json markPaid(Ctx& c) {
  // Asks for the role on top of the billing.write right set on the route, so a user who can make
  // loads may still be refused here.
  c.needRole({"owner", "admin"});
  auto month = needString(c.body, "month", 7);
  if (month.size() != 7 || istDayOf(month + "-01") != month + "-01") bad("month must be YYYY-MM", "month");
  auto broker = needString(c.body, "brokerContactId", 100);
  auto today = c.app.todayIst();
  int64_t paid = 0, marked = 0;
  for (auto& r : c.app.listDocs(LOADS, c.shopId)) {
    // Loads already paid are passed over, so repeating the request pays nothing twice and ends in
    // NOTHING_DUE.
    if (textOr(r, "status") != "DISPATCHED" || textOr(r, "brokerContactId") != broker || textOr(r, "loadedOn").substr(0, 7) != month ||
        !r["brokerPaidOn"].is_null())
      continue;
    // Worked out by the same helper as the brokers report, so the sum paid matches the due sum
    // shown there.
    auto comm = commissionOf(r);
    if (comm.is_null()) continue;  // no rate, nothing worked out to pay
    json doc = r;
    doc["brokerPaidOn"] = today;
    c.app.putDoc(LOADS, c.shopId, doc);
    paid += comm.get<int64_t>();
    ++marked;
  }
  // Tests the number of loads and not the sum, so a load at 0 points is marked paid with an amount
  // of 0.
  if (marked == 0) throw ApiFail{409, "Nothing is due to this broker for that month.", "NOTHING_DUE"};
  return json{{"loads", marked}, {"paidPaise", paid}, {"paidOn", today}};
}

// Joins only the parts that are given, for example "40 cartons, 2 pallets". A packing code without
// an entry in WORDS would throw.
std::string packWords(const json& l) {
  static const std::map<std::string, std::string> WORDS = {{"CARTON", "cartons"}, {"PALLET", "pallets"}, {"DRUM", "drums"},
                                                           {"BAG", "bags"}, {"BOX", "boxes"}};
  std::vector<std::string> parts;
  if (l["packKind"].is_string()) parts.push_back(std::to_string(intOr(l, "packCount")) + " " + WORDS.at(l["packKind"].get<std::string>()));
  if (intOr(l, "palletCount") > 0) parts.push_back(std::to_string(intOr(l, "palletCount")) + " pallets");
  if (!textOr(l, "packSize").empty()) parts.push_back(textOr(l, "packSize"));
  std::string s;
  for (auto& p : parts) s += (s.empty() ? "" : ", ") + p;
  return s;
}

// The loading list: one page of what the truck carries, with the chemical papers where there are any.
json loadPdf(Ctx& c) {
  auto r = loadOr404(c, c.params[0]);
  // The view is used for the challan number and the totals, which are not stored on the load; the
  // other rows read the load itself.
  auto v = loadView(c, r);
  std::vector<std::string> rows = {"Loading list " + textOr(r, "number") + (textOr(r, "status") == "CANCELLED" ? " (CANCELLED)" : ""),
                                   "Customer: " + textOr(r, "customerName"), "Loaded on " + textOr(r, "loadedOn")};
  std::string truck = "Truck " + textOr(r, "truckNo", "-");
  if (!textOr(r, "driverName").empty()) truck += ", driver " + textOr(r, "driverName");
  rows.push_back(truck);
  if (!textOr(v, "challanNumber").empty()) rows.push_back("Delivery challan " + textOr(v, "challanNumber"));
  if (!textOr(r, "ewayBillNumber").empty()) rows.push_back("E-way bill " + textOr(r, "ewayBillNumber"));
  if (!textOr(r, "certificateNo").empty()) rows.push_back("Test certificate " + textOr(r, "certificateNo"));
  if (!textOr(r, "safetySheetRef").empty()) rows.push_back("Safety sheet (SDS) " + textOr(r, "safetySheetRef"));
  if (!textOr(r, "hazardNote").empty()) rows.push_back("Hazardous goods: " + textOr(r, "hazardNote"));
  for (auto& l : r["lines"]) {
    std::string s = textOr(l, "productName");
    for (auto f : {"shade", "calibre", "grade", "batchNo"})
      if (!textOr(l, f).empty()) s += " / " + textOr(l, f);
    s += " - " + textOr(l, "quantity") + (textOr(l, "unit").empty() ? "" : " " + textOr(l, "unit"));
    auto packs = packWords(l);
    if (!packs.empty()) s += " - " + packs;
    rows.push_back(s);
  }
  auto t = v["totals"];
  std::string tot = "Total:";
  // Packings with a count of 0 are left out, and the value is printed only when every line has a
  // rate.
  for (auto f : {"cartons", "pallets", "drums", "bags", "boxes"})
    if (intOr(t, f) > 0) tot += " " + std::to_string(intOr(t, f)) + " " + f;
  if (t["valuePaise"].is_number_integer()) tot += ", value Rs " + bill::rupeesText(intOr(t, "valuePaise"));
  rows.push_back(tot);
  if (!textOr(r, "notes").empty()) rows.push_back("Note: " + textOr(r, "notes"));
  if (textOr(r, "status") == "CANCELLED") rows.push_back("Cancelled: " + textOr(r, "cancelReason"));
  // Starts at 50, 790 in 11 point type, and each later row moves 16 points down. The 48th row is
  // at 790 - 47 * 16 = 38, still on the page, which is 842 points high.
  std::string text = "BT /F1 11 Tf 50 790 Td";
  for (size_t i = 0; i < rows.size() && i < 48; ++i) text += std::string(i ? " 0 -16 Td" : "") + " (" + pdfText(rows[i]) + ") Tj";
  text += " ET";
  c.fileType = "application/pdf";
  // The objects refer to each other by number in list order: catalogue 1, page tree 2, page 3,
  // text 4, font 5. Moving one breaks the references, and /Length has to be the exact size of the
  // text stream.
  c.fileBody = pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
                               "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
                               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
  // The document goes out through fileType and fileBody, so the JSON result is left empty.
  return json();
}

}  // namespace

void registerLoads(App& app) {
  const RouteOpts read{true, "billing.read"}, write{true, "billing.write"};
  app.route("GET", "/manufacturing/loads", [](Ctx& c) {
    auto kind = c.query("kind");
    if (!kind.empty()) needKind(kind, "kind");
    // Only the exact text "true" turns the filter on; it then keeps the loads that carry a hazard
    // note.
    const bool hazardous = c.query("hazardous") == "true";
    json items = json::array();
    for (auto& r : loadsOf(c, kind))
      if (!hazardous || !textOr(r, "hazardNote").empty()) items.push_back(listRow(r));
    return json{{"items", items}};
  }, read);
  app.route("GET", "/manufacturing/loads/trucks", trucks, read);
  app.route("GET", "/manufacturing/loads/brokers", brokers, read);
  app.route("POST", "/manufacturing/loads/brokers/paid", markPaid, write);
  app.route("GET", "/manufacturing/loads/{id}", [](Ctx& c) { return loadView(c, loadOr404(c, c.params[0])); }, read);
  app.route("GET", "/manufacturing/loads/{id}/pdf", loadPdf, read);
  app.route("POST", "/manufacturing/loads", create, write);
  app.route("POST", "/manufacturing/loads/{id}/dispatch", dispatch, write);
  // cancel returns nothing, so the wrapper supplies the null reply that the route needs.
  app.route("POST", "/manufacturing/loads/{id}/cancel", [](Ctx& c) { cancel(c); return json(nullptr); }, write);
}

}  // namespace dc
