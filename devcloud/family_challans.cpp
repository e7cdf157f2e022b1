// Delivery challans: goods that leave the shop before, or without, a bill. A draft is made and
// changed freely; dispatch numbers it and takes its goods out of stock; what comes back is put back
// (never more than was sent); cancelling a dispatched challan puts back what is still out; what was
// not returned becomes one DRAFT invoice, once, without moving stock again.
#include <algorithm>
#include <set>

#include "billing.h"
#include "sales_docs.h"
#include "server.h"

namespace dc {

namespace {

// takeHeader refuses a reason that is not in this set, so a new reason must be added here first,
// and to RETURNING as well if its goods may come back.
const std::set<std::string> REASONS = {"JOB_WORK", "SUPPLY_ON_APPROVAL", "LINE_SALE", "EXHIBITION",
                                       "OWN_USE", "OTHER", "VEHICLE_DELIVERY"};
// Goods sent for these reasons are expected back.
const std::set<std::string> RETURNING = {"JOB_WORK", "SUPPLY_ON_APPROVAL", "EXHIBITION"};
const std::set<std::string> STATUSES = {"DRAFT", "DISPATCHED", "CANCELLED"};
// The refusal text in linesFrom spells out 200 by hand, so change both together.
constexpr size_t MAX_LINES = 200;
// Names the counter that dispatch advances for each fiscal year, and is also passed to the
// number's format.
constexpr const char* SERIES = "DC";
constexpr const char* NUMBER_FORMAT = "{SERIES}/{FY}/{N:4}";

// The words printed on a challan for a reason, where the shop's trade has its own.
std::string declarationFor(const std::string& trade, const std::string& reason) {
  // Both the trade and the reason must match. Any other pair gives an empty string, which
  // takeHeader stores as null.
  if (trade == "garments" && reason == "JOB_WORK")
    return "Goods given to the karigar for job work. Not a sale. To be returned after the work is done.";
  if (trade == "contractor" && reason == "OWN_USE") return "Material sent to the project site. Not a sale.";
  if (trade == "contractor" && reason == "JOB_WORK")
    return "Material given to a sub-contractor for work. Not a sale. Returnable, or accounted for, after the work is done.";
  return "";
}

// Ends in a 400 that names the field. Because it never returns, callers may use a checked value
// straight after it, as linesFrom does with *q.
[[noreturn]] void bad(const char* field, const std::string& text) {
  throw ApiFail{400, text, "FIELD_VALUE", {{"field", field}}};
}

// Accepts ASCII digits only and refuses empty text, so callers with an optional field test for
// emptiness themselves.
bool digitsOnly(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char ch) { return ch >= '0' && ch <= '9'; });
}

// A day field: absent, null (cleared) or YYYY-MM-DD.
json dayField(const json& body, const char* f) {
  // Absent, null and empty text all come back as JSON null; takeHeader turns that into today for
  // challanDate and stores it as a cleared date for the others.
  if (!body.contains(f) || body[f].is_null()) return nullptr;
  auto s = optString(body, f, 10).value_or("");
  if (s.empty()) return nullptr;
  // The text must have ten characters and come back unchanged from istDayOf, so a date with extra
  // text or another layout is refused.
  if (s.size() != 10 || istDayOf(s) != s) bad(f, std::string(f) + " must be a date YYYY-MM-DD");
  return s;
}

// Quantities are stored as text and reckoned in thousandths of a unit, so "3" counts as 3000. A
// missing, non-text or unreadable quantity counts as 0.
int64_t millisOf(const json& line, const char* f) {
  auto q = line.contains(f) && line[f].is_string() ? bill::parseQtyMillis(line[f].get<std::string>()) : std::nullopt;
  return q.value_or(0);
}

// What is still out of a line: what was sent less what came back.
int64_t leftOf(const json& line) { return millisOf(line, "quantity") - millisOf(line, "returnedQuantity"); }

