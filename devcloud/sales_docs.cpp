// The pieces every sales paper family builds on, and the advances report with its voucher PDFs.
#include "sales_docs.h"

#include <cctype>
#include <vector>

#include "billing.h"
#include "crypto.h"

namespace dc {

namespace {

// Can run at each start: the creates skip what exists, and the column is added only when it is
// absent.
void ensureTables(App& app) {
  // One row per payment of a shop. The held amount falls as the advance is used, while the
  // received amount stays for the voucher.
  app.db().exec(R"SQL(
CREATE TABLE IF NOT EXISTS advances(shop TEXT NOT NULL, payment_id TEXT NOT NULL, customer TEXT, source TEXT,
  source_id TEXT, reference TEXT, received_at TEXT NOT NULL, held_paise INTEGER NOT NULL,
  voucher_id TEXT, voucher_number TEXT, received_paise INTEGER, PRIMARY KEY(shop, payment_id));
CREATE INDEX IF NOT EXISTS advances_voucher ON advances(shop, voucher_id);
-- The advances still held, in the report's order: the report reads only those, not every advance once taken.
CREATE INDEX IF NOT EXISTS advances_held ON advances(shop, received_at DESC, payment_id) WHERE held_paise>0;
CREATE TABLE IF NOT EXISTS advance_refunds(shop TEXT NOT NULL, id TEXT NOT NULL, payment_id TEXT NOT NULL,
  number TEXT NOT NULL, refunded_on TEXT NOT NULL, amount_paise INTEGER NOT NULL, PRIMARY KEY(shop, id));
)SQL");
  // A database kept from before the amount received was recorded gains its column.
  bool hasReceived = false;
  // CREATE TABLE IF NOT EXISTS leaves an older table as it was, and SQLite's ADD COLUMN fails on a
  // column that exists, so the columns are looked up first. Each row of table_info is one column,
  // with its name at index 1. Older rows keep NULL there, which the voucher query covers with
  // COALESCE.
  auto cols = app.db().prepare("PRAGMA table_info(advances)");
  while (cols.step()) hasReceived = hasReceived || cols.text(1) == "received_paise";
  if (!hasReceived) app.db().exec("ALTER TABLE advances ADD COLUMN received_paise INTEGER");
}

json textOrNull(const Stmt& s, int col) { return s.isNull(col) || s.text(col).empty() ? json(nullptr) : json(s.text(col)); }

std::string voucherPdf(const std::string& title, const std::string& number, int64_t paise) {
  // Each Td moves relative to the start of the line before, so the three lines sit at heights 770,
  // 742 and 714.
  std::string text = "BT /F1 18 Tf 72 770 Td (" + pdfText(title) + ") Tj 0 -28 Td (" + pdfText(number) + ") Tj 0 -28 Td (Rs. " +
                     bill::rupeesText(paise) + ") Tj ET";
  // References such as 4 0 R count objects by their place in this list: catalog, page tree, font,
  // page, content. Moving one means renumbering the references. The stream's Length is the byte
  // size of the text alone, without the line break before endstream. The page is A4 in points.
  return pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>",
                         "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream"});
}

void pdfReply(Ctx& c, std::string body, const std::string& number) {
  std::string name;
  // Anything but a letter, digit or hyphen becomes a hyphen, so A/25/7 is saved as A-25-7.pdf and
  // a quote or slash cannot break the header. The cast is needed because isalnum is undefined for
  // negative char values.
  for (char ch : number) name += std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' ? ch : '-';
  c.fileType = "application/pdf";
  c.fileBody = std::move(body);
  c.headers["Content-Disposition"] = "attachment; filename=\"" + name + ".pdf\"";
}

// The query must take the shop and then the voucher's id, and answer the number in column 0 and
// the paise in column 1. The handler outlives this call, so it captures the query and title by
// value.
void voucherPdfRoute(App& app, const std::string& path, std::string sql, std::string title) {
  app.route("GET", path, [sql, title](Ctx& c) {
    // The shop comes from the request's context and not from the path, so another shop's voucher
    // id answers 404 just as an unknown one does.
    auto s = c.app.db().prepare(sql);
    s.bind(1, c.shopId).bind(2, c.params[0]);
    if (!s.step()) throw ApiFail{404, "Voucher not found", "NOT_FOUND", {{"id", c.params[0]}}};
    std::string number = s.text(0);
    pdfReply(c, voucherPdf(title, number, s.integer(1)), number);
    return json();
  }, {true, "billing.read"});
}

}  // namespace

