// A school-kit shop's end of season: its books by the publisher on them (the item's trade field),
// what of each may still go back to the supplier, and the unsold copies drafted back. A return is
// a set of ordinary DRAFT debit notes, one per bill line, newest bill first, made by the debit note
// family itself, so they are checked and issued on the debit note screen like any other.
#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>

#include "billing.h"
#include "purchases.h"
#include "server.h"

namespace dc {

namespace {

const char* const RETURN_REASON = "Unsold books returned to the publisher";
constexpr size_t MAX_RETURN_ITEMS = 200;

std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

std::string publisherOf(const json& item) {
  auto tf = item.find("tradeFields");
  return tf != item.end() && tf->is_object() ? trimmed(textOr(*tf, "publisher")) : "";
}

// One bill line of an item that came into stock, with what it may still send back in the item's unit.
struct Source {
  json bill;
  json line;
  int64_t leftLine = 0;  // the line's own unit
  int64_t leftItem = 0;  // the item's unit
};

// The item's lines on received bills that stand, newest bill first (by bill day, then by when it was made).
std::map<std::string, std::vector<Source>> sourcesByItem(Ctx& c) {
  std::vector<json> bills;
  for (auto& b : c.app.listDocs("purchaseBills", c.shopId))
    if (textOr(b, "status") != "WITHDRAWN" && b["receivedAt"].is_string()) bills.push_back(std::move(b));
  std::sort(bills.begin(), bills.end(), [](const json& a, const json& b) {
    auto ka = std::make_tuple(textOr(a, "billDate"), textOr(a, "createdAt"), textOr(a, "id"));
    auto kb = std::make_tuple(textOr(b, "billDate"), textOr(b, "createdAt"), textOr(b, "id"));
    return ka > kb;
  });
  std::map<std::string, std::vector<Source>> out;
  for (auto& b : bills)
    for (auto& l : b["lines"]) {
      if (!l["productId"].is_string()) continue;
      Source s{b, l, debitLeftOnLine(c, textOr(b, "id"), l), 0};
      s.leftItem = inItemUnit(l, s.leftLine);
      out[l["productId"].get<std::string>()].push_back(std::move(s));
    }
  return out;
}

int64_t onHandOf(Ctx& c, const std::string& pid) {
  auto row = c.app.shopDocRef("inventory", c.shopId, "inv_" + pid);
  return row ? row->value("onHandMillis", int64_t(0)) : 0;
}

// What may go back: what came in less what notes already take back, never above what is on hand.
int64_t returnableOf(Ctx& c, const std::string& pid, const std::vector<Source>* sources) {
  int64_t left = 0;
  if (sources)
    for (auto& s : *sources) left += s.leftItem;
  return std::max<int64_t>(0, std::min(left, onHandOf(c, pid)));
}

std::string signedQty(int64_t millis) { return millis < 0 ? "-" + bill::qtyText(-millis) : bill::qtyText(millis); }

// Drafts covering `want` (the item's unit) from the newest lines on; all are worked out before any is
// kept, so an item refused halfway keeps nothing.
std::vector<json> draftsFor(Ctx& c, const std::vector<Source>& sources, int64_t want) {
  std::vector<json> out;
  for (auto& s : sources) {
    if (want <= 0) break;
    if (s.leftItem <= 0) continue;
    int64_t takeItem = std::min(want, s.leftItem);
    // A line bought in a unit of its own goes back in that unit, in proportion.
    int64_t takeLine = takeItem == s.leftItem ? s.leftLine : bill::divRound(takeItem * s.leftLine, s.leftItem);
    if (takeLine <= 0) continue;
    out.push_back(supplierDebitNoteDraft(c, {{"originalPurchaseBillId", s.bill["id"]}, {"purchaseBillLineId", s.line["id"]},
                                             {"quantity", bill::qtyText(takeLine)}, {"reason", RETURN_REASON}}));
    want -= takeItem;
  }
  return out;
}

}  // namespace

void registerStationery(App& app) {
  app.route("GET", "/stationery/publisher-stock", [](Ctx& c) {
    auto ask = lowered(trimmed(c.query("publisher")));
    auto sources = sourcesByItem(c);
    std::map<std::string, std::string> publishers;  // one name however it is typed
    std::vector<json> items;
    for (auto& p : c.app.listDocs("products", c.shopId)) {
      if (!p.value("isActive", true)) continue;
      auto pub = publisherOf(p);
      if (pub.empty()) continue;
      publishers.emplace(lowered(pub), pub);
      if (!ask.empty() && lowered(pub).find(ask) == std::string::npos) continue;
      std::string pid = textOr(p, "id");
      auto it = sources.find(pid);
      const std::vector<Source>* src = it == sources.end() ? nullptr : &it->second;
      items.push_back({{"productId", pid}, {"name", p.value("name", json())}, {"publisher", pub},
                       {"onHand", signedQty(onHandOf(c, pid))}, {"returnable", bill::qtyText(returnableOf(c, pid, src))},
                       {"supplier", src && !src->empty() ? src->front().bill.value("vendorName", json()) : json()}});
    }
    std::sort(items.begin(), items.end(), [](const json& a, const json& b) {
      return std::make_tuple(lowered(textOr(a, "publisher")), lowered(textOr(a, "name")), textOr(a, "productId")) <
             std::make_tuple(lowered(textOr(b, "publisher")), lowered(textOr(b, "name")), textOr(b, "productId"));
    });
    json names = json::array();
    for (auto& [key, name] : publishers) names.push_back(name);
    return json{{"publishers", names}, {"items", items}};
  }, {true, "purchases.read"});

  app.route("POST", "/stationery/publisher-returns", [](Ctx& c) {
    needBookWriter(c);
    const json asked = c.body.value("items", json());
    if (!asked.is_array() || asked.empty() || asked.size() > MAX_RETURN_ITEMS)
      throw ApiFail{400, "Send 1 to 200 books going back", "FIELD_VALUE", {{"field", "items"}}};
    auto sources = sourcesByItem(c);
    json out = json::array();
    for (size_t i = 0; i < asked.size(); ++i) {
      const json& a = asked[i];
      std::string field = "items[" + std::to_string(i) + "]";
      auto pid = a.is_object() ? trimmed(textOr(a, "productId")) : "";
      auto qty = a.is_object() ? bill::parseQtyMillis(trimmed(textOr(a, "quantity"))) : std::nullopt;
      if (pid.empty()) throw ApiFail{400, "Name each book going back", "FIELD_REQUIRED", {{"field", field + ".productId"}}};
      if (!qty || *qty <= 0)
        throw ApiFail{400, "The quantity going back is above 0, with up to 3 decimals", "FIELD_VALUE", {{"field", field + ".quantity"}}};
      json row = {{"productId", pid}, {"returned", "0"}, {"error", nullptr}};
      auto item = c.app.shopDocRef("products", c.shopId, pid);
      if (!item) {
        row["error"] = "That item is not in the shop.";
        out.push_back(row);
        continue;
      }
      auto it = sources.find(pid);
      const std::vector<Source>* src = it == sources.end() ? nullptr : &it->second;
      int64_t can = returnableOf(c, pid, src);
      if (*qty > can) {
        row["error"] = "Only " + bill::qtyText(can) + " of " + textOr(*item, "name") + " can go back.";
        out.push_back(row);
        continue;
      }
      std::vector<json> drafts;
      try {
        drafts = draftsFor(c, *src, *qty);
      } catch (const ApiFail& f) {
        row["error"] = f.message;  // e.g. a serial-kept book: its pieces are named on the debit note screen
        out.push_back(row);
        continue;
      }
      for (auto& n : drafts) keepSupplierDebitNote(c, std::move(n));
      sources = sourcesByItem(c);  // the same book named twice sees what this row took
      row["returned"] = bill::qtyText(*qty);
      out.push_back(row);
    }
    return json{{"items", out}};
  }, {true, "purchases.write"});
}

}  // namespace dc
