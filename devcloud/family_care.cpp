// The clinic's care plans: a plan of dental, physiotherapy or veterinary visits for a patient (or an
// animal and its owner), each visit priced when it is planned from the shop's procedure list (or at
// the price typed for it), recorded as done or skipped, and the visits done billed together as one
// draft invoice, each visit once. A price on a visit never follows a later change of the list.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "money.h"
#include "sales_docs.h"
#include "body_fields.h"
#include "server.h"

namespace dc {

namespace {

using body::bad;
using body::lower;
using body::optText;

// Keeps each plan as one document with its visits inside; a route that changes a visit reads the
// plan, alters its copy and stores it whole at the end. A visit starts PLANNED and becomes DONE or
// SKIPPED, and a DONE one receives its invoiceId when billed, which bars it from another bill.
// Adding visits, recording them and closing need an OPEN plan, while billing does not. Counts and
// the next visit are worked out from the visits at each reading, so there is no stored tally to
// keep in step.
const char* const PLANS = "carePlans";
// Holds one document for each section, with the section's name as its id.
const char* const SETTINGS = "careSettings";
const std::vector<std::string> SECTIONS = {"dental", "physio", "vet"};
const std::vector<std::string> SPECIES = {"DOG", "CAT", "COW", "BUFFALO", "GOAT", "BIRD", "HORSE", "OTHER"};
// The limit is for one request, not for the plan: a plan with 40 visits can be given 40 more by
// repeat.
constexpr int64_t MAX_TIMES = 40;
constexpr int64_t MAX_EVERY = 365;
// In paise, so 20,000,000 rupees.
constexpr int64_t MAX_RATE = 2'000'000'000;




// Gives the section back so that it can be checked inside an expression. The match is exact, so
// "Dental" is refused.
std::string sectionOf(const std::string& s) {
  if (std::find(SECTIONS.begin(), SECTIONS.end(), s) == SECTIONS.end()) throw bad("section", "section must be dental, physio or vet");
  return s;
}

// A section whose list was not saved yet reads as empty, so each visit planned in it needs a typed
// price.
json proceduresOf(Ctx& c, const std::string& section) {
  auto s = c.app.getShopDoc(SETTINGS, c.shopId, section);
  return s ? s->value("procedures", json::array()) : json::array();
}

// The price of a visit: the one typed, else the listed procedure's (names compared without case).
int64_t rateFor(Ctx& c, const std::string& section, const std::string& procedure, const json& typed) {
  // Only null falls through to the list; a typed 0 is a price and makes the visit free.
  if (!typed.is_null()) {
    if (!typed.is_number_integer() || typed.get<int64_t>() < 0 || typed.get<int64_t>() > MAX_RATE)
      throw bad("ratePaise", "ratePaise must be 0 to 2,000,000,000");
    return typed.get<int64_t>();
  }
  for (auto& p : proceduresOf(c, section))
    if (lower(p.value("name", "")) == lower(procedure)) return p.value("ratePaise", int64_t(0));
  // An unlisted procedure is refused rather than planned at zero, which would go unnoticed until
  // the bill.
  throw ApiFail{422, procedure + " is not on the procedure list: give its price.", "PRICE_NEEDED", {{"field", "ratePaise"}}};
}

// Visits of one procedure: `times` days, each `every` days after the one before.
void planVisits(Ctx& c, json& plan, const std::string& startOn, int64_t every, int64_t times, const std::string& procedure,
                const json& rate, const std::string& tooth) {
  // The checks and the price lookup all come before the first visit is added, so a refusal leaves
  // the plan's visits unchanged. Storing the plan is left to the caller.
  if (procedure.empty()) throw bad("procedure", "Say the procedure", "FIELD_REQUIRED");
  if (!isDayText(startOn)) throw bad("startOn", "The first day must be a day YYYY-MM-DD");
  if (times < 1 || times > MAX_TIMES) throw bad("times", "Plan 1 to 40 visits at a time");
  if (every < 1 || every > MAX_EVERY) throw bad("everyDays", "Every 1 to 365 days");
  // The price is looked up once and copied to each visit of the series. This reads the plan's
  // section, so that must be set beforehand.
  auto price = rateFor(c, plan["section"], procedure, rate);
  int64_t first = dayNumberOf(startOn);
  for (int64_t i = 0; i < times; ++i) {
    // Numbering goes on from the visits already there: a plan with 3 gets -v4 next. Ids stay
    // distinct as long as visits are not taken out of a plan, which is why a dropped visit is
    // marked SKIPPED instead.
    int64_t seq = static_cast<int64_t>(plan["visits"].size()) + 1;
    // The first visit falls on startOn itself: from 2026-04-24, every 7 days, 3 times gives 24
    // April, 1 May and 8 May. Counting in day numbers carries it over month ends.
    json v = {{"id", plan["id"].get<std::string>() + "-v" + std::to_string(seq)}, {"seq", seq}, {"plannedOn", dayTextOf(first + i * every)},
              {"doneOn", nullptr}, {"procedure", procedure}, {"ratePaise", price}, {"status", "PLANNED"}, {"note", nullptr}, {"invoiceId", nullptr}};
    if (!tooth.empty()) v["toothNo"] = tooth;
    plan["visits"].push_back(v);
  }
}

// Here planned means all visits except the skipped, the done ones included. The field next is the
// earliest day still due, or empty when none is.
struct Counts { int64_t done = 0, planned = 0, unbilled = 0; std::string next; };
// One visit done and billed, one done and not billed, one planned for 2026-05-10 and one skipped
// give done 2, planned 3, unbilled 1 and next 2026-05-10.
Counts countsOf(const json& plan) {
  Counts k;
  for (auto& v : plan["visits"]) {
    auto st = v.value("status", "");
    if (st == "SKIPPED") continue;
    k.planned += 1;
    if (st == "DONE") {
      k.done += 1;
      // invoiceId is null until the visit is billed, so text in it marks a billed visit.
      if (!v["invoiceId"].is_string()) k.unbilled += 1;
    } else if (k.next.empty() || v.value("plannedOn", "") < k.next) k.next = v.value("plannedOn", "");
  }
  return k;
}

// animalName and diagnosis are stored only when given, so they are read with a null default; the
// fields read directly are set on each new plan.
json summaryOf(const json& p) {
  auto k = countsOf(p);
  return {{"id", p["id"]}, {"number", p["number"]}, {"section", p["section"]}, {"status", p["status"]}, {"patientName", p["patientName"]},
          {"animalName", p.value("animalName", json())}, {"diagnosis", p.value("diagnosis", json())}, {"startedOn", p["startedOn"]},
          {"done", k.done}, {"planned", k.planned}, {"nextVisitOn", k.next.empty() ? json(nullptr) : json(k.next)}, {"unbilled", k.unbilled}};
}

json planView(Ctx& c, const json& p) {
  json out = summaryOf(p);
  // Fields the plan does not hold go out as null, so the reply has the same keys for every
  // section.
  for (auto f : {"contactId", "phone", "ageText", "species", "breed"}) out[f] = p.value(f, json());
  json invoices = json::array();
  for (auto& id : p.value("invoiceIds", json::array())) {
    // The number is read from the invoice at each viewing, because the plan keeps only the id and
    // the invoice is a draft when it is linked. If the invoice is not found, its id still goes out
    // with a null number.
    auto inv = c.app.shopDocRef("invoices", c.shopId, id.get<std::string>());
    invoices.push_back({{"id", id}, {"invoiceNumber", inv ? inv->value("invoiceNumber", json()) : json()}});
  }
  out["invoices"] = invoices;
  json visits = json::array();
  for (auto& v : p["visits"]) {
    json row = v;
    if (!row.contains("toothNo")) row["toothNo"] = nullptr;
    visits.push_back(row);
  }
  out["visits"] = visits;
  return out;
}

// The lookup is within the shop in session, so a plan of another shop is answered as not found.
json planOr404(Ctx& c, const std::string& id) {
  auto p = c.app.getShopDoc(PLANS, c.shopId, id);
  if (!p) throw ApiFail{404, "No such plan in this shop.", "NOT_FOUND", {{"id", id}}};
  return *p;
}

json openPlanOr409(Ctx& c, const std::string& id) {
  auto p = planOr404(c, id);
  if (p.value("status", "") != "OPEN") throw ApiFail{409, "This plan is closed.", "PLAN_CLOSED"};
  return p;
}

json contactOr422(Ctx& c, const std::string& id) {
  auto p = c.app.shopDocRef("contacts", c.shopId, id);
  // A contact without a type counts as a customer. A missing, a deleted and a vendor contact all
  // get the same refusal.
  if (!p || !p->value("deletedAt", json()).is_null() || p->value("type", "CUSTOMER") == "VENDOR")
    throw ApiFail{422, "That customer is not in the shop.", "CONTACT_UNKNOWN", {{"field", "contactId"}, {"id", id}}};
  return *p;
}

// The service the visits are billed under: one kept for the clinic's treatment (health care is
// exempt from GST), made the first time it is needed.
std::string careServiceId(Ctx& c) {
  // The service is found by its careTreatment mark and not by its name, so renaming it does no
  // harm. If it was made inactive, a new one is created.
  for (auto& it : c.app.listDocs("service-items", c.shopId))
    if (it.value("careTreatment", false) && it.value("isActive", true)) return it["id"].get<std::string>();
  // The selling price can be zero because each bill line carries the price of its own visit.
  json item = {{"id", newId("sv_")}, {"name", "Treatment"}, {"sacCode", "999312"}, {"unit", "NOS"}, {"sellingPricePaise", 0},
               {"defaultGstRateBps", 0}, {"isGstExempt", true}, {"isActive", true}, {"careTreatment", true}, {"createdAt", c.app.nowIso()}};
  c.app.putDoc("service-items", c.shopId, item);
  return item["id"].get<std::string>();
}

void needOwnerOrAdmin(Ctx& c) { c.needRole({"owner", "admin"}); }

}  // namespace

void registerCare(App& app) {
  app.route("GET", "/care/settings", [](Ctx& c) {
    auto section = c.query("section", "dental");
    return json{{"procedures", proceduresOf(c, sectionOf(section))}};
  }, {true, "billing.read"});

  // The procedure list, kept whole; the main product's procedures page sends it.
  app.route("PUT", "/care/settings/{id}", [](Ctx& c) {
    // This role check comes on top of the route's billing.write permission.
    needOwnerOrAdmin(c);
    auto section = sectionOf(c.params[0]);
    if (!c.body.contains("procedures") || !c.body["procedures"].is_array() || c.body["procedures"].size() > 500)
      throw bad("procedures", "procedures must list at most 500 procedures");
    json list = json::array();
    std::set<std::string> names;
    for (auto& p : c.body["procedures"]) {
      if (!p.is_object()) throw bad("procedures", "Each procedure is {name, ratePaise, sac}", "FIELD_TYPE");
      auto name = optText(p, "name", 120);
      // The insert reports false for a name already in the set, so "Scaling" and "scaling" clash.
      // rateFor compares the same way and takes the first match, so two such names would hide one
      // of the prices.
      if (name.empty() || !names.insert(lower(name)).second) throw bad("name", "Each procedure has a name of its own");
      auto rate = needInt(p, "ratePaise");
      if (rate < 0 || rate > MAX_RATE) throw bad("ratePaise", "ratePaise must be 0 to 2,000,000,000");
      list.push_back({{"section", section}, {"name", name}, {"ratePaise", rate}, {"sac", optText(p, "sac", 8)}});
    }
    // The sent list replaces the section's old one, so a procedure left out of the body is gone
    // from it.
    json doc = {{"id", section}, {"procedures", list}};
    c.app.putDoc(SETTINGS, c.shopId, doc);
    return json{{"procedures", list}};
  }, {true, "billing.write"});

  app.route("GET", "/care/plans", [](Ctx& c) {
    auto section = c.query("section");
    // Called for its check alone: an unknown section is refused instead of giving an empty list.
    if (!section.empty()) sectionOf(section);
    auto status = c.query("status");
    if (!status.empty() && status != "open" && status != "unbilled" && status != "closed")
      throw bad("status", "status must be open, unbilled, closed or none");
    auto search = lower(trimmed(c.query("search")));
    std::vector<json> rows;
    for (auto& p : c.app.listDocs(PLANS, c.shopId)) {
      if (!section.empty() && p.value("section", "") != section) continue;
      auto k = countsOf(p);
      bool open = p.value("status", "") == "OPEN";
      // The unbilled filter takes open and closed plans alike, since either can hold visits done
      // and not yet billed.
      if ((status == "open" && !open) || (status == "closed" && open) || (status == "unbilled" && k.unbilled == 0)) continue;
      if (!search.empty()) {
        std::string hay;
        // The line break after each field stops a search from matching across the end of one and
        // the start of the next. A field that is not text counts as empty, as reading it as text
        // would throw.
        for (auto f : {"number", "patientName", "phone", "diagnosis", "animalName"}) hay += lower(p.value(f, json("")).is_string() ? p.value(f, "") : "") + "\n";
        if (hay.find(search) == std::string::npos) continue;
      }
      rows.push_back(summaryOf(p));
    }
    // The latest start day comes first. The day has a fixed width, so it decides before the number
    // joined to it does.
    std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
      auto ka = a.value("startedOn", "") + a.value("number", ""), kb = b.value("startedOn", "") + b.value("number", "");
      return ka > kb;
    });
    return pageOf(rows, c, 20, 100);
  }, {true, "billing.read"});

  app.route("GET", "/care/plans/{id}", [](Ctx& c) { return planView(c, planOr404(c, c.params[0])); }, {true, "billing.read"});

  app.route("POST", "/care/plans", [](Ctx& c) {
    auto section = sectionOf(needString(c.body, "section", 20));
    json p = {{"id", newId("cp_")}, {"section", section}, {"status", "OPEN"}, {"startedOn", c.app.todayIst()}, {"visits", json::array()},
              {"invoiceIds", json::array()}, {"createdAt", c.app.nowIso()}, {"by", c.userId}};
    auto contactId = optText(c.body, "contactId", 100);
    auto name = optText(c.body, "patientName", 120);
    if (!contactId.empty()) {
      auto who = contactOr422(c, contactId);
      p["contactId"] = contactId;
      // A typed name wins over the contact's, so a patient can be treated on someone else's
      // account. The name is copied, so a later change to the contact does not reach the plan.
      if (name.empty()) name = who.value("displayName", "");
    }
    if (name.empty()) throw bad("patientName", "Give the patient's name", "FIELD_REQUIRED");
    p["patientName"] = name;
    for (auto [f, most] : std::vector<std::pair<const char*, size_t>>{{"phone", 20}, {"ageText", 12}, {"diagnosis", 300}})
      if (auto t = optText(c.body, f, most); !t.empty()) p[f] = t;
    // The animal's fields are read for vet plans alone; sent with another section they are
    // ignored.
    if (section == "vet") {
      auto animal = optText(c.body, "animalName", 80);
      if (animal.empty()) throw bad("animalName", "Give the animal's name", "FIELD_REQUIRED");
      auto species = optText(c.body, "species", 20);
      if (std::find(SPECIES.begin(), SPECIES.end(), species) == SPECIES.end()) throw bad("species", "Pick the kind of animal");
      p["animalName"] = animal;
      p["species"] = species;
      if (auto b = optText(c.body, "breed", 60); !b.empty()) p["breed"] = b;
    }
    if (c.body.contains("visits") && !c.body["visits"].is_null()) {
      auto& vs = c.body["visits"];
      if (!vs.is_array() || vs.size() > static_cast<size_t>(MAX_TIMES)) throw bad("visits", "Plan at most 40 visits");
      for (auto& v : vs) {
        if (!v.is_object()) throw bad("visits", "Each visit is {plannedOn, procedure, ratePaise, toothNo}", "FIELD_TYPE");
        // Each visit sent is planned as a series of one, hence the two 1s. A ratePaise left out
        // becomes null, which makes rateFor use the procedure list.
        planVisits(c, p, needString(v, "plannedOn", 20), 1, 1, optText(v, "procedure", 120), v.value("ratePaise", json()), optText(v, "toothNo", 20));
      }
    }
    // The number is taken after every check on the body, so a refused plan uses none up. With 7 as
    // the last sequence, this plan is CP-8.
    auto n = lastSequence(c.app, c.shopId, "carePlan", "all") + 1;
    setLastSequence(c.app, c.shopId, "carePlan", "all", n);
    p["number"] = "CP-" + std::to_string(n);
    c.app.putDoc(PLANS, c.shopId, p);
    c.status = 201;
    return json{{"id", p["id"]}};
  }, {true, "billing.write"});

  app.route("POST", "/care/plans/{id}/repeat", [](Ctx& c) {
    auto p = openPlanOr409(c, c.params[0]);
    // startOn is not compared with the visits already planned, so seq follows the order of adding
    // and not the day. That is why countsOf looks for the earliest day itself.
    planVisits(c, p, needString(c.body, "startOn", 20), needInt(c.body, "everyDays"), needInt(c.body, "times"), optText(c.body, "procedure", 120),
               c.body.value("ratePaise", json()), optText(c.body, "toothNo", 20));
    c.app.putDoc(PLANS, c.shopId, p);
    return json(nullptr);
  }, {true, "billing.write"});

  app.route("POST", "/care/visits/{id}/complete", [](Ctx& c) {
    auto vid = c.params[0];
    // A visit id is its plan's id, -v and the seq, so the plan is found by cutting at the last -v:
    // cp_x-v12 leads to cp_x. Searching from the end still works if the plan's id holds -v as
    // well.
    auto at = vid.rfind("-v");
    if (at == std::string::npos) throw ApiFail{404, "No such visit in this shop.", "NOT_FOUND", {{"id", vid}}};
    auto p = openPlanOr409(c, vid.substr(0, at));
    auto it = std::find_if(p["visits"].begin(), p["visits"].end(), [&](const json& v) { return v.value("id", "") == vid; });
    if (it == p["visits"].end()) throw ApiFail{404, "No such visit in this shop.", "NOT_FOUND", {{"id", vid}}};
    // A visit is recorded once: neither DONE nor SKIPPED can be changed by a second call.
    if (it->value("status", "") != "PLANNED") throw ApiFail{409, "This visit is already recorded.", "VISIT_RECORDED"};
    auto status = needString(c.body, "status", 20);
    auto note = optText(c.body, "note", 1000);
    if (status == "DONE") {
      auto day = needString(c.body, "doneOn", 20);
      if (!isDayText(day)) throw bad("doneOn", "doneOn must be a day YYYY-MM-DD");
      // Both days are written YYYY-MM-DD, so comparing them as text compares the dates. Today
      // itself is allowed.
      if (day > c.app.todayIst()) throw bad("doneOn", "A visit cannot be done on a day still to come");
      (*it)["doneOn"] = day;
      // A tooth given now replaces the planned one; left blank, the planned one stays.
      if (auto tooth = optText(c.body, "toothNo", 20); !tooth.empty()) (*it)["toothNo"] = tooth;
    } else if (status != "SKIPPED") throw bad("status", "status must be DONE or SKIPPED");
    (*it)["status"] = status;
    if (!note.empty()) (*it)["note"] = note;
    c.app.putDoc(PLANS, c.shopId, p);
    return json(nullptr);
  }, {true, "billing.write"});

  // Its planned visits are skipped; the visits done stay to be billed.
  app.route("POST", "/care/plans/{id}/close", [](Ctx& c) {
    auto p = openPlanOr409(c, c.params[0]);
    for (auto& v : p["visits"])
      if (v.value("status", "") == "PLANNED") v["status"] = "SKIPPED";
    p["status"] = "CLOSED";
    p["closedOn"] = c.app.todayIst();
    c.app.putDoc(PLANS, c.shopId, p);
    return json(nullptr);
  }, {true, "billing.write"});

  app.route("POST", "/care/plans/{id}/bill", [](Ctx& c) {
    // Permission to write billing is not enough here, because this route also creates an invoice.
    if (!c.hasBox("invoice.create")) throw ApiFail{403, "Your role may not make bills.", "FORBIDDEN_ROLE", {{"role", c.role}}};
    auto p = planOr404(c, c.params[0]);
    // If the body has no visitIds this gives null, which the list check then refuses.
    auto& ids = c.body["visitIds"];
    if (!ids.is_array() || ids.empty() || ids.size() > 100) throw bad("visitIds", "visitIds must list 1 to 100 visits");
    std::set<std::string> seen;
    // This pass only checks, so one bad id refuses the request before an invoice exists.
    for (auto& id : ids) {
      if (!id.is_string() || !seen.insert(id.get<std::string>()).second) throw bad("visitIds", "visitIds must be distinct visits");
      auto it = std::find_if(p["visits"].begin(), p["visits"].end(), [&](const json& v) { return v.value("id", "") == id.get<std::string>(); });
      if (it == p["visits"].end()) throw ApiFail{404, "That visit is not on this plan.", "NOT_FOUND", {{"id", id}}};
      if (it->value("status", "") != "DONE" || (*it)["invoiceId"].is_string())
        throw ApiFail{409, "Visit " + std::to_string(it->value("seq", 0)) + " is not done or is already billed.", "VISIT_NOT_BILLABLE", {{"id", id}}};
    }
    // The plan's own account goes first, and contactId in the body is read only when the plan has
    // none. It is not written to the plan, so the next bill has to name it again.
    std::string contactId = p.value("contactId", "");
    if (contactId.empty()) {
      contactId = optText(c.body, "contactId", 100);
      if (contactId.empty()) throw bad("contactId", "Pick the account to bill", "FIELD_REQUIRED");
    }
    // An account taken from the plan is checked again too, as it may have been deleted since the
    // plan was made.
    contactOr422(c, contactId);
    auto service = careServiceId(c);
    json lines = json::array();
    // Going through the plan rather than the ids puts the lines in visit order, whatever order the
    // request used.
    for (auto& v : p["visits"]) {
      if (!seen.count(v.value("id", ""))) continue;
      // Plan CP-8 with a filling as its third visit reads "CP-8 · 3: Filling (tooth 14) ·
      // 2026-04-15".
      std::string desc = p.value("number", "") + " · " + std::to_string(v.value("seq", 0)) + ": " + v.value("procedure", "");
      if (v.value("toothNo", json()).is_string()) desc += " (tooth " + v["toothNo"].get<std::string>() + ")";
      desc += " · " + v.value("doneOn", "");
      lines.push_back({{"serviceItemId", service}, {"quantity", "1"}, {"unitPricePaise", v["ratePaise"]}, {"priceIncludesTax", false}, {"description", desc}});
    }
    // The invoice has to come first, as its id is what marks the visits. If making it throws, the
    // plan is not stored and the visits stay unbilled.
    auto invoiceId = makeDraftInvoiceFrom(c, contactId, lines);
    for (auto& v : p["visits"])
      if (seen.count(v.value("id", ""))) v["invoiceId"] = invoiceId;
    p["invoiceIds"].push_back(invoiceId);
    c.app.putDoc(PLANS, c.shopId, p);
    c.status = 201;
    return json{{"invoiceId", invoiceId}};
  }, {true, "billing.write"});
}

}  // namespace dc
