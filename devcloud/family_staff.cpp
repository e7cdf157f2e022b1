// Staff commission for a services shop or a garage: the staff list, the commission rules (one per
// person and one for everyone, a percent of the line's value before GST or an amount for each unit),
// and for a calendar month what each person earned on the issued bills whose lines name him in the
// line field "staff" ("Done by"), what was paid out and what is still due. A payout settles the
// oldest month still due first and is refused above what is due, so a month is paid once.
#include "family_staff.h"

#include <algorithm>
#include <map>
#include <optional>

#include "billing.h"
#include "paper.h"
#include "server.h"

namespace dc {

// The product is taken in 128 bits, so a large value times the rate cannot overflow before the
// division. Integer division drops the fraction towards zero, so half the divisor is added with
// the product's own sign: 12345 at 1000 gives 12345000, plus 5000, over 10000 = 1235, and -12345
// gives -1235.
int64_t staffPercentPaise(int64_t valuePaise, int64_t bps) {
  __int128 p = static_cast<__int128>(valuePaise) * bps;
  return static_cast<int64_t>((p >= 0 ? p + 5000 : p - 5000) / 10000);
}

// Same rounding as the percent, but the quantity is in thousandths, so the divisor is 1000 and its
// half 500. 333 thousandths at 1001 paise is 333333, plus 500, over 1000 = 333.
int64_t staffFlatPaise(int64_t qtyMillis, int64_t flatPaise) {
  __int128 p = static_cast<__int128>(qtyMillis) * flatPaise;
  return static_cast<int64_t>((p >= 0 ? p + 500 : p - 500) / 1000);
}

// With 500 due for October, 0 for November and 3000 for December, 1200 becomes 500 on October and
// 700 on December. Anything above the whole sum due would land in no part, which is why the settle
// route checks the total before calling.
std::vector<MonthPart> oldestFirst(const std::map<std::string, int64_t>& duePaiseByMonth, int64_t amountPaise) {
  std::vector<MonthPart> parts;
  int64_t left = amountPaise;
  for (auto& [month, due] : duePaiseByMonth) {  // a std::map walks "YYYY-MM" keys oldest first
    if (left <= 0) break;
    if (due <= 0) continue;
    int64_t take = std::min(due, left);
    parts.push_back({month, take});
    left -= take;
  }
  return parts;
}

namespace {

constexpr const char* STAFF = "staffMembers";
constexpr const char* RULES = "staffRules";
constexpr const char* PAYOUTS = "staffPayouts";
constexpr size_t STAFF_NAME_MAX = 60;  // as the bill line's "Done by" field

// Names from the staff list and names from bill lines must both pass through this one key, or they
// would not meet: "  raju " and "MEENA" on a bill find Raju and Meena on the list.
std::string keyOf(const std::string& name) { return App::searchKey(trimmed(name)); }

// The length is tested first, so the fixed positions below exist. The digits are tested before the
// arithmetic, and "2026-13" fails on the month range.
bool isMonth(const std::string& m) {
  if (m.size() != 7 || m[4] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6}) if (m[i] < '0' || m[i] > '9') return false;
  int mm = (m[5] - '0') * 10 + (m[6] - '0');
  return mm >= 1 && mm <= 12;
}

// Expects a month in the form isMonth accepts. "2026-12" counts up to 13, which turns into month 1
// of 2027, so "2027-01". The zero padding matters because these strings are compared as text,
// where "2026-9" would sort after "2026-10".
std::string nextMonth(const std::string& m) {
  int y = std::stoi(m.substr(0, 4)), mm = std::stoi(m.substr(5, 2)) + 1;
  if (mm == 13) { mm = 1; ++y; }
  auto pad = [](int v, size_t width) { auto t = std::to_string(v); return std::string(t.size() < width ? width - t.size() : 0, '0') + t; };
  return pad(y, 4) + "-" + pad(mm, 2);
}

// The month asked for, this month in India when none is given.
std::string monthOf(Ctx& c) {
  auto m = c.query("month");
  if (m.empty()) return c.app.todayIst().substr(0, 7);
  if (!isMonth(m)) throw ApiFail{400, "month must be YYYY-MM", "FIELD_VALUE", {{"field", "month"}}};
  return m;
}

// One reading of the shop's staff list, indexed two ways: a name's key leads to an id, and the id
// to the person's document.
struct Staff {
  std::map<std::string, json> byId;
  std::map<std::string, std::string> idByKey;  // the name as a bill line may spell it -> id
};

Staff staffOf(Ctx& c) {
  Staff s;
  for (auto& m : c.app.listDocs(STAFF, c.shopId)) {
    s.idByKey[keyOf(textOr(m, "name"))] = textOr(m, "id");
    s.byId[textOr(m, "id")] = m;
  }
  return s;
}

// The shop's commission rules split by whom they cover. The pointer forStaff returns points into
// this object, so it may be used only while the object lives and is unchanged.
struct Rules {
  std::optional<json> everyone;
  std::map<std::string, json> own;
  // The person's own rule wins over the everyone rule; none earns nothing.
  const json* forStaff(const std::string& id) const {
    auto r = own.find(id);
    if (r != own.end()) return &r->second;
    return everyone ? &*everyone : nullptr;
  }
};

Rules rulesOf(Ctx& c) {
  Rules r;
  for (auto& x : c.app.listDocs(RULES, c.shopId)) {
    // A missing staffId and a null one are both read as the everyone rule; the rates route stores
    // null for it.
    if (x.value("staffId", json()).is_string()) r.own[x["staffId"].get<std::string>()] = x;
    else r.everyone = x;
  }
  return r;
}

// No rule earns 0, and a mode other than FLAT is worked as a percent. For 1.5 units worth 18510
// paise, FLAT at 2500 a unit gives 3750, while PERCENT at 1000 gives 1851.
int64_t commissionOf(const json* rule, int64_t valuePaise, int64_t qtyMillis) {
  if (!rule) return 0;
  if (textOr(*rule, "mode") == "FLAT") return staffFlatPaise(qtyMillis, intOr(*rule, "flatPaise"));
  return staffPercentPaise(valuePaise, intOr(*rule, "rateBps"));
}

// The issued bills of a shop, of one month or of every month ("" for all).
std::vector<std::shared_ptr<const json>> issuedBills(Ctx& c, const std::string& month) {
  std::vector<std::shared_ptr<const json>> out;
  // The month is a half-open range of days, from its first day up to but not including the first
  // day of the next, so the length of the month never has to be known.
  auto st = month.empty()
      ? c.app.db().prepare("SELECT id FROM listing WHERE shop=? AND kind='invoices' AND status='ISSUED' ORDER BY day, id")
      : c.app.db().prepare("SELECT id FROM listing WHERE shop=? AND kind='invoices' AND status='ISSUED' AND day >= ? AND day < ? ORDER BY day, id");
  if (month.empty()) st.bindAll({c.shopId});
  else st.bindAll({c.shopId, month + "-01", nextMonth(month) + "-01"});
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.text(0));
  // A listed id whose document is not found is passed over.
  for (auto& id : ids)
    if (auto b = c.app.shopDocRef("invoices", c.shopId, id)) out.push_back(b);
  return out;
}

