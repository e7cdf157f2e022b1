// Credit notes: goods or money taken back against one issued bill. A note is made as a draft of
// the bill's own lines, never beyond what each line sold less what other notes already took back;
// its amounts are the bill line's own taxable value, GST heads, cess and total in the returned
// share. Issuing numbers it, puts the goods back on the shelf and takes the credit off what the
// bill still owes; what the customer had already paid is then handed back once (cash, UPI or bank)
// or kept as store credit: a payment on account of the customer that later bills can take.
// After the bill's tax-cut deadline a note no longer takes tax back: the whole credit is value.
#include <algorithm>
#include <map>
#include <set>

#include "billing.h"
#include "family_exchanges.h"
#include "sales_docs.h"
#include "server.h"

namespace dc {

namespace {

const char* SERIES_KEY = "credit-note";
const char* NUMBER_FORMAT = "CN/{FY}/{N:4}";
const std::vector<std::string> PAY_BACK_WAYS = {"CASH", "UPI", "BANK"};

json noteOr404(Ctx& c, const std::string& id) {
  auto n = c.app.getShopDoc("creditNotes", c.shopId, id);
  if (!n) throw ApiFail{404, "Credit note not found", "NOT_FOUND", {{"id", id}}};
  return *n;
}

// Only a draft changes, issues or cancels.
void needDraft(const json& n) {
  auto st = n.value("status", "");
  if (st == "DRAFT") return;
  throw ApiFail{409, st == "ISSUED" ? "This credit note is issued: its goods and credit have moved." : "A cancelled credit note cannot be changed.",
                "NOTE_NOT_DRAFT", {{"status", n["status"]}}};
}

int64_t num(const json& j, const char* k) { return j.contains(k) && j[k].is_number_integer() ? j[k].get<int64_t>() : 0; }

// What a bill line sold, in thousandths: the quantity and the free quantity.
int64_t soldMillis(const json& line) {
  auto q = bill::parseQtyMillis(line.value("quantity", "0")).value_or(0);
  if (line.contains("freeQuantity") && line["freeQuantity"].is_string()) q += bill::parseQtyMillis(line["freeQuantity"]).value_or(0);
  return q;
}

// Round n * part / whole, halves up (whole > 0); sums stay within int64 for shop-sized bills.
int64_t share(int64_t n, int64_t part, int64_t whole) { return whole > 0 ? bill::divRound(n * part, whole) : 0; }

struct Taken { int64_t millis = 0, taxable = 0, tax = 0, cess = 0, total = 0, cgst = 0, sgst = 0, utgst = 0, igst = 0; };

// What the other live notes (drafts and issued) of a bill have taken of each line.
std::map<std::string, Taken> takenByOthers(Ctx& c, const std::string& invoiceId, const std::string& exceptId) {
  std::map<std::string, Taken> out;
  for (auto& n : c.app.listDocs("creditNotes", c.shopId)) {
    if (n.value("originalInvoiceId", "") != invoiceId || n.value("status", "") == "CANCELLED" || n["id"] == exceptId) continue;
    for (auto& l : n.value("lines", json::array())) {
      auto& t = out[l.value("originalInvoiceLineId", "")];
      // A line whose tax was kept still used up its share of the bill line's tax.
      const json& s = l.contains("shareOfBill") && l["shareOfBill"].is_object() ? l["shareOfBill"] : l;
      t.millis += bill::parseQtyMillis(l.value("quantity", "0")).value_or(0);
      t.taxable += num(s, "taxableAmountPaise");
      t.tax += num(s, "taxPaise");
      t.cess += num(s, "cessPaise");
      t.total += num(l, "lineTotalPaise");
      t.cgst += num(s, "cgstPaise");
      t.sgst += num(s, "sgstPaise");
      t.utgst += num(s, "utgstPaise");
      t.igst += num(s, "igstPaise");
    }
  }
  return out;
}

// The last day a note can still take back a bill's tax: 30 November after the bill's fiscal year,
// or the day the shop filed that year's annual return when that came first.
std::string taxCutDeadline(const std::string& invoiceDate, const json& annualReturnFiled) {
  auto fy = bill::fiscalYearOf(invoiceDate);
  std::string dflt = std::to_string(std::stoi(fy.substr(0, 4)) + 1) + "-11-30";
  if (!annualReturnFiled.is_object() || !annualReturnFiled.contains(fy) || !annualReturnFiled[fy].is_string()) return dflt;
  auto filed = annualReturnFiled[fy].get<std::string>().substr(0, 10);
  return filed.size() == 10 && istDayOf(filed) == filed && filed < dflt ? filed : dflt;
}

// The note's lines and totals worked out from the body's lines against the bill.
void priceNote(Ctx& c, json& note, const json& inv, const json& bodyLines) {
  if (!bodyLines.is_array() || bodyLines.empty())
    throw ApiFail{400, "A credit note needs at least one line.", "FIELD_VALUE", {{"field", "lines"}}};
  auto taken = takenByOthers(c, inv["id"], note.value("id", ""));
  auto biz = c.app.getDoc("businesses", c.shopId);
  auto deadline = taxCutDeadline(inv.value("invoiceDate", c.app.todayIst()).substr(0, 10),
                                 biz ? biz->value("annualReturnFiled", json()) : json());
  bool taxKept = note.value("creditNoteDate", c.app.todayIst()) > deadline;
  json lines = json::array();
  std::set<std::string> seen;
  int64_t taxable = 0, tax = 0, cess = 0, linesTotal = 0, cg = 0, sg = 0, ug = 0, ig = 0;
  bool allBack = true;
  for (auto& b : bodyLines) {
    auto named = namedBillLine(inv, b, seen);
    const std::string& lid = named.id;
    const json* src = &named.line;
    const Taken& before = taken[lid];
    int64_t sold = soldMillis(*src), left = sold - before.millis;
    int64_t lineTotal = num(*src, "lineTotalPaise"), totalLeft = lineTotal - before.total;
    int64_t millis = 0, part = 0, whole = 0;  // the share of the line taken now: part / whole
    std::optional<int64_t> amount = optInt(b, "amountPaise");
    if (amount) {
      if (*amount <= 0) throw ApiFail{400, "amountPaise must be above 0", "FIELD_VALUE", {{"field", "lines.amountPaise"}, {"id", lid}}};
      if (*amount > totalLeft)
        throw ApiFail{422, "That is more than is left to credit on \"" + src->value("name", "") + "\".", "RETURN_OVER_SOLD",
                      {{"id", lid}, {"leftPaise", totalLeft}}};
      millis = std::clamp<int64_t>(share(sold, *amount, lineTotal), 1, std::max<int64_t>(1, left));
      part = *amount;
      whole = lineTotal;
    } else {
      auto text = b.contains("quantity") && b["quantity"].is_string() ? b["quantity"].get<std::string>() : std::string();
      auto q = bill::parseQtyMillis(trimmed(text));
      if (!q) throw ApiFail{400, "quantity must be a number above 0 with up to 3 decimals", "FIELD_VALUE", {{"field", "lines.quantity"}, {"id", lid}}};
      millis = *q;
      part = millis;
      whole = sold;
    }
    if (millis > left)
      throw ApiFail{422, "More than was sold less what came back already on \"" + src->value("name", "") + "\": " + bill::qtyText(std::max<int64_t>(0, left)) +
                             " can still come back.", "RETURN_OVER_SOLD", {{"id", lid}, {"leftQuantity", bill::qtyText(std::max<int64_t>(0, left))}}};
    json l = {{"originalInvoiceLineId", lid}, {"quantity", bill::qtyText(millis)}, {"unit", src->value("unit", json())},
              {"name", src->value("name", "")}, {"hsnCode", src->value("hsnCode", json())}, {"sacCode", src->value("sacCode", json())},
              {"unitPricePaise", src->value("unitPricePaise", json())}, {"gstRateBps", src->value("gstRateBps", json())},
              {"productId", src->value("productId", json())}, {"isCharge", src->value("isCharge", false)},
              {"unitFactor", src->value("unitFactor", json())}, {"batchNo", src->value("batchNo", json())},
              {"description", b.contains("description") && b["description"].is_string() ? json(trimmed(b["description"].get<std::string>().substr(0, 240)))
                                                                                          : src->value("description", json())}};
    // The line's last share takes what is left of each amount, so the notes of a bill add up to it exactly.
    bool last = amount ? *amount == totalLeft : millis == left;
    auto cut = [&](const char* k, int64_t already) { return last ? num(*src, k) - already : share(num(*src, k), part, whole); };
    int64_t lt = cut("taxableAmountPaise", before.taxable), lx = cut("taxPaise", before.tax), lc = cut("cessPaise", before.cess);
    int64_t total = amount ? *amount : last ? lineTotal - before.total : lt + lx + lc;
    // The GST heads in the same share as the line's own; the rounding left over goes to the line's
    // last head that carries tax, so the heads always add up to the note line's tax.
    const char* keys[] = {"cgstPaise", "sgstPaise", "utgstPaise", "igstPaise"};
    int64_t heads[] = {cut(keys[0], before.cgst), cut(keys[1], before.sgst), cut(keys[2], before.utgst), cut(keys[3], before.igst)};
    int spare = 0;
    for (int k = 0; k < 4; ++k) if (num(*src, keys[k]) != 0) spare = k;
    heads[spare] += lx - (heads[0] + heads[1] + heads[2] + heads[3]);
    cg += heads[0]; sg += heads[1]; ug += heads[2]; ig += heads[3];
    for (int k = 0; k < 4; ++k) l[keys[k]] = heads[k];
    l["taxableAmountPaise"] = lt;
    l["taxPaise"] = lx;
    l["cessPaise"] = lc;
    l["lineTotalPaise"] = total;
    if (b.contains("amountPaise")) l["amountPaise"] = *amount;
    if (taxKept) {
      // Past the deadline the tax stays with the bill: the line credits its whole amount as value.
      l["shareOfBill"] = {{"taxableAmountPaise", lt}, {"taxPaise", lx}, {"cessPaise", lc}, {"cgstPaise", heads[0]},
                          {"sgstPaise", heads[1]}, {"utgstPaise", heads[2]}, {"igstPaise", heads[3]}};
      cg -= heads[0]; sg -= heads[1]; ug -= heads[2]; ig -= heads[3];
      for (auto k : keys) l[k] = 0;
      lt = total; lx = 0; lc = 0;
      l["taxableAmountPaise"] = lt; l["taxPaise"] = 0; l["cessPaise"] = 0;
    }
    if (b.contains("serialNumbers") && b["serialNumbers"].is_array()) {
      json allowed = src->value("serialNumbers", json::array());
      for (auto& s : b["serialNumbers"])
        if (std::find(allowed.begin(), allowed.end(), s) == allowed.end())
          throw ApiFail{422, "A serial number named here was not sold on this line.", "SERIAL_UNKNOWN", {{"id", lid}}};
      l["serialNumbers"] = b["serialNumbers"];
    } else if (last && src->contains("serialNumbers") && (*src)["serialNumbers"].is_array() && before.millis == 0) {
      l["serialNumbers"] = (*src)["serialNumbers"];
    }
    if (!last) allBack = false;
    taxable += lt; tax += lx; cess += lc; linesTotal += total;
    lines.push_back(l);
  }
  // Every line not named stays unreturned unless other notes took it all.
  for (auto& l : inv["lines"])
    if (!seen.count(l.value("id", "")) && taken[l.value("id", "")].millis < soldMillis(l)) allBack = false;
  // The bill's round-off is credited in the same share, and in full once everything came back.
  int64_t invLines = 0, roundBefore = 0;
  for (auto& l : inv["lines"]) invLines += num(l, "lineTotalPaise");
  for (auto& n : c.app.listDocs("creditNotes", c.shopId))
    if (n.value("originalInvoiceId", "") == inv["id"] && n.value("status", "") != "CANCELLED" && n["id"] != note.value("id", ""))
      roundBefore += num(n, "roundOffPaise");
  int64_t round = allBack ? num(inv, "roundOffPaise") - roundBefore : share(num(inv, "roundOffPaise"), linesTotal, invLines);
  note["lines"] = lines;
  note["taxableAmountPaise"] = taxable;
  note["totalTaxPaise"] = tax;
  note["cgstPaise"] = cg; note["sgstPaise"] = sg; note["utgstPaise"] = ug; note["igstPaise"] = ig;
  note["cessPaise"] = cess;
  note["roundOffPaise"] = round;
  note["totalPaise"] = linesTotal + round;
  note["taxCutDeadline"] = deadline;
  note["taxKept"] = taxKept;
}

void takeHeader(Ctx& c, json& note) {
  if (c.body.contains("reason")) {
    auto r = trimmed(optString(c.body, "reason", 240).value_or(""));
    if (r.empty()) throw ApiFail{400, "Say why it is coming back.", "REASON_REQUIRED", {{"field", "reason"}}};
    note["reason"] = r;
  }
  if (auto d = optString(c.body, "creditNoteDate", 10)) {
    if (istDayOf(*d).empty()) throw ApiFail{400, "creditNoteDate must be a date", "FIELD_VALUE", {{"field", "creditNoteDate"}}};
    note["creditNoteDate"] = *d;
  }
  if (c.body.contains("notes")) note["notes"] = c.body["notes"].is_string() ? json(trimmed(optString(c.body, "notes", 1000).value_or(""))) : json(nullptr);
}

// What the customer is owed back on an issued note, and what of it was handed back or kept.
json payBackState(const json& n) {
  return {{"status", n["status"]}, {"owedPaise", n.value("status", "") == "ISSUED" ? num(n, "owedPaise") - num(n, "paidBackPaise") : 0},
          {"paidBackPaise", num(n, "paidBackPaise")}, {"way", n.value("payBack", json()).is_object() ? n["payBack"]["way"] : json(nullptr)}};
}

// Refuses a hand-back or store credit that is not owed, or that with the other notes of the bill
// would give back more than the customer paid on it.
int64_t owedNow(Ctx& c, const json& n) {
  if (n.value("status", "") != "ISSUED") throw ApiFail{409, "Only an issued credit note is paid back.", "NOTE_NOT_ISSUED", {{"status", n["status"]}}};
  if (num(n, "paidBackPaise") > 0) throw ApiFail{409, "This credit note was already paid back.", "ALREADY_PAID_BACK"};
  int64_t owed = num(n, "owedPaise");
  if (owed <= 0) throw ApiFail{409, "Nothing is owed back on this credit note.", "NOTHING_OWED"};
  auto inv = c.app.getShopDoc("invoices", c.shopId, n.value("originalInvoiceId", ""));
  int64_t paid = inv ? num(*inv, "amountPaidPaise") : 0, back = 0;
  for (auto& o : c.app.listDocs("creditNotes", c.shopId))
    if (o.value("originalInvoiceId", "") == n["originalInvoiceId"] && o["id"] != n["id"]) back += num(o, "paidBackPaise");
  if (owed + back > paid)
    throw ApiFail{409, "That is more than the customer paid on this bill.", "OVER_PAID", {{"paidPaise", paid}, {"paidBackPaise", back}}};
  return owed;
}

// A saved note's lines as a body asks for them, to price the note again.
json askOf(const json& n) {
  json ask = json::array();
  for (auto& l : n["lines"]) {
    json a = {{"originalInvoiceLineId", l["originalInvoiceLineId"]}, {"quantity", l["quantity"]}, {"description", l.value("description", json())}};
    if (l.contains("amountPaise")) a["amountPaise"] = l["amountPaise"];
    if (l.contains("serialNumbers")) a["serialNumbers"] = l["serialNumbers"];
    ask.push_back(a);
  }
  return ask;
}

// An issued note stays open to change until money was handed back or kept on it, or its bill is
// no longer issued: after that its amount is settled with the customer.
json withLock(Ctx& c, json n) {
  auto st = n.value("status", "");
  if (st == "CANCELLED") n["editLock"] = {{"editable", false}, {"reason", "A cancelled credit note cannot be changed."}};
  if (st != "ISSUED") return n;
  json lock = {{"editable", true}, {"reason", nullptr}};
  auto inv = c.app.shopDocRef("invoices", c.shopId, n.value("originalInvoiceId", ""));
  if (!inv || inv->value("status", "") != "ISSUED") lock = {{"editable", false}, {"reason", "The bill of this note is no longer issued."}};
  else if (num(n, "paidBackPaise") > 0)
    lock = {{"editable", false}, {"reason", "This note was paid back or kept as store credit, so it can no longer be changed."}};
  // Its credit went to the new bill of an exchange: changing it would undo what that bill was paid.
  else if (n.contains("exchange"))
    lock = {{"editable", false}, {"reason", "This note is part of an exchange: its credit went to the new bill."}};
  n["editLock"] = lock;
  return n;
}

// Puts each product line's returned quantity back on the shelf, less what `before` (the note's
// lines as they stood) had already put back; a line that came down takes the difference out again.
void moveReturnedStock(Ctx& c, const json& inv, const json& lines, const json& before, const std::string& number) {
  struct Move { std::string pid; int64_t millis = 0; json serialsIn = json::array(), serialsOut = json::array(); };
  std::map<std::string, Move> moves;  // by bill line
  auto stockMillis = [](const json& l) {
    auto q = bill::parseQtyMillis(l.value("quantity", "0")).value_or(0);
    if (l.value("unitFactor", json()).is_string()) q = bill::divRound(q * bill::parseQtyMillis(l["unitFactor"]).value_or(1000), 1000);
    return q;
  };
  auto serials = [](const json& l) { return l.contains("serialNumbers") && l["serialNumbers"].is_array() ? l["serialNumbers"] : json::array(); };
  auto has = [](const json& arr, const json& v) { return std::find(arr.begin(), arr.end(), v) != arr.end(); };
  for (auto* side : {&before, &lines}) {
    int sign = side == &before ? -1 : 1;
    for (auto& l : *side) {
      if (l.value("isCharge", false) || !l.value("productId", json()).is_string()) continue;
      auto& m = moves[l.value("originalInvoiceLineId", "")];
      m.pid = l["productId"];
      m.millis += sign * stockMillis(l);
    }
  }
  for (auto& l : lines) {
    auto it = moves.find(l.value("originalInvoiceLineId", ""));
    if (it == moves.end()) continue;
    json was = json::array();
    for (auto& b : before) if (b.value("originalInvoiceLineId", "") == it->first) was = serials(b);
    for (auto& s : serials(l)) if (!has(was, s)) it->second.serialsIn.push_back(s);
    for (auto& s : was) if (!has(serials(l), s)) it->second.serialsOut.push_back(s);
  }
  for (auto& b : before) {
    auto it = moves.find(b.value("originalInvoiceLineId", ""));
    bool still = false;
    for (auto& l : lines) still = still || l.value("originalInvoiceLineId", "") == it->first;
    if (it != moves.end() && !still) it->second.serialsOut = serials(b);
  }
  std::string godown = inv.value("godownId", json()).is_string() ? inv["godownId"].get<std::string>() : "";
  for (auto& [lid, m] : moves) {
    // A cooked dish that comes back is not stock again: its bill took the recipe's ingredients.
    if (m.millis != 0 && !lineTookRecipe(c.app, c.shopId, inv, lid)) {
      auto id = "inv_" + m.pid;
      auto row = c.app.getShopDoc("inventory", c.shopId, id);
      if (!row) row = json{{"id", id}, {"productId", m.pid}, {"onHandMillis", 0}, {"reorderLevel", nullptr}};
      int64_t on = row->value("onHandMillis", int64_t(0)) + m.millis;
      (*row)["onHandMillis"] = on;
      (*row)["quantityOnHand"] = on == 0 ? "0" : (on < 0 ? "-" : "") + bill::qtyText(on < 0 ? -on : on);
      c.app.putDoc("inventory", c.shopId, *row);
      logStockMove(c.app, c.shopId, m.pid, "RETURN_IN", m.millis, on, number, godown);
    }
    if (!m.serialsOut.empty()) keepSerials(c.app, c.shopId, m.pid, m.serialsOut, false);
    if (!m.serialsIn.empty()) keepSerials(c.app, c.shopId, m.pid, m.serialsIn, true);
  }
}

// Sets what of the note's credit came off the bill and what is owed back to the customer, with the
// bill's running credit already counting this note's total.
void settleAgainstBill(json& n, const json& inv) {
  int64_t total = num(n, "totalPaise");
  int64_t dueWithout = num(inv, "totalPaise") + num(inv, "debitedPaise") - num(inv, "amountPaidPaise") - (num(inv, "creditedPaise") - total);
  int64_t applied = std::clamp<int64_t>(dueWithout, 0, total);
  n["appliedToBillPaise"] = applied;
  n["owedPaise"] = total - applied;
}

// After an issued note changed, what each issued note of the bill took off the bill and owes back
// is worked out again in the order they were issued; a note already paid back keeps its share.
void resettleBill(Ctx& c, const json& inv, json& edited) {
  std::vector<json> notes;
  for (auto& o : c.app.listDocs("creditNotes", c.shopId))
    if (o.value("originalInvoiceId", "") == inv["id"] && o.value("status", "") == "ISSUED") notes.push_back(o["id"] == edited["id"] ? edited : o);
  std::stable_sort(notes.begin(), notes.end(), [](const json& a, const json& b) { return a.value("issuedAt", "") < b.value("issuedAt", ""); });
  int64_t due = num(inv, "totalPaise") + num(inv, "debitedPaise") - num(inv, "amountPaidPaise");
  for (auto& o : notes) {
    int64_t total = num(o, "totalPaise");
    int64_t applied = num(o, "paidBackPaise") > 0 ? num(o, "appliedToBillPaise") : std::clamp<int64_t>(due, 0, total);
    due -= applied;
    if (o["id"] == edited["id"]) {
      edited["appliedToBillPaise"] = applied;
      edited["owedPaise"] = total - applied;
    } else if (applied != num(o, "appliedToBillPaise")) {
      o["appliedToBillPaise"] = applied;
      o["owedPaise"] = total - applied;
      c.app.putDoc("creditNotes", c.shopId, o);
    }
  }
}

void addHistory(Ctx& c, json& n, const char* action, const std::string& reason) {
  auto h = n.value("history", json::array());
  h.push_back({{"at", c.app.nowIso()}, {"by", c.userId}, {"action", action}, {"reason", reason.empty() ? json(nullptr) : json(reason)},
               {"totalPaise", num(n, "totalPaise")}});
  n["history"] = h;
}

// An issued note changed within its lock: its number and date stay; it is priced again against
// what the bill sold less the other notes, the stock and the bill's credit move by the difference,
// and the reason the clerk gives is kept in its history.
json editIssued(Ctx& c, json n) {
  auto lock = withLock(c, n)["editLock"];
  if (!lock.value("editable", false)) throw ApiFail{409, lock["reason"].get<std::string>(), "NOTE_LOCKED", {{"status", n["status"]}}};
  if (auto d = optString(c.body, "creditNoteDate", 10); d && *d != n.value("creditNoteDate", ""))
    throw ApiFail{422, "An issued credit note keeps its date.", "NOTE_DATE_FIXED", {{"field", "creditNoteDate"}}};
  auto reason = trimmed(httplib::detail::decode_url(c.header("X-Edit-Reason"), false)).substr(0, 240);
  if (reason.empty())
    throw ApiFail{428, "This credit note is issued. Say why it is being changed.", "CONFIRM_REQUIRED", {{"needReason", true}, {"needPin", false}}};
  auto inv = issuedInvoiceForNote(c, n["originalInvoiceId"], "credit");
  json before = n["lines"];
  int64_t oldTotal = num(n, "totalPaise");
  takeHeader(c, n);
  priceNote(c, n, inv, c.body.contains("lines") ? c.body["lines"] : askOf(n));
  moveReturnedStock(c, inv, n["lines"], before, n["creditNoteNumber"].get<std::string>());
  inv["creditedPaise"] = num(inv, "creditedPaise") + num(n, "totalPaise") - oldTotal;
  setBalance(inv);
  c.app.putDoc("invoices", c.shopId, inv);
  resettleBill(c, inv, n);
  n["revisions"] = n.value("revisions", 0) + 1;
  addHistory(c, n, "EDITED", reason);
  c.app.putDoc("creditNotes", c.shopId, n);
  return withLock(c, n);
}

json newNote(Ctx& c, const json& inv) {
  return {{"id", newId("cn_")}, {"status", "DRAFT"}, {"creditNoteNumber", nullptr}, {"creditNoteDate", c.app.todayIst()},
          {"originalInvoiceId", inv["id"]}, {"originalInvoiceNumber", inv["invoiceNumber"]}, {"originalInvoiceDate", inv["invoiceDate"]}, {"contactId", inv.value("contactId", json())},
          {"buyerSnapshot", {{"displayName", inv["buyerSnapshot"].value("displayName", "")}, {"gstin", inv["buyerSnapshot"].value("gstin", json())}}},
          {"notes", nullptr}, {"createdBy", c.userId}, {"createdAt", c.app.nowIso()}};
}

// Numbers a priced draft note, puts its goods back on the shelf and takes its credit off the bill.
void issueNote(Ctx& c, json& n, json& inv) {
  std::string fy = bill::fiscalYearOf(n.value("creditNoteDate", c.app.todayIst()));
  int64_t seq = lastSequence(c.app, c.shopId, SERIES_KEY, fy) + 1;
  setLastSequence(c.app, c.shopId, SERIES_KEY, fy, seq);
  n["creditNoteNumber"] = bill::renderNumber(NUMBER_FORMAT, fy, seq, "CN");
  n["status"] = "ISSUED";
  n["issuedAt"] = c.app.nowIso();
  // The goods go back on the shelf.
  moveReturnedStock(c, inv, n["lines"], json::array(), n["creditNoteNumber"].get<std::string>());
  // The credit first comes off what the bill still owes; the rest was paid and is owed back.
  inv["creditedPaise"] = num(inv, "creditedPaise") + num(n, "totalPaise");
  setBalance(inv);
  c.app.putDoc("invoices", c.shopId, inv);
  settleAgainstBill(n, inv);
  n["paidBackPaise"] = 0;
  addHistory(c, n, "ISSUED", "");
  c.app.putDoc("creditNotes", c.shopId, n);
}

}  // namespace

json issueCreditNoteFor(Ctx& c, json inv, const json& lines, const std::string& reason) {
  json n = newNote(c, inv);
  n["reason"] = reason;
  priceNote(c, n, inv, lines);
  issueNote(c, n, inv);
  return n;
}

void registerCreditNotes(App& app) {
  app.route("POST", "/credit-notes", [](Ctx& c) {
    auto inv = issuedInvoiceForNote(c, needString(c.body, "originalInvoiceId", 100), "credit");
    if (trimmed(optString(c.body, "reason", 240).value_or("")).empty())
      throw ApiFail{400, "Say why it is coming back.", "REASON_REQUIRED", {{"field", "reason"}}};
    json n = newNote(c, inv);
    takeHeader(c, n);
    priceNote(c, n, inv, c.body.value("lines", json()));
    c.app.putDoc("creditNotes", c.shopId, n);
    c.status = 201;
    return withLock(c, n);
  }, {true, "billing.write"});

  app.route("GET", "/credit-notes", [](Ctx& c) {
    auto status = c.query("status"), invoice = c.query("invoiceId");
    std::vector<json> rows;
    for (auto& n : c.app.listDocs("creditNotes", c.shopId))
      if ((status.empty() || n.value("status", "") == status) && (invoice.empty() || n.value("originalInvoiceId", "") == invoice))
        rows.push_back(withLock(c, n));
    std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
      return a.value("createdAt", "") != b.value("createdAt", "") ? a.value("createdAt", "") > b.value("createdAt", "") : a.value("id", "") > b.value("id", "");
    });
    return pageOf(rows, c, 20, 100);
  }, {true, "billing.read"});

  app.route("GET", "/credit-notes/{id}", [](Ctx& c) { return withLock(c, noteOr404(c, c.params[0])); }, {true, "billing.read"});

  app.route("PATCH", "/credit-notes/{id}", [](Ctx& c) {
    auto n = noteOr404(c, c.params[0]);
    if (n.value("status", "") == "ISSUED") return editIssued(c, n);
    needDraft(n);
    auto inv = issuedInvoiceForNote(c, n["originalInvoiceId"], "credit");
    takeHeader(c, n);
    if (c.body.contains("lines")) priceNote(c, n, inv, c.body["lines"]);
    else if (c.body.contains("creditNoteDate")) priceNote(c, n, inv, askOf(n));
    c.app.putDoc("creditNotes", c.shopId, n);
    return withLock(c, n);
  }, {true, "billing.write"});

  app.route("POST", "/credit-notes/{id}/issue", [](Ctx& c) {
    auto n = noteOr404(c, c.params[0]);
    needDraft(n);
    auto inv = issuedInvoiceForNote(c, n["originalInvoiceId"], "credit");
    // Priced again against the bill as it stands, so two drafts cannot both take the last pieces.
    priceNote(c, n, inv, askOf(n));
    issueNote(c, n, inv);
    return withLock(c, n);
  }, {true, "billing.write"});

  app.route("POST", "/credit-notes/{id}/cancel", [](Ctx& c) {
    auto n = noteOr404(c, c.params[0]);
    needDraft(n);
    n["status"] = "CANCELLED";
    n["cancelledAt"] = c.app.nowIso();
    c.app.putDoc("creditNotes", c.shopId, n);
    return withLock(c, n);
  }, {true, "billing.write"});

  // A document's history: for a credit note, its issue and each change made after it; for a bill,
  // each change made after it was issued; for a lorry receipt, each change and status move; each
  // with the reason given.
  app.route("GET", "/trust/history/{id}/{id}", [](Ctx& c) {
    json n;
    if (c.params[0] == "credit_note") n = noteOr404(c, c.params[1]);
    else if (c.params[0] == "invoice") {
      auto inv = c.app.shopDocRef("invoices", c.shopId, c.params[1]);
      if (!inv) throw ApiFail{404, "No such invoice.", "NOT_FOUND"};
      n = *inv;
    } else if (c.params[0] == "consignment_note") {
      auto lr = c.app.shopDocRef("consignment_notes", c.shopId, c.params[1]);
      if (!lr) throw ApiFail{404, "No such lorry receipt.", "NOT_FOUND"};
      n = *lr;
    } else throw ApiFail{404, "No history is kept for that kind of document.", "NOT_FOUND", {{"kind", c.params[0]}}};
    json items = json::array();
    for (auto& h : n.value("history", json::array())) items.push_back(h);
    std::reverse(items.begin(), items.end());  // newest first
    return json{{"items", items}};
  }, {true, "billing.read"});

  // Passing a note's credit on to the farmers is for grain-market bills; this cloud keeps no
  // grain-market accounts, so no note here can pass its credit on.
  app.route("GET", "/mandi/credit-notes/{id}/pass", [](Ctx& c) {
    auto n = noteOr404(c, c.params[0]);
    auto inv = c.app.shopDocRef("invoices", c.shopId, n.value("originalInvoiceId", ""));
    bool mandi = inv && inv->value("origin", json()) == json("MANDI");
    return json{{"eligible", false},
                {"reason", mandi ? "The farmers' accounts of this sale are not kept here." : "This note is not on a grain-market sale, so there is no farmer to pass it on to."},
                {"farmers", json::array()}};
  }, {true, "billing.read"});

  app.route("GET", "/credit-notes/{id}/pay-back", [](Ctx& c) { return payBackState(noteOr404(c, c.params[0])); }, {true, "billing.read"});

  app.route("POST", "/credit-notes/{id}/pay-back", [](Ctx& c) {
    auto n = noteOr404(c, c.params[0]);
    auto way = needString(c.body, "source", 20);
    if (std::find(PAY_BACK_WAYS.begin(), PAY_BACK_WAYS.end(), way) == PAY_BACK_WAYS.end())
      throw ApiFail{400, "source must be one of CASH, UPI, BANK", "FIELD_VALUE", {{"field", "source"}}};
    int64_t owed = owedNow(c, n);
    // Money handed back: the refund box, or a manager's approval of this note and amount.
    auto approval = needApproval(c, "refund", "billing.refund", c.params[0], owed);
    n["paidBackPaise"] = owed;
    n["payBack"] = {{"way", way}, {"amountPaise", owed}, {"bankAccountId", c.body.value("bankAccountId", json())}, {"at", c.app.nowIso()}, {"by", c.userId}};
    if (approval) n["payBack"]["approvalId"] = *approval;
    c.app.putDoc("creditNotes", c.shopId, n);
    return payBackState(n);
  }, {true, "payments.write"});

  app.route("POST", "/store-credit/credit-notes/{id}/keep", [](Ctx& c) {
    auto n = noteOr404(c, c.params[0]);
    int64_t owed = owedNow(c, n);
    if (!n["contactId"].is_string()) throw ApiFail{422, "Store credit needs a customer on the bill.", "CONTACT_REQUIRED"};
    std::string ref = "Credit note " + n["creditNoteNumber"].get<std::string>();
    json p = {{"id", newId("pm_")}, {"source", "OTHER"}, {"reference", ref}, {"amountPaise", owed}, {"unappliedAmountPaise", owed},
              {"allocations", json::array()}, {"refunds", json::array()}, {"receipts", json::array()}, {"suggestions", json::array()},
              {"recordedBy", c.userId}, {"contactId", n["contactId"]}, {"payerName", n["buyerSnapshot"].value("displayName", "")},
              {"receivedAt", c.app.nowIso()}, {"status", "UNMATCHED"}, {"storeCreditOf", n["id"]}};
    c.app.putDoc("payments", c.shopId, p);
    n["paidBackPaise"] = owed;
    n["payBack"] = {{"way", "NEXT"}, {"amountPaise", owed}, {"paymentId", p["id"]}, {"at", c.app.nowIso()}, {"by", c.userId}};
    c.app.putDoc("creditNotes", c.shopId, n);
    return payBackState(n);
  }, {true, "payments.write"});

  // A customer's store credit: what each kept credit has left, and the bills it was spent on.
  app.route("GET", "/store-credit/customers/{id}", [](Ctx& c) {
    int64_t balance = 0;
    json vouchers = json::array(), spent = json::array();
    for (auto& p : c.app.listDocs("payments", c.shopId)) {
      if (!p.contains("storeCreditOf") || p.value("contactId", json()) != json(c.params[0]) || p.value("status", "") == "CANCELLED") continue;
      balance += num(p, "unappliedAmountPaise");
      vouchers.push_back({{"paymentId", p["id"]}, {"date", p["receivedAt"]}, {"reference", p["reference"]}, {"amountPaise", p["amountPaise"]},
                          {"leftPaise", p["unappliedAmountPaise"]}});
      for (auto& a : p.value("allocations", json::array()))
        if (a.contains("invoiceId"))
          spent.push_back({{"invoiceId", a["invoiceId"]}, {"date", p["receivedAt"]}, {"invoiceNumber", a.value("invoice", json::object()).value("invoiceNumber", json())},
                           {"amountPaise", a["amountPaise"]}});
    }
    return json{{"balancePaise", balance}, {"vouchers", vouchers}, {"spent", spent}};
  }, {true, "payments.read"});

  // Store credit spent on an issued bill of the same customer, from the oldest credit kept first;
  // never more than the bill owes nor more than the customer holds.
  app.route("POST", "/store-credit/apply", [](Ctx& c) {
    auto iid = needString(c.body, "invoiceId", 100);
    auto amount = needInt(c.body, "amountPaise");
    if (amount <= 0) throw ApiFail{400, "amountPaise must be above 0", "FIELD_VALUE", {{"field", "amountPaise"}}};
    auto inv = c.app.getShopDoc("invoices", c.shopId, iid);
    if (!inv) throw ApiFail{404, "Invoice not found", "NOT_FOUND", {{"id", iid}}};
    if (inv->value("status", "") != "ISSUED") throw ApiFail{409, "Only an issued bill can take store credit.", "INVOICE_NOT_ISSUED", {{"id", iid}}};
    if (!(*inv)["contactId"].is_string()) throw ApiFail{422, "Store credit needs a customer on the bill.", "CONTACT_REQUIRED"};
    int64_t due = inv->value("balanceDuePaise", int64_t(0));
    if (amount > due) throw ApiFail{422, "That is more than the bill still owes.", "OVER_BALANCE", {{"balanceDuePaise", due}}};
    std::vector<json> held;
    int64_t balance = 0;
    for (auto& p : c.app.listDocs("payments", c.shopId)) {
      if (!p.contains("storeCreditOf") || p.value("contactId", json()) != (*inv)["contactId"] || p.value("status", "") == "CANCELLED") continue;
      if (num(p, "unappliedAmountPaise") <= 0) continue;
      balance += num(p, "unappliedAmountPaise");
      held.push_back(p);
    }
    if (amount > balance)
      throw ApiFail{422, "The customer does not hold that much store credit.", "STORE_CREDIT_SHORT", {{"balancePaise", balance}}};
    std::stable_sort(held.begin(), held.end(), [](const json& a, const json& b) { return a.value("receivedAt", "") < b.value("receivedAt", ""); });
    int64_t left = amount;
    (*inv)["amountPaidPaise"] = inv->value("amountPaidPaise", int64_t(0)) + amount;
    setBalance(*inv);
    for (auto& p : held) {
      if (left == 0) break;
      int64_t take = std::min(left, num(p, "unappliedAmountPaise"));
      left -= take;
      p["allocations"].push_back({{"id", newId("al_")}, {"invoiceId", iid}, {"amountPaise", take}, {"at", c.app.nowIso()},
                                  {"invoice", {{"invoiceNumber", (*inv)["invoiceNumber"]}, {"balanceDuePaise", (*inv)["balanceDuePaise"]}}}});
      p["unappliedAmountPaise"] = num(p, "unappliedAmountPaise") - take;
      p["status"] = num(p, "unappliedAmountPaise") == 0 ? "MATCHED" : "PARTIALLY_ALLOCATED";
      c.app.putDoc("payments", c.shopId, p);
    }
    c.app.putDoc("invoices", c.shopId, *inv);
    return json{{"appliedPaise", amount}, {"balancePaise", balance - amount}, {"invoiceId", iid}, {"balanceDuePaise", (*inv)["balanceDuePaise"]}};
  }, {true, "payments.write"});
}

}  // namespace dc
