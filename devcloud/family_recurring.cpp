// Recurring plans: one customer billed the same items on a cycle. A plan always has one open run,
// due on its next-run day; making that run's DRAFT bill (asked by a clerk, or by the control
// action that stands in for the cloud's daily pass) schedules the next one. A run holds at most
// one bill, so a retried run or a second pass on the same day makes none. Nothing is issued.
#include <algorithm>

#include "sales_docs.h"
#include "server.h"

namespace dc {

namespace {

// The accepted cycle names. takeFields refuses anything else, so the last branch in nextDay can
// take a name it does not test for as YEARLY.
const std::vector<std::string> CYCLES = {"WEEKLY", "FORTNIGHTLY", "MONTHLY", "QUARTERLY", "YEARLY"};

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t daysOf(int y, int m, int d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at the year's end, where it shifts no other month.
  y -= m <= 2;
  // Integer division rounds toward zero, so negative years are shifted by 399 first to land in the
  // right 400-year era.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  // doy counts from 1 March as 0: for 1 May the month term is (153 * 2 + 2) / 5 = 61, the days of
  // March and April.
  int64_t yoe = y - era * 400, doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1, doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of daysOf. nextDay relies on it to carry added days over month and year ends, and
// isDay uses it to spot dates that do not exist.
std::string dayText(int64_t z) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097, doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365, doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp numbers months from March as 0, so 10 and 11 are January and February, and those two take
  // the following calendar year.
  int64_t mp = (5 * doy + 2) / 153, d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9, y = yoe + era * 400 + (m <= 2);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
  return buf;
}

// The shape and digits are tested first, so stoi cannot throw here. The round trip then catches
// impossible days: 2026-02-30 becomes the day number of 2 March, which prints as 2026-03-02 and
// does not match.
bool isDay(const std::string& s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) if (s[i] < '0' || s[i] > '9') return false;
  int m = std::stoi(s.substr(5, 2)), d = std::stoi(s.substr(8, 2)), y = std::stoi(s.substr(0, 4));
  return m >= 1 && m <= 12 && d >= 1 && dayText(daysOf(y, m, d)) == s;
}

// Counts from the first of this month to the first of the next; December has to step into January
// of the following year.
int monthLength(int y, int m) { return static_cast<int>(daysOf(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1) - daysOf(y, m, 1)); }

// The run after one on `day`; month cycles keep the plan's day of the month, or the month's last day.
std::string nextDay(const std::string& day, const std::string& cycle, int anchor) {
  int y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2)), d = std::stoi(day.substr(8, 2));
  // Week cycles count plain days and ignore the anchor.
  if (cycle == "WEEKLY" || cycle == "FORTNIGHTLY") return dayText(daysOf(y, m, d) + (cycle == "WEEKLY" ? 7 : 14));
  int months = cycle == "MONTHLY" ? 1 : cycle == "QUARTERLY" ? 3 : 12;
  // Months are counted from year 0 so that the year carries by itself: 2026-11-30 QUARTERLY gives
  // 24325, hence 2027 and month 2, and an anchor of 30 is cut to 28, making 2027-02-28.
  int idx = y * 12 + (m - 1) + months;
  y = idx / 12;
  m = idx % 12 + 1;
  return dayText(daysOf(y, m, std::min(anchor, monthLength(y, m))));
}

json planOr404(Ctx& c, const std::string& id) {
  auto p = c.app.getShopDoc("recurringPlans", c.shopId, id);
  if (!p) throw ApiFail{404, "Recurring plan not found", "NOT_FOUND", {{"id", id}}};
  return *p;
}

json runOr404(Ctx& c, const std::string& id) {
  auto r = c.app.getShopDoc("recurringRuns", c.shopId, id);
  if (!r) throw ApiFail{404, "Run not found", "NOT_FOUND", {{"id", id}}};
  return *r;
}

// Derives the state, which is not stored as such. Events are kept newest first, so the first of
// these types decides; an inactive plan with no such event counts as paused.
std::string stateOf(const json& p) {
  if (p.value("isActive", false)) return "active";
  for (auto& e : p.value("events", json::array())) {
    auto t = e.value("type", "");
    if (t == "CANCELLED") return "cancelled";
    if (t == "PAUSED" || t == "RESUMED") return "paused";
  }
  return "paused";
}