// One bill line that names somebody: who, its value before GST and its quantity.
struct NamedLine {
  std::string name;
  int64_t valuePaise = 0, qtyMillis = 0;
};

// Keeps the lines that can earn somebody something. A bill without a lines array gives an empty
// list, and charge lines, lines without trade fields and lines with a blank name are left out.
std::vector<NamedLine> namedLines(const json& bill) {
  std::vector<NamedLine> out;
  auto lines = bill.find("lines");
  if (lines == bill.end() || !lines->is_array()) return out;
  for (auto& l : *lines) {
    if (!l.is_object() || l.value("isCharge", false) == true) continue;
    auto tf = l.find("tradeFields");
    if (tf == l.end() || !tf->is_object()) continue;
    auto name = trimmed(textOr(*tf, "staff"));
    if (name.empty()) continue;
    // A missing or unreadable quantity counts as 0: such a line earns nothing under a FLAT rule
    // but still earns a percent of its value.
    out.push_back({name, intOr(l, "taxableAmountPaise"), bill::parseQtyMillis(textOr(l, "quantity", "0")).value_or(0)});
  }
  return out;
}

// Gives the same "YYYY-MM" form that payout parts carry, so earned and paid amounts can be matched
// month by month.
std::string monthOfBill(const json& bill) { return istDayOf(textOr(bill, "invoiceDate")).substr(0, 7); }

