// Contract projects, the least of them: the shop's projects listed and read, and a project made
// once from an accepted quotation or estimate, its bill of quantities the offer's own lines.
#include <algorithm>
#include <cctype>
#include <map>

#include "billing.h"
#include "server.h"

namespace dc {

namespace {

// Projects that can still take material and bills.
bool isOpen(const std::string& status) { return status == "ACTIVE" || status == "ON_HOLD"; }

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

// An item's unit in the words a bill of quantities counts in; a piece is a number of pieces.
std::string boqUnitOf(const std::string& unit) {
  std::string k;
  for (unsigned char ch : unit)
    if (std::isalnum(ch)) k += static_cast<char>(std::toupper(ch));
  static const std::map<std::string, std::string> UNITS = {
      {"SQFT", "SQFT"}, {"SFT", "SQFT"}, {"SQM", "SQM"},   {"SQMT", "SQM"},  {"M2", "SQM"},   {"CUM", "CUM"},   {"CUMT", "CUM"},
      {"M3", "CUM"},    {"RMT", "RMT"},  {"RM", "RMT"},    {"M", "RMT"},     {"MTR", "RMT"},  {"METRE", "RMT"}, {"NOS", "NOS"},
      {"NO", "NOS"},    {"EACH", "NOS"}, {"KG", "KG"},     {"KGS", "KG"},    {"MT", "MT"},    {"TONNE", "MT"},  {"TON", "MT"},
      {"LTR", "LTR"},   {"L", "LTR"},    {"LITRE", "LTR"}, {"SET", "SET"},   {"POINT", "POINT"}, {"DAY", "DAY"}, {"LS", "LS"},
      {"LUMPSUM", "LS"}};
  auto it = UNITS.find(k);
  return it == UNITS.end() ? "NOS" : it->second;
}

// What the list shows of a project.
json listRow(const json& p) {
  json row = json::object();
  for (auto k : {"id", "name", "code", "workOrderNo", "clientName", "contractValuePaise", "workBilledPaise", "status"})
    row[k] = p.value(k, json());
  row["raBills"] = p.value("raBills", json::array()).size();
  row["lastRa"] = nullptr;
  return row;
}

}  // namespace

void registerProjects(App& app) {
  app.route("GET", "/contract-projects", [](Ctx& c) {
    auto status = c.query("status"), search = lower(trimmed(c.query("search")));
    std::vector<json> rows;
    for (auto& p : c.app.listDocs("contract_projects", c.shopId)) {
      std::string st = p.value("status", "");
      if (status == "open" ? !isOpen(st) : !status.empty() && st != status) continue;
      if (!search.empty()) {
        std::string hay = lower(p.value("code", "") + " " + p.value("name", "") + " " + p.value("clientName", ""));
        if (hay.find(search) == std::string::npos) continue;
      }
      rows.push_back(listRow(p));
    }
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return a.value("code", "") > b.value("code", ""); });
    return pageOf(rows, c, 50, 100);
  }, {true, "billing.read"});

  app.route("GET", "/contract-projects/{id}", [](Ctx& c) {
    auto p = c.app.getShopDoc("contract_projects", c.shopId, c.params[0]);
    if (!p) throw ApiFail{404, "Project not found", "NOT_FOUND", {{"id", c.params[0]}}};
    return *p;
  }, {true, "billing.read"});

  // Once per offer: a second call names the project already made from it.
  app.route("POST", "/contract-projects/from-quotation/{id}", [](Ctx& c) {
    auto e = c.app.getShopDoc("estimates", c.shopId, c.params[0]);
    if (!e) throw ApiFail{404, "Estimate not found", "NOT_FOUND", {{"id", c.params[0]}}};
    if (e->value("kind", "") == "PROFORMA")
      throw ApiFail{409, "A proforma invoice cannot be made into a project.", "PROJECT_FROM_PROFORMA", {{"id", c.params[0]}}};
    std::string status = e->value("status", "");
    if (status != "ACCEPTED")
      throw ApiFail{409, "Only an accepted quotation or estimate can be made into a project.", "ESTIMATE_STATUS", {{"status", status}}};
    auto projects = c.app.listDocs("contract_projects", c.shopId);
    for (auto& p : projects)
      if (p.value("fromEstimateId", "") == c.params[0])
        throw ApiFail{409, "A project was already made from this document.", "PROJECT_ALREADY_MADE", {{"projectId", p["id"]}}};

    json boq = json::array();
    int lineNo = 0;
    for (auto& l : (*e)["lines"]) {
      std::string desc = l.value("description", json()).is_string() ? l["description"].get<std::string>() : l.value("name", "");
      boq.push_back({{"id", newId("bq_")}, {"lineNo", ++lineNo}, {"description", desc},
                     {"unit", boqUnitOf(l.value("unit", json()).is_string() ? l["unit"].get<std::string>() : "")},
                     {"contractQty", l.value("quantity", "0")}, {"ratePaise", l.value("unitPricePaise", 0)}, {"billedQty", "0"},
                     {"locked", false}, {"isActive", true}});
    }
    std::string client = (*e)["buyerSnapshot"].value("displayName", "");
    std::string number = e->value("estimateNumber", json()).is_string() ? (*e)["estimateNumber"].get<std::string>() : "";
    json p = {{"id", newId("cp_")}, {"code", "PRJ-" + std::to_string(projects.size() + 1)},
              {"name", number.empty() ? client : client + " · " + number}, {"contactId", (*e)["contactId"]}, {"clientName", client},
              {"contractValuePaise", e->value("taxableAmountPaise", 0)}, {"workBilledPaise", 0}, {"status", "ACTIVE"},
              {"statusNote", nullptr}, {"startOn", c.app.todayIst()}, {"workOrderNo", nullptr}, {"boq", boq},
              {"raBills", json::array()}, {"fromEstimateId", c.params[0]}, {"createdAt", c.app.nowIso()}};
    c.app.putDoc("contract_projects", c.shopId, p);
    c.status = 201;
    return json{{"projectId", p["id"]}};
  }, {true, "invoice.create"});
}

}  // namespace dc