// An empty planId gives the runs of the whole shop. The latest scheduled day comes first and ties
// go to the newest created; the days are YYYY-MM-DD text, so comparing strings compares dates.
std::vector<json> runsOf(Ctx& c, const std::string& planId) {
  std::vector<json> out;
  for (auto& r : c.app.listDocs("recurringRuns", c.shopId))
    if (planId.empty() || r["plan"].value("id", "") == planId) out.push_back(r);
  std::stable_sort(out.begin(), out.end(), [](const json& a, const json& b) {
    return a.value("scheduledFor", "") != b.value("scheduledFor", "") ? a.value("scheduledFor", "") > b.value("scheduledFor", "")
                                                                     : a.value("createdAt", "") > b.value("createdAt", "");
  });
  return out;
}

// The plan is taken by value, so the runs go into the reply and not into the caller's copy or the
// stored plan.
json withRuns(Ctx& c, json p) {
  json runs = json::array();
  for (auto& r : runsOf(c, p["id"])) runs.push_back(r);
  p["runs"] = runs;
  return p;
}

// Stores a new run with no bill. It carries its own copy of the plan's name and contact, which is
// why a plan edit has to refresh the open run's name as well.
void scheduleRun(Ctx& c, const json& p, const std::string& day) {
  json r = {{"id", newId("rr_")}, {"plan", {{"id", p["id"]}, {"name", p["name"]}, {"contactId", p["contactId"]}}}, {"scheduledFor", day},
            {"status", "SCHEDULED"}, {"failureReason", nullptr}, {"retryAt", nullptr}, {"invoiceId", nullptr}, {"createdAt", c.app.nowIso()}};
  c.app.putDoc("recurringRuns", c.shopId, r);
}

// The open run of a plan: scheduled or waiting on a retry, with no bill yet.
std::optional<json> openRun(Ctx& c, const std::string& planId) {
  for (auto& r : runsOf(c, planId))
    if ((r["status"] == "SCHEDULED" || r["status"] == "RETRY_SCHEDULED") && !r["invoiceId"].is_string()) return r;
  return std::nullopt;
}

// Checks only the shape. A line naming an unknown product gets through here and fails later, when
// the bill is made.
void checkTemplate(const json& t) {
  if (!t.is_object()) throw ApiFail{400, "invoiceTemplate must be an object", "FIELD_TYPE", {{"field", "invoiceTemplate"}}};
  if (!t.contains("lines") || !t["lines"].is_array() || t["lines"].empty())
    throw ApiFail{400, "A plan needs at least one item.", "FIELD_VALUE", {{"field", "invoiceTemplate.lines"}}};
}

// On creation every field is read, and a left out cycle becomes MONTHLY; on an edit only the keys
// present in the body change. Both callers store the plan after this returns, so a refused field
// leaves nothing half saved.
void takeFields(Ctx& c, json& p, bool creating) {
  if (creating || c.body.contains("name")) {
    auto name = trimmed(optString(c.body, "name", 120).value_or(""));
    if (name.empty()) throw ApiFail{400, "Give the plan a name.", "FIELD_REQUIRED", {{"field", "name"}}};
    p["name"] = name;
  }
  if (creating || c.body.contains("cycle")) {
    auto cycle = optString(c.body, "cycle", 20).value_or("MONTHLY");
    if (std::find(CYCLES.begin(), CYCLES.end(), cycle) == CYCLES.end())
      throw ApiFail{400, "cycle must be WEEKLY, FORTNIGHTLY, MONTHLY, QUARTERLY or YEARLY", "FIELD_VALUE", {{"field", "cycle"}}};
    p["cycle"] = cycle;
  }
  if (creating || c.body.contains("nextRunAt")) {
    auto day = istDayOf(optString(c.body, "nextRunAt", 30).value_or(""));
    if (!isDay(day)) throw ApiFail{400, "nextRunAt must be a date YYYY-MM-DD", "FIELD_VALUE", {{"field", "nextRunAt"}}};
    p["nextRunAt"] = day;
    // The day of the month is kept apart from nextRunAt, because a short month pulls nextRunAt
    // back: with anchor 31, 28 February is followed by 31 March, not 28 March. Giving a new day
    // resets the anchor.
    p["anchorDay"] = std::stoi(day.substr(8, 2));
  }
  if (creating || c.body.contains("invoiceTemplate")) {
    json t = c.body.value("invoiceTemplate", json());
    checkTemplate(t);
    // The template is replaced whole, not merged, so keys left out of the new one are gone.
    p["invoiceTemplate"] = t;
  }
}

