// Document delivery: a bill's pages, PDF and picture drawn from its own record (paper_draw), share
// links and their withdrawal, e-mail sending records, and one PDF of many bills.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "billing.h"
#include "paper_draw.h"
#include "server.h"

namespace dc {

// A PDF file of numbered objects, object 1 being the catalog, with its cross-reference table.
std::string pdfFromObjects(const std::vector<std::string>& objects) {
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset must be taken before the object's first byte is written, as the table points at
    // its "N 0 obj" line. Object i of the vector gets number i + 1, and references inside the
    // bodies must count the same way.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = out.size();
  // The count includes the free entry 0 that opens the table, so three objects give "0 4".
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (auto off : offsets) {
    // An entry is 20 characters, which with the closing zero fits in 24.
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

namespace {

// The bulk route and both error messages spell out the same four names, so a new format has to be
// added there too.
const std::array<const char*, 4> kFormats = {"A4", "A5", "THERMAL_80", "THERMAL_58"};
const std::array<const char*, 3> kCopies = {"ORIGINAL", "DUPLICATE", "TRIPLICATE"};
constexpr int kBulkMax = 200;

std::string formatOf(Ctx& c) {
  auto fmt = c.query("printFormat", "A4");
  for (auto f : kFormats)
    if (fmt == f) return fmt;
  throw ApiFail{400, "printFormat must be A4, A5, THERMAL_80 or THERMAL_58", "QUERY_VALUE", {{"field", "printFormat"}}};
}

// Splits at commas and keeps order and repeats. "ORIGINAL,DUPLICATE" gives two names and an empty
// text gives none, which later means one plain paper. Names must match exactly: a space after the
// comma or an empty part between two commas is refused.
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
  // The type is checked before the lookup, so another type gets a 404 whatever the id is.
  if (type != "INVOICE") throw ApiFail{404, "Only invoices are rendered here", "NOT_FOUND", {{"documentType", type}}};
  return invoiceOr404(c, id);
}

// A data URL needs the standard alphabet, so the two URL-safe characters are swapped back and the
// text is filled with "=" to a multiple of four: 6 characters get two.
std::string base64(const std::string& in) {
  auto s = base64url(in);
  for (auto& ch : s) { if (ch == '-') ch = '+'; else if (ch == '_') ch = '/'; }
  while (s.size() % 4) s.push_back('=');
  return s;
}

// A bill that has no number yet still needs a file name, so it goes out as "DRAFT".
std::string numberOf(const json& inv) {
  return inv["invoiceNumber"].is_string() ? inv["invoiceNumber"].get<std::string>() : std::string("DRAFT");
}

// One paper a copy asked for, each with its copy's words; a plain single copy when none is asked.
std::vector<paper::Paper> copiesOfPaper(const paper::Paper& p, const std::vector<std::string>& copies) {
  if (copies.empty()) return {p};
  std::vector<paper::Paper> out;
  for (auto& k : copies) {
    out.push_back(p);
    out.back().copy = paper::copyText(k);
  }
  return out;
}

// 0 stands for "no width asked" and is handed on to the drawing as such. A given width can never
// come out as 0, since anything below 100 is refused.
int widthOf(Ctx& c) {
  if (!c.hasQuery("width")) return 0;
  int width = 0;
  // Text that is no number, or one too large for an int, becomes -1 and so meets the same 400 as a
  // width out of range.
  try { width = std::stoi(c.query("width")); } catch (...) { width = -1; }
  if (width < 100 || width > 4000) throw ApiFail{400, "width must be 100 to 4000", "QUERY_VALUE", {{"field", "width"}}};
  return width;
}

json pagesReply(const std::vector<paper::Paper>& papers, const std::string& fmt, int width) {
  json pages = json::array();
  for (auto& pic : paper::picturesOf(papers, fmt, width))
    pages.push_back({{"image", "data:image/png;base64," + base64(pic.png)}, {"width", pic.width}, {"height", pic.height}});
  // pageCount counts the pictures drawn, not the papers passed in.
  return json{{"printFormat", fmt}, {"pageCount", pages.size()}, {"pages", pages}};
}

// Leaves the file on the context. The routes that call this return a null json afterwards, because
// the body is already set here.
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

// Letters and digits are kept in lower case, and a run of other characters becomes one dash:
// "RCT-0007" gives "receipt-rct-0007.pdf" and "A / 7" gives "receipt-a-7.pdf". A receipt without a
// number is named by its id.
std::string receiptFileName(const json& r) {
  std::string num = r.value("receiptNumber", r.value("id", std::string()));
  std::string out = "receipt-";
  bool dash = false;
  // Bytes are taken as unsigned because isalnum and tolower are undefined for negative values,
  // which UTF-8 text would give where char is signed.
  for (unsigned char ch : num) {
    if (std::isalnum(ch) || ch == '-') { out.push_back(static_cast<char>(std::tolower(ch))); dash = false; }
    else if (!dash) { out.push_back('-'); dash = true; }
  }
  return out + ".pdf";
}

// Gathers the payment, the invoices it was set against, the contact and the business into one
// record, stores it, and then rewrites the payment with an entry for it. Each call makes a new
// receipt, so the caller must first check that the payment has none.
json makeReceipt(Ctx& c, const json& p) {
  json against = json::array();
  for (auto& a : p.value("allocations", json::array())) {
    // An invoice that is not found still gets its row, with the amount but a null number and
    // balance. The balance is the one the invoice has at this moment.
    auto inv = c.app.getShopDoc("invoices", c.shopId, a.value("invoiceId", ""));
    against.push_back({{"invoiceId", a.value("invoiceId", json())}, {"invoiceNumber", inv ? inv->value("invoiceNumber", json()) : json()},
                       {"amountPaise", a.value("amountPaise", 0)}, {"balanceAfterPaise", inv ? inv->value("balanceDuePaise", json()) : json()}});
  }
  // Stays an empty object when the payment names no contact or the contact is not found, so that
  // e-mail and phone come out as null below.
  json contact = json::object();
  if (p.value("contactId", json()).is_string())
    if (auto ct = c.app.getShopDoc("contacts", c.shopId, p["contactId"].get<std::string>())) contact = *ct;
  auto biz = c.app.docRef("businesses", c.shopId);
  char number[24];
  // The number follows from how many receipts the shop has: with 6 stored, the next is RCT-0007.
  // Four digits is the least width, not a limit.
  std::snprintf(number, sizeof number, "RCT-%04zu", c.app.listDocs("paymentReceipts", c.shopId).size() + 1);
  // In this record cashPaise is the full amount and is set only when the source is CASH. The
  // snapshot below has a field of the same name that is worked out differently.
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
  // The type is checked first because asking json for an integer throws when the stored value is
  // null. Missing, null or other non-integer values count as no tax deducted.
  int64_t tds = p.value("tdsPaise", json()).is_number_integer() ? p["tdsPaise"].get<int64_t>() : 0;
  int64_t amount = p.value("amountPaise", int64_t(0));
  // Here cashPaise is what remains after the tax deducted at source: 100000 with 10000 deducted
  // gives 90000. Without a deduction both fields are null, not 0.
  r["documentSnapshot"] = {{"receivedAt", r["receivedAt"]}, {"payerName", r["payerName"]}, {"amountPaise", amount},
                           {"cashPaise", tds > 0 ? json(amount - tds) : json(nullptr)}, {"tdsPaise", tds > 0 ? json(tds) : json(nullptr)},
                           {"tdsSection", r["tdsSection"]}, {"source", r["source"]}, {"reference", r["reference"]}, {"allocations", snapAllocs}};
  c.app.putDoc("paymentReceipts", c.shopId, r);
  // The payment came in as const, so the new list is set on a copy, and that copy replaces the
  // stored one.
  json paid = p;
  json kept = json::array({{{"id", r["id"]}, {"receiptNumber", r["receiptNumber"]}, {"createdAt", r["createdAt"]},
                            {"documentSnapshot", r["documentSnapshot"]}}});
  for (auto& old : p.value("receipts", json::array())) kept.push_back(old);
  paid["receipts"] = kept;
  c.app.putDoc("payments", c.shopId, paid);
  return r;
}

std::string receiptHtml(const json& r) {
  // Stored text is escaped here before it enters the markup, and a field that is missing or not
  // text shows as a dash. Text that does not go through t has to be escaped where it is written.
  auto t = [&](const char* k) { return r.value(k, json()).is_string() ? markupEscape(r[k].get<std::string>()) : std::string("—"); };
  std::ostringstream h;
  h << "<!doctype html><html><head><meta charset=\"utf-8\"><title>Receipt " << t("receiptNumber") << "</title></head>"
    << "<body style=\"font-family:sans-serif;margin:24px\"><h1>RECEIPT</h1><p>" << t("shopName") << "</p>"
    << "<p>No " << t("receiptNumber") << " · " << markupEscape(istDayOf(r.value("receivedAt", ""))) << "</p>"
    << "<p>Received from " << t("payerName") << "</p>"
    << "<p style=\"font-size:28px\">Rs. " << bill::rupeesText(r.value("amountPaise", int64_t(0))) << "</p>"
    << "<p>" << t("source") << (r.value("reference", json()).is_string() ? " · " + t("reference") : "") << "</p>"
    << "<table><tr><th>Against invoice</th><th>Amount</th><th>Balance after</th></tr>";
  // The dash stands only for an unknown balance; a bill paid in full has the integer 0 and is
  // printed as an amount.
  for (auto& a : r.value("againstInvoices", json::array()))
    h << "<tr><td>" << (a["invoiceNumber"].is_string() ? markupEscape(a["invoiceNumber"].get<std::string>()) : "—") << "</td><td>"
      << bill::rupeesText(a.value("amountPaise", int64_t(0))) << "</td><td>"
      << (a["balanceAfterPaise"].is_number_integer() ? bill::rupeesText(a["balanceAfterPaise"].get<int64_t>()) : "—") << "</td></tr>";
  h << "</table><p>Generated " << t("createdAt") << ". Figures as recorded when this receipt was made.</p></body></html>";
  return h.str();
}

}  // namespace

void registerDocumentsRender(App& app) {
  const RouteOpts read{true, "billing.read"};

  app.route("GET", "/billing-deliveries/templates", [](Ctx&) {
    // A fixed answer, the same for every shop: RETAIL is the default for no document type, and no
    // defaults of the shop's own are given.
    return json{{"templates", json::array({{{"id", "CLASSICAL"}, {"defaultFor", json::array({"invoice"})}},
                                           {{"id", "MINIMAL"}, {"defaultFor", json::array({"estimate", "quotation"})}},
                                           {{"id", "RETAIL"}, {"defaultFor", json::array()}}})},
                {"defaults", json::object()}};
  }, read);

  // Both path parts are called {id} and are told apart by position: params[0] is the document type
  // and params[1] the record's id. The other document routes of this shape read them the same way.
  app.route("GET", "/billing-deliveries/documents/{id}/{id}/pages", [](Ctx& c) {
    auto fmt = formatOf(c);
    auto inv = invoiceOf(c, c.params[0], c.params[1]);
    // Copies and width are checked before anything is drawn, so a bad query costs no rendering.
    auto copies = copiesOf(c.query("copies"));
    int width = widthOf(c);
    return pagesReply(copiesOfPaper(paper::invoicePaper(inv), copies), fmt, width);
  }, read);

  app.route("GET", "/billing-deliveries/documents/{id}/{id}/pdf", [](Ctx& c) {
    auto fmt = formatOf(c);
    auto inv = invoiceOf(c, c.params[0], c.params[1]);
    auto copies = copiesOf(c.query("copies"));
    auto file = "invoice-" + numberOf(inv);
    // This branch draws one plain paper and sends only its first page. The copies asked for have
    // been checked above but do not change the picture.
    if (c.query("as") == "png") {
      // The first page as a picture for a chat: half the print width is sharp enough on a phone.
      auto pics = paper::picturesOf({paper::invoicePaper(inv)}, fmt, paper::defaultWidthPx(fmt) / 2);
      fileReply(c, "image/png", std::move(pics.front().png), file + ".png");
    } else {
      fileReply(c, "application/pdf", paper::pdfOf(copiesOfPaper(paper::invoicePaper(inv), copies), fmt), file + ".pdf");
    }
    return json(nullptr);
  }, read);

  app.route("POST", "/billing-deliveries/documents/{id}/{id}/share-link", [](Ctx& c) {
    auto inv = invoiceOf(c, c.params[0], c.params[1]);
    // Every call makes a new token and a new record, so one bill can have several links at once.
    // The token is kept only as part of shareUrl.
    std::string token = randomToken(18);
    // Links and e-mails share one set of fields, which lets the delivery list return them alike: a
    // link fills shareUrl and leaves recipientEmail null, an e-mail the other way round.
    json d = {{"id", newId("dl_")}, {"documentType", c.params[0]}, {"documentId", inv["id"]}, {"channel", "LINK"},
              {"status", "CREATED"}, {"createdAt", c.app.nowIso()}, {"recipientEmail", nullptr},
              {"shareUrl", "/share/" + token}, {"shareExpiresAt", nullptr}, {"events", json::array()}, {"failureReason", nullptr}};
    c.app.putDoc("deliveries", c.shopId, d);
    return json{{"shareUrl", d["shareUrl"]}};
  }, read);

  app.route("POST", "/billing-deliveries/documents/{id}/{id}/send", [](Ctx& c) {
    auto inv = invoiceOf(c, c.params[0], c.params[1]);
    auto channel = needString(c.body, "channel", 20);
    // A known channel that is not connected gets a 409, apart from the 400 for a channel name that
    // does not exist.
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
      // A later send finds a text here and leaves it, so sentAt keeps the time of the first one.
      inv["sentAt"] = c.app.nowIso();
      c.app.putDoc("invoices", c.shopId, inv);
    }
    return json{{"status", "SENT"}, {"id", d["id"]}};
  }, read);

  app.route("GET", "/billing-deliveries", [](Ctx& c) {
    // An empty filter lets everything through; when both are given, a record must match both.
    auto type = c.query("documentType");
    auto id = c.query("documentId");
    json out = json::array();
    for (auto& d : c.app.listDocs("deliveries", c.shopId))
      if ((type.empty() || d.value("documentType", "") == type) && (id.empty() || d.value("documentId", "") == id)) out.push_back(deliveryOut(d));
    return out;
  }, read);

  app.route("POST", "/billing-deliveries/{id}/revoke", [](Ctx& c) {
    // The record is kept and only its status changes, so a revoked delivery still shows in the
    // list, and revoking it again gives the same answer.
    auto d = c.app.getShopDoc("deliveries", c.shopId, c.params[0]);
    if (!d) throw ApiFail{404, "Nothing was shared under that id", "NOT_FOUND", {{"id", c.params[0]}}};
    (*d)["status"] = "REVOKED";
    c.app.putDoc("deliveries", c.shopId, *d);
    return json{{"id", (*d)["id"]}, {"status", "REVOKED"}};
  }, read);

  // No PDF is drawn here. The request is checked in full and stored as a job that is READY at
  // once, with done equal to total; the file route draws the pages when the file is fetched.
  app.route("POST", "/billing-deliveries/documents/{id}/bulk-pdf", [](Ctx& c) {
    if (c.params[0] != "INVOICE") throw ApiFail{404, "Only invoices are rendered here", "NOT_FOUND", {{"documentType", c.params[0]}}};
    auto ids = c.body.value("ids", json::array());
    if (!ids.is_array() || ids.empty() || ids.size() > kBulkMax)
      throw ApiFail{400, "ids must list 1 to 200 documents", "BAD_INPUT", {{"field", "ids"}, {"max", kBulkMax}}};
    json kept = json::array();
    for (auto& id : ids) {
      if (!id.is_string()) throw ApiFail{400, "ids must be texts", "BAD_INPUT", {{"field", "ids"}}};
      // Called only for its 404: one unknown invoice refuses the whole request before a job is
      // stored.
      invoiceOr404(c, id.get<std::string>());
      kept.push_back(id);
    }
    auto fmt = c.body.value("printFormat", json("A4"));
    if (!fmt.is_string() || (fmt != "A4" && fmt != "A5" && fmt != "THERMAL_80" && fmt != "THERMAL_58"))
      throw ApiFail{400, "printFormat must be A4, A5, THERMAL_80 or THERMAL_58", "BAD_INPUT", {{"field", "printFormat"}}};
    auto copies = c.body.value("copies", json::array());
    if (!copies.is_array()) throw ApiFail{400, "copies must be a list", "BAD_INPUT", {{"field", "copies"}}};
    // The list is joined with commas so that the check for the query form can be used again:
    // ["ORIGINAL","TRIPLICATE"] becomes "ORIGINAL,TRIPLICATE".
    std::string copyList;
    for (auto& k : copies) {
      if (!k.is_string()) throw ApiFail{400, "copies must be ORIGINAL, DUPLICATE or TRIPLICATE", "BAD_INPUT", {{"field", "copies"}}};
      copyList += (copyList.empty() ? "" : ",") + k.get<std::string>();
    }
    // The result is dropped, as only the throw on an unknown name matters; the job stores the list
    // as it was sent.
    copiesOf(copyList);
    json job = {{"id", newId("bp_")}, {"ids", kept}, {"status", "READY"}, {"done", kept.size()}, {"total", kept.size()},
                {"printFormat", fmt}, {"copies", copies},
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
    std::vector<std::string> copies;
    // get would throw on anything but text, which the route that stores the job has already ruled
    // out.
    for (auto& k : job->value("copies", json::array())) copies.push_back(k.get<std::string>());
    // All copies of one bill come before the next bill: two bills with ORIGINAL and DUPLICATE give
    // four papers, the first two for the first bill. The invoices are read again at this point, so
    // the file shows them as they are at download, and one that is gone by then gives a 404.
    std::vector<paper::Paper> bills;
    for (auto& id : (*job)["ids"])
      for (auto& p : copiesOfPaper(paper::invoicePaper(invoiceOr404(c, id.get<std::string>())), copies)) bills.push_back(std::move(p));
    fileReply(c, "application/pdf", paper::pdfOf(bills, job->value("printFormat", std::string("A4"))), (*job).value("fileName", std::string("invoices.pdf")));
    return json(nullptr);
  }, read);

  const RouteOpts payRead{true, "payments.read"};
  // Made once per payment: asking again gives the receipt already made.
  app.route("POST", "/payments/{id}/receipt", [](Ctx& c) {
    auto p = paymentOf(c, c.params[0]);
    // Looks through the shop's receipts for this payment. One already made goes back with the
    // usual status, and only a new one is answered with 201.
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
    // The drawing takes the stored receipt alone, so a later change to the payment or its invoices
    // does not alter these pages.
    return pagesReply({paper::receiptPaper(r)}, fmt, widthOf(c));
  }, payRead);

  app.route("GET", "/payments/receipts/{id}/pdf", [](Ctx& c) {
    auto fmt = formatOf(c);
    auto r = receiptOf(c, c.params[0]);
    fileReply(c, "application/pdf", paper::pdfOf({paper::receiptPaper(r)}, fmt), receiptFileName(r));
    return json(nullptr);
  }, payRead);

  // The e-mail is recorded as sent; nothing leaves the stand-in.
  app.route("POST", "/payments/receipts/{id}/send", [](Ctx& c) {
    auto r = receiptOf(c, c.params[0]);
    auto email = trimmed(needString(c.body, "recipientEmail", 254));
    auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('.', at) == std::string::npos || email.find(' ') != std::string::npos)
      throw ApiFail{400, "That e-mail address does not look right", "BAD_INPUT", {{"field", "recipientEmail"}}};
    // The receipt holds only the latest address; earlier ones remain in the delivery records, one
    // for each send.
    r["status"] = "SENT";
    r["recipientEmail"] = email;
    c.app.putDoc("paymentReceipts", c.shopId, r);
    // This goes into the same collection as the bills' deliveries, so the delivery list also
    // returns it, under the type RECEIPT.
    json d = {{"id", newId("dl_")}, {"documentType", "RECEIPT"}, {"documentId", r["id"]}, {"channel", "EMAIL"},
              {"status", "SENT"}, {"createdAt", c.app.nowIso()}, {"recipientEmail", email}, {"shareUrl", nullptr},
              {"shareExpiresAt", nullptr}, {"events", json::array()}, {"failureReason", nullptr}};
    c.app.putDoc("deliveries", c.shopId, d);
    return json{{"status", "SENT"}, {"id", d["id"]}};
  }, payRead);

  // The return type has to be written out: the body only throws, so it would otherwise be deduced
  // as void.
  app.route("POST", "/payments/receipts/{id}/send-whatsapp", [](Ctx& c) -> json {
    // Called for its 404, so an unknown receipt is reported as such before the missing connection
    // is.
    receiptOf(c, c.params[0]);
    throw ApiFail{409, "WhatsApp is not connected for this shop", "WHATSAPP_NOT_CONNECTED"};
  }, payRead);
}

}  // namespace dc
