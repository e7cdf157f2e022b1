// The GST portal side of the compliance desk: the supplier bills of a month's GSTR-2B with the
// shop's accept, reject or pending choice (the portal's invoice management system), the
// reverse-charge purchase bills with their self-invoices and payment vouchers, and the filing of
// GSTR-1 and GSTR-3B step by step.
//
// The stand-in holds no GSP key and reaches no portal: filing runs as a sample, every step answered
// here, the session marked sample and its ARN made up in the portal's form. A portal user name or
// one-time code lives only for its request: it is checked and dropped, never stored or logged.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "billing.h"
#include "family_gst_returns.h"
#include "purchases.h"

namespace dc {

namespace {

const char* const IMS = "imsChoices";            // one record per month: the choice of each 2B invoice
const char* const SAMPLE_2B = "imsSample2b";     // the demo 2B of the month before this one
const char* const IMPORTED_2B = "gstr2b";        // a 2B imported on the returns desk, by period
const char* const RCM_DOCS = "rcmDocuments";     // per purchase bill: its self-invoice and payment voucher
const char* const FILINGS = "gstPortalFilings";  // per return and period: the filing session
const char* const BILLS = "purchaseBills";
constexpr int64_t PORTAL_LOGIN_SEC = 6 * 3600;   // the portal's login lasts six hours
constexpr size_t MAX_ITEMS = 2000;

// Record ids are one space for every shop: a shop's monthly records carry its id.
std::string shopKey(const Ctx& c, const std::string& key) { return c.shopId + ":" + key; }

std::string pad2(int n) {
  n = ((n % 100) + 100) % 100;
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

// A return period: "MMYYYY" or "QnYYYY" (Q1 = Apr–Jun of that year, Q4 = Jan–Mar), as its first and
// last day; none when the text is neither.
struct Period {
  std::string code, from, to;
  bool quarterly = false;
};

std::optional<Period> periodOf(const std::string& raw, bool quarterAllowed) {
  std::string t;
  for (char ch : raw) if (ch != ' ') t += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  int month = 0, months = 1, year = 0;
  auto digits = [](const std::string& s) { return !s.empty() && std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; }); };
  if (t.size() == 6 && digits(t)) {
    month = std::stoi(t.substr(0, 2));
    year = std::stoi(t.substr(2));
    if (month < 1 || month > 12) return std::nullopt;
  } else if (quarterAllowed && t.size() == 6 && t[0] == 'Q' && t[1] >= '1' && t[1] <= '4' && digits(t.substr(2))) {
    static const int starts[] = {4, 7, 10, 1};
    month = starts[t[1] - '1'];
    months = 3;
    year = std::stoi(t.substr(2));
  } else {
    return std::nullopt;
  }
  if (year < 2017 || year > 2099) return std::nullopt;
  int lastMonth = month + months - 1;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int lastDay = days[lastMonth - 1] + (lastMonth == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0);
  Period p;
  p.code = t;
  p.quarterly = months == 3;
  p.from = std::to_string(year) + "-" + pad2(month) + "-01";
  p.to = std::to_string(year) + "-" + pad2(lastMonth) + "-" + pad2(lastDay);
  return p;
}

Period needPeriod(const std::string& raw, bool quarterAllowed) {
  auto p = periodOf(raw, quarterAllowed);
  if (!p) throw ApiFail{400, quarterAllowed ? "Give the period as a month (082026) or a quarter (Q22026)." : "Give the month as MMYYYY, like 082026.",
                        "PERIOD_INVALID", {{"field", "period"}}};
  return *p;
}

// The month before the India month of a day "YYYY-MM-DD", as MMYYYY.
std::string monthBefore(const std::string& day) {
  int y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2)) - 1;
  if (m == 0) { m = 12; --y; }
  return pad2(m) + std::to_string(y);
}

const std::initializer_list<const char*> GST_READERS = {"owner", "admin", "accountant", "ca", "viewer"};

void needGstReader(Ctx& c) {
  for (auto r : GST_READERS) if (c.role == r) return;
  throw ApiFail{403, "Your role cannot see the shop's GST returns.", "FORBIDDEN_ROLE", {{"role", c.role}}};
}

// Choices sent to the portal, documents raised and returns filed are the books' work.
void needGstWriter(Ctx& c) {
  for (auto r : {"owner", "admin", "accountant", "ca"}) if (c.role == r) return;
  throw ApiFail{403, "Only the owner, an admin, the accountant or the CA can do this.", "FORBIDDEN_ROLE", {{"role", c.role}}};
}