// Makes the run's DRAFT bill from the plan's template and moves the plan on to its next run. A
// run that already has its bill is answered with it.
std::string makeRunDraft(Ctx& c, json& run) {
  // This check makes a repeated call harmless: no second bill, and the plan does not move twice.
  if (run["invoiceId"].is_string()) return run["invoiceId"];
  auto p = planOr404(c, run["plan"]["id"]);
  const json& t = p["invoiceTemplate"];
  // All other template keys that are not null travel on to the bill. A contactId in the template
  // is dropped, since the customer comes from the plan.
  json extras = json::object();
  for (auto& [k, v] : t.items())
    if (k != "lines" && k != "contactId" && !v.is_null()) extras[k] = v;
  std::string today = c.app.todayIst(), due = run["scheduledFor"];
  // A late bill carries its due day and one made early carries today, so a bill is never dated
  // ahead.
  extras["invoiceDate"] = due < today ? due : today;
  // This can throw ApiFail. The run is changed only afterwards, so the caller still holds it as it
  // was and can mark it failed.
  std::string invoiceId = makeDraftInvoiceFrom(c, p["contactId"], t["lines"], extras);
  run["invoiceId"] = invoiceId;
  run["status"] = "DRAFT_CREATED";
  run["failureReason"] = nullptr;
  run["retryAt"] = nullptr;
  run["madeAt"] = c.app.nowIso();
  c.app.putDoc("recurringRuns", c.shopId, run);
  // Only the run standing on the plan's current next day moves the plan on. A paused plan still
  // moves when a clerk asks for the bill; a cancelled one does not.
  if (p["nextRunAt"] == run["scheduledFor"] && stateOf(p) != "cancelled") {
    // The step starts from the due day, not from today, so a late plan skips no cycle: a weekly
    // run due 1 March but made on the 15th is followed by one for 8 March.
    p["nextRunAt"] = nextDay(due, p["cycle"], p.value("anchorDay", std::stoi(due.substr(8, 2))));
    c.app.putDoc("recurringPlans", c.shopId, p);
    scheduleRun(c, p, p["nextRunAt"]);
  }
  return invoiceId;
}

// The cloud's daily pass for one shop: every due open run of an active plan gets its bill; a run
// whose bill cannot be made is marked failed with the reason. Returns how many bills were made.
json runDue(App& app, const std::string& shop, const std::string& day) {
  // No web request stands behind the pass, so the context gets an empty one and its shop and user
  // are filled in by hand.
  httplib::Request req;
  Ctx c(app, req, {});
  c.shopId = shop;
  json made = json::array(), failed = json::array();
  // Each pass of the loop makes at most one run per plan; a plan far behind catches up run by run.
  for (int pass = 0; pass < 400; ++pass) {
    bool any = false;
    for (auto& p : app.listDocs("recurringPlans", shop)) {
      if (stateOf(p) != "active") continue;
      auto run = openRun(c, p["id"]);
      if (!run) continue;
      // A retried run is due on its retry day, which can be later than the day it was first
      // scheduled for.
      std::string due = (*run)["status"] == "RETRY_SCHEDULED" && (*run)["retryAt"].is_string() ? (*run)["retryAt"].get<std::string>()
                                                                                              : (*run)["scheduledFor"].get<std::string>();
      if (due > day) continue;
      // The pass has no user of its own, so it works under the plan's creator.
      c.userId = p.value("createdBy", "");
      try {
        // One transaction covers the bill, the run and the plan's move. On a throw, commit is not
        // reached and tx is gone before the catch block runs, so the FAILED mark is written
        // outside it. One plan's failure does not stop the others.
        Tx tx(app.db());
        made.push_back({{"planId", p["id"]}, {"runId", (*run)["id"]}, {"invoiceId", makeRunDraft(c, *run)}});
        tx.commit();
        any = true;
      } catch (const ApiFail& f) {
        (*run)["status"] = "FAILED";
        (*run)["failureReason"] = f.message;
        app.putDoc("recurringRuns", shop, *run);
        failed.push_back({{"planId", p["id"]}, {"runId", (*run)["id"]}, {"reason", f.message}});
      }
    }
    if (!any) break;
  }
  return {{"made", made}, {"failed", failed}};
}

