// Document delivery: fixed rendered pages, a small PDF and picture of a bill, share links and
// their withdrawal, e-mail sending records, and one PDF of many bills. The pages are plain
// drawings of the bill's title, number and total: enough for every road of the interface.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "billing.h"
#include "server.h"

namespace dc {

// A PDF file of numbered objects, object 1 being the catalog, with its cross-reference table.
std::string pdfFromObjects(const std::vector<std::string>& objects) {
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (auto off : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

namespace {

const std::array<const char*, 4> kFormats = {"A4", "A5", "THERMAL_80", "THERMAL_58"};
const std::array<const char*, 3> kCopies = {"ORIGINAL", "DUPLICATE", "TRIPLICATE"};
constexpr int kBulkMax = 200;

std::string formatOf(Ctx& c) {
  auto fmt = c.query("printFormat", "A4");
  for (auto f : kFormats)
    if (fmt == f) return fmt;
  throw ApiFail{400, "printFormat must be A4, A5, THERMAL_80 or THERMAL_58", "QUERY_VALUE", {{"field", "printFormat"}}};
}

std::vector<std::string> copiesOf(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string part;
  while (std::getline(ss, part, ',')) {
    bool known = false;
    for (auto k : kCopies) known = known || part == k;
    if (!known) throw ApiFail{400, "copies must be ORIGINAL, DUPLICATE or TRIPLICATE", "QUERY_VALUE", {{"field", "copies"}}};
    out.push_back(part);
  }
  return out;
}

json invoiceOf(Ctx& c, const std::string& type, const std::string& id) {
  if (type != "INVOICE") throw ApiFail{404, "Only invoices are rendered here", "NOT_FOUND", {{"documentType", type}}};
  return invoiceOr404(c, id);
}

// Page size in pixels: sheets at 300 dpi, rolls at the asked width with a fixed length.
std::pair<int, int> pageSize(const std::string& fmt, int width) {
  if (fmt == "A4") return {width > 0 ? width : 2480, (width > 0 ? width : 2480) * 297 / 210};
  if (fmt == "A5") return {width > 0 ? width : 1748, (width > 0 ? width : 1748) * 210 / 148};
  int w = width > 0 ? width : (fmt == "THERMAL_80" ? 1152 : 768);
  return {w, w * 3 / 2};
}

std::string base64(const std::string& in) {
  auto s = base64url(in);
  for (auto& ch : s) { if (ch == '-') ch = '+'; else if (ch == '_') ch = '/'; }
  while (s.size() % 4) s.push_back('=');
  return s;
}

std::string titleOf(const json& inv) {
  return inv.value("documentType", "") == "TAX_INVOICE" ? "TAX INVOICE" : "BILL OF SUPPLY";
}

std::string numberOf(const json& inv) {
  return inv["invoiceNumber"].is_string() ? inv["invoiceNumber"].get<std::string>() : std::string("DRAFT");
}

// What a drawn page or PDF page shows: the shop, the title, the number and the total.
struct Sheet {
  std::string shop, title, number;
  int64_t totalPaise = 0;
};

Sheet sheetOf(const json& inv) {
  return {inv.value("sellerSnapshot", json::object()).value("tradeName", std::string("Shop")), titleOf(inv), numberOf(inv),
          inv.value("totalPaise", int64_t(0))};
}

std::string pageSvg(const Sheet& d, int w, int h, const std::string& copy, int page, int pages) {
  std::ostringstream s;
  int fs = w / 24;
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h << "\" viewBox=\"0 0 " << w << " " << h
    << "\"><rect width=\"100%\" height=\"100%\" fill=\"#fff\"/><g font-family=\"monospace\" fill=\"#000\" font-size=\"" << fs << "\">"
    << "<text x=\"" << w / 2 << "\" y=\"" << fs * 2 << "\" text-anchor=\"middle\">" << markupEscape(d.shop) << "</text>"
    << "<text x=\"" << w / 2 << "\" y=\"" << fs * 4 << "\" text-anchor=\"middle\">" << markupEscape(d.title) << "</text>"
    << "<text x=\"" << fs << "\" y=\"" << fs * 6 << "\">" << markupEscape(d.number) << "</text>"
    << "<text x=\"" << fs << "\" y=\"" << fs * 8 << "\">TOTAL Rs. " << bill::rupeesText(d.totalPaise) << "</text>";
  if (!copy.empty()) s << "<text x=\"" << w / 2 << "\" y=\"" << fs * 10 << "\" text-anchor=\"middle\">" << copy << "</text>";
  s << "<text x=\"" << w / 2 << "\" y=\"" << h - fs << "\" text-anchor=\"middle\">" << page << " / " << pages << "</text></g></svg>";
  return "data:image/svg+xml;base64," + base64(s.str());
}

// PDF text is ASCII between brackets: other characters become "?", brackets and backslashes are escaped.
std::string pdfText(const std::string& t) {
  std::string out;
  for (unsigned char ch : t) {
    if (ch == '(' || ch == ')' || ch == '\\') out.push_back('\\');
    out.push_back(ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '?');
  }
  return out;
}

// A one-page PDF per sheet with its title, number and total, in the base font.
std::string pdfOf(const std::vector<Sheet>& sheets, int pageW = 595, int pageH = 842) {
  std::vector<std::string> objects;
  std::string kids;
  int n = static_cast<int>(sheets.size());
  // 1 catalog, 2 pages, 3 font, then page and content pairs.
  for (int i = 0; i < n; ++i) kids += std::to_string(4 + i * 2) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < n; ++i) {
    const auto& d = sheets[i];
    std::string text = "BT /F1 18 Tf 72 " + std::to_string(pageH - 72) + " Td (" + pdfText(d.title) + ") Tj 0 -28 Td (" + pdfText(d.number)
                       + ") Tj 0 -28 Td (TOTAL Rs. " + bill::rupeesText(d.totalPaise) + ") Tj ET";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(pageW) + " " + std::to_string(pageH)
                      + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(5 + i * 2) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  }
  return pdfFromObjects(objects);
}

uint32_t crc32(const std::string& data) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

void be32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

void chunk(std::string& png, const char* type, const std::string& data) {
  be32(png, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  be32(png, crc32(body));
}

// A small grey-scale picture with a black frame, stored without compression.
std::string pngPicture(int w, int h) {
  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);
    for (int x = 0; x < w; ++x) raw.push_back((x < 2 || y < 2 || x >= w - 2 || y >= h - 2) ? 0 : static_cast<char>(0xFF));
  }
  std::string z = "\x78\x01";
  size_t pos = 0;
  do {
    size_t len = std::min<size_t>(65535, raw.size() - pos);
    bool last = pos + len == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<char>(len & 0xFF));
    z.push_back(static_cast<char>(len >> 8));
    z.push_back(static_cast<char>(~len & 0xFF));
    z.push_back(static_cast<char>((~len >> 8) & 0xFF));
    z += raw.substr(pos, len);
    pos += len;
  } while (pos < raw.size());
  uint32_t a = 1, b = 0;
  for (unsigned char ch : raw) { a = (a + ch) % 65521; b = (b + a) % 65521; }
  be32(z, (b << 16) | a);
  std::string ihdr;
  be32(ihdr, static_cast<uint32_t>(w));
  be32(ihdr, static_cast<uint32_t>(h));
  ihdr += std::string("\x08\x00\x00\x00\x00", 5);
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  return png;
}

void fileReply(Ctx& c, const std::string& type, std::string body, const std::string& name) {
  c.fileType = type;
  c.fileBody = std::move(body);
  c.headers["Content-Disposition"] = "attachment; filename=\"" + name + "\"";
}

json deliveryOut(const json& d) {
  json out = d;
  out.erase("tenantId");
  return out;
}

// A payment's receipt: the figures as they stood when it was made, kept apart from the payment.
json paymentOf(Ctx& c, const std::string& id) {
  auto p = c.app.getShopDoc("payments", c.shopId, id);
  if (!p) throw ApiFail{404, "No such payment", "NOT_FOUND", {{"id", id}}};
  return *p;
}

json receiptOf(Ctx& c, const std::string& id) {
  auto r = c.app.getShopDoc("paymentReceipts", c.shopId, id);
  if (!r) throw ApiFail{404, "No such receipt", "NOT_FOUND", {{"id", id}}};
  return *r;
}

std::string receiptFileName(const json& r) {
  std::string num = r.value("receiptNumber", r.value("id", std::string()));
  std::string out = "receipt-";
  bool dash = false;
  for (unsigned char ch : num) {
    if (std::isalnum(ch) || ch == '-') { out.push_back(static_cast<char>(std::tolower(ch))); dash = false; }
    else if (!dash) { out.push_back('-'); dash = true; }
  }
  return out + ".pdf";
}

json makeReceipt(Ctx& c, const json& p) {
  json against = json::array();
  for (auto& a : p.value("allocations", json::array())) {
    auto inv = c.app.getShopDoc("invoices", c.shopId, a.value("invoiceId", ""));
    against.push_back({{"invoiceId", a.value("invoiceId", json())}, {"invoiceNumber", inv ? inv->value("invoiceNumber", json()) : json()},
                       {"amountPaise", a.value("amountPaise", 0)}, {"balanceAfterPaise", inv ? inv->value("balanceDuePaise", json()) : json()}});
  }
  json contact = json::object();
  if (p.value("contactId", json()).is_string())
    if (auto ct = c.app.getShopDoc("contacts", c.shopId, p["contactId"].get<std::string>())) contact = *ct;
  auto biz = c.app.docRef("businesses", c.shopId);
  char number[24];
  std::snprintf(number, sizeof number, "RCT-%04zu", c.app.listDocs("paymentReceipts", c.shopId).size() + 1);
  json r = {{"id", newId("rc_")}, {"paymentId", p["id"]}, {"receiptNumber", number}, {"status", "CREATED"},
            {"recipientEmail", contact.value("email", json())}, {"recipientPhone", contact.value("phone", json())},
            {"createdAt", c.app.nowIso()}, {"shopName", biz ? biz->value("tradeName", json()) : json()},
            {"payerName", p.value("payerName", json())}, {"source", p.value("source", json())},
            {"amountPaise", p.value("amountPaise", 0)}, {"cashPaise", p.value("source", "") == "CASH" ? p.value("amountPaise", json()) : json()},
            {"reference", p.value("reference", json())}, {"receivedAt", p.value("receivedAt", json())},
            {"tdsPaise", p.value("tdsPaise", json())}, {"tdsSection", p.value("tdsSection", json())}, {"againstInvoices", against}};
  // The snapshot the receipt view draws, as the figures stood now; the payment lists it newest first.
  json snapAllocs = json::array();
  for (auto& a : against)
    snapAllocs.push_back({{"invoiceId", a["invoiceId"]}, {"invoiceNumber", a["invoiceNumber"]}, {"raBillNumber", nullptr},
                          {"amountPaise", a["amountPaise"]}, {"balanceDuePaise", a["balanceAfterPaise"]}});
  int64_t tds = p.value("tdsPaise", json()).is_number_integer() ? p["tdsPaise"].get<int64_t>() : 0;
  int64_t amount = p.value("amountPaise", int64_t(0));
  r["documentSnapshot"] = {{"receivedAt", r["receivedAt"]}, {"payerName", r["payerName"]}, {"amountPaise", amount},
                           {"cashPaise", tds > 0 ? json(amount - tds) : json(nullptr)}, {"tdsPaise", tds > 0 ? json(tds) : json(nullptr)},
                           {"tdsSection", r["tdsSection"]}, {"source", r["source"]}, {"reference", r["reference"]}, {"allocations", snapAllocs}};
  c.app.putDoc("paymentReceipts", c.shopId, r);
  json paid = p;
  json kept = json::array({{{"id", r["id"]}, {"receiptNumber", r["receiptNumber"]}, {"createdAt", r["createdAt"]},
                            {"documentSnapshot", r["documentSnapshot"]}}});
  for (auto& old : p.value("receipts", json::array())) kept.push_back(old);
  paid["receipts"] = kept;
  c.app.putDoc("payments", c.shopId, paid);
  return r;
}

std::string receiptHtml(const json& r) {
  auto t = [&](const char* k) { return r.value(k, json()).is_string() ? markupEscape(r[k].get<std::string>()) : std::string("—"); };
  std::ostringstream h;
  h << "<!doctype html><html><head><meta charset=\"utf-8\"><title>Receipt " << t("receiptNumber") << "</title></head>"
    << "<body style=\"font-family:sans-serif;margin:24px\"><h1>RECEIPT</h1><p>" << t("shopName") << "</p>"
    << "<p>No " << t("receiptNumber") << " · " << markupEscape(istDayOf(r.value("receivedAt", ""))) << "</p>"
    << "<p>Received from " << t("payerName") << "</p>"
    << "<p style=\"font-size:28px\">Rs. " << bill::rupeesText(r.value("amountPaise", int64_t(0))) << "</p>"
    << "<p>" << t("source") << (r.value("reference", json()).is_string() ? " · " + t("reference") : "") << "</p>"
    << "<table><tr><th>Against invoice</th><th>Amount</th><th>Balance after</th></tr>";
  for (auto& a : r.value("againstInvoices", json::array()))
    h << "<tr><td>" << (a["invoiceNumber"].is_string() ? markupEscape(a["invoiceNumber"].get<std::string>()) : "—") << "</td><td>"
      << bill::rupeesText(a.value("amountPaise", int64_t(0))) << "</td><td>"
      << (a["balanceAfterPaise"].is_number_integer() ? bill::rupeesText(a["balanceAfterPaise"].get<int64_t>()) : "—") << "</td></tr>";
  h << "</table><p>Generated " << t("createdAt") << ". Figures as recorded when this receipt was made.</p></body></html>";
  return h.str();
}

Sheet receiptSheet(const json& r) {
  return {r.value("shopName", json()).is_string() ? r["shopName"].get<std::string>() : "Shop", "PAYMENT RECEIPT",
          r.value("receiptNumber", std::string()), r.value("amountPaise", int64_t(0))};
}

}  // namespace