// Extras go in first, so a contactId or lines among them is overwritten by the arguments. Extras
// that are not an object are ignored.
std::string makeDraftInvoiceFrom(Ctx& c, const std::string& contactId, const json& lines, const json& extras) {
  json draft = extras.is_object() ? extras : json::object();
  draft["contactId"] = contactId;
  draft["lines"] = lines;
  auto stored = storeDraftInvoice(c, draft);
  return (*stored)["id"].get<std::string>();
}

// Returns values copied from the contact, so later edits to the contact do not alter a snapshot
// already taken.
json buyerSnapshotOf(Ctx& c, const std::string& contactId) {
  auto contact = c.app.shopDocRef("contacts", c.shopId, contactId);
  if (!contact) throw ApiFail{422, "This customer is not in the shop.", "CONTACT_UNKNOWN", {{"field", "contactId"}, {"id", contactId}}};
  // The field is fetched as raw JSON because it may be null; an absent, empty or non-string GSTIN
  // becomes null.
  auto gstin = contact->value("gstin", json());
  return {{"displayName", contact->value("displayName", "")},
          {"gstin", gstin.is_string() && !gstin.get<std::string>().empty() ? gstin : json(nullptr)}};
}

// A state without an entry in the table allows no move at all, and staying in the same state is
// refused too unless it is listed.
void checkStatusMove(const StatusMoves& moves, const std::string& from, const std::string& to, const std::string& code) {
  auto it = moves.find(from);
  if (it != moves.end() && it->second.count(to)) return;
  throw ApiFail{409, "This document is " + from + " and cannot be moved to " + to + ".", code, {{"from", from}, {"to", to}}};
}

// Replaces the payment's whole row, so the caller must pass each field again, not just the changed
// amount. If 5000 was received and 2000 is still held, receivedPaise must be given as 5000; left
// at zero it falls back to the held amount and the voucher would show 2000.
void holdAdvance(App& app, const std::string& shop, const HeldAdvance& a) {
  auto opt = [](const std::string& s) { return s.empty() ? DbValue(nullptr) : DbValue(s); };
  app.db().run("INSERT OR REPLACE INTO advances(shop,payment_id,customer,source,source_id,reference,received_at,held_paise,voucher_id,voucher_number,"
               "received_paise) VALUES(?,?,?,?,?,?,?,?,?,?,?)",
               {shop, a.paymentId, opt(a.customer), opt(a.source), opt(a.sourceId), opt(a.reference), a.receivedAt, a.heldPaise,
                opt(a.voucherId), opt(a.voucherNumber), a.receivedPaise > 0 ? a.receivedPaise : a.heldPaise});
}

// Writing the same id again replaces the refund. The held amount in advances is not touched here;
// lowering it takes a separate holdAdvance.
void recordAdvanceRefund(App& app, const std::string& shop, const std::string& id, const std::string& paymentId, const std::string& number,
                         const std::string& refundedOn, int64_t amountPaise) {
  app.db().run("INSERT OR REPLACE INTO advance_refunds(shop,id,payment_id,number,refunded_on,amount_paise) VALUES(?,?,?,?,?,?)",
               {shop, id, paymentId, number, refundedOn, amountPaise});
}

// Must run before an advance is held or refunded, as it creates the tables those functions write
// to.
void registerSalesDocs(App& app) {
  ensureTables(app);

  // Paid ahead and not yet put against a bill, newest first.
  app.route("GET", "/billing-reports/advances-held", [](Ctx& c) {
    // SQLite can use the partial index advances_held only while this query keeps the condition
    // held_paise>0; the order matches that index too. The payment id settles ties between equal
    // times.
    auto s = c.app.db().prepare("SELECT payment_id,customer,source,source_id,reference,received_at,held_paise FROM advances"
                                " WHERE shop=? AND held_paise>0 ORDER BY received_at DESC, payment_id");
    s.bind(1, c.shopId);
    json items = json::array();
    int64_t total = 0;
    while (s.step()) {
      int64_t held = s.integer(6);
      total += held;
      items.push_back({{"paymentId", s.text(0)}, {"customer", textOrNull(s, 1)}, {"source", textOrNull(s, 2)}, {"sourceId", textOrNull(s, 3)},
                       {"reference", textOrNull(s, 4)}, {"receivedAt", s.text(5)}, {"heldPaise", held}});
    }
    return json{{"count", items.size()}, {"totalPaise", total}, {"items", items}};
  }, {true, "billing.read"});

  // Each query answers the voucher's number and amount. A receipt voucher shows what was received,
  // however much of it has since gone against bills.
  voucherPdfRoute(app, "/advance-vouchers/{id}/pdf",
                  "SELECT voucher_number,COALESCE(received_paise,held_paise) FROM advances WHERE shop=? AND voucher_id=?",
                  "RECEIPT VOUCHER");
  voucherPdfRoute(app, "/advance-vouchers/refund/{id}/pdf", "SELECT number,amount_paise FROM advance_refunds WHERE shop=? AND id=?",
                  "REFUND VOUCHER");
}

