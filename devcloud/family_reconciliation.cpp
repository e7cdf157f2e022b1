// Ticking an account's bank lines off against the shop's books: the lines with what each could be
// matched with (an entry of the same amount and way within a few days, or an unpaid bill the
// narration names), matching by hand, unmatching, ignoring, an entry made from a line (a receipt
// for money in, an expense for money out) and the bank reconciliation statement as on a day.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>

#include "money.h"

namespace dc {

namespace {

// How far apart a bank line and its book entry may be dated and still be proposed.
const int NEAR_DAYS = 5;

// Keeps letters and digits only, in capitals, so "inv-00/12" and "INV 0012" both become "INV0012".
// Both sides of a comparison must go through this. Spaces vanish too, so word limits are lost. The
// casts to unsigned char are needed because isalnum and toupper are undefined for negative char
// values.
std::string squeeze(const std::string& s) {
  std::string out;
  for (char ch : s)
    if (std::isalnum(static_cast<unsigned char>(ch))) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
  return out;
}

// Whether a name or number appears in a narration as itself: "INV0012" is not inside "INV00123".
bool names(const std::string& haystack, const std::string& needle) {
  // Very short texts would turn up in narrations by chance. This also stops an empty needle, which
  // find would report at position 0.
  if (needle.size() < 4) return false;
  // A rejected spot does not end the search: in "INV00123INV0012" the first hit is followed by a
  // digit, and the second one counts.
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) {
    // Only a digit touching a digit spoils a hit. A letter next to it is fine, because squeezing
    // joins the words: "INV0012" is still found in "NEFTINV0012RAM".
    bool before = at > 0 && std::isdigit(static_cast<unsigned char>(haystack[at - 1])) && std::isdigit(static_cast<unsigned char>(needle.front()));
    size_t end = at + needle.size();
    bool after = end < haystack.size() && std::isdigit(static_cast<unsigned char>(haystack[end])) &&
                 std::isdigit(static_cast<unsigned char>(needle.back()));
    if (!before && !after) return true;
  }
  return false;
}

// The routes below all begin here, with the account id as the first path parameter, so a cash box
// is turned away before any line is read.
json statementAccountOr404(Ctx& c) {
  auto a = accountOr404(c, c.params[0]);
  if (a.value("type", "") == "CASH") throw ApiFail{409, "A cash box has no bank statement.", "NO_STATEMENT"};
  return a;
}

// The line is looked up by shop, account and id together, so a line of another account is not
// found. The routes that change a line call this again afterwards to answer with its new state.
StatementLine lineOr404(Ctx& c, const json& account, const std::string& id) {
  auto l = statementLine(c.app, c.shopId, account["id"], id);
  if (!l) throw ApiFail{404, "No such bank line on this account.", "NOT_FOUND", {{"lineId", id}}};
  return *l;
}

// key is the squeezed number, the form in which it is searched for in narrations, while number is
// kept as printed for the reply.
struct OpenBill {
  std::string id, number, key, party, contactId;
  int64_t due = 0;
};

// The listing only picks the candidates. Number, party and balance come from each document, and
// the balance is tested again there. Bills whose squeezed number is shorter than 4 are dropped,
// since names() would refuse them anyway.
std::vector<OpenBill> openBills(App& app, const std::string& shop) {
  std::vector<std::string> ids;
  {
    auto st = app.db().prepare("SELECT id FROM listing WHERE shop=? AND kind='invoices' AND status='ISSUED' AND due>0 ORDER BY id");
    st.bindAll({shop});
    while (st.step()) ids.push_back(st.text(0));
  }
  std::vector<OpenBill> out;
  for (auto& id : ids) {
    auto inv = app.shopDocRef("invoices", shop, id);
    if (!inv) continue;
    // contactId may be absent or null, so its type is checked before it is read as text. A bill
    // without a contact gets an empty one.
    OpenBill b{id, inv->value("invoiceNumber", ""), "", "", inv->value("contactId", json()).is_string() ? (*inv)["contactId"].get<std::string>() : "",
               inv->value("balanceDuePaise", int64_t(0))};
    b.key = squeeze(b.number);
    auto buyer = inv->value("buyerSnapshot", json::object());
    if (buyer.is_object()) b.party = buyer.value("displayName", "");
    if (b.key.size() >= 4 && b.due > 0) out.push_back(std::move(b));
  }
  return out;
}

// The unpaid bill a line of money in names, the longest number first.
std::optional<OpenBill> billNamedBy(const StatementLine& l, const std::vector<OpenBill>& bills) {
  // With bills "0012" and "INV0012", a narration holding INV0012 names both, and the longer key
  // wins. For equal lengths the earlier bill stays. The answer is a copy, so it stays valid when
  // the caller passes a temporary list.
  if (l.credit <= 0) return std::nullopt;
  auto hay = squeeze(l.narration + " " + l.reference);
  const OpenBill* best = nullptr;
  for (auto& b : bills)
    if (names(hay, b.key) && (!best || b.key.size() > best->key.size())) best = &b;
  if (!best) return std::nullopt;
  return *best;
}

// A bill is proposed even when the amounts differ. exact tells whether the line pays the balance
// to the paisa.
json invoiceSuggestionOf(const StatementLine& l, const OpenBill& b) {
  json s = {{"exact", l.credit == b.due}, {"invoiceNumber", b.number}, {"balanceDuePaise", b.due}, {"invoiceId", b.id}};
  if (!b.party.empty()) s["partyName"] = b.party;
  if (!b.contactId.empty()) s["contactId"] = b.contactId;
  return s;
}

// s is null where no proposals are wanted, as in replies to a change. Even with s, only an
// unmatched line shows them.
json lineJson(App& app, const std::string& shop, const StatementLine& l, const LineSuggestions* s) {
  json out = {{"id", l.id}, {"txnDate", l.day}, {"narration", l.narration}, {"debitPaise", l.debit}, {"creditPaise", l.credit},
              {"status", l.status}, {"importId", l.importId}, {"matches", json::array()}};
  if (!l.reference.empty()) out["reference"] = l.reference;
  if (l.balance) out["balancePaise"] = *l.balance;
  // A match whose entry can no longer be found is left out of the list, so a matched line may show
  // fewer entries than it has matches.
  for (auto& m : lineMatches(app, shop, l.id))
    if (auto mv = moneyMove(app, shop, m.kind, m.ref)) out["matches"].push_back(bookEntryOf(*mv));
  if (s && l.status == "UNMATCHED") {
    if (auto it = s->match.find(l.id); it != s->match.end()) out["suggestion"] = it->second;
    if (auto it = s->invoice.find(l.id); it != s->invoice.end()) out["invoiceSuggestion"] = it->second;
  }
  return out;
}

// The balance the bank's balance column gives as on a day: the last line of that day or before
// that carries one; none when the statement has no balance column.
std::optional<int64_t> bankBalanceOn(const std::vector<StatementLine>& lines, const std::string& day) {
  // Later lines overwrite earlier ones, so the result depends on the lines coming in date order.
  // Days are YYYY-MM-DD and compare correctly as text, and an empty day sets no limit. Lines
  // without a balance are passed over and do not clear the value.
  std::optional<int64_t> bal;
  for (auto& l : lines)  // oldest first
    if ((day.empty() || l.day <= day) && l.balance) bal = l.balance;
  return bal;
}

std::string asOfOf(Ctx& c) {
  auto v = c.query("asOf");
  if (v.empty()) return c.app.todayIst();
  if (!isDayText(v)) throw ApiFail{400, "asOf must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", "asOf"}}};
  return v;
}