// What each month's bills earned one person, by month.
std::map<std::string, int64_t> earnedByMonth(Ctx& c, const Staff& staff, const Rules& rules, const std::string& staffId) {
  // Goes through the issued bills of every month, since an old month may still be due. Today's
  // rule is applied to all of them, so changing a rule also changes what earlier months earned.
  std::map<std::string, int64_t> out;
  const json* rule = rules.forStaff(staffId);
  for (auto& b : issuedBills(c, "")) {
    for (auto& l : namedLines(*b)) {
      auto id = staff.idByKey.find(keyOf(l.name));
      // Leaves out names that are not on the list and lines done by somebody else.
      if (id == staff.idByKey.end() || id->second != staffId) continue;
      out[monthOfBill(*b)] += commissionOf(rule, l.valuePaise, l.qtyMillis);
    }
  }
  return out;
}

// Paid to one person (or to everyone, staffId ""), by month settled.
std::map<std::string, std::map<std::string, int64_t>> paidByStaffAndMonth(Ctx& c) {
  // Adds up the parts of the payouts, not their totals, because one payout can cover several
  // months. Parts of 700 and 2300 for the same month make 3000 settled.
  std::map<std::string, std::map<std::string, int64_t>> out;
  for (auto& p : c.app.listDocs(PAYOUTS, c.shopId))
    for (auto& part : p.value("parts", json::array()))
      out[textOr(p, "staffId")][textOr(part, "month")] += intOr(part, "amountPaise");
  return out;
}

// A person's line on the sheet, with money in paise. An empty staffId marks a name that is not on
// the staff list.
struct SheetRow {
  std::string staffId, name;
  int64_t lines = 0, sales = 0, commission = 0, settled = 0;
};

// Bills fill the rows first, then payouts are added to the same rows, and only then are they
// sorted and totalled. What is due is worked out anew on each call and is not stored.
json monthSheet(Ctx& c, const std::string& month) {
  auto staff = staffOf(c);
  auto rules = rulesOf(c);
  std::map<std::string, SheetRow> rows;  // by staff id, or "?" and the name's key for a name not on the list
  std::map<std::string, std::string> unknown;
  int bills = 0;
  for (auto& b : issuedBills(c, month)) {
    auto lines = namedLines(*b);
    // A bill counts once for the note, however many of its lines name somebody.
    if (!lines.empty()) ++bills;
    for (auto& l : lines) {
      auto key = keyOf(l.name);
      auto id = staff.idByKey.find(key);
      bool listed = id != staff.idByKey.end();
      auto& r = rows[listed ? id->second : "?" + key];
      // An empty name means the row was just created. A listed person is shown as the list spells
      // the name, not as the bill does.
      if (r.name.empty()) {
        r.staffId = listed ? id->second : "";
        r.name = listed ? textOr(staff.byId[id->second], "name") : l.name;
      }
      // The first spelling met is kept, so one unknown name written in several ways is reported
      // once.
      if (!listed) unknown.emplace(key, l.name);
      r.lines += 1;
      r.sales += l.valuePaise;
      // A name not on the list earns nothing until the person is added.
      if (listed) r.commission += commissionOf(rules.forStaff(id->second), l.valuePaise, l.qtyMillis);
    }
  }
  // A payout can belong to a person with no lines in this month, or to one since removed from the
  // list, so this pass may create rows of its own.
  for (auto& [id, months] : paidByStaffAndMonth(c)) {
    auto m = months.find(month);
    if (m == months.end() || m->second == 0) continue;
    auto& r = rows[id];
    if (r.name.empty()) {
      r.staffId = id;
      auto who = staff.byId.find(id);
      r.name = who != staff.byId.end() ? textOr(who->second, "name") : "Someone";
    }
    r.settled += m->second;
  }
  std::vector<SheetRow> sorted;
  for (auto& [k, r] : rows) sorted.push_back(r);
  // The rows come out of the map in id order, so they are sorted by name for the reader; equal
  // names keep the id order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const SheetRow& a, const SheetRow& b) { return App::searchKey(a.name) < App::searchKey(b.name); });
  json items = json::array();
  int64_t totalCommission = 0, totalDue = 0;
  for (auto& r : sorted) {
    // This can fall below zero: if 3000 was earned at 10 % and paid, and the rule is then cut to 5
    // %, the month shows 1500 - 3000 = -1500.
    int64_t due = r.commission - r.settled;
    json row = {{"name", r.name}, {"lines", r.lines}, {"salesPaise", r.sales}, {"commissionPaise", r.commission},
                {"settledPaise", r.settled}, {"duePaise", due}};
    if (!r.staffId.empty()) row["staffId"] = r.staffId;
    items.push_back(row);
    totalCommission += r.commission;
    totalDue += due;
  }
  json names = json::array();
  for (auto& [k, n] : unknown) names.push_back(n);
  std::string note = "Worked out from " + std::to_string(bills) + (bills == 1 ? " issued bill" : " issued bills") + " of " + month +
                     " at the rules as they stand today. A payout settles the oldest month still due first.";
  return json{{"month", month}, {"items", items}, {"totalCommissionPaise", totalCommission}, {"totalDuePaise", totalDue},
              {"unknownNames", names}, {"note", note}};
}

