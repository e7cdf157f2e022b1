// The mandi: farmers' lots as they arrive (bags, weights and tare), their auction sales, the
// vehicles that bring them, pattis that settle a farmer's sold lots (commission, hamali, market
// fee, the agent's deductions and the advance taken back), payments on them and the bank file.
// Weights are integer thousandths of the produce's unit and money integer paise, worked out here
// from the stored records; the farmer's bank account number is kept apart from his party.
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "crypto.h"
#include "family_mandi.h"
#include "paper.h"
#include "paper_draw.h"
#include "sales_docs.h"
#include "server.h"

namespace dc {

namespace {

// Each name is a collection read and written together with the shop's id. An auction sale has no
// collection of its own: it sits in its lot's salesList, as a patti's payments sit in the patti.
constexpr const char* LOTS = "mandiLots";
constexpr const char* PATTIS = "mandiPattis";
constexpr const char* VEHICLES = "mandiVehicles";
constexpr const char* ADVANCES = "mandiAdvances";
// Kept under the farmer's own party id, so looking up an account takes nothing but the contact id.
constexpr const char* ACCOUNTS = "payoutAccounts";
// Payments on the balance a farmer brought with him. Payments on a patti are not here but inside
// that patti.
constexpr const char* EARLIER = "mandiEarlierPayments";

// The yard's own rates until the shop sets its own: 2 % commission, Rs 5 a bag hamali, 1 % market fee.
constexpr int64_t COMMISSION_BPS = 200, HAMALI_PER_BAG_PAISE = 500, MARKET_FEE_BPS = 100;
// The tare limit is grams a bag, and 2000 basis points is the 20 percent that the deduction
// message speaks of.
constexpr int64_t MAX_TARE = 5000, MAX_BAGS = 100000, MAX_DEDUCTION_BPS = 2000;

// Grams in one unit, with case and outer spaces ignored. A unit that is not a weight gives
// nothing, and that is how tares and converted rates come to be refused for such produce.
std::optional<int64_t> gramsIn(const std::string& unit) {
  std::string u;
  for (char ch : trimmed(unit)) u += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (u == "KG" || u == "KGS") return 1000;
  if (u == "QTL") return 100000;
  if (u == "TON" || u == "MTS") return 1000000;
  return std::nullopt;
}

}  // namespace

// A weight text of 1-8 digits and up to 3 decimals, as thousandths; nothing otherwise.
std::optional<int64_t> mandiThousandths(const std::string& text) {
  // Works on whole digits only, so no binary fraction creeps in: "12.5" gives v = 12, f = 5 and
  // frac = 1, f is padded to 500, and the answer is 12500.
  size_t i = 0, whole = 0, frac = 0;
  int64_t v = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) { v = v * 10 + (text[i] - '0'); ++i; ++whole; }
  // At least one digit must stand before the point, so ".5" is refused.
  if (whole == 0 || whole > 8) return std::nullopt;
  int64_t f = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) { f = f * 10 + (text[i] - '0'); ++i; ++frac; }
    // A point with nothing after it, as in "12.", is refused, and so is a fourth decimal.
    if (frac == 0 || frac > 3) return std::nullopt;
  }
  // Whatever is left over, such as a sign, a space or a second point, spoils the whole text.
  // Callers therefore trim before they ask.
  if (i != text.size()) return std::nullopt;
  for (size_t k = frac; k < 3; ++k) f *= 10;
  return v * 1000 + f;
}

// The way back from mandiThousandths, for zero or more: 12050 becomes "12.05" and 12000 becomes
// "12". Stored weights go through here, so equal weights have one spelling.
std::string mandiWeightText(int64_t th) {
  std::string out = std::to_string(th / 1000);
  int64_t f = th % 1000;
  if (f) {
    std::string d = std::to_string(f);
    // The zeros in front must go in before the ones behind are cut: 50 thousandths is first "050"
    // and then "05". Without them it would read as half a unit.
    d.insert(0, 3 - d.size(), '0');
    while (!d.empty() && d.back() == '0') d.pop_back();
    out += "." + d;
  }
  return out;
}

// The bags' weight in thousandths of the unit: whole grams over the unit's grams, halves up.
std::optional<int64_t> mandiBagsWeight(int64_t bags, int64_t tareGrams, const std::string& unit) {
  // 40 bags of 700 g in KGS make 28,000 g, which times 1000 over 1000 is 28000, or 28 kg. A unit
  // without grams gives nothing rather than zero, so the caller can tell the two apart.
  auto g = gramsIn(unit);
  if (!g || bags < 0 || tareGrams < 0) return std::nullopt;
  __int128 grams = static_cast<__int128>(bags) * tareGrams * 1000;
  __int128 q = grams / *g, r = grams % *g;
  // One bag of 250 g in QTL is 250000 over 100000: 2 with 50000 left. Twice the rest reaches the
  // divisor, so it becomes 3 thousandths of a quintal.
  if (2 * r >= *g) ++q;
  return static_cast<int64_t>(q);
}

// A share of an amount in basis points, to the nearest paisa (halves up: the amounts are never negative).
int64_t mandiShare(int64_t paise, int64_t bps) {
  // The product is taken in 128 bits so that a large amount times the rate cannot overflow before
  // the division. 12345 paise at 200 points is 246.9, and (2469000 + 5000) / 10000 gives 247.
  __int128 p = static_cast<__int128>(paise) * bps;
  return static_cast<int64_t>((p + 5000) / 10000);
}

// Turns a rate called per kg, 20 kg or quintal into paise per the lot's unit: 245000 paise a
// quintal on a KGS lot is 245000 * 1000 / 100000 = 2450 a kg. BAG is not known here, since a bag
// has no fixed weight; the sale handlers work it out themselves.
std::optional<int64_t> mandiRatePerUnit(int64_t typedPaise, const std::string& rateUnit, const std::string& lotUnit) {
  auto lot = gramsIn(lotUnit);
  int64_t called = rateUnit == "KG" ? 1000 : rateUnit == "KG20" ? 20000 : rateUnit == "QTL" ? 100000 : 0;
  if (!lot || called == 0 || typedPaise < 1) return std::nullopt;
  __int128 top = static_cast<__int128>(typedPaise) * *lot;
  // Refused rather than rounded: 50001 paise per 20 kg would be 2500.05 a kg, and a rounded rate
  // would no longer be the one that was called.
  if (top % called != 0) return std::nullopt;
  return static_cast<int64_t>(top / called);
}

// Nearest paisa, halves up: 12.5 units at 2450 paise is (12500 * 2450 + 500) / 1000 = 30625.
// workBuyerBill runs this again to see whether a stored rate still gives the stored amount, so
// sales and bills must share the one rounding.
int64_t mandiSaleAmount(int64_t thousandths, int64_t ratePaise) {
  return static_cast<int64_t>((static_cast<__int128>(thousandths) * ratePaise + 500) / 1000);
}

