// The job work register: material given to an outside worker (or a sub-contractor) to process, what
// came back finished, used, wasted and handed back, what the worker still holds, and the labour
// charged and paid. Quantities are kept in thousandths of their unit, money in paise; every figure
// the register shows is worked out here from the issues, receipts and payments as they were kept.
//
// Wastage % is the wastage over the material given of that unit, in basis points (halves up).
// A job is late when it is open, the worker still holds material and the material has been out
// longer than DUE_DAYS; it is over a year when the oldest material still held (oldest given first
// is taken as the first to come back) went out more than 365 days ago, which is when the GST law
// treats goods sent for job work as supplied.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "financials.h"
#include "purchases.h"
#include "server.h"

namespace dc {

namespace {

const char* const JOBS = "jobWork";
constexpr int64_t DUE_DAYS = 30;
constexpr int64_t YEAR_DAYS = 365;
constexpr int64_t MAX_PIECES = 10'000'000;
constexpr int64_t MAX_QTY_MILLIS = 999'999'999'999;  // 9 whole digits and 3 decimals
constexpr size_t MAX_LINES = 50;

ApiFail bad(const char* field, const std::string& message, const char* code = "FIELD_VALUE") {
  return ApiFail{400, message, code, {{"field", field}}};
}

// A quantity text: 1-9 digits, optionally a point and 1-3 digits; thousandths, or -1 when not one.
int64_t millisOf(const std::string& text) {
  size_t dot = text.find('.');
  std::string whole = text.substr(0, dot), frac = dot == std::string::npos ? "" : text.substr(dot + 1);
  auto digits = [](const std::string& s) { return std::all_of(s.begin(), s.end(), [](unsigned char ch) { return std::isdigit(ch); }); };
  if (whole.empty() || whole.size() > 9 || !digits(whole)) return -1;
  if (dot != std::string::npos && (frac.empty() || frac.size() > 3 || !digits(frac))) return -1;
  while (frac.size() < 3) frac += '0';
  return std::stoll(whole) * 1000 + std::stoll(frac);
}

std::string qtyOf(int64_t millis) {
  std::string sign = millis < 0 ? "-" : "";
  int64_t a = millis < 0 ? -millis : millis;
  std::string out = sign + std::to_string(a / 1000);
  if (a % 1000) {
    char frac[8];
    std::snprintf(frac, sizeof frac, "%03lld", static_cast<long long>(a % 1000));
    std::string f = frac;
    while (f.back() == '0') f.pop_back();
    out += "." + f;
  }
  return out;
}

// A quantity field: absent, null or "" is none (0); else a quantity text.
int64_t optQty(const json& body, const char* field) {
  auto t = optString(body, field, 30);
  if (!t || trimmed(*t).empty()) return 0;
  auto m = millisOf(trimmed(*t));
  if (m < 0) throw bad(field, std::string(field) + " must be a number with up to 3 decimals");
  return m;
}

std::string unitOf(const std::string& raw) {
  auto u = trimmed(raw);
  std::transform(u.begin(), u.end(), u.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  return u.empty() ? "NOS" : u;
}


// The material lines of a body: [{itemName, unit, qty}], at least one.
json takeLines(const json& lines, const char* field) {
  if (!lines.is_array() || lines.empty()) throw bad(field, std::string(field) + " must list at least one material");
  if (lines.size() > MAX_LINES) throw bad(field, "At most 50 materials at a time");
  json out = json::array();
  for (auto& l : lines) {
    if (!l.is_object()) throw bad(field, "Each material is {itemName, unit, qty}", "FIELD_TYPE");
    auto name = trimmed(needString(l, "itemName", 300));
    if (name.empty() || name.size() > 120) throw bad("itemName", "Say which material, in at most 120 characters");
    auto unit = unitOf(optString(l, "unit", 30).value_or(""));
    if (unit.size() > 12) throw bad("unit", "A unit of at most 12 letters");
    auto millis = millisOf(trimmed(needString(l, "qty", 30)));
    if (millis <= 0) throw bad("qty", "qty must be a number above 0 with up to 3 decimals");
    out.push_back({{"itemName", name}, {"unit", unit}, {"qtyMillis", millis}});
  }
  return out;
}

struct UnitFigures {
  std::string unit;
  int64_t issued = 0, used = 0, wastage = 0, returned = 0;
  int64_t pending() const { return issued - used - wastage - returned; }
};

std::vector<UnitFigures> unitsOf(const json& job) {
  std::vector<UnitFigures> out;
  auto at = [&](const std::string& unit) -> UnitFigures& {
    for (auto& u : out)
      if (u.unit == unit) return u;
    out.push_back({unit});
    return out.back();
  };
  for (auto& i : job["issues"]) at(textOr(i, "unit")).issued += i.value("qtyMillis", int64_t(0));
  for (auto& r : job["receipts"]) {
    if (r.value("voided", false) || textOr(r, "unit").empty()) continue;
    auto& u = at(textOr(r, "unit"));
    u.used += r.value("usedMillis", int64_t(0));
    u.wastage += r.value("wastageMillis", int64_t(0));
    u.returned += r.value("returnedMillis", int64_t(0));
  }
  return out;
}

int64_t sumOf(const json& rows, const char* field, bool skipVoided) {
  int64_t s = 0;
  for (auto& r : rows)
    if (!skipVoided || !r.value("voided", false)) s += r.value(field, int64_t(0));
  return s;
}

struct Money { int64_t labour = 0, paid = 0; int64_t due() const { return labour - paid; } };
Money moneyOf(const json& job) { return {sumOf(job["receipts"], "labourPaise", true), sumOf(job["payments"], "amountPaise", false)}; }

// The day the oldest material still held went out, "" when nothing is held: of each unit the
// earliest issues are taken as the ones that came back first.
std::string oldestHeldDay(const json& job, const std::vector<UnitFigures>& units) {
  std::string oldest;
  for (auto& u : units) {
    int64_t back = u.used + u.wastage + u.returned;
    if (u.pending() <= 0) continue;
    std::vector<json> issues;
    for (auto& i : job["issues"])
      if (textOr(i, "unit") == u.unit) issues.push_back(i);
    std::stable_sort(issues.begin(), issues.end(), [](const json& a, const json& b) { return textOr(a, "issuedOn") < textOr(b, "issuedOn"); });
    for (auto& i : issues) {
      back -= i.value("qtyMillis", int64_t(0));
      if (back < 0) {
        auto day = textOr(i, "issuedOn");
        if (oldest.empty() || day < oldest) oldest = day;
        break;
      }
    }
  }
  return oldest;
}

// Basis points of part over whole, halves up.
int64_t bpsOf(int64_t part, int64_t whole) { return whole <= 0 ? 0 : (part * 20000 + whole) / (2 * whole); }

json jobView(App& app, const json& job) {
  auto units = unitsOf(job);
  auto money = moneyOf(job);
  bool open = textOr(job, "status") == "OPEN";
  auto held = oldestHeldDay(job, units);
  int64_t outDays = held.empty() ? 0 : dayNumber(app.todayIst()) - dayNumber(held);
  json unitRows = json::array();
  for (auto& u : units)
    unitRows.push_back({{"unit", u.unit}, {"issued", qtyOf(u.issued)}, {"used", qtyOf(u.used)}, {"wastage", qtyOf(u.wastage)},
                        {"returned", qtyOf(u.returned)}, {"pending", qtyOf(u.pending())}, {"wastageBps", bpsOf(u.wastage, u.issued)}});
  json receipts = json::array();
  int64_t pieces = 0;
  for (auto& r : job["receipts"]) {
    if (!r.value("voided", false)) pieces += r.value("finishedPieces", int64_t(0));
    receipts.push_back({{"receivedOn", r["receivedOn"]}, {"finishedName", r.value("finishedName", json())},
                        {"finishedPieces", r["finishedPieces"]}, {"labourPaise", r["labourPaise"]}, {"voided", r.value("voided", false)}});
  }
  json materials = json::array();
  for (auto& i : job["issues"])
    materials.push_back({{"itemName", i["itemName"]}, {"unit", i["unit"]}, {"qty", qtyOf(i.value("qtyMillis", int64_t(0)))}, {"issuedOn", i["issuedOn"]}});
  json out = {{"id", job["id"]}, {"number", job["number"]}, {"contactId", job["contactId"]}, {"workerName", job["workerName"]},
              {"kind", job["kind"]}, {"title", job["title"]}, {"status", job["status"]}, {"startedOn", job["startedOn"]},
              {"overdue", open && !held.empty() && outDays > DUE_DAYS}, {"overOneYear", open && !held.empty() && outDays > YEAR_DAYS},
              {"pieces", pieces}, {"labourPaise", money.labour}, {"paidPaise", money.paid}, {"duePaise", money.due()},
              {"units", unitRows}, {"receipts", receipts}, {"issues", materials}, {"createdAt", job["createdAt"]}};
  if (job.contains("closeNote")) out["closeNote"] = job["closeNote"];
  if (job.contains("closedOn")) out["closedOn"] = job["closedOn"];
  return out;
}

json jobOr404(Ctx& c) {
  auto j = c.app.getShopDoc(JOBS, c.shopId, c.params[0]);
  if (!j) throw ApiFail{404, "No such job in this shop.", "NOT_FOUND", {{"id", c.params[0]}}};
  return *j;
}

json openJobOr409(Ctx& c) {
  auto j = jobOr404(c);
  if (textOr(j, "status") != "OPEN")
    throw ApiFail{409, "This job is closed; only an open job takes material and goods back.", "JOB_NOT_OPEN", {{"status", j["status"]}}};
  return j;
}

void needWrite(Ctx& c) {
  if (c.role == "viewer" || !c.hasBox("purchases.write"))
    throw ApiFail{403, "Your role may look at the job work register but not change it.", "FORBIDDEN_ROLE", {{"role", c.role}}};
}

// Jobs of the shop, newest first, optionally of one status.
std::vector<json> jobsOf(Ctx& c, const std::string& status) {
  auto all = c.app.listDocs(JOBS, c.shopId);
  std::vector<json> out;
  for (auto& j : all)
    if (status.empty() || textOr(j, "status") == status) out.push_back(std::move(j));
  std::stable_sort(out.begin(), out.end(), [](const json& a, const json& b) {
    auto ka = textOr(a, "createdAt"), kb = textOr(b, "createdAt");
    return ka != kb ? ka > kb : textOr(a, "id") > textOr(b, "id");
  });
  return out;
}

std::string statusQuery(Ctx& c) {
  auto s = c.query("status");
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  if (!s.empty() && s != "OPEN" && s != "CLOSED" && s != "CANCELLED")
    throw ApiFail{400, "status must be OPEN, CLOSED, CANCELLED or empty", "FIELD_VALUE", {{"field", "status"}}};
  return s;
}

std::string rupees(int64_t paise) {
  char buf[40];
  int64_t a = paise < 0 ? -paise : paise;
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", paise < 0 ? "-" : "", static_cast<long long>(a / 100), static_cast<long long>(a % 100));
  return buf;
}

// A CSV cell, quoted; a text that a spreadsheet would read as a formula is kept as text.
std::string cell(std::string s) {
  if (!s.empty() && (s[0] == '=' || s[0] == '+' || s[0] == '-' || s[0] == '@' || s[0] == '\t' || s[0] == '\r')) s = "'" + s;
  std::string out = "\"";
  for (char ch : s) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

std::string heldText(const json& units) {
  std::string out;
  for (auto& u : units) {
    if (millisOf(u.value("pending", "0")) <= 0) continue;
    out += (out.empty() ? "" : ", ") + u.value("pending", "") + " " + u.value("unit", "");
  }
  return out;
}

std::string registerCsv(App& app, const std::vector<json>& jobs) {
  std::string out = "Number,Worker,Kind,Job,Status,Started,Still held,Finished pieces,Labour,Paid,Due\r\n";
  for (auto& j : jobs) {
    auto v = jobView(app, j);
    out += cell(textOr(v, "number")) + "," + cell(textOr(v, "workerName")) + "," + cell(textOr(v, "kind")) + "," + cell(textOr(v, "title")) +
           "," + cell(textOr(v, "status")) + "," + cell(textOr(v, "startedOn")) + "," + cell(heldText(v["units"])) + "," +
           std::to_string(v["pieces"].get<int64_t>()) + "," + rupees(v["labourPaise"]) + "," + rupees(v["paidPaise"]) + "," +
           rupees(v["duePaise"]) + "\r\n";
  }
  return out;
}

}  // namespace

void registerJobWork(App& app) {
  app.route("GET", "/job-work", [](Ctx& c) {
    std::vector<json> views;
    for (auto& j : jobsOf(c, statusQuery(c))) views.push_back(jobView(c.app, j));
    return pageOf(views, c, 100, 100);
  }, {true, "purchases.read"});

  app.route("GET", "/job-work/ledger", [](Ctx& c) {
    struct Row { std::string name; int64_t jobs = 0, open = 0, labour = 0, paid = 0; std::vector<std::pair<std::string, int64_t>> held; };
    std::map<std::string, Row> byWorker;
    std::vector<std::string> order;
    for (auto& j : jobsOf(c, "")) {
      if (textOr(j, "status") == "CANCELLED") continue;
      auto id = textOr(j, "contactId");
      if (!byWorker.count(id)) order.push_back(id);
      auto& r = byWorker[id];
      r.name = textOr(j, "workerName");
      r.jobs += 1;
      r.open += textOr(j, "status") == "OPEN";
      auto m = moneyOf(j);
      r.labour += m.labour;
      r.paid += m.paid;
      for (auto& u : unitsOf(j)) {
        if (u.pending() <= 0) continue;
        auto it = std::find_if(r.held.begin(), r.held.end(), [&](auto& h) { return h.first == u.unit; });
        if (it == r.held.end()) r.held.push_back({u.unit, u.pending()});
        else it->second += u.pending();
      }
    }
    std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) { return byWorker[a].name < byWorker[b].name; });
    json items = json::array();
    for (auto& id : order) {
      auto& r = byWorker[id];
      json holding = json::array();
      for (auto& [unit, millis] : r.held) holding.push_back({{"qty", qtyOf(millis)}, {"unit", unit}});
      items.push_back({{"contactId", id}, {"workerName", r.name}, {"jobs", r.jobs}, {"openJobs", r.open}, {"holding", holding},
                       {"labourPaise", r.labour}, {"paidPaise", r.paid}, {"duePaise", r.labour - r.paid}});
    }
    return json{{"items", items}};
  }, {true, "purchases.read"});

