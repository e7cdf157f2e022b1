// Sales debit notes: more charged on one issued bill (a rate revised upward, a rate billed short,
// freight charged later). Each line names a bill line and an extra per unit; the extra is taxed at
// the bill line's own GST rate and heads. Issuing numbers the note and adds its total to what the
// bill owes; only a draft is cancelled.
#include <algorithm>
#include <set>

#include "billing.h"
#include "sales_docs.h"
#include "server.h"

namespace dc {

namespace {

// The name under which the last number used is kept, per shop and fiscal year. Under another key
// the count would no longer follow on from the notes already issued.
const char* SERIES_KEY = "sales-debit-note";
const char* NUMBER_FORMAT = "DN/{FY}/{N:4}";

// ISSUED and CANCELLED have no moves of their own, so a note cannot be issued twice, nor cancelled
// once issued.
const StatusMoves MOVES = {{"DRAFT", {"ISSUED", "CANCELLED"}}};

// A missing key, a null, text or a fraction all read as 0, so sums can be taken over documents
// that lack a field.
int64_t num(const json& j, const char* k) { return j.contains(k) && j[k].is_number_integer() ? j[k].get<int64_t>() : 0; }

// Returns a copy: changes to it reach the store only through putDoc.
json noteOr404(Ctx& c, const std::string& id) {
  auto n = c.app.getShopDoc("salesDebitNotes", c.shopId, id);
  if (!n) throw ApiFail{404, "Debit note not found", "NOT_FOUND", {{"id", id}}};
  return *n;
}

// The note's lines and totals: the extra times the quantity (the billed one when none is given),
// its GST at the bill line's rate, in the heads the bill line used.
void priceNote(json& note, const json& inv, const json& bodyLines) {
  // Also catches a create request without lines, which arrives here as null.
  if (!bodyLines.is_array() || bodyLines.empty())
    throw ApiFail{400, "A debit note needs at least one line.", "FIELD_VALUE", {{"field", "lines"}}};
  // Any IGST on the bill marks the whole bill as inter-state, so even a line that bore no tax is
  // put under IGST.
  bool interState = num(inv, "igstPaise") != 0;
  json lines = json::array();
  // One set for the whole request, handed to namedBillLine with each line.
  std::set<std::string> seen;
  int64_t taxable = 0, tax = 0, cg = 0, sg = 0, ug = 0, ig = 0;
  for (auto& b : bodyLines) {
    auto named = namedBillLine(inv, b, seen);
    const std::string& lid = named.id;
    const json* src = &named.line;
    auto extra = optInt(b, "additionalUnitPricePaise");
    // Left out, zero and negative are refused alike: this note can only add to the bill.
    if (!extra || *extra <= 0 || *extra > 99'999'999'999)
      throw ApiFail{400, "additionalUnitPricePaise must be above 0", "FIELD_VALUE", {{"field", "lines.additionalUnitPricePaise"}, {"id", lid}}};
    std::string qtyText = src->value("quantity", "1");
    // An explicit null counts as not given, so the billed quantity stands.
    bool typed = b.contains("quantity") && !b["quantity"].is_null();
    if (typed) {
      if (!b["quantity"].is_string()) throw ApiFail{400, "quantity must be text", "FIELD_TYPE", {{"field", "lines.quantity"}, {"id", lid}}};
      qtyText = trimmed(b["quantity"].get<std::string>());
    }
    auto millis = bill::parseQtyMillis(qtyText);
    if (!millis) throw ApiFail{400, "quantity must be a number above 0 with up to 3 decimals", "FIELD_VALUE", {{"field", "lines.quantity"}, {"id", lid}}};
    // Quantity is held in thousandths. An extra of 500 paise on "2.5" is 500 x 2500 / 1000 = 1250
    // paise; at 1800 basis points the tax is 1250 x 1800 / 10000 = 225.
    int64_t lineTaxable = bill::divRound(*extra * *millis, 1000);
    int64_t rate = num(*src, "gstRateBps");
    int64_t lineTax = bill::divRound(lineTaxable * rate, 10000);
    int64_t heads[4] = {0, 0, 0, 0};  // CGST, SGST, UTGST, IGST
    if (interState || num(*src, "igstPaise") != 0) heads[3] = lineTax;
    else {
      // The odd paisa goes to CGST so that the two halves add up to the line's tax: 225 splits
      // into 113 and 112. The second half goes to UTGST if the bill line had any, otherwise to
      // SGST.
      heads[0] = lineTax / 2 + lineTax % 2;
      heads[num(*src, "utgstPaise") != 0 ? 2 : 1] = lineTax / 2;
    }
    // quantityTyped keeps apart a quantity the request gave and one taken from the bill, which the
    // stored text alone cannot show.
    json l = {{"originalInvoiceLineId", lid}, {"additionalUnitPricePaise", *extra}, {"quantity", bill::qtyText(*millis)},
              {"quantityTyped", typed}, {"name", src->value("name", "")}, {"hsnCode", src->value("hsnCode", json())},
              {"sacCode", src->value("sacCode", json())}, {"unit", src->value("unit", json())}, {"gstRateBps", rate},
              {"taxableAmountPaise", lineTaxable}, {"taxPaise", lineTax}, {"cgstPaise", heads[0]}, {"sgstPaise", heads[1]},
              {"utgstPaise", heads[2]}, {"igstPaise", heads[3]}, {"lineTotalPaise", lineTaxable + lineTax}, {"description", nullptr}};
    // Blank text, or a value that is not text, leaves the description null instead of failing the
    // request.
    if (b.contains("description") && b["description"].is_string()) {
      auto d = trimmed(b["description"].get<std::string>());
      if (d.size() > 500) throw ApiFail{400, "description is longer than 500 characters", "FIELD_TOO_LONG", {{"field", "lines.description"}}};
      if (!d.empty()) l["description"] = d;
    }
    // The totals add up the rounded lines, so the note always equals the sum of what its lines
    // show.
    taxable += lineTaxable; tax += lineTax;
    cg += heads[0]; sg += heads[1]; ug += heads[2]; ig += heads[3];
    lines.push_back(l);
  }
  // The note is written only after every line has passed; a bad line throws and leaves it as it
  // was.
  note["lines"] = lines;
  note["taxableAmountPaise"] = taxable;
  note["totalTaxPaise"] = tax;
  note["cgstPaise"] = cg; note["sgstPaise"] = sg; note["utgstPaise"] = ug; note["igstPaise"] = ig;
  note["cessPaise"] = 0;
  note["roundOffPaise"] = 0;
  note["totalPaise"] = taxable + tax;
}

// Takes the reason, date and notes from the request. A new note must have a reason; a change may
// leave it out but cannot blank it.
void takeHeader(Ctx& c, json& note, bool creating) {
  if (creating || c.body.contains("reason")) {
    auto r = trimmed(optString(c.body, "reason", 240).value_or(""));
    if (r.empty()) throw ApiFail{400, "Say why the customer is paying more.", "REASON_REQUIRED", {{"field", "reason"}}};
    note["reason"] = r;
  }
  // Without a date the note keeps the one it has, which for a new note is today.
  if (auto d = optString(c.body, "debitNoteDate", 30)) {
    auto day = istDayOf(*d);
    if (day.empty()) throw ApiFail{400, "debitNoteDate must be a date", "FIELD_VALUE", {{"field", "debitNoteDate"}}};
    note["debitNoteDate"] = day;
  }
  // Unlike the reason, notes can be cleared: null, blank or anything that is not text stores null.
  if (c.body.contains("notes")) {
    auto n = c.body["notes"].is_string() ? trimmed(optString(c.body, "notes", 1000).value_or("")) : std::string();
    note["notes"] = n.empty() ? json(nullptr) : json(n);
  }
}

// A cancelled note, or one on a bill that is no longer issued, stays as it is.
json withLock(Ctx& c, json n) {
  std::string st = n.value("status", "");
  json lock = {{"editable", true}, {"reason", nullptr}};
  if (st == "CANCELLED") lock = {{"editable", false}, {"reason", "A cancelled debit note cannot be changed."}};
  else if (st == "ISSUED") {
    // The bill is looked up afresh each time, so the lock follows the bill's present status.
    auto inv = c.app.shopDocRef("invoices", c.shopId, n.value("originalInvoiceId", ""));
    if (!inv || inv->value("status", "") != "ISSUED") lock = {{"editable", false}, {"reason", "The bill of this note is no longer issued."}};
  }
  // Worked out for the answer only and not meant to be stored, which is why PATCH erases it before
  // saving.
  n["editLock"] = lock;
  return n;
}

// Keeps the bill's sum of issued notes in step when an issued note's total changes.
void addToBill(Ctx& c, json& inv, int64_t delta) {
  if (delta == 0) return;
  // The change may be negative: a note revised from 1475 to 1180 lowers the sum by 295. setBalance
  // has to run after this and before the bill is saved, so that sum and balance are stored
  // together.
  inv["debitedPaise"] = num(inv, "debitedPaise") + delta;
  setBalance(inv);
  c.app.putDoc("invoices", c.shopId, inv);
}

}  // namespace

// Makes a draft from an issued bill. The header and lines are checked before putDoc, so a refused
// request stores nothing. The draft has no number and leaves the bill alone until it is issued.
json createSalesDebitNote(Ctx& c) {
  auto inv = issuedInvoiceForNote(c, needString(c.body, "originalInvoiceId", 100), "debit");
  json n = {{"id", newId("sdn_")}, {"status", "DRAFT"}, {"debitNoteNumber", nullptr}, {"debitNoteDate", c.app.todayIst()},
            {"originalInvoiceId", inv["id"]}, {"originalInvoiceNumber", inv["invoiceNumber"]}, {"contactId", inv.value("contactId", json())},
            {"buyerSnapshot", inv.value("buyerSnapshot", json())}, {"notes", nullptr}, {"createdBy", c.userId}, {"createdAt", c.app.nowIso()}};
  takeHeader(c, n, true);
  priceNote(n, inv, c.body.value("lines", json()));
  c.app.putDoc("salesDebitNotes", c.shopId, n);
  c.status = 201;
  return withLock(c, n);
}

void registerSalesDebitNotes(App& app) {
  app.route("GET", "/sales-debit-notes", [](Ctx& c) {
    auto invoice = c.query("originalInvoiceId"), status = c.query("status");
    std::vector<json> rows;
    // An empty filter matches every note. The lock is worked out for each match before paging, so
    // each issued note costs a look at its bill.
    for (auto& n : c.app.listDocs("salesDebitNotes", c.shopId))
      if ((invoice.empty() || n.value("originalInvoiceId", "") == invoice) && (status.empty() || n.value("status", "") == status))
        rows.push_back(withLock(c, n));
    // Newest first, comparing the times as text; notes with equal times keep the order they were
    // listed in.
    std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return a.value("createdAt", "") > b.value("createdAt", ""); });
    return pageOf(rows, c, 100, 100);
  }, {true, "billing.read"});

