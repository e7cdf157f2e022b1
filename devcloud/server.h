// The stand-in cloud's HTTP server: routing, the reply envelope, CORS, sessions, permission
// boxes, idempotency and the fault switches that tests drive through the control endpoint.
#pragma once
#include <set>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "crypto.h"
#include "db.h"

namespace dc {

using json = nlohmann::json;

struct Config {
  int port = 0;
  std::string dataPath;   // "" = in memory
  std::string seedPath;   // "" = no seed
  std::string controlToken;
  std::string demoPassword;
  std::string demoPin;
  std::vector<std::string> allowOrigins;  // exact origins beyond the loopback ones
  bool printCodes = false;                // interactive demo: one-time codes go to the console
  int accessTtlSec = 900;
  int rateLimitPerMinute = 60000;
};

// A refusal: becomes a 4xx/5xx reply in the envelope with details.code.
struct ApiFail {
  int status;
  std::string message;
  std::string code;
  json extra = json::object();
  bool keepWrites = false;  // a refusal that still commits what it wrote (a revoked session)
};

class App;

struct Ctx {
  Ctx(App& a, const httplib::Request& r, std::vector<std::string> p) : app(a), req(r), params(std::move(p)) {}
  App& app;
  const httplib::Request& req;
  std::vector<std::string> params;  // the {id} segments of the route, in order
  json body = json::object();
  int status = 200;
  std::map<std::string, std::string> headers;  // extra reply headers
  std::string fileType, fileBody;              // a file reply in place of the envelope (downloads)
  // Session (filled when the route needs one)
  std::string userId, shopId, role;
  json boxes = json::array();
  std::string deviceId;  // X-Device-Id
  // A record just stored that is the whole reply: sent as it was written (no copy, no second dump).
  std::shared_ptr<const json> replyDoc;

  std::string query(const std::string& k, const std::string& dflt = "") const;
  bool hasQuery(const std::string& k) const { return req.has_param(k.c_str()); }
  std::string header(const std::string& k) const { return req.get_header_value(k.c_str()); }
  bool hasBox(const std::string& box) const;
  void needBox(const std::string& box) const;
  void needRole(std::initializer_list<const char*> roles) const;
};

using Handler = std::function<json(Ctx&)>;

struct RouteOpts {
  bool auth = true;
  std::string box;  // permission box needed, "" = any member
  // False for a request that carries a secret (a one-time code, a portal login): nothing of it is
  // kept for replays, not even a fingerprint of its body, which a short code could be found from.
  bool keepReplay = true;
};

struct OneTimeCode {
  std::string code;
  int64_t expires = 0;
  int tries = 0;
};

class App {
 public:
  explicit App(Config cfg);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Binds 127.0.0.1 (port 0 = a free one) and serves on a background thread.
  int start();
  void stop();
  int port() const { return port_; }
  const Config& config() const { return cfg_; }

  void route(const std::string& method, const std::string& pattern, Handler h, RouteOpts o = {});

  // Shared state, guarded by mu() for request handlers.
  Db& db() { return db_; }
  std::recursive_mutex& mu() { return mu_; }
  const Secret& signingKey() const { return key_; }

  // Time and ids
  int64_t nowSec() const;
  std::string nowIso();  // strictly increasing ms timestamps, "YYYY-MM-DDTHH:MM:SS.mmmZ"
  std::string todayIst() const;

  // Documents: one JSON record per (kind, id), tagged with its shop.
  std::optional<json> getDoc(const std::string& kind, const std::string& id);
  std::optional<json> getShopDoc(const std::string& kind, const std::string& shop, const std::string& id);
  // The same records shared and read-only (no copy); null when absent.
  std::shared_ptr<const json> docRef(const std::string& kind, const std::string& id);
  std::shared_ptr<const json> shopDocRef(const std::string& kind, const std::string& shop, const std::string& id);
  void putDoc(const std::string& kind, const std::string& shop, json& doc);  // stamps updatedAt, tenantId
  // The same, taking the record: hands back the stored one, shared, for a reply (Ctx::replyDoc).
  std::shared_ptr<const json> putDoc(const std::string& kind, const std::string& shop, json&& doc);
  void deleteDoc(const std::string& kind, const std::string& shop, const std::string& id);
  std::vector<json> listDocs(const std::string& kind, const std::string& shop);

