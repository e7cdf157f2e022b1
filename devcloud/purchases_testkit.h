// The supplier bill tests' fixture: saving, reading and receiving bills, the stock of an item,
// the day book's postings of a voucher, and a bill of the kirana's Maharashtra supplier.
#pragma once
#include "server_testkit.h"

namespace dc_test {

class Purchases : public Devcloud {
 protected:
  static Reply save(const json& body, const std::string& key = "", const std::string& token = owner) {
    httplib::Headers h;
    if (!key.empty()) h.emplace("Idempotency-Key", key);
    return cloud->post("/purchases/bills", body, token, h);
  }
  static json saved(const json& body, const std::string& token = owner) {
    auto r = save(body, "", token);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data();
  }
  static Reply receive(const std::string& id, const json& body = json::object(), const std::string& token = owner) {
    return cloud->post("/purchases/bills/" + id + "/receive", body, token);
  }
  static json get(const std::string& path, const std::string& token = owner) {
    auto r = cloud->call("GET", path, "", token);
    EXPECT_EQ(r.status, 200) << path << " " << r.raw;
    return r.data();
  }
  static int64_t onHand(const std::string& shop, const std::string& pid) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto row = cloud->app().shopDocRef("inventory", shop, "inv_" + pid);
    return row ? row->value("onHandMillis", int64_t(0)) : 0;
  }
  static int billCount() { return get("/purchases/bills?page=1&limit=1")["pagination"]["total"]; }
  // The day book's row of a voucher, its postings as account -> debit minus credit.
  static std::map<std::string, int64_t> postings(const std::string& voucherId, const std::string& token = owner) {
    std::map<std::string, int64_t> out;
    auto book = get("/accounting/daybook", token);
    for (auto& r : book["rows"])
      if (r["id"] == voucherId)
        for (auto& p : r["postings"]) out[p["accountCode"]] += p["debitPaise"].get<int64_t>() - p["creditPaise"].get<int64_t>();
    return out;
  }
  static Reply pay(const std::string& billId, const json& body, const std::string& token = owner, const std::string& key = "") {
    httplib::Headers h;
    if (!key.empty()) h.emplace("Idempotency-Key", key);
    return cloud->post("/purchases/bills/" + billId + "/payments", body, token, h);
  }
  static Reply patch(const std::string& path, const json& body, const std::string& token = owner) {
    return cloud->call("PATCH", path, dumpJson(body), token);
  }
  // The money account's balance as the Cash & Bank desk reads it.
  static int64_t accountBalance(const char* id) {
    auto accounts = get("/bank-accounts")["accounts"];
    for (auto& a : accounts)
      if (a["id"] == id) return a["balancePaise"];
    ADD_FAILURE() << "no account " << id;
    return 0;
  }
  // The kirana's counter staff member takes another role (and back with "staff").
  static void staffRole(const std::string& role) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    cloud->app().db().run("UPDATE members SET role=? WHERE user_id='usr_kiran' AND shop_id='biz_ganesh'", {role});
  }
  static json line(const char* pid, const char* qty, int64_t cost, int rate, json extra = json::object()) {
    json l = {{"productId", pid}, {"description", pid}, {"quantity", qty}, {"unitCostPaise", cost}, {"gstRateBps", rate}};
    l.update(extra);
    return l;
  }
  // A bill of the kirana's Gujarat supplier: 5 % on sugar, CGST with SGST.
  static json shahBill(const std::string& number, const char* sugar) {
    return {{"billDate", "2026-07-16"}, {"vendorName", "Shah Wholesale Traders"}, {"contactId", "ct_shah"}, {"billNumber", number},
            {"lines", {line("pr_sugar", sugar, 3900, 500)}}};
  }
  static json deccanBill(const std::string& number) {
    return {{"billDate", "2026-07-15"}, {"vendorName", "Deccan Foods Pvt Ltd"}, {"contactId", "ct_deccan"},
            {"vendorGstin", "27AADCD9033F1ZR"}, {"billNumber", number}, {"dueDate", "2026-08-14"},
            {"lines", {line("pr_sugar", "50", 3800, 500), line("pr_detergent", "12", 9800, 1800, {{"discountBps", 500}}),
                       line("pr_soap", "6", 13200, 1800, {{"discountPaise", 1000}})}},
            {"freightPaise", 50000}, {"freightGstRateBps", 1800}, {"tcsPaise", 150}, {"roundOffPaise", -27}};
  }
};

}  // namespace dc_test