  app.route("GET", "/job-work/export", [](Ctx& c) {
    auto format = c.query("format", "csv");
    if (format != "csv" && format != "xlsx" && format != "pdf")
      throw ApiFail{400, "format must be csv, xlsx or pdf", "FIELD_VALUE", {{"field", "format"}}};
    if (format == "xlsx") throw ApiFail{501, "Excel files are not made by the stand-in cloud. Choose CSV.", "NOT_MADE_HERE"};
    if (format == "pdf") throw ApiFail{501, "PDF files of the register are not made by the stand-in cloud. Choose CSV.", "NOT_MADE_HERE"};
    c.fileType = "text/csv; charset=utf-8";
    c.fileBody = registerCsv(c.app, jobsOf(c, statusQuery(c)));
    c.headers["Content-Disposition"] = "attachment; filename=\"job-work-register.csv\"";
    return json(nullptr);
  }, {true, "purchases.read"});

  app.route("GET", "/job-work/{id}", [](Ctx& c) { return jobView(c.app, jobOr404(c)); }, {true, "purchases.read"});

  app.route("POST", "/job-work", [](Ctx& c) {
    needWrite(c);
    auto contactId = trimmed(needString(c.body, "contactId", 100));
    if (contactId.empty()) throw bad("contactId", "Pick the worker (a supplier in your parties)", "FIELD_REQUIRED");
    auto worker = supplierOf(c, contactId);
    auto kind = needString(c.body, "kind", 20);
    if (kind != "JOB_WORK" && kind != "SUB_CONTRACT") throw bad("kind", "kind must be JOB_WORK or SUB_CONTRACT");
    auto title = trimmed(needString(c.body, "title", 400));
    if (title.empty()) throw bad("title", "Say what the job is", "FIELD_REQUIRED");
    if (title.size() > 200) throw bad("title", "A job of at most 200 characters", "FIELD_TOO_LONG");
    json issues = json::array();
    if (c.body.contains("issues") && !c.body["issues"].is_null()) issues = takeLines(c.body["issues"], "issues");
    auto today = c.app.todayIst();
    for (auto& i : issues) i["issuedOn"] = today;
    auto n = lastSequence(c.app, c.shopId, "jobWork", "all") + 1;
    setLastSequence(c.app, c.shopId, "jobWork", "all", n);
    json job = {{"id", newId("jw_")}, {"number", "JW-" + std::to_string(n)}, {"contactId", contactId},
                {"workerName", worker.value("displayName", worker.value("name", ""))}, {"kind", kind}, {"title", title},
                {"status", "OPEN"}, {"startedOn", today}, {"issues", issues}, {"receipts", json::array()},
                {"payments", json::array()}, {"createdAt", c.app.nowIso()}, {"by", c.userId}};
    c.app.putDoc(JOBS, c.shopId, job);
    c.status = 201;
    return jobView(c.app, job);
  }, {true, "purchases.write"});

