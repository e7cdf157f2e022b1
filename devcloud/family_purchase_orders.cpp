// Purchase orders: what the shop told a supplier to send, at agreed rates, before the goods come.
// An order commits money and pays none: it posts nothing and moves no stock. A bill written
// against it (purchaseOrderId) counts its lines against the order's lines, once and never past what
// is left on them; the order is then PARTIALLY_RECEIVED, and CLOSED once every line is billed in
// full. A withdrawn bill gives its quantities back.
//
// Statuses: DRAFT (saved, not yet sent; confirm sends it) → OPEN → PARTIALLY_RECEIVED → CLOSED, and
// CANCELLED from DRAFT or OPEN while no bill is booked against it. A closed or cancelled order is
// not edited; an edit never asks for less of a line than was billed on it.
#include <algorithm>
#include <cctype>
#include <map>

#include "billing.h"
#include "purchase_bill.h"
#include "purchases.h"
#include "server.h"

namespace dc {

namespace {

// Collection in which the order documents are kept, and also the listing kind that the GET route
// below queries.
const char* const ORDERS = "purchaseOrders";
const char* const SERIES_KEY = "purchase-order";
const char* const NUMBER_FORMAT = "PO/{FY}/{N:4}";
const size_t MAX_LINES = 500;

ApiFail badField(const std::string& field, const std::string& message) {
  return ApiFail{400, message, "FIELD_VALUE", {{"field", field}}};
}

// Absent, null and blank text all come back as nullopt, so callers handle "not given" once. The
// limit is checked after trimming and counts bytes, so non-ASCII text reaches it with fewer
// characters.
std::optional<std::string> textField(const json& o, const char* f, size_t maxLen, const std::string& where) {
  if (!o.contains(f) || o[f].is_null()) return std::nullopt;
  if (!o[f].is_string()) throw ApiFail{400, where + " must be text", "FIELD_TYPE", {{"field", where}}};
  auto s = trimmed(o[f].get<std::string>());
  if (s.size() > maxLen) throw ApiFail{400, where + " is too long", "FIELD_TOO_LONG", {{"field", where}}};
  if (s.empty()) return std::nullopt;
  return s;
}

// Quantities are kept as text and compared as whole thousandths, so "2.5" becomes 2500 and no
// floating point is involved. An absent or unreadable quantity counts as 0.
int64_t millisOf(const json& o, const char* f) { return bill::parseQtyMillis(textOr(o, f, "0")).value_or(0); }

// Hands back a copy of the order. Callers change that copy, and nothing is kept until putDoc, so a
// refusal thrown halfway leaves the stored order as it was.
json orderOr404(Ctx& c, const std::string& id) {
  auto o = c.app.getShopDoc(ORDERS, c.shopId, id);
  if (!o) throw ApiFail{404, "Purchase order not found", "NOT_FOUND", {{"id", id}}};
  return *o;
}

std::string orderLabel(const json& o) { return textOr(o, "orderNumber", "this order"); }

// One line of the body as the order keeps it.
json orderLineOf(Ctx& c, const json& l, size_t n) {
  if (!l.is_object()) throw ApiFail{400, "Each line must be an object", "FIELD_TYPE", {{"field", "lines"}}};
  json out = {{"lineNumber", n}, {"productId", nullptr}};
  std::shared_ptr<const json> item;
  if (auto pid = textField(l, "productId", 100, "lines.productId")) {
    item = c.app.shopDocRef("products", c.shopId, *pid);
    if (!item) throw ApiFail{422, "An item on this order is not in the shop.", "ITEM_UNKNOWN", {{"field", "lines.productId"}, {"lineNumber", n}}};
    out["productId"] = *pid;
  }
  auto desc = textField(l, "description", 500, "lines.description");
  if (!desc && item) desc = item->value("name", "");
  if (!desc || desc->empty()) throw ApiFail{400, "Line " + std::to_string(n) + " needs a description or an item", "FIELD_REQUIRED", {{"field", "lines.description"}}};
  out["description"] = *desc;
  out["hsnCode"] = nullptr;
  // Over 8 characters is refused by textField as FIELD_TOO_LONG. The check below catches codes
  // that are too short or hold anything but digits.
  if (auto hsn = textField(l, "hsnCode", 8, "lines.hsnCode")) {
    if (hsn->size() < 4 || !std::all_of(hsn->begin(), hsn->end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      throw badField("lines.hsnCode", "An HSN or SAC code is 4 to 8 digits");
    out["hsnCode"] = *hsn;
  }
  auto qty = textField(l, "quantity", 20, "lines.quantity");
  // A missing quantity and one that cannot be parsed both end as nullopt here, so they share the
  // refusal below with zero and negative ones.
  auto millis = qty ? bill::parseQtyMillis(*qty) : std::nullopt;
  if (!millis || *millis <= 0) throw badField("lines.quantity", "Line " + std::to_string(n) + ": the quantity must be above 0, with up to 3 decimals");
  out["quantity"] = bill::qtyText(*millis);
  auto unit = textField(l, "unit", 20, "lines.unit");
  // The unit given on the line wins, then the item's own unit if that is text, else null.
  out["unit"] = unit ? json(*unit) : item && item->value("unit", json()).is_string() ? (*item)["unit"] : json(nullptr);
  // A rate left out counts as 0, so an order can be written before a price is agreed; that line
  // then adds nothing to committedPaise.
  auto cost = optInt(l, "unitCostPaise").value_or(0);
  if (cost < 0) throw badField("lines.unitCostPaise", "An agreed rate cannot be below zero");
  if (purchase::lineValuePaise(*millis, cost) > purchase::MAX_LINE_VALUE_PAISE)
    throw badField("lines.unitCostPaise", "Line " + std::to_string(n) + " is worth more than an order here can hold");
  out["unitCostPaise"] = cost;
  auto note = textField(l, "note", 500, "lines.note");
  out["note"] = note ? json(*note) : json(nullptr);
  // A billedQuantity sent in the body is not read. New lines start at "0", and linesOver puts back
  // the kept figure for a line that was on the order before.
  out["billedQuantity"] = "0";
  return out;
}

// The body's lines over the order's. Once bills are booked, a line named by its id (else by its
// place) keeps its id and what was billed on it, and must still be the same goods and ask for at
// least that much.
json linesOver(Ctx& c, const json& order, const json& body) {
  if (!body.is_array() || body.empty()) throw ApiFail{400, "An order needs at least one line", "FIELD_REQUIRED", {{"field", "lines"}}};
  if (body.size() > MAX_LINES) throw badField("lines", "An order holds at most 500 lines");
  const json old = order.value("lines", json::array());
  // Marks the old lines already claimed by a body line. It stops one old line being claimed twice,
  // and afterwards shows which old lines the body dropped.
  std::vector<bool> kept(old.size(), false);
  json lines = json::array();
  for (size_t i = 0; i < body.size(); ++i) {
    auto l = orderLineOf(c, body[i], i + 1);
    std::optional<size_t> was;
    auto named = body[i].is_object() ? textOr(body[i], "id") : "";
    for (size_t k = 0; k < old.size() && !named.empty(); ++k)
      if (textOr(old[k], "id") == named) was = k;
    // Place is used only when the body line gives no id. An id that matches no old line does not
    // fall back to place: it becomes a new line with a new id.
    if (!was && named.empty() && i < old.size()) was = i;
    // A second body line claiming the same old line goes to the else branch and gets a fresh id
    // with nothing billed, so a billed quantity is not carried over twice.
    if (was && !kept[*was]) {
      kept[*was] = true;
      auto& o = old[*was];
      l["id"] = o["id"];
      l["billedQuantity"] = o.value("billedQuantity", "0");
      int64_t billed = millisOf(o, "billedQuantity");
      // With 20 of 50 billed, an edit down to 20 passes and one to 19 is refused. Goods are
      // compared by item, or by description when the line has no item. The rate, unit and note of
      // a billed line may still change.
      if (billed > 0 && (l["productId"] != o["productId"] || (l["productId"].is_null() && l["description"] != o["description"]) ||
                         millisOf(l, "quantity") < billed))
        throw ApiFail{409, textOr(o, "description") + ": " + textOr(o, "billedQuantity") + " is billed already, so the order keeps that line for at least that much.",
                      "ORDER_LINE_BILLED", {{"lineId", o["id"]}, {"billedQuantity", o["billedQuantity"]}}};
    } else {
      l["id"] = newId("pol_");
    }
    lines.push_back(l);
  }
  // Old lines that no body line claimed are about to disappear. One with a billed quantity has to
  // stay, because the bill's links point to its id and unlinkBillFromPurchaseOrder needs it to
  // give the quantity back.
  for (size_t k = 0; k < old.size(); ++k)
    if (!kept[k] && millisOf(old[k], "billedQuantity") > 0)
      throw ApiFail{409, textOr(old[k], "description") + ": " + textOr(old[k], "billedQuantity") + " is billed already, so that line stays on the order.",
                    "ORDER_LINE_BILLED", {{"lineId", old[k]["id"]}, {"billedQuantity", old[k]["billedQuantity"]}}};
  return lines;
}

// The figures of the order from its lines, and the status they make (a draft or a cancelled order keeps its own).
void settleOrder(json& o) {
  // Everything is recomputed from the lines, so it has to run after any change to quantities,
  // rates or billed amounts and before the order is stored. Calling it again without a change
  // gives the same result.
  int64_t committed = 0, ordered = 0, billed = 0;
  bool allBilled = true;
  for (auto& l : o["lines"]) {
    int64_t q = millisOf(l, "quantity"), b = millisOf(l, "billedQuantity");
    committed += purchase::lineValuePaise(q, intOr(l, "unitCostPaise"));
    ordered += q;
    billed += b;
    // Judged line by line, so extra on one line cannot cover a shortage on another. Lines of 10
    // and 5 with 10 and 2 billed leave the order PARTIALLY_RECEIVED. An empty list would count as
    // fully billed, but linesOver refuses one.
    allBilled = allBilled && b >= q;
  }
  o["committedPaise"] = committed;
  o["orderedQuantity"] = bill::qtyText(ordered);
  // The received figure is the sum of what was billed on the lines; stock receipts are not
  // consulted.
  o["receivedQuantity"] = bill::qtyText(billed);
  auto status = textOr(o, "status");
  if (status == "DRAFT" || status == "CANCELLED") return;
  // The status can also move backwards: when a bill's quantities are given back, a CLOSED order
  // becomes PARTIALLY_RECEIVED, or OPEN once nothing is billed.
  o["status"] = allBilled ? "CLOSED" : billed > 0 ? "PARTIALLY_RECEIVED" : "OPEN";
}

// Keeps "not given" (nullopt) apart from "given but not a date", which is refused, so a mistyped
// day is not taken for an absent one.
std::optional<std::string> dayOf(const json& body, const char* f) {
  if (!body.contains(f) || body[f].is_null()) return std::nullopt;
  auto d = dayField(body, f);
  if (!d) throw badField(f, std::string(f) + " must be a date YYYY-MM-DD");
  return d;
}

// The header and lines of a body over the order (a new one: every required field).
void applyOrderBody(Ctx& c, json& o, bool creating) {
  const auto& b = c.body;
  // A null date falls back to today on a new order and to the date already kept on an edit, so an
  // order always has a date for the comparison with expectedDate and for the fiscal year of its
  // number.
  if (creating || b.contains("orderDate")) o["orderDate"] = dayOf(b, "orderDate").value_or(creating ? c.app.todayIst() : textOr(o, "orderDate"));
  if (creating || b.contains("vendorName")) {
    auto v = textField(b, "vendorName", 200, "vendorName");
    if (!v) throw ApiFail{400, "Name the supplier", "FIELD_REQUIRED", {{"field", "vendorName"}}};
    o["vendorName"] = *v;
  }
  // Holds the supplier's record only if this body names one; the GSTIN step below borrows from it.
  json contact = nullptr;
  if (creating || b.contains("contactId")) {
    o["contactId"] = nullptr;
    if (auto cid = textField(b, "contactId", 100, "contactId")) {
      contact = supplierOf(c, *cid);
      o["contactId"] = *cid;
    }
  }
  // Changing the supplier also resets the GSTIN, so the previous supplier's number does not stay
  // on the order. A number in the body comes first, then the one on the new contact, else null.
  if (creating || b.contains("vendorGstin") || b.contains("contactId")) {
    o["vendorGstin"] = nullptr;
    if (auto g = textField(b, "vendorGstin", 20, "vendorGstin")) {
      if (auto problem = bill::gstinProblem(*g)) throw ApiFail{400, *problem, "GSTIN_INVALID", {{"field", "vendorGstin"}}};
      std::string up = *g;
      // The cast to unsigned char is needed because std::toupper has undefined behaviour for
      // negative char values.
      for (auto& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      o["vendorGstin"] = up;
    } else if (contact.is_object() && !textOr(contact, "gstin").empty()) {
      o["vendorGstin"] = contact["gstin"];
    }
  }
  if (creating || b.contains("expectedDate")) {
    auto d = dayOf(b, "expectedDate");
    o["expectedDate"] = d ? json(*d) : json(nullptr);
  }
  // Days written YYYY-MM-DD sort as text in date order, so comparing strings is enough. The check
  // stands outside the blocks above so that an edit moving only orderDate is still held against
  // the expectedDate already kept.
  if (o["expectedDate"].is_string() && o["expectedDate"].get<std::string>() < o["orderDate"].get<std::string>())
    throw badField("expectedDate", "The goods cannot be expected before the order is made");
  if (creating || b.contains("notes")) {
    auto n = textField(b, "notes", 1000, "notes");
    o["notes"] = n ? json(*n) : json(nullptr);
  }
  if (creating || b.contains("contractProjectId")) {
    o["contractProjectId"] = nullptr;
    if (auto pj = textField(b, "contractProjectId", 100, "contractProjectId")) {
      if (!c.app.shopDocRef("contract_projects", c.shopId, *pj))
        throw ApiFail{422, "That project is not in the shop.", "PROJECT_UNKNOWN", {{"field", "contractProjectId"}}};
      o["contractProjectId"] = *pj;
    }
  }
  if (creating && !b.contains("lines")) throw ApiFail{400, "An order needs at least one line", "FIELD_REQUIRED", {{"field", "lines"}}};
  if (b.contains("lines")) o["lines"] = linesOver(c, o, b["lines"]);
}

// PARTIALLY_RECEIVED orders pass; linesOver then protects what was billed on them. CLOSED is
// refused only while it lasts, since withdrawing a bill can reopen the order.
void needEditable(const json& o) {
  auto status = textOr(o, "status");
  if (status == "CLOSED")
    throw ApiFail{409, "This order is fully received — there is nothing left to change.", "ORDER_CLOSED", {{"status", status}}};
  if (status == "CANCELLED")
    throw ApiFail{409, "A cancelled purchase order cannot be changed — make a new one.", "ORDER_CANCELLED", {{"status", status}}};
}

bool billsBooked(const json& o) { return !o.value("bills", json::array()).empty(); }

// What a bill line counts against on the order: the line it names, else the lines of the same item
// (of the same description when it names no item).
std::vector<size_t> orderLinesFor(const json& order, const json& billLine, const json& bodyLine) {
  // Returns positions in order["lines"], in order, so the caller can change those lines in place.
  // An empty result means the bill line has no counterpart on the order; a named line that does
  // not exist is refused instead.
  std::vector<size_t> out;
  auto& lines = order["lines"];
  auto named = bodyLine.is_object() ? textOr(bodyLine, "purchaseOrderLineId") : "";
  if (!named.empty()) {
    for (size_t k = 0; k < lines.size(); ++k)
      if (textOr(lines[k], "id") == named) out.push_back(k);
    if (out.empty()) throw ApiFail{422, "That line is not on the order.", "ORDER_LINE_UNKNOWN", {{"purchaseOrderLineId", named}}};
    return out;
  }
  auto key = [](const json& l) { return App::searchKey(trimmed(textOr(l, "description"))); };
  for (size_t k = 0; k < lines.size(); ++k) {
    // A bill line without an item matches only order lines that have no item either, so a
    // description that happens to equal an item line's text does not use up that line.
    // Descriptions are compared through searchKey.
    bool same = billLine["productId"].is_string() ? lines[k]["productId"] == billLine["productId"]
                                                  : lines[k]["productId"].is_null() && key(lines[k]) == key(billLine);
    if (same) out.push_back(k);
  }
  return out;
}

// Keeps one entry per bill, replacing the one with the same id if present. The order's "bills"
// must already be an array, which linkBillToPurchaseOrder sees to.
void refreshBillEntry(json& order, const json& bill, int64_t millis) {
  json entry = {{"id", bill["id"]}, {"billNumber", bill["billNumber"]}, {"quantity", bill::qtyText(millis)}, {"totalPaise", bill["totalPaise"]}};
  for (auto& e : order["bills"])
    if (e["id"] == bill["id"]) { e = entry; return; }
  order["bills"].push_back(entry);
}

}  // namespace

// Saves the order but only fills in the bill, which the caller still has to store. It adds to the
// billed quantities without looking at links the bill already has, so a linked bill must first go
// through unlinkBillFromPurchaseOrder or its lines count twice.
void linkBillToPurchaseOrder(Ctx& c, json& bill) {
  if (!bill["purchaseOrderId"].is_string()) return;
  auto order = orderOr404(c, bill["purchaseOrderId"]);
  auto status = textOr(order, "status");
  if (status == "DRAFT")
    throw ApiFail{409, "Send the order " + orderLabel(order) + " before writing a bill against it.", "ORDER_NOT_SENT", {{"status", status}}};
  if (status == "CLOSED")
    throw ApiFail{409, "Everything on order " + orderLabel(order) + " is billed already.", "ORDER_CLOSED", {{"status", status}}};
  if (status == "CANCELLED")
    throw ApiFail{409, "Order " + orderLabel(order) + " was cancelled.", "ORDER_CANCELLED", {{"status", status}}};
  json links = json::array();
  int64_t total = 0;
  // Gives each line the key as null, which the allocation below tests to tell whether an order
  // line has been recorded yet.
  for (auto& l : bill["lines"]) l["purchaseOrderLineId"] = nullptr;
  const json bodyLines = c.body.value("lines", json::array());
  for (size_t i = 0; i < bill["lines"].size(); ++i) {
    auto& l = bill["lines"][i];
    // Bill lines and body lines are paired by position, so the bill's lines must still stand in
    // the order in which the body sent them.
    auto targets = orderLinesFor(order, l, i < bodyLines.size() ? bodyLines[i] : json());
    if (targets.empty()) continue;  // bought beside the order
    int64_t want = inItemUnit(l, millisOf(l, "quantity")), left = 0;
    // Earlier lines of this same bill have already raised billedQuantity on this copy, so two bill
    // lines for one item share what is left and cannot each claim all of it.
    for (auto k : targets) left += std::max<int64_t>(0, millisOf(order["lines"][k], "quantity") - millisOf(order["lines"][k], "billedQuantity"));
    if (want > left)
      throw ApiFail{409, "Only " + bill::qtyText(left) + " of " + textOr(l, "description") + " is left to bill on order " + orderLabel(order) + ".",
                    "ORDER_OVERBILLED", {{"lineNumber", l["lineNumber"]}, {"leftQuantity", bill::qtyText(left)}}};
    // Fills the matching lines in order. Billing 8 against lines with 5 and 10 left puts 5 on the
    // first and 3 on the second, and records two links.
    for (auto k : targets) {
      auto& ol = order["lines"][k];
      int64_t take = std::min(want, millisOf(ol, "quantity") - millisOf(ol, "billedQuantity"));
      // Passes over lines already billed in full, and the remaining ones once the whole quantity
      // is placed.
      if (take <= 0) continue;
      ol["billedQuantity"] = bill::qtyText(millisOf(ol, "billedQuantity") + take);
      links.push_back({{"lineNumber", l["lineNumber"]}, {"orderLineId", ol["id"]}, {"quantity", bill::qtyText(take)}});
      // Names just the first order line used. When a quantity is split, the full division is in
      // purchaseOrderLinks.
      if (l["purchaseOrderLineId"].is_null()) l["purchaseOrderLineId"] = ol["id"];
      want -= take;
      total += take;
    }
  }
  bill["purchaseOrderLinks"] = links;
  bill["purchaseOrderNumber"] = order["orderNumber"];
  if (!order.contains("bills")) order["bills"] = json::array();
  // Needs the finished total, which covers only quantities placed on the order; goods bought
  // beside it are left out, though the entry's totalPaise is the whole bill's.
  refreshBillEntry(order, bill, total);
  settleOrder(order);
  c.app.putDoc(ORDERS, c.shopId, order);
}

// Gives back what the stored links recorded and does no matching again, so the amounts are those
// once counted even if the order was edited since. The links stay on the bill, so a second call
// would subtract them again; on withdrawal, needBillStanding in the DELETE route refuses a bill
// already withdrawn.
void unlinkBillFromPurchaseOrder(Ctx& c, const json& bill) {
  if (!bill["purchaseOrderId"].is_string()) return;
  auto found = c.app.getShopDoc(ORDERS, c.shopId, bill["purchaseOrderId"].get<std::string>());
  if (!found) return;
  auto& order = *found;
  for (auto& link : bill.value("purchaseOrderLinks", json::array()))
    for (auto& ol : order["lines"])
      if (ol["id"] == link["orderLineId"])
        ol["billedQuantity"] = bill::qtyText(std::max<int64_t>(0, millisOf(ol, "billedQuantity") - millisOf(link, "quantity")));
  auto& bills = order["bills"];
  // Once the last entry is gone, billsBooked is false and the order can be cancelled again.
  bills.erase(std::remove_if(bills.begin(), bills.end(), [&](const json& e) { return e["id"] == bill["id"]; }), bills.end());
  settleOrder(order);
  c.app.putDoc(ORDERS, c.shopId, order);
}

// Copies a changed bill number to the order's entry for that bill. Quantities and status do not
// depend on it, so settleOrder is not needed, and nothing is written if the order has no such
// entry.
void noteBillOnPurchaseOrder(Ctx& c, const json& bill) {
  if (!bill["purchaseOrderId"].is_string()) return;
  auto found = c.app.getShopDoc(ORDERS, c.shopId, bill["purchaseOrderId"].get<std::string>());
  if (!found) return;
  for (auto& e : (*found)["bills"])
    if (e["id"] == bill["id"]) {
      e["billNumber"] = bill["billNumber"];
      c.app.putDoc(ORDERS, c.shopId, *found);
    }
}

void registerPurchaseOrders(App& app) {
  app.route("GET", "/purchase-orders", [](Ctx& c) {
    App::ListQuery q(ORDERS);
    q.newestFirst = true;
    static const std::vector<std::string> STATUSES = {"DRAFT", "OPEN", "PARTIALLY_RECEIVED", "CLOSED", "CANCELLED"};
    if (auto status = c.query("status"); !status.empty()) {
      // An unknown status is refused, so a typing mistake is not mistaken for an empty list.
      if (std::find(STATUSES.begin(), STATUSES.end(), status) == STATUSES.end())
        throw ApiFail{400, "status must be one of DRAFT, OPEN, PARTIALLY_RECEIVED, CLOSED, CANCELLED", "QUERY_VALUE", {{"field", "status"}}};
      q.where.push_back({"status=?", {status}});
    }
    if (auto cid = c.query("contactId"); !cid.empty()) q.where.push_back({"contact=?", {cid}});
    q.search(trimmed(c.query("search")));
    return listReply(c, q, 20, 100);
  }, {true, "purchases.read"});

  app.route("GET", "/purchase-orders/{id}", [](Ctx& c) { return orderOr404(c, c.params[0]); }, {true, "purchases.read"});

  app.route("POST", "/purchase-orders", [](Ctx& c) {
    needBookWriter(c);
    json o = {{"id", newId("po_")}, {"createdBy", c.userId}, {"bills", json::array()}};
    auto status = trimmed(optString(c.body, "status", 20).value_or("OPEN"));
    if (status != "OPEN" && status != "DRAFT") throw badField("status", "A new order is OPEN, or a DRAFT kept to send later");
    o["status"] = status;
    applyOrderBody(c, o, true);
    // The number is drawn only after applyOrderBody has accepted the body, so a refused order uses
    // none up. The series follows the fiscal year of the order's own date, which may differ from
    // today's.
    std::string fy = bill::fiscalYearOf(o["orderDate"].get<std::string>());
    int64_t seq = lastSequence(c.app, c.shopId, SERIES_KEY, fy) + 1;
    setLastSequence(c.app, c.shopId, SERIES_KEY, fy, seq);
    o["orderNumber"] = bill::renderNumber(NUMBER_FORMAT, fy, seq, "PO");
    settleOrder(o);
    c.status = 201;
    c.replyDoc = c.app.putDoc(ORDERS, c.shopId, std::move(o));
    return json();
  }, {true, "purchases.write"});

  app.route("PATCH", "/purchase-orders/{id}", [](Ctx& c) {
    needBookWriter(c);
    auto o = orderOr404(c, c.params[0]);
    needEditable(o);
    // Refused outright rather than ignored, so the sender learns that these fields change only
    // through confirm, cancel or a bill.
    for (auto f : {"status", "orderNumber", "bills"})
      if (c.body.contains(f))
        throw ApiFail{409, std::string("An order's ") + f + " is the cloud's: send, cancel or bill it instead.", "ORDER_FIELD_FIXED", {{"field", f}}};
    applyOrderBody(c, o, false);
    // An edit can close an order: if 20 of 50 are billed on its only line and the quantity is cut
    // to 20, the status becomes CLOSED.
    settleOrder(o);
    c.replyDoc = c.app.putDoc(ORDERS, c.shopId, std::move(o));
    return json();
  }, {true, "purchases.write"});

  app.route("POST", "/purchase-orders/{id}/confirm", [](Ctx& c) {
    needBookWriter(c);
    auto o = orderOr404(c, c.params[0]);
    if (textOr(o, "status") != "DRAFT")
      throw ApiFail{409, "Only a draft order is sent; this one is " + textOr(o, "status") + ".", "ORDER_NOT_DRAFT", {{"status", o["status"]}}};
    o["status"] = "OPEN";
    o["confirmedAt"] = c.app.nowIso();
    settleOrder(o);
    c.replyDoc = c.app.putDoc(ORDERS, c.shopId, std::move(o));
    return json();
  }, {true, "purchases.write"});

  app.route("POST", "/purchase-orders/{id}/cancel", [](Ctx& c) {
    needBookWriter(c);
    auto o = orderOr404(c, c.params[0]);
    auto status = textOr(o, "status");
    // Checked before the status so that a partly or fully billed order answers ORDER_BILLED, which
    // tells the user more than ORDER_NOT_OPEN. An order cancelled earlier has no bills and is
    // stopped by the next check.
    if (billsBooked(o))
      throw ApiFail{409, "A bill is booked against this order, so it cannot be cancelled.", "ORDER_BILLED", {{"status", status}}};
    if (status != "OPEN" && status != "DRAFT")
      throw ApiFail{409, "Only an open order can be cancelled; this one is " + status + ".", "ORDER_NOT_OPEN", {{"status", status}}};
    auto reason = trimmed(optString(c.body, "reason", 2000).value_or(""));
    if (reason.empty()) throw ApiFail{400, "Say why the order is cancelled", "FIELD_REQUIRED", {{"field", "reason"}}};
    if (reason.size() > 300) throw ApiFail{400, "A reason of at most 300 characters.", "FIELD_TOO_LONG", {{"field", "reason"}}};
    o["status"] = "CANCELLED";
    o["cancelReason"] = reason;
    o["cancelledAt"] = c.app.nowIso();
    o["cancelledBy"] = c.userId;
    c.replyDoc = c.app.putDoc(ORDERS, c.shopId, std::move(o));
    return json();
  }, {true, "purchases.write"});
}

}  // namespace dc