namespace {

// It always throws, and callers lean on that: they read an optional straight after the check that
// calls this.
[[noreturn]] void bad(const std::string& message, const std::string& field) {
  throw ApiFail{400, message, "VALIDATION", {{"field", field}}};
}

// Hands back a copy, so what a handler changes in it is kept only once the handler puts the lot
// back.
json lotOr404(Ctx& c, const std::string& id) {
  auto l = c.app.getShopDoc(LOTS, c.shopId, id);
  if (!l) throw ApiFail{404, "No such lot in this shop.", "NOT_FOUND", {{"id", id}}};
  return *l;
}

// The one gate for a farmer: he must exist in this shop, not be deleted, and be a VENDOR. A
// deleted farmer thus gets no new lots, pattis or advances, though records that name him stay.
json farmerOr422(Ctx& c, const std::string& id) {
  auto p = c.app.getShopDoc("contacts", c.shopId, id);
  if (!p || !p->value("deletedAt", json()).is_null()) throw ApiFail{422, "That farmer is not among your suppliers.", "CONTACT_UNKNOWN", {{"field", "contactId"}}};
  if (textOr(*p, "type") != "VENDOR") throw ApiFail{422, "A farmer is a supplier: pick him from your suppliers.", "CONTACT_NOT_VENDOR", {{"field", "contactId"}}};
  return *p;
}

std::string cityOf(const json& party) {
  auto a = party.find("billingAddress");
  return a != party.end() && a->is_object() ? textOr(*a, "city") : "";
}

// What the lot's fields are once checked; the net is the cloud's own when a tare is given.
void checkLotBody(Ctx& c, json& lot, bool creating) {
  // Creating demands a farmer and a produce. A change takes only what was sent, fills the rest
  // from the lot and checks the weights as a set again, so a new tare alone fails unless it agrees
  // with the stored net. It may throw with the lot half changed, so callers must put the lot only
  // after it returns.
  const json& b = c.body;
  if (creating || b.contains("contactId")) {
    auto f = farmerOr422(c, needString(b, "contactId", 100));
    // His name, village and phone are copied onto the lot. Lists, searches and slips read these
    // copies, so a later change to the party does not reach lots already taken in.
    lot["contactId"] = f["id"];
    lot["farmerName"] = textOr(f, "displayName");
    lot["farmerVillage"] = cityOf(f);
    lot["farmerPhone"] = textOr(f, "phone");
  }
  if (creating || b.contains("productId")) {
    auto p = c.app.getShopDoc("products", c.shopId, needString(b, "productId", 100));
    if (!p) throw ApiFail{422, "That produce is not among your items.", "PRODUCT_UNKNOWN", {{"field", "productId"}}};
    // The lot's weights and rates are all counted in this unit, so a lot without one could not be
    // priced.
    if (trimmed(textOr(*p, "unit")).empty()) throw ApiFail{422, "Give the produce a unit (KGS or QTL) first.", "PRODUCT_NO_UNIT", {{"field", "productId"}}};
    lot["productId"] = (*p)["id"];
    lot["produce"] = textOr(*p, "name");
    lot["unit"] = textOr(*p, "unit");
  }
  // From here on a field that was not sent falls back to what the lot already holds.
  int64_t bags = b.contains("bags") ? needInt(b, "bags") : intOr(lot, "bags");
  if (bags < 0 || bags > MAX_BAGS) bad("Bags must be a whole number", "bags");
  int64_t tare = b.contains("tarePerBagGm") ? needInt(b, "tarePerBagGm") : intOr(lot, "tarePerBagGm");
  if (tare < 0 || tare > MAX_TARE) bad("The tare is whole grams a bag, up to 5000", "tarePerBagGm");
  std::string netText = b.contains("netQty") ? needString(b, "netQty", 20) : textOr(lot, "netQty");
  auto net = mandiThousandths(trimmed(netText));
  if (!net) bad("Type the net weight (up to 3 places)", "netQty");
  if (*net == 0) bad("The net weight must be more than 0", "netQty");
  // Not sending the gross keeps the stored one, while sending it empty takes it away.
  auto grossText = b.contains("grossQty") ? optString(b, "grossQty", 20) : std::optional<std::string>(textOr(lot, "grossQty"));
  std::optional<int64_t> gross;
  if (grossText && !trimmed(*grossText).empty()) {
    gross = mandiThousandths(trimmed(*grossText));
    if (!gross) bad("Type the gross weight (up to 3 places)", "grossQty");
  }
  // Set back first, so that a change which drops the tare does not leave the old bags' weight
  // behind.
  lot["bardanaQty"] = "0";
  if (tare > 0) {
    std::string unit = textOr(lot, "unit");
    // With 40 bags of 700 g and a gross of 1000 kg the bags weigh 28 kg, and the only net accepted
    // below is 972.
    auto weigh = mandiBagsWeight(bags, tare, unit);
    if (!weigh) bad("A tare works for produce weighed in kg or quintals", "tarePerBagGm");
    if (bags < 1) bad("Type the number of bags: the tare is taken per bag", "bags");
    if (!gross) bad("Type the gross weight: the net is the gross less the bags", "grossQty");
    // Comes before the subtraction, so what is left for the net is more than zero.
    if (*weigh >= *gross) bad("The bags weigh as much as the gross weight or more: check the tare", "tarePerBagGm");
    // Compared as whole thousandths with no leeway, so a sender must round the bags' weight just
    // as mandiBagsWeight does. "972" and "972.000" count as the same.
    if (*gross - *weigh != *net) bad("The net weight is not the gross less the bags' weight.", "netQty");
    lot["bardanaQty"] = mandiWeightText(*weigh);
  } else if (gross && *gross < *net) {
    // With no tare there is no sum to hold the two weights to, so the net may be anything up to
    // the gross.
    bad("The gross weight cannot be less than the net weight", "grossQty");
  }
  lot["bags"] = bags;
  lot["tarePerBagGm"] = tare;
  // Stored from the parsed number and not as typed, so "972.500" is kept as "972.5".
  lot["netQty"] = mandiWeightText(*net);
  lot["grossQty"] = gross ? json(mandiWeightText(*gross)) : json(nullptr);
  // A field that was not sent stays as it is; one sent empty is cleared.
  for (auto f : {"moisturePct", "sampleCut", "grade", "driverName", "driverPhone", "notes", "vehicleId"})
    if (b.contains(f)) lot[f] = trimmed(optString(b, f, 500).value_or(""));
  if (b.contains("vehicleNo")) {
    std::string v;
    // Upper case here as in the vehicle list, so that one vehicle is spelled the same in both.
    for (char ch : trimmed(optString(b, "vehicleNo", 20).value_or(""))) v += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    lot["vehicleNo"] = v;
  }
}

// Cancelled sales stay in the list and are passed over here. The quantity is read without a check
// because a sale is stored with text from mandiWeightText; anything else writing sales must keep
// to that form.
int64_t soldOf(const json& lot) {
  int64_t s = 0;
  for (auto& x : lot.value("salesList", json::array())) if (!x.value("cancelled", false)) s += *mandiThousandths(textOr(x, "quantity"));
  return s;
}
// Leaves out the same sales as soldOf, so the weight and the value of a lot speak of the same
// ones. Billed sales count: billing the buyer does not change what the farmer is due.
int64_t saleValueOf(const json& lot) {
  int64_t s = 0;
  for (auto& x : lot.value("salesList", json::array())) if (!x.value("cancelled", false)) s += intOr(x, "amountPaise");
  return s;
}

// The lot as the desk reads it: what is sold and left worked out from its sales, and what may be done now.
json lotView(const json& l) {
  // For replies only, never for storing: the view has lost the photos and gained worked-out
  // fields. Handlers change and put the lot itself and build the view afterwards.
  json v = l;
  int64_t net = mandiThousandths(textOr(l, "netQty")).value_or(0), sold = soldOf(l);
  std::string st = textOr(l, "status");
  bool live = st != "CANCELLED" && st != "SETTLED";
  v["soldQty"] = mandiWeightText(sold);
  // After a return the stored net is already cut down to what was sold, so this comes to 0 without
  // a case of its own.
  v["leftQty"] = mandiWeightText(st == "CANCELLED" ? 0 : net - sold);
  int64_t sales = 0;
  for (auto& x : l.value("salesList", json::array())) if (!x.value("cancelled", false)) ++sales;
  v["sales"] = sales;
  v["saleValuePaise"] = saleValueOf(l);
  // The fields are locked as soon as any weight is sold, since a change could push the net below
  // the sales or alter the produce under them. Cancelling all the sales opens the lot again.
  v["canEdit"] = live && sold == 0;
  v["canSell"] = live && sold < net;
  v["canReturn"] = st == "PART_SOLD";
  v["canCancel"] = live && sold == 0;
  v["photoCount"] = static_cast<int64_t>(l.value("photos", json::array()).size());
  v.erase("photos");   // read by themselves: lists stay small
  int64_t bagsSold = 0;
  json list = json::array();
  for (auto x : l.value("salesList", json::array())) {
    // A sale can change only while nobody has counted on its amount: not yet on a bill for the
    // buyer, nor in a patti for the farmer.
    bool open = !x.value("cancelled", false) && x.value("invoice", json()).is_null() && textOr(l, "pattiId").empty();
    if (!x.value("cancelled", false)) bagsSold += intOr(x, "bags");
    // Cancelled is asked first, then billed. A sale on a patti but not billed still reads SOLD,
    // though it is locked.
    x["status"] = x.value("cancelled", false) ? "CANCELLED" : x.value("invoice", json()).is_null() ? "SOLD" : "BILLED";
    x["canEditRate"] = open;
    x["canCancel"] = open;
    list.push_back(x);
  }
  // Cancelled sales are kept and the order is unchanged, so place i here is place i in the stored
  // list. openSale relies on that.
  v["salesList"] = list;
  // Given only when the lot's bags were counted, so readers must ask whether the field is there.
  // Bags may be left out of a sale, so this can stay above 0 when the whole weight is gone.
  if (intOr(l, "bags") > 0) v["bagsLeft"] = std::max<int64_t>(0, intOr(l, "bags") - bagsSold);
  return v;
}

std::string lotStatus(const json& l) {
  // Judged by weight alone: of 100, nothing sold is ARRIVED, 40 is PART_SOLD and 100 is SOLD. It
  // knows nothing of CANCELLED or SETTLED, so call it only where the lot is to be in neither
  // state.
  int64_t net = mandiThousandths(textOr(l, "netQty")).value_or(0), sold = soldOf(l);
  return sold == 0 ? "ARRIVED" : sold >= net ? "SOLD" : "PART_SOLD";
}

int64_t advanceLeft(Ctx& c, const std::string& contactId) {
  // Added up from the records at each call, with no stored balance to keep in step. A cancelled
  // patti takes nothing back, so cancelling one makes its share recoverable again.
  int64_t given = 0, taken = 0;
  for (auto& a : c.app.listDocs(ADVANCES, c.shopId)) if (textOr(a, "contactId") == contactId) given += intOr(a, "amountPaise");
  for (auto& p : c.app.listDocs(PATTIS, c.shopId))
    if (textOr(p, "contactId") == contactId && textOr(p, "status") != "CANCELLED") taken += intOr(p, "advanceRecoveredPaise");
  return given - taken;
}

std::vector<json> lotsToSettle(Ctx& c, const std::string& contactId) {
  std::vector<json> out;
  for (auto& l : c.app.listDocs(LOTS, c.shopId)) {
    std::string st = textOr(l, "status");
    // A part-sold lot may be settled too, and settling ends its selling. The rows are views, fit
    // for showing but not for putting back.
    if (textOr(l, "contactId") == contactId && (st == "SOLD" || st == "PART_SOLD") && textOr(l, "pattiId").empty()) out.push_back(lotView(l));
  }
  // Oldest arrival first, with the id as tie-break so that lots of one day keep a steady order.
  std::sort(out.begin(), out.end(), [](const json& a, const json& b) { return textOr(a, "arrivalDate") + textOr(a, "id") < textOr(b, "arrivalDate") + textOr(b, "id"); });
  return out;
}

// The patti worked out from the chosen lots and the agent's choices; problems block making it.
json workPatti(Ctx& c) {
  // Input that makes no sense throws at once. What the agent can put right, such as too large an
  // advance, is gathered in problems beside the figures, so a preview still shows its sums while
  // the making handler refuses. Nothing is stored here.
  const json& b = c.body;
  std::string contactId = needString(b, "contactId", 100);
  auto farmer = farmerOr422(c, contactId);
  if (!b.contains("lotIds") || !b["lotIds"].is_array() || b["lotIds"].empty()) bad("Pick at least one sold lot", "lotIds");
  std::set<std::string> waiting;
  // The lots that may be chosen, by the same rule that fills the farmer's own list of lots to
  // settle.
  for (auto& l : lotsToSettle(c, contactId)) waiting.insert(textOr(l, "id"));
  json lots = json::array(), problems = json::array();
  int64_t gross = 0, bags = 0;
  for (auto& idv : b["lotIds"]) {
    if (!idv.is_string()) bad("Pick at least one sold lot", "lotIds");
    auto l = c.app.getShopDoc(LOTS, c.shopId, idv.get<std::string>());
    // A lot already settled, of another farmer or unknown adds a problem and is left out of the
    // sums.
    if (!l || !waiting.count(idv.get<std::string>())) { problems.push_back("A lot is not a sold lot of this farmer waiting for a patti."); continue; }
    gross += saleValueOf(*l);
    // The bags that arrived with the lot, not those named in its sales, so hamali is charged on
    // all of them even when the lot is part sold.
    bags += intOr(*l, "bags");
    lots.push_back(lotView(*l));
  }
  int64_t advance = b.contains("advanceRecoveredPaise") ? needInt(b, "advanceRecoveredPaise") : 0;
  if (advance < 0) bad("The advance to recover cannot be below zero", "advanceRecoveredPaise");
  if (advance > advanceLeft(c, contactId)) problems.push_back("The advance to recover is more than the advance left.");
  json lines = json::array();
  int64_t other = 0;
  for (auto& d : b.value("deductions", json::array())) {
    std::string head = trimmed(textOr(d, "head"));
    if (head.empty() || head.size() > 40) bad("Each deduction needs a name and either a percent (up to 20) or an amount.", "deductions");
    bool hasBps = d.contains("bps"), hasPaise = d.contains("paise");
    // True when both are given and when neither is, so exactly one must be there.
    if (hasBps == hasPaise) bad("Each deduction needs a name and either a percent (up to 20) or an amount.", "deductions");
    int64_t paise = 0;
    json bps = nullptr;
    if (hasBps) {
      int64_t r = needInt(d, "bps");
      if (r < 1 || r > MAX_DEDUCTION_BPS) bad("Each deduction needs a name and either a percent (up to 20) or an amount.", "deductions");
      // Taken on the whole sale value and not on what remains after earlier deductions, so the
      // order of the lines makes no difference.
      paise = mandiShare(gross, r);
      bps = r;
    } else {
      paise = needInt(d, "paise");
      if (paise < 1 || paise > 9'000'000'000'000'000LL) bad("Each deduction needs a name and either a percent (up to 20) or an amount.", "deductions");
    }
    other += paise;
    // An amount line keeps a null bps, which tells it apart from one worked out by percent.
    lines.push_back({{"head", head}, {"paise", paise}, {"bps", bps}});
  }
  // For a sale value of 10000000 paise and 40 bags: commission 200000, hamali 20000, market fee
  // 100000. With nothing else coming off, the net is 9680000.
  int64_t commission = mandiShare(gross, COMMISSION_BPS), hamali = bags * HAMALI_PER_BAG_PAISE, fee = mandiShare(gross, MARKET_FEE_BPS);
  int64_t net = gross - commission - hamali - fee - other - advance;
  // The negative net stays in the figures, so a preview shows by how much the deductions
  // overshoot.
  if (net < 0) problems.push_back("What comes off is more than the sale value.");
  json figures = {{"grossPaise", gross}, {"commissionPaise", commission}, {"hamaliPaise", hamali}, {"marketFeePaise", fee},
                  {"otherDeductionsPaise", other}, {"advanceRecoveredPaise", advance}, {"netPaise", net}};
  int64_t left = advanceLeft(c, contactId);
  // What is left for the advance once the rest has come off. The suggestion is the smaller of this
  // and the advance left, and not below 0: with 500000 left and room for 300000 it is 300000.
  int64_t room = gross - commission - hamali - fee - other;
  // The whole farmer record goes along for the handler that makes the patti; the preview takes it
  // out before replying.
  return {{"lots", lots}, {"problems", problems}, {"figures", figures}, {"commissionBps", COMMISSION_BPS}, {"marketFeeBps", MARKET_FEE_BPS},
          {"hamaliPerBagPaise", HAMALI_PER_BAG_PAISE}, {"hamaliPerQtlPaise", 0}, {"hamaliQtl", nullptr}, {"bags", bags}, {"deductionLines", lines},
          {"previousBalancePaise", 0}, {"commissionParts", json::array()}, {"suggestedAdvancePaise", std::max<int64_t>(0, std::min(left, room))},
          {"creditPass", {{"totalPaise", 0}, {"items", json::array()}}}, {"farmer", farmer}};
}

// A billed sale shows its bill's number as the bill has it now: a draft is numbered when issued.
json withBillNumbers(Ctx& c, json view) {
  // The mark on a sale holds the number as it was when the bill was made. If the invoice is not
  // found, that older number stays.
  for (auto& s : view["salesList"]) {
    if (!s.value("invoice", json()).is_object()) continue;
    auto inv = c.app.shopDocRef("invoices", c.shopId, textOr(s["invoice"], "id"));
    if (inv) s["invoice"]["invoiceNumber"] = inv->value("invoiceNumber", json());
  }
  return view;
}

// One buyer's bill of his auction sales: the ones named, else all of his not yet billed nor
// cancelled. A line per sale at the sale's amount, the HSN from the lot's produce.
struct BuyerBill {
  // Each sale adds one line to the draft and one entry to picked, so the handler knows just which
  // sales to mark once the invoice exists.
  json buyer, draft, picked = json::array();   // picked: [{lotId, saleId}]
};

BuyerBill workBuyerBill(Ctx& c) {
  // Shared by preview and making, so both pick, check and order the sales alike. It only reads;
  // marking the sales as billed is left to the handler.
  const json& b = c.body;
  BuyerBill w;
  std::string contactId = needString(b, "contactId", 100);
  auto buyer = c.app.getShopDoc("contacts", c.shopId, contactId);
  if (!buyer || !buyer->value("deletedAt", json()).is_null() || textOr(*buyer, "type") == "VENDOR")
    throw ApiFail{422, "Pick the buyer from your customers.", "CONTACT_UNKNOWN", {{"field", "contactId"}}};
  w.buyer = *buyer;
  std::set<std::string> named;
  // A null saleIds means the same as none: bill all that is waiting. An empty list is refused
  // rather than taken as all.
  bool chosen = b.contains("saleIds") && !b["saleIds"].is_null();
  if (chosen) {
    if (!b["saleIds"].is_array() || b["saleIds"].empty() || b["saleIds"].size() > 200) bad("Pick 1 to 200 sales to bill", "saleIds");
    // A failed insert means the id came twice.
    for (auto& v : b["saleIds"])
      if (!v.is_string() || !named.insert(v.get<std::string>()).second) bad("Pick each sale once", "saleIds");
  }
  std::vector<std::pair<json, json>> found;   // (lot, sale)
  for (auto& l : c.app.listDocs(LOTS, c.shopId))
    for (auto& s : l.value("salesList", json::array())) {
      std::string id = textOr(s, "id");
      // Named sales are matched by id alone, so that a cancelled, billed or foreign one gets
      // through to its own refusal below. Without names, those are quietly passed over.
      if (chosen ? !named.count(id) : textOr(s, "contactId") != contactId || s.value("cancelled", false) || !s.value("invoice", json()).is_null()) continue;
      // Names are struck off as they are found, so whatever remains is no sale of this shop.
      named.erase(id);
      found.emplace_back(l, s);
    }
  if (chosen && !named.empty()) throw ApiFail{404, "No such sale in this shop.", "NOT_FOUND", {{"id", *named.begin()}}};
  if (found.empty()) throw ApiFail{409, "This buyer has no sales waiting for a bill.", "NOTHING_TO_BILL"};
  // By day, then lot; a lot's sales of one day in the order they were knocked down.
  std::stable_sort(found.begin(), found.end(), [](auto& x, auto& y) {
    // Lot numbers start again each arrival day, so the arrival date has to come before the number.
    return std::make_tuple(textOr(x.second, "saleDate"), textOr(x.first, "arrivalDate"), intOr(x.first, "lotNo"), textOr(x.first, "id")) <
           std::make_tuple(textOr(y.second, "saleDate"), textOr(y.first, "arrivalDate"), intOr(y.first, "lotNo"), textOr(y.first, "id"));
  });
  json lines = json::array();
  for (auto& [l, s] : found) {
    // These three refusals can only meet named sales; the search without names has already left
    // such sales out.
    if (s.value("cancelled", false)) throw ApiFail{409, "A cancelled sale cannot be billed.", "SALE_CANCELLED", {{"id", s["id"]}}};
    if (!s.value("invoice", json()).is_null()) throw ApiFail{409, "This sale is billed already.", "SALE_BILLED", {{"id", s["id"]}, {"invoice", s["invoice"]}}};
    if (textOr(s, "contactId") != contactId) throw ApiFail{409, "This sale is to another buyer.", "SALE_OTHER_BUYER", {{"id", s["id"]}}};
    int64_t q = mandiThousandths(textOr(s, "quantity")).value_or(0), rate = intOr(s, "ratePaise"), amount = intOr(s, "amountPaise");
    std::string about = "Lot " + std::to_string(intOr(l, "lotNo")) + " · " + textOr(l, "farmerName");
    json line = {{"productId", textOr(l, "productId")}, {"quantity", textOr(s, "quantity")}, {"unit", textOr(s, "unit")},
                 {"unitPricePaise", rate}, {"priceIncludesTax", false}, {"description", about}};
    // A rate called per bag is kept to the nearest paisa per unit, so quantity times it can miss the
    // sale's amount; such a sale is billed as one lot at its amount, its weight said in words.
    if (mandiSaleAmount(q, rate) != amount) {
      line["quantity"] = "1";
      // The quantity is no longer a weight, so the weight unit must go with it.
      line.erase("unit");
      line["unitPricePaise"] = amount;
      line["description"] = about + " · " + textOr(s, "quantity") + " " + textOr(s, "unit") + ", " + std::to_string(intOr(s, "bags")) + (intOr(s, "bags") == 1 ? " bag" : " bags");
    }
    lines.push_back(line);
    w.picked.push_back({{"lotId", l["id"]}, {"saleId", s["id"]}});
  }
  w.draft = {{"contactId", contactId}, {"lines", lines}};
  return w;
}

// A voided payment stays on the patti as a record but pays nothing.
int64_t paidOf(const json& p) {
  int64_t s = 0;
  for (auto& x : p.value("payments", json::array())) if (!x.value("voided", false)) s += intOr(x, "amountPaise");
  return s;
}

json pattiView(Ctx& c, const json& p) {
  // Paid and due are worked out from the payments at each reading. The stored status stays DUE
  // even when all is paid, so ask duePaise and not the status whether money is still owed.
  json v = p;
  int64_t paid = paidOf(p);
  bool cancelled = textOr(p, "status") == "CANCELLED";
  v["paidPaise"] = paid;
  // Nothing is due on a cancelled patti, whatever net it still carries. That keeps it out of the
  // farmer's total and stops payments on it.
  v["duePaise"] = cancelled ? 0 : intOr(p, "netPaise") - paid;
  v["canPay"] = !cancelled && intOr(p, "netPaise") - paid > 0;
  v["canCancel"] = !cancelled && paid == 0;
  // Its lots went back to be settled anew and may be on another patti by now, so they are no
  // longer shown under this one. The stored lotIds remain.
  if (cancelled) v["lots"] = json::array();
  else {
    json lots = json::array();
    for (auto& idv : p.value("lotIds", json::array())) {
      auto l = c.app.getShopDoc(LOTS, c.shopId, idv.get<std::string>());
      if (!l) continue;
      json sales = json::array();
      for (auto& s : l->value("salesList", json::array())) if (!s.value("cancelled", false)) sales.push_back(s);
      lots.push_back({{"id", (*l)["id"]}, {"lotNo", (*l)["lotNo"]}, {"produce", (*l)["produce"]}, {"arrivalDate", (*l)["arrivalDate"]},
                      {"bags", (*l)["bags"]}, {"netQty", (*l)["netQty"]}, {"unit", (*l)["unit"]}, {"vehicleNo", l->value("vehicleNo", json())}, {"sales", sales}});
    }
    v["lots"] = lots;
  }
  return v;
}

json pattiOr404(Ctx& c, const std::string& id) {
  auto p = c.app.getShopDoc(PATTIS, c.shopId, id);
  if (!p) throw ApiFail{404, "No such patti in this shop.", "NOT_FOUND", {{"id", id}}};
  return *p;
}

int64_t pattiDue(Ctx& c, const json& p) { return intOr(pattiView(c, p), "duePaise"); }

// How a farmer can be paid: by bank when his account and IFSC are known, else by UPI, else not yet.
std::string payoutMethod(Ctx& c, const std::string& contactId) {
  // Both halves are needed for BANK: the number from the accounts collection and the IFSC from the
  // party. The bank file reads both records without a further check on the strength of this
  // answer.
  auto party = c.app.getShopDoc("contacts", c.shopId, contactId);
  auto acct = c.app.getShopDoc(ACCOUNTS, c.shopId, contactId);
  if (party && acct && !textOr(*party, "payoutIfsc").empty()) return "BANK";
  if (party && !textOr(*party, "payoutUpiId").empty()) return "UPI";
  return "NONE";
}

std::string csvCell(const std::string& s) {
  std::string t = s;
  // A spreadsheet may take a cell that starts with one of these for a formula; the apostrophe
  // makes it plain text. It goes in before the quoting so that it lands inside the quotes.
  if (!t.empty() && std::string("=+-@\t\r").find(t[0]) != std::string::npos) t = "'" + t;
  if (t.find_first_of("\",\r\n") == std::string::npos) return t;
  std::string q = "\"";
  // Quotes within the cell are doubled, as CSV wants: a name written Ram "R" Lal becomes "Ram
  // ""R"" Lal".
  for (char ch : t) { if (ch == '"') q += '"'; q += ch; }
  return q + "\"";
}

// For zero or more: 123405 becomes "1234.05", the paise padded to two places. No grouping commas,
// since the text also goes into the CSV unquoted.
std::string rupees(int64_t paise) {
  std::string f = std::to_string(paise % 100);
  return std::to_string(paise / 100) + "." + (f.size() < 2 ? "0" + f : f);
}

// The farmer's balance from before the desk's pattis (positive: the agent owes him), less what was paid on it.
int64_t earlierLeft(Ctx& c, const json& farmer) {
  // The party keeps this balance the other way round, minus meaning the agent owes him. A stored
  // -50000 with 20000 paid on it leaves 30000.
  int64_t left = -intOr(farmer, "openingBalancePaise");
  for (auto& e : c.app.listDocs(EARLIER, c.shopId)) if (textOr(e, "contactId") == textOr(farmer, "id")) left -= intOr(e, "amountPaise");
  return left;
}

// His whole account as the agent keeps it, plus meaning the agent owes him: the balance from
// before, advances, each patti at what it credits him before the advance it takes back, and payments.
json khataOf(Ctx& c, const json& farmer) {
  // order settles entries of one day: opening balance, then advances, then pattis, then payments.
  // So a patti is credited before the money paid on it that day comes off.
  struct Entry { std::string date; int order; std::string kind, ref; int64_t paise; };
  std::vector<Entry> rows;
  std::string id = textOr(farmer, "id");
  if (intOr(farmer, "openingBalancePaise") != 0)
    rows.push_back({textOr(farmer, "openingBalanceDate"), 0, "OPENING", "", -intOr(farmer, "openingBalancePaise")});
  for (auto& a : c.app.listDocs(ADVANCES, c.shopId))
    if (textOr(a, "contactId") == id) rows.push_back({textOr(a, "givenOn"), 1, "ADVANCE", textOr(a, "reference"), -intOr(a, "amountPaise")});
  for (auto& p : c.app.listDocs(PATTIS, c.shopId)) {
    if (textOr(p, "contactId") != id || textOr(p, "status") == "CANCELLED") continue;
    // The advance already stands as a minus row of its own, so the patti must credit the net plus
    // what it took back. With an advance of 2000 and a patti of 7680 net after recovering 2000,
    // the rows run -2000, +9680, -7680 and end at 0; crediting the net alone would count the
    // advance twice.
    rows.push_back({textOr(p, "pattiDate"), 2, "PATTI", textOr(p, "number"), intOr(p, "netPaise") + intOr(p, "advanceRecoveredPaise")});
    for (auto& pay : p.value("payments", json::array()))
      if (!pay.value("voided", false)) rows.push_back({textOr(pay, "paidOn"), 3, "PAYMENT", textOr(p, "number"), -intOr(pay, "amountPaise")});
  }
  for (auto& e : c.app.listDocs(EARLIER, c.shopId))
    if (textOr(e, "contactId") == id) rows.push_back({textOr(e, "paidOn"), 3, "EARLIER_PAYMENT", textOr(e, "notes"), -intOr(e, "amountPaise")});
  // Stable, so entries with the same day and order stay as they were gathered.
  std::stable_sort(rows.begin(), rows.end(), [](const Entry& a, const Entry& b) { return std::tie(a.date, a.order) < std::tie(b.date, b.order); });
  json entries = json::array();
  int64_t balance = 0;
  for (auto& r : rows) {
    // The running balance depends on the sort above, and the last one is the balance of the whole
    // account.
    balance += r.paise;
    entries.push_back({{"date", r.date}, {"kind", r.kind}, {"ref", r.ref}, {"amountPaise", r.paise}, {"balancePaise", balance}});
  }
  return json{{"entries", entries}, {"balancePaise", balance}};
}

// A payment body as the farmer's forms send it: amount, how, day and a note, checked.
json mandiPaymentOf(Ctx& c, int64_t most, const std::string& tooMuch) {
  // Checks and builds the record but stores nothing; the caller adds the farmer and puts it. most
  // is the highest amount allowed and tooMuch the message when it is passed.
  int64_t amount = needInt(c.body, "amountPaise");
  if (amount < 1) bad("Type the amount in rupees", "amountPaise");
  if (amount > most) bad(tooMuch, "amountPaise");
  std::string source = c.body.contains("source") ? needString(c.body, "source", 10) : "CASH";
  static const std::set<std::string> MODES = {"CASH", "BANK", "UPI", "CHEQUE", "CARD", "OTHER"};
  if (!MODES.count(source)) bad("Pick how it was paid", "source");
  std::string day = c.body.contains("paidOn") ? needString(c.body, "paidOn", 10) : c.app.todayIst();
  // A day is accepted only if istDayOf gives back the very same text, which turns away days that
  // do not exist and other spellings of real ones.
  if (istDayOf(day) != day) bad("The payment day is not a real date", "paidOn");
  return json{{"id", uuid4()}, {"amountPaise", amount}, {"source", source}, {"paidOn", day},
              {"notes", trimmed(optString(c.body, "notes", 200).value_or(""))}, {"by", c.userId}};
}

paper::Paper advancePaper(Ctx& c, const json& a, const json& farmer) {
  paper::Paper out;
  auto shop = c.app.getDoc("businesses", c.shopId);
  out.title = "Advance voucher";
  // One entry is put in even when the shop has no name, because the signature line below reads
  // shop[0].
  out.shop = {shop ? textOr(*shop, "tradeName") : ""};
  out.meta = {{"Voucher", textOr(a, "reference")}, {"Date", textOr(a, "givenOn")}, {"Paid by", textOr(a, "source")}};
  out.parties = {{"Farmer", {textOr(farmer, "displayName"), cityOf(farmer)}}};
  out.columns = {{"For", 3}, {"Amount", 1.4, true}};
  out.rows.push_back({{textOr(a, "notes").empty() ? "Advance against his produce" : textOr(a, "notes"), paper::moneyText(intOr(a, "amountPaise"))}, ""});
  out.totals = {{"Advance", paper::moneyText(intOr(a, "amountPaise")), true}};
  out.words = paper::amountInWords(intOr(a, "amountPaise"));
  out.signFor = out.shop[0];
  return out;
}

paper::Paper slipPaper(Ctx& c, const json& l, const std::string& kind) {
  static const std::map<std::string, std::string> TITLES = {{"AAMAD", "Aamad slip (arrival receipt)"}, {"GATE", "Gate pass"}, {"TOKEN", "Token"}, {"TAG", "Lot tag"}};
  paper::Paper out;
  auto shop = c.app.getDoc("businesses", c.shopId);
  // at() throws on a kind it does not know, so the route checks the kind before it comes here.
  out.title = TITLES.at(kind);
  out.shop = {shop ? textOr(*shop, "tradeName") : ""};
  out.meta = {{"Lot", std::to_string(intOr(l, "lotNo"))}, {"Date", textOr(l, "arrivalDate")}};
  if (!textOr(l, "vehicleNo").empty()) out.meta.push_back({"Vehicle", textOr(l, "vehicleNo")});
  out.parties = {{"Farmer", {textOr(l, "farmerName"), textOr(l, "farmerVillage")}}};
  out.columns = {{"Produce", 2}, {"Bags", 1, true}, {"Net", 1.2, true}};
  out.rows.push_back({{textOr(l, "produce"), std::to_string(intOr(l, "bags")), textOr(l, "netQty") + " " + textOr(l, "unit")}, ""});
  // Only the tag carries the lot's id, in the place where other papers have the amount in words.
  if (kind == "TAG") out.words = "quorvel://mandi/lot/" + textOr(l, "id");
  out.signFor = out.shop[0];
  return out;
}

paper::Paper pattiPaper(Ctx& c, const json& p) {
  paper::Paper out;
  auto shop = c.app.getDoc("businesses", c.shopId);
  out.title = "Patti";
  out.shop = {shop ? textOr(*shop, "tradeName") : ""};
  out.meta = {{"Patti", textOr(p, "number")}, {"Date", textOr(p, "pattiDate")}};
  out.parties = {{"Farmer", {textOr(p, "farmerName"), textOr(p, "farmerVillage")}}};
  out.columns = {{"Lot", 1}, {"Produce", 2}, {"Net", 1.2, true}, {"Sale value", 1.4, true}};
  // Cancelled sales are already gone from this view, and a lot on a patti has its sales locked, so
  // the values shown remain those the patti was worked out from.
  for (auto& l : pattiView(c, p)["lots"]) {
    int64_t value = 0;
    for (auto& s : l["sales"]) value += intOr(s, "amountPaise");
    out.rows.push_back({{std::to_string(intOr(l, "lotNo")), textOr(l, "produce"), textOr(l, "netQty") + " " + textOr(l, "unit"), paper::moneyText(value)}, ""});
  }
  // Printed from the figures stored with the patti and not worked out again, so a reprint agrees
  // with what was settled even if the rates change later. They run in the order they are taken
  // off.
  out.totals = {{"Sale value", paper::moneyText(intOr(p, "grossPaise"))}, {"Commission", paper::moneyText(intOr(p, "commissionPaise"))},
                {"Hamali", paper::moneyText(intOr(p, "hamaliPaise"))}, {"Market fee", paper::moneyText(intOr(p, "marketFeePaise"))}};
  for (auto& d : p.value("deductionLines", json::array())) out.totals.push_back({textOr(d, "head"), paper::moneyText(intOr(d, "paise"))});
  out.totals.push_back({"Advance recovered", paper::moneyText(intOr(p, "advanceRecoveredPaise"))});
  out.totals.push_back({"Net to farmer", paper::moneyText(intOr(p, "netPaise")), true});
  out.words = paper::amountInWords(intOr(p, "netPaise"));
  out.signFor = out.shop[0];
  return out;
}

}  // namespace

// The handlers share one pattern: load a copy, check everything, change the copy, put it, answer
// with a view. A refusal is a throw before the first put, so it leaves the records as they were;
// keep new checks above the puts. c.params[0] is the id in the path.
void registerMandi(App& app) {
  // ---- the farmer's bank account, kept apart from his party ----
  app.route("PUT", "/contacts/{id}/payout-account", [](Ctx& c) {
    auto party = farmerOr422(c, c.params[0]);
    auto number = trimmed(needString(c.body, "accountNumber", 40));
    bool digits = number.size() >= 9 && number.size() <= 18 && std::all_of(number.begin(), number.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    if (!digits) bad("An account number is 9 to 18 digits.", "accountNumber");
    // The party's id serves as the record's id, which is how payoutMethod and the bank file find
    // it.
    json a = {{"id", party["id"]}, {"accountNumber", number}};
    c.app.putDoc(ACCOUNTS, c.shopId, a);
    // Only the last four digits go back to the caller. The length check above guarantees there are
    // that many.
    return json{{"accountNumberLast4", number.substr(number.size() - 4)}};
  }, {true, "contacts.write"});

  // ---- lots ----
  app.route("GET", "/mandi/lots", [](Ctx& c) {
    std::string day = c.query("day"), status = c.query("status"), contact = c.query("contactId"), search = App::searchKey(c.query("search"));
    std::vector<json> rows;
    for (auto& l : c.app.listDocs(LOTS, c.shopId)) {
      std::string st = textOr(l, "status");
      if (!day.empty() && textOr(l, "arrivalDate") != day) continue;
      if (!contact.empty() && textOr(l, "contactId") != contact) continue;
      // Open means there is still something to sell, so a fully sold lot drops out even before it
      // is settled.
      if (status == "open" && st != "ARRIVED" && st != "PART_SOLD") continue;
      // The same test as in lotsToSettle; change the two together, or this list and the farmer's
      // page will disagree.
      if (status == "unsettled" && !((st == "SOLD" || st == "PART_SOLD") && textOr(l, "pattiId").empty())) continue;
      // Any other word is taken as a stored status and must match exactly.
      if (!status.empty() && status != "open" && status != "unsettled" && st != status) continue;
      if (!search.empty()) {
        // Both sides go through searchKey, so the typed text and the lot are compared in the same
        // form.
        auto hay = App::searchKey(textOr(l, "farmerName") + " " + textOr(l, "produce") + " " + textOr(l, "vehicleNo"));
        if (hay.find(search) == std::string::npos) continue;
      }
      rows.push_back(lotView(l));
    }
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
      // The two sides are swapped to put the newest day, and within it the highest lot number,
      // first.
      return std::make_pair(textOr(b, "arrivalDate"), intOr(b, "lotNo")) < std::make_pair(textOr(a, "arrivalDate"), intOr(a, "lotNo"));
    });
    return pageOf(rows, c, 50, 100);
  }, {true, "purchases.read"});