// Builds the whole list anew, with fresh line ids and nothing returned. A change that sends lines
// therefore replaces the old ones, which is possible only while the challan is a draft and no
// stock has moved.
json linesFrom(Ctx& c, const json& body) {
  if (!body.contains("lines") || !body["lines"].is_array()) throw ApiFail{400, "lines must be a list", "FIELD_TYPE", {{"field", "lines"}}};
  const json& in = body["lines"];
  if (in.empty() || in.size() > MAX_LINES) bad("lines", "A challan carries 1 to 200 lines.");
  json out = json::array();
  for (auto& l : in) {
    if (!l.is_object()) throw ApiFail{400, "Each line must be an object", "FIELD_TYPE", {{"field", "lines"}}};
    auto pid = needString(l, "productId", 100);
    auto product = c.app.shopDocRef("products", c.shopId, pid);
    if (!product) throw ApiFail{422, "This item is not in the shop.", "NOT_FOUND", {{"field", "lines.productId"}, {"productId", pid}}};
    auto qtyText = trimmed(needString(l, "quantity", 20));
    auto q = bill::parseQtyMillis(qtyText);
    if (!q || *q <= 0) bad("lines.quantity", "A quantity must be above 0.");
    auto desc = trimmed(optString(l, "description", 200).value_or(""));
    // The name, HSN code and unit are copied from the product, so the challan keeps them if the
    // product is edited later. A description typed on the line wins over the product's name.
    json line = {{"id", newId("dl_")}, {"productId", pid}, {"sourceName", desc.empty() ? product->value("name", pid) : desc},
                 {"hsnCode", product->value("hsnCode", json())}, {"quantity", bill::qtyText(*q)},
                 {"unit", product->value("unit", json())}, {"batchId", nullptr}, {"batchNo", nullptr},
                 {"serialNumbers", json::array()}, {"returnedQuantity", "0"}};
    if (auto bid = optString(l, "batchId", 100); bid && !bid->empty()) {
      auto b = c.app.shopDocRef("batches", c.shopId, *bid);
      // The batch must belong to this very item, because moveLine later changes the item's stock
      // and the batch's stock by the same amount.
      if (!b || b->value("productId", "") != pid) throw ApiFail{422, "That batch is not of this item.", "NOT_FOUND", {{"field", "lines.batchId"}}};
      line["batchId"] = *bid;
      line["batchNo"] = b->value("batchNo", json());
    }
    if (l.contains("serialNumbers") && !l["serialNumbers"].is_null()) {
      if (!l["serialNumbers"].is_array()) throw ApiFail{400, "serialNumbers must be a list", "FIELD_TYPE", {{"field", "lines.serialNumbers"}}};
      for (auto& s : l["serialNumbers"]) {
        // The 60 limit is measured on the text as sent, before its outer spaces are trimmed off.
        if (!s.is_string() || trimmed(s.get<std::string>()).empty() || s.get<std::string>().size() > 60)
          bad("lines.serialNumbers", "A serial number is 1 to 60 characters.");
        line["serialNumbers"].push_back(trimmed(s.get<std::string>()));
      }
    }
    // With thousandths, a quantity of 3 is 3000 and needs exactly 3 serials; 2.5 is 2500, leaves a
    // remainder of 500 and is refused whatever serials are given.
    if (product->value("tracksSerials", false)) {
      // Each piece leaves under its own number: the count must be the whole quantity.
      if (*q % 1000 != 0 || static_cast<int64_t>(line["serialNumbers"].size()) != *q / 1000)
        throw ApiFail{422, "Give one serial number for each piece.", "SERIAL_COUNT", {{"field", "lines.serialNumbers"}, {"productId", pid}}};
    }
    out.push_back(line);
  }
  return out;
}

