// The kept totals of the summary pages: tables, the triggers that keep them, and the bills' sales.
#include "totals.h"

#include <vector>

#include "billing.h"
#include "server.h"

namespace dc {

namespace {

// What one list row adds to the totals (sign 1) or takes away (sign -1): `r` is new or old.
// A row whose last bill left goes with it.
std::string billTotalsBy(const char* r, const char* sign) {
  // These expressions make up the row's key and are used in both the INSERT and the DELETE, so the
  // two meet the same row. `overdue` is the category, or the bill's day when that is blank.
  std::string R = r, contact = "coalesce(" + R + ".contact,'')", day = "substr(coalesce(" + R + ".day,''),1,10)",
              overdue = "CASE WHEN coalesce(" + R + ".category,'')='' THEN " + day + " ELSE " + R + ".category END";
  // Taking away is also an upsert, with negative numbers: an issued bill of 1200 with 500 due and
  // sign -1 adds -1 to bills, -1200 to total, -1 to owing and -500 to due. The comparison due>0
  // yields 1 or 0, and a negative due counts as 0 in both columns.
  std::string sql = "INSERT INTO bill_totals SELECT " + R + ".shop, " + contact + ", " + day + ", " + overdue + ", " + sign + ", " + sign +
                    "*coalesce(" + R + ".amount,0), " + sign + "*(coalesce(" + R + ".due,0)>0), " + sign + "*max(coalesce(" + R +
                    ".due,0),0) WHERE " + R + ".kind='invoices' AND " + R + ".status='ISSUED' ON CONFLICT DO UPDATE SET "
                    "bills=bills+excluded.bills, total=total+excluded.total, owing=owing+excluded.owing, due=due+excluded.due;\n";
  if (std::string(sign) == "-1")
    sql += "DELETE FROM bill_totals WHERE shop=" + R + ".shop AND contact=" + contact + " AND day=" + day + " AND overdue=" + overdue +
           " AND bills=0;\n";
  return sql;
}
// Works like billTotalsBy, but a payment counts unless its status is CANCELLED, so one with no
// status counts too. The day is used whole here, not cut to ten characters.
std::string paymentTotalsBy(const char* r, const char* sign) {
  std::string R = r;
  return "INSERT INTO payment_totals SELECT " + R + ".shop, coalesce(" + R + ".day,''), " + sign + ", " + sign + "*coalesce(" + R +
         ".amount,0) WHERE " + R + ".kind='payments' AND coalesce(" + R + ".status,'')<>'CANCELLED' "
         "ON CONFLICT DO UPDATE SET n=n+excluded.n, amount=amount+excluded.amount;\n" +
         (std::string(sign) == "-1" ? "DELETE FROM payment_totals WHERE shop=" + R + ".shop AND day=coalesce(" + R + ".day,'') AND n=0;\n" : "");
}

}  // namespace

// IF NOT EXISTS leaves what a database already has: a changed table or trigger text reaches only
// databases that lack it, unless the old one is dropped first.
void createTotals(App& app) {
  // sales_totals is the sum of bill_sales by shop, day and product, kept by the two triggers. The
  // removal trigger only subtracts, so a product whose last sale went stays as a row of zeros.
  app.db().exec(R"SQL(
CREATE TABLE IF NOT EXISTS bill_totals(shop TEXT NOT NULL, contact TEXT NOT NULL, day TEXT NOT NULL, overdue TEXT NOT NULL,
  bills INTEGER NOT NULL, total INTEGER NOT NULL, owing INTEGER NOT NULL, due INTEGER NOT NULL, PRIMARY KEY(shop, contact, day, overdue));
CREATE TABLE IF NOT EXISTS payment_totals(shop TEXT NOT NULL, day TEXT NOT NULL, n INTEGER NOT NULL, amount INTEGER NOT NULL,
  PRIMARY KEY(shop, day));
CREATE TABLE IF NOT EXISTS bill_sales(shop TEXT NOT NULL, bill TEXT NOT NULL, seq INTEGER NOT NULL, day TEXT NOT NULL,
  product TEXT NOT NULL, millis INTEGER NOT NULL, taxable INTEGER NOT NULL, PRIMARY KEY(shop, bill, seq));
CREATE TABLE IF NOT EXISTS sales_totals(shop TEXT NOT NULL, day TEXT NOT NULL, product TEXT NOT NULL, millis INTEGER NOT NULL,
  taxable INTEGER NOT NULL, PRIMARY KEY(shop, day, product));
CREATE TRIGGER IF NOT EXISTS bill_sales_added AFTER INSERT ON bill_sales BEGIN
  INSERT INTO sales_totals VALUES(new.shop, new.day, new.product, new.millis, new.taxable)
    ON CONFLICT DO UPDATE SET millis=millis+excluded.millis, taxable=taxable+excluded.taxable;
END;
CREATE TRIGGER IF NOT EXISTS bill_sales_removed AFTER DELETE ON bill_sales BEGIN
  UPDATE sales_totals SET millis=millis-old.millis, taxable=taxable-old.taxable WHERE shop=old.shop AND day=old.day AND product=old.product;
END;
)SQL");
  // The listing table must exist by now, as SQLite refuses a trigger on a missing one. An update
  // takes the old row away and adds the new: a bill paid down from 500 to 0 due nets 0 in bills,
  // -1 in owing and -500 in due, and one that moves to another day leaves its old key.
  app.db().exec("CREATE TRIGGER IF NOT EXISTS listing_totals_added AFTER INSERT ON listing BEGIN\n" + billTotalsBy("new", "1") +
                paymentTotalsBy("new", "1") + "END;\n"
                "CREATE TRIGGER IF NOT EXISTS listing_totals_removed AFTER DELETE ON listing BEGIN\n" + billTotalsBy("old", "-1") +
                paymentTotalsBy("old", "-1") + "END;\n"
                "CREATE TRIGGER IF NOT EXISTS listing_totals_changed AFTER UPDATE ON listing BEGIN\n" + billTotalsBy("old", "-1") +
                paymentTotalsBy("old", "-1") + billTotalsBy("new", "1") + paymentTotalsBy("new", "1") + "END;\n");
}

void keepBillSales(App& app, const std::string& shop, const json& bill) {
  const auto& id = bill["id"].get_ref<const std::string&>();
  // Dropping comes before the status check, so a bill that is no longer ISSUED loses its rows, and
  // saving one again does not collide on (shop, bill, seq).
  dropBillSales(app, shop, id);
  auto status = bill.find("status");
  auto lines = bill.find("lines");
  if (status == bill.end() || *status != "ISSUED" || lines == bill.end() || !lines->is_array()) return;
  auto date = bill.find("invoiceDate");
  std::string day = date != bill.end() && date->is_string() ? date->get<std::string>().substr(0, 10) : "";
  // Counts stored lines only: of three lines where the second has no productId, the others get 0
  // and 1.
  int64_t seq = 0;
  for (auto& l : *lines) {
    if (!l.is_object()) continue;
    auto pid = l.find("productId");
    if (pid == l.end() || !pid->is_string()) continue;
    auto q = l.find("quantity");
    auto t = l.find("taxableAmountPaise");
    // A quantity counts only as a string that parses; otherwise it is 0 and the line is still
    // stored with its taxable amount.
    int64_t millis = q != l.end() && q->is_string() ? bill::parseQtyMillis(q->get<std::string>()).value_or(0) : 0;
    int64_t taxable = t != l.end() && t->is_number_integer() ? t->get<int64_t>() : 0;
    app.db().run("INSERT INTO bill_sales VALUES(?,?,?,?,?,?,?)", {shop, id, seq++, day, pid->get<std::string>(), millis, taxable});
  }
}

// The delete trigger takes each removed row off sales_totals, so callers must not adjust the
// totals themselves.
void dropBillSales(App& app, const std::string& shop, const std::string& billId) {
  app.db().run("DELETE FROM bill_sales WHERE shop=? AND bill=?", {shop, billId});
}

void fillSalesTotals(App& app) {
  auto& db = app.db();
  // The mark makes this a one-time fill. If keepBillSales comes to store something different, a
  // new value here and in the INSERT below makes existing databases fill again.
  if (db.oneText("SELECT v FROM meta WHERE k='sales'", {}) == std::optional<std::string>("1")) return;
  // The mark is committed together with the rows it vouches for.
  Tx tx(db);
  db.run("DELETE FROM bill_sales", {});
  // Clears the zeroed rows that the delete trigger leaves behind.
  db.run("DELETE FROM sales_totals", {});
  std::vector<std::pair<std::string, json>> bills;
  {
    // The bills are read in full and the statement's scope is closed before keepBillSales starts
    // writing on the same connection.
    auto st = db.prepare("SELECT shop, body FROM docs WHERE kind='invoices' ORDER BY id");
    while (st.step()) bills.emplace_back(st.text(0), json::parse(st.text(1)));
  }
  for (auto& [shop, b] : bills) keepBillSales(app, shop, b);
  db.run("INSERT INTO meta(k,v) VALUES('sales', '1') ON CONFLICT(k) DO UPDATE SET v=excluded.v", {});
  tx.commit();
}

}  // namespace dc