  // Only this single reading looks up the bills' present numbers; the list shows those marked on
  // the sales.
  app.route("GET", "/mandi/lots/{id}", [](Ctx& c) { return withBillNumbers(c, lotView(lotOr404(c, c.params[0]))); }, {true, "purchases.read"});

  app.route("POST", "/mandi/lots", [](Ctx& c) {
    json lot = {{"id", uuid4()}, {"status", "ARRIVED"}, {"salesList", json::array()}, {"by", c.userId}};
    std::string day = c.body.contains("arrivalDate") ? needString(c.body, "arrivalDate", 10) : c.app.todayIst();
    if (istDayOf(day) != day) bad("The arrival day is not a real date", "arrivalDate");
    lot["arrivalDate"] = day;
    checkLotBody(c, lot, true);
    int64_t n = 0;
    // Numbers run within one arrival day, one above the highest so far: after lots 1, 2 and 3
    // comes 4. Cancelled lots stay stored and keep their numbers.
    for (auto& l : c.app.listDocs(LOTS, c.shopId)) if (textOr(l, "arrivalDate") == day) n = std::max(n, intOr(l, "lotNo"));
    lot["lotNo"] = n + 1;
    c.app.putDoc(LOTS, c.shopId, lot);
    c.status = 201;
    return lotView(lot);
  }, {true, "purchases.write"});