// The header fields a create or a change may carry; on a change only those present are touched.
void takeHeader(Ctx& c, const json& b, json& ch, bool creating) {
  // On a create the customer is required, since needString runs even when the field is absent. All
  // changes here go to the caller's copy, so a refusal further down leaves the stored challan as
  // it was.
  if (creating || b.contains("contactId")) {
    auto cid = needString(b, "contactId", 100);
    auto contact = c.app.shopDocRef("contacts", c.shopId, cid);
    if (!contact) throw ApiFail{422, "This customer is not in the shop.", "CONTACT_UNKNOWN", {{"field", "contactId"}, {"id", cid}}};
    ch["contactId"] = cid;
    // The name and GSTIN are copied as they stand now, and are taken afresh only when a change
    // sends contactId again.
    ch["buyerSnapshot"] = {{"displayName", contact->value("displayName", json())}, {"gstin", contact->value("gstin", json())}};
  }
  if (creating || b.contains("reason")) {
    // A create without a reason counts as goods on approval. On a change the field is looked at
    // only if sent, and must then be a valid reason.
    auto r = creating && !b.contains("reason") ? std::string("SUPPLY_ON_APPROVAL") : needString(b, "reason", 40);
    if (!REASONS.count(r)) bad("reason", "reason must be one of the challan reasons");
    ch["reason"] = r;
  }
  // Dispatch reads this date as text to find the fiscal year, so it is never left null: a cleared
  // date becomes today.
  if (b.contains("challanDate") || creating) {
    auto d = dayField(b, "challanDate");
    ch["challanDate"] = d.is_null() ? json(c.app.todayIst()) : d;
  }
  // A field name with its greatest length, used for the header texts and again for the parts of
  // the address.
  struct Text { const char* f; size_t cap; };
  // A field sent as blank text is cleared to null, while one that is absent from a change keeps
  // its stored value.
  for (auto [f, cap] : {Text{"vehicleNumber", 20}, Text{"transporterName", 100}, Text{"lrNumber", 30}, Text{"ewayBillNumber", 12},
                        Text{"poNumber", 40}, Text{"notes", 2000}, Text{"contractProjectId", 100}}) {
    if (!creating && !b.contains(f)) continue;
    auto v = trimmed(optString(b, f, cap).value_or(""));
    if (std::string(f) == "vehicleNumber") std::transform(v.begin(), v.end(), v.begin(), [](unsigned char ch) { return std::toupper(ch); });
    // The cap above only stops numbers longer than 12, so the exact length is checked here. Blank
    // is allowed, as the number is optional.
    if (std::string(f) == "ewayBillNumber" && !v.empty() && !(v.size() == 12 && digitsOnly(v))) bad(f, "An e-way bill number has 12 digits.");
    ch[f] = v.empty() ? json(nullptr) : json(v);
  }
  for (auto f : {"poDate", "deliveryDate"})
    if (creating || b.contains(f)) ch[f] = dayField(b, f);
  // The address is replaced as a whole and never merged: parts left out of a new shipTo become
  // null, and a null shipTo removes the address.
  if (creating || b.contains("shipTo")) {
    json ship = nullptr;
    if (b.contains("shipTo") && !b["shipTo"].is_null()) {
      const json& s = b["shipTo"];
      if (!s.is_object()) throw ApiFail{400, "shipTo must be an object", "FIELD_TYPE", {{"field", "shipTo"}}};
      ship = json::object();
      for (auto [f, cap] : {Text{"name", 100}, Text{"line1", 200}, Text{"line2", 200}, Text{"city", 100}, Text{"state", 60},
                            Text{"stateCode", 2}, Text{"pincode", 6}}) {
        auto v = trimmed(optString(s, f, cap).value_or(""));
        ship[f] = v.empty() ? json(nullptr) : json(v);
      }
      if (ship["line1"].is_null() || ship["city"].is_null()) bad("shipTo", "A delivery address needs an address line and a city.");
      // The state code is required and must be digits, at most two by its cap. The PIN code below
      // may be left out.
      if (!ship["stateCode"].is_string() || !digitsOnly(ship["stateCode"])) bad("shipTo.stateCode", "A delivery address needs its state.");
      if (ship["pincode"].is_string() && !digitsOnly(ship["pincode"])) bad("shipTo.pincode", "A PIN code is up to 6 digits.");
    }
    ch["shipTo"] = ship;
  }
  if (creating || b.contains("tradeFields")) {
    // The trade fields are checked before they are stored; a create without them stores null.
    checkTradeFields(b);
    ch["tradeFields"] = b.value("tradeFields", json());
  }
  if (creating || b.contains("lines")) ch["lines"] = linesFrom(c, b);
  // The declaration is worked out again on each create or change, after the reason is set, so it
  // follows both a new reason and the shop's present trade.
  auto biz = c.app.docRef("businesses", c.shopId);
  auto decl = declarationFor(biz ? biz->value("industryType", "") : "", ch.value("reason", ""));
  ch["declaration"] = decl.empty() ? json(nullptr) : json(decl);
}

