// A builder's units: each flat, house, shop, office or plot once with its agreement amount; booked
// for a buyer with a schedule of stages adding up to exactly 100 %; each stage billed once, in
// order, as a draft invoice at the GST treatment of the day it is billed (5 % residential, 1 %
// affordable, none on or after the completion certificate); handed over once every stage is billed.
// The figures here are this family's own: stage amounts, TDS and the affordable-housing limits.
#include "family_realty.h"
#include "body_fields.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <tuple>

#include "crypto.h"
#include "money.h"
#include "server.h"

namespace dc {

namespace realty {

// Each stage but the last is rounded down to a whole paisa, and the last takes what is left, so
// the amounts add up to the agreement exactly. For 1,000,001 paise at 3333, 3333 and 3334 bps the
// result is 333,300, 333,300 and 333,401. The last share itself is not read, so callers must see
// to it that the shares total 10000. An empty list gives an empty result.
std::vector<int64_t> stageAmounts(int64_t agreementPaise, const std::vector<int64_t>& sharesBps) {
  std::vector<int64_t> out;
  int64_t given = 0;
  for (size_t i = 0; i < sharesBps.size(); ++i) {
    // The product is taken in 128 bits, so agreement times share cannot overflow before the
    // division brings it back into range.
    int64_t a = i + 1 == sharesBps.size()
                    ? agreementPaise - given
                    : static_cast<int64_t>(static_cast<__int128>(agreementPaise) * sharesBps[i] / 10000);
    given += a;
    out.push_back(a);
  }
  return out;
}

// One percent, rounded to the nearest paisa with halves going up for amounts of zero or more:
// 12,345 gives 123 and 12,350 gives 124.
int64_t tdsOf(int64_t amountPaise) { return (amountPaise + 50) / 100; }

std::string rupeesText(int64_t paise) {
  bool neg = paise < 0;
  int64_t a = neg ? -paise : paise;
  std::string whole = std::to_string(a / 100), grouped;
  // Indian grouping: the last three digits, then pairs.
  int n = static_cast<int>(whole.size());
  for (int i = 0; i < n; ++i) {
    int left = n - i;
    grouped += whole[i];
    // The comma follows a digit when 3, 5, 7 and so on digits remain after it: 12345678 becomes
    // 1,23,45,678.
    if (left > 1 && (left == 4 || (left > 4 && (left - 4) % 2 == 0))) grouped += ',';
  }
  std::string text = std::string(neg ? "-" : "") + "Rs " + grouped;
  // Paise appear only when there are some. Adding 100 and dropping the first digit keeps the
  // leading zero, so 5 paise reads ".05".
  if (a % 100) text += "." + std::to_string(100 + a % 100).substr(1);
  return text;
}

// Returns one sentence part per broken limit; an empty list means the unit qualifies. An area of
// zero stands for "not given" and counts as a problem, which is how applyUnitBody and unitView
// pass a missing area.
std::vector<std::string> affordableProblems(int64_t carpetSqftX100, int64_t agreementPaise, bool metro) {
  std::vector<std::string> out;
  const int64_t limitSqm = metro ? 90 : 60;
  if (carpetSqftX100 <= 0) {
    out.push_back("carpet area not given");
  } else {
    // square metres = sq ft x 0.09290304; compared in whole numbers: X100 x 9290304 against limit x 10^10
    __int128 scaled = static_cast<__int128>(carpetSqftX100) * 9290304;
    // The comparison stays in whole numbers so that no floating-point rounding decides a tax rate.
    // With the 60 sq m limit, 645.83 sq ft passes and 645.84 does not; an area exactly at the
    // limit would pass.
    if (scaled > static_cast<__int128>(limitSqm) * 10'000'000'000LL) {
      // This rounding serves the message alone: 700.00 sq ft is stored as 70000 and reads as 65.03
      // sq m.
      int64_t sqmX100 = static_cast<int64_t>((scaled + 50'000'000) / 100'000'000);
      out.push_back("carpet area " + std::to_string(sqmX100 / 100) + "." + std::to_string(100 + sqmX100 % 100).substr(1) +
                    " sq m is above " + std::to_string(limitSqm) + " sq m");
    }
  }
  // The limit is 450,000,000 paise, and an agreement of exactly that amount still qualifies.
  if (agreementPaise > 45'00'000LL * 100) out.push_back("amount " + rupeesText(agreementPaise) + " is above Rs 45 lakh");
  return out;
}

}  // namespace realty

namespace {

using realty::rupeesText;

const char* const UNITS = "realtyUnits";
const char* const SERVICES = "service-items";
const std::set<std::string> KINDS = {"FLAT", "HOUSE", "SHOP", "OFFICE", "PLOT"};
constexpr int64_t MAX_AGREEMENT = 100'000'000'000'000LL;  // 10^14 paise
// The message in stagesOf spells out 40 as well, so the two must change together.
constexpr size_t MAX_STAGES = 40;

// Throws a 400 that names the field, and does not return, so the code after a call may rely on the
// check having passed. Schedule errors pass their own code, SCHEDULE.
[[noreturn]] void bad(const std::string& message, const char* field, const char* code = "FIELD_VALUE") {
  throw ApiFail{400, message, code, {{"field", field}}};
}

using dc::body::lower;
using dc::body::nullIfEmpty;
using dc::body::optText;

void needWriter(Ctx& c) { dc::body::needWriter(c, "Only someone who can bill may enter, book or bill units."); }

json unitOr404(Ctx& c, const std::string& id) { return dc::body::shopDocOr404(c, UNITS, id, "No such unit in this shop."); }

// The two escaped bytes are a middle dot in UTF-8. Project "Green Park", block "B" and unit "101"
// give "Green Park B · 101"; without a block its space goes too.
std::string unitName(const json& u) {
  auto block = textOr(u, "block");
  return textOr(u, "projectName") + (block.empty() ? "" : " " + block) + " \xC2\xB7 " + textOr(u, "unitNo");
}

// Days stay as year-first text, so the plain string comparisons in this code (booking, hand-over,
// overdue, completion) also follow the calendar.
std::string needDay(const json& b, const char* field) {
  auto d = trimmed(needString(b, field, 20));
  if (!isDayText(d)) bad(std::string(field) + " must be a day like 2026-05-01", field);
  return d;
}

// ---- the unit body ----

void applyUnitBody(Ctx& c, const json& b, json& u) {
  // Serves both creating and changing a unit. The body is taken as the whole unit: an optional
  // field left out is stored as null or false, not kept from before. Some checks throw after u has
  // been partly filled, so callers must work on their own copy and store it only once this
  // returns.
  auto project = optText(b, "projectName", 80), unitNo = optText(b, "unitNo", 20);
  if (project.empty()) bad("projectName is needed", "projectName", "FIELD_REQUIRED");
  if (unitNo.empty()) bad("unitNo is needed", "unitNo", "FIELD_REQUIRED");
  auto kind = needString(b, "kind", 10);
  if (!KINDS.count(kind)) bad("kind must be FLAT, HOUSE, SHOP, OFFICE or PLOT", "kind");
  auto agreement = needInt(b, "agreementPaise");
  if (agreement < 1 || agreement > MAX_AGREEMENT) bad("agreementPaise must be from 1 to 10^14", "agreementPaise");
  auto area = optInt(b, "carpetSqftX100");
  if (area && (*area < 1 || *area > 100'000'000)) bad("carpetSqftX100 must be from 1 to 100000000", "carpetSqftX100");
  auto rate = optInt(b, "ratePerSqftPaise");
  if (rate && (*rate < 1 || *rate > MAX_AGREEMENT)) bad("ratePerSqftPaise must be from 1 to 10^14", "ratePerSqftPaise");
  auto state = optText(b, "siteStateCode", 2);
  if (!state.empty() && (state.size() != 2 || !std::isdigit(static_cast<unsigned char>(state[0])) ||
                         !std::isdigit(static_cast<unsigned char>(state[1]))))
    bad("siteStateCode must be two digits", "siteStateCode");
  bool affordable = optBool(b, "affordable").value_or(false);
  if (affordable && kind != "FLAT" && kind != "HOUSE") bad("Only a flat or a house can be affordable housing", "affordable");
  bool metro = optBool(b, "metro").value_or(false);
  auto reason = optText(b, "affordableReason", 160);

  bool billed = false;
  // Billed stages carry a fixed amount while pending ones are worked out from agreementPaise. A
  // new agreement amount after the first bill would therefore stop the stages from adding up to
  // it. The other fields stay open to change.
  for (auto& s : u.value("stages", json::array())) billed = billed || textOr(s, "status") == "BILLED";
  if (billed && u.contains("agreementPaise") && intOr(u, "agreementPaise") != agreement)
    throw ApiFail{409, "The amount in the agreement cannot change once a stage is billed.", "STAGE_BILLED"};

  u["projectName"] = project;
  u["unitNo"] = unitNo;
  u["kind"] = kind;
  u["agreementPaise"] = agreement;
  u["block"] = nullIfEmpty(optText(b, "block", 30));
  u["floor"] = nullIfEmpty(optText(b, "floor", 10));
  u["carpetSqftX100"] = area ? json(*area) : json(nullptr);
  u["ratePerSqftPaise"] = rate ? json(*rate) : json(nullptr);
  u["reraNo"] = nullIfEmpty(optText(b, "reraNo", 40));
  u["siteStateCode"] = nullIfEmpty(state);
  u["notes"] = nullIfEmpty(optText(b, "notes", 300));
  u["affordable"] = affordable;
  // Metro does nothing but pick the 90 or 60 sq m limit, so it is dropped when the unit is not
  // claimed as affordable.
  u["metro"] = affordable && metro;
  u["affordableReason"] = affordable ? nullIfEmpty(reason) : json(nullptr);

  if (affordable) {
    // An absent area goes in as 0 and comes back as a problem, so claiming affordable housing
    // without a carpet area also needs a reason.
    auto problems = realty::affordableProblems(area.value_or(0), agreement, metro);
    if (!problems.empty()) {
      std::string joined;
      for (auto& p : problems) joined += (joined.empty() ? "" : "; ") + p;
      if (reason.empty())
        throw ApiFail{422, "This unit does not qualify as affordable housing (" + joined + "). Give a reason to go on, or switch it off.",
                      "AFFORDABLE_REASON_NEEDED", {{"field", "affordableReason"}, {"problems", problems}}};
      // Any writer may save a unit that meets the limits; going on against them takes an owner or
      // admin. This comes after the reason check, so a missing reason is reported first. Each such
      // save writes the notice anew with the current user and time.
      c.needRole({"owner", "admin"});
      // The shop's CA sees this on the unit: who claimed it against the rule, when and why.
      u["affordableNotice"] = {{"by", c.userId}, {"at", c.app.nowIso()}, {"problems", problems}, {"reason", reason}};
    } else {
      // Clears a notice left by an earlier save. treatmentOf takes any notice object as a claim
      // against the rule, so a stale one would keep adding its warning to the bills.
      u["affordableNotice"] = nullptr;
    }
  } else {
    u["affordableNotice"] = nullptr;
  }
}

// ---- stages ----

// The schedule of a booking: first problem wins, in the words the desk shows.
json stagesOf(const json& b) {
  // Builds a fresh list instead of editing the old one: each stage gets a new id, PENDING and no
  // invoice. It throws on the first problem, so a caller gets either a complete schedule or none.
  if (!b.contains("stages") || !b["stages"].is_array()) bad("Add at least one stage", "stages", "SCHEDULE");
  const json& in = b["stages"];
  if (in.empty()) bad("Add at least one stage", "stages", "SCHEDULE");
  if (in.size() > MAX_STAGES) bad("A schedule has at most 40 stages", "stages", "SCHEDULE");
  json out = json::array();
  int64_t total = 0;
  for (auto& s : in) {
    if (!s.is_object()) bad("Every stage needs a name", "stages", "SCHEDULE");
    auto label = s.contains("label") && s["label"].is_string() ? trimmed(s["label"].get<std::string>()) : "";
    if (label.empty()) bad("Every stage needs a name", "stages", "SCHEDULE");
    // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
    // skipped, so a three-byte letter counts as one.
    if (std::count_if(label.begin(), label.end(), [](unsigned char ch) { return (ch & 0xC0) != 0x80; }) > 60) bad("A stage's name is at most 60 characters", "stages", "SCHEDULE");
    // The type is tested before the value is read, because get on a value that is not a number
    // would throw the JSON library's own error. Shares are hundredths of a percent: 1250 is 12.5
    // %.
    if (!s.contains("shareBps") || !s["shareBps"].is_number_integer() || s["shareBps"].get<int64_t>() < 1 || s["shareBps"].get<int64_t>() > 10000)
      bad("Type the percent of every stage (above 0, at most 100)", "stages", "SCHEDULE");
    // A missing, null or blank due date is stored as null, and such a stage cannot become overdue.
    json due = nullptr;
    if (s.contains("dueOn") && !s["dueOn"].is_null()) {
      auto d = s["dueOn"].is_string() ? trimmed(s["dueOn"].get<std::string>()) : "";
      if (!d.empty()) {
        if (!isDayText(d)) bad("A due date is not a date", "stages", "SCHEDULE");
        due = d;
      }
    }
    total += s["shareBps"].get<int64_t>();
    out.push_back({{"id", newId("rst_")}, {"label", label}, {"shareBps", s["shareBps"]}, {"dueOn", due}, {"status", "PENDING"},
                   {"invoiceId", nullptr}});
  }
  // stageAmounts hands the last stage the remainder, so without this test a schedule of 90 % would
  // silently bill the missing 10 % with its last stage.
  if (total != 10000) bad("The stages must add up to 100%", "stages", "SCHEDULE");
  return out;
}

// The lock that saveSchedule and cancelBooking test before they replace or clear the stages, since
// a billed stage holds the link to its invoice.
bool anyBilled(const json& u) {
  for (auto& s : u.value("stages", json::array()))
    if (textOr(s, "status") == "BILLED") return true;
  return false;
}

// `why` goes into the notes of every stage invoice; `review` is added to them when it is not
// empty. The rate is in basis points, so 500 is 5 %.
struct Treatment { std::string code, review, why; int rateBps; };

// The GST of a stage billed on `day`.
Treatment treatmentOf(const json& u, const std::string& day) {
  // The completion day is tested first, so it overrides the kind of unit and any affordable claim.
  // With completion on 2026-05-10, a flat that is not affordable is billed at 500 bps on the 9th
  // and at 0 on the 10th.
  auto done = textOr(u, "completionOn");
  if (!done.empty() && day >= done)
    return {"OUTSIDE", "", "Billed on or after the completion certificate day: a completed building is outside GST.", 0};
  auto kind = textOr(u, "kind");
  if (kind == "FLAT" || kind == "HOUSE") {
    if (u.value("affordable", false) == true) {
      auto notice = u.value("affordableNotice", json());
      // The notice does not change the rate, which stays at 100 bps; it makes the problems and the
      // given reason travel with the bill as review text.
      if (notice.is_object()) {
        std::string joined;
        for (auto& p : notice.value("problems", json::array())) joined += (joined.empty() ? "" : "; ") + p.get<std::string>();
        return {"AFFORDABLE", "Claimed as affordable housing though it breaks the rule (" + joined + "). Reason given: " + textOr(notice, "reason") + ".",
                "Affordable housing, claimed against the rule.", 100};
      }
      return {"AFFORDABLE", "", "Affordable housing: the carpet area and the amount are within the limits.", 100};
    }
    return {"RESIDENTIAL", "", "A residential unit under construction.", 500};
  }
  // The rate is the same as for a shop or an office below; what differs is the review text.
  if (kind == "PLOT")
    return {"RATE_BOOK", "Land alone is outside GST; a plot sold with development work is taxed. Check this with your CA.",
            "A plot: the rate book rate for construction services.", 1800};
  return {"RATE_BOOK", "", "Not a residential unit: the rate book rate for construction services.", 1800};
}

json treatmentJson(const Treatment& t) { return {{"treatment", t.code}, {"review", nullIfEmpty(t.review)}, {"why", t.why}, {"rateBps", t.rateBps}}; }

// Works out every stage, billed or not, so that an index here matches the index in `stages` and
// the remainder falls on the true last stage.
std::vector<int64_t> amountsOf(const json& u) {
  std::vector<int64_t> shares;
  for (auto& s : u.value("stages", json::array())) shares.push_back(intOr(s, "shareBps"));
  return realty::stageAmounts(intOr(u, "agreementPaise"), shares);
}

// The threshold is held against the whole agreement, not the single stage, so a small stage of a
// large agreement also bears TDS. An agreement exactly at the threshold counts.
bool tdsApplies(const json& u) { return intOr(u, "agreementPaise") >= realty::TDS_FROM_PAISE; }

struct Figures { int64_t billed = 0, toBill = 0, overdueStages = 0, overduePaise = 0; };

// Billed stages add the amount stored when they were billed, pending ones the amount worked out
// now from their share.
Figures figuresOf(Ctx& c, const json& u) {
  Figures f;
  auto amounts = amountsOf(u);
  auto stages = u.value("stages", json::array());
  auto today = c.app.todayIst();
  for (size_t i = 0; i < stages.size(); ++i) {
    auto& s = stages[i];
    if (textOr(s, "status") == "BILLED") {
      f.billed += intOr(s, "amountPaise");
    } else {
      f.toBill += amounts[i];
      auto due = textOr(s, "dueOn");
      // A stage due today is not yet overdue, and nothing is overdue unless the unit is booked.
      if (textOr(u, "status") == "BOOKED" && !due.empty() && due < today) {
        ++f.overdueStages;
        f.overduePaise += amounts[i];
      }
    }
  }
  if (textOr(u, "status") == "AVAILABLE") f.toBill = 0;
  return f;
}

// Works on a copy of the unit. The totals, TDS, overdue marks and invoice numbers are worked out
// on each read and not stored, so they follow the current day and the current invoice.
json unitView(Ctx& c, const json& u) {
  json v = u;
  v.erase("affordableNotice");
  auto f = figuresOf(c, u);
  v["name"] = unitName(u);
  v["billedPaise"] = f.billed;
  v["toBillPaise"] = f.toBill;
  v["tdsApplies"] = tdsApplies(u);
  bool claims = u.value("affordable", false) == true;
  // The stored area may be null, so its type is checked first and null is passed on as 0, "carpet
  // area not given".
  auto problems = claims ? realty::affordableProblems(u.value("carpetSqftX100", json(0)).is_number_integer() ? intOr(u, "carpetSqftX100") : 0,
                                                      intOr(u, "agreementPaise"), u.value("metro", false) == true)
                         : std::vector<std::string>{};
  v["affordableQualifies"] = claims ? json(problems.empty()) : json(nullptr);
  v["affordableProblems"] = problems;
  auto amounts = amountsOf(u);
  auto today = c.app.todayIst();
  auto now = treatmentOf(u, today);
  json stages = json::array();
  auto in = u.value("stages", json::array());
  for (size_t i = 0; i < in.size(); ++i) {
    json s = in[i];
    bool billed = textOr(s, "status") == "BILLED";
    int64_t amount = billed ? intOr(s, "amountPaise") : amounts[i];
    s["amountPaise"] = amount;
    // A pending stage shows the GST it would bear if billed today. A billed one keeps the `gst`
    // that billStage stored, so a completion day entered later does not alter it.
    if (!billed) s["gst"] = treatmentJson(now);
    s["tdsPaise"] = tdsApplies(u) ? realty::tdsOf(amount) : 0;
    auto due = textOr(s, "dueOn");
    s["overdue"] = !billed && textOr(u, "status") == "BOOKED" && !due.empty() && due < today;
    // Stays null for a pending stage, and also when the invoice of a billed one is not found.
    s["invoiceNumber"] = nullptr;
    if (billed)
      if (auto inv = c.app.shopDocRef("invoices", c.shopId, textOr(s, "invoiceId"))) s["invoiceNumber"] = inv->value("invoiceNumber", json());
    stages.push_back(s);
  }
  v["stages"] = stages;
  return v;
}

// Fields read with [] must exist, because a missing key on a const json is undefined behaviour;
// applyUnitBody and the create route set them. The two read through value() fall back to null.
json rowOf(Ctx& c, const json& u) {
  return {{"id", u["id"]}, {"projectName", u["projectName"]}, {"block", u.value("block", json())}, {"unitNo", u["unitNo"]},
          {"kind", u["kind"]}, {"buyerName", u.value("buyerName", json())}, {"status", u["status"]},
          {"agreementPaise", u["agreementPaise"]}, {"billedPaise", figuresOf(c, u).billed}};
}

// A contact without a type counts as a customer. One that is absent, deleted or a vendor gets the
// same 422.
json contactOr422(Ctx& c, const std::string& id) {
  auto p = c.app.shopDocRef("contacts", c.shopId, id);
  if (!p || !p->value("deletedAt", json()).is_null() || p->value("type", "CUSTOMER") == "VENDOR")
    throw ApiFail{422, "That buyer is not a customer of the shop.", "CONTACT_UNKNOWN", {{"field", "buyerContactId"}, {"id", id}}};
  return *p;
}

// The service a stage is billed under, one per GST treatment and rate, made the first time it is needed.
std::string stageServiceId(Ctx& c, const Treatment& t) {
  // The key, such as "RESIDENTIAL/500", is what finds the service again, so renaming the service
  // does no harm. An inactive one is passed over and a new one made in its place.
  std::string key = t.code + "/" + std::to_string(t.rateBps);
  for (auto& it : c.app.listDocs(SERVICES, c.shopId))
    if (textOr(it, "realtyStage") == key && it.value("isActive", true)) return it["id"].get<std::string>();
  std::string name = t.code == "OUTSIDE" ? "Construction stage (no GST)"
                                         : "Construction stage (GST " + std::to_string(t.rateBps / 100) + "%)";
  // The price is zero because each stage's draft line carries its own amount.
  json item = {{"id", newId("sv_")}, {"name", name}, {"sacCode", "995411"}, {"unit", "NOS"}, {"sellingPricePaise", 0},
               {"defaultGstRateBps", t.rateBps}, {"isGstExempt", t.code == "OUTSIDE"}, {"isActive", true}, {"realtyStage", key},
               {"createdAt", c.app.nowIso()}};
  c.app.putDoc(SERVICES, c.shopId, item);
  return item["id"].get<std::string>();
}

json billStage(Ctx& c) {
  needWriter(c);
  c.needBox("invoice.create");
  auto stageId = c.params[0];
  std::optional<json> found;
  // The route gives a stage id and not its unit, so the shop's units are searched for the one that
  // holds it.
  for (auto& u : c.app.listDocs(UNITS, c.shopId))
    for (auto& s : u.value("stages", json::array()))
      if (textOr(s, "id") == stageId) found = u;
  if (!found) throw ApiFail{404, "No such stage in this shop.", "NOT_FOUND", {{"id", stageId}}};
  json u = *found;
  // This refers into u, so the marks set on the stage at the end are part of the unit that gets
  // stored.
  auto& stages = u["stages"];
  // firstPending equal to the size means none found yet. Past the billed check below, the asked
  // stage is itself pending, so firstPending is then a valid index no greater than `at`.
  size_t at = 0, firstPending = stages.size();
  for (size_t i = 0; i < stages.size(); ++i) {
    if (textOr(stages[i], "id") == stageId) at = i;
    if (firstPending == stages.size() && textOr(stages[i], "status") != "BILLED") firstPending = i;
  }
  // A stage is billed once: asking again answers the bill it already has and makes none.
  if (textOr(stages[at], "status") == "BILLED") return json{{"invoiceId", stages[at]["invoiceId"]}, {"already", true}};
  // Tested after the answer for a billed stage, so a unit already handed over still gives the
  // invoice of any of its stages.
  if (textOr(u, "status") != "BOOKED") throw ApiFail{409, "Only a booked unit's stages are billed.", "NOT_BOOKED"};
  if (at != firstPending)
    throw ApiFail{409, "Bill the stages in order: \"" + textOr(stages[firstPending], "label") + "\" comes first.", "STAGE_ORDER"};

  auto today = c.app.todayIst();
  auto t = treatmentOf(u, today);
  auto amount = amountsOf(u)[at];
  auto name = unitName(u);
  auto n = std::to_string(at + 1) + " of " + std::to_string(stages.size());
  std::string share = std::to_string(intOr(stages[at], "shareBps") / 100);
  // Trims the percent to the digits it needs: 3000 gives "30", 1250 gives "12.5" and 1205 gives
  // "12.05".
  if (auto r = intOr(stages[at], "shareBps") % 100) share += "." + std::string(r % 10 ? std::to_string(100 + r).substr(1) : std::to_string(r / 10));
  auto desc = name + ": stage " + n + ", " + textOr(stages[at], "label") + " (" + share + "% of " + rupeesText(intOr(u, "agreementPaise")) + ")";
  std::string notes = "Unit " + name + ", stage " + n + ". " + t.why;
  if (!t.review.empty()) notes += " " + t.review;
  if (tdsApplies(u))
    notes += " The buyer deducts TDS of 1% (section 194-IA) from this payment: " + rupeesText(realty::tdsOf(amount)) +
             ", GST not included, and gives Form 16B.";
  json draft = {{"contactId", u["buyerContactId"]},
                {"lines", {{{"serviceItemId", stageServiceId(c, t)}, {"quantity", "1"}, {"unitPricePaise", amount},
                            {"priceIncludesTax", false}, {"description", desc}}}},
                {"invoiceDate", today}, {"notes", notes}};
  // The draft is made before the stage is marked, so if it is refused the stage stays pending and
  // can be billed again. The invoice is then stored a second time with its unit and stage ids.
  json inv = *storeDraftInvoice(c, draft);
  inv["realtyUnitId"] = u["id"];
  inv["realtyStageId"] = stageId;
  c.app.putDoc("invoices", c.shopId, inv);
  // Amount and GST are frozen here with the invoice id; from now on figuresOf and unitView read
  // these instead of working them out.
  auto& s = stages[at];
  s["status"] = "BILLED";
  s["invoiceId"] = inv["id"];
  s["billedOn"] = today;
  s["amountPaise"] = amount;
  s["gst"] = treatmentJson(t);
  c.app.putDoc(UNITS, c.shopId, u);
  // Set for a new bill only; the answer for an already billed stage leaves the status as it was.
  c.status = 201;
  return json{{"invoiceId", inv["id"]}};
}

json list(Ctx& c) {
  auto status = c.query("status");
  if (!status.empty() && status != "AVAILABLE" && status != "BOOKED" && status != "POSSESSED")
    bad("status must be AVAILABLE, BOOKED, POSSESSED or none", "status");
  auto search = lower(trimmed(c.query("search")));
  std::vector<json> rows;
  for (auto& u : c.app.listDocs(UNITS, c.shopId)) {
    if (!status.empty() && textOr(u, "status") != status) continue;
    if (!search.empty()) {
      // Project and block are joined by a space, so a search may run across both. The line breaks
      // keep one from matching the end of the unit number together with the start of the buyer's
      // name.
      auto hay = lower(textOr(u, "projectName") + " " + textOr(u, "block") + "\n" + textOr(u, "unitNo") + "\n" + textOr(u, "buyerName"));
      if (hay.find(search) == std::string::npos) continue;
    }
    rows.push_back(u);
  }
  // Compares as text, so unit "1001" comes before "101".
  std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
    return std::make_tuple(textOr(a, "projectName"), textOr(a, "block"), textOr(a, "unitNo")) <
           std::make_tuple(textOr(b, "projectName"), textOr(b, "block"), textOr(b, "unitNo"));
  });
  std::vector<json> shaped;
  for (auto& u : rows) shaped.push_back(rowOf(c, u));
  return pageOf(shaped, c, 50, 100);
}