  app.route("POST", "/job-work/{id}/issue", [](Ctx& c) {
    needWrite(c);
    auto job = openJobOr409(c);
    auto lines = takeLines(c.body.value("lines", json()), "lines");
    auto today = c.app.todayIst();
    for (auto& l : lines) {
      l["issuedOn"] = today;
      job["issues"].push_back(l);
    }
    c.app.putDoc(JOBS, c.shopId, job);
    return jobView(c.app, job);
  }, {true, "purchases.write"});

  app.route("POST", "/job-work/{id}/receive", [](Ctx& c) {
    needWrite(c);
    auto job = openJobOr409(c);
    auto pieces = optInt(c.body, "finishedPieces").value_or(0);
    if (pieces < 0 || pieces > MAX_PIECES) throw bad("finishedPieces", "finishedPieces must be 0 to 10,000,000");
    auto labour = optInt(c.body, "labourPaise").value_or(0);
    if (labour < 0) throw bad("labourPaise", "labourPaise must not be below 0");
    int64_t used = optQty(c.body, "used"), wastage = optQty(c.body, "wastage"), returned = optQty(c.body, "returned");
    auto finished = trimmed(optString(c.body, "finishedName", 300).value_or(""));
    if (finished.size() > 120) throw bad("finishedName", "Finished goods of at most 120 characters", "FIELD_TOO_LONG");
    if (pieces == 0 && labour == 0 && used + wastage + returned == 0)
      throw ApiFail{400, "Say what came back: pieces, quantities or the labour.", "NOTHING_RECEIVED"};
    json r = {{"id", newId("jwr_")}, {"receivedOn", c.app.todayIst()}, {"finishedPieces", pieces}, {"labourPaise", labour},
              {"usedMillis", used}, {"wastageMillis", wastage}, {"returnedMillis", returned}, {"voided", false},
              {"createdAt", c.app.nowIso()}, {"by", c.userId}};
    if (!finished.empty()) r["finishedName"] = finished;
    if (used + wastage + returned > 0) {
      auto unit = unitOf(optString(c.body, "unit", 30).value_or(""));
      auto units = unitsOf(job);
      auto it = std::find_if(units.begin(), units.end(), [&](const UnitFigures& u) { return u.unit == unit; });
      if (it == units.end())
        throw ApiFail{422, "No material in " + unit + " was given on this job.", "UNIT_NOT_GIVEN", {{"field", "unit"}, {"unit", unit}}};
      if (used + wastage + returned > it->pending())
        throw ApiFail{422, "That is more than the worker holds: " + qtyOf(it->pending()) + " " + unit + ".", "MORE_THAN_HELD",
                      {{"field", "used"}, {"unit", unit}, {"pending", qtyOf(it->pending())}}};
      r["unit"] = unit;
    }
    job["receipts"].push_back(r);
    c.app.putDoc(JOBS, c.shopId, job);
    return jobView(c.app, job);
  }, {true, "purchases.write"});

