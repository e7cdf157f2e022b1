// The garage: vehicles due for service (from the bills that set the next service), the follow-up
// marks of the reminders, one vehicle's history of bills and jobs, and the saved service packages.
// Jobs are read from the job order table when this build has it; nothing here creates it.
#include "family_garage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

#include "money.h"
#include "server.h"

namespace dc {

namespace {

// Marks and readings are kept as one document for each vehicle, with the number from regKey as its
// id. Packages get an id of their own.
const char* const MARKS = "serviceDueMarks";
const char* const READINGS = "vehicleKmReadings";
const char* const PACKAGES = "servicePackages";
constexpr int64_t MAX_KM = 9'999'999;
constexpr size_t MAX_PACKAGE_LINES = 100;
constexpr size_t MAX_PACKAGE_BYTES = 64 * 1024;

// Builds the failure without throwing it, so callers write throw themselves and the compiler sees
// that the path ends there.
ApiFail bad(const char* field, const std::string& message, const char* code = "FIELD_VALUE") {
  return ApiFail{400, message, code, {{"field", field}}};
}


// A vehicle number as the garage compares it: letters and digits only, in capitals.
std::string regKey(const std::string& s) {
  // "ka-01 ab 1234" becomes "KA01AB1234". The characters are read as unsigned because isalnum and
  // toupper are undefined for negative values.
  std::string out;
  for (unsigned char ch : s) if (std::isalnum(ch)) out.push_back(static_cast<char>(std::toupper(ch)));
  return out;
}

// Gives a reference into the bill itself, or to one shared empty object when the bill has no such
// fields. Callers can look fields up without a check, but must not keep the reference longer than
// the bill.
const json& fieldsOf(const json& inv) {
  static const json none = json::object();
  auto it = inv.find("tradeFields");
  return it != inv.end() && it->is_object() ? *it : none;
}

// A reading that is missing, not a whole number or outside 0 to MAX_KM counts as no reading, so
// one bad entry on a bill does not stop the list.
std::optional<int64_t> kmOf(const json& tf, const char* f) {
  auto it = tf.find(f);
  if (it == tf.end() || !it->is_number_integer()) return std::nullopt;
  int64_t v = it->get<int64_t>();
  return v >= 0 && v <= MAX_KM ? std::optional<int64_t>(v) : std::nullopt;
}

// Cuts a time off the date, so that bills compare by day alone. Days written YYYY-MM-DD sort as
// text in the order of time.
std::string dayOfBill(const json& inv) {
  auto d = textOr(inv, "invoiceDate");
  return d.size() >= 10 ? d.substr(0, 10) : d;
}

struct Reading {
  int64_t km;
  std::string day;
};

// One vehicle's bills (oldest first) and odometer readings, gathered from the shop's records.
struct Vehicle {
  // The bills are pointers into the list given to vehiclesOf. That list must outlive the vehicle
  // and must not grow or be reordered meanwhile.
  std::string regNo;
  std::vector<const json*> bills;
  std::vector<Reading> readings;
};

// Groups the bills by regKey, so different spellings of one number meet in one vehicle. Cancelled
// bills are left out, while drafts count.
std::map<std::string, Vehicle> vehiclesOf(const std::vector<json>& invoices) {
  std::map<std::string, Vehicle> out;
  for (auto& inv : invoices) {
    if (textOr(inv, "status") == "CANCELLED") continue;
    auto key = regKey(textOr(fieldsOf(inv), "vehicleRegNo"));
    // The same least length that the routes ask for; a shorter entry could not be looked up or
    // marked.
    if (key.size() < 4) continue;
    auto& v = out[key];
    v.regNo = key;
    v.bills.push_back(&inv);
  }
  for (auto& [key, v] : out) {
    // Bills of the same day are ordered by when they were made, so the last one is the newest and
    // can decide the next service.
    std::stable_sort(v.bills.begin(), v.bills.end(), [](const json* a, const json* b) {
      return dayOfBill(*a) != dayOfBill(*b) ? dayOfBill(*a) < dayOfBill(*b) : textOr(*a, "createdAt") < textOr(*b, "createdAt");
    });
    for (auto* b : v.bills)
      if (auto km = kmOf(fieldsOf(*b), "kmReading")) v.readings.push_back({*km, dayOfBill(*b)});
  }
  return out;
}

// Adds the km noted with a mark to those read from bills. It runs after vehiclesOf and adds to
// known vehicles only, so a stored reading without a bill makes no vehicle.
void addMarkReadings(App& app, const std::string& shop, std::map<std::string, Vehicle>& vehicles) {
  for (auto& doc : app.listDocs(READINGS, shop)) {
    auto it = vehicles.find(doc.value("id", ""));
    if (it == vehicles.end() || !doc.contains("readings") || !doc["readings"].is_array()) continue;
    for (auto& r : doc["readings"])
      if (r.is_object() && r.value("km", json()).is_number_integer()) it->second.readings.push_back({r["km"].get<int64_t>(), r.value("day", "")});
  }
  // The sort is stable and the marks' readings were added last, so on the same day one of them
  // comes after the bill's and counts as the latest.
  for (auto& [key, v] : vehicles)
    std::stable_sort(v.readings.begin(), v.readings.end(), [](const Reading& a, const Reading& b) { return a.day < b.day; });
}

// Goes back from the newest bill to the first one that has the field filled, so a bill that leaves
// out the make does not lose it.
std::string latestText(const Vehicle& v, const char* field) {
  for (auto it = v.bills.rbegin(); it != v.bills.rend(); ++it) {
    auto t = trimmed(textOr(fieldsOf(**it), field));
    if (!t.empty()) return t;
  }
  return "";
}

// Vehicles in the workshop now: an open job carries their number.
std::vector<std::string> vehiclesInForJob(App& app, const std::string& shop) {
  std::vector<std::string> out;
  // The numbers pass through regKey as well, so they can be compared with the keys of the vehicle
  // map. Jobs in any other status do not hold a vehicle back.
  auto st = app.db().prepare("SELECT reg_no FROM job_orders WHERE shop_id=? AND status IN ('RECEIVED','IN_PROGRESS','READY') AND reg_no IS NOT NULL");
  st.bind(1, shop);
  while (st.step()) out.push_back(regKey(st.text(0)));
  return out;
}

// The number must already be in the form regKey gives, as only the stored side is rewritten in the
// query. The latest received job comes first.
json jobsOfVehicle(App& app, const std::string& shop, const std::string& regNo) {
  json out = json::array();
  // Compared as the garage compares numbers: capitals, without blanks, dashes, dots or slashes.
  auto st = app.db().prepare("SELECT id, number, received_at, problem, delivered_at, status FROM job_orders WHERE shop_id=? AND "
                             "REPLACE(REPLACE(REPLACE(REPLACE(UPPER(reg_no),' ',''),'-',''),'.',''),'/','')=? "
                             "ORDER BY received_at DESC, id DESC");
  st.bind(1, shop).bind(2, regNo);
  // A column that is NULL stays null in the answer, apart from one that holds an empty text.
  auto textOrNull = [&](int col) { return st.isNull(col) ? json(nullptr) : json(st.text(col)); };
  while (st.step())
    out.push_back({{"id", st.text(0)}, {"number", textOrNull(1)}, {"receivedAt", textOrNull(2)}, {"problem", textOrNull(3)},
                   {"deliveredAt", textOrNull(4)}, {"status", textOrNull(5)}});
  return out;
}

// The name is the one kept on the bill, whereas the phone number below is read from the contact as
// it stands now.
std::string customerName(const json& inv) {
  auto it = inv.find("buyerSnapshot");
  return it != inv.end() && it->is_object() ? textOr(*it, "displayName") : "";
}

std::string customerPhone(App& app, const std::string& shop, const json& inv) {
  auto id = textOr(inv, "contactId");
  if (id.empty()) return "";
  auto p = app.shopDocRef("contacts", shop, id);
  return p ? textOr(*p, "phone") : "";
}

// A draft shows no number even if its record carries one.
json numberOrNull(const json& inv) {
  auto n = inv.value("invoiceNumber", json());
  return textOr(inv, "status") == "DRAFT" || !n.is_string() ? json(nullptr) : n;
}

json textOrNull(const std::string& s) { return s.empty() ? json(nullptr) : json(s); }

// The bill of a vehicle that set its next service: the latest one carrying a next-service field.
const json* settingBill(const Vehicle& v) {
  // Either a valid day or a valid km is enough. A later bill with neither leaves the earlier plan
  // in force.
  for (auto it = v.bills.rbegin(); it != v.bills.rend(); ++it) {
    const json& tf = fieldsOf(**it);
    if (isDayText(textOr(tf, "nextServiceDate")) || kmOf(tf, "nextServiceKm")) return *it;
  }
  return nullptr;
}

// Gives no row when no bill sets a next service or when no day can be worked out for it. The
// result has no regard to the asked period or to open jobs; the route filters for those.
std::optional<json> dueRowOf(App& app, const std::string& shop, const Vehicle& v, const std::string& today) {
  const json* bill = settingBill(v);
  if (!bill) return std::nullopt;
  const json& tf = fieldsOf(*bill);
  auto nextDay = textOr(tf, "nextServiceDate");
  // A text that is not a day is treated as no day, so that the km alone can still decide.
  if (!isDayText(nextDay)) nextDay.clear();
  auto nextKm = kmOf(tf, "nextServiceKm");
  std::optional<int64_t> lastKm;
  std::string lastKmDay;
  int64_t pace = GARAGE_KM_A_DAY;
  if (!v.readings.empty()) {
    lastKm = v.readings.back().km;
    lastKmDay = v.readings.back().day;
    // The pace is measured from the first reading to the last. With a single reading both are the
    // same, and garageKmADay falls back to its usual figure.
    pace = garageKmADay(v.readings.front().km, v.readings.front().day, *lastKm, lastKmDay);
  }
  if (!lastKm && nextDay.empty()) return std::nullopt;  // a due km with no reading gives no day at all
  auto due = garageDueOf(nextDay, nextKm, lastKm, lastKmDay, pace, today);
  // Customer, phone and last visit come from the newest bill, but the invoice id and number from
  // the bill that set the service. These can be two different bills.
  json row = {{"regNo", v.regNo}, {"make", latestText(v, "vehicleMake")}, {"model", latestText(v, "vehicleModel")},
              {"customerName", customerName(*v.bills.back())}, {"customerPhone", customerPhone(app, shop, *v.bills.back())},
              {"dueOn", due.dueOn}, {"dueBy", due.byKm ? "km" : "date"}, {"kmEstimated", due.byKm}, {"overdue", due.overdue},
              {"dueAtKm", nextKm ? json(*nextKm) : json(nullptr)}, {"lastKm", lastKm ? json(*lastKm) : json(nullptr)},
              {"lastKmDay", textOrNull(lastKmDay)}, {"kmLeft", due.kmLeft ? json(*due.kmLeft) : json(nullptr)},
              {"invoiceId", textOr(*bill, "id")}, {"invoiceNumber", numberOrNull(*bill)}, {"lastVisit", dayOfBill(*v.bills.back())}};
  // A mark counts only for the bill it was made for. Once a newer bill sets the next service, the
  // old reminder or booking no longer shows.
  if (auto m = app.shopDocRef(MARKS, shop, v.regNo); m && textOr(*m, "invoiceId") == textOr(*bill, "id"))
    row["mark"] = {{"status", textOr(*m, "status")}, {"remindCount", intOr(*m, "remindCount")}, {"bookedOn", m->value("bookedOn", json())}};
  return row;
}

// Checks the whole body before anything is stored and returns just these four fields, so anything
// else sent along is dropped.
json packageOf(const json& body) {
  auto name = trimmed(optString(body, "name", 400).value_or(""));
  if (name.empty()) throw bad("name", "Give the package a name");
  // Counts characters and not bytes by skipping the UTF-8 continuation bytes. A Hindi letter of
  // three bytes counts as one.
  auto letters = std::count_if(name.begin(), name.end(), [](unsigned char ch) { return (ch & 0xC0) != 0x80; });
  if (letters > 80) throw bad("name", "name is at most 80 characters", "FIELD_TOO_LONG");
  auto lines = body.value("lines", json());
  if (!lines.is_array() || lines.empty()) throw bad("lines", "A package needs at least one line");
  if (lines.size() > MAX_PACKAGE_LINES) throw bad("lines", "A package holds at most 100 lines");
  for (auto& l : lines) if (!l.is_object()) throw bad("lines", "Each line is an object", "FIELD_TYPE");
  // The fields inside a line are not checked one by one, so the size of the written JSON limits
  // what a package can hold.
  if (dumpJson(lines).size() > MAX_PACKAGE_BYTES) throw bad("lines", "The lines are too long for one package");
  // A field left out becomes null, meaning no such interval, while 0 is refused.
  auto limit = [&](const char* f, int64_t most) -> json {
    auto v = optInt(body, f);
    if (!v) return nullptr;
    if (*v < 1 || *v > most) throw bad(f, std::string(f) + " must be 1 to " + std::to_string(most));
    return *v;
  };
  return {{"name", name}, {"lines", lines}, {"afterKm", limit("afterKm", 200'000)}, {"afterMonths", limit("afterMonths", 60)}};
}

}  // namespace



// The km between the readings divided by the days, rounded to the nearest: 1,010 km in 30 days is
// (1,010 + 15) / 30 = 34. Readings that do not rise, or do not lie at least a day apart, give the
// usual pace instead.
int64_t garageKmADay(int64_t firstKm, const std::string& firstDay, int64_t lastKm, const std::string& lastDay) {
  if (firstDay.size() != 10 || lastDay.size() != 10 || lastKm <= firstKm) return GARAGE_KM_A_DAY;
  int64_t days = dayNumberOf(lastDay) - dayNumberOf(firstDay);
  if (days <= 0) return GARAGE_KM_A_DAY;
  // At least 1, as 10 km in 100 days would round to 0 and the pace is later a divisor.
  return std::max<int64_t>(1, (lastKm - firstKm + days / 2) / days);
}

// Works out a day from the km still left and takes the earlier of that and the day set on the
// bill. On a tie the set day wins, so the row is not called an estimate.
GarageDue garageDueOf(const std::string& nextDay, std::optional<int64_t> nextKm, std::optional<int64_t> lastKm,
                      const std::string& lastKmDay, int64_t kmADay, const std::string& today) {
  GarageDue out;
  kmADay = std::max<int64_t>(1, kmADay);
  std::string byKmDay;
  if (nextKm && lastKm && lastKmDay.size() == 10) {
    out.kmLeft = *nextKm - *lastKm;
    // Whole days to cover what is left, rounded up; a reading past the due km was due that many days back.
    int64_t left = *out.kmLeft;
    // With 1,000 km left at 30 a day, (1,000 + 29) / 30 gives 34 days after the last reading. If
    // the reading is 100 km past the mark, −(100 / 30) puts the due day 3 days before it.
    int64_t days = left >= 0 ? (left + kmADay - 1) / kmADay : -((-left) / kmADay);
    byKmDay = dayTextOf(dayNumberOf(lastKmDay) + days);
  }
  if (!byKmDay.empty() && (nextDay.empty() || byKmDay < nextDay)) {
    out.dueOn = byKmDay;
    out.byKm = true;
  } else {
    out.dueOn = nextDay;
  }
  // A service due today is not yet overdue by its day, but it is once the last reading has reached
  // the due km, whatever day is shown.
  out.overdue = (!out.dueOn.empty() && out.dueOn < today) || (out.kmLeft && *out.kmLeft <= 0);
  return out;
}

// The routes that only read ask for billing.read, and those that change something for
// billing.write. Each one works within the shop of the caller.
void registerGarage(App& app) {
  app.route("GET", "/auto/service-due", [](Ctx& c) {
    auto asked = c.query("days", "7");
    // Compared as text against the allowed values first, so the conversion to a number below
    // cannot fail.
    if (asked != "7" && asked != "30" && asked != "60") throw bad("days", "days must be 7, 30 or 60");
    std::string today = c.app.todayIst();
    std::string until = dayTextOf(dayNumberOf(today) + std::stoi(asked));
    // This list must stay in place until the rows are built, because the vehicles point into it.
    auto invoices = c.app.listDocs("invoices", c.shopId);
    auto vehicles = vehiclesOf(invoices);
    addMarkReadings(c.app, c.shopId, vehicles);
    auto inJob = vehiclesInForJob(c.app, c.shopId);
    std::vector<json> rows;
    int64_t hidden = 0;
    for (auto& [key, v] : vehicles) {
      auto row = dueRowOf(c.app, c.shopId, v, today);
      // There is no lower limit, so an overdue service stays on the list however old it is. The
      // last day of the period is included.
      if (!row || (*row)["dueOn"].get<std::string>() > until) continue;
      // Tested after the period, so the hidden count covers only vehicles that would otherwise be
      // on this list.
      if (std::find(inJob.begin(), inJob.end(), key) != inJob.end()) { ++hidden; continue; }
      rows.push_back(std::move(*row));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
      return a["dueOn"] != b["dueOn"] ? a["dueOn"].get<std::string>() < b["dueOn"].get<std::string>() : a["regNo"] < b["regNo"];
    });
    return json{{"items", rows}, {"today", today}, {"hiddenInJob", hidden}};
  }, {true, "billing.read"});

  app.route("PUT", "/auto/service-due/mark", [](Ctx& c) {
    auto regNo = regKey(needString(c.body, "regNo", 40));
    if (regNo.size() < 4) throw bad("regNo", "regNo must hold at least 4 letters or digits");
    auto invoiceId = needString(c.body, "invoiceId", 80);
    auto status = needString(c.body, "status", 20);
    if (status != "REMINDED" && status != "BOOKED" && status != "CLEARED") throw bad("status", "status must be REMINDED, BOOKED or CLEARED");
    auto inv = c.app.shopDocRef("invoices", c.shopId, invoiceId);
    // The bill must carry this vehicle's number, or a mark could be tied to a bill that never sets
    // its service and would then not show.
    if (!inv || regKey(textOr(fieldsOf(*inv), "vehicleRegNo")) != regNo)
      throw ApiFail{404, "No bill of this vehicle has that id", "NOT_FOUND", {{"field", "invoiceId"}}};
    std::string today = c.app.todayIst();
    std::optional<int64_t> kmNow;
    if (c.body.contains("kmNow") && !c.body["kmNow"].is_null()) {
      // Refused rather than ignored, since clearing returns before the place where a reading is
      // stored.
      if (status == "CLEARED") throw bad("kmNow", "A cleared mark takes no km reading");
      auto km = optInt(c.body, "kmNow");
      if (!km || *km < 0 || *km > MAX_KM) throw bad("kmNow", "kmNow must be a whole number of km, 0 to 9999999");
      kmNow = km;
    }
    std::string bookedOn;
    if (status == "BOOKED") {
      bookedOn = needString(c.body, "bookedOn", 10);
      if (!isDayText(bookedOn)) throw bad("bookedOn", "bookedOn must be a day YYYY-MM-DD");
      // Both are YYYY-MM-DD, so comparing the texts compares the days. Today itself is allowed.
      if (bookedOn < today) throw bad("bookedOn", "The booking cannot be before today");
    } else if (c.body.contains("bookedOn") && !c.body["bookedOn"].is_null()) {
      throw bad("bookedOn", "bookedOn goes only with BOOKED");
    }
    if (status == "CLEARED") {
      // Clearing a vehicle that has no mark succeeds too. The km readings are kept, as they still
      // tell the pace.
      if (c.app.shopDocRef(MARKS, c.shopId, regNo)) c.app.deleteDoc(MARKS, c.shopId, regNo);
      return json{{"regNo", regNo}, {"mark", nullptr}};
    }
    auto old = c.app.getShopDoc(MARKS, c.shopId, regNo);
    // A mark follows one bill's next service: a newer bill starts its count afresh.
    int64_t count = old && textOr(*old, "invoiceId") == invoiceId ? intOr(*old, "remindCount") : 0;
    // Only REMINDED raises the count. Two reminders on one bill give 2, a booking after them keeps
    // 2, and the first reminder on a newer bill gives 1.
    json mark = {{"id", regNo}, {"regNo", regNo}, {"invoiceId", invoiceId}, {"status", status},
                 {"remindCount", status == "REMINDED" ? count + 1 : count}, {"bookedOn", textOrNull(bookedOn)}, {"by", c.userId},
                 {"markedOn", today}};
    c.app.putDoc(MARKS, c.shopId, mark);
    if (kmNow) {
      // Readings are added to a list of their own and not written into the mark, so they outlast
      // it and serve the next estimate through addMarkReadings.
      auto doc = c.app.getShopDoc(READINGS, c.shopId, regNo).value_or(json{{"id", regNo}, {"readings", json::array()}});
      doc["readings"].push_back({{"km", *kmNow}, {"day", today}});
      c.app.putDoc(READINGS, c.shopId, doc);
    }
    return json{{"regNo", regNo}, {"mark", {{"status", status}, {"remindCount", mark["remindCount"]}, {"bookedOn", mark["bookedOn"]}}}};
  }, {true, "billing.write"});

  app.route("GET", "/auto/vehicle-history", [](Ctx& c) {
    auto regNo = regKey(c.query("regNo"));
    if (regNo.size() < 4) throw bad("regNo", "Type at least 4 letters or digits of the vehicle number");
    if (regNo.size() > 20) throw bad("regNo", "A vehicle number is at most 20 letters and digits");
    auto invoices = c.app.listDocs("invoices", c.shopId);
    auto vehicles = vehiclesOf(invoices);
    json bills = json::array();
    std::string make, model;
    // A vehicle without bills is not an error: the bills stay empty and the make and model null,
    // while its jobs are still looked up.
    if (auto it = vehicles.find(regNo); it != vehicles.end()) {
      make = latestText(it->second, "vehicleMake");
      model = latestText(it->second, "vehicleModel");
      // The bills are held oldest first, so they are walked backwards to show the newest on top.
      for (auto b = it->second.bills.rbegin(); b != it->second.bills.rend(); ++b) {
        const json& inv = **b;
        const json& tf = fieldsOf(inv);
        json lines = json::array();
        if (inv.contains("lines") && inv["lines"].is_array())
          for (auto& l : inv["lines"]) {
            if (!l.is_object()) continue;
            auto d = textOr(l, "description");
            // A line without a description shows its name instead.
            lines.push_back({{"description", d.empty() ? textOr(l, "name") : d}, {"quantity", l.value("quantity", json())}, {"unit", l.value("unit", json())}});
          }
        auto km = kmOf(tf, "kmReading");
        auto next = textOr(tf, "nextServiceDate");
        // Drafts are listed too, with no number. Only an issued bill shows a balance due; for the
        // others it is 0.
        bills.push_back({{"id", textOr(inv, "id")}, {"invoiceNumber", numberOrNull(inv)}, {"invoiceDate", dayOfBill(inv)},
                         {"customerName", customerName(inv)}, {"kmReading", km ? json(*km) : json(nullptr)},
                         {"jobCardNo", textOrNull(trimmed(textOr(tf, "jobCardNo")))}, {"lines", lines},
                         {"nextServiceDate", isDayText(next) ? json(next) : json(nullptr)}, {"totalPaise", intOr(inv, "totalPaise")},
                         {"balanceDuePaise", textOr(inv, "status") == "ISSUED" ? intOr(inv, "balanceDuePaise") : 0}});
      }
    }
    return json{{"regNo", regNo}, {"make", textOrNull(make)}, {"model", textOrNull(model)}, {"bills", bills},
                {"jobs", jobsOfVehicle(c.app, c.shopId, regNo)}};
  }, {true, "billing.read"});

  app.route("GET", "/job-orders/packages", [](Ctx& c) {
    auto rows = c.app.listDocs(PACKAGES, c.shopId);
    std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return textOr(a, "createdAt") < textOr(b, "createdAt"); });
    return json{{"items", rows}};
  }, {true, "billing.read"});

  app.route("POST", "/job-orders/packages", [](Ctx& c) {
    json p = packageOf(c.body);
    // Counted before the new one is stored, so the 200th package is accepted and the next is
    // refused.
    if (c.app.listDocs(PACKAGES, c.shopId).size() >= 200) throw ApiFail{422, "A shop keeps at most 200 service packages", "TOO_MANY"};
    // Set after packageOf has picked its fields, so an id or a creation time sent by the client
    // has no effect.
    p["id"] = newId("spk_");
    p["createdAt"] = c.app.nowIso();
    c.app.putDoc(PACKAGES, c.shopId, p);
    c.status = 201;
    return p;
  }, {true, "billing.write"});

  app.route("DELETE", "/job-orders/packages/{id}", [](Ctx& c) {
    // Deleting the same package a second time gives 404, as does an id this shop does not have.
    if (!c.app.shopDocRef(PACKAGES, c.shopId, c.params[0])) throw ApiFail{404, "Package not found", "NOT_FOUND"};
    c.app.deleteDoc(PACKAGES, c.shopId, c.params[0]);
    return json{{"id", c.params[0]}, {"deleted", true}};
  }, {true, "billing.write"});
}

}  // namespace dc