// Returns a copy, so a route that changes the challan must store it with putDoc for the change to
// last.
json challanOr404(Ctx& c, const std::string& id) {
  auto ch = c.app.getShopDoc("challans", c.shopId, id);
  if (!ch) throw ApiFail{404, "This challan is not in the shop.", "NOT_FOUND"};
  return *ch;
}

// The invoice field starts as null and becomes an object only on conversion, so its type alone
// tells whether the challan is billed.
bool converted(const json& ch) { return ch.contains("invoice") && ch["invoice"].is_object(); }

// The challan as replies show it: the bill it became with that bill's number and state as they are now.
json shown(App& app, const std::string& shop, json ch) {
  // The challan was passed by value, so the invoice number and status filled in here appear in the
  // reply only. If the invoice is not found, the link keeps just what was stored.
  if (converted(ch)) {
    if (auto inv = app.shopDocRef("invoices", shop, ch["invoice"].value("id", ""))) {
      ch["invoice"]["invoiceNumber"] = inv->value("invoiceNumber", json());
      ch["invoice"]["status"] = inv->value("status", json());
    }
  }
  ch.erase("tenantId");
  return ch;
}

// Goods of a line going out (sign -1) or coming back (+1): the item's stock, its batch, its serials.
void moveLine(Ctx& c, const json& ch, const json& line, int64_t millis, int sign) {
  // A line with nothing to move is skipped entirely, with no stock write and no log entry.
  // Cancelling relies on this for lines that are already fully back.
  if (millis <= 0) return;
  auto pid = line["productId"].get<std::string>();
  // There is one stock row per item, found by an id made from the product's id. An item without a
  // row starts from 0.
  auto id = "inv_" + pid;
  auto row = c.app.getShopDoc("inventory", c.shopId, id);
  json inv = row ? *row : json{{"id", id}, {"productId", pid}, {"onHandMillis", 0}, {"reorderLevel", nullptr}};
  // The item's own stock may go below zero: sending 5000 with 2000 on hand leaves -3000. Only the
  // batch check below refuses a shortage.
  int64_t on = inv.value("onHandMillis", int64_t(0)) + sign * millis;
  inv["onHandMillis"] = on;
  // The text is made from the amount without its sign and the minus is put in front, so -3000
  // becomes "-" followed by the text for 3000.
  inv["quantityOnHand"] = on == 0 ? std::string("0") : (on < 0 ? "-" : "") + bill::qtyText(on < 0 ? -on : on);
  c.app.putDoc("inventory", c.shopId, inv);
  if (line["batchId"].is_string()) {
    if (auto b = c.app.getShopDoc("batches", c.shopId, line["batchId"].get<std::string>())) {
      int64_t have = bill::parseQtyMillis(b->value("quantityInStock", "0")).value_or(0) + sign * millis;
      // Sending exactly what the batch holds passes and leaves 0. With 4000 held and 5000 sent the
      // result is -1000, and the dispatch is refused.
      if (have < 0) throw ApiFail{422, "Batch " + b->value("batchNo", "") + " holds less than this challan sends.", "STOCK_SHORT",
                                  {{"productId", pid}, {"batchId", line["batchId"]}}};
      (*b)["quantityInStock"] = bill::qtyText(have);
      c.app.putDoc("batches", c.shopId, *b);
    }
  }
  // The log entry carries the challan's number and godown, so dispatch must set both on the
  // challan before it calls moveLine.
  auto number = ch.value("challanNumber", json()).is_string() ? ch["challanNumber"].get<std::string>() : "";
  auto godown = ch.value("godownId", json()).is_string() ? ch["godownId"].get<std::string>() : "";
  // The log gets the signed change and the item's balance after it, not the batch's.
  logStockMove(c.app, c.shopId, pid, sign < 0 ? "CHALLAN_OUT" : "CHALLAN_IN", sign * millis, on, number, godown);
}

// Passes when the status is the wanted one; otherwise the error depends on the status found, so
// the caller learns what stands in the way.
void needState(const json& ch, const char* want) {
  auto st = ch.value("status", "");
  if (st == want) return;
  if (st == "CANCELLED") throw ApiFail{409, "This challan is cancelled.", "CHALLAN_CANCELLED"};
  if (st == "DRAFT") throw ApiFail{409, "This challan is still a draft: dispatch it first.", "CHALLAN_NOT_DISPATCHED"};
  throw ApiFail{409, "This challan is dispatched — the goods left under its number.", "CHALLAN_NOT_DRAFT"};
}