// Answers 422 because the id comes in the request body; the delete route, where the id is part of
// the path, answers 404.
json staffOr422(Ctx& c, const std::string& id) {
  auto m = c.app.getShopDoc(STAFF, c.shopId, id);
  if (!m) throw ApiFail{422, "That person is not on the staff list.", "STAFF_UNKNOWN", {{"field", "staffId"}}};
  return *m;
}

json ruleRow(const json& r) {
  json out = {{"id", r["id"]}, {"mode", r["mode"]}};
  if (r.value("staffId", json()).is_string()) out["staffId"] = r["staffId"];
  // Only the amount belonging to the mode is stored, and reading an absent key from a const json
  // is not allowed, so the mode decides which one is read.
  if (textOr(r, "mode") == "FLAT") out["flatPaise"] = r["flatPaise"];
  else out["rateBps"] = r["rateBps"];
  return out;
}

}  // namespace

void registerStaff(App& app) {
  // Every member reads the list: the bill line offers its names.
  app.route("GET", "/staff", [](Ctx& c) {
    auto rows = c.app.listDocs(STAFF, c.shopId);
    std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return keyOf(textOr(a, "name")) < keyOf(textOr(b, "name")); });
    json items = json::array();
    // Only id and name are passed on, as this route asks for no finance permission.
    for (auto& m : rows) items.push_back({{"id", m["id"]}, {"name", m["name"]}});
    return json{{"items", items}};
  });

  app.route("PUT", "/staff", [](Ctx& c) {
    auto name = trimmed(needString(c.body, "name", 200));
    if (name.empty()) throw ApiFail{400, "Type the name", "FIELD_VALUE", {{"field", "name"}}};
    if (name.size() > STAFF_NAME_MAX) throw ApiFail{400, "A name is at most 60 characters", "FIELD_VALUE", {{"field", "name"}}};
    auto staff = staffOf(c);
    // Compares keys, so " asha " is refused when Asha is listed. Two people sharing a key could
    // not be told apart on a bill, since idByKey holds one id for each key.
    if (staff.idByKey.count(keyOf(name)))
      throw ApiFail{409, name + " is already on the staff list.", "STAFF_EXISTS", {{"field", "name"}}};
    json m = {{"id", newId("stf_")}, {"name", name}, {"createdAt", c.app.nowIso()}};
    c.app.putDoc(STAFF, c.shopId, m);
    return json{{"id", m["id"]}, {"name", name}};
  }, {true, "finance.write"});

  // A person's rule stays when the person goes: the rules list shows it as someone's.
  app.route("DELETE", "/staff/{id}", [](Ctx& c) {
    if (!c.app.getShopDoc(STAFF, c.shopId, c.params[0])) throw ApiFail{404, "No such person on the staff list", "NOT_FOUND", {{"id", c.params[0]}}};
    // Bill lines with this name then count as unknown and earn nothing on the sheet.
    c.app.deleteDoc(STAFF, c.shopId, c.params[0]);
    return json{{"deleted", true}};
  }, {true, "finance.write"});

  app.route("GET", "/staff/rates", [](Ctx& c) {
    auto rows = c.app.listDocs(RULES, c.shopId);
    // The everyone rule first, then as they were made.
    std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
      bool ea = !a.value("staffId", json()).is_string(), eb = !b.value("staffId", json()).is_string();
      return ea != eb ? ea : textOr(a, "createdAt") < textOr(b, "createdAt");
    });
    json items = json::array();
    for (auto& r : rows) items.push_back(ruleRow(r));
    return json{{"items", items}};
  }, {true, "finance.read"});

  // One rule per person and one for everyone: saving again for the same person replaces it.
  app.route("PUT", "/staff/rates", [](Ctx& c) {
    std::optional<std::string> staffId;
    if (c.body.contains("staffId") && !c.body["staffId"].is_null()) {
      staffId = needString(c.body, "staffId", 100);
      // Called only for its refusal of an unknown person; the document it returns is not needed.
      staffOr422(c, *staffId);
    }
    auto mode = needString(c.body, "mode", 10);
    if (mode != "PERCENT" && mode != "FLAT") throw ApiFail{400, "mode must be PERCENT or FLAT", "FIELD_VALUE", {{"field", "mode"}}};
    const char* field = mode == "PERCENT" ? "rateBps" : "flatPaise";
    const char* other = mode == "PERCENT" ? "flatPaise" : "rateBps";
    // An explicit null for the other amount is accepted as if it were absent.
    if (c.body.contains(other) && !c.body[other].is_null())
      throw ApiFail{400, std::string(other) + " does not go with " + mode, "FIELD_VALUE", {{"field", other}}};
    int64_t v = needInt(c.body, field);
    // 10000 basis points are the whole value of the line, so a percent cannot go above that; 750
    // means 7.5 %. A flat amount has no upper limit here.
    if (v <= 0 || (mode == "PERCENT" && v > 10000))
      throw ApiFail{400, mode == "PERCENT" ? "rateBps must be 1 to 10000" : "flatPaise must be above 0", "FIELD_VALUE", {{"field", field}}};
    json r;
    // Finds the rule already kept for the same person, or for everyone when no staffId was given;
    // r stays null if there is none.
    for (auto& x : c.app.listDocs(RULES, c.shopId)) {
      auto sid = x.value("staffId", json());
      if (staffId ? (sid.is_string() && sid.get<std::string>() == *staffId) : !sid.is_string()) r = x;
    }
    // A replaced rule keeps its id and createdAt, and so its place in the rates list.
    if (r.is_null()) r = {{"id", newId("str_")}, {"createdAt", c.app.nowIso()}};
    r["staffId"] = staffId ? json(*staffId) : json(nullptr);
    r["mode"] = mode;
    // Without this, a rule changed from PERCENT to FLAT would go on carrying its old rateBps.
    r.erase(other);
    r[field] = v;
    c.app.putDoc(RULES, c.shopId, r);
    return ruleRow(r);
  }, {true, "finance.write"});

  app.route("DELETE", "/staff/rates/{id}", [](Ctx& c) {
    if (!c.app.getShopDoc(RULES, c.shopId, c.params[0])) throw ApiFail{404, "No such commission rule", "NOT_FOUND", {{"id", c.params[0]}}};
    // Once a person's own rule is gone, the everyone rule applies to him, if there is one, for
    // past months too.
    c.app.deleteDoc(RULES, c.shopId, c.params[0]);
    return json{{"deleted", true}};
  }, {true, "finance.write"});

  app.route("GET", "/staff/commission", [](Ctx& c) { return monthSheet(c, monthOf(c)); }, {true, "finance.read"});

  app.route("GET", "/staff/commission/export", [](Ctx& c) {
    auto month = monthOf(c);
    auto format = c.query("format", "csv");
    if (format != "csv" && format != "xlsx" && format != "pdf") throw ApiFail{400, "format must be csv, xlsx or pdf", "FIELD_VALUE", {{"field", "format"}}};
    auto view = c.query("view", "sheet");
    if (view != "sheet") throw ApiFail{400, "view must be sheet", "FIELD_VALUE", {{"field", "view"}}};
    // xlsx is let through the format check above so that it gets this answer of its own instead of
    // a 400.
    if (format == "xlsx") throw ApiFail{501, "Excel files are not made by the stand-in cloud. Choose CSV or PDF.", "NOT_MADE_HERE"};
    auto sheet = monthSheet(c, month);
    json rows = json::array();
    // The cells must keep the order of the columns below, as nothing but position ties them
    // together.
    for (auto& i : sheet["items"])
      rows.push_back({i["name"], i["lines"], i["salesPaise"], i["commissionPaise"], i["settledPaise"], i["duePaise"]});
    // Marks a column whose paise are to be printed as rupees: 29999 comes out as 299.99.
    auto money = [](const char* label) { return json{{"label", label}, {"money", true}}; };
    json table = {{"title", "Staff commission " + month}, {"note", sheet["note"]},
                  {"columns", {json{{"label", "Person"}}, json{{"label", "Lines"}}, money("Sales"), money("Commission"), money("Paid so far"), money("Still due")}},
                  {"rows", rows},
                  {"totals", {"Total commission", nullptr, nullptr, sheet["totalCommissionPaise"], nullptr, sheet["totalDuePaise"]}}};
    c.fileType = format == "csv" ? "text/csv; charset=utf-8" : "application/pdf";
    c.fileBody = format == "csv" ? reportTablesCsv({table}) : reportTablesPdf({table});
    c.headers["Content-Disposition"] = "attachment; filename=\"staff-commission-" + month + "." + format + "\"";
    // The answer is the file set in fileBody, so there is no JSON to return.
    return json(nullptr);
  }, {true, "finance.read"});

  // Works out what is due over all months, refuses too large an amount, then stores one payout
  // split by month. Bills are not touched: the stored parts are what later sheets and payouts
  // subtract.
  app.route("POST", "/staff/commission/settle", [](Ctx& c) {
    auto staffId = needString(c.body, "staffId", 100);
    auto person = staffOr422(c, staffId);
    int64_t amount = needInt(c.body, "amountPaise");
    if (amount <= 0) throw ApiFail{400, "amountPaise must be above 0", "FIELD_VALUE", {{"field", "amountPaise"}}};
    auto staff = staffOf(c);
    auto earned = earnedByMonth(c, staff, rulesOf(c), staffId);
    // Somebody never paid gets an empty map here, and paid[month] below then reads 0 for each
    // month.
    auto paid = paidByStaffAndMonth(c)[staffId];
    std::map<std::string, int64_t> due;
    int64_t totalDue = 0;
    for (auto& [month, e] : earned) {
      int64_t d = e - paid[month];
      // A month paid beyond what it earns at today's rule is left out, so its excess does not
      // reduce what other months are due.
      if (d > 0) { due[month] = d; totalDue += d; }
    }
    auto name = textOr(person, "name");
    // Must come before the next check, which would otherwise answer that only a zero amount is
    // due.
    if (totalDue <= 0) throw ApiFail{422, "Nothing is due to " + name + ".", "NOTHING_DUE", {{"field", "amountPaise"}}};
    if (amount > totalDue)
      throw ApiFail{422, "Only " + paper::moneyText(totalDue) + " is due to " + name + ". Pay that or less.", "ABOVE_DUE",
                    {{"field", "amountPaise"}, {"duePaise", totalDue}}};
    json parts = json::array();
    // With 500 due for last month and 3000 for this one, 1200 is stored as 500 and 700. The parts
    // add up to the amount because it was checked against the total above.
    for (auto& p : oldestFirst(due, amount)) parts.push_back({{"month", p.month}, {"amountPaise", p.amountPaise}});
    json payout = {{"id", newId("stp_")}, {"staffId", staffId}, {"amountPaise", amount}, {"parts", parts}, {"by", c.userId}, {"at", c.app.nowIso()}};
    c.app.putDoc(PAYOUTS, c.shopId, payout);
    c.status = 201;
    return payout;
  }, {true, "finance.write"});
}

}  // namespace dc