// The shops that hold plans.
std::vector<std::string> planShops(App& app) {
  std::vector<std::string> shops;
  auto s = app.db().prepare("SELECT DISTINCT shop FROM docs WHERE kind='recurringPlans' ORDER BY shop");
  while (s.step()) shops.push_back(s.text(0));
  return shops;
}

// Registers one of the three state changes. The action is captured by value because the handler
// outlives this call.
void planMove(App& app, const std::string& action) {
  app.route("POST", "/recurring/plans/{id}/" + action, [action](Ctx& c) {
    auto p = planOr404(c, c.params[0]);
    auto state = stateOf(p);
    // Pause needs an active plan and resume a paused one; cancel takes either, and nothing leads
    // out of cancelled.
    bool ok = action == "pause" ? state == "active" : action == "resume" ? state == "paused" : state != "cancelled";
    if (!ok) throw ApiFail{409, "This plan is " + state + ".", "PLAN_STATE", {{"state", state}}};
    std::string type = action == "pause" ? "PAUSED" : action == "resume" ? "RESUMED" : "CANCELLED";
    p["isActive"] = action == "resume";
    // The new event goes in front of the old ones; stateOf depends on that order.
    json events = json::array({{{"type", type}, {"at", c.app.nowIso()}, {"by", c.userId}}});
    for (auto& e : p.value("events", json::array())) events.push_back(e);
    p["events"] = events;
    c.app.putDoc("recurringPlans", c.shopId, p);
    // Cancelling also closes failed and retry runs, while runs with a bill keep it. Pausing leaves
    // the open run in place, so after a resume the next pass makes up the days missed meanwhile.
    if (action == "cancel")
      for (auto& r : runsOf(c, p["id"]))
        if (!r["invoiceId"].is_string() && r["status"] != "CANCELLED" && r["status"] != "DRAFT_CREATED") {
          r["status"] = "CANCELLED";
          c.app.putDoc("recurringRuns", c.shopId, r);
        }
    return withRuns(c, p);
  }, {true, "invoice.create"});
}

}  // namespace