json summary(Ctx& c) {
  int64_t available = 0, booked = 0, possessed = 0, agreed = 0, billed = 0, toBill = 0, overdueStages = 0, overduePaise = 0;
  for (auto& u : c.app.listDocs(UNITS, c.shopId)) {
    auto st = textOr(u, "status");
    available += st == "AVAILABLE";
    booked += st == "BOOKED";
    possessed += st == "POSSESSED";
    // Units not yet booked are counted but add no money, so agreedPaise covers booked and
    // handed-over units alone.
    if (st == "AVAILABLE") continue;
    auto f = figuresOf(c, u);
    agreed += intOr(u, "agreementPaise");
    billed += f.billed;
    toBill += f.toBill;
    overdueStages += f.overdueStages;
    overduePaise += f.overduePaise;
  }
  return {{"available", available}, {"booked", booked}, {"possessed", possessed}, {"agreedPaise", agreed}, {"billedPaise", billed},
          {"toBillPaise", toBill}, {"overdueStages", overdueStages}, {"overduePaise", overduePaise}};
}

// Every check, the schedule's included, throws before the unit is stored, so a refused booking
// leaves it available. The buyer's name is copied in for lists and search, and a later change to
// the contact is not followed here.
void book(Ctx& c) {
  needWriter(c);
  auto u = unitOr404(c, c.params[0]);
  if (textOr(u, "status") != "AVAILABLE") throw ApiFail{409, "This unit is booked already.", "NOT_AVAILABLE"};
  auto buyerId = needString(c.body, "buyerContactId", 80);
  auto buyer = contactOr422(c, buyerId);
  auto on = needDay(c.body, "bookedOn");
  if (on > c.app.todayIst()) bad("The booking day cannot be after today", "bookedOn");
  u["stages"] = stagesOf(c.body);
  u["status"] = "BOOKED";
  u["buyerContactId"] = buyerId;
  u["buyerName"] = textOr(buyer, "displayName");
  u["bookedOn"] = on;
  c.app.putDoc(UNITS, c.shopId, u);
}

