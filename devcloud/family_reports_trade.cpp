// The trade reports: each answers a self-describing table (title, typed columns, rows, totals). The
// ones whose records the stand-in keeps (bills with their doctor, salesperson or vehicle, customers'
// routes, batches, serial units, the day's book) are worked out here from those records; a trade
// whose records it does not keep answers its columns with no rows, so the screen shows an empty table.
#include <algorithm>
#include <map>
#include <set>

#include "billing.h"
#include "family_gst_returns.h"
#include "family_reports.h"

namespace dc {

namespace {

// The key ties a column to the data: each row built in rowsOf must carry its value under exactly
// this name, or the column has nothing to show. The kinds used below are text, qty, paise and
// date. The members are bare pointers, which is sound because they point at string literals that
// live as long as the program.
struct Col { const char* key; const char* label; const char* kind; };
// The id is matched against the last part of the request path and compared again in rowsOf to
// choose how rows are made, so the two spellings must stay the same. The order of cols is the
// order in which the columns are answered.
struct TradeTable { const char* id; const char* title; std::vector<Col> cols; };

// Columns that several tables share. Changing a key here renames it in every table that uses the
// constant, so the row builders that write that key must change with it.
const Col PARTY{"party", "Customer", "text"}, BILLS{"bills", "Bills", "qty"}, SALES{"sales", "Sales", "paise"};
const Col ITEM{"item", "Item", "text"}, QTY{"quantity", "Quantity", "qty"}, DATE{"date", "Date", "date"};
const Col STATUS{"status", "Status", "text"}, PHONE{"phone", "Phone", "text"};

// The list is built on the first call and kept, so the reference returned, and iterators into it,
// stay good for the life of the program. An entry added here with no branch in rowsOf is a valid
// report that answers its columns and an empty row list.
const std::vector<TradeTable>& tables() {
  static const std::vector<TradeTable> T = {
      {"batchStock", "Item Batch Report", {ITEM, {"batch", "Batch", "text"}, {"expires", "Expires", "date"}, QTY, {"value", "Value", "paise"}}},
      {"dailyKhata", "Daily khata", {{"item", "Item", "text"}, {"count", "Count", "qty"}, {"amount", "Amount", "paise"}}},
      {"doctorSales", "Doctor-wise sales", {{"doctor", "Doctor", "text"}, BILLS, SALES}},
      {"clinicFollowUps", "Follow-ups due", {{"patient", "Patient", "text"}, PHONE, {"due", "Follow-up day", "date"}, STATUS}},
      {"waiterSales", "Waiter-wise sales", {{"waiter", "Waiter", "text"}, BILLS, SALES, {"incentive", "Incentive", "paise"}}},
      {"roomOccupancy", "Room occupancy", {DATE, {"inUse", "In use", "qty"}, {"rooms", "Rooms", "qty"}, {"percent", "Occupancy %", "qty"}}},
      {"roomRevenue", "Room revenue", {{"room", "Room", "text"}, {"stays", "Stays", "qty"}, {"nights", "Nights", "qty"}, {"billed", "Billed", "paise"}}},
      {"roomMovements", "Arrivals and departures", {DATE, {"guest", "Guest", "text"}, {"room", "Room", "text"}, {"kind", "Arrival or departure", "text"}}},
      {"roomInHouse", "Who is in", {{"guest", "Guest", "text"}, {"room", "Room", "text"}, {"since", "Since", "date"}, {"until", "Until", "date"}}},
      {"variantSales", "Size and colour sales", {ITEM, {"size", "Size", "text"}, {"colour", "Colour", "text"}, QTY}},
      {"garSalesman", "Salesman-wise sales and returns", {{"salesman", "Salesman", "text"}, BILLS, SALES, {"returns", "Returns", "paise"}, {"net", "Net", "paise"}}},
      {"garStockAge", "Stock and age by season and brand", {{"season", "Season", "text"}, {"brand", "Brand", "text"}, QTY, {"cost", "Cost", "paise"}, {"ageDays", "Age in days", "qty"}}},
      {"garSellThrough", "Sell-through by season and brand", {{"season", "Season", "text"}, {"brand", "Brand", "text"}, {"received", "Received", "qty"}, {"sold", "Sold", "qty"}, {"percent", "Sell-through %", "qty"}}},
      {"garArticleProfit", "Profit by article", {{"article", "Article", "text"}, SALES, {"cost", "Cost", "paise"}, {"profit", "Profit", "paise"}}},
      {"garSupplierMargin", "Margin by supplier", {{"supplier", "Supplier", "text"}, SALES, {"cost", "Cost", "paise"}, {"profit", "Profit", "paise"}}},
      {"garB2cLarge", "Large bills to consumers", {DATE, {"number", "Bill", "text"}, PARTY, {"total", "Bill total", "paise"}, {"reported", "Reported in", "text"}, {"missing", "Missing", "text"}}},
      {"warrantyRegister", "Warranty register", {{"serial", "Serial number", "text"}, ITEM, STATUS, PARTY, {"bill", "Bill", "text"}}},
      {"othSalesman", "Sales by salesman", {{"salesman", "Salesman", "text"}, BILLS, SALES, {"returns", "Returns", "paise"}, {"net", "Net", "paise"}}},
      {"othRoute", "Sales by route", {{"route", "Route / area", "text"}, {"customers", "Customers", "qty"}, BILLS, SALES}},
      {"othSlab", "Scheme and slab pricing", {{"scheme", "Scheme", "text"}, BILLS, QTY, {"free", "Free quantity", "qty"}, SALES}},
      {"whDuesRoute", "Dues by route", {{"route", "Route / area", "text"}, {"open", "Open bills", "qty"}, {"owed", "Still owed", "paise"}, {"late", "Late", "paise"}}},
      {"whDuesSalesman", "Dues by salesman", {{"salesman", "Salesman", "text"}, {"open", "Open bills", "qty"}, {"owed", "Still owed", "paise"}, {"late", "Late", "paise"}}},
      {"emiOwed", "Money owed by financers", {{"financer", "Financer", "text"}, BILLS, {"open", "Open bills", "qty"}, {"owed", "Still to come", "paise"}}},
      {"instalmentsDue", "Instalments due", {{"due", "Due", "date"}, PARTY, PHONE, {"amount", "Amount", "paise"}, STATUS}},
      {"stockByPlace", "Stock by showroom and godown", {ITEM, {"showroom", "Showroom", "qty"}, {"godown", "Godown", "qty"}, {"rest", "Elsewhere", "qty"}}},
      {"pesticideRegister", "Pesticide sale register", {DATE, {"bill", "Bill", "text"}, {"buyer", "Buyer", "text"}, ITEM, {"batch", "Batch", "text"}, QTY}},
      {"fertiliserRegister", "Fertiliser sale register", {DATE, {"bill", "Bill", "text"}, {"buyer", "Buyer", "text"}, ITEM, {"batch", "Batch", "text"}, QTY}},
      {"seedRegister", "Seed sale register", {DATE, {"bill", "Bill", "text"}, {"buyer", "Buyer", "text"}, ITEM, {"batch", "Batch", "text"}, QTY}},
      {"readyList", "Glasses due and ready", {{"ready", "Ready on", "date"}, PARTY, PHONE, STATUS, {"balance", "Balance", "paise"}}},
      {"lensStock", "Lens stock by power, index and coating", {ITEM, {"index", "Index", "text"}, {"coating", "Coating", "text"}, {"power", "Power", "text"}, QTY}},
      {"lensDue", "Contact lenses due for replacement", {{"due", "Due", "date"}, PARTY, PHONE, STATUS}},
      {"vehicleSales", "Vehicle-wise sales", {{"vehicle", "Vehicle", "text"}, BILLS, SALES}},
      {"vehicleStock", "Vehicle stock by colour", {{"model", "Model", "text"}, {"colour", "Colour", "text"}, {"opening", "Opening", "qty"}, {"received", "Received", "qty"}, {"sold", "Sold", "qty"}, {"closing", "Closing", "qty"}}},
      {"dealerStock", "Dealer stock (chassis list)", {{"chassis", "Chassis no.", "text"}, {"engine", "Engine no.", "text"}, {"model", "Model", "text"}, {"colour", "Colour", "text"}, {"days", "Days in stock", "qty"}}},
      {"vehicleBookings", "Booking list", {DATE, PARTY, {"model", "Model", "text"}, {"advance", "Advance", "paise"}, {"left", "Left to pay", "paise"}, STATUS}},
      {"financePending", "Finance pending", {DATE, {"bill", "Bill", "text"}, PARTY, {"financer", "Financer", "text"}, {"pending", "Pending", "paise"}}},
      {"insuranceRtoDue", "Insurance and RTO due", {{"due", "Due", "date"}, PARTY, {"vehicle", "Vehicle", "text"}, {"kind", "What is due", "text"}}},
      {"chassisMargin", "Margin per chassis", {{"chassis", "Chassis no.", "text"}, {"model", "Model", "text"}, {"sale", "Sale value", "paise"}, {"cost", "Cost", "paise"}, {"margin", "Margin", "paise"}}},
      {"hypothecationRegister", "Hypothecation register", {DATE, {"bill", "Bill", "text"}, PARTY, {"vehicle", "Vehicle", "text"}, {"financer", "Financer", "text"}, {"loanNo", "Loan no.", "text"}}},
      {"usedVehicles", "Used vehicles register", {DATE, {"vehicle", "Vehicle", "text"}, {"bought", "Bought for", "paise"}, {"sold", "Sold for", "paise"}, {"margin", "Margin", "paise"}, STATUS}},
      {"bookingBoard", "Booking board", {DATE, PARTY, {"model", "Model", "text"}, {"chassis", "Chassis no.", "text"}, STATUS}},
      {"vehicleEnquiries", "Enquiries and test drives", {DATE, PARTY, PHONE, {"model", "Model", "text"}, {"followUp", "Follow-up day", "date"}, STATUS}},
      {"brandSchemes", "Brand schemes and cashback", {{"brand", "Brand", "text"}, {"scheme", "Scheme", "text"}, {"owed", "Owed", "paise"}, {"claimed", "Claimed", "paise"}, {"received", "Received", "paise"}}},
      {"masonCommission", "Mason commission", {{"mason", "Mason", "text"}, {"earned", "Earned", "paise"}, {"paid", "Paid", "paise"}, {"due", "Still to pay", "paise"}}},
      {"oldItems", "Old items register", {DATE, PARTY, ITEM, {"weight", "Weight", "qty"}, {"value", "Value", "paise"}}},
      {"jewSoldByMetal", "Grams sold by metal", {{"metal", "Metal", "text"}, {"purity", "Purity", "text"}, {"sold", "Grams sold", "qty"}, {"returned", "Grams returned", "qty"}, {"net", "Net grams", "qty"}}},
      {"jewBoughtByMetal", "Grams bought by metal", {{"metal", "Metal", "text"}, {"purity", "Purity", "text"}, {"bought", "Grams bought", "qty"}}},
      {"jewMakingIncome", "Making-charge income", {{"month", "Month", "text"}, {"making", "Making charges", "paise"}, {"wastage", "Wastage", "paise"}, {"discount", "Discount on making", "paise"}}},
      {"jewOldGold", "Old gold taken", {DATE, {"voucher", "Voucher", "text"}, {"metal", "Metal", "text"}, {"weight", "Weight", "qty"}, {"fine", "Fine weight", "qty"}, {"value", "Value", "paise"}}},
      {"jewFineMetal", "Fine metal balance", {{"metal", "Metal", "text"}, {"stock", "In stock", "qty"}, {"karigars", "With karigars", "qty"}, {"oldGold", "In old gold", "qty"}}},
      {"jewKarigarLoss", "Loss per karigar", {{"karigar", "Karigar", "text"}, {"given", "Fine given", "qty"}, {"lost", "Fine lost", "qty"}, {"percent", "Loss %", "qty"}, {"over", "Over allowance", "qty"}}},
      {"jewHuid", "HUID register", {{"huid", "HUID", "text"}, ITEM, {"batch", "Hallmark batch", "text"}, {"bill", "Bill", "text"}, STATUS}},
      {"lrRegister", "LR register", {DATE, {"lr", "LR no.", "text"}, {"consignor", "Consignor", "text"}, {"from", "From", "text"}, {"to", "To", "text"}, {"freight", "Freight", "paise"}}},
      {"lrPending", "Pending deliveries", {DATE, {"lr", "LR no.", "text"}, {"to", "To", "text"}, {"days", "Days", "qty"}, STATUS}},
      {"lrTransit", "Goods in transit", {{"lr", "LR no.", "text"}, {"lorry", "Lorry", "text"}, {"driver", "Driver", "text"}, {"lastSeen", "Last seen", "text"}, {"days", "Days", "qty"}}},
      {"lrUnbilled", "Unbilled freight", {DATE, {"lr", "LR no.", "text"}, PARTY, {"freight", "Freight", "paise"}, {"billBy", "Bill by", "date"}}},
      {"lrStatement", "LR-wise statement", {DATE, {"lr", "LR no.", "text"}, {"freight", "Freight", "paise"}, {"bill", "Freight bill", "text"}}},
      {"lrMonthly", "Monthly statement", {{"month", "Month", "text"}, {"lrs", "LRs", "qty"}, {"billed", "Freight billed", "paise"}, {"received", "Received", "paise"}}},
      {"lrOutstanding", "Outstanding freight by party", {PARTY, {"openBills", "Open freight bills", "paise"}, {"unbilled", "LRs not billed", "paise"}, {"total", "Total", "paise"}}},
      {"gtaInward", "Freight under reverse charge", {DATE, {"transporter", "Transporter", "text"}, {"taxable", "Taxable value", "paise"}, {"tax", "Tax you pay", "paise"}}},
      {"tdsCerts", "TDS certificates and 26AS", {{"quarter", "Quarter", "text"}, PARTY, {"cut", "TDS cut", "paise"}, {"form16a", "Form 16A", "text"}, {"in26as", "In 26AS", "paise"}}},
  };
  return T;
}

// Written as an array rather than an object keyed by column, so the order of the table definition
// is kept in the answer.
json columnsOf(const TradeTable& t) {
  json out = json::array();
  for (auto& c : t.cols) out.push_back({{"key", c.key}, {"label", c.label}, {"kind", c.kind}});
  return out;
}

std::string text(const json& o, const char* f) { return textOr(o, f); }
// Reads an amount without throwing: a field that is missing, null, text or a fraction counts as 0,
// so one incomplete record adds nothing to a sum instead of failing the whole report.
int64_t paise(const json& o, const char* f) {
  auto it = o.find(f);
  return it != o.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// Gives the label that person-wise reports group by. An empty id and an id with no row in users
// get different labels, so sales made without a salesperson stay apart from those of people no
// longer listed. All ids that are not found share the one "(removed user)" row.
std::string userName(App& app, const std::string& id) {
  if (id.empty()) return "No salesman";
  return app.db().oneText("SELECT coalesce(name, email) FROM users WHERE id=?", {id}).value_or("(removed user)");
}

// Gives the label that route reports group by. It answers "No route" for a bill without a contact,
// a contact that is not found, or one whose route is blank, so the money on those bills still
// appears in the report and its totals.
std::string routeOf(App& app, const std::string& shop, const std::string& contact) {
  auto d = contact.empty() ? nullptr : app.shopDocRef("contacts", shop, contact);
  if (!d) return "No route";
  // The route inside tradeFields wins over the one on the contact itself. The is_object test comes
  // first because tradeFields may be absent or hold something else, and then an empty object
  // stands in for it. Trimming makes a route of spaces count as blank and lets the fallback on the
  // next line run.
  auto r = trimmed(textOr(d->value("tradeFields", json::object()).is_object() ? (*d)["tradeFields"] : json::object(), "route"));
  if (r.empty()) r = trimmed(textOr(*d, "route"));
  return r.empty() ? "No route" : r;
}

// The period's counted bills, by their list keys.
std::vector<json> billsOf(App& app, const std::string& shop, const ReportPeriod& p) {
  std::vector<json> out;
  // The from and to days go to datedRecords, and countedBill then decides which records count.
  // Every report built on this function therefore shares one rule for what a bill is.
  for (auto& inv : gstret::datedRecords(app, shop, "invoices", p.from, p.to))
    if (gstret::countedBill(inv)) out.push_back(std::move(inv));
  return out;
}

// Running sums for one row of a grouped report, with money in paise. The parties are a set so that
// a customer with several bills is counted once: three bills from two contacts give bills 3 and
// parties 2.
struct Group { int64_t bills = 0, sales = 0, returns = 0; std::set<std::string> parties; };

// Bills grouped by what `keyOf` reads from each, largest sales first.
json groupedRows(std::map<std::string, Group>& groups, const char* keyCol, bool withReturns, bool withParties) {
  // A map is ordered by its key and cannot be sorted by amount, so the groups are copied into a
  // vector first.
  std::vector<std::pair<std::string, Group>> v(groups.begin(), groups.end());
  // Equal sales fall back to the name, which keeps the order the same from one request to the
  // next. Sales of 500 for B, 900 for C and 500 for A come out as C, A, B.
  std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.second.sales != b.second.sales ? a.second.sales > b.second.sales : a.first < b.first; });
  json rows = json::array();
  for (auto& [k, g] : v) {
    json r = {{keyCol, k}, {"bills", g.bills}, {"sales", g.sales}};
    // Net may be negative. A salesperson with no sales in the period but 20000 paise of returns
    // gets sales 0, returns 20000 and net -20000, and sorts among the rows without sales.
    if (withReturns) { r["returns"] = g.returns; r["net"] = g.sales - g.returns; }
    if (withParties) r["customers"] = static_cast<int64_t>(g.parties.size());
    rows.push_back(r);
  }
  return rows;
}

// Adds up the named columns over finished rows, so the totals agree with what is listed. Cells
// that are null, text or missing are passed over: 300, null and 200 give 500. Each key asked for
// is present in the result, as 0 when nothing could be added.
json totalsOf(const json& rows, std::initializer_list<const char*> keys) {
  json t = json::object();
  for (auto k : keys) {
    int64_t s = 0;
    for (auto& r : rows) if (r.contains(k) && r[k].is_number_integer()) s += r[k].get<int64_t>();
    t[k] = s;
  }
  return t;
}

json dailyKhata(Ctx& c) {
  auto day = c.query("date", c.app.todayIst());
  // Both tests are needed: the length rules out longer or shorter forms, and the day must come
  // back from istDayOf unchanged. The text is then compared directly with the day column, so
  // another spelling of the same day would find no rows and look like a day without business.
  if (day.size() != 10 || istDayOf(day) != day) throw ApiFail{400, "date must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "date"}}};
  // A SUM without GROUP BY gives exactly one row even when nothing matches, and coalesce turns its
  // NULLs into 0. That is why one step is enough and a day without bills reads as zeros. An empty
  // contact marks a walk-in sale.
  auto b = c.app.db().prepare("SELECT coalesce(SUM(bills),0), coalesce(SUM(total),0), coalesce(SUM(due),0), "
                              "coalesce(SUM(CASE WHEN contact='' THEN total ELSE 0 END),0) FROM bill_totals WHERE shop=?1 AND day=?2");
  b.bindAll({c.shopId, day});
  b.step();
  // Payments are read by their own day, separately from the bills above, so the money collected is
  // not tied to the bills made that day.
  auto pay = c.app.db().prepare("SELECT coalesce(SUM(n),0), coalesce(SUM(amount),0) FROM payment_totals WHERE shop=?1 AND day=?2");
  pay.bindAll({c.shopId, day});
  pay.step();
  // The amounts overlap: walk-in sales and the sum still owed are drawn from the same bills as the
  // first row. Adding the column up would count money twice, and rowsOf gives no totals for this
  // report. A null count marks a row for which no count is worked out.
  return json::array({
      {{"item", "Bills made"}, {"count", b.integer(0)}, {"amount", b.integer(1)}},
      {{"item", "Walk-in sales"}, {"count", nullptr}, {"amount", b.integer(3)}},
      {{"item", "Still owed on these bills"}, {"count", nullptr}, {"amount", b.integer(2)}},
      {{"item", "Money collected"}, {"count", pay.integer(0)}, {"amount", pay.integer(1)}},
  });
}

// The rows (and totals) of a report the stand-in works out; none for one whose records it lacks.
std::pair<json, json> rowsOf(Ctx& c, const std::string& id) {
  auto& app = c.app;
  const auto& shop = c.shopId;
  // A null in the second place of the pair means the report has no totals, and the route handler
  // then leaves the field out of the answer.
  json none = nullptr;
  if (id == "dailyKhata") return {dailyKhata(c), none};
  // These five reports share one pass over the period's bills and differ only in the key each bill
  // is grouped under, plus the returns that the two salesman reports add.
  if (id == "doctorSales" || id == "vehicleSales" || id == "garSalesman" || id == "othSalesman" || id == "othRoute") {
    auto p = reportPeriodOf(c);
    std::map<std::string, Group> groups;
    std::map<std::string, std::string> keyOfBill;
    bool byPerson = id == "garSalesman" || id == "othSalesman";
    for (auto& inv : billsOf(app, shop, p)) {
      std::string key;
      if (id == "doctorSales") key = trimmed(text(inv, "doctorName"));
      else if (id == "vehicleSales") {
        // The registration number in tradeFields is preferred, and the bill's own vehicleNumber is
        // used when that is blank. A tradeFields that is not an object is treated as blank rather
        // than read.
        auto tf = inv.value("tradeFields", json::object());
        key = trimmed(tf.is_object() ? textOr(tf, "vehicleRegNo") : "");
        if (key.empty()) key = trimmed(text(inv, "vehicleNumber"));
      } else if (byPerson) key = userName(app, text(inv, "salespersonUserId"));
      else key = routeOf(app, shop, text(inv, "contactId"));
      if (key.empty()) continue;  // a bill with no doctor or vehicle is not in those reports
      auto& g = groups[key];
      ++g.bills;
      g.sales += paise(inv, "totalPaise");
      g.parties.insert(text(inv, "contactId"));
      keyOfBill[text(inv, "id")] = key;
    }
    // Returns are put under the salesperson of the original bill, but in the period of the note's
    // own day. A bill of an earlier period returned in this one therefore still takes its amount
    // off this period's net, and can create a row that has no bills at all.
    if (byPerson)
      for (auto& n : app.listDocs("creditNotes", shop)) {
        auto day = gstret::noteDay(n);
        // Days are compared as text, and both ends of the period are included. Notes in any status
        // other than ISSUED are left out.
        if (text(n, "status") != "ISSUED" || day < p.from || day > p.to) continue;
        auto bill = app.shopDocRef("invoices", shop, text(n, "originalInvoiceId"));
        // When the original bill cannot be found, the empty id makes userName answer "No
        // salesman", so the return still lowers the net total instead of dropping out of the
        // report.
        groups[userName(app, bill ? text(*bill, "salespersonUserId") : "")].returns += paise(n, "totalPaise");
      }
    // This name must equal the key of the first column in the matching entry of tables(), since
    // the screen finds the cell by it.
    const char* col = id == "doctorSales" ? "doctor" : id == "vehicleSales" ? "vehicle" : byPerson ? "salesman" : "route";
    auto rows = groupedRows(groups, col, byPerson, id == "othRoute");
    return {rows, byPerson ? totalsOf(rows, {"bills", "sales", "returns", "net"}) : totalsOf(rows, {"bills", "sales"})};
  }
  if (id == "whDuesRoute" || id == "whDuesSalesman") {
    auto today = app.todayIst();
    // Takes every issued bill with something still owed, whatever its date, as no period applies
    // to dues. For these rows the category column is read as the day payment is due, and a bill
    // without one falls back to the first ten characters of its own day.
    auto st = app.db().prepare("SELECT contact, coalesce(person,''), due, CASE WHEN coalesce(category,'')<>'' THEN category ELSE substr(day,1,10) END "
                               "FROM listing WHERE shop=?1 AND kind='invoices' AND status='ISSUED' AND coalesce(due,0)>0");
    st.bindAll({shop});
    struct Due { int64_t open = 0, owed = 0, late = 0; };
    std::map<std::string, Due> by;
    // The result is read to its end before names and routes are looked up, so the queries those
    // lookups make do not run in the middle of this one.
    std::vector<std::tuple<std::string, std::string, int64_t, std::string>> found;
    while (st.step()) found.emplace_back(st.text(0), st.text(1), st.integer(2), st.text(3));
    for (auto& [contact, person, due, dueDay] : found) {
      auto& d = by[id == "whDuesRoute" ? routeOf(app, shop, contact) : userName(app, person)];
      ++d.open;
      d.owed += due;
      // Late is a part of owed, not an addition to it, and a bill due today is not yet late. With
      // 1000 paise due yesterday and 500 due today, the row shows open 2, owed 1500 and late 1000.
      if (!dueDay.empty() && dueDay < today) d.late += due;
    }
    json rows = json::array();
    const char* col = id == "whDuesRoute" ? "route" : "salesman";
    // Rows come out in name order, as the map keeps them, unlike the sales reports, which put the
    // largest first.
    for (auto& [k, d] : by) rows.push_back({{col, k}, {"open", d.open}, {"owed", d.owed}, {"late", d.late}});
    return {rows, totalsOf(rows, {"open", "owed", "late"})};
  }
  if (id == "batchStock") {
    json rows = json::array();
    for (auto& b : app.listDocs("batches", shop)) {
      // Quantities are held in thousandths of a unit, so 2.5 is 2500 and no floating point is
      // involved. A missing or unreadable quantity becomes 0, and the next line then leaves the
      // batch out along with those that are used up.
      auto q = bill::parseQtyMillis(textOr(b, "quantityInStock", "0")).value_or(0);
      if (q <= 0) continue;
      auto prod = app.shopDocRef("products", shop, text(b, "productId"));
      // The value stays null when the product is gone or has no whole-number purchase price, which
      // keeps an unknown value apart from a value of zero.
      json value = nullptr;
      // Price times thousandths is divided by 1000, with 500 added first so that half a paisa
      // rounds up: 333 paise at 1.5 units is 333 * 1500 = 499500, plus 500 is 500000, giving 500
      // paise. The product is formed in 128 bits because a large price and quantity together could
      // overflow 64.
      if (prod && prod->contains("purchasePricePaise") && (*prod)["purchasePricePaise"].is_number_integer())
        value = static_cast<int64_t>((static_cast<__int128>((*prod)["purchasePricePaise"].get<int64_t>()) * q + 500) / 1000);
      // Cutting to ten characters drops any time after the day, so the comparison with the last
      // day of 2099 works. That day is answered as null, meaning no expiry to show.
      auto exp = text(b, "expDate").substr(0, 10);
      rows.push_back({{"item", prod ? textOr(*prod, "name") : std::string("(removed item)")}, {"batch", text(b, "batchNo")},
                      {"expires", exp == "2099-12-31" ? json(nullptr) : json(exp)}, {"quantity", bill::qtyText(q)}, {"value", value}});
    }
    // Batches that expire soonest come first, and the item name settles equal days. A null expiry
    // is compared as "9999", which sorts after any day of an earlier year and so puts those
    // batches at the end.
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
      auto ea = a["expires"].is_string() ? a["expires"].get<std::string>() : "9999", eb = b["expires"].is_string() ? b["expires"].get<std::string>() : "9999";
      return ea != eb ? ea < eb : a["item"].get<std::string>() < b["item"].get<std::string>();
    });
    // With no batch valued there is no total to give, rather than a total of nothing.
    bool valued = std::any_of(rows.begin(), rows.end(), [](const json& r) { return r["value"].is_number_integer(); });
    return {rows, valued ? totalsOf(rows, {"value"}) : none};
  }
  if (id == "warrantyRegister") {
    auto q = trimmed(c.query("q"));
    std::string want;
    // Both the search text and each serial number are put in capitals, so case does not matter.
    // The cast to unsigned char is required because toupper is undefined for negative values,
    // which a plain char can hold for bytes outside ASCII.
    for (char ch : q) want += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    json rows = json::array();
    if (want.empty()) return {rows, none};  // found by its serial number: nothing until one is typed
    for (auto& u : app.listDocs("serials", shop)) {
      std::string serial = text(u, "serialNo"), up;
      for (char ch : serial) up += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      // Any part of the number may match, so typing "b12" finds "AB123".
      if (up.find(want) == std::string::npos) continue;
      auto prod = app.shopDocRef("products", shop, text(u, "productId"));
      auto bill = text(u, "soldInvoiceId").empty() ? nullptr : app.shopDocRef("invoices", shop, text(u, "soldInvoiceId"));
      // Any status other than SOLD is shown as in stock. The customer's name is passed on as
      // stored, or as null when the unit has none, and the bill is null when there is no sale or
      // its invoice is not found.
      rows.push_back({{"serial", serial}, {"item", prod ? textOr(*prod, "name") : std::string()}, {"status", text(u, "status") == "SOLD" ? "Sold" : "In stock"},
                      {"party", u.value("customerName", json())}, {"bill", bill ? json(text(*bill, "invoiceNumber")) : json(nullptr)}});
      // The cap counts matches, not units looked at, so a short search text cannot return an
      // endless list. The matches kept are the first 200 in the order listDocs gives.
      if (rows.size() >= 200) break;
    }
    return {rows, none};
  }
  // The stand-in keeps no records of this trade desk: the table with no rows. A period, when one is
  // asked, is still checked.
  if (c.hasQuery("from") || c.hasQuery("to")) reportPeriodOf(c);
  return {json::array(), none};
}

}  // namespace

// One route serves all the trade reports, with the id taken from the path. A new report needs an
// entry in tables() to be reachable and a branch in rowsOf to have rows.
void registerTradeReports(App& app) {
  app.route("GET", "/insights/trade/{id}", [](Ctx& c) {
    const auto& id = c.params[0];
    auto& all = tables();
    auto t = std::find_if(all.begin(), all.end(), [&](const TradeTable& x) { return id == x.id; });
    // Checked before any rows are worked out, so an unknown id is refused here and the empty
    // answer at the end of rowsOf is reached only by ids that have a table.
    if (t == all.end()) throw ApiFail{404, "There is no trade report of that name", "NOT_FOUND", {{"id", id}}};
    auto [rows, totals] = rowsOf(c, id);
    json out = {{"title", t->title}, {"columns", columnsOf(*t)}, {"rows", rows}};
    // Totals are left out when the report has none or when there are no rows, so an empty table
    // does not carry a line of zeros. A reader of the answer must treat the field as optional.
    if (!totals.is_null() && !rows.empty()) out["totals"] = totals;
    return out;
  }, {true, "reports.read"});
}

}  // namespace dc
