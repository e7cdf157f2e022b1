// The release record, the document preview with its UPI box, and the QR helper.
#include <qrencode.h>

#include <memory>
#include <sstream>

#include "billing.h"
#include "server.h"

namespace dc {

// The shop's licence numbers for the slip, as the interface's offline receipt lists them. Licence
// lines only: the GSTIN is printed from the seller block.
static json licenceLines(const json& biz) {
  // The order here is the order on the slip. Each pair is the field on the business record and the
  // label printed before its value.
  static const std::pair<const char*, const char*> fields[] = {
      {"fssaiNo", "FSSAI Lic. No."}, {"drugLicenceNo", "Drug Lic. No."}, {"fertiliserLicenceNo", "Fertiliser Lic. No."},
      {"pesticideLicenceNo", "Pesticide Lic. No."}, {"seedLicenceNo", "Seed Lic. No."}, {"bisLicenceNo", "BIS Lic. No."},
      {"apmcLicenceNo", "APMC Lic. No."}, {"contractorLicenceNo", "Contractor Lic. No."}, {"garageLicenceNo", "Garage Lic. No."},
      {"dealerLicenceNo", "Trade Certificate No."}, {"udyamNumber", "Udyam Reg. No."}};
  json out = json::array();
  for (auto& [field, label] : fields) {
    auto v = biz.value(field, json());
    // Numbers that are missing, not text, or only spaces and tabs are skipped, so no label is
    // printed without a value. A kept value goes out as stored, untrimmed, in a [label, value]
    // pair.
    if (v.is_string() && v.get<std::string>().find_first_not_of(" \t") != std::string::npos) out.push_back(json::array({label, v}));
  }
  return out;
}

// Encodes the text and turns the dark modules into one SVG path on a grid where a module is 1 by
// 1. Version 0 lets the library pick the smallest symbol that fits at level M. If encoding fails,
// for instance because the text is too long, the result comes back unfilled.
QrPath qrPath(const std::string& text) {
  // The library allocates the symbol, and the deleter releases it on every way out of the
  // function.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
  QrPath out;
  if (!qr) return out;
  int w = qr->width;
  out.size = w;
  std::ostringstream p;
  for (int y = 0; y < w; ++y) {
    int x = 0;
    while (x < w) {
      // Only the lowest bit of a module byte says dark or light. The other bits carry the
      // library's own marks, so testing the whole byte would draw light modules too.
      if (!(qr->data[y * w + x] & 1)) { ++x; continue; }
      int run = 1;
      while (x + run < w && (qr->data[y * w + x + run] & 1)) ++run;
      // Neighbouring dark modules in a row become one rectangle, which keeps the path short. The
      // top left corner has seven in a row and gives "M0 0h7v1h-7z".
      p << "M" << x << " " << y << "h" << run << "v1h-" << run << "z";
      x += run;
    }
  }
  out.path = p.str();
  return out;
}

// Data URLs need the standard alphabet and padding, so the two URL-safe characters are swapped
// back and the text is filled to a multiple of four. One input byte gives two characters and two
// "=" signs.
static std::string base64(const std::string& in) {
  auto s = base64url(in);
  for (auto& c : s) { if (c == '-') c = '+'; else if (c == '_') c = '/'; }
  while (s.size() % 4) s.push_back('=');
  return s;
}

std::string qrSvgDataUrl(const std::string& text) {
  auto q = qrPath(text);
  std::ostringstream svg;
  // The view starts at -4 and is 8 wider than the code, leaving the four-module light margin that
  // scanners need. A code of size 21 gets a 29 by 29 box, painted white first so it also reads on
  // a dark page.
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-4 -4 " << q.size + 8 << " " << q.size + 8
      << "\" shape-rendering=\"crispEdges\"><rect x=\"-4\" y=\"-4\" width=\"" << q.size + 8 << "\" height=\"" << q.size + 8
      << "\" fill=\"#fff\"/><path d=\"" << q.path << "\" fill=\"#000\"/></svg>";
  return "data:image/svg+xml;base64," + base64(svg.str());
}

namespace {

// Splits a version into numbers so that 1.10.0 ranks above 1.9.0, which comparing text would get
// wrong. Short versions are filled with zeros, so "1.2" equals "1.2.0", and an empty text gives
// 0.0.0.
std::vector<int> versionParts(const std::string& v) {
  std::vector<int> out;
  std::stringstream ss(v);
  std::string part;
  while (std::getline(ss, part, '.')) {
    int n = 0;
    // Reading stops at the first character that is not a digit, so "0-rc1" counts as 0 and a part
    // without leading digits is 0.
    for (char c : part) { if (c < '0' || c > '9') break; n = n * 10 + (c - '0'); }
    out.push_back(n);
  }
  while (out.size() < 3) out.push_back(0);
  return out;
}

// Percent-encodes byte by byte, so a space becomes %20 and a UTF-8 letter becomes several escapes.
// "@" is kept as it is, which leaves a UPI ID readable in the link. The bytes are taken as
// unsigned because they index the hex table.
std::string urlEncode(const std::string& s) {
  static const char* H = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '@') out.push_back(static_cast<char>(c));
    else { out.push_back('%'); out.push_back(H[c >> 4]); out.push_back(H[c & 15]); }
  }
  return out;
}