// Replaces the whole schedule, so the earlier stage ids stop working for billing.
void saveSchedule(Ctx& c) {
  needWriter(c);
  auto u = unitOr404(c, c.params[0]);
  if (textOr(u, "status") != "BOOKED") throw ApiFail{409, "Only a booked unit has a schedule.", "NOT_BOOKED"};
  if (anyBilled(u)) throw ApiFail{409, "A stage is billed: the schedule cannot change now.", "STAGE_BILLED"};
  u["stages"] = stagesOf(c.body);
  c.app.putDoc(UNITS, c.shopId, u);
}

// Undoes what book set and leaves the rest alone; the completion day stays, as it belongs to the
// building and not to the buyer.
void cancelBooking(Ctx& c) {
  needWriter(c);
  auto u = unitOr404(c, c.params[0]);
  if (textOr(u, "status") != "BOOKED") throw ApiFail{409, "This unit is not booked.", "NOT_BOOKED"};
  if (anyBilled(u)) throw ApiFail{409, "A stage is billed: the booking cannot be taken back.", "STAGE_BILLED"};
  u["status"] = "AVAILABLE";
  u["stages"] = json::array();
  u["buyerContactId"] = nullptr;
  u["buyerName"] = nullptr;
  u["bookedOn"] = nullptr;
  c.app.putDoc(UNITS, c.shopId, u);
}

