// The stock summary's item figures, kept: what each item adds to its shop's stock count, value and
// stock states is worked out by triggers whenever the item or its stock record is written, deleted
// or moved, in the same statement, so the summary of 100,000 items reads one row. The full recount
// below is the same figures read off every item; the tests hold the two equal.
#include "family_reports.h"

#include "billing.h"

namespace dc {

namespace {

// floor((2n + d) / 2d): the rounding of bill::divRound, for a positive whole d, in SQL.
std::string divRoundSql(const std::string& n, const char* d) {
  std::string D = d, num = "(2*(" + n + ")+" + D + ")", den = "(2*" + D + ")";
  return "(CASE WHEN " + num + ">=0 THEN " + num + "/" + den + " ELSE -((" + den + "-1-" + num + ")/" + den + ") END)";
}

// One row of stock_shares for the active item `pid` (an SQL expression), from its record and its
// stock record; none for an item set inactive or gone. As the recount reads them: stock is
// onHandMillis (0 without a stock record), a level is a quantity text above 0, a price or rate
// counts only as a whole number.
std::string shareSelect(const std::string& pid) {
  // Each record is read once, for the few fields the figures need (DISTINCT keeps SQLite from
  // reading it again wherever a field is used); the fields are then read off those short lists.
  std::string records = "SELECT DISTINCT p.id AS pid, p.shop AS shop, i.id IS NOT NULL AS held, json_extract(p.body,'$.isActive',"
                        "'$.purchasePricePaise','$.sellingPricePaise','$.defaultGstRateBps') AS pj, json_extract(i.body,'$.onHandMillis',"
                        "'$.reorderLevel') AS ij FROM docs p LEFT JOIN docs i ON i.kind='inventory' AND i.id='inv_'||p.id AND i.shop=p.shop "
                        "WHERE p.kind='products' AND p.id IN (" + pid + ")";
  auto type = [](const char* r, int n) { return std::string("json_type(") + r + ",'$[" + std::to_string(n) + "]')"; };
  auto field = [](const char* r, int n) { return std::string("json_extract(") + r + ",'$[" + std::to_string(n) + "]')"; };
  std::string on = "CASE WHEN NOT held THEN 0 ELSE CASE " + type("ij", 0) + " WHEN 'integer' THEN " + field("ij", 0) +
                   " WHEN 'real' THEN CAST(" + field("ij", 0) + " AS INTEGER) ELSE 0 END END";
  auto whole = [&](int n) { return "CASE WHEN " + type("pj", n) + "='integer' THEN " + field("pj", n) + " END"; };
  std::string raw = "SELECT pid, shop, " + on + " AS onh, CASE WHEN " + type("ij", 1) + "='text' THEN " + field("ij", 1) + " END AS lvl, " +
                    whole(1) + " AS pp, " + whole(2) + " AS sp, coalesce(" + whole(3) + ", 0) AS rate FROM (" + records +
                    ") WHERE coalesce(" + type("pj", 0) + ",'')<>'false'";
  // The level's whole and fraction parts, as bill::parseQtyMillis takes them: 1 to 9 digits, then
  // optionally a point and 1 to 3 digits.
  std::string parts = "SELECT *, CASE WHEN dot=0 THEN lvl ELSE substr(lvl,1,dot-1) END AS lw, CASE WHEN dot=0 THEN '' ELSE substr(lvl,dot+1) END AS lf "
                      "FROM (SELECT *, instr(lvl,'.') AS dot FROM (" + raw + "))";
  std::string level = "SELECT pid, shop, onh, pp, sp, rate, CASE WHEN lvl IS NOT NULL AND length(lw) BETWEEN 1 AND 9 AND lw NOT GLOB '*[^0-9]*' "
                      "AND (dot=0 OR (length(lf) BETWEEN 1 AND 3 AND lf NOT GLOB '*[^0-9]*')) THEN CAST(lw AS INTEGER)*1000+CAST(substr(lf||'000',1,3) AS INTEGER) "
                      "ELSE 0 END AS lvlm FROM (" + parts + ")";
  std::string pv = "CASE WHEN onh>0 AND coalesce(pp,0)>0 THEN " + divRoundSql("onh*pp", "1000") + " ELSE 0 END";
  std::string sv = "CASE WHEN onh>0 AND coalesce(sp,0)>0 THEN " + divRoundSql("onh*sp", "1000") + " ELSE 0 END";
  std::string shares = "SELECT pid, shop, 1, onh<0, onh=0, onh>0 AND lvlm>0 AND onh<=lvlm, pv, pv+" + divRoundSql("pv*rate", "10000") +
                       ", onh>0 AND coalesce(pp,0)>0, onh>0 AND coalesce(pp,0)<=0, sv, sv+" + divRoundSql("sv*rate", "10000") +
                       ", onh>0 AND coalesce(sp,0)>0, onh>0 AND coalesce(sp,0)<=0 FROM (SELECT *, " + pv + " AS pv, " + sv + " AS sv FROM (" +
                       level + "))";
  return "INSERT INTO stock_shares " + shares + ";\n";
}

// The item a written record bears on: a product itself, or the product of a stock record.
std::string itemOf(const char* r) {
  std::string R = r;
  return "(CASE " + R + ".kind WHEN 'products' THEN " + R + ".id ELSE substr(" + R + ".id,5) END)";
}

// Each item's share again from its records as they now stand.
std::string refresh(const std::string& pids) {
  return "DELETE FROM stock_shares WHERE pid IN (" + pids + ");\n" + shareSelect(pids);
}

// The figures of stock_shares and stock_totals, in the order shareSelect gives them.
const char* const COLUMNS[] = {"products", "negative", "outs", "low", "p_value", "p_value_gst", "p_valued", "p_missing",
                               "s_value", "s_value_gst", "s_valued", "s_missing"};

}  // namespace

void keepStockTotals(App& app) {
  std::lock_guard<std::recursive_mutex> g(app.mu());
  bool fresh = app.db().oneInt("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='stock_shares'", {}).value_or(0) == 0;
  std::string ints, added, removed, upsert;
  for (std::string c : COLUMNS) {
    auto sep = added.empty() ? "" : ", ";
    ints += ", " + c + " INTEGER NOT NULL";
    added += sep + ("new." + c);
    removed += sep + (c + "=" + c + "-old." + c);
    upsert += sep + (c + "=" + c + "+excluded." + c);
  }
  app.db().exec("CREATE TABLE IF NOT EXISTS stock_shares(pid TEXT PRIMARY KEY, shop TEXT NOT NULL" + ints + ");\n"
                "CREATE TABLE IF NOT EXISTS stock_totals(shop TEXT PRIMARY KEY" + ints + ");\n"
                "CREATE TRIGGER IF NOT EXISTS stock_shares_added AFTER INSERT ON stock_shares BEGIN\n"
                "  INSERT INTO stock_totals VALUES(new.shop, " + added + ") ON CONFLICT(shop) DO UPDATE SET " + upsert + ";\nEND;\n"
                "CREATE TRIGGER IF NOT EXISTS stock_shares_removed AFTER DELETE ON stock_shares BEGIN\n"
                "  UPDATE stock_totals SET " + removed + " WHERE shop=old.shop;\nEND;\n"
                "CREATE TRIGGER IF NOT EXISTS stock_items_added AFTER INSERT ON docs WHEN new.kind IN ('products','inventory') BEGIN\n" +
                refresh(itemOf("new")) + "END;\n"
                "CREATE TRIGGER IF NOT EXISTS stock_items_removed AFTER DELETE ON docs WHEN old.kind IN ('products','inventory') BEGIN\n" +
                refresh(itemOf("old")) + "END;\n"
                "CREATE TRIGGER IF NOT EXISTS stock_items_changed AFTER UPDATE ON docs WHEN old.kind IN ('products','inventory') "
                "OR new.kind IN ('products','inventory') BEGIN\n" + refresh(itemOf("old") + "," + itemOf("new")) + "END;\n");
  // A data file written before the figures were kept gets them once.
  if (fresh) app.db().exec(shareSelect("SELECT id FROM docs WHERE kind='products'"));
}

StockFigures keptStockFigures(App& app, const std::string& shop, bool sale, bool withGst) {
  std::string p = sale ? "s_" : "p_";
  auto st = app.db().prepare("SELECT products, low, outs, negative, " + p + (withGst ? "value_gst, " : "value, ") + p + "valued, " + p +
                             "missing FROM stock_totals WHERE shop=?1");
  st.bindAll({shop});
  StockFigures f;
  if (!st.step()) return f;
  f.products = st.integer(0); f.low = st.integer(1); f.out = st.integer(2); f.negative = st.integer(3);
  f.value = st.integer(4); f.valued = st.integer(5); f.missing = st.integer(6);
  return f;
}

StockFigures countedStockFigures(App& app, const std::string& shop, bool sale, bool withGst) {
  StockFigures f;
  // Only the few fields the figures need, read out of each item and its stock record by SQLite:
  // a big shop's items are never parsed whole.
  auto st = app.db().prepare(
      "SELECT p.body->'$.isActive', p.body->?2, p.body->'$.defaultGstRateBps', i.id IS NOT NULL, i.body->'$.onHandMillis', "
      "i.body->'$.reorderLevel' FROM docs p LEFT JOIN docs i ON i.kind='inventory' AND i.id='inv_'||p.id AND i.shop=p.shop "
      "WHERE p.kind='products' AND p.shop=?1");
  st.bindAll({shop, std::string(sale ? "$.sellingPricePaise" : "$.purchasePricePaise")});
  auto field = [&](int col) { return st.isNull(col) ? json() : json::parse(st.text(col)); };
  while (st.step()) {
    if (field(0) == json(false)) continue;
    f.products++;
    json inv = json::object();
    if (st.integer(3)) {
      if (auto on = field(4); !on.is_null()) inv["onHandMillis"] = on;
      if (auto level = field(5); !level.is_null()) inv["reorderLevel"] = level;
    }
    int64_t on = inv.value("onHandMillis", int64_t(0));
    auto state = stockStateOf(st.integer(3) ? &inv : nullptr);
    if (state == "negative") f.negative++;
    else if (state == "out") f.out++;
    else if (state == "low") f.low++;
    if (on <= 0) continue;
    auto price = field(1);
    if (!price.is_number_integer() || price.get<int64_t>() <= 0) { f.missing++; continue; }
    int64_t v = bill::divRound(on * price.get<int64_t>(), 1000);
    if (withGst) {
      auto rate = field(2);
      v += bill::divRound(v * (rate.is_number_integer() ? rate.get<int64_t>() : int64_t(0)), 10000);
    }
    f.value += v;
    f.valued++;
  }
  return f;
}

}  // namespace dc