std::string bodyText(const json& body, const char* field, size_t maxLen) {
  auto it = body.find(field);
  if (it == body.end() || it->is_null()) return "";
  if (!it->is_string()) throw ApiFail{400, std::string(field) + " must be text", "FIELD_TYPE", {{"field", field}}};
  auto s = it->get<std::string>();
  auto b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  s = b == std::string::npos ? "" : s.substr(b, e - b + 1);
  if (s.size() > maxLen) throw ApiFail{400, std::string(field) + " is too long", "FIELD_TOO_LONG", {{"field", field}}};
  return s;
}

// Every record of a listed kind (bills, purchase bills) whose day lies in the period, read page by
// page from the listing so only the period's records are parsed.
template <class F>
void eachInPeriod(Ctx& c, const char* kind, const Period& p, F f) {
  constexpr int64_t PAGE = 500;
  for (int64_t off = 0;; off += PAGE) {
    App::ListQuery q(kind, c.shopId);
    q.where.push_back({"substr(day, 1, 10) BETWEEN ? AND ?", {p.from, p.to}});
    q.limit = PAGE;
    q.offset = off;
    q.counted = false;
    auto page = c.app.listPage(q);
    for (auto& d : page.rows) f(*d);
    if (static_cast<int64_t>(page.rows.size()) < PAGE) break;
  }
}

// ---- supplier bills (IMS) -----------------------------------------------------------------------

// The 2B invoices of a month, as {supplierGstin, supplierName, invoiceNumber, invoiceDate, itcPaise}:
// from a 2B imported on the returns desk, else the demo 2B of the month before this one (made once
// from the shop's registered suppliers), else none.
std::optional<json> twoBOf(Ctx& c, const Period& p) {
  if (auto imported = c.app.getShopDoc(IMPORTED_2B, c.shopId, shopKey(c, p.code)); imported && (*imported)["invoices"].is_array()) {
    json rows = json::array();
    for (auto& i : (*imported)["invoices"]) {
      if (!i.is_object()) continue;
      // The returns desk keeps each row's credit in paise, none where the 2B says it is not available.
      int64_t itc = i.value("itcAvailable", true) == false ? 0 : (i.contains("itcPaise") && i["itcPaise"].is_number_integer() ? i["itcPaise"].get<int64_t>() : 0);
      rows.push_back({{"supplierGstin", textOr(i, "supplierGstin")}, {"supplierName", i.value("supplierName", json())},
                      {"invoiceNumber", textOr(i, "invoiceNumber")}, {"invoiceDate", i.value("invoiceDate", json())}, {"itcPaise", itc}});
    }
    return rows;
  }
  if (auto sample = c.app.getShopDoc(SAMPLE_2B, c.shopId, shopKey(c, p.code))) return (*sample)["invoices"];
  if (p.code != monthBefore(c.app.todayIst())) return std::nullopt;
  std::vector<json> suppliers;
  for (auto& ct : c.app.listDocs("contacts", c.shopId)) {
    auto type = textOr(ct, "type");
    if ((type == "VENDOR" || type == "BOTH") && !textOr(ct, "gstin").empty()) suppliers.push_back(ct);
  }
  if (suppliers.empty()) return std::nullopt;
  std::sort(suppliers.begin(), suppliers.end(), [](const json& a, const json& b) { return textOr(a, "id") < textOr(b, "id"); });
  json rows = json::array();
  int n = 0;
  for (auto& s : suppliers) {
    for (int k = 1; k <= 2 && rows.size() < 6; ++k, ++n) {
      // Tax of 18 % on Rs 12,500, 25,000, 37,500 ... of goods: Rs 2,250, 4,500, 6,750 ...
      int64_t taxable = 1'250'000 * (n + 1);
      rows.push_back({{"supplierGstin", textOr(s, "gstin")}, {"supplierName", textOr(s, "displayName")},
                      {"invoiceNumber", "S" + pad2(n + 1) + "/" + p.code.substr(2) + "/" + std::to_string(100 + k)},
                      {"invoiceDate", p.from.substr(0, 8) + pad2(5 * k)}, {"itcPaise", taxable * 18 / 100}});
    }
  }
  json doc = {{"id", shopKey(c, p.code)}, {"invoices", rows}, {"sample", true}};
  c.app.putDoc(SAMPLE_2B, c.shopId, doc);
  return rows;
}

std::string keyOf(const std::string& gstin, const std::string& number) { return gstin + "|" + number; }

json filingOf(Ctx& c, const std::string& returnType, const std::string& period);

// The month's GSTR-3B is filed: the choices are final.
// Filed here or marked filed on the returns desk.
bool monthLocked(Ctx& c, const Period& p) {
  return textOr(filingOf(c, "GSTR3B", p.code), "stage") == "FILED" || gstret::returnFiled(c.app, c.shopId, "GSTR3B", p.code);
}