void needNotConverted(const json& ch) {
  if (converted(ch))
    throw ApiFail{409, "This challan is already billed.", "CHALLAN_CONVERTED", {{"invoiceId", ch["invoice"]["id"]}}};
}

bool allBack(const json& ch) {
  // One line with goods still out is enough to answer no.
  for (auto& l : ch["lines"]) if (leftOf(l) > 0) return false;
  return true;
}

}  // namespace

void registerChallans(App& app) {
  app.route("GET", "/delivery-challans", [](Ctx& c) {
    App::ListQuery q{"challans", c.shopId};
    q.newestFirst = true;
    if (auto st = c.query("status"); !st.empty()) {
      // An unknown status is refused with a 400 instead of giving an empty list.
      if (!STATUSES.count(st)) throw ApiFail{400, "status must be DRAFT, DISPATCHED or CANCELLED", "QUERY_VALUE", {{"field", "status"}}};
      q.where.push_back({"status=?", {st}});
    }
    return listReply(c, q, 20, 100, [&](const json& r) { return shown(c.app, c.shopId, r); });
  }, {true, "billing.read"});

  app.route("GET", "/delivery-challans/{id}", [](Ctx& c) {
    return shown(c.app, c.shopId, challanOr404(c, c.params[0]));
  }, {true, "billing.read"});

  app.route("POST", "/delivery-challans", [](Ctx& c) {
    // A draft has no number and has moved no stock. The fields that later steps fill are present
    // as null from the start.
    json ch = {{"id", newId("dc_")}, {"status", "DRAFT"}, {"challanNumber", nullptr}, {"createdAt", c.app.nowIso()},
               {"createdBy", c.userId}, {"dispatchedAt", nullptr}, {"receivedBackAt", nullptr}, {"receivedBackNote", nullptr},
               {"cancelReason", nullptr}, {"invoice", nullptr}, {"godownId", nullptr}};
    takeHeader(c, c.body, ch, true);
    c.app.putDoc("challans", c.shopId, ch);
    c.status = 201;
    return shown(c.app, c.shopId, ch);
  }, {true, "invoice.create"});

  app.route("PATCH", "/delivery-challans/{id}", [](Ctx& c) {
    auto ch = challanOr404(c, c.params[0]);
    // Once dispatched, the lines are the record of what was taken out of stock, and returns and
    // cancelling reckon from them, so only a draft may be edited.
    needState(ch, "DRAFT");
    takeHeader(c, c.body, ch, false);
    c.app.putDoc("challans", c.shopId, ch);
    return shown(c.app, c.shopId, ch);
  }, {true, "invoice.create"});

  app.route("POST", "/delivery-challans/{id}/dispatch", [](Ctx& c) {
    auto ch = challanOr404(c, c.params[0]);
    needState(ch, "DRAFT");
    // The godown is optional. It is kept on the challan and passed to the stock log, while the
    // item's stock stays a single figure for the shop.
    if (auto g = optString(c.body, "godownId", 100)) {
      if (!c.app.shopDocRef("godowns", c.shopId, *g)) throw ApiFail{422, "That godown is not in the shop.", "GODOWN_UNKNOWN", {{"field", "godownId"}}};
      ch["godownId"] = *g;
    }
    // The year comes from the challan's own date and not from today, so a challan dated in the
    // previous fiscal year takes the next number of that year's counter.
    auto fy = bill::fiscalYearOf(ch["challanDate"].get<std::string>());
    // Numbers are taken only at dispatch, so an abandoned draft uses none up. If the last number
    // used was 7, this challan gets 8 and 8 is stored as the new last.
    auto seq = lastSequence(c.app, c.shopId, SERIES, fy) + 1;
    setLastSequence(c.app, c.shopId, SERIES, fy, seq);
    ch["challanNumber"] = bill::renderNumber(NUMBER_FORMAT, fy, seq, SERIES);
    ch["status"] = "DISPATCHED";
    ch["dispatchedAt"] = c.app.nowIso();
    for (auto& l : ch["lines"]) {
      moveLine(c, ch, l, millisOf(l, "quantity"), -1);
      // The last argument is false when serials leave with the goods and true when they come back
      // into stock.
      keepSerials(c.app, c.shopId, l["productId"].get<std::string>(), l["serialNumbers"], false);
    }
    c.app.putDoc("challans", c.shopId, ch);
    return shown(c.app, c.shopId, ch);
  }, {true, "invoice.create"});

  // Cancelling a dispatched challan puts back what is still out; a billed one stays as it is.
  app.route("POST", "/delivery-challans/{id}/cancel", [](Ctx& c) {
    auto ch = challanOr404(c, c.params[0]);
    auto reason = trimmed(optString(c.body, "reason", 240).value_or(""));
    // The reason must have at least three characters once outer spaces are gone, and it is checked
    // before the challan's state.
    if (reason.size() < 3) throw ApiFail{400, "Say why the challan is cancelled.", "REASON_REQUIRED", {{"field", "reason"}}};
    if (ch["status"] == "CANCELLED") throw ApiFail{409, "This challan is already cancelled.", "CHALLAN_CANCELLED"};
    needNotConverted(ch);
    // A draft never took goods out, so cancelling one only changes its status and must not add
    // stock.
    if (ch["status"] == "DISPATCHED")
      for (auto& l : ch["lines"]) {
        // Serials go back only if no part of the line returned earlier, because a part return does
        // not record which pieces came. With 10 sent and 4 back, 6 return to stock and the line's
        // serials are not touched.
        bool whole = millisOf(l, "returnedQuantity") == 0;
        moveLine(c, ch, l, leftOf(l), +1);
        if (whole) keepSerials(c.app, c.shopId, l["productId"].get<std::string>(), l["serialNumbers"], true);
      }
    // The returned quantities stay as they were, so leftOf may still show goods out. This status
    // is what prevents the same goods being put back twice.
    ch["status"] = "CANCELLED";
    ch["cancelReason"] = reason;
    ch["cancelledAt"] = c.app.nowIso();
    c.app.putDoc("challans", c.shopId, ch);
    return shown(c.app, c.shopId, ch);
  }, {true, "invoice.create"});

  // Goods that came back: all that is still out, or the quantities given per line (never more
  // than is still out). It may be told more than once until everything is back.
  app.route("POST", "/delivery-challans/{id}/receive-back", [](Ctx& c) {
    auto ch = challanOr404(c, c.params[0]);
    needState(ch, "DISPATCHED");
    needNotConverted(ch);
    // Only the reasons in RETURNING pass. Goods sent for another reason go back into stock by
    // cancelling the challan.
    if (!RETURNING.count(ch.value("reason", "")))
      throw ApiFail{409, "Goods sent for this reason are not expected back.", "CHALLAN_NOT_RETURNABLE"};
    if (allBack(ch)) throw ApiFail{409, "Everything on this challan is already back.", "CHALLAN_RECEIVED_BACK"};
    auto note = trimmed(optString(c.body, "note", 240).value_or(""));
    // Collects thousandths per line id. Entries naming the same line are added up first, so 3 and
    // 4 for one line are checked as 7 against what is still out.
    std::map<std::string, int64_t> back;
    if (c.body.contains("lines") && !c.body["lines"].is_null()) {
      if (!c.body["lines"].is_array() || c.body["lines"].empty()) throw ApiFail{400, "lines must be a list", "FIELD_TYPE", {{"field", "lines"}}};
      for (auto& p : c.body["lines"]) {
        if (!p.is_object()) throw ApiFail{400, "Each line must be an object", "FIELD_TYPE", {{"field", "lines"}}};
        auto id = needString(p, "id", 100);
        auto q = bill::parseQtyMillis(trimmed(needString(p, "quantity", 20)));
        if (!q || *q <= 0) bad("lines.quantity", "A quantity must be above 0.");
        back[id] += *q;
      }
      // Every line is checked before any stock moves, so one unknown line or too large a return
      // refuses the whole request.
      for (auto& [id, q] : back) {
        auto it = std::find_if(ch["lines"].begin(), ch["lines"].end(), [&](const json& l) { return l["id"] == id; });
        if (it == ch["lines"].end()) throw ApiFail{422, "That line is not on this challan.", "LINE_UNKNOWN", {{"lineId", id}}};
        if (q > leftOf(*it))
          throw ApiFail{422, "More cannot come back than is still out: " + bill::qtyText(leftOf(*it)) + " of " + it->value("sourceName", "") + ".",
                        "RETURN_TOO_MANY", {{"lineId", id}, {"left", bill::qtyText(leftOf(*it))}}};
      }
    } else {
      // With lines absent or null, everything still out comes back. An empty list is refused above
      // and does not mean all.
      for (auto& l : ch["lines"]) if (leftOf(l) > 0) back[l["id"].get<std::string>()] = leftOf(l);
    }
    for (auto& l : ch["lines"]) {
      auto it = back.find(l["id"].get<std::string>());
      if (it == back.end()) continue;
      // Must be read before returnedQuantity is raised below, or it would always be false and no
      // serials would come back.
      bool wasWhole = millisOf(l, "returnedQuantity") == 0;
      moveLine(c, ch, l, it->second, +1);
      l["returnedQuantity"] = bill::qtyText(millisOf(l, "returnedQuantity") + it->second);
      // Serials return only when the whole line comes back in one go: all 5 of 5 does it, while 2
      // and later 3 does not, as the request gives quantities and no serials.
      if (wasWhole && leftOf(l) == 0) keepSerials(c.app, c.shopId, l["productId"].get<std::string>(), l["serialNumbers"], true);
    }
    // The time and the note are those of the latest return; each new one overwrites the last, and
    // a return without a note clears it.
    ch["receivedBackAt"] = c.app.nowIso();
    ch["receivedBackNote"] = note.empty() ? json(nullptr) : json(note);
    ch["fullyReceivedBack"] = allBack(ch);
    c.app.putDoc("challans", c.shopId, ch);
    return shown(c.app, c.shopId, ch);
  }, {true, "invoice.create"});

  // What is still out becomes one DRAFT invoice at today's prices; the stock already left.
  app.route("POST", "/delivery-challans/{id}/convert-to-invoice", [](Ctx& c) {
    auto ch = challanOr404(c, c.params[0]);
    // Checked before the status so that a second conversion is told which invoice the challan
    // already became.
    needNotConverted(ch);
    needState(ch, "DISPATCHED");
    json lines = json::array();
    for (auto& l : ch["lines"]) {
      auto left = leftOf(l);
      // A line that is fully back is left off the bill; one with 10 sent and 4 back is billed for
      // 6.
      if (left <= 0) continue;
      json line = {{"productId", l["productId"]}, {"quantity", bill::qtyText(left)}};
      if (l["sourceName"].is_string()) line["description"] = l["sourceName"];
      if (l["batchId"].is_string()) line["batchId"] = l["batchId"];
      // Serials are passed on only if nothing came back, since after a part return the list would
      // be longer than the quantity billed.
      if (!l["serialNumbers"].empty() && millisOf(l, "returnedQuantity") == 0) line["serialNumbers"] = l["serialNumbers"];
      lines.push_back(line);
    }
    if (lines.empty()) throw ApiFail{409, "Everything on this challan came back: there is nothing to bill.", "NOTHING_TO_BILL"};
    json extras = json::object();
    // Only fields that were filled in are carried over to the invoice; the null ones are left out.
    for (auto f : {"poNumber", "vehicleNumber", "transporterName", "ewayBillNumber"})
      if (ch[f].is_string()) extras[f] = ch[f];
    auto invoiceId = makeDraftInvoiceFrom(c, ch["contactId"].get<std::string>(), lines, extras);
    // The goods left on the challan: the bill must not take them out of stock again when issued.
    auto inv = c.app.getShopDoc("invoices", c.shopId, invoiceId);
    (*inv)["stockMovedBy"] = {{"kind", "challan"}, {"id", ch["id"]}, {"number", ch["challanNumber"]}};
    c.app.putDoc("invoices", c.shopId, *inv);
    // This link makes converted() true, which closes the challan to cancelling, returns and a
    // second bill. Only the id is stored, as shown() looks up the number and status each time.
    ch["invoice"] = {{"id", invoiceId}};
    ch["convertedAt"] = c.app.nowIso();
    c.app.putDoc("challans", c.shopId, ch);
    c.status = 201;
    return json{{"invoiceId", invoiceId}};
  }, {true, "invoice.create"});
}

}  // namespace dc