  // Lists: the records of the listed kinds (bills, payments, parties, items, services, stock rows,
  // stores, held bills) carry their list keys in the table "listing", so a list page is filtered,
  // counted and ordered in SQL and only the page's records are read.
  struct ListQuery {
    explicit ListQuery(std::string k, std::string s = "") : kind(std::move(k)), shop(std::move(s)) {}
    std::string kind, shop;
    bool newestFirst = false;  // by createdAt, newest first; else by name (then id either way)
    // Conditions on the listing columns: fixed SQL text from the code with its values bound.
    std::vector<std::pair<std::string, std::vector<DbValue>>> where;
    int64_t limit = 20, offset = 0;
    std::optional<std::pair<std::string, std::string>> after;  // newest first: only the rows after this createdAt and id
    bool counted = true;  // false: the rows only, the total left 0
    void search(const std::string& text);  // records whose searched text holds this, in any case
  };
  struct ListPage {
    std::vector<std::shared_ptr<const json>> rows;
    int64_t total = 0;
  };
  ListPage listPage(const ListQuery& q);
  static std::string searchKey(const std::string& s);  // lower case, as the list keys hold text

  // Sessions
  json issueTokens(const std::string& userId, const std::string& shopId, const std::string& family = "");
  std::string roleOf(const std::string& userId, const std::string& shopId);
  json boxesOf(const std::string& userId, const std::string& shopId);

  // One-time codes, kept in memory only.
  std::string makeCode(const std::string& email, const std::string& purpose);
  bool takeCode(const std::string& email, const std::string& purpose, const std::string& code);
  std::optional<std::string> peekCode(const std::string& email, const std::string& purpose);

  // Wrong passwords and two-step codes, per account: after TRY_LIMIT failures in a row the account
  // waits TRY_WAIT_SEC before the next try (refused with 429 and retry-after). A success clears it.
  static constexpr int TRY_LIMIT = 5;
  static constexpr int TRY_WAIT_SEC = 300;
  void checkTries(Ctx& c, const std::string& key);
  void noteTry(const std::string& key, bool right);
  // Two-step codes are taken once: the time step of the last one each user signed in with.
  bool takeTotpStep(const std::string& userId, int64_t step);

  json releases = json::array();
  std::function<json(const json&)> extraControl;  // actions that families add (phone bills ...)
  void log(const std::string& line);

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segs;
    std::vector<bool> isParam;  // segs[i] is "{id}"
    Handler h;
    RouteOpts o;
  };
  std::optional<json> checkToken(const std::string& token);
  void handle(const httplib::Request& req, httplib::Response& res);
  void lockSoon(std::unique_lock<std::recursive_mutex>& g);
  void control(const httplib::Request& req, httplib::Response& res);
  bool aimedDrop(const std::string& path);  // takes one aimed drop when the path matches
  bool originAllowed(const std::string& origin) const;
  void authenticate(Ctx& c, const std::optional<json>& claims, bool hadBearer);
  void dropConnection(const httplib::Request& req);
  void createSchema();

