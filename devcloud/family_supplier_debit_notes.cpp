// Supplier debit notes: goods sent back to a supplier against the bill they came on, one draft note
// per returned line. A draft is priced from the bill line (its share of the line's taxable value
// and GST, the last of a line taking exactly what is left) and holds its quantity: no line goes
// back past what it billed, net of the other notes on it. Issuing numbers the note, takes the goods
// out of stock (batch and serials too), lowers what the bill owes by the note's total (below zero
// the supplier owes the shop) and posts the return; only a draft is issued or cancelled.
#include <algorithm>
#include <set>

#include "billing.h"
#include "purchases.h"
#include "sales_docs.h"
#include "server.h"

namespace dc {

namespace {

const char* const NOTES = "debitNotes";
const char* const BILLS = "purchaseBills";
const char* const SERIES_KEY = "supplier-debit-note";
const char* const NUMBER_FORMAT = "PDN/{FY}/{N:4}";
// ISSUED and CANCELLED have no entry of their own, so nothing leads out of them: a second issue,
// or a cancel after issue, is refused with NOTE_STATUS.
const StatusMoves MOVES = {{"DRAFT", {"ISSUED", "CANCELLED"}}};

// Quantities are kept in documents as text and counted here in thousandths, so "2" becomes 2000. A
// field that is absent or does not parse counts as 0 instead of throwing.
int64_t millisOf(const json& o, const char* f) { return bill::parseQtyMillis(textOr(o, f, "0")).value_or(0); }

// Gives the caller its own copy to edit; a change lasts once the caller puts the document back.
// The lookup goes by the caller's shop, so another shop's note id is a 404 too.
json noteOr404(Ctx& c, const std::string& id) {
  auto n = c.app.getShopDoc(NOTES, c.shopId, id);
  if (!n) throw ApiFail{404, "Debit note not found", "NOT_FOUND", {{"id", id}}};
  return *n;
}

// The notes on one bill line that still count: drafts and issued ones.
std::vector<json> notesOnLine(Ctx& c, const std::string& billId, const std::string& lineId) {
  std::vector<json> out;
  // Cancelled notes are left out here, which is what frees their quantity and serials for a new
  // note. The query narrows to the bill; the line is matched below on the documents themselves.
  auto st = c.app.db().prepare("SELECT id FROM listing WHERE shop=? AND kind='debitNotes' AND parent=? AND status<>'CANCELLED'");
  st.bindAll({c.shopId, billId});
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.text(0));
  for (auto& id : ids)
    if (auto n = c.app.shopDocRef(NOTES, c.shopId, id); n && textOr(*n, "purchaseBillLineId") == lineId) out.push_back(*n);
  return out;
}

// An unknown bill is a 422 here, not a 404, because the id comes from a field of the body and the
// reply names that field. A withdrawn bill stops at needBillStanding with a 409.
json billOfBody(Ctx& c, const json& body) {
  auto id = trimmed(optString(body, "originalPurchaseBillId", 100).value_or(""));
  if (id.empty()) throw ApiFail{400, "Pick the purchase bill the goods came on", "FIELD_REQUIRED", {{"field", "originalPurchaseBillId"}}};
  auto b = c.app.getShopDoc(BILLS, c.shopId, id);
  if (!b) throw ApiFail{422, "That purchase bill is not in the shop.", "BILL_UNKNOWN", {{"field", "originalPurchaseBillId"}, {"id", id}}};
  needBillStanding(*b);
  return *b;
}

// The serials going back: one a whole piece, each one the bill took in, still in stock and on no other note.
json serialsGoingBack(Ctx& c, const json& body, const json& line, int64_t stockMillis, const std::vector<json>& others) {
  json sent = body.value("serialNumbers", json::array());
  if (!sent.is_array()) throw ApiFail{400, "serialNumbers must be a list", "FIELD_TYPE", {{"field", "serialNumbers"}}};
  // For a line without a product, or an item that does not track serials, the answer is an empty
  // list, even when the body named some.
  auto item = line["productId"].is_string() ? c.app.shopDocRef("products", c.shopId, line["productId"].get<std::string>()) : nullptr;
  if (!item || !item->value("tracksSerials", false)) return json::array();
  // stockMillis is in the item's own unit, so 2000 asks for two serials. 1500 would divide down to
  // one piece, which is why the remainder is tested as well.
  size_t pieces = static_cast<size_t>(stockMillis / 1000);
  if (stockMillis % 1000 != 0 || sent.size() != pieces)
    throw ApiFail{422, "Name the serial number of each piece going back: " + std::to_string(pieces) + " for this quantity.", "SERIALS_NEEDED",
                  {{"pieces", pieces}, {"given", sent.size()}}};
  // Starts with the serials on the line's other standing notes and grows with each one accepted
  // below, so naming the same serial twice in one request fails on the second.
  std::set<std::string> taken;
  for (auto& n : others)
    for (auto& s : n.value("serialNumbers", json::array())) taken.insert(s.get<std::string>());
  const json billed = line.value("serials", json::array());
  for (auto& s : sent) {
    // The is_string test has to come first: get<std::string>() throws on another JSON type, and &&
    // stops before it.
    bool known = s.is_string() && std::find(billed.begin(), billed.end(), s) != billed.end() && !taken.count(s.get<std::string>());
    // Stock status can take known away but not give it: once false, no later serial document sets
    // it back.
    for (auto& u : c.app.listDocs("serials", c.shopId))
      if (known && textOr(u, "productId") == line["productId"] && u["serialNo"] == s) known = textOr(u, "status") == "IN_STOCK";
    if (!known)
      throw ApiFail{422, "Serial " + (s.is_string() ? s.get<std::string>() : std::string("?")) + " did not come on this bill line, or has gone out already.",
                    "SERIAL_UNKNOWN", {{"serial", s}}};
    taken.insert(s.get<std::string>());
  }
  return sent;
}

// Checks the request and builds the note without storing it, so a refusal leaves nothing behind.
// The cheap checks on bill, line and fields come before the sums over other notes and the serials.
json draftOfBody(Ctx& c, const json& body) {
  auto b = billOfBody(c, body);
  auto lineId = trimmed(optString(body, "purchaseBillLineId", 100).value_or(""));
  // Points into b, so b must stay alive with its lines unchanged until the note is built.
  const json* line = nullptr;
  for (auto& l : b["lines"])
    if (textOr(l, "id") == lineId) line = &l;
  if (!line) throw ApiFail{422, "That line is not on the bill.", "LINE_UNKNOWN", {{"field", "purchaseBillLineId"}, {"id", lineId}}};
  // One product line anywhere on the bill is enough to require receipt, even if the line going
  // back has no product. A bill with no product lines passes without it.
  bool items = std::any_of(b["lines"].begin(), b["lines"].end(), [](const json& l) { return l["productId"].is_string(); });
  if (items && !b["receivedAt"].is_string())
    throw ApiFail{409, "Take this bill's goods into stock first: a return goes out of what came in.", "BILL_NOT_RECEIVED", {{"stage", b["stage"]}}};
  auto qtyText = trimmed(optString(body, "quantity", 20).value_or(""));
  auto qty = bill::parseQtyMillis(qtyText);
  if (!qty || *qty <= 0)
    throw ApiFail{400, "The quantity going back is above 0, with up to 3 decimals", "FIELD_VALUE", {{"field", "quantity"}}};
  auto reason = trimmed(optString(body, "reason", 2000).value_or(""));
  // Measured after trimming, so " ab " counts as two and is refused.
  if (reason.size() < 3) throw ApiFail{400, "Say why it is going back, in at least 3 characters.", "FIELD_REQUIRED", {{"field", "reason"}}};
  if (reason.size() > 300) throw ApiFail{400, "A reason of at most 300 characters.", "FIELD_TOO_LONG", {{"field", "reason"}}};
  std::string day = c.app.todayIst();
  if (body.contains("debitNoteDate") && !body["debitNoteDate"].is_null()) {
    auto d = dayField(body, "debitNoteDate");
    if (!d) throw ApiFail{400, "debitNoteDate must be a date YYYY-MM-DD", "FIELD_VALUE", {{"field", "debitNoteDate"}}};
    day = *d;
  }
  // Both are YYYY-MM-DD text, which sorts in date order: "2026-07-01" is less than "2026-07-16".
  // The check covers the default of today as well.
  if (day < textOr(b, "billDate"))
    throw ApiFail{400, "Goods cannot go back before the bill they came on.", "FIELD_VALUE", {{"field", "debitNoteDate"}}};

  auto others = notesOnLine(c, b["id"], lineId);
  // These sums stay in the bill line's unit, the unit the notes' quantities are written in too.
  // With 10 billed and a draft of 4, left is 6000, so a request for 7 (7000) is refused.
  int64_t billed = millisOf(*line, "quantity"), gone = 0, goneTaxable = 0, goneGst = 0;
  for (auto& n : others) {
    gone += millisOf(n, "quantity");
    goneTaxable += intOr(n, "taxableAmountPaise");
    goneGst += intOr(n, "totalTaxPaise");
  }
  int64_t left = billed - gone;
  if (*qty > left)
    throw ApiFail{422, "Only " + bill::qtyText(std::max<int64_t>(left, 0)) + " of " + textOr(*line, "description") + " can go back on this bill.",
                  "RETURN_TOO_MUCH", {{"field", "quantity"}, {"leftQuantity", bill::qtyText(std::max<int64_t>(left, 0))}}};
  // Serials are counted per piece of stock, so the quantity is turned into the item's unit first,
  // unlike in the check above.
  auto serials = serialsGoingBack(c, body, *line, inItemUnit(*line, *qty), others);

  // The line's share; what is left of it goes whole with its last piece, so the notes add up to the line.
  bool last = *qty == left;
  // Three pieces for 9999 paise give 3333 to each of the first two notes, and the last gets 9999 -
  // 6666 = 3333. Last means the quantity uses up what is left, not that the note is the latest.
  // The division by billed is safe from zero because a quantity above 0 has already fitted within
  // what is left.
  int64_t taxable = last ? intOr(*line, "subtotalPaise") - goneTaxable : bill::divRound(intOr(*line, "subtotalPaise") * *qty, billed);
  // 500 paise over three pieces does not divide evenly; taking the earlier notes' GST off the
  // line's 500 puts the odd paise on the last note.
  int64_t gst = last ? intOr(*line, "gstPaise") - goneGst : bill::divRound(intOr(*line, "gstPaise") * *qty, billed);
  bool inter = textOr(b, "supplyType") == "INTER_STATE";
  // Splits the GST already settled instead of working out each head from a rate. Within one state,
  // 390 becomes 195 CGST and 195 SGST.
  auto heads = bill::splitTax(gst, !inter, intOr(*line, "utgstPaise") > 0);
  // Under reverse charge the supplier was not paid the GST, so it stays out of totalPaise and is
  // kept in reverseChargeGstPaise: 7800 with 390 GST totals 7800, otherwise 8190.
  bool rc = b.value("reverseCharge", false);
  json n = {{"id", newId("dn_")}, {"debitNoteNumber", nullptr}, {"status", "DRAFT"}, {"debitNoteDate", day}, {"reason", reason},
            {"vendorName", b["vendorName"]}, {"vendorGstin", b["vendorGstin"]}, {"contactId", b["contactId"]},
            {"originalPurchaseBillId", b["id"]}, {"purchaseBillNumber", b["billNumber"]}, {"purchaseBillLineId", lineId},
            {"lineNumber", (*line)["lineNumber"]}, {"productId", (*line)["productId"]}, {"description", (*line)["description"]},
            {"hsnCode", (*line)["hsnCode"]}, {"quantity", bill::qtyText(*qty)}, {"unit", (*line)["unit"]}, {"unitFactor", (*line)["unitFactor"]},
            {"unitCostPaise", (*line)["unitCostPaise"]}, {"gstRateBps", (*line)["gstRateBps"]}, {"taxableAmountPaise", taxable},
            {"totalTaxPaise", gst}, {"cgstPaise", heads.cgst}, {"sgstPaise", heads.sgst}, {"utgstPaise", heads.utgst}, {"igstPaise", heads.igst},
            {"itcReversedPaise", (*line).value("itcClaimable", false) ? gst : 0}, {"reverseChargeGstPaise", rc ? gst : 0},
            {"totalPaise", taxable + (rc ? 0 : gst)}, {"serialNumbers", serials}, {"createdBy", c.userId}};
  // A rate on the bill that is not the item's own is one for the CA to look at.
  auto item = (*line)["productId"].is_string() ? c.app.shopDocRef("products", c.shopId, (*line)["productId"].get<std::string>()) : nullptr;
  // A line without a product, or an item with no default rate, is not flagged.
  n["requiresReview"] = item && (*item).contains("defaultGstRateBps") && (*item)["defaultGstRateBps"] != (*line)["gstRateBps"];
  return n;
}

// The goods go back out of stock, with their batch and serials, as the bill took them in.
void stockOut(Ctx& c, const json& b, const json& line, const json& n) {
  if (!line["productId"].is_string()) return;
  auto pid = line["productId"].get<std::string>();
  // Stock, batches and the movement log all use this converted amount; the note itself keeps the
  // bill line's unit.
  int64_t millis = inItemUnit(line, millisOf(n, "quantity"));
  auto row = c.app.getShopDoc("inventory", c.shopId, "inv_" + pid);
  // With no inventory row, counting starts from zero and the return takes it below.
  json inv = row ? *row : json{{"id", "inv_" + pid}, {"productId", pid}, {"onHandMillis", 0}, {"reorderLevel", nullptr}};
  int64_t on = inv.value("onHandMillis", int64_t(0)) - millis;
  inv["onHandMillis"] = on;
  // The sign is written by hand around the positive amount, so -2000 reads "-2".
  inv["quantityOnHand"] = on < 0 ? "-" + bill::qtyText(-on) : bill::qtyText(on);
  c.app.putDoc("inventory", c.shopId, inv);
  if (line["batchNo"].is_string())
    for (auto& bt : c.app.listDocs("batches", c.shopId))
      if (textOr(bt, "productId") == pid && bt["batchNo"] == line["batchNo"]) {
        bt["quantityInStock"] = bill::qtyText(millisOf(bt, "quantityInStock") - millis);
        c.app.putDoc("batches", c.shopId, bt);
      }
  // Logs both the change and the balance after it. The text quotes the note's number, so the
  // number must be set before stockOut runs.
  logStockMove(c.app, c.shopId, pid, "PURCHASE_RETURN", -millis, on,
               "Debit note " + textOr(n, "debitNoteNumber") + " · " + textOr(b, "vendorName"), textOr(b, "godownId"));
  if (!n["serialNumbers"].empty()) keepSerials(c.app, c.shopId, pid, n["serialNumbers"], false);
}

// Does not check the note's status, so callers must do that first. It stores the sequence, stock
// and bill but only edits n, which the caller has to save.
void issue(Ctx& c, json& n) {
  // Read again because the bill may have been withdrawn since the draft was made; checking here
  // stops the issue before a number is used up.
  auto b = purchaseBillOr404(c, n["originalPurchaseBillId"]);
  needBillStanding(b);
  // The year comes from the note's own date, not the day of issue, and each year has its own
  // sequence.
  std::string fy = bill::fiscalYearOf(textOr(n, "debitNoteDate"));
  int64_t seq = lastSequence(c.app, c.shopId, SERIES_KEY, fy) + 1;
  setLastSequence(c.app, c.shopId, SERIES_KEY, fy, seq);
  n["debitNoteNumber"] = bill::renderNumber(NUMBER_FORMAT, fy, seq, "PDN");
  n["status"] = "ISSUED";
  n["issuedAt"] = c.app.nowIso();
  for (auto& l : b["lines"]) {
    if (l["id"] != n["purchaseBillLineId"]) continue;
    // Counts issued notes alone; what drafts hold is found through notesOnLine.
    l["returnedQuantity"] = bill::qtyText(millisOf(l, "returnedQuantity") + millisOf(n, "quantity"));
    stockOut(c, b, l, n);
  }
  // Must be raised before settlePurchaseBill reworks what is owed. A bill paid in full with a note
  // of 8190 ends at -8190 payable.
  b["debitNotesPaise"] = intOr(b, "debitNotesPaise") + intOr(n, "totalPaise");
  settlePurchaseBill(b);
  c.app.putDoc(BILLS, c.shopId, b);
}

}  // namespace