json imsState(Ctx& c, const Period& p) {
  auto rows2b = twoBOf(c, p);
  bool locked = monthLocked(c, p);
  json out = {{"period", p.code}, {"imported", rows2b.has_value()}, {"locked", locked}, {"gspConnected", true}, {"sample", true},
              {"rows", json::array()}};
  int64_t counted = 0, lost = 0, deferred = 0;
  if (rows2b) {
    auto saved = c.app.getShopDoc(IMS, c.shopId, shopKey(c, p.code));
    json choices = saved ? (*saved)["choices"] : json::object();
    for (auto& r : *rows2b) {
      auto key = keyOf(textOr(r, "supplierGstin"), textOr(r, "invoiceNumber"));
      json ch = choices.contains(key) ? choices[key] : json::object();
      auto action = textOr(ch, "action");
      int64_t itc = intOr(r, "itcPaise");
      // A bill nobody acted on is taken as accepted when GSTR-3B is filed.
      std::string effect = action == "REJECTED" ? "lost" : action == "PENDING" ? "deferred" : "counted";
      (effect == "lost" ? lost : effect == "deferred" ? deferred : counted) += itc;
      out["rows"].push_back({{"supplierGstin", r["supplierGstin"]}, {"supplierName", r.value("supplierName", json())},
                             {"invoiceNumber", r["invoiceNumber"]}, {"invoiceDate", r.value("invoiceDate", json())},
                             {"action", action.empty() ? json(nullptr) : json(action)}, {"itcEffect", effect},
                             {"pushedAt", ch.value("pushedAt", json())}, {"itcPaise", itc}});
    }
  }
  out["totals"] = {{"itcCountedPaise", counted}, {"itcRejectedPaise", lost}, {"itcDeferredPaise", deferred}};
  return out;
}

void needImsShop(Ctx& c) {
  if (onCompositionScheme(c.app, c.shopId))
    throw ApiFail{422, "A composition shop takes no input credit, so it has no supplier bills to accept or reject.", "COMPOSITION_SHOP"};
}

// A spreadsheet cell: quoted when it holds a comma, quote or line break; a leading = + - @ is made
// plain text so a supplier's name cannot become a formula.
std::string csvCell(const std::string& raw) {
  std::string s = raw;
  if (!s.empty() && (s[0] == '=' || s[0] == '+' || s[0] == '-' || s[0] == '@' || s[0] == '\t' || s[0] == '\r')) s = "'" + s;
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string o = "\"";
  for (char ch : s) { if (ch == '"') o += '"'; o += ch; }
  return o + "\"";
}

std::string rupees(int64_t paise) {
  int64_t a = paise < 0 ? -paise : paise;
  return (paise < 0 ? "-" : "") + std::to_string(a / 100) + "." + pad2(static_cast<int>(a % 100));
}

// ---- reverse charge -----------------------------------------------------------------------------

json rcmDocsOf(Ctx& c, const std::string& billId) {
  auto d = c.app.getShopDoc(RCM_DOCS, c.shopId, billId);
  return d ? *d : json{{"id", billId}};
}

// A reverse-charge bill of the shop, not withdrawn; 404 for anything else.
json rcmBillOr404(Ctx& c, const std::string& id) {
  auto b = c.app.getShopDoc(BILLS, c.shopId, id);
  if (!b || !b->value("reverseCharge", false) || textOr(*b, "status") == "WITHDRAWN")
    throw ApiFail{404, "No reverse-charge purchase bill of that id.", "NOT_FOUND"};
  return *b;
}

bool unregistered(const json& bill) { return textOr(bill, "vendorGstin").empty(); }

json rcmRow(Ctx& c, const json& b) {
  auto docs = rcmDocsOf(c, textOr(b, "id"));
  bool unreg = unregistered(b);
  auto si = docs.value("selfInvoiceNumber", json());
  auto pv = docs.value("paymentVoucherNumber", json());
  return {{"id", b["id"]}, {"vendorName", b.value("vendorName", json())}, {"billNumber", b.value("billNumber", json())},
          {"billDate", b.value("billDate", json())}, {"taxablePaise", intOr(b, "taxablePaise")},
          {"rcmTaxPaise", intOr(b, "reverseChargeGstPaise")}, {"unregisteredSupplier", unreg}, {"selfInvoiceNumber", si},
          {"needsSelfInvoice", unreg && si.is_null()}, {"paymentVoucherNumber", pv}, {"needsPaymentVoucher", pv.is_null()}};
}

json recipientOf(Ctx& c) {
  auto biz = c.app.getDoc("businesses", c.shopId).value_or(json::object());
  auto orNull = [&](const char* f) { auto s = textOr(biz, f); return s.empty() ? json(nullptr) : json(s); };
  return {{"tradeName", orNull("tradeName")}, {"legalName", orNull("legalName")}, {"gstin", orNull("gstin")}};
}