  // Parsed documents, kept after a read or a write so that the records every bill needs (shop,
  // customer, items, device, the draft being issued) are not parsed from text again and again.
  // The table stays the record: an entry written in a transaction that is rolled back is dropped.
  struct CachedDoc {
    std::string shop;
    std::shared_ptr<const json> doc;
    std::list<std::string>::iterator lru;
  };
  std::shared_ptr<const json> cachedDoc(const std::string& key, const std::string* shop);
  std::shared_ptr<const json> rememberDoc(const std::string& key, const std::string& shop, json doc, bool written);
  void forgetDoc(const std::string& key);
  void settleCache();
  std::unordered_map<std::string, CachedDoc> docCache_;
  std::list<std::string> docLru_;  // most recent first
  std::vector<std::string> docWritten_;  // keys written since the last transaction ended
  // Records dropped from the cache, freed by the request after it lets go of the lock: freeing a
  // whole bill's tree is as dear as building it, and no other request needs to wait for that.
  std::vector<std::shared_ptr<const json>> released_;
  // Text of the records this request stored through putDoc(&&), so a reply that is one of them is
  // not written out a second time.
  std::vector<std::pair<std::shared_ptr<const json>, std::string>> putTexts_;
  std::string storeDoc(const std::string& kind, const std::string& shop, json& doc);
  void keepListKeys(const std::string& kind, const std::string& shop, const json& doc);
  void fillListing();
  uint64_t docWrittenEnds_ = 0, docWrittenRollbacks_ = 0;
  // A searched page of bills, newest first, read in the text index's order; none when too many were written late.
  std::optional<std::vector<std::string>> searchNewest(const ListQuery& q, const DbValue& phrase,
                                                       const std::vector<std::pair<std::string, std::vector<DbValue>>>& conds);
  // Counts of lists that read many records, with the listing writes (and rollbacks) they were made at.
  std::unordered_map<std::string, std::pair<uint64_t, int64_t>> countsKept_;
  uint64_t listingWrites_ = 0;

  Config cfg_;
  Db db_;
  std::recursive_mutex mu_;
  Secret key_;
  httplib::Server svr_;
  std::thread thread_;
  int port_ = 0;
  std::vector<Route> routes_;
  int64_t lastMs_ = 0;

  std::mutex codesMu_;
  std::map<std::string, OneTimeCode> codes_;
  std::mutex triesMu_;
  std::unordered_map<std::string, std::pair<int, int64_t>> tries_;  // key -> (failures in a row, waits until)
  std::unordered_map<std::string, int64_t> totpSteps_;  // user -> last time step used

  // Fault switches
  std::mutex faultMu_;
  int delayMs_ = 0;
  int failCount_ = 0, failStatus_ = 503, failRetryAfter_ = 0;
  int dropCount_ = 0;
  std::string dropPathEnd_;  // when set, only writes whose path ends so are dropped
  bool offline_ = false;
  // Tokens whose signature was already checked: the same text always carries the same claims, so a
  // counter's many requests skip the HMAC and the parse; the expiry is still checked every time.
  std::mutex tokensMu_;
  std::unordered_map<std::string, json> tokensSeen_;
  // Rate window per client key
  std::mutex rateMu_;
  std::map<std::string, std::pair<int64_t, int>> rate_;
};

std::string dumpJson(const json& j);
json envelopeOk(const json& data);
json envelopeFail(const std::string& message, const std::string& code, const json& extra);

// Request bodies nested deeper than this are refused before they are parsed.
constexpr int MAX_JSON_DEPTH = 64;
// The largest whole number a JSON reader in the interface holds exactly (2^53 - 1).
constexpr int64_t MAX_SAFE_PAISE = 9007199254740991;
bool jsonDeeperThan(const std::string& text, int limit);

// Input checks that refuse with 400 and a field name; a field named ...Paise also past MAX_SAFE_PAISE.
std::string needString(const json& body, const char* field, size_t maxLen = 500);
std::optional<std::string> optString(const json& body, const char* field, size_t maxLen = 500);
int64_t needInt(const json& body, const char* field);
std::optional<int64_t> optInt(const json& body, const char* field);
std::optional<bool> optBool(const json& body, const char* field);
// A record's trade field values: absent, null or an object (kept as sent and given back on read).
void checkTradeFields(const json& body, const std::string& where = "tradeFields");

// QR codes of a text: the dark modules as an SVG path in module units, and as an image data URL.
struct QrPath { int size = 0; std::string path; };
QrPath qrPath(const std::string& text);
std::string qrSvgDataUrl(const std::string& text);