json supplierDebitNoteDraft(Ctx& c, const json& body) { return draftOfBody(c, body); }

std::shared_ptr<const json> keepSupplierDebitNote(Ctx& c, json note) { return c.app.putDoc(NOTES, c.shopId, std::move(note)); }

// What can still go back, in thousandths of the line's unit, with drafts counted as gone: 10
// billed and a draft of 4 leave 6000.
int64_t debitLeftOnLine(Ctx& c, const std::string& billId, const json& line) {
  int64_t left = millisOf(line, "quantity");
  for (auto& n : notesOnLine(c, billId, textOr(line, "id"))) left -= millisOf(n, "quantity");
  return std::max<int64_t>(left, 0);
}

void registerSupplierDebitNotes(App& app) {
  // The notes, newest first, by status and by bill; the reply names its rows debitNotes too.
  app.route("GET", "/debit-notes", [](Ctx& c) {
    App::ListQuery q(NOTES);
    q.newestFirst = true;
    if (auto status = c.query("status"); !status.empty()) {
      // A misspelt status gets an error instead of an empty list that would look like no notes.
      if (status != "DRAFT" && status != "ISSUED" && status != "CANCELLED")
        throw ApiFail{400, "status must be one of DRAFT, ISSUED, CANCELLED", "QUERY_VALUE", {{"field", "status"}}};
      q.where.push_back({"status=?", {status}});
    }
    if (auto bill = c.query("purchaseBillId"); !bill.empty()) q.where.push_back({"parent=?", {bill}});
    auto reply = listReply(c, q, 20, 100);
    reply["debitNotes"] = reply["items"];
    return reply;
  }, {true, "purchases.read"});

  app.route("POST", "/debit-notes", [](Ctx& c) {
    needBookWriter(c);
    auto n = draftOfBody(c, c.body);
    c.status = 201;
    c.replyDoc = keepSupplierDebitNote(c, std::move(n));
    return json();
  }, {true, "purchases.write"});

  app.route("POST", "/debit-notes/{id}/issue", [](Ctx& c) {
    needBookWriter(c);
    auto n = noteOr404(c, c.params[0]);
    // This check keeps a repeated issue from taking a second number and moving the goods out
    // twice, since issue() itself does not look.
    checkStatusMove(MOVES, n["status"], "ISSUED", "NOTE_STATUS");
    issue(c, n);
    c.replyDoc = c.app.putDoc(NOTES, c.shopId, std::move(n));
    return json();
  }, {true, "purchases.write"});

  app.route("POST", "/debit-notes/{id}/cancel", [](Ctx& c) {
    needBookWriter(c);
    auto n = noteOr404(c, c.params[0]);
    checkStatusMove(MOVES, n["status"], "CANCELLED", "NOTE_STATUS");
    // No stock or bill amount needs undoing, because a draft has moved neither; the status alone
    // releases its quantity and serials.
    n["status"] = "CANCELLED";
    n["cancelledAt"] = c.app.nowIso();
    c.replyDoc = c.app.putDoc(NOTES, c.shopId, std::move(n));
    return json();
  }, {true, "purchases.write"});
}

}  // namespace dc
