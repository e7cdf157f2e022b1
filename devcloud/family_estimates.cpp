// Estimates, quotations and proforma invoices: priced offers that are sent (and numbered then),
// accepted or declined by the customer, and converted once into a DRAFT bill.
#include <algorithm>

#include "billing.h"
#include "crypto.h"
#include "sales_docs.h"
#include "server.h"

namespace dc {

namespace {

// The statuses with no entry here, DECLINED, CANCELLED and CONVERTED, have no move out of them. An
// offer reaches CONVERTED only by way of SENT and ACCEPTED, so it has its number before it becomes
// a bill.
const StatusMoves MOVES = {{"DRAFT", {"SENT", "CANCELLED"}},
                           {"SENT", {"ACCEPTED", "DECLINED", "CANCELLED"}},
                           {"ACCEPTED", {"CONVERTED"}}};

// The series is part of the key under which numbers are counted, so each kind has its own run. The
// create route admits three kinds only, which leaves QUOTATION for the fallback.
const char* seriesOf(const std::string& kind) {
  if (kind == "ESTIMATE") return "EST";
  if (kind == "PROFORMA") return "PF";
  return "QT";
}

// Only the shape is looked at. The fixed width, year first, is what lets price compare two days as
// plain text.
bool isDay(const std::string& s) {
  return s.size() == 10 && s[4] == '-' && s[7] == '-' &&
         std::all_of(s.begin(), s.end(), [](char ch) { return ch == '-' || (ch >= '0' && ch <= '9'); });
}

json estimateOr404(Ctx& c, const std::string& id) {
  auto e = c.app.getShopDoc("estimates", c.shopId, id);
  if (!e) throw ApiFail{404, "Estimate not found", "NOT_FOUND", {{"id", id}}};
  return *e;
}

// The estimate as replies show it: the body it was priced from stays inside.
json publicEstimate(json e) {
  // The argument is a copy, so the stored estimate and the caller's own keep their draft.
  e.erase("draft");
  return e;
}

// Prices the offer's body like a bill of its date and freezes the buyer; the body is kept for
// edits, repeats and the conversion.
void price(Ctx& c, json& e, const json& draft) {
  // A missing, null or non-text date means today; repeat relies on this when it drops the old
  // date.
  auto day = draft.value("estimateDate", json());
  std::string date = day.is_string() ? day.get<std::string>() : c.app.todayIst();
  if (!isDay(date)) throw ApiFail{400, "estimateDate must be a date YYYY-MM-DD", "FIELD_VALUE", {{"field", "estimateDate"}}};
  auto valid = draft.value("validUntil", json());
  if (!valid.is_null()) {
    if (!valid.is_string() || !isDay(valid.get<std::string>()))
      throw ApiFail{400, "validUntil must be a date YYYY-MM-DD", "FIELD_VALUE", {{"field", "validUntil"}}};
    // Text order is date order here: 2025-04-09 is refused for an offer of 2025-04-10, while the
    // same day is accepted.
    if (valid.get<std::string>() < date)
      throw ApiFail{422, "The offer cannot be valid until a day before its date.", "VALID_UNTIL_BEFORE_DATE", {{"field", "validUntil"}}};
  }
  checkTradeFields(draft);
  // Pricing sees the party, the lines, the date and a price list if one is named; nothing else in
  // the body can change the figures.
  json bill = {{"contactId", draft.value("contactId", json())}, {"lines", draft.value("lines", json())}, {"invoiceDate", date}};
  if (draft.contains("priceListId") && draft["priceListId"].is_string()) bill["priceListId"] = draft["priceListId"];
  json priced = pricedDraft(c, bill);
  e["contactId"] = bill["contactId"];
  e["buyerSnapshot"] = buyerSnapshotOf(c, bill["contactId"]);
  e["estimateDate"] = date;
  e["validUntil"] = valid;
  e["lines"] = priced["lines"];
  for (auto k : {"taxableAmountPaise", "igstPaise", "cgstPaise", "sgstPaise", "utgstPaise", "totalTaxPaise", "cessPaise", "roundOffPaise",
                 "totalPaise"})
    e[k] = priced.value(k, json(0));
  for (auto k : {"notes", "terms"}) {
    auto v = draft.value(k, json());
    // Blank or non-text values become null, and the conversion later copies only those that are
    // text.
    e[k] = v.is_string() && !trimmed(v.get<std::string>()).empty() ? v : json(nullptr);
  }
  e["priceListId"] = draft.value("priceListId", json());
  e["tradeFields"] = draft.value("tradeFields", json());
  // This is the body as asked, not the priced result: an edit lays its fields over it, and the
  // conversion and repeat take their lines from it.
  e["draft"] = draft;
}

json store(Ctx& c, json& e) {
  c.app.putDoc("estimates", c.shopId, e);
  return publicEstimate(e);
}

json makeEstimate(Ctx& c, const std::string& kind, const json& draft) {
  json e = {{"id", newId("es_")}, {"kind", kind}, {"status", "DRAFT"}, {"estimateNumber", nullptr}, {"convertedInvoiceId", nullptr},
            {"jobOrderId", draft.value("jobOrderId", json())}, {"jobOrderNumber", nullptr}, {"createdAt", c.app.nowIso()}};
  price(c, e, draft);
  return store(c, e);
}

// A plain status move: checked against the table, stamped, stored.
void moveRoute(App& app, const std::string& action, const std::string& to) {
  // The target status is captured by value because the handler runs long after this function has
  // returned.
  app.route("POST", "/estimates/{id}/" + action, [to](Ctx& c) {
    auto e = estimateOr404(c, c.params[0]);
    checkStatusMove(MOVES, e["status"], to, "ESTIMATE_STATUS");
    e["status"] = to;
    // The number is given once and kept from then on; drafts hold null, so one that is never sent
    // uses up no number.
    if (to == "SENT" && e["estimateNumber"].is_null()) {
      std::string series = seriesOf(e["kind"]);
      // The year is that of the offer's own date, not of the day it is sent.
      std::string fy = bill::fiscalYearOf(e["estimateDate"].get<std::string>());
      // If the last number was 41, this offer takes 42 and 42 is stored as the last. No other send
      // may come between the read and the write, or two offers would share a number.
      int64_t n = lastSequence(c.app, c.shopId, series, fy) + 1;
      setLastSequence(c.app, c.shopId, series, fy, n);
      e["estimateNumber"] = bill::renderNumber(DEFAULT_INVOICE_FORMAT, fy, n, series);
    }
    if (to == "CANCELLED") {
      auto reason = optString(c.body, "reason", 300);
      e["cancelReason"] = reason ? json(*reason) : json(nullptr);
    }
    return store(c, e);
  }, {true, "invoice.create"});
}

}  // namespace

void registerEstimates(App& app) {
  app.route("GET", "/estimates", [](Ctx& c) {
    auto status = c.query("status"), kind = c.query("kind");
    std::vector<json> rows;
    for (auto& e : c.app.listDocs("estimates", c.shopId)) {
      if (!status.empty() && e.value("status", "") != status) continue;
      if (!kind.empty() && e.value("kind", "") != kind) continue;
      rows.push_back(publicEstimate(e));
    }
    // Sorted before the page is cut, so the first page holds the newest offers.
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return a.value("createdAt", "") > b.value("createdAt", ""); });
    return pageOf(rows, c, 20, 100);
  }, {true, "billing.read"});

  app.route("GET", "/estimates/{id}", [](Ctx& c) { return publicEstimate(estimateOr404(c, c.params[0])); }, {true, "billing.read"});

  app.route("POST", "/estimates", [](Ctx& c) {
    std::string kind = c.body.value("kind", "QUOTATION");
    if (kind != "QUOTATION" && kind != "ESTIMATE" && kind != "PROFORMA")
      throw ApiFail{400, "kind must be QUOTATION, ESTIMATE or PROFORMA", "FIELD_VALUE", {{"field", "kind"}}};
    json draft = c.body;
    // The kind is kept on the estimate itself and stays out of the body that is priced again.
    draft.erase("kind");
    c.status = 201;
    return makeEstimate(c, kind, draft);
  }, {true, "invoice.create"});

  // Editable until it became a bill or was cancelled; the number stays.
  app.route("PATCH", "/estimates/{id}", [](Ctx& c) {
    auto e = estimateOr404(c, c.params[0]);
    std::string status = e["status"];
    if (status == "CONVERTED" || status == "CANCELLED")
      throw ApiFail{409, "This document is " + status + " and cannot be changed.", "ESTIMATE_LOCKED", {{"status", status}}};
    json draft = e.value("draft", json::object());
    // The merge is by top-level field: sent lines replace the whole list, and a null validUntil
    // clears it. A kind or jobOrderId is passed over without an error.
    for (auto& [k, v] : c.body.items())
      if (k != "kind" && k != "jobOrderId") draft[k] = v;
    price(c, e, draft);
    e["revisions"] = e.value("revisions", 0) + 1;
    return store(c, e);
  }, {true, "invoice.create"});

  moveRoute(app, "send", "SENT");
  moveRoute(app, "accept", "ACCEPTED");
  moveRoute(app, "decline", "DECLINED");
  moveRoute(app, "cancel", "CANCELLED");

  // Once only: the DRAFT bill carries the offer's party, lines, notes, terms and trade fields.
  app.route("POST", "/estimates/{id}/convert-to-invoice", [](Ctx& c) {
    auto e = estimateOr404(c, c.params[0]);
    // Tested before the status table, which would refuse too, so that the reply can name the
    // existing bill.
    if (e["convertedInvoiceId"].is_string())
      throw ApiFail{409, "This document is already a bill.", "ESTIMATE_ALREADY_CONVERTED", {{"invoiceId", e["convertedInvoiceId"]}}};
    checkStatusMove(MOVES, e["status"], "CONVERTED", "ESTIMATE_STATUS");
    const json& draft = e["draft"];
    json extras = json::object();
    for (auto k : {"notes", "terms"})
      if (e[k].is_string()) extras[k] = e[k];
    if (e["tradeFields"].is_object()) extras["tradeFields"] = e["tradeFields"];
    if (e["priceListId"].is_string()) extras["priceListId"] = e["priceListId"];
    // The bill comes first because its id marks the offer; if making it throws, the offer is still
    // ACCEPTED and can be converted later. The offer's dates are not passed on.
    std::string invoiceId = makeDraftInvoiceFrom(c, e["contactId"], draft.value("lines", json::array()), extras);
    e["status"] = "CONVERTED";
    e["convertedInvoiceId"] = invoiceId;
    store(c, e);
    return json{{"invoiceId", invoiceId}};
  }, {true, "invoice.create"});

  // A new DRAFT of the same kind, party and lines; the old one is left as it is.
  app.route("POST", "/estimates/{id}/repeat", [](Ctx& c) {
    auto e = estimateOr404(c, c.params[0]);
    std::string status = e["status"];
    if (status == "DRAFT" || status == "CANCELLED")
      throw ApiFail{409, "A " + status + " document cannot be repeated.", "ESTIMATE_STATUS", {{"status", status}}};
    json draft = e["draft"];
    // Without these two, price dates the new offer today and leaves it with no end of validity.
    draft.erase("estimateDate");
    draft.erase("validUntil");
    c.status = 201;
    return makeEstimate(c, e["kind"], draft);
  }, {true, "invoice.create"});
}

}  // namespace dc