  app.route("GET", "/sales-debit-notes/{id}", [](Ctx& c) { return withLock(c, noteOr404(c, c.params[0])); }, {true, "billing.read"});

  app.route("POST", "/sales-debit-notes", [](Ctx& c) { return createSalesDebitNote(c); }, {true, "billing.write"});

  // An issued note can be changed too: it keeps its number, and the bill takes only the difference
  // in total.
  app.route("PATCH", "/sales-debit-notes/{id}", [](Ctx& c) {
    auto n = withLock(c, noteOr404(c, c.params[0]));
    if (!n["editLock"].value("editable", false))
      throw ApiFail{409, n["editLock"]["reason"].get<std::string>(), "NOTE_LOCKED", {{"status", n["status"]}}};
    n.erase("editLock");
    auto inv = issuedInvoiceForNote(c, n["originalInvoiceId"], "debit");
    // Must be read before priceNote overwrites the total.
    int64_t before = num(n, "totalPaise");
    takeHeader(c, n, false);
    // The lines sent replace all the old ones, so a line left out is dropped from the note.
    if (c.body.contains("lines")) priceNote(n, inv, c.body["lines"]);
    if (n["status"] == "ISSUED") addToBill(c, inv, num(n, "totalPaise") - before);
    n["revisions"] = n.value("revisions", 0) + 1;
    c.app.putDoc("salesDebitNotes", c.shopId, n);
    return withLock(c, n);
  }, {true, "billing.write"});