  app.route("PATCH", "/mandi/lots/{id}", [](Ctx& c) {
    auto lot = lotOr404(c, c.params[0]);
    if (!lotView(lot)["canEdit"].get<bool>()) throw ApiFail{409, "Part of this lot is sold: it can no longer be changed (cancel the sales first).", "LOT_LOCKED"};
    // The lot number was given out within its day, so moving the lot to another day could make two
    // lots there share a number.
    if (c.body.contains("arrivalDate")) bad("The arrival day of a lot cannot change.", "arrivalDate");
    checkLotBody(c, lot, false);
    c.app.putDoc(LOTS, c.shopId, lot);
    return lotView(lot);
  }, {true, "purchases.write"});

  app.route("POST", "/mandi/lots/{id}/cancel", [](Ctx& c) {
    auto lot = lotOr404(c, c.params[0]);
    auto reason = trimmed(needString(c.body, "reason", 300));
    if (reason.empty()) bad("Say why it is cancelled", "reason");
    if (!lotView(lot)["canCancel"].get<bool>()) throw ApiFail{409, "A lot with sales or a patti cannot be cancelled.", "LOT_LOCKED"};
    lot["status"] = "CANCELLED";
    lot["cancelReason"] = reason;
    c.app.putDoc(LOTS, c.shopId, lot);
    return lotView(lot);
  }, {true, "purchases.write"});