std::string lineIdOf(Ctx& c) { return needString(c.body, "lineId", 100); }

// At most n bytes of a text, never cutting a character in two.
std::string utf8Prefix(const std::string& s, size_t n) {
  // s[n] is the first byte left out. While it is a continuation byte the cut would fall inside a
  // character, so it moves back. For a three-byte character starting at 238 and n = 240, the cut
  // moves to 238 and the whole character is dropped.
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

}  // namespace

// Proposes at most one entry for each open line and saves nothing. Lines choose one after another,
// and an entry once chosen is gone for the lines that follow, so the result depends on their
// order.
LineSuggestions suggestFor(App& app, const std::string& shop, const std::string& accountId, const std::vector<StatementLine>& lines) {
  LineSuggestions out;
  std::vector<const StatementLine*> open;
  for (auto& l : lines)
    if (l.status == "UNMATCHED") open.push_back(&l);
  if (open.empty()) return out;
  // One query covers all open lines: from the earliest day less NEAR_DAYS to the latest day plus
  // NEAR_DAYS. Each line's own distance is checked again below, because this span can be much
  // wider than 5 days around it.
  std::string from = open.front()->day, to = open.front()->day;
  for (auto* l : open) { from = std::min(from, l->day); to = std::max(to, l->day); }
  auto moves = matchableMoves(app, shop, accountId, dayPlus(from, -NEAR_DAYS), dayPlus(to, NEAR_DAYS));
  // The direction is part of the key, so a receipt of Rs 500 never meets a bank debit of Rs 500.
  std::map<std::pair<bool, int64_t>, std::vector<size_t>> byAmount;  // (money out, amount) -> moves
  for (size_t i = 0; i < moves.size(); ++i) byAmount[{moves[i].out > 0, moves[i].out > 0 ? moves[i].out : moves[i].in}].push_back(i);
  std::set<size_t> taken;
  auto bills = openBills(app, shop);
  // Lines with a single candidate of their own day go first, so a sure match is never taken by a looser one.
  std::vector<const StatementLine*> order = open;
  // The order is by day, and lines of the same day keep the order they came in, so the same input
  // gives the same proposals.
  std::stable_sort(order.begin(), order.end(), [](const StatementLine* a, const StatementLine* b) { return a->day < b->day; });
  for (auto* l : order) {
    bool out_ = l->debit > 0;
    int64_t amount = out_ ? l->debit : l->credit;
    auto hay = squeeze(l->narration + " " + l->reference);
    std::vector<size_t> cands;
    if (auto it = byAmount.find({out_, amount}); it != byAmount.end())
      for (size_t i : it->second)
        if (!taken.count(i) && std::abs(daysBetween(l->day, moves[i].day)) <= NEAR_DAYS) cands.push_back(i);
    // This stands before the check for candidates, so a line with no book entry to match can still
    // point to the bill it pays.
    if (auto b = billNamedBy(*l, bills)) out.invoice[l->id] = invoiceSuggestionOf(*l, *b);
    if (cands.empty()) continue;
    // Looks both ways: the entry's reference inside the line's narration or reference, or the
    // line's reference inside the entry's. One side is often longer than the other, so equality
    // would miss pairs.
    auto refMatches = [&](size_t i) {
      auto ref = squeeze(moves[i].reference);
      auto lineRef = squeeze(l->reference);
      return (ref.size() >= 4 && names(hay, ref)) || (lineRef.size() >= 4 && names(squeeze(moves[i].reference), lineRef));
    };
    auto partyNamed = [&](size_t i) { return names(hay, squeeze(moves[i].party)); };
    std::vector<size_t> byRef, sameDay;
    for (size_t i : cands) {
      if (refMatches(i)) byRef.push_back(i);
      if (moves[i].day == l->day) sameDay.push_back(i);
    }
    // The strongest sign decides first. A single reference match wins even over an entry of the
    // same day, then a single entry of that day, then a single candidate at all. Two reference
    // matches settle nothing and fall through to the later tests.
    size_t pick;
    std::string confidence;
    if (byRef.size() == 1) { pick = byRef[0]; confidence = "high"; }
    else if (sameDay.size() == 1) { pick = sameDay[0]; confidence = "high"; }
    else if (cands.size() == 1) { pick = cands[0]; confidence = "medium"; }
    else {
      // Several entries of this amount: the one whose party the narration names, else the nearest in date.
      auto pool = sameDay.empty() ? cands : sameDay;
      // Entries whose party is named come first, then the nearer day. If the pool holds only
      // entries of the line's own day, the distances are all 0 and the party alone decides.
      std::stable_sort(pool.begin(), pool.end(), [&](size_t a, size_t b) {
        if (partyNamed(a) != partyNamed(b)) return partyNamed(a);
        return std::abs(daysBetween(l->day, moves[a].day)) < std::abs(daysBetween(l->day, moves[b].day));
      });
      pick = pool[0];
      // Named entries are at the front after the sort, so looking at pool[1] is enough to tell
      // whether the name fits more than one. If it does, or fits none, the pick is only a guess.
      confidence = partyNamed(pick) && !(pool.size() > 1 && partyNamed(pool[1])) ? "medium" : "low";
    }
    // Marked for medium and low picks as well, so two lines are never offered the same entry in
    // one answer.
    taken.insert(pick);
    auto& m = moves[pick];
    json reasons = json::array({"The amount is the same."});
    if (m.day == l->day) reasons.push_back("It is dated the same day.");
    else reasons.push_back("It is dated within a few days.");
    if (refMatches(pick)) reasons.push_back("The reference matches.");
    if (partyNamed(pick)) reasons.push_back("The narration names the party.");
    if (cands.size() > 1 && confidence != "high") reasons.push_back("Other entries have this amount too.");
    if (m.bank.empty()) reasons.push_back("It is on no account yet; matching puts it on this one.");
    out.match[l->id] = {{"confidence", confidence}, {"reasons", reasons}, {"entries", json::array({bookEntryOf(m)})}};
  }
  return out;
}