// Open to available and booked units, and may be entered again. The day may lie ahead: treatmentOf
// changes the rate only once that day is reached, and only for stages still to be billed.
void completion(Ctx& c) {
  needWriter(c);
  auto u = unitOr404(c, c.params[0]);
  if (textOr(u, "status") == "POSSESSED") throw ApiFail{409, "This unit is handed over already.", "POSSESSED"};
  u["completionOn"] = needDay(c.body, "on");
  c.app.putDoc(UNITS, c.shopId, u);
}

void possession(Ctx& c) {
  needWriter(c);
  auto u = unitOr404(c, c.params[0]);
  if (textOr(u, "status") != "BOOKED") throw ApiFail{409, "Only a booked unit is handed over.", "NOT_BOOKED"};
  // A booked unit has at least one stage, since stagesOf refuses an empty schedule, so this loop
  // cannot pass for want of stages.
  for (auto& s : u.value("stages", json::array()))
    if (textOr(s, "status") != "BILLED") throw ApiFail{409, "Hand-over needs every stage billed.", "STAGE_PENDING"};
  auto on = needDay(c.body, "on");
  if (on > c.app.todayIst()) bad("The hand-over day cannot be after today", "on");
  // Handing over on the booking day itself is allowed.
  if (on < textOr(u, "bookedOn")) bad("The hand-over day cannot be before the booking day", "on");
  u["status"] = "POSSESSED";
  u["possessionOn"] = on;
  c.app.putDoc(UNITS, c.shopId, u);
}

}  // namespace