  app.route("POST", "/job-work/{id}/close", [](Ctx& c) {
    needWrite(c);
    auto job = openJobOr409(c);
    auto note = trimmed(optString(c.body, "note", 1000).value_or(""));
    if (note.size() > 500) throw bad("note", "A note of at most 500 characters", "FIELD_TOO_LONG");
    bool holds = false;
    for (auto& u : unitsOf(job)) holds = holds || u.pending() > 0;
    if (holds && note.empty())
      throw ApiFail{422, "The worker still holds material: say why the job is closed.", "NOTE_NEEDED", {{"field", "note"}}};
    job["status"] = "CLOSED";
    job["closedOn"] = c.app.todayIst();
    job["closedBy"] = c.userId;
    if (!note.empty()) job["closeNote"] = note;
    c.app.putDoc(JOBS, c.shopId, job);
    return jobView(c.app, job);
  }, {true, "purchases.write"});

  // Labour is paid up to what is due; a job closed with labour still due can be paid off.
  app.route("POST", "/job-work/{id}/pay", [](Ctx& c) {
    needWrite(c);
    auto amount = needInt(c.body, "amountPaise");
    if (amount <= 0) throw bad("amountPaise", "amountPaise must be above 0");
    auto job = jobOr404(c);
    if (textOr(job, "status") == "CANCELLED") throw ApiFail{409, "This job was cancelled.", "JOB_CANCELLED"};
    auto due = moneyOf(job).due();
    if (amount > due)
      throw ApiFail{422, "That is more than is due to the worker (" + rupees(std::max<int64_t>(due, 0)) + ").", "MORE_THAN_DUE",
                    {{"field", "amountPaise"}, {"duePaise", std::max<int64_t>(due, 0)}}};
    job["payments"].push_back({{"id", newId("jwp_")}, {"amountPaise", amount}, {"paidOn", c.app.todayIst()},
                               {"createdAt", c.app.nowIso()}, {"by", c.userId}});
    c.app.putDoc(JOBS, c.shopId, job);
    return jobView(c.app, job);
  }, {true, "purchases.write"});
}

}  // namespace dc