  app.route("POST", "/sales-debit-notes/{id}/issue", [](Ctx& c) {
    auto n = noteOr404(c, c.params[0]);
    // This check and the look at the bill come before the number is taken, so a refused issue uses
    // none up.
    checkStatusMove(MOVES, n["status"], "ISSUED", "NOTE_STATUS");
    auto inv = issuedInvoiceForNote(c, n["originalInvoiceId"], "debit");
    // The year comes from the note's own date, not from the day it is issued, so a late issue is
    // still numbered in the year it is dated.
    std::string fy = bill::fiscalYearOf(n.value("debitNoteDate", c.app.todayIst()));
    int64_t seq = lastSequence(c.app, c.shopId, SERIES_KEY, fy) + 1;
    setLastSequence(c.app, c.shopId, SERIES_KEY, fy, seq);
    n["debitNoteNumber"] = bill::renderNumber(NUMBER_FORMAT, fy, seq, "DN");
    n["status"] = "ISSUED";
    n["issuedAt"] = c.app.nowIso();
    // The whole total is added, since a draft has put nothing on the bill yet.
    addToBill(c, inv, num(n, "totalPaise"));
    c.app.putDoc("salesDebitNotes", c.shopId, n);
    return withLock(c, n);
  }, {true, "billing.write"});

  // Neither the bill nor the number series needs undoing, because only a draft gets past the
  // status check.
  app.route("POST", "/sales-debit-notes/{id}/cancel", [](Ctx& c) {
    auto n = noteOr404(c, c.params[0]);
    checkStatusMove(MOVES, n["status"], "CANCELLED", "NOTE_STATUS");
    n["status"] = "CANCELLED";
    n["cancelledAt"] = c.app.nowIso();
    c.app.putDoc("salesDebitNotes", c.shopId, n);
    return withLock(c, n);
  }, {true, "billing.write"});
}

}  // namespace dc