// An unknown bill is a 422, since its id comes from a field of the body; a bill in the wrong state
// is a 409. The caller gets its own copy of the record.
json issuedInvoiceForNote(Ctx& c, const std::string& id, const std::string& noteWord) {
  auto inv = c.app.getShopDoc("invoices", c.shopId, id);
  if (!inv) throw ApiFail{422, "That bill is not in the shop.", "INVOICE_UNKNOWN", {{"field", "originalInvoiceId"}, {"id", id}}};
  if (inv->value("status", "") != "ISSUED")
    throw ApiFail{409, "Only an issued bill can take a " + noteWord + " note.", "INVOICE_NOT_ISSUED", {{"status", (*inv)["status"]}}};
  return *inv;
}

// The pointer leads into inv, so it is good only while inv lives and its lines are unchanged. It
// is null when no line has the id.
const json* invoiceLineById(const json& inv, const std::string& id) {
  for (auto& l : inv["lines"]) if (l.value("id", "") == id) return &l;
  return nullptr;
}

// The caller must pass the same set for all lines of one note, because a repeated line is found
// only through what earlier calls put in it.
NamedBillLine namedBillLine(const json& inv, const json& b, std::set<std::string>& seen) {
  if (!b.is_object()) throw ApiFail{400, "Each line must be an object", "FIELD_TYPE", {{"field", "lines"}}};
  auto lid = needString(b, "originalInvoiceLineId", 100);
  if (!seen.insert(lid).second) throw ApiFail{400, "A bill line is named twice.", "FIELD_VALUE", {{"field", "lines"}, {"id", lid}}};
  const json* src = invoiceLineById(inv, lid);
  if (!src) throw ApiFail{422, "That line is not on the bill.", "LINE_UNKNOWN", {{"field", "lines"}, {"id", lid}}};
  return {lid, *src};
}

// Takes the advances in the order given, each for the smaller of what it has left and what the
// bill still needs. A bill of 10000 with advances of 6000 and 7000 uses up the first (MATCHED) and
// takes 4000 of the second, which keeps 3000 (PARTIALLY_ALLOCATED). Payments are stored here, but
// inv is changed only in memory, so the caller must store it.
int64_t applyHeldAdvances(Ctx& c, json& advances, json& inv, const std::function<void(const json& advance, int64_t held)>& keep) {
  int64_t applied = 0;
  for (auto& a : advances) {
    // Worked out again on each pass, because the advance before has raised the paid amount.
    int64_t room = inv.value("totalPaise", int64_t(0)) - inv.value("amountPaidPaise", int64_t(0));
    // The stored payment decides, not the figure in the list, which may be out of date. A missing
    // or cancelled payment is passed over without an error.
    auto pay = c.app.getShopDoc("payments", c.shopId, a.value("id", ""));
    if (!pay || pay->value("status", "") == "CANCELLED" || room <= 0) continue;
    int64_t amt = std::min(pay->value("unappliedAmountPaise", int64_t(0)), room);
    if (amt <= 0) continue;
    (*pay)["allocations"].push_back({{"id", newId("al_")}, {"invoiceId", inv["id"]}, {"amountPaise", amt}, {"advance", true}});
    (*pay)["unappliedAmountPaise"] = pay->value("unappliedAmountPaise", int64_t(0)) - amt;
    (*pay)["status"] = (*pay)["unappliedAmountPaise"] == 0 ? "MATCHED" : "PARTIALLY_ALLOCATED";
    c.app.putDoc("payments", c.shopId, *pay);
    a["unappliedAmountPaise"] = (*pay)["unappliedAmountPaise"];
    // The list entry is brought up to date first, so keep receives the amount still held after
    // this bill, zero when the advance is used up.
    keep(a, a["unappliedAmountPaise"]);
    inv["amountPaidPaise"] = inv.value("amountPaidPaise", int64_t(0)) + amt;
    inv["advanceAppliedPaise"] = inv.value("advanceAppliedPaise", int64_t(0)) + amt;
    applied += amt;
  }
  // Runs even when nothing was applied, so the balance is set in either case.
  setBalance(inv);
  return applied;
}

}  // namespace dc