// Shared helpers of the families.
std::string trimmed(const std::string& s);
json pageOf(const std::vector<json>& rows, Ctx& c, int defaultLimit = 20, int maxLimit = 100);
struct PageAsk { int page = 1, limit = 20; };
PageAsk pageAsk(Ctx& c, int defaultLimit, int maxLimit);  // page and limit of the query, checked
json pageReply(json items, const PageAsk& a, int64_t total);
// One page of a list read through App::listPage, each record passed through shape (none: as stored).
json listReply(Ctx& c, App::ListQuery q, int defaultLimit, int maxLimit, const std::function<json(const json&)>& shape = nullptr);
// The figures of each issued bill that reports add up, read from the list keys kept beside the
// bills rather than by parsing every record.
struct BillFigures {
  std::string invoiceDay, dueDay, overdueDay, contactId;  // dueDay empty when the bill has none
  int64_t totalPaise = 0, duePaise = 0;
  bool hasContact = false;
};
std::vector<BillFigures> issuedBillFigures(App& app, const std::string& shop);
// One customer's bills in id order, found by the list keys: all but cancelled ones, or only issued ones.
std::vector<json> billsOfContact(App& app, const std::string& shop, const std::string& contactId, bool issuedOnly);
// The party list's standing filter (OVERDUE, ACTIVE, NEW) and its rows' outstanding money and standing.
void partyStandingFilter(App::ListQuery& q, Ctx& c);
std::function<json(const json&)> partyRowShape(Ctx& c);
json businessRecord(App& app, const std::string& shop, const std::string& userId);
json preferencesOf(App& app, const std::string& shop);

// Numbering: the last sequence used per series and financial year, and device lines.
int64_t lastSequence(App& app, const std::string& shop, const std::string& series, const std::string& fy);
void setLastSequence(App& app, const std::string& shop, const std::string& series, const std::string& fy, int64_t n);
std::string deviceDocId(const std::string& shop, const std::string& deviceId);
json offlineLineOf(App& app, const std::string& shop, const json& device);
json numberingOf(App& app, const std::string& shop);
inline constexpr const char* DEFAULT_INVOICE_FORMAT = "{SERIES}/{FY}/{N:4}";
std::string nextFiscalYear(const std::string& fy);
/** The invoice format of a financial year: one set ahead for it, else the current one. */
std::string invoiceFormatFor(const json& numbering, const std::string& fy);

// Invoices, shared with payments and the counter.
std::string istDayOf(const std::string& dateOrMoment);  // "" when unreadable
json invoiceOr404(Ctx& c, const std::string& id);
// A bill body priced as a save would price it (lines, totals, buyer), stored nowhere.
json pricedBill(Ctx& c, const json& draft);
void setBalance(json& inv);  // balanceDuePaise from totalPaise and amountPaidPaise
json publicInvoice(json inv);  // the bill as replies show it
std::shared_ptr<const json> storeDraftInvoice(Ctx& c, const json& draft);  // a new DRAFT bill from a draft body
json pricedDraft(Ctx& c, const json& draft);  // the bill fields a draft body prices to, nothing stored
// Issues a DRAFT bill as POST /invoices/{id}/issue does, `ask` being that call's body.
std::shared_ptr<const json> issueInvoice(Ctx& c, json inv, const json& ask);

// Restaurant table bills. A draft carrying TABLE_BILL_KEY true is priced by the table-goods rule
// only while a TableBillPricing is alive: the cloud's own settle, a bill a counter made offline for
// a restaurant order, or a patch of either.
inline constexpr const char* TABLE_BILL_KEY = "tableBill";

// A field of a stored record, or the fallback when it is missing or of another type.
inline std::string textOr(const json& o, const char* f, const std::string& dflt = "") {
  auto it = o.find(f);
  return it != o.end() && it->is_string() ? it->get<std::string>() : dflt;
}
inline int64_t intOr(const json& o, const char* f) {
  auto it = o.find(f);
  return it != o.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}
