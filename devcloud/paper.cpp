/*
 * Turns a stored invoice or receipt into a Paper: the title, shop, parties, table, totals, words
 * and notes of a printed page, as text ready to be laid out. The figures are taken from the record
 * as saved and are not worked out again, apart from small ones such as the amount paid. The two
 * builders at the end fill the Paper from top to bottom, using the helpers for money, rates,
 * dates, addresses and amounts in words. A missing field gives an empty text or 0, and the
 * builders then put a stand-by wording or leave the row out.
 */
#include "paper.h"

#include <algorithm>
#include <array>

#include "billing.h"

namespace dc::paper {

namespace {

// The place in the list is the number itself. Zero is empty, so join drops it and 40 reads
// "Forty".
const std::array<const char*, 20> kOnes = {"",        "One",     "Two",       "Three",    "Four",     "Five",    "Six",
                                           "Seven",   "Eight",   "Nine",      "Ten",      "Eleven",   "Twelve",  "Thirteen",
                                           "Fourteen", "Fifteen", "Sixteen",  "Seventeen", "Eighteen", "Nineteen"};
// The first two are empty because numbers below 20 come whole from kOnes.
const std::array<const char*, 10> kTens = {"", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

// Puts a space only between two words that are both there, so the number parts can be joined
// without testing for empty ones.
void join(std::string& out, const std::string& word) {
  if (word.empty()) return;
  if (!out.empty()) out += ' ';
  out += word;
}

// Takes 0 to 99 only, as n is used to look into the lists; 0 gives an empty text.
std::string under100(int64_t n) {
  if (n < 20) return kOnes[n];
  std::string s = kTens[n / 10];
  join(s, kOnes[n % 10]);
  return s;
}

// Takes 0 to 999: 507 gives "Five Hundred Seven" and 600 gives "Six Hundred".
std::string under1000(int64_t n) {
  std::string s;
  if (n >= 100) s = std::string(kOnes[n / 100]) + " Hundred";
  join(s, under100(n % 100));
  return s;
}

// Whole numbers the Indian way: crores of (lakhs, thousands, hundreds), crores counted the same way.
std::string indianWords(int64_t n) {
  // 12345678 splits into 1 crore, 23 lakh, 45 thousand and 678, giving "One Crore Twenty Three
  // Lakh Forty Five Thousand Six Hundred Seventy Eight". Zero gives an empty text, so
  // amountInWords writes "Zero" itself.
  std::string s;
  if (n >= 10000000) s = indianWords(n / 10000000) + " Crore";
  int64_t lakh = n / 100000 % 100, thousand = n / 1000 % 100;
  if (lakh) join(s, under100(lakh) + " Lakh");
  if (thousand) join(s, under100(thousand) + " Thousand");
  join(s, under1000(n % 1000));
  return s;
}

std::string text(const json& v, const char* key) {
  if (!v.is_object()) return "";
  auto it = v.find(key);
  return it != v.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int64_t paise(const json& v, const char* key) {
  if (!v.is_object()) return 0;
  auto it = v.find(key);
  return it != v.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// The rate is in hundredths of a percent: 1800 gives "18%", 250 gives "2.5%" and 5 gives "0.05%".
// Adding 100 and cutting the first digit keeps the zero in front, so 5 becomes 105 and then "05".
std::string rateText(int64_t bps) {
  std::string s = std::to_string(bps / 100);
  if (bps % 100) {
    auto frac = std::to_string(bps % 100 + 100).substr(1);
    if (frac.back() == '0') frac.pop_back();
    s += "." + frac;
  }
  return s + "%";
}

std::string figure(int64_t p) { return bill::rupeesText(p); }

// The code must match with its leading zero, so "7" does not find Delhi. An unknown code gives "",
// and placeText then prints the code alone.
const char* stateName(const std::string& code) {
  static const std::array<std::pair<const char*, const char*>, 39> kStates = {{
      {"01", "Jammu and Kashmir"}, {"02", "Himachal Pradesh"}, {"03", "Punjab"}, {"04", "Chandigarh"}, {"05", "Uttarakhand"},
      {"06", "Haryana"}, {"07", "Delhi"}, {"08", "Rajasthan"}, {"09", "Uttar Pradesh"}, {"10", "Bihar"}, {"11", "Sikkim"},
      {"12", "Arunachal Pradesh"}, {"13", "Nagaland"}, {"14", "Manipur"}, {"15", "Mizoram"}, {"16", "Tripura"},
      {"17", "Meghalaya"}, {"18", "Assam"}, {"19", "West Bengal"}, {"20", "Jharkhand"}, {"21", "Odisha"},
      {"22", "Chhattisgarh"}, {"23", "Madhya Pradesh"}, {"24", "Gujarat"}, {"26", "Dadra and Nagar Haveli and Daman and Diu"},
      {"27", "Maharashtra"}, {"29", "Karnataka"}, {"30", "Goa"}, {"31", "Lakshadweep"}, {"32", "Kerala"},
      {"33", "Tamil Nadu"}, {"34", "Puducherry"}, {"35", "Andaman and Nicobar Islands"}, {"36", "Telangana"},
      {"37", "Andhra Pradesh"}, {"38", "Ladakh"}, {"96", "Outside India"}, {"97", "Other Territory"}, {"99", "Centre Jurisdiction"},
  }};
  for (auto& [c, name] : kStates)
    if (code == c) return name;
  return "";
}

std::string placeText(const std::string& code) {
  std::string name = stateName(code);
  return name.empty() ? code : code + " - " + name;
}

// An address as it prints: street lines, then "city - PIN", then the state.
std::vector<std::string> addressLines(const json& a) {
  std::vector<std::string> out;
  if (!a.is_object()) return out;
  for (auto k : {"name", "line1", "line2"})
    if (auto t = text(a, k); !t.empty()) out.push_back(t);
  // With no city the PIN stands alone without the dash; with neither, the line is left out.
  std::string place = text(a, "city");
  if (auto pin = text(a, "pincode"); !pin.empty()) place += (place.empty() ? "" : " - ") + pin;
  if (!place.empty()) out.push_back(place);
  if (auto st = text(a, "state"); !st.empty()) out.push_back(st);
  return out;
}

// The lines' small notes: what the line is besides its name.
std::string lineNote(const json& l, const std::string& name) {
  std::vector<std::string> parts;
  // The description is left out when it already serves as the item's name, which happens when the
  // line has no other name.
  if (auto d = text(l, "description"); !d.empty() && d != name) parts.push_back(d);
  if (auto f = text(l, "freeQuantity"); !f.empty() && f != "0") parts.push_back("Free: " + f);
  if (l.value("priceIncludesTax", false) && !l.value("isCharge", false)) parts.push_back("Rate incl. GST");
  if (auto mrp = paise(l, "mrpPaise"); mrp > 0) parts.push_back("MRP " + moneyText(mrp));
  if (auto bps = paise(l, "discountBps"); bps > 0) parts.push_back(rateText(bps) + " off");
  if (auto flat = paise(l, "flatDiscountPaise"); flat > 0) parts.push_back(moneyText(flat) + " off");
  // The test also proves that the key is there. Reading a missing key of a constant record with
  // square brackets, as below, is not allowed.
  if (l.value("serialNumbers", json()).is_array()) {
    std::string s;
    for (auto& n : l["serialNumbers"])
      if (n.is_string()) s += (s.empty() ? "" : ", ") + n.get<std::string>();
    if (!s.empty()) parts.push_back("S/N " + s);
  }
  std::string out;
  for (auto& p : parts) out += (out.empty() ? "" : " · ") + p;
  return out;
}

// A head's rate on a line: the rate the cloud wrote, else half the GST rate each side of a split.
int64_t headRate(const json& l, const char* head) {
  for (auto& t : l.value("taxLines", json::array()))
    if (t.is_object() && text(t, "head") == head) return paise(t, "rateBps");
  // The second half takes what the first leaves, so the two add up to the whole: 1800 gives 900
  // and 900, 25 gives 12 and 13. Any head other than IGST and CGST gets the second half.
  int64_t rate = paise(l, "gstRateBps");
  return std::string(head) == "IGST" ? rate : (std::string(head) == "CGST" ? rate / 2 : rate - rate / 2);
}

}  // namespace

// 12345 gives "Rupees One Hundred Twenty Three and Forty Five Paise Only", 50 gives "Fifty Paise
// Only" and 0 gives "Rupees Zero Only". The sign is taken off first because the word lists cannot
// be read with a negative number.
std::string amountInWords(int64_t p) {
  bool minus = p < 0;
  int64_t a = minus ? -p : p;
  int64_t rupees = a / 100, rest = a % 100;
  std::string s = minus ? "Minus " : "";
  if (rupees || !rest) s += "Rupees " + (rupees ? indianWords(rupees) : std::string("Zero"));
  if (rest) s += std::string(rupees ? " and " : "") + under100(rest) + " Paise";
  return s + " Only";
}

// The minus goes before the rupee sign, so the figure itself is written from the positive amount.
std::string moneyText(int64_t p) { return p < 0 ? "−₹" + figure(-p) : "₹" + figure(p); }

// Turns 2024-04-05 into 05-04-2024 and drops anything after the tenth character, such as a time.
// Text without that form comes back unchanged.
std::string dayText(const std::string& d) {
  if (d.size() < 10 || d[4] != '-' || d[7] != '-') return d;
  return d.substr(8, 2) + "-" + d.substr(5, 2) + "-" + d.substr(0, 4);
}

std::string copyText(const std::string& kind) {
  if (kind == "ORIGINAL") return "Original for recipient";
  if (kind == "DUPLICATE") return "Duplicate for transporter";
  if (kind == "TRIPLICATE") return "Triplicate for supplier";
  return "";
}

// Seller and buyer come from the snapshots stored in the invoice itself. The flags igst, utgst and
// cess, with taxInvoice, choose both the column heads and the cells of each row, so the two must
// be changed together.
Paper invoicePaper(const json& inv) {
  Paper p;
  // Any other document type prints as a bill of supply, which has no taxable or tax columns and no
  // tax rows in the totals.
  bool taxInvoice = text(inv, "documentType") == "TAX_INVOICE";
  bool draft = text(inv, "status") == "DRAFT";
  p.title = std::string(draft ? "DRAFT " : "") + (taxInvoice ? "TAX INVOICE" : "BILL OF SUPPLY");

  const json seller = inv.value("sellerSnapshot", json::object());
  std::string trade = text(seller, "tradeName"), legal = text(seller, "legalName");
  // The trade name comes first, then the legal name, then a stand-by text. The same first line is
  // used for the signature, so it must be there before signFor is set.
  p.shop.push_back(!trade.empty() ? trade : !legal.empty() ? legal : "Your business");
  if (!legal.empty() && legal != p.shop[0]) p.shop.push_back(legal);
  for (auto& l : addressLines(seller.value("address", json()))) p.shop.push_back(l);
  auto sellerGstin = text(seller, "gstin");
  p.shop.push_back(sellerGstin.empty() ? "Unregistered" : "GSTIN: " + sellerGstin);
  p.signFor = p.shop[0];

  auto number = text(inv, "invoiceNumber");
  p.meta.push_back({"Invoice No", number.empty() ? "— at issue —" : number});
  p.meta.push_back({"Date", dayText(text(inv, "invoiceDate"))});
  if (auto due = text(inv, "dueDate"); !due.empty()) p.meta.push_back({"Due", dayText(due.substr(0, 10))});
  auto pos = text(inv, "placeOfSupplyStateCode");
  p.meta.push_back({"Place of supply", pos.empty() ? "—" : placeText(pos)});

  const json buyer = inv.value("buyerSnapshot", json::object());
  Block to{"Bill To", {}};
  auto shown = text(buyer, "displayName");
  to.lines.push_back(shown.empty() ? "Walk-in customer" : shown);
  if (auto bl = text(buyer, "legalName"); !bl.empty() && bl != shown) to.lines.push_back(bl);
  for (auto& l : addressLines(buyer.value("billingAddress", json()))) to.lines.push_back(l);
  if (auto g = text(buyer, "gstin"); !g.empty()) to.lines.push_back("GSTIN: " + g);
  if (auto st = text(buyer, "stateCode"); !st.empty()) to.lines.push_back("State: " + placeText(st));
  p.parties.push_back(to);
  // A second address prints only when the invoice is marked as having its own and that address has
  // at least one line to show.
  if (buyer.value("shippingAddressIsPerInvoice", false)) {
    auto ship = addressLines(buyer.value("shippingAddress", json()));
    if (!ship.empty()) p.parties.push_back({"Delivery Address", ship});
  }

  const json lines = inv.value("lines", json::array());
  // The flags are gathered over all lines before the table is built, because every row needs the
  // same columns: one line with cess gives the whole table a Cess column.
  bool igst = false, utgst = false, cess = false;
  for (auto& l : lines) {
    igst = igst || paise(l, "igstPaise") != 0;
    utgst = utgst || paise(l, "utgstPaise") != 0;
    cess = cess || paise(l, "cessPaise") != 0;
  }
  // An invoice marked as inter-state gets the IGST column even when its tax is 0.
  igst = igst || inv.value("interState", false);
  Block details{"Details", {}};
  if (taxInvoice) details.lines.push_back(igst ? "Inter-state — IGST" : std::string("Intra-state — CGST + ") + (utgst ? "UTGST" : "SGST"));
  const std::array<std::pair<const char*, const char*>, 7> kTransport = {{{"poNumber", "PO no."}, {"poDate", "PO date"},
      {"vehicleNumber", "Vehicle"}, {"transporterName", "Transporter"}, {"ewayBillNumber", "E-way bill"},
      {"dispatchNumber", "LR / dispatch no."}, {"deliveryDate", "Delivery date"}}};
  // A key with "Date" in its name has its value turned into day-month-year, so a new date field
  // needs that word in its key.
  for (auto& [key, label] : kTransport)
    if (auto t = text(inv, key); !t.empty()) details.lines.push_back(std::string(label) + ": " + (std::string(key).find("Date") != std::string::npos ? dayText(t) : t));
  if (!details.lines.empty()) p.parties.push_back(details);

  // The order here is the order in which the cells are pushed for each row below.
  p.columns = {{"#", 0.35, true}, {"Item & Description", 3.2, false}, {"HSN/SAC", 1.05, false}, {"Qty", 0.9, true}, {"Rate", 1.05, true}};
  if (taxInvoice) {
    p.columns.push_back({"Taxable", 1.15, true});
    if (igst) p.columns.push_back({"IGST", 1.05, true});
    else {
      p.columns.push_back({"CGST", 1.0, true});
      p.columns.push_back({utgst ? "UTGST" : "SGST", 1.0, true});
    }
    if (cess) p.columns.push_back({"Cess", 0.9, true});
  }
  p.columns.push_back({"Amount", 1.2, true});

  int n = 0;
  for (auto& l : lines) {
    Row r;
    // The first name that is not empty is used, down to the description, and a dash stands for
    // none.
    std::string name = text(l, "sourceName");
    if (name.empty()) name = text(l, "name");
    if (name.empty()) name = text(l, "description");
    if (name.empty()) name = "—";
    auto code = text(l, "hsnCode");
    if (code.empty()) code = text(l, "sacCode");
    std::string qty = text(l, "quantity");
    if (auto u = text(l, "unit"); !u.empty() && !l.value("isCharge", false)) qty += " " + u;
    r.cells = {std::to_string(++n), name, code.empty() ? "—" : code, qty, figure(paise(l, "unitPricePaise"))};
    r.note = l.value("isCharge", false) ? (l.value("pureAgent", false) ? "Paid on your behalf" : "Charge") : lineNote(l, name);
    if (taxInvoice) {
      r.cells.push_back(figure(paise(l, "taxableAmountPaise")));
      // Gives one cell of two lines, the tax amount and under it the rate.
      auto head = [&](const char* key, const char* name) { return figure(paise(l, key)) + "\n" + rateText(headRate(l, name)); };
      if (igst) r.cells.push_back(head("igstPaise", "IGST"));
      else {
        r.cells.push_back(head("cgstPaise", "CGST"));
        r.cells.push_back(utgst ? head("utgstPaise", "UTGST") : head("sgstPaise", "SGST"));
      }
      if (cess) r.cells.push_back(figure(paise(l, "cessPaise")));
    }
    r.cells.push_back(figure(paise(l, "lineTotalPaise")));
    p.rows.push_back(std::move(r));
  }

  // Shown for information: the taxable value below already has the discount taken off, as the
  // label says.
  if (auto bd = paise(inv, "billDiscountAppliedPaise"); bd > 0) {
    auto bps = paise(inv, "billDiscountBps");
    p.totals.push_back({bps > 0 ? "Bill discount " + rateText(bps) + " (in taxable value)" : "Bill discount (in taxable value)", moneyText(bd)});
  }
  p.totals.push_back({taxInvoice ? "Taxable value" : "Value", moneyText(paise(inv, "taxableAmountPaise"))});
  if (taxInvoice) {
    if (igst) p.totals.push_back({"IGST", moneyText(paise(inv, "igstPaise"))});
    else {
      p.totals.push_back({"CGST", moneyText(paise(inv, "cgstPaise"))});
      p.totals.push_back({utgst ? "UTGST" : "SGST", moneyText(paise(inv, utgst ? "utgstPaise" : "sgstPaise"))});
    }
    if (auto c = paise(inv, "cessPaise"); c) p.totals.push_back({"Compensation cess", moneyText(c)});
    // A delivery app's order: the GST above is the app's to pay, so the total leaves it out.
    if (inv.value("taxPaidByOperator", false))
      p.totals.push_back({"GST payable by the e-commerce operator (" + text(inv, "operatorName") + ") under section 9(5)", "not in the total"});
  }
  if (auto land = paise(inv, "landDeductionPaise"); land > 0) {
    auto label = text(inv, "landLabel");
    p.totals.push_back({label.empty() ? "Land value (one-third, not taxed)" : label, moneyText(land)});
  }
  if (auto pure = paise(inv, "pureAgentPaise"); pure > 0) p.totals.push_back({"Paid to RTO / insurer on your behalf", moneyText(pure)});
  // The sign is written out for both directions, so the amount is passed without its own: -40
  // prints as a minus and 40 paise. Zero gives no row.
  if (auto ro = paise(inv, "roundOffPaise"); ro) p.totals.push_back({"Round off", (ro > 0 ? "+ " : "− ") + moneyText(ro > 0 ? ro : -ro)});
  if (auto tcs = paise(inv, "tcsPaise"); tcs) p.totals.push_back({"TCS (income tax)", moneyText(tcs)});
  int64_t total = paise(inv, "totalPaise");
  p.totals.push_back({"Total", moneyText(total), true});
  // Only an issued invoice on which the balance differs from the total shows these rows. With a
  // total of 118000 and 18000 due, "Paid" is 100000. Without a stored balance nothing is shown,
  // since a missing one would read as 0 and look fully paid.
  if (text(inv, "status") == "ISSUED" && inv.contains("balanceDuePaise") && paise(inv, "balanceDuePaise") != total) {
    p.totals.push_back({"Paid", moneyText(total - paise(inv, "balanceDuePaise"))});
    p.totals.push_back({"Balance due", moneyText(paise(inv, "balanceDuePaise"))});
  }
  // The words are made from the same total as the figure above, so the two agree.
  p.words = amountInWords(total);

  if (inv.value("taxPaidByOperator", false))
    p.notes.push_back({"", {"GST on this supply is payable by the e-commerce operator " + text(inv, "operatorName") +
                                " under section 9(5) of the CGST Act. It is shown on the bill but is not included in the total."}});
  if (inv.value("reverseCharge", false))
    p.notes.push_back({"", {"Tax payable on reverse charge: Yes. The GST shown is payable by the recipient and is not included in the total."}});
  if (text(seller, "registrationType") == "composition")
    p.notes.push_back({"", {"Composition taxable person, not eligible to collect tax on supplies"}});
  // Terms and notes go after the statements on tax, and an empty one leaves no heading behind.
  if (auto t = text(inv, "terms"); !t.empty()) p.notes.push_back({"Terms & conditions", {t}});
  if (auto t = text(inv, "notes"); !t.empty()) p.notes.push_back({"Notes", {t}});
  return p;
}

// A receipt uses the same Paper as an invoice, with one row for each invoice the payment was set
// against. It has no tax columns.
Paper receiptPaper(const json& r) {
  Paper p;
  p.title = "PAYMENT RECEIPT";
  auto shop = text(r, "shopName");
  p.shop.push_back(shop.empty() ? "Your business" : shop);
  p.signFor = p.shop[0];
  p.meta.push_back({"Receipt No", text(r, "receiptNumber")});
  auto at = text(r, "receivedAt");
  p.meta.push_back({"Date", dayText(at.substr(0, std::min<size_t>(10, at.size())))});
  static const std::array<std::pair<const char*, const char*>, 6> kModes = {
      {{"CASH", "Cash"}, {"UPI", "UPI"}, {"BANK", "Bank transfer"}, {"CARD", "Card"}, {"CHEQUE", "Cheque"}, {"OTHER", "Other"}}};
  std::string mode = text(r, "source");
  // A source that is not listed prints as it was stored. Going on after a find does no harm,
  // because no word put in matches a later key.
  for (auto& [k, word] : kModes)
    if (mode == k) mode = word;
  if (!mode.empty()) p.meta.push_back({"Paid by", mode});
  auto payer = text(r, "payerName");
  p.parties.push_back({"Received from", {payer.empty() ? "—" : payer}});
  if (auto ref = text(r, "reference"); !ref.empty()) p.parties.push_back({"Reference", {ref}});

  p.columns = {{"#", 0.4, true}, {"Against invoice", 3, false}, {"Amount", 1.4, true}, {"Balance after", 1.4, true}};
  int n = 0;
  for (auto& a : r.value("againstInvoices", json::array())) {
    auto num = text(a, "invoiceNumber");
    // A missing balance prints as a dash, since 0 would tell the customer that the invoice is
    // settled.
    p.rows.push_back({{std::to_string(++n), num.empty() ? "—" : num, figure(paise(a, "amountPaise")),
                       a.value("balanceAfterPaise", json()).is_number_integer() ? figure(paise(a, "balanceAfterPaise")) : "—"}, ""});
  }
  // The TDS is shown beside the amount and not taken off it: the amount received is printed as
  // stored, while the account movement in movesOfRecord is that amount less the TDS.
  if (auto tds = paise(r, "tdsPaise"); tds > 0) {
    auto section = text(r, "tdsSection");
    p.totals.push_back({"TDS deducted" + (section.empty() ? "" : " (" + section + ")"), moneyText(tds)});
  }
  int64_t amount = paise(r, "amountPaise");
  p.totals.push_back({"Amount received", moneyText(amount), true});
  p.words = amountInWords(amount);
  return p;
}

}  // namespace dc::paper
