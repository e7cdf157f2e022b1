// The money each record moves through the shop's accounts, kept beside the records (money.h), and
// the reads the accounts, their movements and the statement matching share.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <set>
#include <tuple>

#include "ledger.h"
#include "money.h"

namespace dc {

namespace {

// This kind is kept as a plain name here because the set of kinds, movesOfRecord and attributeMove
// must all compare against the same text.
const char* const PURCHASE_BILLS = "purchaseBills";
// Each kind listed here has a branch in movesOfRecord, and keepMoneyMoves passes over a kind that
// is missing from the set. When a kind is added, the mark in createMoneyTables has to change too,
// or files filled earlier keep no movements for the records they already hold.
const std::set<std::string> MOVING_KINDS = {"payments", "creditNotes", "journalEntries", EXPENSES, TRANSFERS, PURCHASE_BILLS,
                                            "loans"};

// A missing key and a value that is not a string both read as "", so the callers treat "absent"
// and "empty" alike.
std::string text(const json& d, const char* k) {
  auto it = d.find(k);
  return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// Amounts count only when they are JSON integers: 1250 reads as 1250, while 12.5 or "1250" reads
// as 0, and a movement of 0 is later dropped.
int64_t paise(const json& d, const char* k) {
  auto it = d.find(k);
  return it != d.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// The account a record names, when it is one of the shop's; otherwise none.
std::string knownAccount(App& app, const std::string& shop, const std::string& id) {
  // An id that names no account of the shop is treated like no id at all. The movement then has an
  // empty bank, which puts it in the cash box's reads, or makes it loose if its kind of payment
  // allows that.
  if (id.empty()) return "";
  return app.shopDocRef(BANK_ACCOUNTS, shop, id) ? id : "";
}

// The result is set into the middle of a sentence, as in "Received by cash", hence the small
// letters. A source not listed, OTHER included, ends as "other means".
std::string modeText(const std::string& source) {
  if (source == "CASH") return "cash";
  if (source == "UPI") return "UPI";
  if (source == "CARD") return "card";
  if (source == "CHEQUE") return "cheque";
  if (source == "BANK" || source == "BANK_TRANSFER") return "bank transfer";
  return "other means";
}
// Money that came as cash (or by a way no bank sees) sits in the cash box when no account is named.
bool cashLike(const std::string& source) { return source.empty() || source == "CASH" || source == "OTHER"; }

std::string accountName(App& app, const std::string& shop, const std::string& id) {
  auto a = app.shopDocRef(BANK_ACCOUNTS, shop, id);
  return a ? text(*a, "name") : std::string("another account");
}

// Works out the full set of movements of one record and writes nothing. The ids are built from the
// record's own ids, so the same movement gets the same kind and id at the next save;
// keepMoneyMoves and the statement matches depend on that.
std::vector<MoneyMove> movesOfRecord(App& app, const std::string& kind, const std::string& shop, const json& d) {
  std::vector<MoneyMove> out;
  const std::string id = text(d, "id"), source = kind + "/" + id;
  // The sign of the amount gives the direction: 5000 becomes in 5000 and out 0, while -5000
  // becomes in 0 and out 5000. An amount of 0 makes no movement, which dropMoneyMoves relies on.
  auto add = [&](std::string mkind, std::string mid, std::string bank, bool loose, std::string day, std::string made,
                 std::string description, std::string party, std::string reference, int64_t amount) {
    if (amount == 0) return;
    MoneyMove m{std::move(mkind), std::move(mid), std::move(bank), false, std::move(day), std::move(made), std::move(description),
                std::move(party), std::move(reference), amount > 0 ? amount : 0, amount < 0 ? -amount : 0, source};
    // Loose marks money that no account is named for but that a bank statement may claim. Once a
    // known account is set the flag is off, whatever the caller asked for.
    m.loose = m.bank.empty() && loose;
    // Without a day of its own the movement takes the day of its creation time. With neither it is
    // left out, since the totals are kept by day and the date ranges compare it.
    if (m.day.empty()) m.day = istDayOf(m.made);
    if (m.day.empty()) return;
    out.push_back(std::move(m));
  };
  if (kind == "payments") {
    // A cancelled payment gives no movements at all, so its refunds go with it. A payment carrying
    // the key storeCreditOf moves no money either, whatever the key's value.
    if (text(d, "status") == "CANCELLED" || d.contains("storeCreditOf")) return out;
    std::string mode = text(d, "source").empty() ? "CASH" : text(d, "source");
    std::string bank = knownAccount(app, shop, text(d, "bankAccountId"));
    int64_t amount = paise(d, "amountPaise");
    // The tax kept back is held between 0 and the amount, so the movement cannot turn into money
    // out. With 100000 received and 2000 kept back, 98000 came in; with 150000 kept back the limit
    // makes it 100000, the movement is 0 and is dropped.
    int64_t tds = std::min(std::max<int64_t>(paise(d, "tdsPaise"), 0), amount);
    add("payment", id, bank, !cashLike(mode), istDayOf(text(d, "receivedAt")), text(d, "createdAt"), "Received by " + modeText(mode),
        text(d, "payerName"), text(d, "reference"), amount - tds);
    auto refunds = d.value("refunds", json::array());
    for (size_t i = 0; i < refunds.size(); ++i) {
      auto& r = refunds[i];
      // A voided refund is skipped but still uses up its number. If refund 0 is voided, the next
      // one stays ":refund:1", which keeps its match and lets attributeMove use the number as a
      // position in the list.
      if (text(r, "status") == "VOIDED") continue;
      bool counter = !text(r, "counterSessionId").empty();
      std::string own = knownAccount(app, shop, text(r, "bankAccountId"));
      // Money handed back at the counter leaves its cash drawer; any other goes back the way it came.
      std::string rbank = !own.empty() ? own : counter ? "" : bank;
      std::string at = text(r, "at").empty() ? text(r, "recordedAt") : text(r, "at");
      // A refund with no account is loose only when it was not handed back at the counter and the
      // payment itself did not come as cash. The amount is negated because the money leaves.
      add("refund", id + ":refund:" + std::to_string(i), rbank, !counter && !cashLike(mode), istDayOf(at), at,
          text(r, "reason").empty() ? "Money handed back" : text(r, "reason"), text(d, "payerName"), text(r, "reference"),
          -paise(r, "amountPaise"));
    }
  } else if (kind == "creditNotes") {
    auto back = d.find("payBack");
    // Only an issued note with a pay-back object moves money, and the way NEXT pays nothing out.
    // An empty way counts as CASH, so such a pay-back with no account is not loose.
    if (text(d, "status") != "ISSUED" || back == d.end() || !back->is_object() || text(*back, "way") == "NEXT") return out;
    std::string way = text(*back, "way").empty() ? "CASH" : text(*back, "way");
    auto buyer = d.value("buyerSnapshot", json::object());
    add("refund", id + ":back", knownAccount(app, shop, text(*back, "bankAccountId")), !cashLike(way), istDayOf(text(*back, "at")),
        text(*back, "at"), "Paid back on credit note " + text(d, "creditNoteNumber"), buyer.is_object() ? text(buyer, "displayName") : "",
        "", -paise(*back, "amountPaise"));
  } else if (kind == "journalEntries") {
    // All cash and bank lines of the entry are netted into one movement, a debit adding and a
    // credit taking away. A debit of 50000 and a credit of 2000 on these accounts give 48000 in;
    // lines on other accounts are passed over.
    int64_t net = 0;
    bool bankLine = false;
    for (auto& l : d.value("lines", json::array())) {
      std::string code = text(l, "accountCode");
      if (code != acct::CASH && code != acct::BANK) continue;
      net += paise(l, "debitPaise") - paise(l, "creditPaise");
      // One bank line is enough to make the entry loose when it names no known account. An entry
      // with cash lines alone stays out of reach of the bank statements.
      bankLine = bankLine || code == acct::BANK;
    }
    add("journal", id, knownAccount(app, shop, text(d, "bankAccountId")), bankLine, text(d, "entryDate"), text(d, "createdAt"),
        text(d, "narration").empty() ? "Journal entry" : text(d, "narration"), "", text(d, "reference"), net);
  } else if (kind == EXPENSES) {
    // Only what left the account moves it: the TDS kept back stays with the shop until it is paid over.
    if (text(d, "status") == "VOIDED") return out;
    // The movement is the total less the TDS: 118000 with 10000 kept back is 108000 out. Only the
    // source CASH keeps an expense without an account from being loose; an empty source does not.
    add("expense", id, knownAccount(app, shop, text(d, "bankAccountId")), text(d, "paymentSource") != "CASH",
        istDayOf(text(d, "expenseDate")), text(d, "createdAt"), text(d, "category").empty() ? "Expense" : text(d, "category"),
        text(d, "vendorName"), text(d, "reference"), -(paise(d, "totalPaise") - paise(d, "tdsPaise")));
  } else if (kind == PURCHASE_BILLS) {
    // Each payment out on a supplier bill, by what left the account: the TDS kept back stays with the shop.
    if (text(d, "status") == "WITHDRAWN") return out;
    // These movements are numbered by the payment's own id and not by its place in the list, so
    // attributeMove looks the payment up again by the text after the last colon.
    for (auto& p : d.value("payments", json::array())) {
      if (!p.is_object() || text(p, "status") == "VOIDED") continue;
      std::string mode = text(p, "mode").empty() ? "CASH" : text(p, "mode");
      // The same limits as for a customer's payment: the TDS taken off lies between 0 and the
      // amount, so a supplier payment cannot turn into money in.
      int64_t amount = paise(p, "amountPaise"), tds = std::min(std::max<int64_t>(paise(p, "tdsPaise"), 0), amount);
      add("supplier-payment", id + ":pay:" + text(p, "id"), knownAccount(app, shop, text(p, "bankAccountId")), !cashLike(mode),
          text(p, "paidAt"), text(p, "recordedAt"), "Paid to the supplier by " + modeText(mode), text(d, "vendorName"),
          text(p, "reference"), -(amount - tds));
    }
  } else if (kind == "loans") {
    // The money borrowed came into the account first linked; each repayment left the one it names
    // (on none: money by bank, which a statement may claim).
    std::string lender = text(d, "lenderName");
    add("loan-in", id, knownAccount(app, shop, text(d, "disbursedTo")), true, text(d, "startDate"), text(d, "createdAt"),
        "Loan from " + lender, lender, text(d, "accountNumberLast4"), paise(d, "principalPaise"));
    // A repayment's movement carries the repayment's id alone; the loan is found through the
    // source. A repayment of a kind other than EMI is recorded as a prepayment.
    for (auto& r : d.value("repayments", json::array())) {
      bool emi = text(r, "kind") == "EMI";
      add(emi ? "loan-emi" : "loan-prepayment", text(r, "id"), knownAccount(app, shop, text(r, "bankAccountId")), true,
          text(r, "paymentDate"), text(r, "createdAt"), (emi ? "Loan EMI to " : "Loan prepayment to ") + lender, lender,
          text(r, "reference"), -paise(r, "totalPaise"));
    }
  } else if (kind == TRANSFERS) {
    // One transfer makes two movements with the same id, told apart by their kind, which the
    // table's key allows. 20000 moved gives 20000 out of one account and 20000 into the other, so
    // the shop's total does not change. Neither side is ever loose.
    std::string from = text(d, "fromBankAccountId"), to = text(d, "toBankAccountId");
    std::string day = istDayOf(text(d, "transferredAt"));
    int64_t amount = paise(d, "amountPaise");
    add("transfer-out", id, knownAccount(app, shop, from), false, day, text(d, "createdAt"), "Transfer to " + accountName(app, shop, to), "",
        text(d, "reference"), -amount);
    add("transfer-in", id, knownAccount(app, shop, to), false, day, text(d, "createdAt"), "Transfer from " + accountName(app, shop, from), "",
        text(d, "reference"), amount);
  }
  return out;
}

// moveOfRow reads these columns by position and fills MoneyMove in the same order. A change here
// needs the same change there, or values land in the wrong fields.
const char* MOVE_COLUMNS = "kind, id, bank, loose, day, made, description, party, reference, inp, outp, source";

MoneyMove moveOfRow(Stmt& st) {
  return MoneyMove{st.text(0), st.text(1), st.text(2), st.integer(3) != 0, st.text(4), st.text(5), st.text(6), st.text(7),
                   st.text(8), st.integer(9), st.integer(10), st.text(11)};
}

// The condition is pasted into the SQL as it stands, so callers build it from fixed text and pass
// values through args, in the order of the question marks. The id at the end of the sort keeps
// movements with the same day and time in a steady order.
std::vector<MoneyMove> readMoves(App& app, const std::string& where, const std::vector<DbValue>& args) {
  std::vector<MoneyMove> out;
  auto st = app.db().prepare(std::string("SELECT ") + MOVE_COLUMNS + " FROM money_moves WHERE " + where + " ORDER BY day, made, id");
  st.bindAll(args);
  while (st.step()) out.push_back(moveOfRow(st));
  return out;
}

}  // namespace

// Can run at every start: the tables, indexes and triggers are made only if they are not there,
// and the filling from the stored records is skipped once the mark in meta reads "2".
void createMoneyTables(App& app) {
  auto& db = app.db();
  // The triggers keep money_totals, one row for each shop, account and day. Inserts of 500 and 300
  // give n=2 and inp=800, and the row goes when n falls to 0. No trigger watches UPDATE, and
  // INSERT OR REPLACE does not fire the delete trigger unless recursive triggers are on, so rows
  // of money_moves must be changed by a plain delete and insert.
  db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS money_moves(shop TEXT NOT NULL, source TEXT NOT NULL, kind TEXT NOT NULL, id TEXT NOT NULL,
  bank TEXT NOT NULL, loose INTEGER NOT NULL, day TEXT NOT NULL, made TEXT NOT NULL, description TEXT NOT NULL,
  party TEXT NOT NULL, reference TEXT NOT NULL, inp INTEGER NOT NULL, outp INTEGER NOT NULL, PRIMARY KEY(shop, kind, id));
CREATE INDEX IF NOT EXISTS money_moves_source ON money_moves(shop, source);
CREATE INDEX IF NOT EXISTS money_moves_bank ON money_moves(shop, bank, day, made, id);
CREATE INDEX IF NOT EXISTS money_moves_loose ON money_moves(shop, loose, day);
CREATE TABLE IF NOT EXISTS money_totals(shop TEXT NOT NULL, bank TEXT NOT NULL, day TEXT NOT NULL, n INTEGER NOT NULL,
  inp INTEGER NOT NULL, outp INTEGER NOT NULL, PRIMARY KEY(shop, bank, day));
CREATE TRIGGER IF NOT EXISTS money_moves_added AFTER INSERT ON money_moves BEGIN
  INSERT INTO money_totals VALUES(new.shop, new.bank, new.day, 1, new.inp, new.outp)
    ON CONFLICT DO UPDATE SET n=n+1, inp=inp+excluded.inp, outp=outp+excluded.outp;
END;
CREATE TRIGGER IF NOT EXISTS money_moves_removed AFTER DELETE ON money_moves BEGIN
  UPDATE money_totals SET n=n-1, inp=inp-old.inp, outp=outp-old.outp WHERE shop=old.shop AND bank=old.bank AND day=old.day;
  DELETE FROM money_totals WHERE shop=old.shop AND bank=old.bank AND day=old.day AND n=0;
END;
CREATE TABLE IF NOT EXISTS stmt_lines(id TEXT PRIMARY KEY, shop TEXT NOT NULL, account TEXT NOT NULL, import_id TEXT NOT NULL,
  seq INTEGER NOT NULL, row_no INTEGER NOT NULL, day TEXT NOT NULL, narration TEXT NOT NULL, reference TEXT NOT NULL,
  debit INTEGER NOT NULL, credit INTEGER NOT NULL, balance INTEGER, status TEXT NOT NULL, fp TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS stmt_lines_account ON stmt_lines(shop, account, day, seq);
CREATE INDEX IF NOT EXISTS stmt_lines_fp ON stmt_lines(shop, account, fp);
CREATE INDEX IF NOT EXISTS stmt_lines_import ON stmt_lines(shop, import_id);
CREATE TABLE IF NOT EXISTS stmt_matches(shop TEXT NOT NULL, line_id TEXT NOT NULL, kind TEXT NOT NULL, ref TEXT NOT NULL,
  amount INTEGER NOT NULL, PRIMARY KEY(shop, kind, ref));
CREATE INDEX IF NOT EXISTS stmt_matches_line ON stmt_matches(shop, line_id);
)SQL");
  // "2": the supplier bills' payments move money too; a file filled before that is filled again.
  if (db.oneText("SELECT v FROM meta WHERE k='money_moves'", {}) == std::optional<std::string>("2")) return;
  // Emptying, filling and marking share one transaction, and the mark is written last. A fill that
  // stops halfway leaves no mark and is done again at the next start.
  Tx tx(db);
  db.run("DELETE FROM money_moves", {});
  // The delete trigger has already worked the totals down row by row; this clears whatever is
  // left, so that the refill counts up from nothing.
  db.run("DELETE FROM money_totals", {});
  // The records are copied out and the read over docs is closed by its block before the writing
  // starts, because keepMoneyMoves runs its own reads and writes on the same database.
  std::vector<std::tuple<std::string, std::string, json>> rows;
  {
    auto st = db.prepare("SELECT kind, shop, body FROM docs ORDER BY kind, id");
    while (st.step())
      if (MOVING_KINDS.count(st.text(0))) rows.emplace_back(st.text(0), st.text(1), json::parse(st.text(2)));
  }
  for (auto& [kind, shop, doc] : rows) keepMoneyMoves(app, kind, shop, doc);
  db.run("INSERT INTO meta(k,v) VALUES('money_moves', '2') ON CONFLICT(k) DO UPDATE SET v=excluded.v", {});
  tx.commit();
}

bool movesMoney(const std::string& kind) { return MOVING_KINDS.count(kind) > 0; }

// Replaces all movements of one record by those its present state gives, then undoes statement
// matches that no longer hold. The doc must carry its id, since the source is built from it. It
// opens no transaction, so the steps stand or fall together only when the caller holds one.
void keepMoneyMoves(App& app, const std::string& kind, const std::string& shop, const json& doc) {
  if (!movesMoney(kind)) return;
  const std::string source = kind + "/" + text(doc, "id");
  // The old rows must be read before the delete below, as they are the only way to know which
  // matches need checking.
  auto before = readMoves(app, "shop=? AND source=?", {shop, source});
  auto now = movesOfRecord(app, kind, shop, doc);
  app.db().run("DELETE FROM money_moves WHERE shop=? AND source=?", {shop, source});
  // The table's key is shop, kind and id, so two movements of one kind with the same id in a shop
  // would make this insert fail.
  for (auto& m : now)
    app.db().run("INSERT INTO money_moves(shop, source, kind, id, bank, loose, day, made, description, party, reference, inp, outp) "
                 "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                 {shop, source, m.kind, m.id, m.bank, int64_t(m.loose), m.day, m.made, m.description, m.party, m.reference, m.in, m.out});
  for (auto& old : before) {
    // A match outlives a change of day, description, party or reference, but not one of account or
    // amount. Correcting a reference keeps it; turning 50000 into 45000 does not, because the bank
    // line was matched to an exact sum.
    auto same = std::find_if(now.begin(), now.end(), [&](const MoneyMove& m) {
      return m.kind == old.kind && m.id == old.id && m.bank == old.bank && m.in == old.in && m.out == old.out;
    });
    if (same != now.end()) continue;
    auto line = app.db().oneText("SELECT line_id FROM stmt_matches WHERE shop=? AND kind=? AND ref=?", {shop, old.kind, old.id});
    // The whole bank line is opened again, with the other entries matched to it, since those left
    // would no longer add up to it.
    if (line) unmatchLine(app, shop, *line);
  }
}

// Passes a bare record that has only its id and the status CANCELLED. No branch of movesOfRecord
// finds an amount in it, so the old rows are deleted with nothing in their place, and their bank
// lines are unmatched on the same path as for an edit.
void dropMoneyMoves(App& app, const std::string& kind, const std::string& shop, const std::string& id) {
  if (!movesMoney(kind)) return;
  keepMoneyMoves(app, kind, shop, json{{"id", id}, {"status", "CANCELLED"}});
}

// Shop, kind and id are the table's key, so there is one row or none.
std::optional<MoneyMove> moneyMove(App& app, const std::string& shop, const std::string& kind, const std::string& id) {
  auto found = readMoves(app, "shop=? AND kind=? AND id=?", {shop, kind, id});
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::vector<MoneyMove> movesOfAccount(App& app, const std::string& shop, const json& account, const std::string& from,
                                      const std::string& to) {
  std::string id = text(account, "id");
  // The cash box also shows every movement with an empty bank, the loose ones included, until an
  // account is put on them.
  bool box = id == cashBoxId(app, shop);
  std::string where = box ? "shop=? AND bank IN (?, '')" : "shop=? AND bank=?";
  std::vector<DbValue> args = {shop, id};
  // Both ends of the range count, and an empty one leaves that side open. Days written YYYY-MM-DD
  // compare as text in date order.
  if (!from.empty()) { where += " AND day>=?"; args.push_back(from); }
  if (!to.empty()) { where += " AND day<=?"; args.push_back(to); }
  return readMoves(app, where, args);
}

// Sorted newest first, the reverse of movesOfAccount, so that the limit keeps the latest
// movements.
std::vector<MoneyMove> latestMovesOfAccount(App& app, const std::string& shop, const json& account, int64_t limit) {
  std::string id = text(account, "id");
  bool box = id == cashBoxId(app, shop);
  std::vector<MoneyMove> out;
  auto st = app.db().prepare(std::string("SELECT ") + MOVE_COLUMNS + " FROM money_moves WHERE " +
                             (box ? "shop=? AND bank IN (?, '')" : "shop=? AND bank=?") + " ORDER BY day DESC, made DESC, id DESC LIMIT ?");
  st.bindAll({shop, id, limit});
  while (st.step()) out.push_back(moveOfRow(st));
  return out;
}

// Lists what a bank line of this account could be matched with: the account's own movements and
// the loose ones, less those already matched. Cash with no account is not loose, so it is left out
// even when the account is the cash box.
std::vector<MoneyMove> matchableMoves(App& app, const std::string& shop, const std::string& accountId, const std::string& from,
                                      const std::string& to) {
  std::string where = "shop=? AND (bank=? OR loose=1) AND NOT EXISTS (SELECT 1 FROM stmt_matches s WHERE s.shop=money_moves.shop "
                      "AND s.kind=money_moves.kind AND s.ref=money_moves.id)";
  std::vector<DbValue> args = {shop, accountId};
  if (!from.empty()) { where += " AND day>=?"; args.push_back(from); }
  if (!to.empty()) { where += " AND day<=?"; args.push_back(to); }
  return readMoves(app, where, args);
}

// Puts the account on the record itself and not on the money_moves row, because keepMoneyMoves
// rebuilds the rows from the record and a change made there alone would be lost. A movement that
// already has an account is left as it is.
void attributeMove(Ctx& c, const MoneyMove& m, const std::string& accountId) {
  if (!m.bank.empty()) return;
  // The source is cut at its first slash: "payments/p1" gives the kind "payments" and the record
  // "p1".
  auto slash = m.source.find('/');
  std::string kind = m.source.substr(0, slash), id = m.source.substr(slash + 1);
  auto rec = c.app.getShopDoc(kind, c.shopId, id);
  if (!rec) throw ApiFail{409, "The record of this entry is gone.", "ENTRY_GONE", {{"kind", m.kind}, {"id", m.id}}};
  if (kind == "payments" && m.kind == "refund") {
    // The number after the last colon is the refund's position, as movesOfRecord wrote it:
    // "p1:refund:2" is the third refund. Refunds must therefore keep their places in the list.
    size_t i = std::stoul(m.id.substr(m.id.rfind(':') + 1));
    (*rec)["refunds"].at(i)["bankAccountId"] = accountId;
  } else if (kind == "creditNotes") {
    (*rec)["payBack"]["bankAccountId"] = accountId;
  } else if (kind == PURCHASE_BILLS) {
    auto pid = m.id.substr(m.id.rfind(':') + 1);
    for (auto& p : (*rec)["payments"])
      if (text(p, "id") == pid) p["bankAccountId"] = accountId;
  } else {
    (*rec)["bankAccountId"] = accountId;
  }
  c.app.putDoc(kind, c.shopId, *rec);
}

// An entry that is not attributed may be loose or plain cash; the flag does not tell them apart.
// Party and reference are left out when empty.
json bookEntryOf(const MoneyMove& m) {
  json e = {{"kind", m.kind}, {"id", m.id}, {"date", m.day}, {"description", m.description}, {"inPaise", m.in},
            {"outPaise", m.out}, {"attributed", !m.bank.empty()}};
  if (!m.party.empty()) e["partyName"] = m.party;
  if (!m.reference.empty()) e["reference"] = m.reference;
  return e;
}

// Oldest first, with the id deciding between equal times. cashBoxOf takes the first fitting
// account, so this order settles which one is the cash box.
std::vector<json> accountsOf(App& app, const std::string& shop) {
  auto all = app.listDocs(BANK_ACCOUNTS, shop);
  std::stable_sort(all.begin(), all.end(), [](const json& a, const json& b) {
    return text(a, "createdAt") != text(b, "createdAt") ? text(a, "createdAt") < text(b, "createdAt") : text(a, "id") < text(b, "id");
  });
  return all;
}

json accountOr404(Ctx& c, const std::string& id) {
  auto a = c.app.getShopDoc(BANK_ACCOUNTS, c.shopId, id);
  if (!a) throw ApiFail{404, "No such account in this shop.", "NOT_FOUND", {{"id", id}}};
  return *a;
}

std::string cashBoxId(App& app, const std::string& shop) { return cashBoxOf(accountsOf(app, shop)); }

// The first active CASH account wins; with none active, the first inactive one; with none at all,
// "". An account without the isActive key counts as active. If A is closed and B is open, B is the
// box, and movements with no account show there.
std::string cashBoxOf(const std::vector<json>& accounts) {
  std::string first;
  for (auto& a : accounts) {
    if (text(a, "type") != "CASH") continue;
    if (a.value("isActive", true)) return text(a, "id");
    if (first.empty()) first = text(a, "id");
  }
  return first;
}

// Any CASH account is enough, even an inactive one, so a second call adds nothing.
void ensureCashBox(App& app, const std::string& shop) {
  for (auto& a : accountsOf(app, shop))
    if (text(a, "type") == "CASH") return;
  json box = {{"id", newId("ba_")}, {"name", "Cash in hand"}, {"type", "CASH"}, {"isActive", true}, {"openingBalancePaise", 0},
              {"openingBalanceDate", app.todayIst()}};
  app.putDoc(BANK_ACCOUNTS, shop, box);
}

int64_t accountBalance(App& app, const std::string& shop, const json& account, const std::string& upTo) {
  std::string id = text(account, "id");
  bool box = id == cashBoxId(app, shop);
  std::string opened = text(account, "openingBalanceDate");
  // The opening balance is left out only when it is dated after the day asked for. With 100000
  // opened on 2024-04-01, the balance up to 2024-03-31 starts from 0.
  int64_t sum = upTo.empty() || opened.empty() || opened <= upTo ? paise(account, "openingBalancePaise") : 0;
  // Adds up the daily totals instead of the single movements. COALESCE turns the empty sum of an
  // account without movements into 0.
  std::string sql = std::string("SELECT COALESCE(SUM(inp) - SUM(outp), 0) FROM money_totals WHERE shop=? AND ") +
                    (box ? "bank IN (?, '')" : "bank=?") + (upTo.empty() ? "" : " AND day<=?");
  std::vector<DbValue> args = {shop, id};
  if (!upTo.empty()) args.push_back(upTo);
  return sum + app.db().oneInt(sql, args).value_or(0);
}

std::map<std::string, int64_t> balancesOf(App& app, const std::string& shop, const std::vector<json>& accounts) {
  std::map<std::string, int64_t> moved, out;
  // One grouped read serves all the accounts. Movements with no account gather under the empty
  // name and are added to the cash box below.
  auto st = app.db().prepare("SELECT bank, SUM(inp) - SUM(outp) FROM money_totals WHERE shop=? GROUP BY bank");
  st.bindAll({shop});
  while (st.step()) moved[st.text(0)] = st.integer(1);
  // The accounts must be the shop's full list in the order of accountsOf; otherwise another box
  // may be picked here than by cashBoxId, and the figures would differ from accountBalance.
  std::string box = cashBoxOf(accounts);
  for (auto& a : accounts) {
    auto id = text(a, "id");
    out[id] = paise(a, "openingBalancePaise") + moved[id] + (id == box ? moved[""] : 0);
  }
  return out;
}

// Both tests must pass: the three roles named are refused even if they hold banking.write, and any
// other role is refused without it.
void needMoneyWrite(Ctx& c) {
  if (c.role == "viewer" || c.role == "ca" || c.role == "captain" || !c.hasBox("banking.write"))
    throw ApiFail{403, "Your role may look at the money accounts but not change them.", "FORBIDDEN_ROLE", {{"role", c.role}}};
}

// The form and the digits are checked first, so the number reading below cannot fail on stray
// characters.
bool isDayText(const std::string& s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i = 0; i < 10; ++i)
    if (i != 4 && i != 7 && !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(5, 2)), d = std::stoi(s.substr(8, 2));
  static const int DAYS[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it is used to look into DAYS; the order of these tests matters.
  // February stands there with 29 days.
  if (y < 1900 || m < 1 || m > 12 || d < 1 || d > DAYS[m - 1]) return false;
  // Refuses 29 February outside leap years: 2000-02-29 passes, 1900-02-29 and 2023-02-29 do not.
  return !(m == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)));
}

namespace {
// Noon in UTC, so the machine's time zone plays no part. The day must already have the form
// YYYY-MM-DD, since text that is not a number makes stoi throw.
std::time_t noonOf(const std::string& day) {
  std::tm tm{};
  tm.tm_year = std::stoi(day.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(day.substr(5, 2)) - 1;
  tm.tm_mday = std::stoi(day.substr(8, 2));
  tm.tm_hour = 12;
  return timegm(&tm);
}
}  // namespace

// Days may be negative, and months and leap years come out of the calendar functions: 2024-02-28
// plus 2 is 2024-03-01.
std::string dayPlus(const std::string& day, int days) {
  std::time_t t = noonOf(day) + static_cast<std::time_t>(days) * 86400;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

// Counted from a to b, negative when b is earlier. Both times are noon in UTC, so the difference
// is a whole number of days and the division drops nothing.
int daysBetween(const std::string& a, const std::string& b) { return static_cast<int>((noonOf(b) - noonOf(a)) / 86400); }

// Counts days from 1970-01-01, which is 0, by arithmetic alone; earlier days are negative.
// dayTextOf turns the number back.
int64_t dayNumberOf(const std::string& day) {
  int64_t y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2)), d = std::stoi(day.substr(8, 2));
  // The year is taken to begin in March, so the leap day falls at its end. January and February
  // belong to the year before: 1970-01-01 is counted in 1969, with era 4, yoe 369 and doy 306.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400, yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

std::string dayTextOf(int64_t z) {
  z += 719468;
  // Division in C++ cuts towards zero, so negative numbers are shifted first to round down. Day 0
  // becomes 719468, which gives era 4 and doe 135080.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097, doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  // Turns the March-based month back: mp 0 to 9 are March to December, 10 and 11 are January and
  // February of the next year. For day 0, mp is 10, which gives month 1, day 1 and year 369 + 1600
  // + 1 = 1970.
  int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9, y = yoe + era * 400 + (m <= 2);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d));
  return buf;
}

namespace {
std::vector<StatementLine> statementLinesWhere(App& app, const std::string& where, const std::vector<DbValue>& args) {
  std::vector<StatementLine> out;
  auto st = app.db().prepare("SELECT id, account, import_id, day, narration, reference, status, seq, row_no, debit, credit, balance "
                             "FROM stmt_lines WHERE " + where + " ORDER BY day, seq");
  st.bindAll(args);
  while (st.step()) {
    StatementLine l{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5), st.text(6),
                    st.integer(7), st.integer(8), st.integer(9), st.integer(10), std::nullopt};
    // A line without a balance keeps none, since 0 would read as an empty account.
    if (!st.isNull(11)) l.balance = st.integer(11);
    out.push_back(std::move(l));
  }
  return out;
}
}  // namespace

std::vector<StatementLine> statementLines(App& app, const std::string& shop, const std::string& account) {
  return statementLinesWhere(app, "shop=? AND account=?", {shop, account});
}

// The account is part of the search, so the id of a line in another account finds nothing.
std::optional<StatementLine> statementLine(App& app, const std::string& shop, const std::string& account, const std::string& id) {
  auto found = statementLinesWhere(app, "shop=? AND account=? AND id=?", {shop, account, id});
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::vector<LineMatch> lineMatches(App& app, const std::string& shop, const std::string& lineId) {
  std::vector<LineMatch> out;
  // The rowid order gives the entries back in the order they were matched.
  auto st = app.db().prepare("SELECT kind, ref, amount FROM stmt_matches WHERE shop=? AND line_id=? ORDER BY rowid");
  st.bindAll({shop, lineId});
  while (st.step()) out.push_back({st.text(0), st.text(1), st.integer(2)});
  return out;
}

// Only a MATCHED line is opened again; one with another status keeps it. The account that
// matchLine put on a record stays there.
void unmatchLine(App& app, const std::string& shop, const std::string& lineId) {
  app.db().run("DELETE FROM stmt_matches WHERE shop=? AND line_id=?", {shop, lineId});
  app.db().run("UPDATE stmt_lines SET status='UNMATCHED' WHERE shop=? AND id=? AND status='MATCHED'", {shop, lineId});
}

// Every entry and the sum are checked before the first write, so a refused request changes
// nothing. The writes at the end open no transaction of their own.
void matchLine(Ctx& c, const json& account, const StatementLine& line, const json& entries) {
  if (line.status != "UNMATCHED")
    throw ApiFail{409, line.status == "MATCHED" ? "This bank line is already matched." : "This bank line is ignored; bring it back first.",
                  "LINE_NOT_OPEN", {{"status", line.status}}};
  if (!entries.is_array() || entries.empty())
    throw ApiFail{400, "Pick at least one entry from your books.", "FIELD_REQUIRED", {{"field", "entries"}}};
  if (entries.size() > 50) throw ApiFail{400, "At most 50 entries make one bank line.", "FIELD_VALUE", {{"field", "entries"}}};
  std::string accountId = text(account, "id");
  // The line's direction chooses which side of each entry is compared and summed: debit with out,
  // credit with in.
  bool out = line.debit > 0;
  int64_t want = out ? line.debit : line.credit, sum = 0;
  std::vector<MoneyMove> moves;
  // Without this an entry of 500 named twice would pass for 1000, because its match is not yet in
  // the table while the loop runs.
  std::set<std::pair<std::string, std::string>> seen;
  for (auto& e : entries) {
    if (!e.is_object()) throw ApiFail{400, "Each entry is {kind, id}.", "FIELD_TYPE", {{"field", "entries"}}};
    auto kind = needString(e, "kind", 40), id = needString(e, "id", 200);
    if (!seen.insert({kind, id}).second) throw ApiFail{400, "An entry is named twice.", "FIELD_VALUE", {{"kind", kind}, {"id", id}}};
    auto m = moneyMove(c.app, c.shopId, kind, id);
    // An entry must sit in this very account or be loose. Cash with no account is refused even
    // when the account is the cash box, in line with matchableMoves.
    if (!m || (m->bank != accountId && !m->loose))
      throw ApiFail{422, "That entry is not in this account's books.", "ENTRY_UNKNOWN", {{"kind", kind}, {"id", id}}};
    if ((out && m->out == 0) || (!out && m->in == 0))
      throw ApiFail{422, out ? "This bank line is money out; that entry is money in." : "This bank line is money in; that entry is money out.",
                    "DIRECTION_MISMATCH", {{"kind", kind}, {"id", id}}};
    if (auto other = c.app.db().oneText("SELECT line_id FROM stmt_matches WHERE shop=? AND kind=? AND ref=?", {c.shopId, kind, id}))
      throw ApiFail{409, "That entry is already matched with another bank line.", "ENTRY_MATCHED", {{"kind", kind}, {"id", id}, {"lineId", *other}}};
    sum += out ? m->out : m->in;
    moves.push_back(*m);
  }
  // The sum must be exact to the paisa: a line of 98000 takes entries of 60000 and 38000, but not
  // 60000 and 37999.
  if (sum != want)
    throw ApiFail{422, "The entries add up to " + std::to_string(sum) + " paise; the bank line is " + std::to_string(want) + " paise.",
                  "AMOUNT_MISMATCH", {{"entriesPaise", sum}, {"linePaise", want}}};
  // The accounts are set before the matches are written. keepMoneyMoves undoes the match of a
  // movement whose account changed, so if it ran for these records after the insert, it would open
  // the line again.
  for (auto& m : moves) attributeMove(c, m, accountId);
  for (auto& m : moves)
    c.app.db().run("INSERT INTO stmt_matches(shop, line_id, kind, ref, amount) VALUES(?,?,?,?,?)",
                   {c.shopId, line.id, m.kind, m.id, out ? m.out : m.in});
  c.app.db().run("UPDATE stmt_lines SET status='MATCHED' WHERE shop=? AND id=?", {c.shopId, line.id});
}

}  // namespace dc