// Releases of one platform, newest first; a release that names no platform counts as desktop. The
// sort is stable, so releases with equal versions keep their recorded order.
json releasesFor(App& app, const std::string& platform) {
  json out = json::array();
  for (auto& r : app.releases)
    if (r.value("platform", "desktop") == platform) out.push_back(r);
  std::stable_sort(out.begin(), out.end(), [](const json& a, const json& b) {
    return versionParts(a.value("version", "0")) > versionParts(b.value("version", "0"));
  });
  return out;
}

}  // namespace

void registerMisc(App& app) {
  RouteOpts open{false, ""};
  app.route("GET", "/health", [](Ctx&) { return json{{"status", "ok"}}; }, open);

  // The stand-in knows no multi-rate HSN rules and has no messaging channels set up; its e-invoice
  // desk and its GST portal filing work in sample mode.
  app.route("GET", "/integrations", [](Ctx&) { return json{{"items", json::array()}}; });
  app.route("GET", "/integrations/channels", [](Ctx&) {
    json off = json::object();
    for (auto k : {"gstin", "sms", "whatsapp", "collect", "planpay", "girvi"}) off[k] = false;
    off["einvoice"] = true;
    off["gstfiling"] = true;
    return json{{"registration", off}};
  });

  // Compares the caller's version with the platform's releases. A caller on 1.0.0, with 1.0.0,
  // 1.1.0 and 1.2.0 released, gets 1.2.0 as latest and both newer ones in changesSinceYours.
  app.route("GET", "/app-releases/latest", [](Ctx& c) {
    auto platform = c.query("platform");
    if (platform.empty()) throw ApiFail{400, "platform is required", "QUERY_VALUE", {{"field", "platform"}}};
    // Without a version the caller is taken to be at 0.0.0, so every release above that is listed
    // as new.
    auto mine = versionParts(c.query("version", "0.0.0"));
    auto all = releasesFor(c.app, platform);
    json newer = json::array();
    for (auto& r : all)
      if (versionParts(r.value("version", "0")) > mine)
        newer.push_back({{"version", r["version"]}, {"name", r.value("name", "")}, {"notes", r.value("notes", json::array())},
                         {"important", r.value("important", false)}});
    // The list is sorted newest first, so its first entry is the latest. It is sent even when the
    // caller is up to date, and is null only when the platform has no releases.
    json latest = all.empty() ? json(nullptr)
                              : json{{"version", all[0]["version"]}, {"name", all[0].value("name", "")},
                                     {"releasedAt", all[0].value("releasedAt", "")}, {"notes", all[0].value("notes", json::array())},
                                     {"downloadUrl", all[0].value("downloadUrl", "")}};
    return json{{"updateAvailable", !newer.empty()}, {"latest", latest}, {"changesSinceYours", newer}};
  }, open);

  // The platform's whole list, whatever version the caller runs. A platform nobody has released
  // for gives an empty list, not an error.
  app.route("GET", "/app-releases/history", [](Ctx& c) {
    auto platform = c.query("platform");
    if (platform.empty()) throw ApiFail{400, "platform is required", "QUERY_VALUE", {{"field", "platform"}}};
    json out = json::array();
    for (auto& r : releasesFor(c.app, platform))
      out.push_back({{"version", r["version"]}, {"name", r.value("name", "")}, {"releasedAt", r.value("releasedAt", "")},
                     {"notes", r.value("notes", json::array())}, {"important", r.value("important", false)}});
    return json{{"releases", out}};
  }, open);

  // The first path part is the document type and the second the invoice's id. The answer has two
  // halves: the document with the invoice's figures, and the slip with its title, licence lines
  // and payment box.
  app.route("GET", "/billing-deliveries/documents/{id}/{id}/preview", [](Ctx& c) {
    if (c.params[0] != "INVOICE") throw ApiFail{404, "Only invoices can be previewed here", "NOT_FOUND", {{"documentType", c.params[0]}}};
    // Checked before the invoice is looked up, so a wrong format answers 400 whatever the id is.
    auto fmt = c.query("printFormat", "A4");
    if (fmt != "A4" && fmt != "A5" && fmt != "THERMAL_80" && fmt != "THERMAL_58")
      throw ApiFail{400, "printFormat must be A4, A5, THERMAL_80 or THERMAL_58", "QUERY_VALUE", {{"field", "printFormat"}}};
    auto inv = invoiceOr404(c, c.params[1]);
    auto biz = *c.app.getDoc("businesses", c.shopId);
    // Decides both the slip's title and whether GST is shown. Any other document type is titled a
    // bill of supply.
    bool tax = inv.value("documentType", "") == "TAX_INVOICE";
    // Each line is rebuilt with the same set of keys: what the invoice line lacks becomes null, 0
    // or another fixed default, so a reader need not test for missing keys.
    json lines = json::array();
    for (auto& l : inv["lines"])
      lines.push_back({{"sourceName", l.value("sourceName", "")}, {"description", l.value("description", json())},
                       {"quantity", l.value("quantity", "1")}, {"freeQuantity", l.value("freeQuantity", json())},
                       {"unit", l.value("unit", json())}, {"isCharge", l.value("isCharge", false)}, {"isLiquor", false},
                       {"hsnCode", l.value("hsnCode", json())}, {"sacCode", l.value("sacCode", json())},
                       {"gstRateBps", l.value("gstRateBps", 0)}, {"unitPricePaise", l.value("unitPricePaise", 0)},
                       {"inclusivePricePaise", l.value("inclusivePricePaise", json())}, {"taxPaise", l.value("taxPaise", 0)},
                       {"cessPaise", l.value("cessPaise", 0)}, {"lineTotalPaise", l.value("lineTotalPaise", 0)},
                       {"mrpPaise", l.value("mrpPaise", json())}, {"customFields", json::array()}});
    // Gathers what was paid towards this invoice from all the shop's payments, leaving out
    // cancelled ones. The amount is the allocation's, not the payment's: of Rs 1,000 split 600 and
    // 400 over two bills, this bill shows only its own share.
    json paidBy = json::array();
    bool cash = false;
    for (auto& p : c.app.listDocs("payments", c.shopId)) {
      if (p.value("status", "") == "CANCELLED") continue;
      for (auto& a : p.value("allocations", json::array()))
        if (a.value("invoiceId", "") == inv["id"]) {
          paidBy.push_back({{"source", p["source"]}, {"amountPaise", a["amountPaise"]}});
          // One cash allocation is enough to set this, even when the rest was paid another way.
          if (p["source"] == "CASH") cash = true;
        }
    }
    // Amounts are copied from the invoice and not worked out again, so the preview agrees with
    // what was saved. billedAt falls back to createdAt when the invoice has no issuedAt.
    json doc = {{"sellerSnapshot", inv["sellerSnapshot"]}, {"buyerSnapshot", inv["buyerSnapshot"]}, {"documentType", inv["documentType"]},
                {"documentNumber", inv["invoiceNumber"]}, {"documentDate", inv["invoiceDate"]}, {"billedAt", inv.value("issuedAt", inv["createdAt"])},
                {"status", inv["status"]}, {"partyCustomFields", json::array()}, {"lines", lines},
                {"discountPaise", inv["discountPaise"]}, {"billDiscountPaise", inv.value("billDiscountAppliedPaise", 0)},
                {"taxableAmountPaise", inv["taxableAmountPaise"]}, {"cgstPaise", inv["cgstPaise"]}, {"sgstPaise", inv["sgstPaise"]},
                {"utgstPaise", inv["utgstPaise"]}, {"igstPaise", inv["igstPaise"]}, {"cessPaise", inv["cessPaise"]},
                {"landDeductionPaise", inv.value("landDeductionPaise", 0)}, {"landLabel", inv.value("landLabel", json())}, {"pureAgentPaise", inv.value("pureAgentPaise", 0)},
                {"reverseCharge", inv.value("reverseCharge", false)}, {"roundOffPaise", inv["roundOffPaise"]},
                {"totalPaise", inv["totalPaise"]}, {"paidBy", paidBy}, {"terms", inv.value("terms", json())}, {"paidInCash", cash}};
    for (auto f : {"poNumber", "deliveryDate", "dispatchNumber", "vehicleNumber", "transporterName", "ewayBillNumber"})
      doc[f] = inv.value(f, json());
    // The default is a 64-bit zero because value() returns the default's type, and a plain 0 would
    // cut large paise amounts down to int.
    int64_t due = inv.value("balanceDuePaise", int64_t(0));
    // The balance is built with explicit arrays, since plain braces around a text and a value
    // would turn the pair into an object.
    json slip = {{"title", std::string(inv["status"] == "DRAFT" ? "DRAFT " : "") + (tax ? "TAX INVOICE" : "BILL OF SUPPLY")},
                 {"showGst", tax}, {"numberLabel", "Invoice No"}, {"payLink", nullptr}, {"poweredBy", "Quorvel"},
                 {"registrations", licenceLines(biz)},
                 {"balance", json::array({json::array({"Balance due", due})})}};
    auto upi = biz.value("upiId", json());
    if (!upi.is_string() || upi.get<std::string>().empty()) {
      slip["upiBox"] = "none";
      slip["upiUri"] = nullptr;
      slip["upiId"] = nullptr;
    } else {
      std::string id = upi;
      std::string name = biz.value("tradeName", biz.value("legalName", ""));
      // Paise to rupees with two decimals, in whole numbers only. The added zero matters below ten
      // paise: 123405 becomes "1234.05", not "1234.5".
      std::string amount = std::to_string(due / 100) + "." + (due % 100 < 10 ? "0" : "") + std::to_string(due % 100);
      std::string uri = "upi://pay?pa=" + urlEncode(id) + "&pn=" + urlEncode(name) + "&am=" + amount + "&cu=INR";
      // The bill number goes into the payment note only when it is text, because reading any other
      // type as a string would throw.
      if (inv["invoiceNumber"].is_string()) uri += "&tn=" + urlEncode("Bill " + inv["invoiceNumber"].get<std::string>());
      slip["upiId"] = id;
      // With nothing due there is no link and no code, so a settled bill cannot be scanned and
      // paid again. The UPI ID is still sent.
      if (due <= 0) {
        slip["upiUri"] = nullptr;
        slip["upiBox"] = {{"qr", nullptr}, {"lines", json::array({"Paid"})}};
      } else {
        // The code is drawn from the very link sent as upiUri, so scanning and tapping ask for the
        // same amount.
        auto q = qrPath(uri);
        slip["upiUri"] = uri;
        slip["upiBox"] = {{"qr", {{"size", q.size}, {"path", q.path}}},
                          {"lines", json::array({"Scan to pay Rs. " + bill::rupeesText(due), "UPI ID: " + id})}};
      }
    }
    return json{{"document", doc}, {"slip", slip}};
  }, {true, "billing.read"});
}

}  // namespace dc