// The next number of a document series in the financial year of `day`: "SI/2026-27/0001".
std::string nextNumber(Ctx& c, const std::string& series, const std::string& day) {
  auto fy = bill::fiscalYearOf(day);
  int64_t n = lastSequence(c.app, c.shopId, "RCM_" + series, fy) + 1;
  setLastSequence(c.app, c.shopId, "RCM_" + series, fy, n);
  auto digits = std::to_string(n);
  return series + "/" + fy + "/" + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits;
}

// ---- filing -------------------------------------------------------------------------------------

std::string filingId(Ctx& c, const std::string& returnType, const std::string& period) { return shopKey(c, returnType + "_" + period); }

std::string needReturnType(const std::string& raw) {
  if (raw == "GSTR1" || raw == "GSTR3B") return raw;
  throw ApiFail{400, "returnType must be GSTR1 or GSTR3B", "FIELD_VALUE", {{"field", "returnType"}}};
}

std::string returnOfPath(const std::string& path) {
  if (path == "gstr-1") return "GSTR1";
  if (path == "gstr-3b") return "GSTR3B";
  throw ApiFail{404, "No such return to file.", "NOT_FOUND"};
}

json filingOf(Ctx& c, const std::string& returnType, const std::string& period) {
  auto d = c.app.getShopDoc(FILINGS, c.shopId, filingId(c, returnType, period));
  if (d) return *d;
  return {{"id", filingId(c, returnType, period)}, {"returnType", returnType}, {"period", period}, {"stage", "none"},
          {"arn", nullptr}, {"tokenExpires", 0}, {"lastError", nullptr}};
}

// The session as the tab shows it. The portal user name is not kept, so it is never sent back.
json sessionOf(Ctx& c, const json& f) {
  bool valid = intOr(f, "tokenExpires") > c.app.nowSec();
  return {{"stage", textOr(f, "stage", "none")}, {"arn", f.value("arn", json())}, {"portalUsername", nullptr},
          {"tokenValid", valid}, {"lastError", f.value("lastError", json())}, {"sample", true},
          {"filedAt", f.value("filedAt", json())}};
}

void needFilingShop(Ctx& c) {
  if (onCompositionScheme(c.app, c.shopId))
    throw ApiFail{422, "A composition shop files CMP-08 and GSTR-4, not GSTR-1 or GSTR-3B.", "COMPOSITION_SHOP"};
}

[[noreturn]] void outOfOrder(const json& f, const std::string& want) {
  auto stage = textOr(f, "stage", "none");
  if (stage == "FILED")
    throw ApiFail{409, "This return is already filed (ARN " + textOr(f, "arn") + ").", "ALREADY_FILED", {{"stage", stage}}};
  throw ApiFail{409, want, "STEP_OUT_OF_ORDER", {{"stage", stage}}};
}

void needLogin(Ctx& c, const json& f) {
  if (intOr(f, "tokenExpires") <= c.app.nowSec())
    throw ApiFail{409, "The portal login has lapsed. Ask for a new OTP.", "PORTAL_LOGIN_LAPSED", {{"stage", textOr(f, "stage", "none")}}};
}