// A table bill of a delivery app's order: the app (named) pays its GST, which stays out of the total.
inline constexpr const char* OPERATOR_PAYS_KEY = "taxPaidByOperator";
inline constexpr const char* OPERATOR_NAME_KEY = "operatorName";
inline constexpr const char* RESTAURANT_SAC = "996331";
inline constexpr int DEFAULT_TABLE_RATE_BPS = 500;
struct TableBillPricing {
  TableBillPricing();
  ~TableBillPricing();
  TableBillPricing(const TableBillPricing&) = delete;
  TableBillPricing& operator=(const TableBillPricing&) = delete;
};
bool isServiceCode(const json& hsn);             // a restaurant service: its code begins with "99"
bool tableGoodsAtDishRate(const json& business);  // the shop has not overridden TABLE_GOODS_RATE
// The restaurant order a new bill names (restaurantOrderId), checked: an order of this shop, or one
// not here yet when the shop is a restaurant, holding no other bill; none when the bill names none.
std::optional<std::string> restaurantOrderOfBill(Ctx& c, const json& body);
// Adds a bill to its order's invoiceIds, when the order is here.
void linkBillToOrder(App& app, const std::string& shop, const std::string& orderId, const std::string& invoiceId);
// The ids of the bills, not cancelled, that name this order, oldest first.
json billsNamingOrder(App& app, const std::string& shop, const std::string& orderId);
// The shop's trust settings ({requirePinToEdit, pinAlsoForOwner}), off when never set.
json trustSettingsOf(App& app, const std::string& shop);
// Whether this member must prove the app-lock PIN to cancel a dish already sent to the kitchen.
bool pinForSentDishCancel(App& app, const std::string& shop, const std::string& role);
// Whether a step-up token proves the PIN for exactly this purpose and subject, by this member.
bool stepUpProves(App& app, const json& token, const std::string& userId, const std::string& shop,
                  const std::string& purpose, const std::string& subject);
inline constexpr const char* CANCEL_DISH_PURPOSE = "restaurant.cancelDish";

void registerAuth(App& app);
void registerBusiness(App& app);
void registerCatalog(App& app);
void registerItems(App& app);
void registerMetalRates(App& app);

// The jeweller's rate board of a day, and old gold taken in on a bill at that day's buying rate.
json metalBoardOn(App& app, const std::string& shop, const std::string& day);
std::optional<int64_t> oldGoldValuePaise(App& app, const std::string& shop, const std::string& day, const json& headerFields);
void registerSync(App& app);
void registerInvoiceList(App& app);
void registerConsent(App& app);
void registerVoice(App& app);
bool aiConsentGiven(App& app, const std::string& shop);
void needAiConsent(Ctx& c);  // voice and scan processing: refused (403) until the shop agreed
void registerDocScan(App& app);  // scanned bills to line-by-line drafts
void registerInvoices(App& app);
void registerPayments(App& app);
void registerPos(App& app);
void registerLabels(App& app);
void registerReports(App& app);
std::string pdfFromObjects(const std::vector<std::string>& objects);
std::string pdfText(const std::string& s);  // a PDF string of 7-bit text, anything else as "?"
// Report tables, each a body as POST /insights/render takes it, made into one CSV or PDF file.
std::string reportTablesCsv(const std::vector<json>& tables);
std::string reportTablesPdf(const std::vector<json>& tables);
void registerReminders(App& app);
void registerTaxAtSource(App& app);  // TDS, TCS, the TCS return and Form 16A certificates
void registerCollectionActivity(App& app);
void registerShifts(App& app);
void registerMisc(App& app);
void registerDocumentsRender(App& app);
void registerStock(App& app);
// An item's stock state from its inventory row (none is no stock): "negative", "out", "low" or "".
std::string stockStateOf(const json* inv);
// The items holding a batch in stock that expires within the near-expiry window or has expired.
std::set<std::string> productsWithBatchesToActOn(App& app, const std::string& shop);
void registerBooks(App& app);
void registerPartyStanding(App& app);
void registerSalesDocs(App& app);
void registerEInvoice(App& app);
void registerSalesOrders(App& app);
void registerPriceLists(App& app);
// The price list a bill is priced from: the one it names, else the customer's own active list, else a
// festival list running on the bill's India day (none: the items' own prices).
std::optional<json> priceListFor(App& app, const std::string& shop, const json& contact, const json& draft, const std::string& day);
// An item's price on a list for a quantity in thousandths: its own row from the highest quantity
// reached, else its brand's percent off, else the all-items percent off (none: the item's own price).
std::optional<int64_t> priceFromList(const json& list, const json& item, bool goods, int64_t qtyMillis);
void registerChallans(App& app);  // delivery challans
void registerCreditNotes(App& app);
void registerEstimates(App& app);
void registerCustomFields(App& app);
void registerProjects(App& app);  // contract projects
void registerBalanceLinks(App& app);  // a customer's private balance link
void registerInbox(App& app);  // payment suggestions
json refundFromInbox(Ctx& c);  // POST /payments/{id}/refund without a shift
int64_t refundedPaise(const json& payment);  // every refund of it not voided, whichever path made it
void noteRefund(json& payment, json refund);  // adds it, lowering what is unapplied and closing the payment once all is back
void registerAllDocuments(App& app);  // the debit-note lists
void registerSalesDebitNotes(App& app);
void registerRecurring(App& app);
void registerInvoiceCards(App& app);  // the cards beside one bill
void registerRestaurant(App& app);  // orders from the counters, the floor, bookings and the waiting list
void registerRestaurantSettlements(App& app);  // card and UPI payments matched to what the bank received
// A demo restaurant's areas, tables, kitchen stations, floor settings, delivery apps, bookings and waiting list.
void seedRestaurant(App& app, const std::string& shop, const json& restaurant);
void registerRestaurantSettle(App& app);  // settle and split, room charges, the restaurant's settings
void registerRestaurantReports(App& app);  // best sellers, hours, order types, cancelled dishes, ingredients, food cost
// A demo shop's trust settings, and the room stays of a shop that charges dishes to rooms.
void seedRestaurantSettle(App& app, const std::string& shop, const json& trust, const json& restaurant);