// Write routes also check the role inside their handlers through needWriter. Booking, schedule,
// cancelling, completion and possession answer null, so a client reads the unit again to see the
// result.
void registerRealty(App& app) {
  const RouteOpts read{true, "billing.read"}, write{true, "billing.write"};
  app.route("GET", "/realty/summary", summary, read);
  app.route("GET", "/realty/units", list, read);
  app.route("GET", "/realty/units/{id}", [](Ctx& c) { return unitView(c, unitOr404(c, c.params[0])); }, read);
  app.route("POST", "/realty/units", [](Ctx& c) {
    needWriter(c);
    json u = {{"id", newId("ru_")}, {"status", "AVAILABLE"}, {"stages", json::array()}, {"buyerContactId", nullptr}, {"buyerName", nullptr},
              {"bookedOn", nullptr}, {"completionOn", nullptr}, {"possessionOn", nullptr}, {"createdAt", c.app.nowIso()}, {"by", c.userId}};
    applyUnitBody(c, c.body, u);
    c.app.putDoc(UNITS, c.shopId, u);
    c.status = 201;
    return unitView(c, u);
  }, write);
  app.route("PATCH", "/realty/units/{id}", [](Ctx& c) {
    needWriter(c);
    auto u = unitOr404(c, c.params[0]);
    // Despite PATCH, the body must be the full unit: required fields are demanded again and
    // optional ones left out are cleared. Status, buyer and stages are not touched.
    applyUnitBody(c, c.body, u);
    c.app.putDoc(UNITS, c.shopId, u);
    return unitView(c, u);
  }, write);
  app.route("POST", "/realty/units/{id}/book", [](Ctx& c) { book(c); return json(nullptr); }, write);
  app.route("PUT", "/realty/units/{id}/schedule", [](Ctx& c) { saveSchedule(c); return json(nullptr); }, write);
  app.route("POST", "/realty/units/{id}/cancel-booking", [](Ctx& c) { cancelBooking(c); return json(nullptr); }, write);
  app.route("POST", "/realty/units/{id}/completion", [](Ctx& c) { completion(c); return json(nullptr); }, write);
  app.route("POST", "/realty/units/{id}/possession", [](Ctx& c) { possession(c); return json(nullptr); }, write);
  app.route("POST", "/realty/stages/{id}/bill", billStage, write);
}

}  // namespace dc