// A one-time code of the body: exactly six digits. Checked here and dropped with the request.
void needSixDigits(const json& body) {
  auto it = body.find("otp");
  const std::string* code = it != body.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  bool ok = code && code->size() == 6 && std::all_of(code->begin(), code->end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  if (!ok) throw ApiFail{400, "Type the 6-digit OTP.", "OTP_INVALID", {{"field", "otp"}}};
}

// An ARN as the portal writes it: "AA", the state code, the month and year of filing, seven digits.
std::string sampleArn(Ctx& c) {
  auto state = shopStateOf(c.app, c.shopId);
  if (state.size() != 2) state = "00";
  auto today = c.app.todayIst();
  auto r = randomBytes(4);
  uint32_t v = 0;
  for (unsigned char ch : r) v = (v << 8) | ch;
  auto digits = std::to_string(v % 10'000'000u);
  return "AA" + state + today.substr(5, 2) + today.substr(2, 2) + std::string(7 - digits.size(), '0') + digits;
}

// The start every step after the sign-in shares: who may file, the return and period of the path
// and body, its filing session at one of the stages the step follows, and a live portal login.
struct PortalStep {
  std::string type;
  Period period;
  json filing;
};

PortalStep portalStep(Ctx& c, std::initializer_list<const char*> after, const char* notYet) {
  needGstWriter(c);
  needFilingShop(c);
  PortalStep s{returnOfPath(c.params[0]), needPeriod(bodyText(c.body, "period", 10), true), json::object()};
  s.filing = filingOf(c, s.type, s.period.code);
  auto stage = textOr(s.filing, "stage");
  if (std::none_of(after.begin(), after.end(), [&](const char* a) { return stage == a; })) outOfOrder(s.filing, notYet);
  needLogin(c, s.filing);
  return s;
}

json stepReply(Ctx& c, json& f) {
  c.app.putDoc(FILINGS, c.shopId, f);
  return sessionOf(c, f);
}

// Heads of tax: cash to pay after the credit is used in the law's order (IGST credit on IGST, then
// CGST, then SGST; CGST and SGST credit on their own head, then IGST; cess on cess). Reverse-charge
// tax is paid in cash whatever the credit.
struct Heads { int64_t igst = 0, cgst = 0, sgst = 0, cess = 0; };

Heads cashAfterCredit(Heads owed, Heads credit) {
  auto use = [](int64_t& due, int64_t& have) { int64_t t = std::min(due, have); due -= t; have -= t; };
  use(owed.igst, credit.igst);
  use(owed.cgst, credit.igst);
  use(owed.sgst, credit.igst);
  use(owed.cgst, credit.cgst);
  use(owed.igst, credit.cgst);
  use(owed.sgst, credit.sgst);
  use(owed.igst, credit.sgst);
  use(owed.cess, credit.cess);
  return owed;
}

json gstr3bPreview(Ctx& c, const Period& p) {
  Heads out, credit, rcm;
  auto in = [&](const json& d, const char* f) { auto day = textOr(d, f).substr(0, 10); return day >= p.from && day <= p.to; };
  eachInPeriod(c, "invoices", p, [&](const json& inv) {
    auto st = textOr(inv, "status");
    if (st == "DRAFT" || st == "CANCELLED" || !in(inv, "invoiceDate")) return;
    out.igst += intOr(inv, "igstPaise");
    out.cgst += intOr(inv, "cgstPaise");
    out.sgst += intOr(inv, "sgstPaise") + intOr(inv, "utgstPaise");
    out.cess += intOr(inv, "cessPaise");
  });
  eachInPeriod(c, BILLS, p, [&](const json& b) {
    if (textOr(b, "status") == "WITHDRAWN" || !in(b, "billDate")) return;
    Heads h{intOr(b, "igstPaise"), intOr(b, "cgstPaise"), intOr(b, "sgstPaise") + intOr(b, "utgstPaise"), 0};
    if (b.value("reverseCharge", false)) { rcm.igst += h.igst; rcm.cgst += h.cgst; rcm.sgst += h.sgst; }
    // Only the claimable share of a bill's tax is credit.
    int64_t gst = intOr(b, "gstPaise"), claim = std::min(intOr(b, "itcClaimablePaise"), gst);
    if (gst <= 0 || claim <= 0) return;
    auto share = [&](int64_t v) { return static_cast<int64_t>(static_cast<__int128>(v) * claim / gst); };
    credit.igst += share(h.igst); credit.cgst += share(h.cgst); credit.sgst += share(h.sgst);
  });
  auto cash = cashAfterCredit(out, credit);
  cash.igst += rcm.igst; cash.cgst += rcm.cgst; cash.sgst += rcm.sgst;
  json warnings = json::array({"INTER_STATE_TABLE_EMPTY", "BROUGHT_FORWARD_FROM_BOOKS"});
  if (cash.igst + cash.cgst + cash.sgst + cash.cess > 0) warnings.push_back("CASH_LEDGER_NEEDED");
  return {{"period", p.code},
          {"offset", {{"igst", {{"cashPaise", cash.igst}}}, {"cgst", {{"cashPaise", cash.cgst}}}, {"sgst", {{"cashPaise", cash.sgst}}},
                      {"cess", {{"cashPaise", cash.cess}}}}},
          {"warnings", warnings}};
}

// A bill's self-invoice or payment voucher, raised once: a second press answers the number already raised.
json raiseOnce(Ctx& c, const std::string& billId, const char* numberField, const char* dateField, const char* prefix) {
  auto docs = rcmDocsOf(c, billId);
  if (docs.value(numberField, json()).is_string()) return json{{numberField, docs[numberField]}};
  auto today = c.app.todayIst();
  docs[numberField] = nextNumber(c, prefix, today);
  docs[dateField] = today;
  c.app.putDoc(RCM_DOCS, c.shopId, docs);
  return json{{numberField, docs[numberField]}};
}

}  // namespace