// The kitchen's stock: wastage, supplier challans put into stock, the day's consumption sheet.
void registerKitchenStock(App& app);
// A billed dish line: its index on the bill, its item and its quantity in thousandths.
struct BillDish {
  size_t line;
  std::string productId;
  int64_t qtyMillis;
};
// Dishes with a recipe take its ingredients out of stock when their bill is issued (sign -1);
// sign +1 gives back what that issue took. Returns the lines it moved, whose own stock stays.
std::set<size_t> moveKitchenStock(App& app, const std::string& shop, const json& inv, const std::vector<BillDish>& dishes, int sign);
// Whether the bill line of that id moved its recipe's ingredients rather than its own stock.
bool lineTookRecipe(App& app, const std::string& shop, const json& inv, const std::string& lineId);

// Stock ledger: one append-only movement for every change of an item's stock.
void logStockMove(App& app, const std::string& shop, const std::string& productId, const std::string& type,
                  int64_t deltaMillis, int64_t balanceMillis, const std::string& notes = "", const std::string& godownId = "",
                  const std::string& reason = "");
// Serial units of a stock entry: one record per piece taken in, marked removed when taken out.
void keepSerials(App& app, const std::string& shop, const std::string& productId, const json& serials, bool in);

// Loads the seed file into an empty database; prints the demo users. Returns the problems found.
std::vector<std::string> loadSeed(App& app, const std::string& path, std::ostream& out);

// Counter staff. PIN hashes are PBKDF2-SHA-256 at this many iterations.
constexpr int PIN_ITERATIONS = 600000;
json pinHashOf(const std::string& pin, const std::string& salt);
bool isCounterAction(const std::string& action);
bool counterApprover(const std::string& posRole, const std::string& action);  // may approve it with a PIN
// The person at the counter a write names (body counterStaffId), refused when not active staff.
std::optional<json> counterStaffOf(Ctx& c);
// Refuses a counter write the named person's counter role does not allow.
void needCounterRole(Ctx& c, const std::string& action);
// A guarded write of `action` on the record `target` (for money, of `amount`): refused unless the
// member holds `box`, and, when the person the write names at the counter needs a manager for it,
// unless it carries an unused approval (body approvalId) of exactly that, which it uses up. Gives
// the approval's id when one was used.
std::optional<std::string> needApproval(Ctx& c, const std::string& action, const std::string& box, const std::string& target,
                                        std::optional<int64_t> amount = std::nullopt);

// Text placed inside HTML or SVG markup, attribute values included.
std::string markupEscape(const std::string& s);

}  // namespace dc
