// Loads the demo shops from a seed file into an empty database and prints the demo users.
#include <fstream>
#include <ostream>

#include "billing.h"
#include "offers.h"
#include "server.h"

namespace dc {

namespace {

// Prints one line per membership rather than per user: someone in two shops appears twice, and a
// user without a members row is left out by the join.
void printUsers(App& app, std::ostream& out) {
  auto st = app.db().prepare(
      "SELECT u.email, m.role, m.shop_id, u.totp_on, u.two_step_required FROM users u JOIN members m ON m.user_id=u.id "
      "ORDER BY u.rowid, m.rowid");
  while (st.step()) {
    out << "devcloud: demo user " << st.text(0) << " role " << st.text(1) << " shop " << st.text(2);
    // An enrolled second step wins over a required one, so a line carries at most one of the two
    // notes.
    if (st.integer(3)) out << " two-step on";
    else if (st.integer(4)) out << " two-step to set up";
    out << "\n";
  }
}

}  // namespace

// An unreadable file or one that is not a JSON object ends the load before anything is written. A
// bad GSTIN is only added to the returned problems, and its shop or contact is stored all the
// same. The lock is held to the end; being recursive, it lets calls made here, such as nowIso(),
// take it again.
std::vector<std::string> loadSeed(App& app, const std::string& path, std::ostream& out) {
  std::vector<std::string> problems;
  std::lock_guard<std::recursive_mutex> g(app.mu());
  std::ifstream f(path);
  if (!f) { problems.push_back("cannot read the seed file " + path); return problems; }
  // With exceptions turned off, broken JSON comes back as a discarded value, which the object
  // check below refuses.
  auto seed = json::parse(f, nullptr, false);
  if (!seed.is_object()) { problems.push_back("the seed file is not a JSON object"); return problems; }
  // Releases live in the App object, so they are set on every start, before the branch for an
  // already seeded database returns.
  if (seed.contains("releases")) app.releases = seed["releases"];
  const auto& cfg0 = app.config();
  // Every demo staff member has the demo PIN: one derivation (and salt) per start serves them all,
  // since 600,000 iterations for each would slow every start.
  json demoHash;
  // The mark is written in the same transaction as the seeded records, so the two are committed
  // together.
  if (app.db().oneText("SELECT v FROM meta WHERE k='seeded'", {})) {  // a data file seeded on an earlier run
    // The demo password and PIN are settings of this run: the demo users take them again.
    Tx tx(app.db());
    for (auto& u : seed.value("users", json::array()))
      app.db().run("UPDATE users SET password=? WHERE id=?", {hashPassword(cfg0.demoPassword), u.value("id", "")});
    for (auto& b : seed.value("businesses", json::array()))
      for (auto& st : b.value("posStaff", json::array())) {
        // Only the pin field is replaced, so other changes to the stored record survive. Staff no
        // longer stored are skipped, and an empty demo PIN leaves the old hash in place.
        auto s = app.getShopDoc("posStaff", b.value("id", ""), st.value("id", ""));
        if (!s || cfg0.demoPin.empty()) continue;
        if (demoHash.is_null()) demoHash = pinHashOf(cfg0.demoPin, randomBytes(16));
        (*s)["pin"] = demoHash;
        app.putDoc("posStaff", b.value("id", ""), *s);
      }
    tx.commit();
    printUsers(app, out);
    return problems;
  }
  const auto& cfg = app.config();
  Tx tx(app.db());
  for (auto& u : seed.value("users", json::array())) {
    std::string twoStep = u.value("twoStep", "");
    // "enrolled" gets a fresh random secret and totp_on 1; "required" gets a NULL secret and only
    // two_step_required 1; other values leave both flags 0.
    std::string secret = twoStep == "enrolled" ? base32(randomBytes(20)) : "";
    app.db().run("INSERT INTO users(id,email,name,password,totp_secret,totp_on,two_step_required) VALUES(?,?,?,?,?,?,?)",
                 {u.value("id", ""), u.value("email", ""), u.value("name", ""), hashPassword(cfg.demoPassword),
                  secret.empty() ? DbValue(nullptr) : DbValue(secret), int64_t(twoStep == "enrolled"), int64_t(twoStep == "required")});
  }
  for (auto b : seed.value("businesses", json::array())) {
    std::string shop = b.value("id", "");
    if (auto g2 = b.value("gstin", json()); g2.is_string())
      if (auto p = bill::gstinProblem(g2)) problems.push_back(shop + ": " + *p);
    // Absent boxes are stored as NULL, which stays distinct from an empty list.
    for (auto& m : b.value("members", json::array()))
      app.db().run("INSERT INTO members(user_id,shop_id,role,boxes) VALUES(?,?,?,?)",
                   {m.value("userId", ""), shop, m.value("role", "staff"),
                    m.contains("boxes") ? DbValue(dumpJson(m["boxes"])) : DbValue(nullptr)});
    // Moves a section out of the business, giving null when it is absent. What remains in b
    // becomes the business record, so every section must be taken before b is stored.
    auto take = [&](const char* key) { json v = b.value(key, json()); b.erase(key); return v; };
    json members = take("members"), prefs = take("preferences"), numbering = take("numbering"), stores = take("stores"),
         godowns = take("godowns"), staff = take("posStaff"), posConfig = take("posConfig"), cats = take("itemCategories"),
         products = take("products"), services = take("serviceItems"), contacts = take("contacts"), batches = take("batches"),
         metalRates = take("metalRates"), offers = take("offers"), restaurant = take("restaurant"),
         trust = take("trustSettings"), bankAccounts = take("bankAccounts");
    b["countryCode"] = "IN";
    app.putDoc("businesses", shop, b);
    if (prefs.is_object()) { prefs["id"] = shop; app.putDoc("preferences", shop, prefs); }
    if (numbering.is_object()) { numbering["id"] = shop; app.putDoc("numbering", shop, numbering); }
    for (auto& s : stores.is_array() ? stores : json::array()) app.putDoc("stores", shop, s);
    // A shop's first godown is its default until another is made default.
    bool marked = false;
    // Looks through all the godowns first: if only the third is marked, the first must not become
    // a second default.
    for (auto& s : godowns.is_array() ? godowns : json::array()) marked = marked || s.value("isDefault", false);
    for (auto& s : godowns.is_array() ? godowns : json::array()) {
      if (!marked) { s["isDefault"] = true; marked = true; }
      app.putDoc("godowns", shop, s);
    }
    for (auto& c : cats.is_array() ? cats : json::array()) app.putDoc("itemCategories", shop, c);
    // The shop's money accounts, in the order the desk lists them.
    for (auto& a : bankAccounts.is_array() ? bankAccounts : json::array()) {
      // Fills gaps only: an account given as inactive, or with an opening balance, keeps its own
      // values.
      if (!a.contains("isActive")) a["isActive"] = true;
      if (!a.contains("openingBalancePaise")) a["openingBalancePaise"] = 0;
      app.putDoc("bankAccounts", shop, a);
    }
    for (auto& bt : batches.is_array() ? batches : json::array()) app.putDoc("batches", shop, bt);
    if (metalRates.is_object()) {
      // The rate board as set on the day the demo was made.
      auto day = app.todayIst();
      // Indexing a list the seed lacks adds it as null, which the array check skips.
      for (auto list : {"items", "buyingItems", "bullionItems"})
        if (metalRates[list].is_array())
          for (auto& r : metalRates[list]) r["rateDay"] = day;
      metalRates["id"] = "mr_" + shop;
      metalRates["day"] = day;
      app.putDoc("metalRates", shop, metalRates);
    }
    // Unlike contacts and products, services are made active whatever the seed says.
    for (auto& s : services.is_array() ? services : json::array()) { s["isActive"] = true; app.putDoc("service-items", shop, s); }
    seedOffers(app, shop, offers);
    seedRestaurant(app, shop, restaurant);
    seedRestaurantSettle(app, shop, trust, restaurant);
    for (auto& s : staff.is_array() ? staff : json::array()) {
      if (!cfg.demoPin.empty()) {
        if (demoHash.is_null()) demoHash = pinHashOf(cfg.demoPin, randomBytes(16));
        s["pin"] = demoHash;
      }
      if (!s.contains("isActive")) s["isActive"] = true;
      app.putDoc("posStaff", shop, s);
    }
    if (posConfig.is_object()) {
      // The id is derived from the shop id alone, so the same shop gets the same id in any
      // database.
      json d = {{"id", "pc_" + hex(sha256(std::string("shop\n") + shop + "\n")).substr(0, 24)}, {"config", posConfig}, {"version", 1}};
      app.putDoc("posConfig", shop, d);
    }
    for (auto& c : contacts.is_array() ? contacts : json::array()) {
      if (auto g2 = c.value("gstin", json()); g2.is_string())
        if (auto p = bill::gstinProblem(g2)) problems.push_back(c.value("id", "") + ": " + *p);
      if (!c.contains("isActive")) c["isActive"] = true;
      app.putDoc("contacts", shop, c);
    }
    for (auto& p : products.is_array() ? products : json::array()) {
      // Opening stock leaves the product record here and is kept only in the inventory row below.
      std::string opening = p.value("openingStock", "0");
      p.erase("openingStock");
      if (!p.contains("isActive")) p["isActive"] = true;
      if (!p.contains("isGstExempt")) p["isGstExempt"] = false;
      app.putDoc("products", shop, p);
      // Stock is counted in thousandths, so "12.5" becomes 12500; text that cannot be read counts
      // as zero.
      int64_t m = bill::parseQtyMillis(opening).value_or(0);
      // Every product gets a row, even with no stock, under an id made from its own: product "p1"
      // has "inv_p1".
      json inv = {{"id", "inv_" + p["id"].get<std::string>()}, {"productId", p["id"]}, {"onHandMillis", m},
                  {"quantityOnHand", bill::qtyText(m)}, {"reorderLevel", p.value("reorderLevel", json())}};
      if (m == 0) inv["quantityOnHand"] = "0";
      app.putDoc("inventory", shop, inv);
    }
  }
  // Written last, inside the transaction, so that later starts take the short branch above.
  app.db().run("INSERT INTO meta(k,v) VALUES('seeded', ?)", {app.nowIso()});
  tx.commit();
  printUsers(app, out);
  return problems;
}

}  // namespace dc