// Routes that read name billing.read, and those that change something name invoice.create.
void registerRecurring(App& app) {
  app.route("GET", "/recurring/plans", [](Ctx& c) {
    auto rows = c.app.listDocs("recurringPlans", c.shopId);
    std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return a.value("createdAt", "") > b.value("createdAt", ""); });
    return pageOf(rows, c, 20, 100);
  }, {true, "billing.read"});

  app.route("GET", "/recurring/plans/{id}", [](Ctx& c) { return withRuns(c, planOr404(c, c.params[0])); }, {true, "billing.read"});

  app.route("POST", "/recurring/plans", [](Ctx& c) {
    auto contactId = needString(c.body, "contactId", 100);
    // Called only for its refusal of an unknown contact; the result is not used.
    buyerSnapshotOf(c, contactId);
    json p = {{"id", newId("rp_")}, {"contactId", contactId}, {"isActive", true}, {"events", json::array()}, {"createdBy", c.userId},
              {"createdAt", c.app.nowIso()}};
    takeFields(c, p, true);
    c.app.putDoc("recurringPlans", c.shopId, p);
    // Needs nextRunAt, which takeFields has just set. This first run starts the chain that
    // makeRunDraft carries on.
    scheduleRun(c, p, p["nextRunAt"]);
    c.status = 201;
    return withRuns(c, p);
  }, {true, "invoice.create"});

  // The customer stays; a new next-run day moves the open run with it.
  app.route("PATCH", "/recurring/plans/{id}", [](Ctx& c) {
    auto p = planOr404(c, c.params[0]);
    if (stateOf(p) == "cancelled") throw ApiFail{409, "A cancelled plan cannot be changed.", "PLAN_STATE", {{"state", "cancelled"}}};
    // Sending the same contactId back is accepted, so a form may post the whole plan.
    if (c.body.contains("contactId") && c.body["contactId"] != p["contactId"])
      throw ApiFail{422, "A plan's customer cannot change.", "CONTACT_FIXED", {{"field", "contactId"}}};
    takeFields(c, p, false);
    c.app.putDoc("recurringPlans", c.shopId, p);
    // Only the open run follows the edit. Its day must stay equal to the plan's nextRunAt, or
    // makeRunDraft would not schedule a next run.
    if (auto run = openRun(c, p["id"])) {
      (*run)["scheduledFor"] = p["nextRunAt"];
      (*run)["plan"]["name"] = p["name"];
      c.app.putDoc("recurringRuns", c.shopId, *run);
    }
    return withRuns(c, p);
  }, {true, "invoice.create"});

  planMove(app, "pause");
  planMove(app, "resume");
  planMove(app, "cancel");

  app.route("GET", "/recurring/runs", [](Ctx& c) {
    json out = json::array();
    for (auto& r : runsOf(c, c.query("planId"))) out.push_back(r);
    return out;
  }, {true, "billing.read"});

  app.route("POST", "/recurring/runs/{id}/retry", [](Ctx& c) {
    auto r = runOr404(c, c.params[0]);
    if (r["status"] != "FAILED") throw ApiFail{409, "Only a failed run is retried.", "RUN_STATUS", {{"status", r["status"]}}};
    r["status"] = "RETRY_SCHEDULED";
    // Retrying makes no bill by itself; it lets a pass for today or later pick the run up.
    r["retryAt"] = c.app.todayIst();
    c.app.putDoc("recurringRuns", c.shopId, r);
    return r;
  }, {true, "invoice.create"});

  app.route("POST", "/recurring/runs/{id}/generate-draft", [](Ctx& c) {
    auto r = runOr404(c, c.params[0]);
    // Tested before the status, so a run already billed answers with its bill instead of a 409.
    if (r["invoiceId"].is_string()) return json{{"invoiceId", r["invoiceId"]}};
    std::string st = r["status"];
    if (st == "CANCELLED" || st == "DRAFT_CREATED")
      throw ApiFail{409, "This run makes no bill.", "RUN_STATUS", {{"status", st}}};
    if (st == "CONVERTING") throw ApiFail{409, "This run's bill is being made.", "RUN_STATUS", {{"status", st}}};
    // The due day is not checked, so a clerk can bill a run early, and a failed run can be billed
    // without a retry first.
    return json{{"invoiceId", makeRunDraft(c, r)}};
  }, {true, "invoice.create"});

  // Tests stand in for the cloud's daily pass: {"action":"recurringRun","day":"YYYY-MM-DD"} (a
  // shopId narrows it to one shop).
  auto earlier = app.extraControl;
  // The handler set before is kept by value and gets every other action, so several handlers can
  // share the one slot.
  app.extraControl = [&app, earlier](const json& b) -> json {
    if (b.value("action", "") != "recurringRun") {
      if (earlier) return earlier(b);
      throw ApiFail{400, "Unknown control action", "UNKNOWN_ACTION"};
    }
    auto day = b.value("day", app.todayIst());
    if (!isDay(day)) throw ApiFail{400, "day must be a date YYYY-MM-DD", "FIELD_VALUE", {{"field", "day"}}};
    // Without a shopId, every shop that holds a plan is run.
    std::vector<std::string> shops = b.contains("shopId") ? std::vector<std::string>{b.value("shopId", "")} : planShops(app);
    json made = json::array(), failed = json::array();
    for (auto& shop : shops) {
      auto r = runDue(app, shop, day);
      for (auto& m : r["made"]) made.push_back(m);
      for (auto& f : r["failed"]) failed.push_back(f);
    }
    return json{{"made", made}, {"failed", failed}};
  };
}

}  // namespace dc