void registerDocumentsRender(App& app) {
  const RouteOpts read{true, "billing.read"};

  app.route("GET", "/billing-deliveries/templates", [](Ctx&) {
    return json{{"templates", json::array({{{"id", "CLASSICAL"}, {"defaultFor", json::array({"invoice"})}},
                                           {{"id", "MINIMAL"}, {"defaultFor", json::array({"estimate", "quotation"})}},
                                           {{"id", "RETAIL"}, {"defaultFor", json::array()}}})},
                {"defaults", json::object()}};
  }, read);

  app.route("GET", "/billing-deliveries/documents/{id}/{id}/pages", [](Ctx& c) {
    auto fmt = formatOf(c);
    auto inv = invoiceOf(c, c.params[0], c.params[1]);
    auto copies = copiesOf(c.query("copies"));
    int width = 0;
    if (c.hasQuery("width")) {
      try { width = std::stoi(c.query("width")); } catch (...) { width = -1; }
      if (width < 100 || width > 4000) throw ApiFail{400, "width must be 100 to 4000", "QUERY_VALUE", {{"field", "width"}}};
    }
    auto [w, h] = pageSize(fmt, width);
    std::vector<std::string> labels = copies.empty() ? std::vector<std::string>{""} : copies;
    json pages = json::array();
    int i = 0;
    for (auto& copy : labels) pages.push_back({{"image", pageSvg(sheetOf(inv), w, h, copy, ++i, static_cast<int>(labels.size()))}, {"width", w}, {"height", h}});
    return json{{"printFormat", fmt}, {"pageCount", pages.size()}, {"pages", pages}};
  }, read);

  app.route("GET", "/billing-deliveries/documents/{id}/{id}/pdf", [](Ctx& c) {
    auto fmt = formatOf(c);
    auto inv = invoiceOf(c, c.params[0], c.params[1]);
    copiesOf(c.query("copies"));
    auto file = "invoice-" + numberOf(inv);
    if (c.query("as") == "png") {
      auto [w, h] = pageSize(fmt, 0);
      fileReply(c, "image/png", pngPicture(w / 8, h / 8), file + ".png");
    } else {
      fileReply(c, "application/pdf", pdfOf({sheetOf(inv)}), file + ".pdf");
    }
    return json(nullptr);
  }, read);

  app.route("POST", "/billing-deliveries/documents/{id}/{id}/share-link", [](Ctx& c) {
    auto inv = invoiceOf(c, c.params[0], c.params[1]);
    std::string token = randomToken(18);
    json d = {{"id", newId("dl_")}, {"documentType", c.params[0]}, {"documentId", inv["id"]}, {"channel", "LINK"},
              {"status", "CREATED"}, {"createdAt", c.app.nowIso()}, {"recipientEmail", nullptr},
              {"shareUrl", "/share/" + token}, {"shareExpiresAt", nullptr}, {"events", json::array()}, {"failureReason", nullptr}};
    c.app.putDoc("deliveries", c.shopId, d);
    return json{{"shareUrl", d["shareUrl"]}};
  }, read);

  app.route("POST", "/billing-deliveries/documents/{id}/{id}/send", [](Ctx& c) {
    auto inv = invoiceOf(c, c.params[0], c.params[1]);
    auto channel = needString(c.body, "channel", 20);
    if (channel == "WHATSAPP") throw ApiFail{409, "WhatsApp is not connected for this shop", "WHATSAPP_NOT_CONNECTED"};
    if (channel != "EMAIL") throw ApiFail{400, "channel must be EMAIL or WHATSAPP", "BAD_INPUT", {{"field", "channel"}}};
    auto email = trimmed(needString(c.body, "recipientEmail", 254));
    auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('.', at) == std::string::npos || email.find(' ') != std::string::npos)
      throw ApiFail{400, "That e-mail address does not look right", "BAD_INPUT", {{"field", "recipientEmail"}}};
    json d = {{"id", newId("dl_")}, {"documentType", c.params[0]}, {"documentId", inv["id"]}, {"channel", "EMAIL"},
              {"status", "SENT"}, {"createdAt", c.app.nowIso()}, {"recipientEmail", email}, {"shareUrl", nullptr},
              {"shareExpiresAt", nullptr}, {"events", json::array()}, {"failureReason", nullptr}};
    c.app.putDoc("deliveries", c.shopId, d);
    // The first send moves the bill under the list's "Sent" tab.
    if (!inv.value("sentAt", json()).is_string()) {
      inv["sentAt"] = c.app.nowIso();
      c.app.putDoc("invoices", c.shopId, inv);
    }
    return json{{"status", "SENT"}, {"id", d["id"]}};
  }, read);

  app.route("GET", "/billing-deliveries", [](Ctx& c) {
    auto type = c.query("documentType");
    auto id = c.query("documentId");
    json out = json::array();
    for (auto& d : c.app.listDocs("deliveries", c.shopId))
      if ((type.empty() || d.value("documentType", "") == type) && (id.empty() || d.value("documentId", "") == id)) out.push_back(deliveryOut(d));
    return out;
  }, read);

  app.route("POST", "/billing-deliveries/{id}/revoke", [](Ctx& c) {
    auto d = c.app.getShopDoc("deliveries", c.shopId, c.params[0]);
    if (!d) throw ApiFail{404, "Nothing was shared under that id", "NOT_FOUND", {{"id", c.params[0]}}};
    (*d)["status"] = "REVOKED";
    c.app.putDoc("deliveries", c.shopId, *d);
    return json{{"id", (*d)["id"]}, {"status", "REVOKED"}};
  }, read);

  app.route("POST", "/billing-deliveries/documents/{id}/bulk-pdf", [](Ctx& c) {
    if (c.params[0] != "INVOICE") throw ApiFail{404, "Only invoices are rendered here", "NOT_FOUND", {{"documentType", c.params[0]}}};
    auto ids = c.body.value("ids", json::array());
    if (!ids.is_array() || ids.empty() || ids.size() > kBulkMax)
      throw ApiFail{400, "ids must list 1 to 200 documents", "BAD_INPUT", {{"field", "ids"}, {"max", kBulkMax}}};
    json kept = json::array();
    for (auto& id : ids) {
      if (!id.is_string()) throw ApiFail{400, "ids must be texts", "BAD_INPUT", {{"field", "ids"}}};
      invoiceOr404(c, id.get<std::string>());
      kept.push_back(id);
    }
    json job = {{"id", newId("bp_")}, {"ids", kept}, {"status", "READY"}, {"done", kept.size()}, {"total", kept.size()},
                {"fileName", "invoices.pdf"}, {"error", nullptr}};
    c.app.putDoc("bulkPdfJobs", c.shopId, job);
    return json{{"jobId", job["id"]}};
  }, read);

  app.route("GET", "/billing-deliveries/bulk-pdf/{id}", [](Ctx& c) {
    auto job = c.app.getShopDoc("bulkPdfJobs", c.shopId, c.params[0]);
    if (!job) throw ApiFail{404, "No such PDF job", "NOT_FOUND", {{"id", c.params[0]}}};
    return json{{"status", (*job)["status"]}, {"done", (*job)["done"]}, {"total", (*job)["total"]},
                {"fileName", (*job)["fileName"]}, {"error", (*job)["error"]}};
  }, read);

  app.route("GET", "/billing-deliveries/bulk-pdf/{id}/file", [](Ctx& c) {
    auto job = c.app.getShopDoc("bulkPdfJobs", c.shopId, c.params[0]);
    if (!job) throw ApiFail{404, "No such PDF job", "NOT_FOUND", {{"id", c.params[0]}}};
    std::vector<Sheet> bills;
    for (auto& id : (*job)["ids"]) bills.push_back(sheetOf(invoiceOr404(c, id.get<std::string>())));
    fileReply(c, "application/pdf", pdfOf(bills), (*job).value("fileName", std::string("invoices.pdf")));
    return json(nullptr);
  }, read);

  const RouteOpts payRead{true, "payments.read"};
  // Made once per payment: asking again gives the receipt already made.
  app.route("POST", "/payments/{id}/receipt", [](Ctx& c) {
    auto p = paymentOf(c, c.params[0]);
    for (auto& r : c.app.listDocs("paymentReceipts", c.shopId))
      if (r.value("paymentId", "") == p["id"]) return r;
    c.status = 201;
    return makeReceipt(c, p);
  }, payRead);

  app.route("GET", "/payments/receipts/{id}/preview", [](Ctx& c) {
    auto r = receiptOf(c, c.params[0]);
    return json{{"receipt", r}, {"fileName", receiptFileName(r)}, {"html", receiptHtml(r)}};
  }, payRead);

  app.route("GET", "/payments/receipts/{id}/pages", [](Ctx& c) {
    auto fmt = formatOf(c);
    auto r = receiptOf(c, c.params[0]);
    int width = 0;
    if (c.hasQuery("width")) {
      try { width = std::stoi(c.query("width")); } catch (...) { width = -1; }
      if (width < 100 || width > 4000) throw ApiFail{400, "width must be 100 to 4000", "QUERY_VALUE", {{"field", "width"}}};
    }
    auto [w, h] = pageSize(fmt, width);
    json pages = json::array({{{"image", pageSvg(receiptSheet(r), w, h, "", 1, 1)}, {"width", w}, {"height", h}}});
    return json{{"printFormat", fmt}, {"pageCount", 1}, {"pages", pages}};
  }, payRead);

  app.route("GET", "/payments/receipts/{id}/pdf", [](Ctx& c) {
    auto fmt = formatOf(c);
    auto r = receiptOf(c, c.params[0]);
    bool a5 = fmt == "A5";
    fileReply(c, "application/pdf", pdfOf({receiptSheet(r)}, a5 ? 420 : 595, a5 ? 595 : 842), receiptFileName(r));
    return json(nullptr);
  }, payRead);

  // The e-mail is recorded as sent; nothing leaves the stand-in.
  app.route("POST", "/payments/receipts/{id}/send", [](Ctx& c) {
    auto r = receiptOf(c, c.params[0]);
    auto email = trimmed(needString(c.body, "recipientEmail", 254));
    auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('.', at) == std::string::npos || email.find(' ') != std::string::npos)
      throw ApiFail{400, "That e-mail address does not look right", "BAD_INPUT", {{"field", "recipientEmail"}}};
    r["status"] = "SENT";
    r["recipientEmail"] = email;
    c.app.putDoc("paymentReceipts", c.shopId, r);
    json d = {{"id", newId("dl_")}, {"documentType", "RECEIPT"}, {"documentId", r["id"]}, {"channel", "EMAIL"},
              {"status", "SENT"}, {"createdAt", c.app.nowIso()}, {"recipientEmail", email}, {"shareUrl", nullptr},
              {"shareExpiresAt", nullptr}, {"events", json::array()}, {"failureReason", nullptr}};
    c.app.putDoc("deliveries", c.shopId, d);
    return json{{"status", "SENT"}, {"id", d["id"]}};
  }, payRead);

  app.route("POST", "/payments/receipts/{id}/send-whatsapp", [](Ctx& c) -> json {
    receiptOf(c, c.params[0]);
    throw ApiFail{409, "WhatsApp is not connected for this shop", "WHATSAPP_NOT_CONNECTED"};
  }, payRead);
}

}  // namespace dc