void registerGstPortal(App& app) {
  // ---- IMS ----
  app.route("GET", "/gst-compliance/ims", [](Ctx& c) {
    needGstReader(c);
    needImsShop(c);
    return imsState(c, needPeriod(c.query("period"), false));
  });

  app.route("POST", "/gst-compliance/ims/actions", [](Ctx& c) {
    needGstWriter(c);
    needImsShop(c);
    auto p = needPeriod(bodyText(c.body, "period", 10), false);
    auto action = bodyText(c.body, "action", 20);
    if (action != "ACCEPTED" && action != "REJECTED" && action != "PENDING")
      throw ApiFail{400, "action must be ACCEPTED, REJECTED or PENDING", "FIELD_VALUE", {{"field", "action"}}};
    auto rows2b = twoBOf(c, p);
    if (!rows2b) throw ApiFail{409, "Import the GSTR-2B of this month first.", "NO_2B"};
    if (monthLocked(c, p)) throw ApiFail{409, "GSTR-3B for this month is filed — these choices are final.", "MONTH_LOCKED"};
    auto items = c.body.find("items");
    if (items == c.body.end() || !items->is_array() || items->empty())
      throw ApiFail{400, "Choose at least one supplier bill.", "FIELD_REQUIRED", {{"field", "items"}}};
    if (items->size() > MAX_ITEMS) throw ApiFail{400, "Too many bills in one go.", "FIELD_TOO_LONG", {{"field", "items"}}};
    std::set<std::string> known;
    for (auto& r : *rows2b) known.insert(keyOf(textOr(r, "supplierGstin"), textOr(r, "invoiceNumber")));
    auto saved = c.app.getShopDoc(IMS, c.shopId, shopKey(c, p.code));
    json doc = saved ? *saved : json{{"id", shopKey(c, p.code)}, {"choices", json::object()}};
    for (auto& it : *items) {
      if (!it.is_object()) throw ApiFail{400, "Each bill must be an object", "FIELD_TYPE", {{"field", "items"}}};
      auto key = keyOf(textOr(it, "supplierGstin"), textOr(it, "invoiceNumber"));
      if (!known.count(key))
        throw ApiFail{422, "Invoice " + textOr(it, "invoiceNumber") + " of " + textOr(it, "supplierGstin") + " is not in this month's 2B.",
                      "NOT_IN_2B", {{"supplierGstin", textOr(it, "supplierGstin")}, {"invoiceNumber", textOr(it, "invoiceNumber")}}};
      auto& ch = doc["choices"][key];
      // A changed choice has not reached the portal yet.
      if (textOr(ch, "action") != action) ch = {{"action", action}, {"at", c.app.nowIso()}, {"by", c.userId}, {"pushedAt", nullptr}};
    }
    c.app.putDoc(IMS, c.shopId, doc);
    return imsState(c, p);
  });

  app.route("POST", "/gst-compliance/ims/push", [](Ctx& c) {
    needGstWriter(c);
    needImsShop(c);
    auto p = needPeriod(bodyText(c.body, "period", 10), false);
    if (!twoBOf(c, p)) throw ApiFail{409, "Import the GSTR-2B of this month first.", "NO_2B"};
    if (monthLocked(c, p)) throw ApiFail{409, "GSTR-3B for this month is filed — these choices are final.", "MONTH_LOCKED"};
    auto saved = c.app.getShopDoc(IMS, c.shopId, shopKey(c, p.code));
    int pushed = 0;
    if (saved) {
      json doc = *saved;
      auto at = c.app.nowIso();
      for (auto& [key, ch] : doc["choices"].items())
        if (!textOr(ch, "action").empty() && ch.value("pushedAt", json()).is_null()) { ch["pushedAt"] = at; ++pushed; }
      if (pushed) c.app.putDoc(IMS, c.shopId, doc);
    }
    return json{{"pushed", pushed}, {"sample", true}};
  });

  app.route("GET", "/gst-compliance/ims/export", [](Ctx& c) {
    needGstReader(c);
    needImsShop(c);
    auto p = needPeriod(c.query("period"), false);
    auto st = imsState(c, p);
    std::string csv = "\xEF\xBB\xBFSupplier GSTIN,Supplier,Invoice,Invoice date,ITC (Rs),Action,ITC effect,Sent to portal\r\n";
    for (auto& r : st["rows"]) {
      csv += csvCell(textOr(r, "supplierGstin")) + "," + csvCell(textOr(r, "supplierName")) + "," + csvCell(textOr(r, "invoiceNumber")) + "," +
             csvCell(textOr(r, "invoiceDate")) + "," + rupees(intOr(r, "itcPaise")) + "," + textOr(r, "action", "NONE") + "," +
             textOr(r, "itcEffect") + "," + csvCell(textOr(r, "pushedAt")) + "\r\n";
    }
    return json{{"csv", csv}, {"fileName", "ims-" + p.code + ".csv"}};
  });

  // ---- reverse charge ----
  app.route("GET", "/gst-compliance/rcm", [](Ctx& c) {
    needGstReader(c);
    auto p = needPeriod(c.query("period"), true);
    std::vector<json> bills;
    eachInPeriod(c, BILLS, p, [&](const json& b) {
      auto day = textOr(b, "billDate");
      if (b.value("reverseCharge", false) && textOr(b, "status") != "WITHDRAWN" && day >= p.from && day <= p.to) bills.push_back(b);
    });
    std::sort(bills.begin(), bills.end(), [](const json& a, const json& b) {
      return std::make_pair(textOr(a, "billDate"), textOr(a, "id")) < std::make_pair(textOr(b, "billDate"), textOr(b, "id"));
    });
    json rows = json::array();
    int64_t taxable = 0, tax = 0;
    for (auto& b : bills) {
      rows.push_back(rcmRow(c, b));
      taxable += intOr(b, "taxablePaise");
      tax += intOr(b, "reverseChargeGstPaise");
    }
    return json{{"period", p.code}, {"totals", {{"taxablePaise", taxable}, {"rcmTaxPaise", tax}}}, {"bills", rows}};
  });

  app.route("POST", "/gst-compliance/rcm/{id}/self-invoice", [](Ctx& c) {
    needGstWriter(c);
    auto b = rcmBillOr404(c, c.params[0]);
    if (!unregistered(b))
      throw ApiFail{422, "The supplier is registered: its own bill is the tax invoice, so no self-invoice is raised.", "SUPPLIER_REGISTERED"};
    return raiseOnce(c, c.params[0], "selfInvoiceNumber", "selfInvoiceDate", "SI");
  });

  app.route("POST", "/gst-compliance/rcm/{id}/payment-voucher", [](Ctx& c) {
    needGstWriter(c);
    rcmBillOr404(c, c.params[0]);
    return raiseOnce(c, c.params[0], "paymentVoucherNumber", "paymentVoucherDate", "PV");
  });

  app.route("GET", "/gst-compliance/rcm/{id}/self-invoice", [](Ctx& c) {
    needGstReader(c);
    auto b = rcmBillOr404(c, c.params[0]);
    auto docs = rcmDocsOf(c, c.params[0]);
    if (!docs.value("selfInvoiceNumber", json()).is_string()) throw ApiFail{404, "No self-invoice is raised for this bill yet.", "NOT_FOUND"};
    json lines = json::array();
    int64_t taxable = 0, tax = 0;
    for (auto& l : b["lines"]) {
      int64_t lt = intOr(l, "subtotalPaise");
      int64_t cg = intOr(l, "cgstPaise"), sg = intOr(l, "sgstPaise"), ug = intOr(l, "utgstPaise"), ig = intOr(l, "igstPaise");
      taxable += lt;
      tax += cg + sg + ug + ig;
      lines.push_back({{"lineNumber", l.value("lineNumber", json())}, {"description", l.value("description", json())},
                       {"hsnCode", l.value("hsnCode", json())}, {"quantity", l.value("quantity", json())}, {"taxablePaise", lt},
                       {"gstRateBps", intOr(l, "gstRateBps")}, {"cgstPaise", cg}, {"sgstPaise", sg}, {"utgstPaise", ug}, {"igstPaise", ig}});
    }
    return json{{"documentTitle", "Self-invoice (reverse charge)"}, {"selfInvoiceNumber", docs["selfInvoiceNumber"]},
                {"selfInvoiceDate", docs.value("selfInvoiceDate", json())}, {"recipient", recipientOf(c)},
                {"supplier", {{"name", b.value("vendorName", json())}, {"billNumber", b.value("billNumber", json())}, {"billDate", b.value("billDate", json())}}},
                {"lines", lines}, {"totals", {{"taxablePaise", taxable}, {"taxPaise", tax}, {"totalPaise", taxable + tax}}},
                {"declaration", "Tax on this supply is payable by the recipient under reverse charge (section 31(3)(f) of the CGST Act)."}};
  });

  app.route("GET", "/gst-compliance/rcm/{id}/payment-voucher", [](Ctx& c) {
    needGstReader(c);
    auto b = rcmBillOr404(c, c.params[0]);
    auto docs = rcmDocsOf(c, c.params[0]);
    if (!docs.value("paymentVoucherNumber", json()).is_string()) throw ApiFail{404, "No payment voucher is raised for this bill yet.", "NOT_FOUND"};
    return json{{"documentTitle", "Payment voucher (reverse charge)"}, {"paymentVoucherNumber", docs["paymentVoucherNumber"]},
                {"paymentVoucherDate", docs.value("paymentVoucherDate", json())}, {"recipient", recipientOf(c)},
                {"supplier", {{"name", b.value("vendorName", json())}, {"gstin", b.value("vendorGstin", json())},
                              {"billNumber", b.value("billNumber", json())}, {"billDate", b.value("billDate", json())}}},
                {"totals", {{"paidPaise", intOr(b, "totalPaise")}, {"taxableValuePaise", intOr(b, "taxablePaise")},
                            {"taxPayablePaise", intOr(b, "reverseChargeGstPaise")}}},
                {"declaration", "Paid to the supplier for a supply on which the recipient pays the tax under reverse charge (section 31(3)(g) of the CGST Act)."}};
  });

  // ---- filing, as a sample ----
  app.route("GET", "/gst-compliance/filing", [](Ctx& c) {
    needGstReader(c);
    needFilingShop(c);
    auto type = needReturnType(c.query("returnType", "GSTR1"));
    auto p = needPeriod(c.query("period"), true);
    return json{{"connected", true}, {"registrationLive", true}, {"sample", true}, {"session", sessionOf(c, filingOf(c, type, p.code))}};
  });

  app.route("GET", "/gst-compliance/filing/gstr-3b/preview", [](Ctx& c) {
    needGstReader(c);
    needFilingShop(c);
    return gstr3bPreview(c, needPeriod(c.query("period"), true));
  });

  // Step 1: the portal sends an OTP to the registered mobile. The user name goes with this request
  // only; in the sample nothing is sent anywhere.
  // The steps that carry the portal user name or a code keep nothing for replays.
  app.route("POST", "/gst-compliance/filing/otp", [](Ctx& c) {
    needGstWriter(c);
    needFilingShop(c);
    auto type = needReturnType(bodyText(c.body, "returnType", 10));
    auto p = needPeriod(bodyText(c.body, "period", 10), true);
    if (bodyText(c.body, "username", 60).empty())
      throw ApiFail{400, "Type your GST portal user name.", "FIELD_REQUIRED", {{"field", "username"}}};
    auto f = filingOf(c, type, p.code);
    auto stage = textOr(f, "stage", "none");
    bool lapsed = intOr(f, "tokenExpires") <= c.app.nowSec();
    if (stage == "FILED" || (stage != "none" && stage != "ERROR" && stage != "OTP_SENT" && !lapsed))
      outOfOrder(f, "You are signed in to the portal already; go on with the next step.");
    // A lapsed login picks the walk up where it was once signed in again.
    if (stage == "SAVED" || stage == "SUBMITTED") f["resumeStage"] = stage;
    else if (stage != "OTP_SENT") f["resumeStage"] = nullptr;
    f["stage"] = "OTP_SENT";
    f["lastError"] = nullptr;
    return stepReply(c, f);
  }, {true, "", false});

  app.route("POST", "/gst-compliance/filing/verify", [](Ctx& c) {
    needGstWriter(c);
    needFilingShop(c);
    auto type = needReturnType(bodyText(c.body, "returnType", 10));
    auto p = needPeriod(bodyText(c.body, "period", 10), true);
    auto f = filingOf(c, type, p.code);
    if (textOr(f, "stage") != "OTP_SENT") outOfOrder(f, "Ask the portal for an OTP first.");
    needSixDigits(c.body);
    auto resume = textOr(f, "resumeStage");
    f["stage"] = resume.empty() ? "AUTHENTICATED" : resume;
    f["resumeStage"] = nullptr;
    f["tokenExpires"] = c.app.nowSec() + PORTAL_LOGIN_SEC;
    f["lastError"] = nullptr;
    return stepReply(c, f);
  }, {true, "", false});

  app.route("POST", "/gst-compliance/filing/{id}/save", [](Ctx& c) {
    auto s = portalStep(c, {"AUTHENTICATED", "SAVED"}, "Sign in to the portal with an OTP first.");
    if (s.period.to >= c.app.todayIst())
      throw ApiFail{422, "This period has not ended yet. File it from the day after it ends.", "PERIOD_OPEN", {{"period", s.period.code}}};
    s.filing["stage"] = "SAVED";
    s.filing["savedAt"] = c.app.nowIso();
    return stepReply(c, s.filing);
  });

  app.route("POST", "/gst-compliance/filing/{id}/submit", [](Ctx& c) {
    auto s = portalStep(c, {"SAVED"}, "Upload the figures first.");
    s.filing["stage"] = "SUBMITTED";
    return stepReply(c, s.filing);
  });

  app.route("POST", "/gst-compliance/filing/{id}/evc", [](Ctx& c) {
    auto s = portalStep(c, {"SUBMITTED", "EVC_SENT"}, "Submit the figures first.");
    s.filing["stage"] = "EVC_SENT";
    return stepReply(c, s.filing);
  });

  app.route("POST", "/gst-compliance/filing/{id}/file", [](Ctx& c) {
    auto s = portalStep(c, {"EVC_SENT"}, "Ask for the filing OTP (EVC) first.");
    needSixDigits(c.body);
    s.filing["stage"] = "FILED";
    s.filing["arn"] = sampleArn(c);
    s.filing["filedAt"] = c.app.nowIso();
    s.filing["lastError"] = nullptr;
    gstret::fileByPortal(c, s.type, s.period.code, textOr(s.filing, "arn"));
    return stepReply(c, s.filing);
  }, {true, "", false});
}

}  // namespace dc