// The GET routes only read. The POST routes first call needMoneyWrite, then resolve the account
// and the line, and reply with the line as it stands after the change.
void registerReconciliation(App& app) {
  app.route("GET", "/bank-accounts/{id}/reconciliation", [](Ctx& c) {
    auto a = statementAccountOr404(c);
    auto status = c.query("status", "unmatched");
    static const std::map<std::string, std::string> STATUS = {
        {"unmatched", "UNMATCHED"}, {"matched", "MATCHED"}, {"ignored", "IGNORED"}, {"all", ""}};
    auto want = STATUS.find(status);
    if (want == STATUS.end()) throw ApiFail{400, "status must be unmatched, matched, ignored or all", "FIELD_VALUE", {{"field", "status"}}};
    auto lines = statementLines(c.app, c.shopId, a["id"]);
    // Proposals are worked out over all lines before the status filter, so the choice of tab does
    // not change which entry a line is offered. The counts below also cover all lines.
    auto suggestions = suggestFor(c.app, c.shopId, a["id"], lines);
    json out = json::array();
    int64_t matched = 0, unmatched = 0, ignored = 0;
    for (auto& l : lines) {
      matched += l.status == "MATCHED";
      unmatched += l.status == "UNMATCHED";
      ignored += l.status == "IGNORED";
      if (want->second.empty() || want->second == l.status) out.push_back(lineJson(c.app, c.shopId, l, &suggestions));
    }
    json book = json::array();
    auto free = matchableMoves(c.app, c.shopId, a["id"]);
    // Takes entries from the end of the list and stops at 300, so a long backlog does not swell
    // the reply. These are not limited to the days around the open lines.
    for (auto it = free.rbegin(); it != free.rend() && book.size() < 300; ++it) book.push_back(bookEntryOf(*it));
    auto bank = bankBalanceOn(lines, "");
    return json{{"lines", out},
                {"summary", {{"matched", matched}, {"unmatched", unmatched}, {"ignored", ignored},
                             {"statementBalancePaise", bank ? json(*bank) : json(nullptr)},
                             {"booksBalancePaise", accountBalance(c.app, c.shopId, a)}}},
                {"unmatchedBook", book}};
  }, {true, "banking.read"});

  app.route("POST", "/bank-accounts/{id}/reconciliation/match", [](Ctx& c) {
    needMoneyWrite(c);
    auto a = statementAccountOr404(c);
    auto line = lineOr404(c, a, lineIdOf(c));
    if (!c.body.contains("entries")) throw ApiFail{400, "entries is required", "FIELD_REQUIRED", {{"field", "entries"}}};
    matchLine(c, a, line, c.body["entries"]);
    // The line in hand still carries the status from before the match, so it is read again.
    return lineJson(c.app, c.shopId, lineOr404(c, a, line.id), nullptr);
  }, {true, "banking.write"});

  // The entries stay on the account matching put them on.
  app.route("POST", "/bank-accounts/{id}/reconciliation/unmatch", [](Ctx& c) {
    needMoneyWrite(c);
    auto a = statementAccountOr404(c);
    auto line = lineOr404(c, a, lineIdOf(c));
    if (line.status != "MATCHED") throw ApiFail{409, "This bank line is not matched.", "LINE_NOT_MATCHED", {{"status", line.status}}};
    unmatchLine(c.app, c.shopId, line.id);
    return lineJson(c.app, c.shopId, lineOr404(c, a, line.id), nullptr);
  }, {true, "banking.write"});

  app.route("POST", "/bank-accounts/{id}/reconciliation/ignore", [](Ctx& c) {
    needMoneyWrite(c);
    auto a = statementAccountOr404(c);
    auto line = lineOr404(c, a, lineIdOf(c));
    auto ignored = optBool(c.body, "ignored");
    // A missing value is refused and not taken as false, which would bring an ignored line back by
    // accident.
    if (!ignored) throw ApiFail{400, "ignored must be true or false", "FIELD_REQUIRED", {{"field", "ignored"}}};
    if (*ignored && line.status == "MATCHED") throw ApiFail{409, "Unmatch this bank line before ignoring it.", "LINE_MATCHED"};
    std::string to = *ignored ? "IGNORED" : "UNMATCHED";
    // Only the two real changes are written. Ignoring an ignored line again does nothing, and
    // ignored = false on a matched line leaves it matched.
    if ((*ignored && line.status == "UNMATCHED") || (!*ignored && line.status == "IGNORED"))
      c.app.db().run("UPDATE stmt_lines SET status=? WHERE shop=? AND id=?", {to, c.shopId, line.id});
    return lineJson(c.app, c.shopId, lineOr404(c, a, line.id), nullptr);
  }, {true, "banking.write"});

  // What an entry made from this line would be: a receipt for money in, an expense for money out.
  app.route("GET", "/bank-accounts/{id}/reconciliation/lines/{id}/draft", [](Ctx& c) {
    auto a = statementAccountOr404(c);
    // The route has two ids in its path: params[0] is the account and params[1] the line.
    auto l = lineOr404(c, a, c.params[1]);
    bool in = l.credit > 0;
    json d = {{"kind", in ? "receipt" : "expense"}, {"amountPaise", in ? l.credit : l.debit}, {"date", l.day}, {"narration", l.narration}};
    auto hay = squeeze(l.narration + " " + l.reference);
    if (in) {
      auto bill = billNamedBy(l, openBills(c.app, c.shopId));
      std::string contactId = bill ? bill->contactId : "";
      if (bill) {
        d["invoiceId"] = bill->id;
        d["invoiceNumber"] = bill->number;
        d["invoiceBalanceDuePaise"] = bill->due;
      }
      // Reached when no bill is named, or when the bill has no contact. A contact taken from the
      // bill is never replaced by one guessed from the narration.
      if (contactId.empty()) {
        // A customer whose name the narration carries, the longest name first.
        auto st = c.app.db().prepare("SELECT id, name FROM listing WHERE shop=? AND kind='contacts' AND status IN ('CUSTOMER','BOTH') "
                                     "AND coalesce(active,1)=1");
        st.bindAll({c.shopId});
        // Only a strictly longer name replaces the last hit, so with customers "Asha Stores" and
        // "Asha Stores Pune" a narration holding the full second name picks the second. Names
        // under 4 characters are refused by names().
        size_t best = 0;
        while (st.step()) {
          auto key = squeeze(st.text(1));
          if (key.size() > best && names(hay, key)) { best = key.size(); contactId = st.text(0); }
        }
      }
      if (!contactId.empty())
        if (auto ct = c.app.shopDocRef("contacts", c.shopId, contactId)) {
          d["contactId"] = contactId;
          d["contactName"] = ct->value("displayName", "");
        }
    } else {
      // The words are searched in the squeezed text, so they are written without spaces. The first
      // group that hits wins: a narration with both GST and RENT becomes Bank charges. Electricity
      // must stay before Rent, because one of its words contains RENT.
      static const std::vector<std::pair<std::vector<std::string>, const char*>> CATEGORIES = {
          {{"CHARGE", "CHRG", "CHGS", "FEE", "GST", "SMS", "AMC", "COMMISSION", "PENALTY"}, "Bank charges"},
          {{"INTEREST", "INTPAID", "INTDEBIT"}, "Interest paid"},
          {{"ELECTRICITY", "TORRENTPOWER", "MGVCL", "BESCOM"}, "Electricity"},
          {{"RENT"}, "Rent"}};
      for (auto& [words, category] : CATEGORIES)
        if (std::any_of(words.begin(), words.end(), [&](const std::string& w) { return hay.find(w) != std::string::npos; })) {
          d["category"] = category;
          break;
        }
    }
    return d;
  }, {true, "banking.read"});

  // The receipt (a payment, set against the bill when one is named) or the expense, kept in the
  // shop's own records on this account, and the line matched with it.
  app.route("POST", "/bank-accounts/{id}/reconciliation/lines/{id}/post", [](Ctx& c) {
    needMoneyWrite(c);
    auto a = statementAccountOr404(c);
    auto l = lineOr404(c, a, c.params[1]);
    // A matched line already has its entry in the books, so posting it would count the same money
    // twice. An ignored line has to be reopened first.
    if (l.status != "UNMATCHED")
      throw ApiFail{409, "Only a bank line that is not matched or ignored can make an entry.", "LINE_NOT_OPEN", {{"status", l.status}}};
    bool in = l.credit > 0;
    auto kind = needString(c.body, "kind", 20);
    if (kind != "receipt" && kind != "expense") throw ApiFail{400, "kind must be receipt or expense", "FIELD_VALUE", {{"field", "kind"}}};
    // The side of the line decides what is made. The kind in the request only has to agree with
    // it, so a client that misread the line is stopped before anything is written.
    if ((kind == "receipt") != in)
      throw ApiFail{400, in ? "This bank line is money in: it makes a receipt." : "This bank line is money out: it makes an expense.",
                    "FIELD_VALUE", {{"field", "kind"}}};
    auto notes = optString(c.body, "notes", 500);
    std::string made, madeKind;
    if (in) {
      // Stays null until a customer is found, which is why the code below asks is_object() before
      // it reads a field.
      json contact;
      if (auto cid = optString(c.body, "contactId", 100); cid && !cid->empty()) {
        auto ct = c.app.getShopDoc("contacts", c.shopId, *cid);
        if (!ct) throw ApiFail{422, "This customer is not in the shop.", "CONTACT_UNKNOWN", {{"field", "contactId"}}};
        contact = *ct;
      }
      std::optional<json> bill;
      if (auto iid = optString(c.body, "invoiceId", 100); iid && !iid->empty()) {
        bill = c.app.getShopDoc("invoices", c.shopId, *iid);
        if (!bill) throw ApiFail{422, "That bill is not in the shop.", "INVOICE_UNKNOWN", {{"field", "invoiceId"}}};
        // The bill is judged as it is at this moment, since it may have been paid after the draft
        // was shown.
        if (bill->value("status", "") != "ISSUED" || bill->value("balanceDuePaise", int64_t(0)) <= 0)
          throw ApiFail{409, "That bill owes nothing now.", "INVOICE_PAID", {{"field", "invoiceId"}}};
        auto billParty = bill->value("contactId", json());
        // A chosen customer must be the bill's own, and a bill without a contact fails this test
        // too. If no customer was chosen, the bill's contact is taken for the payment.
        if (contact.is_object() && billParty != contact["id"])
          throw ApiFail{422, "This bill belongs to another customer.", "PARTY_MISMATCH", {{"field", "invoiceId"}}};
        if (!contact.is_object() && billParty.is_string())
          if (auto ct = c.app.getShopDoc("contacts", c.shopId, billParty.get<std::string>())) contact = *ct;
      }
      auto payer = optString(c.body, "payerName", 200);
      // The payment starts with its full amount unapplied. Only the bill block below lowers that
      // and changes the status.
      json p = {{"id", newId("pm_")}, {"source", "BANK"}, {"amountPaise", l.credit}, {"unappliedAmountPaise", l.credit},
                {"allocations", json::array()}, {"refunds", json::array()}, {"receipts", json::array()}, {"suggestions", json::array()},
                {"recordedBy", c.userId}, {"receivedAt", l.day}, {"bankAccountId", a["id"]}, {"statementLineId", l.id},
                {"contactId", contact.is_object() ? contact["id"] : json(nullptr)}, {"status", "UNMATCHED"}};
      if (payer && !trimmed(*payer).empty()) p["payerName"] = trimmed(*payer);
      else p["payerName"] = contact.is_object() ? contact.value("displayName", json(nullptr)) : json(nullptr);
      // The payment always takes something from the line as its reference. The narration stands in
      // when the bank gave none, cut to 240 bytes.
      p["reference"] = !l.reference.empty() ? l.reference : utf8Prefix(l.narration, 240);
      if (notes && !trimmed(*notes).empty()) p["notes"] = trimmed(*notes);
      if (bill) {
        // No more than the bill owes is applied. A credit of Rs 500 on a bill owing Rs 300 applies
        // 300, leaves 200 unapplied and makes the payment PARTIALLY_ALLOCATED. A credit of Rs 200
        // is used up whole, so the payment is MATCHED although the bill was paid only in part.
        int64_t amt = std::min(l.credit, bill->value("balanceDuePaise", int64_t(0)));
        (*bill)["amountPaidPaise"] = bill->value("amountPaidPaise", int64_t(0)) + amt;
        // Must run after amountPaidPaise changes and before the bill is stored, because the
        // allocation below copies the bill's balance as it is then.
        setBalance(*bill);
        c.app.putDoc("invoices", c.shopId, *bill);
        p["allocations"].push_back({{"id", newId("al_")}, {"invoiceId", (*bill)["id"]}, {"amountPaise", amt},
                                    {"invoice", {{"invoiceNumber", (*bill)["invoiceNumber"]}, {"balanceDuePaise", (*bill)["balanceDuePaise"]}}}});
        p["unappliedAmountPaise"] = l.credit - amt;
        p["status"] = amt == l.credit ? "MATCHED" : "PARTIALLY_ALLOCATED";
      }
      c.app.putDoc("payments", c.shopId, p);
      made = p["id"];
      madeKind = "payment";
    } else {
      // The bank line shows no tax split, so the whole debit is booked as taxable with GST and TDS
      // at 0.
      json e = {{"id", newId("ex_")}, {"expenseDate", l.day}, {"taxablePaise", l.debit}, {"gstRateBps", 0}, {"inputGstPaise", 0},
                {"totalPaise", l.debit}, {"tdsPaise", 0}, {"paymentSource", "BANK"}, {"bankAccountId", a["id"]},
                {"accountType", a.value("type", "BANK")}, {"statementLineId", l.id}, {"recordedBy", c.userId}};
      auto category = optString(c.body, "category", 100);
      // A category that is missing or only blanks becomes Bank charges, which also covers drafts
      // where no word was recognised.
      e["category"] = category && !trimmed(*category).empty() ? trimmed(*category) : "Bank charges";
      if (!l.reference.empty()) e["reference"] = l.reference;
      e["notes"] = notes && !trimmed(*notes).empty() ? trimmed(*notes) : l.narration;
      c.app.putDoc(EXPENSES, c.shopId, e);
      made = e["id"];
      madeKind = "expense";
    }
    // The entry is already stored at this point, and matchLine gets only its kind and id. Payment
    // and expense both go through the same matching as a match made by hand.
    matchLine(c, a, l, json::array({{{"kind", madeKind}, {"id", made}}}));
    c.status = 201;
    return json{{"kind", madeKind}, {"id", made}, {"line", lineJson(c.app, c.shopId, lineOr404(c, a, l.id), nullptr)}};
  }, {true, "banking.write"});

  // Bank vs books as on a day: the books' balance, what each side holds that the other has not
  // shown yet, what the bank should show, and how far its own balance is from that.
  app.route("GET", "/bank-accounts/{id}/brs", [](Ctx& c) {
    auto a = statementAccountOr404(c);
    auto asOf = asOfOf(c);
    auto lines = statementLines(c.app, c.shopId, a["id"]);
    // Keyed by kind and id, the same pair a match carries, so each match can be looked up below.
    std::map<std::pair<std::string, std::string>, MoneyMove> moves;
    for (auto& m : movesOfAccount(c.app, c.shopId, a)) moves[{m.kind, m.id}] = m;
    // A pair is settled as on the day when the line and every entry matched with it are on or before it.
    std::set<std::pair<std::string, std::string>> settledMoves;
    std::set<std::string> settledLines;
    for (auto& l : lines) {
      if (l.status != "MATCHED" || l.day > asOf) continue;
      auto ms = lineMatches(c.app, c.shopId, l.id);
      // A line marked as matched but without any matches is not settled. One entry that is missing
      // or dated after the day unsettles the whole group: a line of 30 March matched with an entry
      // of 2 April is still open on 31 March and is listed on the bank's side.
      bool settled = !ms.empty();
      for (auto& m : ms) {
        auto it = moves.find({m.kind, m.ref});
        if (it == moves.end() || it->second.day > asOf) settled = false;
      }
      if (!settled) continue;
      settledLines.insert(l.id);
      for (auto& m : ms) settledMoves.insert({m.kind, m.ref});
    }
    json dnc = json::array(), pnd = json::array(), bc = json::array(), bd = json::array();
    int64_t dncSum = 0, pndSum = 0, bcSum = 0, bdSum = 0;
    for (auto& [key, m] : moves) {
      (void)key;
      // What is left is in the books by that day but not settled with the bank. Money in becomes a
      // deposit not credited, the rest a payment not debited.
      if (m.day > asOf || settledMoves.count({m.kind, m.id})) continue;
      if (m.in > 0) { dnc.push_back(bookEntryOf(m)); dncSum += m.in; }
      else { pnd.push_back(bookEntryOf(m)); pndSum += m.out; }
    }
    auto byDate = [](json& list) {
      // The map yields entries by kind and id, so the lists need sorting by date. Entries of one
      // day keep the map's order.
      std::stable_sort(list.begin(), list.end(), [](const json& x, const json& y) { return x["date"] < y["date"]; });
    };
    byDate(dnc);
    byDate(pnd);
    for (auto& l : lines) {
      // Only settled lines are skipped. An ignored line still counts, because its money moved at
      // the bank and the books do not hold it.
      if (l.day > asOf || settledLines.count(l.id)) continue;
      if (l.credit > 0) { bc.push_back(lineJson(c.app, c.shopId, l, nullptr)); bcSum += l.credit; }
      else { bd.push_back(lineJson(c.app, c.shopId, l, nullptr)); bdSum += l.debit; }
    }
    int64_t books = accountBalance(c.app, c.shopId, a, asOf);
    // With books at 10,000, deposits not credited 2,000, payments not debited 500, bank credits
    // not in books 300 and bank debits 100, the bank should show 10,000 - 2,000 + 500 + 300 - 100
    // = 8,700.
    int64_t adjusted = books - dncSum + pndSum + bcSum - bdSum;
    auto bank = bankBalanceOn(lines, asOf);
    // With a bank balance, equality alone decides, even if the lists hold open items, because
    // these are already in the adjusted figure. Without one there is nothing to compare, so all
    // four lists must be empty, and the difference is null. A positive difference means the bank
    // shows more than expected.
    bool reconciled = bank ? *bank == adjusted : dnc.empty() && pnd.empty() && bc.empty() && bd.empty();
    return json{{"asOf", asOf}, {"reconciled", reconciled}, {"booksBalancePaise", books},
                {"totals", {{"depositsNotCreditedPaise", dncSum}, {"paymentsNotDebitedPaise", pndSum},
                            {"bankCreditsNotInBooksPaise", bcSum}, {"bankDebitsNotInBooksPaise", bdSum}}},
                {"depositsNotCredited", dnc}, {"paymentsNotDebited", pnd}, {"bankCreditsNotInBooks", bc}, {"bankDebitsNotInBooks", bd},
                {"adjustedBooksBalancePaise", adjusted}, {"bankBalancePaise", bank ? json(*bank) : json(nullptr)},
                {"differencePaise", bank ? json(*bank - adjusted) : json(nullptr)}};
  }, {true, "banking.read"});
}

}  // namespace dc
