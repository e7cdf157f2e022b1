// A clinic's laboratory: a sample taken from a patient with its tests (priced from the shop's test
// list when it is taken, or at the price typed for a one-off test), results typed with a flag, the
// report released once every test has its result, handed over, and the sample billed once as a
// draft invoice. Status moves are checked here: sample taken -> report ready -> handed over, or
// sample taken -> cancelled; anything else answers 409.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <set>

#include "billing.h"
#include "body_fields.h"
#include "money.h"
#include "paper.h"
#include "paper_draw.h"
#include "sales_docs.h"
#include "server.h"

namespace dc {

namespace {

using body::bad;
using body::lower;
using body::optText;

// Keeps laboratory samples and the shop's test list as shop documents, and serves them through the
// routes that registerLab adds. A route that changes a sample loads a copy, checks it, alters the
// copy and puts the whole document back, so a refusal in the checks leaves the stored sample as it
// was. Each sample holds its own names, rates, units and ranges, copied when it is taken, so later
// edits to the test list do not reach it. Billing is tracked by the sample's invoiceId, apart from
// its status, and a sample can be billed before or after its report is released.
const char* const SAMPLES = "labSamples";
const char* const SETTINGS = "labSettings";
// The shop has one settings document under this fixed id, so each save replaces the one before.
const char* const SETTINGS_ID = "tests";
const std::vector<std::string> GENDERS = {"MALE", "FEMALE", "OTHER"};
const std::vector<std::string> FLAGS = {"NORMAL", "HIGH", "LOW", "ABNORMAL"};
// In paise. With at most 50 tests a sample's subtotal can reach 100,000,000,000, which needs the
// 64-bit sums used below.
constexpr int64_t MAX_RATE = 2'000'000'000;
constexpr size_t MAX_TESTS = 50;
// 1440 hours, or 60 days.
constexpr int64_t MAX_HOURS = 24 * 60;

// Empty, or 6 to 20 characters of digits, "+", "-", brackets and blanks.
bool phoneOk(const std::string& p) {
  // The phone is optional, so an empty one passes.
  if (p.empty()) return true;
  if (p.size() < 6 || p.size() > 20) return false;
  // The character is taken as unsigned because isdigit is undefined for negative values, which
  // bytes outside ASCII can be.
  return std::all_of(p.begin(), p.end(), [](unsigned char ch) { return std::isdigit(ch) || ch == '+' || ch == '-' || ch == '(' || ch == ')' || ch == ' '; });
}

// A shop that has never saved a list gets an empty one, so each test it asks for then needs a
// typed price.
json testListOf(Ctx& c) {
  auto s = c.app.getShopDoc(SETTINGS, c.shopId, SETTINGS_ID);
  return s ? s->value("tests", json::array()) : json::array();
}

// Names match without regard to case. Saving the list refuses two names that differ only in case,
// so the first match is the only one.
std::optional<json> listed(const json& list, const std::string& name) {
  for (auto& t : list)
    if (lower(t.value("name", "")) == lower(name)) return t;
  return std::nullopt;
}

// The India day `hours` after now.
std::string dayAfterHours(App& app, int64_t hours) {
  // India is 330 minutes ahead of UTC. Adding that before splitting the time as UTC gives the
  // India date whatever the machine's time zone: 20:00 UTC with 0 hours becomes 01:30, and so the
  // next day's date.
  std::time_t t = static_cast<std::time_t>(app.nowSec() + hours * 3600 + 330 * 60);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  // tm_year counts from 1900 and tm_mon from 0.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

// The next number of a series in this financial year, as "<prefix>/<fy>/0001".
std::string nextNumber(Ctx& c, const std::string& series, const std::string& prefix) {
  // The count is kept by shop, series and financial year, so samples and reports are numbered
  // apart.
  auto fy = bill::fiscalYearOf(c.app.todayIst());
  auto n = lastSequence(c.app, c.shopId, series, fy) + 1;
  // The number is spent as soon as it is made. Callers must finish their checks first, or a
  // refused request would leave a gap in the series.
  setLastSequence(c.app, c.shopId, series, fy, n);
  char buf[32];
  // Pads to four digits but never cuts: 7 gives 0007 and 12345 stays 12345.
  std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(n));
  return prefix + "/" + fy + "/" + buf;
}

// The release of a report compares this with the number of tests, so a test counts only once it
// has result text; a flag alone is not enough.
int64_t resultsIn(const json& s) {
  int64_t n = 0;
  for (auto& t : s["tests"])
    if (!textOr(t, "result").empty()) ++n;
  return n;
}

// Null while the sample is unbilled. The invoice number is read from the invoice each time and not
// kept on the sample, so it follows the invoice; if the invoice is not found, the id is still
// returned with a null number.
json invoiceOf(Ctx& c, const json& s) {
  if (!s.value("invoiceId", json()).is_string()) return nullptr;
  auto id = s["invoiceId"].get<std::string>();
  auto inv = c.app.shopDocRef("invoices", c.shopId, id);
  return {{"id", id}, {"invoiceNumber", inv ? inv->value("invoiceNumber", json()) : json()}};
}

// The short form used in lists, with test names only. reportNo is absent until the release, so it
// is read with a null default and not by a plain index, which a const document does not allow for
// a missing key.
json rowOf(const json& s) {
  json names = json::array();
  for (auto& t : s["tests"]) names.push_back({{"name", t["name"]}});
  return {{"id", s["id"]}, {"sampleNo", s["sampleNo"]}, {"collectedOn", s["collectedOn"]}, {"patientName", s["patientName"]}, {"tests", names},
          {"subtotalPaise", s["subtotalPaise"]}, {"reportNo", s.value("reportNo", json())}, {"reportDueOn", s.value("reportDueOn", json())},
          {"status", s["status"]}};
}

// Builds on the list row and then replaces its tests with the full ones. Fields the sample does
// not have are sent as null, so the reply has the same keys at each stage.
json sampleView(Ctx& c, const json& s) {
  json out = rowOf(s);
  for (auto f : {"contactId", "patientAge", "gender", "phone", "referredBy", "notes", "cancelReason", "invoiceId", "reportedOn"})
    out[f] = s.value(f, json());
  out["resultsIn"] = resultsIn(s);
  out["invoice"] = invoiceOf(c, s);
  json tests = json::array();
  for (auto& t : s["tests"]) {
    json row = {{"name", t["name"]}, {"ratePaise", t["ratePaise"]}};
    for (auto f : {"sample", "result", "flag", "unit", "range"}) row[f] = t.value(f, json());
    tests.push_back(row);
  }
  out["tests"] = tests;
  return out;
}

// The lookup is by shop, so an id from another shop also answers 404. The caller gets a copy, and
// its changes count only after putDoc.
json sampleOr404(Ctx& c, const std::string& id) {
  auto s = c.app.getShopDoc(SAMPLES, c.shopId, id);
  if (!s) throw ApiFail{404, "No such sample in this shop.", "NOT_FOUND", {{"id", id}}};
  return *s;
}

// Refuses a contact that is missing, deleted or a vendor. One without a type is taken as a
// customer.
json contactOr422(Ctx& c, const std::string& id) {
  auto p = c.app.shopDocRef("contacts", c.shopId, id);
  if (!p || !p->value("deletedAt", json()).is_null() || p->value("type", "CUSTOMER") == "VENDOR")
    throw ApiFail{422, "That customer is not in the shop.", "CONTACT_UNKNOWN", {{"field", "contactId"}, {"id", id}}};
  return *p;
}

// The service the tests are billed under: one kept for the laboratory (diagnostic services are
// exempt from GST), made the first time it is needed.
std::string labServiceId(Ctx& c) {
  // The service is found by its labTest mark and not by its name, so renaming it does no harm. An
  // inactive one is passed over and a new one is made.
  for (auto& it : c.app.listDocs("service-items", c.shopId))
    if (it.value("labTest", false) && it.value("isActive", true)) return it["id"].get<std::string>();
  // The price is 0 because each invoice line brings the rate kept on the sample.
  json item = {{"id", newId("sv_")}, {"name", "Laboratory test"}, {"sacCode", "999317"}, {"unit", "NOS"}, {"sellingPricePaise", 0},
               {"defaultGstRateBps", 0}, {"isGstExempt", true}, {"isActive", true}, {"labTest", true}, {"createdAt", c.app.nowIso()}};
  c.app.putDoc("service-items", c.shopId, item);
  return item["id"].get<std::string>();
}

// Builds the refusal without throwing it; the caller throws.
ApiFail illegalMove(const std::string& from, const std::string& to) {
  return ApiFail{409, "A sample cannot go from " + from + " to " + to + ".", "STATUS_MOVE", {{"from", from}, {"to", to}}};
}

// Lays out both papers from the same sample: the receipt shows prices and a total, the report
// shows results and no money.
paper::Paper slipPaper(Ctx& c, const json& s, bool report) {
  paper::Paper p;
  p.title = report ? "LABORATORY REPORT" : "SAMPLE RECEIPT";
  auto biz = c.app.getDoc("businesses", c.shopId);
  p.shop = {biz ? biz->value("tradeName", "") : ""};
  p.meta = {{"Sample no.", textOr(s, "sampleNo")}, {"Taken on", paper::dayText(textOr(s, "collectedOn"))}};
  // The report carries its number; the receipt shows the due day instead, if there is one.
  if (report) p.meta.push_back({"Report no.", textOr(s, "reportNo")});
  else if (!textOr(s, "reportDueOn").empty()) p.meta.push_back({"Report due", paper::dayText(textOr(s, "reportDueOn"))});
  std::string who = textOr(s, "patientName");
  if (!textOr(s, "patientAge").empty()) who += ", " + textOr(s, "patientAge");
  p.parties = {{"Patient", {who, textOr(s, "phone")}}};
  if (!textOr(s, "referredBy").empty()) p.parties.push_back({"Referred by", {textOr(s, "referredBy")}});
  if (report) {
    p.columns = {{"Test", 3}, {"Result", 2}, {"Unit", 1}, {"Normal range", 1.5}, {"Flag", 1}};
    // The report has no column for the kind of sample, so it goes in the row's second text.
    for (auto& t : s["tests"])
      p.rows.push_back({{textOr(t, "name"), textOr(t, "result"), textOr(t, "unit"), textOr(t, "range"), textOr(t, "flag")}, textOr(t, "sample")});
  } else {
    p.columns = {{"Test", 3}, {"Sample", 1.5}, {"Price", 1, true}};
    for (auto& t : s["tests"]) p.rows.push_back({{textOr(t, "name"), textOr(t, "sample"), paper::moneyText(intOr(t, "ratePaise"))}, ""});
    p.totals = {{"Amount", paper::moneyText(intOr(s, "subtotalPaise")), true}};
  }
  // The shop's list was given exactly one entry above, so front() is valid even when the business
  // is not found and the name is empty.
  p.signFor = p.shop.front();
  return p;
}

// Each character that is not a letter, digit or "-" becomes "-", so "LAB/7" gives "LAB-7.pdf".
// This also keeps quotes and slashes out of the download header.
std::string fileNameOf(const std::string& number) {
  std::string out;
  for (char ch : number) out += std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' ? ch : '-';
  return out + ".pdf";
}

}  // namespace

void registerLab(App& app) {
  app.route("GET", "/lab/settings", [](Ctx& c) { return json{{"tests", testListOf(c)}}; }, {true, "billing.read"});

  // The test list, kept whole; the main product's test-list page sends it.
  app.route("PUT", "/lab/settings", [](Ctx& c) {
    // This comes on top of the route's billing.write: other roles with that right can take samples
    // but cannot change the list.
    c.needRole({"owner", "admin"});
    if (!c.body.contains("tests") || !c.body["tests"].is_array() || c.body["tests"].size() > 500)
      throw bad("tests", "tests must list at most 500 tests");
    json list = json::array();
    // Names are held in lower case, so "CBC" and "cbc" clash. Looking a test up by name depends on
    // this.
    std::set<std::string> names;
    for (auto& t : c.body["tests"]) {
      if (!t.is_object()) throw bad("tests", "Each test is {name, sample, ratePaise, hours, unit, range}", "FIELD_TYPE");
      auto name = optText(t, "name", 80);
      if (name.empty() || !names.insert(lower(name)).second) throw bad("name", "Each test has a name of its own");
      auto rate = needInt(t, "ratePaise");
      if (rate < 0 || rate > MAX_RATE) throw bad("ratePaise", "ratePaise must be 0 to 2,000,000,000");
      // Hours may be left out and then count as 24, while the rate is required.
      auto hours = optInt(t, "hours").value_or(24);
      if (hours < 0 || hours > MAX_HOURS) throw bad("hours", "hours must be 0 to 1440");
      list.push_back({{"name", name}, {"sample", optText(t, "sample", 40)}, {"ratePaise", rate}, {"hours", hours},
                      {"unit", optText(t, "unit", 30)}, {"range", optText(t, "range", 60)}});
    }
    json doc = {{"id", SETTINGS_ID}, {"tests", list}};
    // Reached only when each test has passed, so one bad entry leaves the old list in place.
    c.app.putDoc(SETTINGS, c.shopId, doc);
    return json{{"tests", list}};
  }, {true, "billing.write"});

  app.route("GET", "/lab/orders", [](Ctx& c) {
    // No status at all works like "all".
    auto status = c.query("status");
    if (!status.empty() && status != "open" && status != "ready" && status != "unbilled" && status != "all")
      throw bad("status", "status must be open, ready, unbilled or all");
    auto search = lower(trimmed(c.query("search")));
    std::vector<json> rows;
    for (auto& s : c.app.listDocs(SAMPLES, c.shopId)) {
      auto st = textOr(s, "status");
      // "open" and "ready" go by the status, but "unbilled" takes a sample at any stage that has
      // no invoice and is not cancelled, so one sample can show under both "open" and "unbilled".
      bool billed = s.value("invoiceId", json()).is_string();
      if ((status == "open" && st != "COLLECTED") || (status == "ready" && st != "REPORTED") ||
          (status == "unbilled" && (billed || st == "CANCELLED"))) continue;
      if (!search.empty()) {
        std::string hay;
        // The line break after each field keeps a search from matching across the end of one field
        // and the start of the next.
        for (auto f : {"sampleNo", "reportNo", "patientName", "phone", "referredBy"}) hay += lower(textOr(s, f)) + "\n";
        if (hay.find(search) == std::string::npos) continue;
      }
      rows.push_back(s);
    }
    // Newest first, comparing the creation times as text. Samples with equal times keep the order
    // they were listed in.
    std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return textOr(a, "createdAt") > textOr(b, "createdAt"); });
    std::vector<json> out;
    out.reserve(rows.size());
    for (auto& s : rows) out.push_back(rowOf(s));
    return pageOf(out, c, 20, 100);
  }, {true, "billing.read"});

  app.route("GET", "/lab/orders/{id}", [](Ctx& c) { return sampleView(c, sampleOr404(c, c.params[0])); }, {true, "billing.read"});

  app.route("POST", "/lab/orders", [](Ctx& c) {
    json s = {{"id", newId("ls_")}, {"status", "COLLECTED"}, {"collectedOn", c.app.todayIst()}, {"createdAt", c.app.nowIso()}, {"by", c.userId}};
    auto contactId = optText(c.body, "contactId", 100);
    auto name = optText(c.body, "patientName", 120);
    // A contact must be a live customer of the shop. A typed patient name wins over the contact's
    // own, so the patient can be someone other than the account billed.
    if (!contactId.empty()) {
      auto who = contactOr422(c, contactId);
      s["contactId"] = contactId;
      if (name.empty()) name = who.value("displayName", "");
    }
    if (name.empty()) throw bad("patientName", "Give the patient's name", "FIELD_REQUIRED");
    s["patientName"] = name;
    auto phone = optText(c.body, "phone", 20);
    if (!phoneOk(phone)) throw bad("phone", "A phone is 6 to 20 digits, with +, -, brackets and blanks");
    auto gender = optText(c.body, "gender", 10);
    if (!gender.empty() && std::find(GENDERS.begin(), GENDERS.end(), gender) == GENDERS.end())
      throw bad("gender", "gender must be MALE, FEMALE or OTHER");
    // Only fields with text are stored; the sample's view returns the others as null.
    for (auto [f, v] : std::vector<std::pair<const char*, std::string>>{
             {"patientAge", optText(c.body, "patientAge", 12)}, {"gender", gender}, {"phone", phone},
             {"referredBy", optText(c.body, "referredBy", 120)}, {"notes", optText(c.body, "notes", 200)}})
      if (!v.empty()) s[f] = v;

    auto& asked = c.body["tests"];
    if (!asked.is_array() || asked.empty() || asked.size() > MAX_TESTS) throw bad("tests", "Pick 1 to 50 tests");
    auto list = testListOf(c);
    json tests = json::array();
    std::set<std::string> names;
    int64_t subtotal = 0, hours = 0;
    for (auto& t : asked) {
      if (!t.is_object()) throw bad("tests", "Each test is {name} or {name, ratePaise}", "FIELD_TYPE");
      auto tname = optText(t, "name", 80);
      if (tname.empty()) throw bad("name", "Each test needs its name", "FIELD_REQUIRED");
      // Results are later matched by test name, so a sample cannot hold the same name twice,
      // whatever its case.
      if (!names.insert(lower(tname)).second) throw bad("tests", tname + " is asked twice", "TEST_TWICE");
      // A typed price comes first, then the list's price, and a test with neither is refused. Only
      // null counts as not given, so a typed 0 is a real price and makes the test free.
      auto rate = t.value("ratePaise", json());
      auto known = listed(list, tname);
      json row = {{"name", tname}, {"result", nullptr}, {"flag", nullptr}};
      if (!rate.is_null()) {
        if (!rate.is_number_integer() || rate.get<int64_t>() < 0 || rate.get<int64_t>() > MAX_RATE)
          throw bad("ratePaise", "ratePaise must be 0 to 2,000,000,000");
        row["ratePaise"] = rate.get<int64_t>();
      } else if (known) {
        row["ratePaise"] = known->value("ratePaise", int64_t(0));
      } else {
        throw ApiFail{422, tname + " is not on the test list: give its price.", "PRICE_NEEDED", {{"field", "ratePaise"}, {"name", tname}}};
      }
      if (known) {
        // The list's spelling replaces the typed one: asking for "cbc" when the list has "CBC"
        // stores "CBC". This happens even when the price was typed.
        row["name"] = known->value("name", tname);
        for (auto f : {"sample", "unit", "range"})
          if (!textOr(*known, f).empty()) row[f] = textOr(*known, f);
        // The slowest test decides the due day: 6 and 48 hours give 48. Tests off the list add
        // nothing, so a sample made only of those is due the day it is taken.
        hours = std::max(hours, known->value("hours", int64_t(0)));
      }
      subtotal += row["ratePaise"].get<int64_t>();
      tests.push_back(row);
    }
    s["tests"] = tests;
    s["subtotalPaise"] = subtotal;
    s["reportDueOn"] = dayAfterHours(c.app, hours);
    // The number is taken last, once nothing in the request can be refused any more, so bad
    // requests do not use up numbers.
    s["sampleNo"] = nextNumber(c, "labSample", "LAB");
    c.app.putDoc(SAMPLES, c.shopId, s);
    c.status = 201;
    return json{{"id", s["id"]}, {"sampleNo", s["sampleNo"]}};
  }, {true, "billing.write"});

  // Only the tests named are changed; an empty result clears it.
  app.route("POST", "/lab/orders/{id}/results", [](Ctx& c) {
    auto s = sampleOr404(c, c.params[0]);
    if (textOr(s, "status") != "COLLECTED") throw ApiFail{409, "Results are typed only before the report is released.", "SAMPLE_NOT_OPEN"};
    auto& rs = c.body["results"];
    if (!rs.is_array() || rs.empty() || rs.size() > MAX_TESTS) throw bad("results", "results must list 1 to 50 tests");
    std::set<std::string> seen;
    for (auto& r : rs) {
      if (!r.is_object()) throw bad("results", "Each result is {name, result, flag}", "FIELD_TYPE");
      auto name = needString(r, "name", 80);
      if (!seen.insert(name).second) throw bad("results", name + " is given twice");
      // The match is exact, case included, against the name stored on the sample, which may be the
      // list's spelling and not the one first typed.
      auto it = std::find_if(s["tests"].begin(), s["tests"].end(), [&](const json& t) { return textOr(t, "name") == name; });
      if (it == s["tests"].end()) throw ApiFail{422, name + " is not a test of this sample.", "TEST_UNKNOWN", {{"name", name}}};
      // Result and flag are both written for each test named, so sending a result without its flag
      // clears the flag.
      auto result = optText(r, "result", 120);
      auto flag = optText(r, "flag", 10);
      if (!flag.empty() && std::find(FLAGS.begin(), FLAGS.end(), flag) == FLAGS.end())
        throw bad("flag", "flag must be NORMAL, HIGH, LOW or ABNORMAL");
      (*it)["result"] = result.empty() ? json(nullptr) : json(result);
      (*it)["flag"] = flag.empty() ? json(nullptr) : json(flag);
    }
    // Saved once after the loop, so an error in the third result also drops the first two.
    c.app.putDoc(SAMPLES, c.shopId, s);
    return json(nullptr);
  }, {true, "billing.write"});

  app.route("POST", "/lab/orders/{id}/status", [](Ctx& c) {
    auto s = sampleOr404(c, c.params[0]);
    auto from = textOr(s, "status");
    auto to = needString(c.body, "status", 20);
    if (to != "REPORTED" && to != "DELIVERED" && to != "CANCELLED") throw bad("status", "status must be REPORTED, DELIVERED or CANCELLED");
    if (to == "REPORTED") {
      if (from != "COLLECTED") throw illegalMove(from, to);
      // With five tests and three results, missing is 2 and the release is refused.
      auto missing = static_cast<int64_t>(s["tests"].size()) - resultsIn(s);
      if (missing > 0)
        throw ApiFail{409, "A report is released only when each test has its result.", "RESULTS_MISSING", {{"missing", missing}}};
      // The report number is taken only after the checks. From here on the results route refuses
      // changes, as the status is no longer COLLECTED.
      s["reportNo"] = nextNumber(c, "labReport", "REP");
      s["reportedOn"] = c.app.todayIst();
    } else if (to == "DELIVERED") {
      if (from != "REPORTED") throw illegalMove(from, to);
      s["deliveredOn"] = c.app.todayIst();
    } else {
      // Only a sample still waiting for its report can be cancelled, and only while it has no
      // invoice.
      if (from != "COLLECTED") throw illegalMove(from, to);
      if (s.value("invoiceId", json()).is_string()) throw ApiFail{409, "A billed sample cannot be cancelled.", "SAMPLE_BILLED"};
      auto reason = optText(c.body, "reason", 200);
      if (reason.empty()) throw bad("reason", "Say why the sample is cancelled", "FIELD_REQUIRED");
      s["cancelReason"] = reason;
    }
    s["status"] = to;
    c.app.putDoc(SAMPLES, c.shopId, s);
    return json(nullptr);
  }, {true, "billing.write"});

  app.route("POST", "/lab/orders/{id}/bill", [](Ctx& c) {
    // Making a bill needs this right as well as the route's billing.write.
    if (!c.hasBox("invoice.create")) throw ApiFail{403, "Your role may not make bills.", "FORBIDDEN_ROLE", {{"role", c.role}}};
    auto s = sampleOr404(c, c.params[0]);
    if (textOr(s, "status") == "CANCELLED") throw ApiFail{409, "A cancelled sample is not billed.", "SAMPLE_CANCELLED"};
    if (s.value("invoiceId", json()).is_string()) throw ApiFail{409, "This sample is already billed.", "SAMPLE_BILLED", {{"invoiceId", s["invoiceId"]}}};
    // The sample's own contact decides who is billed; a contactId in the request is read only when
    // the sample has none.
    std::string contactId = textOr(s, "contactId");
    if (contactId.empty()) {
      contactId = optText(c.body, "contactId", 100);
      if (contactId.empty()) throw bad("contactId", "Pick the patient's account to bill", "FIELD_REQUIRED");
    }
    // A contact stored with the sample is checked again, since it may have been deleted after the
    // sample was taken.
    contactOr422(c, contactId);
    auto service = labServiceId(c);
    json lines = json::array();
    // One line per test at the rate kept on the sample, so a price changed on the list since then
    // has no effect. The description joins sample number, test and kind of sample, as in "LAB/7 ·
    // CBC (Blood)".
    for (auto& t : s["tests"]) {
      std::string desc = textOr(s, "sampleNo") + " · " + textOr(t, "name");
      if (!textOr(t, "sample").empty()) desc += " (" + textOr(t, "sample") + ")";
      lines.push_back({{"serviceItemId", service}, {"quantity", "1"}, {"unitPricePaise", t["ratePaise"]}, {"priceIncludesTax", false}, {"description", desc}});
    }
    auto invoiceId = makeDraftInvoiceFrom(c, contactId, lines);
    // This id is what stops a second bill and a later cancel, so it must be saved with the sample.
    s["invoiceId"] = invoiceId;
    // The account picked at billing is kept apart and does not become the sample's own contact.
    if (textOr(s, "contactId").empty()) s["billedTo"] = contactId;
    c.app.putDoc(SAMPLES, c.shopId, s);
    c.status = 201;
    return json{{"invoiceId", invoiceId}};
  }, {true, "billing.write"});

  app.route("GET", "/lab/orders/{id}/slip", [](Ctx& c) {
    auto s = sampleOr404(c, c.params[0]);
    auto kind = c.query("kind", "sample");
    if (kind != "sample" && kind != "report") throw ApiFail{400, "kind must be sample or report", "QUERY_VALUE", {{"field", "kind"}}};
    bool report = kind == "report";
    // This goes by the report number and not the status, so a report can still be printed after it
    // has been handed over.
    if (report && textOr(s, "reportNo").empty()) throw ApiFail{409, "The report is not released yet.", "REPORT_NOT_RELEASED"};
    c.fileType = "application/pdf";
    // The file travels in the context's fileBody and fileType, so the handler itself returns null.
    c.fileBody = paper::pdfOf({slipPaper(c, s, report)}, "A4");
    c.headers["Content-Disposition"] = "attachment; filename=\"" + fileNameOf(textOr(s, report ? "reportNo" : "sampleNo")) + "\"";
    return json(nullptr);
  }, {true, "billing.read"});
}

}  // namespace dc
