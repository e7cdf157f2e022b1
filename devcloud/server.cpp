// The server's life: construction with every family's routes, start and stop, the clock, the log.
#include "server.h"
#include "family_exchanges.h"
#include "financials.h"
#include "ledger.h"
#include "purchases.h"
#include "money.h"
#include "offers.h"

#include <openssl/crypto.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <thread>

namespace dc {

// Rooms, tariffs, stays and their checkout bill, the board and the night audit (family_rooms.cpp).
void registerRooms(App& app);

// The reports screen's figures (family_reports_insights.cpp).
void registerReportInsights(App& app);
void registerReportRuns(App& app);

// Families whose routes no other file calls into.
void registerGstReturns(App& app);  // GSTR-1, GSTR-3B, the ARN and the GSTR-2B match
void registerTally(App& app);       // the books as files for Tally
void registerCommission(App& app);  // mechanics' and masons' commission
void registerMandi(App& app);       // mandi lots, vehicles, pattis and farmer payouts
void registerDelivery(App& app);    // delivery rounds: customers, day sheets and marks
void registerDairy(App& app);       // milk collection: entries with fat and SNF, dues, ten-day cycles
void registerGstPortal(App& app);   // supplier bills (IMS), reverse charge and filing on the GST portal
void registerGstCompliance(App& app);  // due dates, late fees, annual returns, TCS settings
void registerGstStockCredit(App& app); // credit in lost stock, ITC-01 and ITC-03 lists
void registerTransport(App& app);   // lorry receipts, branches and truck sheets
void registerJobWork(App& app);     // material given to job workers and sub-contractors
void registerCare(App& app);        // a clinic's care plans, their visits and bills
void registerCourier(App& app);     // a courier franchise's parcels, rate chart and per-sender bills
void registerLab(App& app);         // a clinic's laboratory samples, their results, reports and bills
void registerGarage(App& app);      // vehicles due for service, follow-up marks, vehicle history, service packages
void registerJobOrders(App& app);   // job orders: repairs, vehicles, tailoring, events, print jobs
void registerRentals(App& app);     // a hire shop's bookings, goods out and back, deposits and the bill
void registerRealty(App& app);      // a builder's units, bookings by stage, stage bills and hand-over
void registerLoads(App& app);       // truck loads of tiles and chemicals, dispatched on a delivery challan
void registerWarehouse(App& app);   // a cold store's lots of bags, loans against them and the rent bill
void registerFactory(App& app);     // recipes, production entries, work orders and their reports
void registerMemberships(App& app); // fee plans, enrolments and their draft bills, dues
void registerStaff(App& app);       // staff, commission rules and each month's commission
void registerMessaging(App& app);   // message wording, a party's fresh WhatsApp address, the outbox
void registerJobChallans(App& app); // job-work challans: goods out and back, return limits, ITC-04

App::App(Config cfg) : cfg_(std::move(cfg)), db_(cfg_.dataPath), key_(randomBytes(32)) {
  createSchema();
  // Node clients close a pooled connection 1 s before the Keep-Alive timeout the server announces,
  // so 1 s would mean a new connection per request; stop() waits at most this long for idle ones.
  svr_.set_keep_alive_timeout(3);
  svr_.set_keep_alive_max_count(10000);
  svr_.set_tcp_nodelay(true);
  // cpp-httplib keeps a thread per open keep-alive connection: room for several counters and browsers.
  // (The library takes ownership of the queue it is handed.)
  svr_.new_task_queue = [] { return new httplib::ThreadPool(48); };  // replies go out in two writes; without it each waits on a delayed ACK
  // A scanned bill of up to 10 MiB comes as one multipart upload.
  svr_.set_payload_max_length(12 * 1024 * 1024);
  auto h = [this](const httplib::Request& q, httplib::Response& r) { handle(q, r); };
  svr_.Get(".*", h);
  svr_.Post(".*", h);
  svr_.Put(".*", h);
  svr_.Patch(".*", h);
  svr_.Delete(".*", h);
  svr_.Options(".*", h);
  registerAuth(*this);
  registerBusiness(*this);
  registerCatalog(*this);
  registerItems(*this);
  registerMetalRates(*this);
  registerSync(*this);
  registerInvoiceList(*this);
  registerConsent(*this);
  registerVoice(*this);
  registerDocScan(*this);
  registerInvoices(*this);
  registerOffers(*this);
  registerPayments(*this);
  registerPos(*this);
  registerLabels(*this);
  registerReports(*this);
  registerReportInsights(*this);
  registerReportRuns(*this);
  registerReminders(*this);
  registerMessaging(*this);
  registerShifts(*this);
  registerMisc(*this);
  registerDocumentsRender(*this);
  registerStock(*this);
  registerBooks(*this);
  registerFinancials(*this);
  registerOverdueInterest(*this);
  registerExpenses(*this);
  registerPartyStanding(*this);
  registerSalesDocs(*this);
  registerEInvoice(*this);
  registerSalesOrders(*this);
  registerPriceLists(*this);
  registerChallans(*this);
  registerCreditNotes(*this);
  registerExchanges(*this);
  registerEstimates(*this);
  registerCustomFields(*this);
  registerProjects(*this);
  registerInbox(*this);
  registerAllDocuments(*this);
  registerBalanceLinks(*this);  // a customer's private balance link
  registerSalesDebitNotes(*this);
  registerRecurring(*this);
  registerInvoiceCards(*this);
  registerRestaurant(*this);
  registerRestaurantSettlements(*this);
  registerRestaurantSettle(*this);
  registerRestaurantReports(*this);
  registerKitchenStock(*this);
  registerMoneyAccounts(*this);
  registerCheques(*this);
  registerStatements(*this);
  registerReconciliation(*this);
  registerPurchases(*this);
  registerPurchaseBillActions(*this);
  registerPurchaseOrders(*this);
  registerSupplierDebitNotes(*this);
  registerStationery(*this);
  registerSupplierPayables(*this);
  registerLoans(*this);
  registerTally(*this);
  registerCommission(*this);
  registerMandi(*this);
  registerDelivery(*this);
  registerMemberships(*this);
  registerDairy(*this);
  registerTaxAtSource(*this);
  registerGstReturns(*this);
  registerCollectionActivity(*this);
  registerGstPortal(*this);
  registerGstCompliance(*this);
  registerGstStockCredit(*this);
  registerTransport(*this);
  registerJobWork(*this);
  registerCare(*this);
  registerCourier(*this);
  registerLab(*this);
  registerGarage(*this);
  registerJobOrders(*this);
  registerRentals(*this);
  registerRealty(*this);
  registerLoads(*this);
  registerWarehouse(*this);
  registerFactory(*this);
  registerRooms(*this);
  registerStaff(*this);
  registerJobChallans(*this);
}

App::~App() {
  stop();
  for (auto* secret : {&cfg_.demoPassword, &cfg_.demoPin, &cfg_.controlToken})
    if (!secret->empty()) OPENSSL_cleanse(secret->data(), secret->size());
  std::lock_guard<std::mutex> g(codesMu_);
  for (auto& [k, v] : codes_) OPENSSL_cleanse(v.code.data(), v.code.size());
}

int App::start() {
  port_ = cfg_.port == 0 ? svr_.bind_to_any_port("127.0.0.1") : (svr_.bind_to_port("127.0.0.1", cfg_.port) ? cfg_.port : -1);
  if (port_ <= 0) return -1;
  thread_ = std::thread([this] { svr_.listen_after_bind(); });
  // stop() does nothing before the loop runs, and a server stopped then would never end.
  for (int i = 0; i < 5000 && !svr_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return port_;
}

void App::stop() {
  if (thread_.joinable()) {
    svr_.stop();
    thread_.join();
  }
}

void App::log(const std::string& line) {
  std::lock_guard<std::mutex> g(codesMu_);
  std::cout << "devcloud: " << line << std::endl;
}

int64_t App::nowSec() const {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

static std::string isoOfMs(int64_t ms) {
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

std::string App::nowIso() {
  int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::lock_guard<std::recursive_mutex> g(mu_);
  if (ms <= lastMs_) ms = lastMs_ + 1;
  lastMs_ = ms;
  return isoOfMs(ms);
}

std::string App::todayIst() const {
  std::time_t t = static_cast<std::time_t>(nowSec() + 330 * 60);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

}  // namespace dc
