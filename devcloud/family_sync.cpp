// Sync changes by cursor, device registration with its offline number line, numbering series.
#include "billing.h"
#include "server.h"

namespace dc {

namespace {

// Clients copy a shop's records from here and number invoices while offline. Changes are paged by
// a cursor of update time and id, which the client sends back until hasMore is false. Registering
// a device gives it a series of its own, and offlineLineOf tells it the next number from the same
// stored sequences that the numbering routes show and move. Formats come from numberingOf, which
// lays the shop's saved settings over defaults. A sequence records the last number used, so the
// next one is that plus one throughout.
struct Stream { const char* name; const char* kind; const char* box; };
// Joins the name a client sees, the stored kind and the permission needed to read it. The kinds
// must match the IN list of the query in /sync/changes: one missing there would give an empty
// stream, and one missing here would be read and dropped.
const Stream STREAMS[] = {{"contacts", "contacts", "contacts.read"}, {"products", "products", "catalog.read"},
                          {"invoices", "invoices", "billing.read"}, {"payments", "payments", "payments.read"},
                          {"itemCategories", "itemCategories", "catalog.read"}, {"customFields", "customFields", "catalog.read"},
                          {"restaurantAreas", "restaurantAreas", "pos.read"}, {"restaurantTables", "restaurantTables", "pos.read"},
                          {"restaurantStations", "restaurantStations", "pos.read"}, {"restaurantOrders", "restaurantOrders", "pos.read"}};
const int PAGE = 200;

// Any platform other than MOB and POS gets D; registration has already refused unknown ones.
char platformLetter(const std::string& p) { return p == "MOB" ? 'M' : p == "POS" ? 'P' : 'D'; }

}  // namespace

// A series with no row yet gives 0, so its first number is 1.
int64_t lastSequence(App& app, const std::string& shop, const std::string& series, const std::string& fy) {
  return app.db().oneInt("SELECT last FROM seqs WHERE shop=? AND series=? AND fy=?", {shop, series, fy}).value_or(0);
}

// The stored number can only rise: setting 5 where 9 is held leaves 9, so a late or repeated call
// cannot bring used numbers back.
void setLastSequence(App& app, const std::string& shop, const std::string& series, const std::string& fy, int64_t n) {
  app.db().run("INSERT INTO seqs(shop,series,fy,last) VALUES(?,?,?,?) ON CONFLICT(shop,series,fy) DO UPDATE SET "
               "last=MAX(last, excluded.last)", {shop, series, fy, n});
}

// The shop is part of the hash, so one device registered in two shops has two separate records.
// Lookups must go through this function, as the device's own id is not the record's key.
std::string deviceDocId(const std::string& shop, const std::string& deviceId) {
  return "dv_" + hex(sha256(shop + "\n" + deviceId)).substr(0, 24);
}

// Saved settings replace the defaults key by key, so the three default keys are present even for a
// shop that has saved nothing.
json numberingOf(App& app, const std::string& shop) {
  json n = {{"invoiceSeries", "INV"}, {"invoiceFormat", DEFAULT_INVOICE_FORMAT}, {"offlineFormat", "{SERIES}/{FYSHORT}/{N:3}"}};
  if (auto d = app.docRef("numbering", shop)) n.update(*d);
  return n;
}

// 2024-25 gives 2025-26, and the remainder keeps two digits at the century: 2098-99 gives 2099-00.
// The text must begin with the year's digits, or stoi throws.
std::string nextFiscalYear(const std::string& fy) {
  int start = std::stoi(fy.substr(0, 4)) + 1;
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02d", start, (start + 1) % 100);
  return out;
}

// A format saved for that one year comes before the shop's general format.
std::string invoiceFormatFor(const json& numbering, const std::string& fy) {
  if (numbering.contains("yearFormats") && numbering["yearFormats"].contains(fy)) return numbering["yearFormats"][fy];
  return numbering["invoiceFormat"];
}

// Reading the line reserves nothing: until the stored sequence moves, asking again gives the same
// next number.
json offlineLineOf(App& app, const std::string& shop, const json& device) {
  auto fy = bill::fiscalYearOf(app.todayIst());
  std::string series = device["series"];
  return json{{"series", series}, {"numberFormat", numberingOf(app, shop)["offlineFormat"]}, {"fiscalYear", fy},
              {"nextNumber", lastSequence(app, shop, series, fy) + 1}};
}

void registerSync(App& app) {
  app.route("GET", "/sync/changes", [](Ctx& c) {
    // Without a cursor the scan starts at 1970, which makes the first sync a full copy.
    std::string since = c.query("since", "1970-01-01T00:00:00.000Z"), sinceId = c.query("sinceId");
    // The length is tested first, so that reading the fifth character stays within the text.
    if (since.size() < 10 || since.size() > 40 || since[4] != '-')
      throw ApiFail{400, "since must be an ISO timestamp", "QUERY_VALUE", {{"field", "since"}}};
    json streams = json::array();
    std::map<std::string, std::string> kindToStream;
    for (auto& s : STREAMS)
      if (c.hasBox(s.box)) { streams.push_back(s.name); kindToStream[s.kind] = s.name; }
    json changes = json::object();
    // Each permitted stream appears in the answer, as an empty array when nothing changed.
    for (auto& [k, name] : kindToStream) changes[name] = json::array();
    // The id breaks ties between records updated at the same moment. If a page ends at id "a", the
    // next one takes "b" of that same time; comparing time alone would skip it. The sort order
    // must stay the same pair.
    auto st = c.app.db().prepare(
        "SELECT kind, id, updated_at, body FROM docs WHERE shop=? AND kind IN ('contacts','products','invoices','payments','itemCategories','customFields',"
        "'restaurantAreas','restaurantTables','restaurantStations','restaurantOrders') "
        "AND (updated_at > ? OR (updated_at = ? AND id > ?)) ORDER BY updated_at, id LIMIT ?");
    // One row more than a page is asked for, 201 in all, to learn whether anything follows.
    st.bindAll({c.shopId, since, since, sinceId, int64_t(PAGE + 1)});
    int n = 0;
    bool more = false;
    std::string lastAt = since, lastId = sinceId;
    while (st.step()) {
      // The extra row only sets the flag. Leaving before the cursor moves means it comes first on
      // the next page.
      if (n == PAGE) { more = true; break; }
      ++n;
      // The cursor also moves past records the caller may not read. A page can thus hold few
      // changes or none while hasMore is true, and the client must go on by the flag, not by the
      // number of records.
      lastAt = st.text(2);
      lastId = st.text(1);
      auto it = kindToStream.find(st.text(0));
      if (it != kindToStream.end()) {
        auto row = json::parse(st.text(3));
        row.erase("draft");  // the stored draft an invoice was priced from stays on the server
        changes[it->second].push_back(std::move(row));
      }
    }
    // Depends only on the permitted streams, so the key changes when the caller's permissions add
    // or remove one.
    std::string key = hex(sha256(dumpJson(streams) + "ALL")).substr(0, 12);
    return json{{"changes", changes},
                {"nextCursor", {{"since", lastAt}, {"sinceId", lastId.empty() ? json(nullptr) : json(lastId)}}},
                {"hasMore", more},
                {"scope", {{"key", key}, {"streams", streams}, {"recordScope", "ALL"}}}};
  });

  // Registering again updates the same record: the series and platform stay as first given, the
  // label changes only if sent, and a signed-out device becomes active.
  app.route("POST", "/devices/register", [](Ctx& c) {
    if (c.shopId.empty()) throw ApiFail{403, "Open a shop first.", "NO_SHOP"};
    auto deviceId = needString(c.body, "deviceId", 100);
    auto platform = optString(c.body, "platform", 10).value_or("DESK");
    if (platform != "DESK" && platform != "MOB" && platform != "POS")
      throw ApiFail{400, "platform must be DESK, MOB or POS", "FIELD_VALUE", {{"field", "platform"}}};
    if (auto a = optString(c.body, "app", 40); a && *a != "counter" && *a != "books" && *a != "mobile")
      throw ApiFail{400, "Unknown app", "FIELD_VALUE", {{"field", "app"}}};
    auto label = optString(c.body, "label", 80);
    auto id = deviceDocId(c.shopId, deviceId);
    auto d = c.app.getDoc("devices", id);
    if (!d) {
      int64_t ordinal = 1;
      for (auto& other : c.app.listDocs("devices", c.shopId))
        if (other.value("platform", "") == platform) ++ordinal;
      // With the default series INV, the first DESK device gets INVD1.
      std::string series = numberingOf(c.app, c.shopId)["invoiceSeries"].get<std::string>() + platformLetter(platform) + std::to_string(ordinal);
      d = json{{"id", id}, {"deviceId", deviceId}, {"platform", platform}, {"series", series}, {"storeId", nullptr},
               {"label", label ? json(trimmed(*label)) : json("Counter PC")}, {"userId", c.userId}};
    } else if (label) {
      (*d)["label"] = trimmed(*label);
    }
    (*d)["status"] = "active";
    (*d)["lastSeenAt"] = c.app.nowIso();
    c.app.putDoc("devices", c.shopId, *d);
    // The offline line is added to a copy after saving, so the stored record never holds a next
    // number that would go stale.
    json out = *d;
    out["offlineLine"] = offlineLineOf(c.app, c.shopId, *d);
    return out;
  });

  // An unregistered device is answered with "unknown" rather than an error.
  app.route("GET", "/devices/status/{id}", [](Ctx& c) {
    auto d = c.app.getShopDoc("devices", c.shopId, deviceDocId(c.shopId, c.params[0]));
    return json{{"status", d ? (*d)["status"] : json("unknown")}};
  });

  app.route("GET", "/devices/{id}/offline-line", [](Ctx& c) {
    auto d = c.app.getShopDoc("devices", c.shopId, deviceDocId(c.shopId, c.params[0]));
    // A signed-out device is refused like an unknown one, so it gets no further offline numbers
    // until it registers again.
    if (!d || (*d)["status"] != "active") throw ApiFail{404, "This computer is not registered with the shop", "DEVICE_UNKNOWN"};
    return offlineLineOf(c.app, c.shopId, *d);
  });

  app.route("GET", "/devices", [](Ctx& c) {
    json out = json::array();
    for (auto& d : c.app.listDocs("devices", c.shopId)) {
      // Compares the device's own id with the one on the request, not the hashed record id.
      d["isThisInstall"] = d["deviceId"] == json(c.deviceId);
      out.push_back(d);
    }
    return json{{"devices", out}};
  }, {true, "pos.read"});

  // Keeps the record and its series, unlike DELETE, after which the status route says "unknown".
  app.route("POST", "/devices/{id}/sign-out", [](Ctx& c) {
    c.needRole({"owner", "admin"});
    auto d = c.app.getShopDoc("devices", c.shopId, deviceDocId(c.shopId, c.params[0]));
    if (!d) throw ApiFail{404, "No such device", "NOT_FOUND"};
    (*d)["status"] = "signedOut";
    c.app.putDoc("devices", c.shopId, *d);
    return *d;
  }, {true, "pos.read"});

  app.route("DELETE", "/devices/{id}", [](Ctx& c) {
    c.needRole({"owner", "admin"});
    auto id = deviceDocId(c.shopId, c.params[0]);
    if (!c.app.getShopDoc("devices", c.shopId, id)) throw ApiFail{404, "No such device", "NOT_FOUND"};
    c.app.deleteDoc("devices", c.shopId, id);
    return json(nullptr);
  }, {true, "pos.read"});

  app.route("POST", "/devices/unsent-discarded", [](Ctx& c) {
    json rec = c.body;
    // These three are set after the body is copied, so values of the same name sent by the client
    // are replaced.
    rec["id"] = newId("ud_");
    rec["userId"] = c.userId;
    rec["deviceId"] = c.deviceId;
    c.app.putDoc("discards", c.shopId, rec);
    return json{{"id", rec["id"]}};
  });

  app.route("GET", "/numbering-series", [](Ctx& c) {
    auto n = numberingOf(c.app, c.shopId);
    auto fy = bill::fiscalYearOf(c.app.todayIst());
    auto nextFy = nextFiscalYear(fy);
    std::string inv = n["invoiceSeries"];
    // Each entry carries the older names (name, format) beside the ones the format editor reads.
    auto entry = [&](const json& id, const std::string& name, const std::string& format) {
      // The number shown and the lock both come from this year's sequence: a last number of 41
      // gives 42 as next and locks the series, while 0 leaves it open.
      int64_t last = lastSequence(c.app, c.shopId, name, fy);
      return json{{"id", id}, {"name", name}, {"series", name}, {"documentType", "invoice"}, {"format", format}, {"numberFormat", format},
                  {"fiscalYear", fy}, {"nextNumber", last + 1}, {"highWaterMark", last}, {"locked", last > 0},
                  {"next", bill::renderNumber(format, fy, last + 1, name)}};
    };
    json first = entry("INVOICE", inv, invoiceFormatFor(n, fy));
    first["defaultFormat"] = DEFAULT_INVOICE_FORMAT;
    // Next year has its own sequence and may have its own format, so both are looked up under that
    // year.
    first["nextYear"] = {{"fiscalYear", nextFy}, {"nextNumber", lastSequence(c.app, c.shopId, inv, nextFy) + 1},
                         {"numberFormat", invoiceFormatFor(n, nextFy)}};
    json series = json::array({first});
    // Device series use the shop's offline format, not the invoice format.
    for (auto& d : c.app.listDocs("devices", c.shopId)) series.push_back(entry(d["id"], d["series"], n["offlineFormat"]));
    return json{{"series", series}, {"invoiceNext", first}, {"maxFormatLength", 16}};
  }, {true, "billing.read"});

  // Changes gather in n and are saved at the end. Each check throws before the first write, so a
  // refused request leaves both the formats and the sequence as they were.
  app.route("PUT", "/numbering-series", [](Ctx& c) {
    c.needRole({"owner", "admin"});
    auto n = numberingOf(c.app, c.shopId);
    auto fy = bill::fiscalYearOf(c.app.todayIst());
    // The format editor's shape: one series and year, with only what changed.
    std::string year = optString(c.body, "fiscalYear", 20).value_or(fy);
    if (year != fy && year != nextFiscalYear(fy) && c.body.contains("numberFormat"))
      throw ApiFail{422, "A format can be set for " + fy + " or " + nextFiscalYear(fy) + " only.", "FIELD_VALUE", {{"field", "fiscalYear"}}};
    // Only the shop's main invoice series can be named here; a device series gives 404.
    if (auto s = optString(c.body, "series", 40); s && *s != n["invoiceSeries"].get<std::string>())
      throw ApiFail{404, "There is no series " + *s + ".", "NOT_FOUND", {{"field", "series"}}};
    for (auto f : {"invoiceFormat", "offlineFormat", "numberFormat"}) {
      if (auto v = optString(c.body, f, 60)) {
        // Tried with a long sequence number and, for device lines, a long device series.
        std::string series = n["invoiceSeries"].get<std::string>() + (std::string(f) == "offlineFormat" ? "D9" : "");
        auto sample = bill::renderNumber(*v, fy, 9999, series);
        if (!bill::numberCharsOk(sample))
          throw ApiFail{400, "This format gives numbers like " + sample + ", which GST does not allow (16 characters at most: letters, numbers, - and /).",
                        "NUMBER_FORMAT", {{"field", f}, {"sample", sample}}};
        // The editor's numberFormat goes to the general format for the current year and to a
        // separate entry for the next, so that setting up next year leaves this year's numbers
        // alone. It is handled last and wins if invoiceFormat is sent as well.
        if (std::string(f) != "numberFormat") n[f] = *v;
        else if (year == fy) n["invoiceFormat"] = *v;
        else n["yearFormats"][year] = *v;
      }
    }
    // Where the invoice numbers of a year go on: only above the highest number issued in it.
    if (auto next = optInt(c.body, "nextNumber")) {
      std::string series = n["invoiceSeries"];
      int64_t last = lastSequence(c.app, c.shopId, series, year);
      // With 41 as the highest number issued, 42 is the lowest accepted, which keeps an issued
      // number from being given twice.
      if (*next <= last || *next > 1000000000)
        throw ApiFail{422, "The next number must be above " + std::to_string(last) + ", the highest number issued in " + year + ".",
                      "NEXT_NUMBER_USED", {{"field", "nextNumber"}, {"highWaterMark", last}}};
      // The sequence holds the last number used, so a next number of 100 is stored as 99.
      setLastSequence(c.app, c.shopId, series, year, *next - 1);
    }
    // The shop's id is the record's key, which is how numberingOf finds it. The defaults merged
    // into n are saved along with the changes.
    n["id"] = c.shopId;
    c.app.putDoc("numbering", c.shopId, n);
    return n;
  }, {true, "billing.read"});
}

}  // namespace dc
