// Job orders: a repair, a vehicle, a tailoring order, an event booking or a print job that a
// customer leaves with the shop. A job moves forward through its statuses (checked here, whatever
// the desk offered), takes approvals and advances, and is billed once as a draft invoice that the
// clerk issues, with the advances taken put against it. A device's lock code is given back only to
// members who may change jobs, never in lists or papers, and is forgotten once the job is delivered.
#include "family_jobs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "billing.h"
#include "body_fields.h"
#include "money.h"
#include "family_delivery.h"
#include "family_memberships.h"
#include "sales_docs.h"

namespace dc {

namespace {

using body::bad;
using body::lower;

// Position is rank: jobMoveProblem compares places in this list, so a status put in the wrong spot
// changes which moves pass. CANCELLED is left out on purpose of that ranking, and the code that
// must accept it names it separately.
const std::vector<std::string> ORDER = {"RECEIVED", "IN_PROGRESS", "READY", "DELIVERED"};
const std::vector<std::string> KINDS = {"TAILOR", "EVENT", "PRINT"};
const std::vector<std::string> STAGES = {"PARTS_ORDERED", "WAITING_PARTS", "WAITING_APPROVAL", "TESTING"};
const std::vector<std::string> HOWS = {"PHONE", "WHATSAPP", "IN_PERSON", "WRITTEN"};
const std::vector<std::string> MODES = {"CASH", "UPI", "CARD", "BANK", "CHEQUE"};
const std::vector<std::string> FUEL = {"EMPTY", "QUARTER", "HALF", "THREE_QUARTER", "FULL"};
const std::vector<std::string> CLAIMS = {"CASHLESS", "REIMBURSEMENT"};
const std::vector<std::string> PICKUPS = {"PICKUP", "DROP", "BOTH"};
const std::vector<std::string> AREAS = {"FRONT_BUMPER", "REAR_BUMPER", "BONNET", "BOOT", "ROOF", "LEFT_SIDE", "RIGHT_SIDE", "GLASS",
                                        "LIGHTS", "MIRRORS", "WHEELS", "SEATS", "TANK_BODY", "CONTROLS", "OTHER"};
const std::vector<std::string> MARKS = {"SCRATCH", "DENT", "CRACK", "MISSING", "PAINT"};
const std::vector<std::string> SLOTS = {"MORNING", "EVENING", "FULL_DAY"};
const std::vector<std::string> BASES = {"PLATE", "DAY", "FIXED"};
const std::vector<std::string> PROOFS = {"SENT", "CHANGES", "APPROVED"};
constexpr size_t MAX_PHOTOS = 8;
constexpr size_t MAX_MARKS = 30;
// Counts the text of the whole data URL, not the bytes of the picture. Base64 turns 3 bytes into 4
// characters, so 3,000,000 characters hold a picture of about 2.25 million bytes.
constexpr size_t MAX_PHOTO_TEXT = 3'000'000;
constexpr size_t MAX_ARTWORK = 5 * 1024 * 1024;
// Amounts are in paise, so 100 crore rupees (1,000,000,000) is written with two more zeros. The
// bound also keeps products such as amount times tax rate in voucherFor well inside 64 bits.
constexpr int64_t MAX_MONEY = 100'000'000'000;  // Rs 100 crore: far beyond any job

bool among(const std::vector<std::string>& set, const std::string& v) { return std::find(set.begin(), set.end(), v) != set.end(); }



// A text field of at most `most` characters, trimmed; null when blank.
json textOrNull(const json& body, const char* field, size_t most) {
  // The limit passed here is wider than the field's own, 180 for a 40-character field, so spaces
  // around a text do not get it refused. The strict limit is checked below on the trimmed text.
  auto v = optString(body, field, most * 4 + 20);
  if (!v) return nullptr;
  auto t = trimmed(*v);
  if (t.size() > most) throw bad(field, std::string(field) + " is at most " + std::to_string(most) + " characters", "FIELD_TOO_LONG");
  return t.empty() ? json(nullptr) : json(t);
}

// The limit of 10 is the length of YYYY-MM-DD, so a longer text fails as too long before it is
// looked at as a day. Blank gives null, which callers store to clear the day.
json dayOrNull(const json& body, const char* field) {
  auto v = textOrNull(body, field, 10);
  if (v.is_null()) return v;
  if (!isDayText(v.get<std::string>())) throw bad(field, std::string(field) + " must be a day YYYY-MM-DD");
  return v;
}

// A whole number from lo to hi, or null when absent.
json intOrNull(const json& body, const char* field, int64_t lo, int64_t hi) {
  // Absent and null are answered first, so an empty result from optInt after this point means a
  // value was sent that is not a usable number, and it is refused. Zero stays a number and is not
  // mixed up with null.
  if (!body.contains(field) || body[field].is_null()) return nullptr;
  auto v = optInt(body, field);
  if (!v || *v < lo || *v > hi) throw bad(field, std::string(field) + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return *v;
}

// Values are matched exactly after trimming, so "cash" does not pass for "CASH". A blank text
// gives null rather than an error; callers that need a value must check for null themselves.
json choiceOrNull(const json& body, const char* field, const std::vector<std::string>& set) {
  auto v = textOrNull(body, field, 40);
  if (v.is_null()) return v;
  if (!among(set, v.get<std::string>())) throw bad(field, std::string(field) + " is not one of its values");
  return v;
}

// The same three statuses are written out in the SQL of doubleBooking and of the open counts in
// the list route. A new open status has to be added in all of these places.
bool isOpen(const std::string& status) { return status == "RECEIVED" || status == "IN_PROGRESS" || status == "READY"; }

// A contact marked deleted is refused like one that was never there, and so is a vendor; a contact
// with no type counts as a customer. Because takeFields calls this on each save, a PATCH also
// needs the job's customer to be still in the shop.
json contactOr422(Ctx& c, const std::string& id) {
  auto p = c.app.shopDocRef("contacts", c.shopId, id);
  if (!p || !p->value("deletedAt", json()).is_null() || p->value("type", "CUSTOMER") == "VENDOR")
    throw ApiFail{422, "That customer is not in the shop.", "CONTACT_UNKNOWN", {{"field", "contactId"}, {"id", id}}};
  return *p;
}

// ---- the table ----

std::string searchText(const json& j) {
  // The line break after each value keeps a search from matching the end of one field joined to
  // the start of the next. The text is lowered here and the list route lowers what was typed, so
  // upper and lower case do not matter.
  std::string hay;
  for (auto f : {"number", "customerName", "customerPhone", "itemName", "serialNo", "regNo", "problem"})
    if (j.value(f, json()).is_string()) hay += lower(j[f].get<std::string>()) + "\n";
  return hay;
}

// The doc column holds the whole job and is what reads parse; the other columns are copies kept
// for filters, sorting and search. Writing both in one statement keeps them in step, so a change
// to a job should go through here. The row is replaced by shop and id, which lets one statement
// serve create and update. The id, number, receivedAt, problem and status must already be texts,
// or the reads below throw.
void saveJob(Ctx& c, json& j) {
  j["updatedAt"] = c.app.nowIso();
  // Anything that is not a text becomes SQL NULL, so a due date that was cleared also leaves its
  // column, and the job sorts among those without a date.
  auto opt = [&](const char* f) { return j.value(f, json()).is_string() ? DbValue(j[f].get<std::string>()) : DbValue(nullptr); };
  c.app.db().run("INSERT OR REPLACE INTO job_orders(shop_id,id,number,reg_no,received_at,problem,delivered_at,status,kind,contact_id,due_date,"
                 "search,doc) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                 {c.shopId, j["id"].get<std::string>(), j["number"].get<std::string>(), opt("regNo"), j["receivedAt"].get<std::string>(),
                  j["problem"].get<std::string>(), opt("deliveredAt"), j["status"].get<std::string>(), opt("kind"), opt("contactId"),
                  opt("dueDate"), searchText(j), dumpJson(j)});
}

// The shop is part of the lookup, so the id of another shop's job gives the same 404 as an unknown
// id. What comes back is a copy: changes to it are lost unless the caller ends with saveJob.
json jobOr404(Ctx& c, const std::string& id) {
  auto text = c.app.db().oneText("SELECT doc FROM job_orders WHERE shop_id=? AND id=?", {c.shopId, id});
  if (!text) throw ApiFail{404, "No such job in this shop.", "NOT_FOUND", {{"id", id}}};
  return json::parse(*text);
}

// Refuses the two final statuses and lets the rest pass, READY included. Routes that allow work
// after delivery, such as labour and photos, do not call this and check for CANCELLED alone.
void needOpen(const json& j) {
  auto st = j.value("status", "");
  if (st == "DELIVERED") throw ApiFail{409, "This job is delivered — it cannot be changed.", "JOB_DELIVERED"};
  if (st == "CANCELLED") throw ApiFail{409, "This job is cancelled — it cannot be changed.", "JOB_CANCELLED"};
}

bool isAutomobile(Ctx& c) { return businessRecord(c.app, c.shopId, c.userId).value("industryType", json("")) == "automobile"; }

// ---- the bill and the money the job holds ----

std::optional<json> billOf(Ctx& c, const json& j) {
  if (!j.value("invoiceId", json()).is_string()) return std::nullopt;
  return c.app.getShopDoc("invoices", c.shopId, j["invoiceId"].get<std::string>());
}

// A cancelled bill counts as no bill. After the clerk cancels one, the job can be billed again,
// cancelled, given other lines or moved to another customer, even though invoiceId still names the
// old invoice.
bool hasLiveBill(Ctx& c, const json& j) {
  auto inv = billOf(c, j);
  return inv && inv->value("status", "") != "CANCELLED";
}

// Adds the amounts as they were taken, whether or not they have since been put against the bill.
// What is still free is in each advance's unappliedAmountPaise, which jobView adds up on its own.
int64_t advanceSum(const json& j) {
  int64_t s = 0;
  for (auto& a : j.value("advances", json::array())) s += a.value("amountPaise", int64_t(0));
  return s;
}

// The receipt voucher of an advance: parts carry no GST on an advance; when the job has a service
// on it, the GST is inside the advance at the highest rate among its services.
json voucherFor(Ctx& c, const json& j, int64_t amount) {
  // Takes the next number of the RV series for the fiscal year of today's Indian date and stores
  // it at once. The advance route therefore makes its checks before calling this, so that a
  // refused request does not use up a number.
  std::string fy = bill::fiscalYearOf(c.app.todayIst());
  int64_t seq = lastSequence(c.app, c.shopId, "RV", fy) + 1;
  setLastSequence(c.app, c.shopId, "RV", fy, seq);
  json v = {{"id", newId("rv_")}, {"number", bill::renderNumber(DEFAULT_INVOICE_FORMAT, fy, seq, "RV")}, {"kind", "GOODS"}, {"gstRateBps", 0},
            {"cgstPaise", 0}, {"sgstPaise", 0}, {"igstPaise", 0}};
  // -1 means no service was found, which differs from a service taxed at 0: the first leaves the
  // voucher as GOODS, the second makes it SERVICE with no tax. Lines whose service item can no
  // longer be found are skipped.
  int64_t rate = -1;
  for (auto& l : j.value("lines", json::array())) {
    if (!l.value("serviceItemId", json()).is_string()) continue;
    auto s = c.app.shopDocRef("service-items", c.shopId, l["serviceItemId"].get<std::string>());
    if (s) rate = std::max<int64_t>(rate, s->value("defaultGstRateBps", int64_t(0)));
  }
  if (rate < 0) return v;
  v["kind"] = "SERVICE";
  v["gstRateBps"] = rate;
  // The advance already includes the tax, so the tax is amount x rate / (10000 + rate). An advance
  // of 118000 paise at 1800 basis points gives 118000 x 1800 / 11800 = 18000 paise, leaving 100000
  // as the value before tax.
  int64_t tax = bill::divRound(amount * rate, 10000 + rate);
  auto shopState = businessRecord(c.app, c.shopId, c.userId).value("stateCode", json(""));
  auto who = c.app.shopDocRef("contacts", c.shopId, j.value("contactId", ""));
  auto theirState = who ? who->value("stateCode", json("")) : json("");
  // IGST is used when the customer's state is known and differs from the shop's. A customer with
  // no state on record is treated as being in the shop's own state, so the tax is split into CGST
  // and SGST below.
  if (theirState.is_string() && shopState.is_string() && !theirState.get<std::string>().empty() && theirState != shopState) v["igstPaise"] = tax;
  else {
    auto h = bill::splitTax(tax, true, false);
    v["cgstPaise"] = h.cgst;
    v["sgstPaise"] = h.sgst;
  }
  return v;
}

// Passes on one advance with the job and voucher it belongs to and the amount still held from it.
// The advance route calls it with the full amount, applyAdvances with what is left after a bill
// has taken its part. The advance must carry its voucher, because reading a missing key of a const
// json object is undefined.
void keepHeld(Ctx& c, const json& j, const json& a, int64_t held) {
  holdAdvance(c.app, c.shopId, {a.value("id", ""), j.value("customerName", ""), "job-order", j.value("id", ""), j.value("number", ""),
                                a.value("receivedAt", ""), held, a["voucher"].value("id", ""), a["voucher"].value("number", ""),
                                a.value("amountPaise", int64_t(0))});
}

// Puts what the job's advances still hold against its bill, up to what the bill owes; answers the amount put.
int64_t applyAdvances(Ctx& c, json& j, json& inv) {
  // Works on the job and the invoice in memory, both passed by reference. The caller must store
  // both afterwards; storing one alone would leave the advance and the bill disagreeing about how
  // much was used.
  return applyHeldAdvances(c, j["advances"], inv, [&](const json& a, int64_t held) { keepHeld(c, j, a, held); });
}

// ---- what a save may carry ----

json damageMarksOf(const json& body) {
  // Absent and null both give an empty list here. takeFields calls this when the field was sent,
  // so a null clears the marks while an absent field leaves the stored ones as they are.
  if (!body.contains("damageMarks") || body["damageMarks"].is_null()) return json::array();
  auto& m = body["damageMarks"];
  if (!m.is_array() || m.size() > MAX_MARKS) throw bad("damageMarks", "damageMarks lists at most 30 marks");
  json out = json::array();
  for (auto& x : m) {
    if (!x.is_object()) throw bad("damageMarks", "Each mark is {area, kind, note}", "FIELD_TYPE");
    auto area = choiceOrNull(x, "area", AREAS), kind = choiceOrNull(x, "kind", MARKS);
    if (area.is_null() || kind.is_null()) throw bad("damageMarks", "Each mark needs its area and kind");
    // Each mark is built anew from the known fields, so anything else the client sent inside it is
    // not stored.
    json one = {{"area", area}, {"kind", kind}};
    if (auto n = textOrNull(x, "note", 120); !n.is_null()) one["note"] = n;
    out.push_back(one);
  }
  return out;
}

// Checks the shape and the number of rows, not what is in them: the caller checks each row. Null
// tells the caller that nothing was sent, and the callers here turn it into an empty list.
json rowsOf(const json& body, const char* field, size_t most) {
  if (!body.contains(field) || body[field].is_null()) return nullptr;
  if (!body[field].is_array() || body[field].size() > most)
    throw bad(field, std::string(field) + " lists at most " + std::to_string(most) + " rows");
  return body[field];
}

json paiseOrNull(const json& body, const char* field) { return intOrNull(body, field, 0, MAX_MONEY); }

// The fields of a create or an update, checked and put on the job.
void takeFields(Ctx& c, json& j, bool automobile) {
  // Fields follow two rules, and the difference matters to whoever sends a PATCH. The customer,
  // item and problem are required each time, and the serial number, accessories, technician,
  // notes, estimate, due date, registration number and unbilled lines are written on each save, so
  // leaving one out clears it. Fields behind a contains check keep their stored value when absent
  // and are cleared by null. A refusal can come after some fields were set; that does no harm
  // because callers save only once this returns.
  const json& b = c.body;
  auto contactId = needString(b, "contactId", 100);
  auto who = contactOr422(c, contactId);
  j["contactId"] = contactId;
  // The name and phone are copied on to the job, and lists, search and papers read the copy. A
  // later change to the contact shows on the job after its next save through here.
  j["customerName"] = who.value("displayName", "");
  j["customerPhone"] = who.value("phone", json());
  auto item = textOrNull(b, "itemName", 191), problem = textOrNull(b, "problem", 1000);
  if (item.is_null()) throw bad("itemName", "Say what was handed in", "FIELD_REQUIRED");
  if (problem.is_null()) throw bad("problem", "Say what is wrong", "FIELD_REQUIRED");
  j["itemName"] = item;
  j["problem"] = problem;
  for (auto [f, most] : std::vector<std::pair<const char*, size_t>>{{"serialNo", 64}, {"accessories", 300}, {"technician", 80}, {"notes", 2000}})
    j[f] = textOrNull(b, f, most);
  j["estimatePaise"] = paiseOrNull(b, "estimatePaise");
  j["dueDate"] = dayOrNull(b, "dueDate");
  if (b.contains("kind")) j["kind"] = choiceOrNull(b, "kind", KINDS);
  // A billed job's lines belong to its bill: what it sends back is not taken.
  if (!hasLiveBill(c, j)) {
    // While the job has no live bill, the list sent replaces the stored one in full, and an absent
    // or null field empties it. A client that edits one line has to send the others along.
    auto lines = rowsOf(b, "lines", 100);
    if (lines.is_null()) lines = json::array();
    // The name a reply shows on a line is the item's, never one sent.
    for (auto& l : lines)
      if (l.is_object()) l.erase("name");
    // The priced result is dropped, since the call is made for its checks; the job keeps the lines
    // as sent, without prices worked out here. An empty list skips the check because a job may be
    // taken in before its parts are known.
    if (!lines.empty()) pricedBill(c, {{"contactId", contactId}, {"lines", lines}});  // refuses a line that cannot be billed
    j["lines"] = lines;
  }

  // Retail device.
  if (b.contains("lockCode")) j["lockCode"] = textOrNull(b, "lockCode", 40);
  if (b.contains("warrantyDays")) j["warrantyDays"] = intOrNull(b, "warrantyDays", 0, 9999);
  // The yes or no sent is kept as a day. The first yes stores today's Indian date, a later yes
  // keeps that first date, a no clears it, and an absent field changes nothing.
  if (auto w = optBool(b, "dataWaiver"); w) j["dataWaiverAt"] = *w ? (j.value("dataWaiverAt", json()).is_string() ? j["dataWaiverAt"] : json(c.app.todayIst())) : json(nullptr);

  // Vehicle.
  if (b.contains("kmReading")) j["kmReading"] = intOrNull(b, "kmReading", 0, 9'999'999);
  if (b.contains("fuelLevel")) j["fuelLevel"] = choiceOrNull(b, "fuelLevel", FUEL);
  for (auto [f, most] : std::vector<std::pair<const char*, size_t>>{{"insurerName", 100}, {"insuranceClaimNo", 40}, {"vehicleMake", 40},
                                                                    {"policyNo", 40}, {"surveyorName", 80}, {"pickupAddress", 200}})
    if (b.contains(f)) j[f] = textOrNull(b, f, most);
  if (b.contains("vehicleYear")) j["vehicleYear"] = intOrNull(b, "vehicleYear", 1950, 2100);
  if (b.contains("claimType")) j["claimType"] = choiceOrNull(b, "claimType", CLAIMS);
  if (b.contains("pickupDrop")) j["pickupDrop"] = choiceOrNull(b, "pickupDrop", PICKUPS);
  for (auto f : {"insurerSharePaise", "customerSharePaise"})
    if (b.contains(f)) j[f] = paiseOrNull(b, f);
  if (b.contains("damageMarks")) j["damageMarks"] = damageMarksOf(b);
  if (b.contains("warrantyKm")) j["warrantyKm"] = intOrNull(b, "warrantyKm", 0, 100'000);
  if (b.contains("nextAfterKm")) j["nextAfterKm"] = intOrNull(b, "nextAfterKm", 0, 200'000);
  if (b.contains("nextAfterMonths")) j["nextAfterMonths"] = intOrNull(b, "nextAfterMonths", 0, 60);
  std::string reg = textOrNull(b, "regNo", 20).is_string() ? b["regNo"].get<std::string>() : "";
  // In an automobile shop the serial number field stands in for the registration number when none
  // was given, so such a job still gets its reg_no column and the vehicle fields on its bill.
  if (reg.empty() && automobile && j["serialNo"].is_string()) reg = j["serialNo"].get<std::string>();
  // Numbers are brought to one spelling before storing, so that visits of the same vehicle share
  // one value whatever spaces or dashes were typed. A text with no letters or digits ends up empty
  // and is stored as null.
  reg = vehicleNumberOf(reg);
  j["regNo"] = reg.empty() ? json(nullptr) : json(reg);

  // Tailoring.
  if (b.contains("measurements")) {
    // The set replaces the stored one as a whole rather than being merged into it, and null clears
    // it. Names are free text, so the number and length of entries are the limits kept here.
    auto& m = b["measurements"];
    if (!m.is_null() && (!m.is_object() || m.size() > 30)) throw bad("measurements", "measurements holds at most 30 named values");
    if (m.is_object())
      for (auto& [k, v] : m.items())
        if (k.size() > 160 || !v.is_string() || v.get<std::string>().size() > 160) throw bad("measurements", "A measurement name or value is too long");
    j["measurements"] = m;
  }
  if (b.contains("trialDate")) j["trialDate"] = dayOrNull(b, "trialDate");
  if (b.contains("karigarPieces")) j["karigarPieces"] = intOrNull(b, "karigarPieces", 1, 10'000);
  if (b.contains("karigarRatePaise")) j["karigarRatePaise"] = intOrNull(b, "karigarRatePaise", 0, 10'000'000);
  // Checked on the job after the sent values were merged in, not on the request. Sending a new
  // rate alone is therefore fine when the pieces are already stored, while clearing one of the two
  // is refused, since the pay is pieces times rate.
  if (j.value("karigarPieces", json()).is_number() != j.value("karigarRatePaise", json()).is_number())
    throw bad("karigarPieces", "Give both the pieces and the rate for the karigar, or neither");

  // Event.
  if (b.contains("venue")) j["venue"] = textOrNull(b, "venue", 200);
  if (b.contains("guests")) j["guests"] = intOrNull(b, "guests", 0, 999'999'999);
  if (b.contains("eventSlot")) j["eventSlot"] = choiceOrNull(b, "eventSlot", SLOTS);
  if (b.contains("eventDays")) j["eventDays"] = intOrNull(b, "eventDays", 1, 60);
  if (b.contains("rateBasis")) j["rateBasis"] = choiceOrNull(b, "rateBasis", BASES);
  if (b.contains("ratePaise")) j["ratePaise"] = paiseOrNull(b, "ratePaise");
  if (b.contains("balanceDueOn")) j["balanceDueOn"] = dayOrNull(b, "balanceDueOn");
  if (b.contains("depositPaise")) j["depositPaise"] = paiseOrNull(b, "depositPaise");
  if (b.contains("advancePlan")) {
    auto rows = rowsOf(b, "advancePlan", 12);
    json out = json::array();
    for (auto& r : rows.is_null() ? json::array() : rows) {
      auto day = dayOrNull(r, "dueOn");
      auto amt = intOrNull(r, "amountPaise", 1, MAX_MONEY);
      if (day.is_null() || amt.is_null()) throw bad("advancePlan", "Each instalment needs its day and amount");
      // Rows keep the order they were sent in and are not sorted by day. That order has a meaning:
      // jobView covers the instalments with the advances from the first row down.
      out.push_back({{"dueOn", day}, {"amountPaise", amt}, {"note", textOrNull(r, "note", 100)}});
    }
    j["advancePlan"] = out;
  }
  if (b.contains("vendorCosts")) {
    auto rows = rowsOf(b, "vendorCosts", 20);
    json out = json::array();
    for (auto& r : rows.is_null() ? json::array() : rows) {
      auto vendor = textOrNull(r, "vendor", 80);
      auto amt = intOrNull(r, "amountPaise", 1, MAX_MONEY), paid = intOrNull(r, "paidPaise", 0, MAX_MONEY);
      if (vendor.is_null() || amt.is_null()) throw bad("vendorCosts", "Each vendor needs a name and an amount");
      int64_t p = paid.is_null() ? 0 : paid.get<int64_t>();
      // Keeps the amount due to a vendor from going below zero in the totals of jobView. Nothing
      // paid yet may be sent as null and is stored as 0.
      if (p > amt.get<int64_t>()) throw bad("vendorCosts", "What is paid cannot be more than the amount");
      out.push_back({{"vendor", vendor}, {"what", textOrNull(r, "what", 100)}, {"amountPaise", amt}, {"paidPaise", p}});
    }
    j["vendorCosts"] = out;
  }
  // The package value is the estimate told, worked out here from the basis.
  auto basis = j.value("rateBasis", json());
  // Reads the merged job, so a change of guests alone works the package out again from the stored
  // basis and rate. With both a basis and a rate present, the result overwrites any estimatePaise
  // sent in the same request. For PLATE, 300 guests at 50000 paise give 15000000 paise; FIXED
  // takes the rate as it is.
  if (basis.is_string() && j.value("ratePaise", json()).is_number()) {
    int64_t rate = j["ratePaise"];
    int64_t times = basis == "PLATE" ? j.value("guests", json(0)).get<int64_t>() : basis == "DAY" ? j.value("eventDays", json(1)).get<int64_t>() : 1;
    if (basis == "PLATE" && times < 1) throw bad("guests", "A per-plate rate needs the number of guests");
    // Compares by division before multiplying, so the product cannot overflow. With a rate of
    // 50000 paise at most 2000000 units pass. The test for a rate above 0 comes first to avoid
    // dividing by zero.
    if (rate > 0 && times > MAX_MONEY / rate) throw bad("ratePaise", "The package value is too large");
    j["estimatePaise"] = rate * times;
  }

  // Print.
  if (b.contains("printJob")) {
    auto& p = b["printJob"];
    if (!p.is_null() && !p.is_object()) throw bad("printJob", "printJob is an object", "FIELD_TYPE");
    if (p.is_null()) j["printJob"] = nullptr;
    else {
      // The print job is rebuilt as a whole: a field left out of the object becomes null instead
      // of keeping its stored value. A client changing the paper alone must send the size,
      // quantity and proofs again.
      json out = {{"sizeText", textOrNull(p, "sizeText", 40)}, {"paperKind", textOrNull(p, "paperKind", 40)}, {"colours", textOrNull(p, "colours", 12)},
                  {"paperGsm", intOrNull(p, "paperGsm", 10, 2000)}, {"printQty", intOrNull(p, "printQty", 1, 999'999'999)},
                  {"plates", intOrNull(p, "plates", 0, 1000)}, {"setupChargePaise", paiseOrNull(p, "setupChargePaise")}};
      auto proofs = rowsOf(p, "proofs", 12);
      json list = json::array();
      int round = 0;
      for (auto& r : proofs.is_null() ? json::array() : proofs) {
        auto st = choiceOrNull(r, "state", PROOFS);
        // Rounds are numbered by place in the list, starting at 1, and a round number sent by the
        // client is ignored. Removing a row therefore renumbers those after it. A row without a
        // state counts as SENT.
        list.push_back({{"round", ++round}, {"state", st.is_null() ? json("SENT") : st}, {"on", dayOrNull(r, "on")}, {"note", textOrNull(r, "note", 120)}});
      }
      out["proofs"] = list;
      j["printJob"] = out;
    }
  }
  if (b.contains("materials")) {
    auto rows = rowsOf(b, "materials", 50);
    json out = json::array();
    for (auto& r : rows.is_null() ? json::array() : rows) {
      auto pid = textOrNull(r, "productId", 100);
      auto q = textOrNull(r, "quantity", 20);
      if (pid.is_null() || q.is_null()) throw bad("materials", "Each material needs its item and quantity");
      // The text is parsed into thousandths, so "2.5" is 2500. Text that cannot be parsed counts
      // as 0 and is refused together with zero and negative amounts. The quantity is stored as the
      // text that was sent, and jobView parses it again for the cost.
      if (bill::parseQtyMillis(q.get<std::string>()).value_or(0) <= 0) throw bad("materials", "Type how much was used, more than zero (up to 3 decimals)");
      auto prod = c.app.shopDocRef("products", c.shopId, pid.get<std::string>());
      if (!prod) throw ApiFail{422, "That paper or ink is not in your items.", "PRODUCT_UNKNOWN", {{"field", "materials"}}};
      out.push_back({{"productId", pid}, {"quantity", q}});
    }
    j["materials"] = out;
  }
}

// Another open event booking on the same day, venue and slot.
std::optional<std::string> doubleBooking(Ctx& c, const json& j) {
  // The check needs a day and a venue, so an event missing either is let through. Callers run it
  // after takeFields, on the merged job, and may pass over a clash when allowDoubleBooking is
  // true.
  if (j.value("kind", json()) != "EVENT" || !j.value("dueDate", json()).is_string() || !j.value("venue", json()).is_string()) return std::nullopt;
  auto s = c.app.db().prepare("SELECT doc FROM job_orders WHERE shop_id=? AND kind='EVENT' AND due_date=? AND id<>? "
                              "AND status IN ('RECEIVED','IN_PROGRESS','READY')");
  // The job's own id is left out of the search, otherwise saving a booking again would clash with
  // itself. This is why the create route gives the job its id before asking.
  s.bind(1, c.shopId).bind(2, j["dueDate"].get<std::string>()).bind(3, j["id"].get<std::string>());
  while (s.step()) {
    auto o = json::parse(s.text(0));
    // Venues match on the whole name without regard to case: "Rose Hall" and "rose hall" clash,
    // "Rose Hall 2" does not.
    if (lower(o.value("venue", json("")).is_string() ? o.value("venue", "") : "") != lower(j["venue"].get<std::string>())) continue;
    auto a = o.value("eventSlot", json()), b = j.value("eventSlot", json());
    // Two bookings can share the day when both name a slot, the slots differ and neither is
    // FULL_DAY, as with MORNING and EVENING. A booking with no slot might be at any hour, so it
    // clashes with each of the others.
    if (a.is_string() && b.is_string() && a != b && a != "FULL_DAY" && b != "FULL_DAY") continue;
    return o.value("number", "");
  }
  return std::nullopt;
}

// ---- the replies ----

json listItemOf(const json& j) {
  // A chosen set of fields for lists, so private ones such as the lock code stay out unless
  // someone adds them here. The fields read with square brackets are set by the create route
  // before the first save.
  return {{"id", j["id"]}, {"number", j["number"]}, {"receivedAt", j["receivedAt"]}, {"customerName", j.value("customerName", json())},
          {"itemName", j["itemName"]}, {"serialNo", j.value("serialNo", json())}, {"dueDate", j.value("dueDate", json())},
          {"status", j["status"]}, {"estimatePaise", j.value("estimatePaise", json())}, {"kind", j.value("kind", json())},
          {"stage", j.value("stage", json())}, {"regNo", j.value("regNo", json())}};
}

// Only a read of the job itself shows the lock code: the replies of writes are kept for replays.
json jobView(Ctx& c, json j, bool showLockCode = false) {
  // The code goes out when three things hold together: the route asked for it, the member has
  // billing.write, and the job is open. Otherwise the reply carries null. Since takeFields clears
  // the code on a null, a client should leave lockCode out of a PATCH instead of sending back what
  // a write reply showed. The job is passed by value, so blanking it here does not touch the
  // stored code.
  if (!showLockCode || !c.hasBox("billing.write") || !isOpen(j.value("status", ""))) j["lockCode"] = nullptr;
  int64_t adv = advanceSum(j);
  j["advancePaise"] = adv;
  json estimates = json::array();
  // An estimate points to its job and the job keeps no list of them, so the shop's estimates are
  // gone through on each view.
  for (auto& e : c.app.listDocs("estimates", c.shopId))
    if (e.value("jobOrderId", json()) == j["id"])
      estimates.push_back({{"id", e["id"]}, {"estimateNumber", e.value("estimateNumber", json())}, {"totalPaise", e.value("totalPaise", 0)},
                           {"status", e.value("status", "")}});
  j["estimates"] = estimates;
  j["invoice"] = nullptr;
  j["toPayPaise"] = nullptr;
  j["estimateVsBill"] = nullptr;
  if (auto inv = billOf(c, j)) {
    // An invoice without a balance field is taken as wholly unpaid, so its total stands in.
    int64_t total = inv->value("totalPaise", int64_t(0)), due = inv->value("balanceDuePaise", total);
    j["invoice"] = {{"id", (*inv)["id"]}, {"invoiceNumber", inv->value("invoiceNumber", json())}, {"status", inv->value("status", "")},
                    {"totalPaise", total}, {"balanceDuePaise", due}};
    // A cancelled bill is still shown above, with its status, but it asks for no money: the amount
    // to pay and the comparison with the estimate stay null.
    if (inv->value("status", "") != "CANCELLED") {
      // What the advance not yet put against the bill still covers.
      int64_t held = 0;
      for (auto& a : j["advances"]) held += a.value("unappliedAmountPaise", int64_t(0));
      // Of a balance of 100000 paise with 30000 still held, 70000 is left to collect. Advance
      // money already put against the bill has lowered the balance, so only the unapplied part is
      // taken off here. The floor of 0 covers an advance larger than the balance.
      j["toPayPaise"] = std::max<int64_t>(0, due - held);
      if (j.value("estimatePaise", json()).is_number())
        j["estimateVsBill"] = {{"estimatePaise", j["estimatePaise"]}, {"billPaise", total}, {"differencePaise", total - j["estimatePaise"].get<int64_t>()}};
    }
  }
  // The warranty runs from the hand-over day.
  j["repairWarrantyTill"] = nullptr;
  j["repairUnderWarranty"] = nullptr;
  int64_t days = j.value("warrantyDays", json()).is_number() ? j["warrantyDays"].get<int64_t>() : 0;
  if (days > 0 && j.value("deliveredAt", json()).is_string()) {
    // Whole days are added to the Indian calendar day of delivery: 30 days from 2024-03-10 runs to
    // 2024-04-09. Comparing the texts works because YYYY-MM-DD sorts in date order, and the last
    // day itself still counts as under warranty.
    auto till = dayTextOf(dayNumberOf(istDayOf(j["deliveredAt"].get<std::string>())) + days);
    j["repairWarrantyTill"] = till;
    j["repairUnderWarranty"] = c.app.todayIst() <= till;
  }
  // Tailoring pay, event money, print costing.
  if (j.value("karigarPieces", json()).is_number() && j.value("karigarRatePaise", json()).is_number())
    j["karigarPayPaise"] = j["karigarPieces"].get<int64_t>() * j["karigarRatePaise"].get<int64_t>();
  if (j.value("kind", json()) == "EVENT") {
    int64_t value = j.value("estimatePaise", json()).is_number() ? j["estimatePaise"].get<int64_t>() : 0;
    // The balance of an event is the package value less the advances taken, whatever a bill says.
    // It stays at 0 when more was taken than the package is worth.
    j["eventBalancePaise"] = std::max<int64_t>(0, value - adv);
    json rows = json::array();
    int64_t planned = 0, dueNow = 0, left = adv;
    auto today = c.app.todayIst();
    for (auto& p : j.value("advancePlan", json::array())) {
      int64_t amt = p["amountPaise"];
      planned += amt;
      // Advances fill the instalments from the first row on, regardless of the day each was
      // received. With 70000 paise taken against two rows of 50000, the first is covered and the
      // second gets the remaining 20000, so 30000 of it is counted as due once its day has come.
      int64_t covered = std::min(left, amt);
      left -= covered;
      std::string day = p["dueOn"], state = covered == amt ? "PAID" : covered > 0 ? "PART" : day == today ? "DUE" : day < today ? "OVERDUE" : "LATER";
      // PART is meant for an instalment whose day is still ahead. Once the day has come, a row
      // that is partly covered shows DUE or OVERDUE like an uncovered one, so it is not
      // overlooked.
      if (covered > 0 && covered < amt && day <= today) state = day == today ? "DUE" : "OVERDUE";
      if (day <= today) dueNow += amt - covered;
      rows.push_back({{"dueOn", day}, {"note", p.value("note", json())}, {"amountPaise", amt}, {"state", state}});
    }
    j["advanceSchedule"] = {{"rows", rows}, {"plannedPaise", planned}, {"dueNowPaise", dueNow}};
    int64_t vt = 0, vp = 0;
    for (auto& v : j.value("vendorCosts", json::array())) { vt += v.value("amountPaise", int64_t(0)); vp += v.value("paidPaise", int64_t(0)); }
    j["vendorTotals"] = {{"totalPaise", vt}, {"paidPaise", vp}, {"duePaise", vt - vp}};
  }
  json used = json::array();
  int64_t materialsPaise = 0, uncosted = 0;
  for (auto& m : j.value("materials", json::array())) {
    auto p = c.app.shopDocRef("products", c.shopId, m.value("productId", ""));
    used.push_back({{"productId", m["productId"]}, {"name", p ? p->value("name", "") : ""}, {"quantity", m["quantity"]},
                    {"unit", p ? p->value("unit", json()) : json()}});
    auto cost = p ? p->value("purchasePricePaise", json()) : json();
    // A material that was removed from the items or has no purchase price adds nothing to the
    // cost. It is counted instead, so the reader can tell that the cost and margin leave some rows
    // out.
    if (!cost.is_number()) { ++uncosted; continue; }
    // Quantities are decimal texts of up to 3 places: the cost is worked in thousandths.
    auto q = bill::parseQtyMillis(m.value("quantity", "0")).value_or(0);
    // A purchase price of 12550 paise and a quantity of "2.5" give 12550 x 2500 / 1000 = 31375
    // paise. Each row is rounded by itself before it is added.
    materialsPaise += bill::divRound(cost.get<int64_t>() * q, 1000);
  }
  j["materialsUsed"] = used;
  j["materialsShort"] = json::array();
  j["partsUsed"] = json::array();
  j["partsShort"] = json::array();
  if (j.value("kind", json()) == "PRINT" && j.value("printJob", json()).is_object()) {
    json costing = {{"materialsPaise", materialsPaise}, {"toldPaise", j.value("estimatePaise", json())}, {"marginPaise", nullptr},
                    {"costPerCopyPaise", nullptr}, {"uncostedRows", uncosted}};
    // The margin is the estimate told less the materials that have a price, and it is negative
    // when the materials cost more. Without an estimate it stays null.
    if (j["estimatePaise"].is_number()) costing["marginPaise"] = j["estimatePaise"].get<int64_t>() - materialsPaise;
    auto qty = j["printJob"].value("printQty", json());
    // A missing or zero print quantity leaves the cost per copy null, which also avoids a division
    // by zero. Materials of 31375 paise over 1000 copies show as 31 paise each.
    if (qty.is_number() && qty.get<int64_t>() > 0) costing["costPerCopyPaise"] = bill::divRound(materialsPaise, qty.get<int64_t>());
    j["printCosting"] = costing;
  }
  // Names are looked up for the reply and put on this copy of the lines. An item that is gone
  // gives a null name. If the client sends the lines back, takeFields removes the names again, so
  // they do not reach the store.
  for (auto& l : j["lines"]) {
    if (!l.is_object()) continue;
    std::shared_ptr<const json> item;
    if (l.value("productId", json()).is_string()) item = c.app.shopDocRef("products", c.shopId, l["productId"].get<std::string>());
    else if (l.value("serviceItemId", json()).is_string()) item = c.app.shopDocRef("service-items", c.shopId, l["serviceItemId"].get<std::string>());
    l["name"] = item ? item->value("name", json()) : json(nullptr);
  }
  // Reads the name alone, because the row also holds the file itself, which can be large.
  auto art = c.app.db().oneText("SELECT name FROM job_order_artwork WHERE shop_id=? AND job_id=?", {c.shopId, j["id"].get<std::string>()});
  j["hasArtwork"] = art.has_value();
  j["artworkName"] = art ? json(*art) : json(nullptr);
  j.erase("updatedAt");
  return j;
}

// Job cards have a series of their own in each shop, counted anew in each fiscal year and separate
// from the receipt vouchers. The number is taken when this is called, so the create route calls it
// last, after all refusals.
std::string jobNumber(Ctx& c) {
  std::string fy = bill::fiscalYearOf(c.app.todayIst());
  int64_t n = lastSequence(c.app, c.shopId, "JC", fy) + 1;
  setLastSequence(c.app, c.shopId, "JC", fy, n);
  return "JC/" + fy + "/" + std::to_string(n);
}

// A one-page paper of plain text lines.
std::string pagePdf(const std::vector<std::string>& lines) {
  std::string text = "BT /F1 12 Tf 60 780 Td";
  // Each line starts 20 points below the one before, from 780 points up. There is no wrapping and
  // no second page, so a long line runs past the edge and about 39 lines fit. The text goes
  // through pdfText because it is placed inside a bracketed PDF string.
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? " 0 -20 Td (" : " (") + pdfText(lines[i]) + ") Tj";
  text += " ET";
  // The references inside these objects, such as 4 0 R for the page and 5 0 R for its content, go
  // by the order of this list. Moving or adding an object means changing those numbers too. The
  // stated length must match the bytes of the stream exactly.
  return pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>",
                         "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream"});
}

// Job numbers hold slashes, which do not belong in a file name, so each character other than a
// letter, digit or dash becomes a dash. This also keeps quotes and line breaks out of the header.
// The file travels in the context, and the routes return an empty json beside it.
void pdfReply(Ctx& c, std::string body, const std::string& stem) {
  std::string name;
  for (char ch : stem) name += std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' ? ch : '-';
  c.fileType = "application/pdf";
  c.fileBody = std::move(body);
  c.headers["Content-Disposition"] = "attachment; filename=\"" + name + ".pdf\"";
}

// Gives an empty text for a stored null. Plain value() with a text default covers a missing key
// but throws on a null, and many job fields are stored as null.
std::string textOf(const json& j, const char* f) { return j.value(f, json()).is_string() ? j[f].get<std::string>() : ""; }

}  // namespace

void ensureJobTables(App& app) {
  // Runs at each start and leaves existing tables alone, so a column added to this text will not
  // appear in a database that already has the table. The artwork token is unique across shops
  // because the file address is looked up without a shop.
  app.db().exec(R"SQL(
CREATE TABLE IF NOT EXISTS job_orders(shop_id TEXT NOT NULL, id TEXT NOT NULL, number TEXT NOT NULL, reg_no TEXT,
  received_at TEXT NOT NULL, problem TEXT NOT NULL, delivered_at TEXT, status TEXT NOT NULL, kind TEXT, contact_id TEXT,
  due_date TEXT, search TEXT NOT NULL, doc TEXT NOT NULL, PRIMARY KEY(shop_id, id));
CREATE INDEX IF NOT EXISTS job_orders_recent ON job_orders(shop_id, received_at DESC, id);
CREATE INDEX IF NOT EXISTS job_orders_status ON job_orders(shop_id, status, received_at DESC);
CREATE INDEX IF NOT EXISTS job_orders_vehicle ON job_orders(shop_id, reg_no, received_at DESC);
CREATE TABLE IF NOT EXISTS job_order_photos(shop_id TEXT NOT NULL, id TEXT NOT NULL, job_id TEXT NOT NULL, data_url TEXT NOT NULL,
  note TEXT, taken_at TEXT NOT NULL, PRIMARY KEY(shop_id, id));
CREATE INDEX IF NOT EXISTS job_order_photos_job ON job_order_photos(shop_id, job_id, taken_at);
CREATE TABLE IF NOT EXISTS job_order_artwork(shop_id TEXT NOT NULL, job_id TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,
  body_hex TEXT NOT NULL, token TEXT NOT NULL, PRIMARY KEY(shop_id, job_id));
CREATE UNIQUE INDEX IF NOT EXISTS job_order_artwork_token ON job_order_artwork(token);
)SQL");
}

// Gives an empty text when the move is allowed, otherwise an error code. The final statuses are
// tested first, so nothing leaves them. Statuses may be skipped, as from RECEIVED straight to
// DELIVERED, but staying on the same one counts as backward. Cancelling is possible from each open
// status unless there is a live bill. A new code also needs its words in the status route, whose
// lookup throws on an unknown one.
std::string jobMoveProblem(const std::string& from, const std::string& to, bool hasBill) {
  if (from == "DELIVERED") return "JOB_DELIVERED";
  if (from == "CANCELLED") return "JOB_CANCELLED";
  auto at = std::find(ORDER.begin(), ORDER.end(), from);
  if (at == ORDER.end()) return "JOB_STATUS_UNKNOWN";
  if (to == "CANCELLED") return hasBill ? "JOB_HAS_BILL" : "";
  auto want = std::find(ORDER.begin(), ORDER.end(), to);
  if (want == ORDER.end()) return "JOB_STATUS_UNKNOWN";
  return want > at ? "" : "JOB_STATUS_BACKWARD";
}

// Keeps letters and digits and raises the letters, so "mh 12 ab-1234" becomes "MH12AB1234". The
// result can be empty; it is not checked against the pattern of a real number.
std::string vehicleNumberOf(const std::string& typed) {
  std::string out;
  for (char ch : typed)
    if (std::isalnum(static_cast<unsigned char>(ch))) out += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

// A vehicle's bill carries what the garage desk reads: the number, the reading, the job card, and the
// next service the job promised (its km on from this reading, its months on from today).
static json vehicleFieldsOfBill(Ctx& c, const json& j) {
  json tf = json::object();
  // Without a registration number the result stays empty, and the billing route then adds no trade
  // fields at all.
  if (!j.value("regNo", json()).is_string()) return tf;
  tf["vehicleRegNo"] = j["regNo"];
  tf["jobCardNo"] = j.value("number", "");
  if (j.value("vehicleMake", json()).is_string() && !j["vehicleMake"].get<std::string>().empty()) tf["vehicleMake"] = j["vehicleMake"];
  auto num = [&](const char* f) { auto v = j.value(f, json()); return v.is_number_integer() ? v.get<int64_t>() : int64_t{0}; };
  if (num("kmReading") > 0) tf["kmReading"] = num("kmReading");
  // A reading of 42000 km with 5000 km to the next service gives 47000. Both must be above zero: a
  // blank or zero reading counts as not taken, and a next service counted from it would mean
  // nothing.
  if (num("kmReading") > 0 && num("nextAfterKm") > 0) tf["nextServiceKm"] = num("kmReading") + num("nextAfterKm");
  if (num("nextAfterMonths") > 0)
    if (auto today = deliveryDayNumber(c.app.todayIst()))
      tf["nextServiceDate"] = deliveryDayText(memberAddMonths(*today, static_cast<int>(num("nextAfterMonths"))));
  return tf;
}

void registerJobOrders(App& app) {
  ensureJobTables(app);

  app.route("GET", "/job-orders", [](Ctx& c) {
    auto a = pageAsk(c, 20, 100);
    std::string where = " WHERE shop_id=?";
    std::vector<DbValue> args = {c.shopId};
    auto status = c.query("status");
    // "working" is a filter word of this route, not a stored status, and covers jobs received or
    // in progress but not those ready. Other words must be real statuses, so a misspelt one is
    // refused instead of giving an empty list.
    if (status == "working") where += " AND status IN ('RECEIVED','IN_PROGRESS')";
    else if (!status.empty()) {
      if (!among(ORDER, status) && status != "CANCELLED") throw ApiFail{400, "status must be working or a job status", "QUERY_VALUE", {{"field", "status"}}};
      where += " AND status=?";
      args.push_back(status);
    }
    // Each condition adds its question mark and its value together, because values are bound by
    // position. The same text and values serve the count and the page, which keeps the total in
    // agreement with the rows.
    if (auto kind = c.query("kind"); !kind.empty()) { where += " AND kind=?"; args.push_back(kind); }
    if (auto who = c.query("contactId"); !who.empty()) { where += " AND contact_id=?"; args.push_back(who); }
    if (auto from = c.query("from"); !from.empty()) { where += " AND substr(received_at,1,10)>=?"; args.push_back(from); }
    if (auto to = c.query("to"); !to.empty()) { where += " AND substr(received_at,1,10)<=?"; args.push_back(to); }
    if (auto s = lower(trimmed(c.query("search"))); !s.empty()) {
      where += " AND instr(search, ?)>0";
      args.push_back(s);
    }
    auto total = c.app.db().oneInt("SELECT COUNT(*) FROM job_orders" + where, args).value_or(0);
    // "due_date IS NULL" is 0 for dated jobs and 1 for the others, so jobs without a due date come
    // last. Ending on the id settles ties, so a job does not jump between pages when times are
    // equal.
    auto order = c.query("sort") == "due" ? " ORDER BY due_date IS NULL, due_date, received_at DESC, id" : " ORDER BY received_at DESC, id DESC";
    auto s = c.app.db().prepare("SELECT doc FROM job_orders" + where + order + " LIMIT ? OFFSET ?");
    s.bindAll(args);
    // The limit and offset come after the filter values, at the next two positions. Page 3 with 20
    // rows a page skips 40.
    s.bind(static_cast<int>(args.size()) + 1, static_cast<int64_t>(a.limit)).bind(static_cast<int>(args.size()) + 2, static_cast<int64_t>(a.page - 1) * a.limit);
    json items = json::array();
    while (s.step()) items.push_back(listItemOf(json::parse(s.text(0))));
    auto reply = pageReply(items, a, total);
    // These counts cover the whole shop and ignore the filters above. They start at zero because
    // GROUP BY gives no row for a status that has no jobs.
    json counts = {{"RECEIVED", 0}, {"IN_PROGRESS", 0}, {"READY", 0}};
    auto k = c.app.db().prepare("SELECT status, COUNT(*) FROM job_orders WHERE shop_id=? AND status IN ('RECEIVED','IN_PROGRESS','READY') GROUP BY status");
    k.bind(1, c.shopId);
    while (k.step()) counts[k.text(0)] = k.integer(1);
    reply["openCounts"] = counts;
    return reply;
  }, {true, "billing.read"});

  app.route("GET", "/job-orders/board", [](Ctx& c) {
    json groups = json::array();
    for (auto [st, label] : std::vector<std::pair<const char*, const char*>>{{"RECEIVED", "Received"}, {"IN_PROGRESS", "In progress"}, {"READY", "Ready for pickup"}}) {
      // Counts all jobs of the status, while the list below stops at 50, so the count can be
      // higher than the number of cards shown.
      auto n = c.app.db().oneInt("SELECT COUNT(*) FROM job_orders WHERE shop_id=? AND status=?", {c.shopId, std::string(st)}).value_or(0);
      auto s = c.app.db().prepare("SELECT doc FROM job_orders WHERE shop_id=? AND status=? ORDER BY due_date IS NULL, due_date, received_at LIMIT 50");
      s.bind(1, c.shopId).bind(2, std::string(st));
      json items = json::array();
      while (s.step()) {
        auto j = json::parse(s.text(0));
        items.push_back({{"id", j["id"]}, {"number", j["number"]}, {"customerName", j.value("customerName", json())}, {"itemName", j["itemName"]},
                         {"serialNo", j.value("serialNo", json())}, {"stage", j.value("stage", json())}, {"dueDate", j.value("dueDate", json())},
                         {"status", j["status"]}});
      }
      groups.push_back({{"group", st}, {"label", label}, {"count", n}, {"items", items}});
    }
    return json{{"groups", groups}};
  }, {true, "billing.read"});

  // Karigar pay of the tailoring orders delivered in the days asked, by the tailor named on the job.
  app.route("GET", "/job-orders/karigar-pay", [](Ctx& c) {
    auto from = c.query("from"), to = c.query("to");
    // The days are later compared as texts, which is right only for the YYYY-MM-DD form, so
    // another form is refused. An empty one leaves that side of the range open, and both end days
    // are included.
    for (auto* d : {&from, &to})
      if (!d->empty() && !isDayText(*d)) throw ApiFail{400, "from and to are days YYYY-MM-DD", "QUERY_VALUE"};
    auto s = c.app.db().prepare("SELECT doc FROM job_orders WHERE shop_id=? AND status='DELIVERED' ORDER BY delivered_at");
    s.bind(1, c.shopId);
    std::map<std::string, json> by;
    int64_t orders = 0, total = 0;
    while (s.step()) {
      auto j = json::parse(s.text(0));
      if (!j.value("karigarPieces", json()).is_number() || !j.value("karigarRatePaise", json()).is_number()) continue;
      // The range goes by the Indian day of delivery, worked out from the stored time, so it is
      // tested here on each job and not in the query.
      auto day = istDayOf(textOf(j, "deliveredAt"));
      if ((!from.empty() && day < from) || (!to.empty() && day > to)) continue;
      auto who = textOf(j, "technician");
      if (who.empty()) who = "-";
      // Pay is grouped by the technician's name exactly as typed, so two spellings make two rows;
      // jobs without a name share the row "-". A row that is still null has just been made by the
      // map and gets its zeros first. The map also puts the rows in name order.
      auto& row = by[who];
      if (row.is_null()) row = {{"karigar", who}, {"orders", 0}, {"pieces", 0}, {"payPaise", 0}};
      int64_t pieces = j["karigarPieces"], pay = pieces * j["karigarRatePaise"].get<int64_t>();
      row["orders"] = row["orders"].get<int64_t>() + 1;
      row["pieces"] = row["pieces"].get<int64_t>() + pieces;
      row["payPaise"] = row["payPaise"].get<int64_t>() + pay;
      ++orders;
      total += pay;
    }
    json karigars = json::array();
    for (auto& [k, v] : by) karigars.push_back(v);
    return json{{"karigars", karigars}, {"orders", orders}, {"totalPaise", total}};
  }, {true, "billing.read"});

  app.route("GET", "/job-orders/{id}", [](Ctx& c) { return jobView(c, jobOr404(c, c.params[0]), true); }, {true, "billing.read"});

  app.route("POST", "/job-orders", [](Ctx& c) {
    auto now = c.app.nowIso();
    // The fields that later code reads with square brackets, such as advances, approvals and
    // invoiceId, are set from the start. The id must be here too, because doubleBooking leaves out
    // the job by it.
    json j = {{"id", newId("jo_")}, {"status", "RECEIVED"}, {"stage", nullptr}, {"receivedAt", now}, {"startedAt", nullptr}, {"readyAt", nullptr},
              {"deliveredAt", nullptr}, {"cancelReason", nullptr}, {"kind", nullptr}, {"lines", json::array()}, {"approvals", json::array()},
              {"advances", json::array()}, {"invoiceId", nullptr}, {"estimateAnswer", nullptr}, {"labourMinutes", 0}, {"createdBy", c.userId}};
    takeFields(c, j, isAutomobile(c));
    if (auto other = doubleBooking(c, j); other && !optBool(c.body, "allowDoubleBooking").value_or(false))
      throw ApiFail{409, "The venue is already booked on that day (" + *other + ").", "EVENT_DOUBLE_BOOKED", {{"number", *other}}};
    // The number is taken after the fields and the booking check have passed, so a refused job
    // does not leave a gap in the series.
    j["number"] = jobNumber(c);
    saveJob(c, j);
    c.status = 201;
    return jobView(c, j);
  }, {true, "billing.write"});

  app.route("PATCH", "/job-orders/{id}", [](Ctx& c) {
    auto j = jobOr404(c, c.params[0]);
    needOpen(j);
    // Must run before takeFields, which overwrites contactId and would leave nothing to compare
    // with. The bill was made out to this customer, so the request has to name the same one while
    // the bill is live.
    if (hasLiveBill(c, j) && c.body.value("contactId", json()) != j["contactId"])
      throw ApiFail{409, "This job has a bill: its customer stays.", "JOB_HAS_BILL", {{"field", "contactId"}}};
    takeFields(c, j, isAutomobile(c));
    if (auto other = doubleBooking(c, j); other && !optBool(c.body, "allowDoubleBooking").value_or(false))
      throw ApiFail{409, "The venue is already booked on that day (" + *other + ").", "EVENT_DOUBLE_BOOKED", {{"number", *other}}};
    saveJob(c, j);
    return jobView(c, j);
  }, {true, "billing.write"});

  app.route("POST", "/job-orders/{id}/status", [](Ctx& c) {
    auto j = jobOr404(c, c.params[0]);
    auto to = needString(c.body, "status", 20);
    auto from = j.value("status", "");
    // The rules are applied to the stored status, not to what the client believed it was, so a
    // second click on the same move is refused as backward.
    if (auto problem = jobMoveProblem(from, to, hasLiveBill(c, j)); !problem.empty()) {
      const std::map<std::string, std::string> words = {
          {"JOB_DELIVERED", "This job is already delivered"}, {"JOB_CANCELLED", "This job is cancelled"},
          {"JOB_HAS_BILL", "This job has a bill. Cancel the bill first"}, {"JOB_STATUS_BACKWARD", "A job moves forward only"},
          {"JOB_STATUS_UNKNOWN", "That is not a job status"}};
      throw ApiFail{409, words.at(problem), problem, {{"from", from}, {"to", to}}};
    }
    auto now = c.app.nowIso();
    if (to == "CANCELLED") {
      auto reason = textOrNull(c.body, "reason", 300);
      if (reason.is_null()) throw bad("reason", "Say why the job is cancelled", "FIELD_REQUIRED");
      j["cancelReason"] = reason;
    }
    // Each time is stamped when its status is entered. A job that skips a status keeps null there:
    // one that goes from RECEIVED to READY has no startedAt.
    if (to == "IN_PROGRESS") j["startedAt"] = now;
    if (to == "READY") j["readyAt"] = now;
    if (to == "DELIVERED") {
      // This time is what the repair warranty in jobView and the days of the karigar pay are
      // counted from.
      j["deliveredAt"] = now;
      j["lockCode"] = nullptr;  // the customer's code is not kept once the device is handed back
    }
    if (to == "CANCELLED") j["lockCode"] = nullptr;
    // The stage describes work under way, and the stage route refuses to set it from READY on, so
    // an old one is cleared here or it would stay for good.
    if (to == "READY" || to == "DELIVERED" || to == "CANCELLED") j["stage"] = nullptr;
    j["status"] = to;
    saveJob(c, j);
    return jobView(c, j);
  }, {true, "billing.write"});

  app.route("POST", "/job-orders/{id}/stage", [](Ctx& c) {
    auto j = jobOr404(c, c.params[0]);
    auto st = j.value("status", "");
    if (st != "RECEIVED" && st != "IN_PROGRESS") throw ApiFail{409, "The stage is kept only while the work goes on.", "JOB_STAGE_CLOSED"};
    // A null or blank stage is accepted and clears the one set before.
    j["stage"] = choiceOrNull(c.body, "stage", STAGES);
    saveJob(c, j);
    return jobView(c, j);
  }, {true, "billing.write"});

  app.route("POST", "/job-orders/{id}/labour", [](Ctx& c) {
    auto j = jobOr404(c, c.params[0]);
    // Only a cancelled job is refused, so the minutes can still be entered after delivery. The
    // number sent replaces the stored total and is not added to it.
    if (j.value("status", "") == "CANCELLED") throw ApiFail{409, "This job is cancelled — it cannot be changed.", "JOB_CANCELLED"};
    auto minutes = needInt(c.body, "minutes");
    if (minutes < 0 || minutes > 99'999) throw bad("minutes", "minutes must be 0 to 99999");
    j["labourMinutes"] = minutes;
    saveJob(c, j);
    return jobView(c, j);
  }, {true, "billing.write"});

  app.route("POST", "/job-orders/{id}/approvals", [](Ctx& c) {
    auto j = jobOr404(c, c.params[0]);
    needOpen(j);
    auto kind = needString(c.body, "kind", 20), decision = needString(c.body, "decision", 20), how = needString(c.body, "how", 20);
    if (kind != "ESTIMATE" && kind != "EXTRA") throw bad("kind", "Say what was approved: the estimate or extra work");
    if (decision != "APPROVED" && decision != "DECLINED") throw bad("decision", "Say whether the customer agreed or refused");
    if (!among(HOWS, how)) throw bad("how", "Say how the customer told you");
    auto by = textOrNull(c.body, "by", 80);
    if (by.is_null()) throw bad("by", "Write the name of the person who agreed", "FIELD_REQUIRED");
    json a = {{"kind", kind}, {"decision", decision}, {"how", how}, {"by", by}, {"at", c.app.nowIso()}};
    if (kind == "EXTRA") {
      auto note = textOrNull(c.body, "note", 300);
      if (note.is_null()) throw bad("note", "Say what the extra work is", "FIELD_REQUIRED");
      a["note"] = note;
      // The amount of extra work is kept in the approval record alone; the job's estimate is not
      // raised by it.
      if (auto amt = paiseOrNull(c.body, "amountPaise"); !amt.is_null()) a["amountPaise"] = amt;
    } else {
      // Holds the latest answer on the estimate, so a later approval replaces an earlier refusal
      // here, while the approvals list keeps both. Answers on extra work leave it alone.
      j["estimateAnswer"] = decision;
    }
    j["approvals"].push_back(a);
    saveJob(c, j);
    c.status = 201;
    return jobView(c, j);
  }, {true, "billing.write"});

  // An advance is a payment of its own, named for the job, with its receipt voucher.
  app.route("POST", "/job-orders/{id}/advance", [](Ctx& c) {
    auto j = jobOr404(c, c.params[0]);
    auto amount = needInt(c.body, "amountPaise");
    if (amount <= 0 || amount > MAX_MONEY) throw bad("amountPaise", "amountPaise must be above 0");
    auto source = optString(c.body, "source", 20).value_or("CASH");
    if (!among(MODES, source)) throw bad("source", "source must be one of CASH, UPI, CARD, BANK, CHEQUE");
    needOpen(j);
    // Comes after the amount, source and status checks because it uses up a voucher number.
    auto voucher = voucherFor(c, j, amount);
    auto received = c.app.nowIso();
    // The payment and the job's entry below are two records of the same money, tied by one id and
    // both starting with the full amount unapplied. Nothing is put against a bill here, even when
    // the job has one; the apply-advance route does that.
    json p = {{"id", newId("pm_")}, {"source", source}, {"amountPaise", amount}, {"unappliedAmountPaise", amount}, {"allocations", json::array()},
              {"refunds", json::array()}, {"receipts", json::array()}, {"suggestions", json::array()}, {"recordedBy", c.userId},
              {"contactId", j["contactId"]}, {"payerName", j.value("customerName", "")}, {"receivedAt", received}, {"status", "UNMATCHED"},
              {"reference", "Job " + j.value("number", "")}, {"jobOrderId", j["id"]}, {"receiptVoucher", voucher}};
    c.app.putDoc("payments", c.shopId, p);
    j["advances"].push_back({{"id", p["id"]}, {"receivedAt", received}, {"source", source}, {"amountPaise", amount},
                             {"unappliedAmountPaise", amount}, {"voucher", voucher}, {"refundVouchers", json::array()}});
    // Uses the entry just added, so this has to follow the push_back. The job is saved afterwards,
    // when the advance is already in it.
    keepHeld(c, j, j["advances"].back(), amount);
    saveJob(c, j);
    c.status = 201;
    return jobView(c, j);
  }, {true, "payments.write"});

  app.route("POST", "/job-orders/{id}/apply-advance", [](Ctx& c) {
    auto j = jobOr404(c, c.params[0]);
    auto inv = billOf(c, j);
    if (!inv) throw ApiFail{409, "This job has no bill yet.", "JOB_NOT_BILLED"};
    if (inv->value("status", "") == "CANCELLED") throw ApiFail{409, "The job's bill is cancelled.", "INVOICE_CANCELLED"};
    // Zero means that nothing was put, either because no advance is left or because the bill owes
    // nothing. Stopping here leaves both the invoice and the job unwritten.
    if (applyAdvances(c, j, *inv) == 0) throw ApiFail{409, "Nothing of the advance is left to put against the bill.", "NOTHING_TO_APPLY"};
    c.app.putDoc("invoices", c.shopId, *inv);
    saveJob(c, j);
    return jobView(c, j);
  }, {true, "payments.write"});

  // One bill a job: a DRAFT invoice of its lines at today's prices (and the estimate as a line of its
  // own when asked), carrying the advances taken. The clerk issues it.
  app.route("POST", "/job-orders/{id}/convert-to-invoice", [](Ctx& c) {
    auto j = jobOr404(c, c.params[0]);
    if (j.value("status", "") == "CANCELLED") throw ApiFail{409, "This job is cancelled — it cannot be billed.", "JOB_CANCELLED"};
    // A delivered job may still be billed, and so may one whose earlier bill was cancelled; a live
    // bill stops it. Without this check a second click would make a second invoice for the same
    // work.
    if (hasLiveBill(c, j)) throw ApiFail{409, "This job already has its bill.", "JOB_BILLED", {{"invoiceId", j["invoiceId"]}}};
    json lines = j.value("lines", json::array());
    auto serviceId = textOrNull(c.body, "estimateServiceItemId", 100);
    if (!serviceId.is_null()) {
      auto s = c.app.shopDocRef("service-items", c.shopId, serviceId.get<std::string>());
      if (!s) throw ApiFail{422, "That service is not in your items.", "SERVICE_UNKNOWN", {{"field", "estimateServiceItemId"}}};
      int64_t est = j.value("estimatePaise", json()).is_number() ? j["estimatePaise"].get<int64_t>() : 0;
      if (est <= 0) throw ApiFail{409, "This job has no estimate to bill.", "NO_ESTIMATE"};
      // The line goes into a copy of the list, so the job's own lines do not gain it. The estimate
      // told to the customer is taken as the full price: with a service at 18%, 118000 paise means
      // 100000 plus 18000 tax, not 118000 plus tax.
      lines.insert(lines.begin(), json{{"serviceItemId", serviceId}, {"quantity", "1"}, {"unitPricePaise", est}, {"priceIncludesTax", true},
                                       {"description", "Estimate, job " + j.value("number", "")}});
    }
    if (lines.empty()) throw ApiFail{409, "Add the parts and labour first", "NOTHING_TO_BILL"};
    json extras = {{"notes", "Job " + j.value("number", "") + ": " + j.value("itemName", "")}};
    if (auto tf = vehicleFieldsOfBill(c, j); !tf.empty()) extras["tradeFields"] = tf;
    // The order matters from here. The draft must exist before it can be read back, linked to the
    // job and given the advances; then the invoice is stored, and last the job with its invoiceId
    // and the changed advances. The link is kept on both sides.
    auto invId = makeDraftInvoiceFrom(c, j["contactId"], lines, extras);
    json inv = invoiceOr404(c, invId);
    inv["jobOrderId"] = j["id"];
    applyAdvances(c, j, inv);
    c.app.putDoc("invoices", c.shopId, inv);
    j["invoiceId"] = invId;
    saveJob(c, j);
    c.status = 201;
    return json{{"invoiceId", invId}};
  }, {true, "invoice.create"});

  app.route("GET", "/job-orders/{id}/photos", [](Ctx& c) {
    // Called for its 404; the job it returns is not needed.
    jobOr404(c, c.params[0]);
    auto s = c.app.db().prepare("SELECT id,data_url,note FROM job_order_photos WHERE shop_id=? AND job_id=? ORDER BY taken_at, id");
    s.bind(1, c.shopId).bind(2, c.params[0]);
    json items = json::array();
    while (s.step()) items.push_back({{"id", s.text(0)}, {"dataUrl", s.text(1)}, {"note", s.isNull(2) ? json(nullptr) : json(s.text(2))}});
    return json{{"items", items}};
  }, {true, "billing.read"});

  app.route("POST", "/job-orders/{id}/photos", [](Ctx& c) {
    auto j = jobOr404(c, c.params[0]);
    if (j.value("status", "") == "CANCELLED") throw ApiFail{409, "This job is cancelled — it cannot be changed.", "JOB_CANCELLED"};
    auto url = needString(c.body, "imageDataUrl", MAX_PHOTO_TEXT);
    if (url.rfind("data:image/jpeg;base64,", 0) != 0 && url.rfind("data:image/png;base64,", 0) != 0 && url.rfind("data:image/webp;base64,", 0) != 0)
      throw bad("imageDataUrl", "imageDataUrl must be a JPEG, PNG or WebP picture as a data URL");
    // The comma is sure to be found, because each accepted prefix ends with one. All that follows
    // must be base64 characters; the text is not decoded, so this does not prove that it shows a
    // picture.
    auto comma = url.find(',');
    if (url.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=", comma + 1) != std::string::npos)
      throw bad("imageDataUrl", "imageDataUrl is not a picture");
    // Counted before the insert, so the eighth photo is taken and the ninth refused. The 8 in the
    // message is written out and must be changed along with MAX_PHOTOS.
    auto n = c.app.db().oneInt("SELECT COUNT(*) FROM job_order_photos WHERE shop_id=? AND job_id=?", {c.shopId, c.params[0]}).value_or(0);
    if (n >= static_cast<int64_t>(MAX_PHOTOS)) throw ApiFail{409, "A job keeps at most 8 photos.", "PHOTOS_FULL"};
    auto note = textOrNull(c.body, "note", 120);
    auto id = newId("jp_");
    c.app.db().run("INSERT INTO job_order_photos(shop_id,id,job_id,data_url,note,taken_at) VALUES(?,?,?,?,?,?)",
                   {c.shopId, id, c.params[0], url, note.is_null() ? DbValue(nullptr) : DbValue(note.get<std::string>()), c.app.nowIso()});
    c.status = 201;
    return json{{"id", id}};
  }, {true, "billing.write"});

  // The customer's artwork of a print job: a PDF, JPEG or PNG of at most 5 MB, one a job. Its
  // address is handed out with a token of its own, made anew with every upload.
  app.route("PUT", "/job-orders/{id}/artwork", [](Ctx& c) {
    auto j = jobOr404(c, c.params[0]);
    if (!isOpen(j.value("status", ""))) needOpen(j);
    if (!c.req.is_multipart_form_data() || !c.req.has_file("file")) throw bad("file", "Attach the file as the field file.", "FIELD_REQUIRED");
    auto f = c.req.get_file_value("file");
    if (f.content.size() > MAX_ARTWORK) throw ApiFail{413, "The file is larger than 5 MB.", "FILE_TOO_LARGE", {{"field", "file"}}};
    auto starts = [&](const std::string& magic) { return f.content.compare(0, magic.size(), magic) == 0; };
    // The type comes from the first bytes of the content, not from the file's name or the type the
    // browser sent. The type found here is also what the file route later answers with.
    std::string type = starts("%PDF-") ? "application/pdf" : starts("\xFF\xD8\xFF") ? "image/jpeg" : starts("\x89PNG\r\n\x1A\n") ? "image/png" : "";
    if (type.empty()) throw ApiFail{415, "Send a PDF, JPEG or PNG file.", "FILE_TYPE", {{"field", "file"}}};
    std::string name;
    // Keeps plain letters, digits, spaces and a few signs, and drops the rest. A name with none of
    // these ends up empty and becomes "artwork".
    for (char ch : f.filename) if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '_' || ch == ' ') name += ch;
    name = trimmed(name).substr(0, 120);
    if (name.empty()) name = "artwork";
    // The table's key is the shop and the job, so a new upload replaces the old file, and its new
    // token makes the earlier address stop working. The content is stored as hex text, which takes
    // twice its size: a 5 MB file becomes about 10 MB.
    c.app.db().run("INSERT OR REPLACE INTO job_order_artwork(shop_id,job_id,name,type,body_hex,token) VALUES(?,?,?,?,?,?)",
                   {c.shopId, c.params[0], name, type, hex(f.content), randomToken(24)});
    return json{{"name", name}};
  }, {true, "billing.write"});

  app.route("GET", "/job-orders/{id}/artwork", [](Ctx& c) {
    jobOr404(c, c.params[0]);
    auto token = c.app.db().oneText("SELECT token FROM job_order_artwork WHERE shop_id=? AND job_id=?", {c.shopId, c.params[0]});
    if (!token) throw ApiFail{404, "No artwork on this job.", "NOT_FOUND"};
    return json{{"url", "http://" + c.header("Host") + "/api/v1/job-orders/" + c.params[0] + "/artwork/file?t=" + *token}};
  }, {true, "billing.read"});

  app.route("DELETE", "/job-orders/{id}/artwork", [](Ctx& c) {
    auto j = jobOr404(c, c.params[0]);
    if (!isOpen(j.value("status", ""))) needOpen(j);
    // Deleting when there is no artwork is not an error and gives the same empty reply. The token
    // goes with the row, so addresses handed out earlier lead to a 404.
    c.app.db().run("DELETE FROM job_order_artwork WHERE shop_id=? AND job_id=?", {c.shopId, c.params[0]});
    return json(nullptr);
  }, {true, "billing.write"});

  // The file behind the address: the token is the only key, as with a signed address.
  app.route("GET", "/job-orders/{id}/artwork/file", [](Ctx& c) {
    auto t = c.query("t");
    // The request names no shop, so the job id and the token must both fit the same row. An empty
    // token is refused whatever the query finds.
    auto s = c.app.db().prepare("SELECT type,body_hex,name FROM job_order_artwork WHERE job_id=? AND token=?");
    s.bind(1, c.params[0]).bind(2, t);
    if (t.empty() || !s.step()) throw ApiFail{404, "No such file.", "NOT_FOUND"};
    c.fileType = s.text(0);
    c.fileBody = unhex(s.text(1)).value_or("");
    return json();
  }, {false, ""});

  // The job card: what was left, what is wrong, the estimate and the advance, and a box to sign.
  // Never the lock code.
  app.route("GET", "/job-orders/{id}/pdf", [](Ctx& c) {
    // Goes through jobView rather than the stored job because advancePaise is worked out there.
    // The lock code is not asked for, so it is already null in this copy.
    auto j = jobView(c, jobOr404(c, c.params[0]));
    std::vector<std::string> lines = {"JOB CARD " + textOf(j, "number"), "Received: " + istDayOf(textOf(j, "receivedAt")),
                                      "Customer: " + textOf(j, "customerName") + " " + textOf(j, "customerPhone"), "Item: " + textOf(j, "itemName"),
                                      "Serial: " + textOf(j, "serialNo"), "Problem: " + textOf(j, "problem"), "Left with it: " + textOf(j, "accessories")};
    // The estimate, promised day and advance are printed when there is something to show. The
    // lines above are printed even when blank, which leaves room to fill them in by hand.
    if (j["estimatePaise"].is_number()) lines.push_back("Estimate: Rs. " + bill::rupeesText(j["estimatePaise"]));
    if (j["dueDate"].is_string()) lines.push_back("Promised by: " + textOf(j, "dueDate"));
    if (j["advancePaise"].get<int64_t>() > 0) lines.push_back("Advance: Rs. " + bill::rupeesText(j["advancePaise"]));
    lines.push_back("");
    lines.push_back("Customer's signature: ____________________");
    pdfReply(c, pagePdf(lines), textOf(j, "number"));
    return json();
  }, {true, "billing.read"});

  // The delivery challan: what is handed back, with no price.
  app.route("GET", "/job-orders/{id}/challan", [](Ctx& c) {
    // This is the stored job itself, not a view, so it can still hold the lock code while the job
    // is READY. Keep to naming single fields in the lines below.
    auto j = jobOr404(c, c.params[0]);
    auto st = j.value("status", "");
    if (st != "READY" && st != "DELIVERED") throw ApiFail{409, "A challan is made once the job is ready.", "JOB_NOT_READY"};
    std::vector<std::string> lines = {"DELIVERY CHALLAN " + textOf(j, "number"), "Customer: " + textOf(j, "customerName"),
                                      "Item: " + textOf(j, "itemName"), "Serial: " + textOf(j, "serialNo"), "Left with it: " + textOf(j, "accessories"),
                                      "", "Received back by: ____________________"};
    pdfReply(c, pagePdf(lines), "challan-" + textOf(j, "number"));
    return json();
  }, {true, "billing.read"});

  // A customer's saved measurements, one set a garment.
  app.route("GET", "/customer-measurements/{id}", [](Ctx& c) {
    contactOr422(c, c.params[0]);
    json items = json::array();
    for (auto& m : c.app.listDocs("customerMeasurements", c.shopId))
      if (m.value("contactId", "") == c.params[0]) items.push_back({{"id", m["id"]}, {"name", m["name"]}, {"values", m["values"]}});
    return json{{"items", items}};
  }, {true, "billing.read"});

  app.route("PUT", "/customer-measurements/{id}", [](Ctx& c) {
    // The path id is that of the customer, not of a set. It is checked first, so a set cannot be
    // saved for an unknown or deleted customer or for a vendor.
    contactOr422(c, c.params[0]);
    auto name = textOrNull(c.body, "name", 40);
    if (name.is_null()) throw bad("name", "Say which garment these measurements are for", "FIELD_REQUIRED");
    auto& v = c.body["values"];
    // These limits equal the ones takeFields puts on a job's measurements, so a saved set can be
    // copied on to a job as it is. Unlike there, an empty set is refused. A missing field reads as
    // null and fails here too.
    if (!v.is_object() || v.empty() || v.size() > 30) throw bad("values", "values holds 1 to 30 measurements");
    for (auto& [k, x] : v.items())
      if (k.empty() || k.size() > 160 || !x.is_string() || x.get<std::string>().size() > 160) throw bad("values", "A measurement name or value is too long");
    // The same garment's set is replaced.
    std::string id;
    // Garment names match without regard to case, so saving "kurta" replaces the set "Kurta" and
    // keeps its id, while the new spelling is stored. With no match the id stays empty and a new
    // one is made below.
    for (auto& m : c.app.listDocs("customerMeasurements", c.shopId))
      if (m.value("contactId", "") == c.params[0] && lower(m.value("name", "")) == lower(name.get<std::string>())) id = m["id"];
    json doc = {{"id", id.empty() ? newId("ms_") : id}, {"contactId", c.params[0]}, {"name", name}, {"values", v}};
    c.app.putDoc("customerMeasurements", c.shopId, doc);
    return json{{"id", doc["id"]}, {"name", name}, {"values", v}};
  }, {true, "billing.write"});

  // Both path parts are called id: the first is the customer, the second the saved set.
  app.route("DELETE", "/customer-measurements/{id}/{id}", [](Ctx& c) {
    auto m = c.app.getShopDoc("customerMeasurements", c.shopId, c.params[1]);
    // A set that belongs to another customer gets the same 404 as one that does not exist.
    if (!m || m->value("contactId", "") != c.params[0]) throw ApiFail{404, "No such saved set.", "NOT_FOUND", {{"id", c.params[1]}}};
    c.app.deleteDoc("customerMeasurements", c.shopId, c.params[1]);
    return json(nullptr);
  }, {true, "billing.write"});
}

}  // namespace dc