  app.route("POST", "/mandi/lots/{id}/return", [](Ctx& c) {
    auto lot = lotOr404(c, c.params[0]);
    auto reason = trimmed(needString(c.body, "reason", 300));
    if (reason.empty()) bad("Say why it goes back", "reason");
    if (textOr(lot, "status") != "PART_SOLD") throw ApiFail{409, "Only a part-sold lot has an unsold part to send back.", "LOT_NOT_PART_SOLD"};
    // Must be worked out before the net is cut. From a net of 100 with 60 sold, 40 is noted as
    // returned, the net becomes 60 and the lot counts as SOLD, ready for a patti.
    int64_t left = mandiThousandths(textOr(lot, "netQty")).value_or(0) - soldOf(lot);
    lot["returnedQty"] = mandiWeightText(left);
    lot["returnReason"] = reason;
    lot["netQty"] = mandiWeightText(soldOf(lot));
    lot["status"] = "SOLD";
    c.app.putDoc(LOTS, c.shopId, lot);
    return lotView(lot);
  }, {true, "purchases.write"});

  // An auction sale of part or all of a lot to a buyer, at the rate called in the lot's unit, per
  // kg, 20 kg, quintal or bag. The rate is kept per the lot's unit; a called rate that does not
  // come to whole paise per that unit is sent back to be typed another way.
  app.route("POST", "/mandi/lots/{id}/sales", [](Ctx& c) {
    auto lot = lotOr404(c, c.params[0]);
    if (!lotView(lot)["canSell"].get<bool>()) throw ApiFail{409, "Nothing of this lot is left to sell.", "LOT_SOLD_OUT"};
    auto buyer = c.app.getShopDoc("contacts", c.shopId, needString(c.body, "contactId", 100));
    if (!buyer || !buyer->value("deletedAt", json()).is_null() || textOr(*buyer, "type") == "VENDOR")
      throw ApiFail{422, "Pick the buyer from your customers.", "CONTACT_UNKNOWN", {{"field", "contactId"}}};
    auto q = mandiThousandths(trimmed(needString(c.body, "quantity", 20)));
    if (!q || *q == 0) bad("Type the quantity sold as a number, like 12.5", "quantity");
    int64_t left = mandiThousandths(textOr(lot, "netQty")).value_or(0) - soldOf(lot);
    // Both sides are whole thousandths, so selling the last bit exactly is allowed and one
    // thousandth more is not.
    if (*q > left) bad("Only " + mandiWeightText(left) + " of this lot is left to sell", "quantity");
    int64_t bags = c.body.contains("bags") ? needInt(c.body, "bags") : 0;
    auto view = lotView(lot);
    if (bags < 0 || bags > MAX_BAGS) bad("Bags must be a whole number", "bags");
    // The field is missing when the lot's bags were not counted, and then the sale's bags are not
    // held to any number left.
    if (view.contains("bagsLeft") && bags > intOr(view, "bagsLeft")) bad("Only " + std::to_string(intOr(view, "bagsLeft")) + " bags of this lot are left", "bags");
    std::string day = trimmed(optString(c.body, "saleDate", 10).value_or(""));
    if (day.empty()) day = c.app.todayIst();
    else if (istDayOf(day) != day) bad("The sale day is not a date", "saleDate");
    std::string unit = optString(c.body, "rateUnit", 8).value_or("LOT");
    int64_t typed = needInt(c.body, "ratePaise");
    // With this ceiling and at most 100000 bags, rate times bags stays at or below 10^16, well
    // inside 64 bits.
    if (typed < 1 || typed > 100'000'000'000LL) bad("Type the rate in rupees, like 2450", "ratePaise");
    int64_t rate = typed, amount = 0;
    if (unit == "LOT") {
      amount = mandiSaleAmount(*q, rate);
    } else if (unit == "BAG") {
      if (bags < 1) bad("Type the number of bags: the rate is per bag", "bags");
      amount = typed * bags;
      // Here the amount is what was agreed and the rate per unit follows from it, to the nearest
      // paisa. 3 bags at 100000 paise weighing 70 kg give 300000 * 1000 / 70000 = 4285.7, kept as
      // 4286. The quantity cannot be 0 here, since that was refused above.
      rate = static_cast<int64_t>((static_cast<__int128>(amount) * 1000 * 2 + *q) / (2 * static_cast<__int128>(*q)));
    } else if (unit == "KG" || unit == "KG20" || unit == "QTL") {
      auto per = mandiRatePerUnit(typed, unit, textOr(lot, "unit"));
      if (!per) throw ApiFail{422, "This rate does not come to whole paise per " + textOr(lot, "unit") + ". Type the rate per " + textOr(lot, "unit") + " instead.", "RATE_NOT_WHOLE", {{"field", "ratePaise"}}};
      rate = *per;
      amount = mandiSaleAmount(*q, rate);
    } else {
      bad("The rate unit is LOT, KG, KG20, QTL or BAG", "rateUnit");
    }
    // The sale carries its own copy of the lot's and buyer's details, so it can be shown without
    // loading either.
    json sale = {{"id", uuid4()}, {"lotId", lot["id"]}, {"lotNo", lot.value("lotNo", json())}, {"produce", textOr(lot, "produce")},
                 {"arrivalDate", textOr(lot, "arrivalDate")}, {"farmerName", textOr(lot, "farmerName")},
                 {"contactId", (*buyer)["id"]}, {"buyerName", textOr(*buyer, "displayName")}, {"saleDate", day},
                 {"quantity", mandiWeightText(*q)}, {"unit", lot["unit"]}, {"bags", bags}, {"ratePaise", rate}, {"amountPaise", amount}};
    // What was called is kept beside the converted rate, but only when it was called in something
    // other than the lot's unit.
    if (unit != "LOT") { sale["rateUnit"] = unit; sale["rateTypedPaise"] = typed; }
    lot["salesList"].push_back(sale);
    // After the push, because the status is read off the sales in the list.
    lot["status"] = lotStatus(lot);
    c.app.putDoc(LOTS, c.shopId, lot);
    c.status = 201;
    return sale;
  }, {true, "purchases.write"});

  // A sale found among the lots, with its lot, while it is still open to change.
  auto openSale = [](Ctx& c) {
    // Sales have no index of their own, so the shop's lots are gone through until the id turns up.
    for (auto& l : c.app.listDocs(LOTS, c.shopId)) {
      auto& list = l["salesList"];
      if (!list.is_array()) continue;
      for (size_t i = 0; i < list.size(); ++i) {
        if (textOr(list[i], "id") != c.params[0]) continue;
        // Reading the view at the stored place i works because lotView keeps all sales in order.
        // canCancel and canEditRate are the same test, so one check serves both handlers.
        if (!lotView(l)["salesList"][i]["canCancel"].get<bool>())
          throw ApiFail{409, "This sale is cancelled, billed or on a patti: it can no longer be changed.", "SALE_LOCKED"};
        // Returns a copy of the whole lot and the sale's place in it; the caller changes the sale
        // there and puts the lot.
        return std::make_pair(l, i);
      }
    }
    throw ApiFail{404, "No such sale in this shop.", "NOT_FOUND", {{"id", c.params[0]}}};
  };

  app.route("PATCH", "/mandi/sales/{id}/rate", [openSale](Ctx& c) {
    auto [lot, i] = openSale(c);
    json& sale = lot["salesList"][i];
    // The same pricing as when the sale was made, but with its quantity and bags fixed. A change
    // to the rate rules has to be made in both handlers.
    std::string unit = optString(c.body, "rateUnit", 8).value_or("LOT");
    int64_t typed = needInt(c.body, "ratePaise");
    if (typed < 1 || typed > 100'000'000'000LL) bad("Type the rate in rupees, like 2450", "ratePaise");
    int64_t q = mandiThousandths(textOr(sale, "quantity")).value_or(0), rate = typed, amount = 0;
    if (unit == "LOT") {
      amount = mandiSaleAmount(q, rate);
    } else if (unit == "BAG") {
      if (intOr(sale, "bags") < 1) bad("Type the number of bags: the rate is per bag", "bags");
      amount = typed * intOr(sale, "bags");
      rate = static_cast<int64_t>((static_cast<__int128>(amount) * 1000 * 2 + q) / (2 * static_cast<__int128>(q)));
    } else if (unit == "KG" || unit == "KG20" || unit == "QTL") {
      auto per = mandiRatePerUnit(typed, unit, textOr(lot, "unit"));
      if (!per) throw ApiFail{422, "This rate does not come to whole paise per " + textOr(lot, "unit") + ". Type the rate per " + textOr(lot, "unit") + " instead.", "RATE_NOT_WHOLE", {{"field", "ratePaise"}}};
      rate = *per;
      amount = mandiSaleAmount(q, rate);
    } else {
      bad("The rate unit is LOT, KG, KG20, QTL or BAG", "rateUnit");
    }
    sale["ratePaise"] = rate;
    sale["amountPaise"] = amount;
    // The earlier call is wiped first; otherwise a rate now given in the lot's unit would still
    // show the old typed one.
    sale.erase("rateUnit");
    sale.erase("rateTypedPaise");
    if (unit != "LOT") { sale["rateUnit"] = unit; sale["rateTypedPaise"] = typed; }
    if (auto why = optString(c.body, "reason", 300); why && !trimmed(*why).empty()) sale["rateReason"] = trimmed(*why);
    // The lot's status needs no new reckoning, as the weight sold has not changed.
    c.app.putDoc(LOTS, c.shopId, lot);
    return sale;
  }, {true, "purchases.write"});

  app.route("POST", "/mandi/sales/{id}/cancel", [openSale](Ctx& c) {
    auto [lot, i] = openSale(c);
    std::string why = trimmed(needString(c.body, "reason", 300));
    if (why.empty()) bad("Say why the sale is cancelled", "reason");
    // Flagged and not removed, so the list keeps its places and its record. The weight is free to
    // sell again, and if this was the lot's only sale the lot is back to ARRIVED.
    lot["salesList"][i]["cancelled"] = true;
    lot["salesList"][i]["cancelReason"] = why;
    lot["status"] = lotStatus(lot);
    c.app.putDoc(LOTS, c.shopId, lot);
    return lotView(lot)["salesList"][i];
  }, {true, "purchases.write"});

  // ---- buyers' bills: the cloud bills a buyer's sales as one draft invoice through the bills' own code ----
  app.route("POST", "/mandi/buyer-bills/preview", [](Ctx& c) {
    auto w = workBuyerBill(c);
    auto priced = pricedDraft(c, w.draft);
    return json{{"contactId", w.buyer["id"]}, {"buyerName", textOr(w.buyer, "displayName")}, {"sales", w.picked}, {"invoice", priced}};
  }, {true, "billing.read"});

  app.route("POST", "/mandi/buyer-bills", [](Ctx& c) {
    auto w = workBuyerBill(c);
    // The invoice has to come first, since its id is what the sales are marked with.
    auto invoiceId = makeDraftInvoiceFrom(c, textOr(w.buyer, "id"), w.draft["lines"]);
    auto inv = c.app.shopDocRef("invoices", c.shopId, invoiceId);
    json mark = {{"id", invoiceId}, {"invoiceNumber", inv ? inv->value("invoiceNumber", json()) : json(nullptr)}};
    std::map<std::string, json> lots;
    for (auto& p : w.picked) {
      std::string lotId = textOr(p, "lotId");
      // Each lot is loaded once, however many of its sales are on the bill. Loading it again for
      // every sale would drop the marks already set on the earlier copy.
      if (!lots.count(lotId)) lots[lotId] = lotOr404(c, lotId);
      for (auto& s : lots[lotId]["salesList"]) if (textOr(s, "id") == textOr(p, "saleId")) s["invoice"] = mark;
    }
    for (auto& [id, l] : lots) c.app.putDoc(LOTS, c.shopId, l);
    c.status = 201;
    return json{{"invoiceId", invoiceId}, {"invoice", mark}, {"sales", w.picked}, {"totalPaise", inv ? inv->value("totalPaise", json()) : json(nullptr)}};
  }, {true, "invoice.create"});

  // ---- slips and photos of a lot ----
  app.route("GET", "/mandi/lots/{id}/slip", [](Ctx& c) {
    auto l = lotOr404(c, c.params[0]);
    std::string kind = c.query("kind", "AAMAD"), paperName = c.query("paper", "A5"), lang = c.query("lang", "en");
    static const std::set<std::string> KINDS = {"AAMAD", "GATE", "TOKEN", "TAG"}, PAPERS = {"A5", "ROLL80", "ROLL58"}, LANGS = {"en", "hi", "gu"};
    // slipPaper looks its title up by this kind and would throw on any other.
    if (!KINDS.count(kind)) bad("Pick a slip: AAMAD, GATE, TOKEN or TAG", "kind");
    if (!PAPERS.count(paperName)) bad("Pick a paper: A5, ROLL80 or ROLL58", "paper");
    if (!LANGS.count(lang)) bad("Pick a language: en, hi or gu", "lang");
    // A file goes out through fileType and fileBody; the json returned beside it is empty.
    c.fileType = "application/pdf";
    c.fileBody = paper::pdfOf({slipPaper(c, l, kind)}, paperName);
    return json();
  }, {true, "purchases.read"});

  app.route("GET", "/mandi/lots/{id}/photos", [](Ctx& c) {
    auto l = lotOr404(c, c.params[0]);
    return json{{"items", l.value("photos", json::array())}};
  }, {true, "purchases.read"});

  // A photo is kept only as a JPEG or PNG data URL the size the desk prepares (at most 300 KB).
  app.route("POST", "/mandi/lots/{id}/photos", [](Ctx& c) {
    auto l = lotOr404(c, c.params[0]);
    if (textOr(l, "status") == "CANCELLED") throw ApiFail{409, "A cancelled lot takes no photos.", "LOT_CANCELLED"};
    if (l.value("photos", json::array()).size() >= 6) throw ApiFail{409, "At most 6 pictures are kept for one lot.", "TOO_MANY_PHOTOS"};
    // 300 KB in base64 is 409600 characters, so this limit leaves room for the prefix and the
    // exact size is judged below.
    std::string url = needString(c.body, "imageDataUrl", 420'000);
    bool typed = url.rfind("data:image/jpeg;base64,", 0) == 0 || url.rfind("data:image/png;base64,", 0) == 0;
    std::string body = typed ? url.substr(url.find(',') + 1) : "";
    bool base64 = !body.empty() && body.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") == std::string::npos;
    if (!typed || !base64) bad("The photo must be a JPEG or PNG picture", "imageDataUrl");
    // Four characters carry three bytes, so 409600 characters count as 307200 bytes, which is just
    // allowed. Padding is counted too.
    if (body.size() / 4 * 3 > 300 * 1024) bad("The photo is larger than 300 KB", "imageDataUrl");
    // A lot has no photos field until its first picture, so the list is made here.
    if (!l.contains("photos") || !l["photos"].is_array()) l["photos"] = json::array();
    json photo = {{"id", uuid4()}, {"dataUrl", url}, {"note", trimmed(optString(c.body, "note", 120).value_or(""))}};
    l["photos"].push_back(photo);
    c.app.putDoc(LOTS, c.shopId, l);
    c.status = 201;
    return json{{"id", photo["id"]}, {"photoCount", l["photos"].size()}};
  }, {true, "purchases.write"});

  // ---- vehicles ----
  app.route("GET", "/mandi/vehicles", [](Ctx& c) {
    bool all = c.query("all") == "true";
    auto search = App::searchKey(c.query("search"));
    json items = json::array();
    auto rows = c.app.listDocs(VEHICLES, c.shopId);
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return textOr(a, "vehicleNo") < textOr(b, "vehicleNo"); });
    for (auto& v : rows) {
      // A vehicle without the field counts as active.
      if (!all && !v.value("isActive", true)) continue;
      if (!search.empty() && App::searchKey(textOr(v, "vehicleNo") + " " + textOr(v, "driverName")).find(search) == std::string::npos) continue;
      items.push_back(v);
    }
    return json{{"items", items}};
  }, {true, "purchases.read"});

  auto saveVehicle = [](Ctx& c, json v) {
    // Serves both adding and changing, so a change must send the number again, and driver details
    // left out become empty. Only isActive keeps its value when not sent.
    std::string no;
    for (char ch : trimmed(needString(c.body, "vehicleNo", 20))) no += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (no.size() < 4) bad("A vehicle number has at least 4 letters and digits", "vehicleNo");
    v["vehicleNo"] = no;
    v["driverName"] = trimmed(optString(c.body, "driverName", 60).value_or(""));
    v["driverPhone"] = trimmed(optString(c.body, "driverPhone", 15).value_or(""));
    if (auto a = optBool(c.body, "isActive")) v["isActive"] = *a;
    c.app.putDoc(VEHICLES, c.shopId, v);
    return v;
  };
  app.route("POST", "/mandi/vehicles", [saveVehicle](Ctx& c) {
    c.status = 201;
    return saveVehicle(c, json{{"id", uuid4()}, {"isActive", true}});
  }, {true, "purchases.write"});
  app.route("PATCH", "/mandi/vehicles/{id}", [saveVehicle](Ctx& c) {
    auto v = c.app.getShopDoc(VEHICLES, c.shopId, c.params[0]);
    if (!v) throw ApiFail{404, "No such vehicle in this shop.", "NOT_FOUND", {{"id", c.params[0]}}};
    return saveVehicle(c, *v);
  }, {true, "purchases.write"});

  // ---- farmers and advances ----
  app.route("GET", "/mandi/farmers/{id}", [](Ctx& c) {
    auto f = farmerOr422(c, c.params[0]);
    const std::string& id = c.params[0];
    int64_t owed = 0, recovered = 0, given = 0;
    json pattis = json::array(), advances = json::array(), lots = json::array();
    auto rows = c.app.listDocs(PATTIS, c.shopId);
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return textOr(a, "pattiDate") + textOr(a, "number") > textOr(b, "pattiDate") + textOr(b, "number"); });
    for (auto& p : rows) {
      if (textOr(p, "contactId") != id) continue;
      auto v = pattiView(c, p);
      // Cancelled pattis are still listed, but their due is 0 and adds nothing here.
      owed += intOr(v, "duePaise");
      if (textOr(p, "status") != "CANCELLED") recovered += intOr(p, "advanceRecoveredPaise");
      pattis.push_back({{"id", v["id"]}, {"number", v["number"]}, {"pattiDate", v["pattiDate"]}, {"netPaise", v["netPaise"]}, {"status", v["status"]},
                        {"paidPaise", v["paidPaise"]}, {"duePaise", v["duePaise"]}});
    }
    for (auto& a : c.app.listDocs(ADVANCES, c.shopId)) {
      if (textOr(a, "contactId") != id) continue;
      given += intOr(a, "amountPaise");
      advances.push_back({{"id", a["id"]}, {"givenOn", a["givenOn"]}, {"reference", textOr(a, "reference")}, {"notes", textOr(a, "notes")}, {"amountPaise", a["amountPaise"]}});
    }
    std::sort(advances.begin(), advances.end(), [](const json& a, const json& b) { return textOr(a, "givenOn") + textOr(a, "reference") > textOr(b, "givenOn") + textOr(b, "reference"); });
    for (auto& l : lotsToSettle(c, id)) lots.push_back(l);
    json payout = nullptr;
    auto acct = c.app.getShopDoc(ACCOUNTS, c.shopId, id);
    std::string number = acct ? textOr(*acct, "accountNumber") : "";
    json pv = {{"upiId", textOr(f, "payoutUpiId")}, {"bankName", textOr(f, "payoutBankName")}, {"ifsc", textOr(f, "payoutIfsc")},
               {"accountName", textOr(f, "payoutAccountName")}, {"accountLast4", number.size() >= 4 ? number.substr(number.size() - 4) : ""}};
    // One filled field is enough to send the payout details; if all are empty the answer stays
    // null, so the page can tell that nothing is known.
    for (auto& [k, v] : pv.items()) if (!v.get<std::string>().empty()) payout = pv;
    int64_t earlier = earlierLeft(c, f);
    auto khata = khataOf(c, f);
    // balancePaise covers pattis and advances only: 768000 due with 100000 of advance left makes
    // 668000. The balance from before stands apart under earlier and is counted in the khata.
    return json{{"id", f["id"]}, {"name", textOr(f, "displayName")}, {"village", cityOf(f)}, {"phone", textOr(f, "phone")}, {"payout", payout},
                {"duePaise", owed}, {"earlier", {{"remainingPaise", earlier}, {"canPay", earlier > 0}}}, {"khata", khata},
                {"advanceGivenPaise", given}, {"advanceRecoveredPaise", recovered}, {"advanceLeftPaise", given - recovered},
                {"creditToRecover", {{"paise", 0}}}, {"lotsToSettle", lots}, {"pattis", pattis}, {"advances", advances},
                {"balancePaise", owed - (given - recovered)}};
  }, {true, "purchases.read"});

  // An advance to the farmer: an expense of the books (so the books' right), numbered, recovered on a later patti.
  app.route("POST", "/mandi/farmers/{id}/advance", [](Ctx& c) {
    farmerOr422(c, c.params[0]);
    auto a = mandiPaymentOf(c, 9'000'000'000'000'000LL, "Type the amount in rupees");
    a["contactId"] = c.params[0];
    // The account, the voucher and the farmer's page date an advance by givenOn, so the checked
    // payment day is copied there.
    a["givenOn"] = a["paidOn"];
    a["reference"] = "ADV/" + std::to_string(c.app.listDocs(ADVANCES, c.shopId).size() + 1);
    c.app.putDoc(ADVANCES, c.shopId, a);
    c.status = 201;
    return a;
  }, {true, "finance.write"});

  app.route("POST", "/mandi/farmers/{id}/earlier-payment", [](Ctx& c) {
    auto f = farmerOr422(c, c.params[0]);
    int64_t left = earlierLeft(c, f);
    if (left <= 0) throw ApiFail{409, "Nothing is left to pay on his earlier balance.", "NOTHING_DUE"};
    // Capped at what is left, so the earlier balance can reach 0 but not turn over. Pattis still
    // due are not touched by it.
    auto e = mandiPaymentOf(c, left, "That is more than his earlier balance (" + rupees(left) + ").");
    e["contactId"] = c.params[0];
    c.app.putDoc(EARLIER, c.shopId, e);
    c.status = 201;
    return e;
  }, {true, "finance.write"});

  app.route("GET", "/mandi/advances/{id}/pdf", [](Ctx& c) {
    auto a = c.app.getShopDoc(ADVANCES, c.shopId, c.params[0]);
    if (!a) throw ApiFail{404, "No such advance in this shop.", "NOT_FOUND", {{"id", c.params[0]}}};
    // Read without farmerOr422, so the voucher still prints when the farmer has been deleted
    // since.
    auto f = c.app.getShopDoc("contacts", c.shopId, textOr(*a, "contactId"));
    c.fileType = "application/pdf";
    c.fileBody = paper::pdfOf({advancePaper(c, *a, f ? *f : json::object())}, "A5");
    return json();
  }, {true, "purchases.read"});

  // ---- pattis ----
  app.route("POST", "/mandi/pattis/preview", [](Ctx& c) {
    auto w = workPatti(c);
    // The preview's caller gets the figures but not the farmer's whole party record.
    w.erase("farmer");
    return w;
  }, {true, "purchases.read"});

  app.route("POST", "/mandi/pattis", [](Ctx& c) {
    auto w = workPatti(c);
    // The first problem becomes the message and the full list goes with it.
    if (!w["problems"].empty()) throw ApiFail{422, w["problems"][0].get<std::string>(), "PATTI_PROBLEM", {{"problems", w["problems"]}}};
    std::string day = c.body.contains("pattiDate") ? needString(c.body, "pattiDate", 10) : c.app.todayIst();
    if (istDayOf(day) != day) bad("The patti date is not a real date", "pattiDate");
    // Counted over all pattis, cancelled ones too, so a cancelled patti's number is not given out
    // again.
    auto n = static_cast<int64_t>(c.app.listDocs(PATTIS, c.shopId).size()) + 1;
    const json& f = w["farmer"];
    json p = w["figures"];
    // The rates are written into the patti beside the figures, so it goes on showing what it was
    // worked out with.
    p.update({{"id", uuid4()}, {"number", "P/" + std::to_string(n)}, {"pattiDate", day}, {"contactId", f["id"]}, {"farmerName", textOr(f, "displayName")},
              {"farmerVillage", cityOf(f)}, {"farmerPhone", textOr(f, "phone")}, {"status", "DUE"}, {"commissionBps", COMMISSION_BPS},
              {"marketFeeBps", MARKET_FEE_BPS}, {"hamaliPerBagPaise", HAMALI_PER_BAG_PAISE}, {"bags", w["bags"]}, {"deductionLines", w["deductionLines"]},
              {"previousBalancePaise", 0}, {"payments", json::array()}, {"notes", trimmed(optString(c.body, "notes", 500).value_or(""))}});
    json ids = json::array();
    for (auto& l : w["lots"]) {
      // Loaded anew because the lots in w are views: putting one back would lose the photos and
      // store worked-out fields.
      auto lot = *c.app.getShopDoc(LOTS, c.shopId, textOr(l, "id"));
      // Both marks matter: SETTLED stops selling, editing and cancelling the lot, while pattiId
      // locks the rate and cancelling of each sale in it.
      lot["status"] = "SETTLED";
      lot["pattiId"] = p["id"];
      lot["pattiNumber"] = p["number"];
      c.app.putDoc(LOTS, c.shopId, lot);
      ids.push_back(lot["id"]);
    }
    p["lotIds"] = ids;
    c.app.putDoc(PATTIS, c.shopId, p);
    c.status = 201;
    return json{{"id", p["id"]}, {"number", p["number"]}};
  }, {true, "purchases.write"});

  app.route("GET", "/mandi/pattis", [](Ctx& c) {
    std::string status = c.query("status");
    std::vector<json> rows;
    for (auto& p : c.app.listDocs(PATTIS, c.shopId)) {
      auto v = pattiView(c, p);
      bool cancelled = textOr(p, "status") == "CANCELLED";
      // Due and paid go by the worked-out amount, so a patti whose net is 0 counts as paid from
      // the start.
      if (status == "due" && (cancelled || intOr(v, "duePaise") == 0)) continue;
      if (status == "paid" && (cancelled || intOr(v, "duePaise") != 0)) continue;
      if (status == "cancelled" && !cancelled) continue;
      json row;
      for (auto k : {"id", "number", "pattiDate", "farmerName", "farmerVillage", "grossPaise", "netPaise", "paidPaise", "duePaise", "status"}) row[k] = v.value(k, json());
      rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return textOr(a, "pattiDate") + textOr(a, "number") > textOr(b, "pattiDate") + textOr(b, "number"); });
    return pageOf(rows, c, 50, 100);
  }, {true, "purchases.read"});

  app.route("GET", "/mandi/pattis/{id}", [](Ctx& c) { return pattiView(c, pattiOr404(c, c.params[0])); }, {true, "purchases.read"});

  app.route("POST", "/mandi/pattis/{id}/cancel", [](Ctx& c) {
    auto p = pattiOr404(c, c.params[0]);
    auto reason = trimmed(needString(c.body, "reason", 300));
    if (reason.empty()) bad("Say why it is cancelled", "reason");
    // Payments must be voided first; otherwise money already handed over would drop out of the
    // farmer's account along with the patti.
    if (!pattiView(c, p)["canCancel"].get<bool>()) throw ApiFail{409, "A patti with payments cannot be cancelled: void the payments first.", "PATTI_PAID"};
    for (auto& idv : p.value("lotIds", json::array())) {
      auto lot = c.app.getShopDoc(LOTS, c.shopId, idv.get<std::string>());
      if (!lot) continue;
      // Without pattiId the sales are open to change again unless billed, and the lot is back
      // among those to settle. Its status is worked out afresh from its sales.
      lot->erase("pattiId");
      lot->erase("pattiNumber");
      (*lot)["status"] = lotStatus(*lot);
      c.app.putDoc(LOTS, c.shopId, *lot);
    }
    p["status"] = "CANCELLED";
    p["cancelReason"] = reason;
    p["advanceRecoveredPaise"] = 0;
    c.app.putDoc(PATTIS, c.shopId, p);
    return pattiView(c, p);
  }, {true, "purchases.write"});

  app.route("POST", "/mandi/pattis/{id}/pay", [](Ctx& c) {
    auto p = pattiOr404(c, c.params[0]);
    // This is 0 for a cancelled or fully paid patti, so every amount is then refused by the check
    // against it and no further test is needed.
    int64_t due = pattiDue(c, p);
    int64_t amount = needInt(c.body, "amountPaise");
    if (amount < 1) bad("Type the amount paid", "amountPaise");
    if (amount > due) bad("That is more than is still to pay on this patti (" + rupees(due) + ").", "amountPaise");
    std::string source = needString(c.body, "source", 10);
    static const std::set<std::string> MODES = {"CASH", "BANK", "UPI", "CHEQUE", "CARD", "OTHER"};
    if (!MODES.count(source)) bad("Pick how it was paid", "source");
    std::string day = c.body.contains("paidOn") ? needString(c.body, "paidOn", 10) : c.app.todayIst();
    if (istDayOf(day) != day) bad("The payment day is not a real date", "paidOn");
    p["payments"].push_back({{"id", uuid4()}, {"paidOn", day}, {"source", source}, {"voided", false}, {"amountPaise", amount},
                             {"notes", trimmed(optString(c.body, "notes", 200).value_or(""))}});
    c.app.putDoc(PATTIS, c.shopId, p);
    return pattiView(c, p);
  }, {true, "payments.write"});

  app.route("GET", "/mandi/pattis/{id}/pdf", [](Ctx& c) {
    auto p = pattiOr404(c, c.params[0]);
    std::string paperName = c.query("paper", "A4");
    static const std::set<std::string> PAPERS = {"A4", "A5", "ROLL80", "ROLL58"};
    if (!PAPERS.count(paperName)) bad("Pick a paper: A4, A5, ROLL80 or ROLL58", "paper");
    c.fileType = "application/pdf";
    c.fileBody = paper::pdfOf({pattiPaper(c, p)}, paperName);
    return json();
  }, {true, "purchases.read"});

  app.route("POST", "/mandi/pattis/{id}/link", [](Ctx& c) {
    auto p = pattiOr404(c, c.params[0]);
    // Made from the shop and patti ids alone, so asking again gives the same link and nothing has
    // to be stored.
    return json{{"url", "https://share.example.invalid/patti/" + hex(sha256(c.shopId + "\n" + textOr(p, "id"))).substr(0, 20)}};
  }, {true, "purchases.read"});

  // ---- payouts ----
  app.route("GET", "/mandi/payouts", [](Ctx& c) {
    json rows = json::array();
    int64_t bank = 0, upi = 0, missing = 0, bankPattis = 0;
    for (auto& p : c.app.listDocs(PATTIS, c.shopId)) {
      if (textOr(p, "status") == "CANCELLED") continue;
      int64_t due = pattiDue(c, p);
      if (due <= 0) continue;
      auto method = payoutMethod(c, textOr(p, "contactId"));
      rows.push_back({{"method", method}, {"farmerName", textOr(p, "farmerName")}, {"number", textOr(p, "number")}, {"duePaise", due}});
      // Pattis are counted here, not farmers: one farmer with two unpaid pattis makes two bank
      // transfers, as in the file.
      if (method == "BANK") { bank += due; ++bankPattis; } else if (method == "UPI") upi += due; else missing += due;
    }
    return json{{"rows", rows}, {"totals", {{"bankPaise", bank}, {"upiOnlyPaise", upi}, {"missingPaise", missing}, {"bankPattis", bankPattis}}},
                {"upiPayout", {{"reason", "UPI payouts are not set up for this shop."}}}};
  }, {true, "finance.read"});

  // One row per patti still to pay whose farmer has a bank account and IFSC.
  app.route("GET", "/mandi/payouts/file", [](Ctx& c) {
    // The column names must stay in step with the order in which the cells are joined below.
    std::string out = "Beneficiary name,Account number,IFSC,Amount,Patti number,Narration\r\n";
    int rows = 0;
    // Making the file records no payment. A patti stays due, and comes up in the next file too,
    // until its payment is entered.
    for (auto& p : c.app.listDocs(PATTIS, c.shopId)) {
      if (textOr(p, "status") == "CANCELLED") continue;
      int64_t due = pattiDue(c, p);
      std::string contact = textOr(p, "contactId");
      // BANK promises that both the party and the account exist, which the two unchecked reads
      // below depend on.
      if (due <= 0 || payoutMethod(c, contact) != "BANK") continue;
      auto party = *c.app.getShopDoc("contacts", c.shopId, contact);
      auto acct = *c.app.getShopDoc(ACCOUNTS, c.shopId, contact);
      // The name on the account wins; the farmer's own name stands in when none was given.
      std::string holder = textOr(party, "payoutAccountName").empty() ? textOr(party, "displayName") : textOr(party, "payoutAccountName");
      out += csvCell(holder) + "," + csvCell(textOr(acct, "accountNumber")) + "," + csvCell(textOr(party, "payoutIfsc")) + "," + rupees(due) + "," +
             csvCell(textOr(p, "number")) + "," + csvCell("Patti " + textOr(p, "number")) + "\r\n";
      ++rows;
    }
    // An empty file would look like a finished job, so having nothing to pay is answered as a
    // refusal.
    if (rows == 0) throw ApiFail{409, "No patti still to pay can go by bank.", "NO_BANK_PAYOUTS"};
    c.fileType = "text/csv";
    c.fileBody = out;
    c.headers["Content-Disposition"] = "attachment; filename=\"farmer-bank-transfer-" + c.app.todayIst() + ".csv\"";
    return json();
  }, {true, "finance.read"});
}

}  // namespace dc
