// Bank statement files of an account: a preview (the file read, its row of column titles found, a
// known bank's layout recognised or the mapping kept for the account), the import of its lines
// under the mapping the person confirmed (lines already there counted, not taken twice), the list
// of imported files and the removal of one with its lines and their matches.
#include <algorithm>
#include <map>

#include "money.h"
#include "statement_file.h"

namespace dc {

namespace {

namespace st = statement;

// Bounds only the rows a preview sends back; rowCount goes on counting, so 40 filled rows give 10
// samples and a count of 40.
const size_t SAMPLE_ROWS = 10;

// Refuses in two ways despite its name: accountOr404 deals with the account id from the path, and
// a CASH account is answered 409. The four routes below go through it before they touch a file or
// an import.
json statementAccountOr404(Ctx& c) {
  auto a = accountOr404(c, c.params[0]);
  if (a.value("type", "") == "CASH") throw ApiFail{409, "A cash box has no bank statement.", "NO_STATEMENT"};
  return a;
}

// The whole file is held in memory. The name is never empty once uploadedFile has filled it in.
struct Upload {
  std::string name, bytes;
};

Upload uploadedFile(Ctx& c) {
  if (!c.req.is_multipart_form_data() || !c.req.has_file("file"))
    throw ApiFail{400, "Choose the statement file to send (form field file).", "FILE_REQUIRED", {{"field", "file"}}};
  auto f = c.req.get_file_value("file");
  // Exactly MAX_FILE_BYTES still passes; one byte more is refused before the content is parsed.
  if (f.content.size() > st::MAX_FILE_BYTES)
    throw ApiFail{400, "That file is bigger than 5 MB. Download a shorter period from the bank.", "FILE_TOO_LARGE",
                  {{"maxBytes", st::MAX_FILE_BYTES}}};
  if (f.content.empty()) throw ApiFail{400, "The file is empty.", "FILE_EMPTY"};
  return {f.filename.empty() ? "statement.csv" : f.filename, f.content};
}

// readFile answers with either the rows or a sentence saying what is wrong; that sentence becomes
// the 400 message unchanged.
st::Rows rowsOf(const Upload& u) {
  auto read = st::readFile(u.name, u.bytes);
  if (auto* problem = std::get_if<std::string>(&read)) throw ApiFail{400, *problem, "FILE_UNREADABLE"};
  return std::get<st::Rows>(std::move(read));
}

// Reduces the titles to a text that can be compared between files: letters and digits in lower
// case, each title closed by a bar. "Chq./Ref.No." and "Value Dt" give "chqrefno|valuedt|". A
// blank title still adds its bar, so the same titles in other columns do not compare equal.
std::string titlesKey(const st::Rows& rows, int headerRow) {
  std::string key;
  for (auto& t : st::headersOf(rows, headerRow)) {
    // The casts to unsigned char are needed because the character functions are undefined for
    // negative values, which bytes of non-English text can be.
    for (char ch : t)
      if (std::isalnum(static_cast<unsigned char>(ch))) key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
    key.push_back('|');
  }
  return key;
}

// The mapping kept for this account, when this file has the columns it was kept for.
std::optional<st::Mapping> savedMapping(Ctx& c, const std::string& accountId, const st::Rows& rows, int found) {
  auto kept = c.app.shopDocRef(STATEMENT_MAPPINGS, c.shopId, accountId);
  if (!kept || !(*kept)["mapping"].is_object()) return std::nullopt;
  // A copy, since headerRow may be changed below for this file alone; the stored document stays as
  // it was.
  json m = (*kept)["mapping"];
  auto titles = kept->value("titles", "");
  // The titles may stand on another row this time: kept with headerRow 5 and found now at 7, the
  // mapping is used with 7. When the found row has other titles, the kept row is tried as well,
  // because the person may have confirmed a row that findHeaderRow does not pick.
  if (found >= 0 && titlesKey(rows, found) == titles) m["headerRow"] = found;
  else if (!m["headerRow"].is_number_integer() || titlesKey(rows, m["headerRow"].get<int>()) != titles) return std::nullopt;
  // A kept mapping that fails the check against these rows is dropped without an error, so the
  // preview can go on to detectLayout.
  auto checked = st::mappingOf(m, rows);
  if (auto* ok = std::get_if<st::Mapping>(&checked)) return *ok;
  return std::nullopt;
}

// Upper-cases the text and turns each run of white space into one space, with none at the ends: "
// neft   cr " becomes "NEFT CR". The result goes into the stored fingerprint, so a change here
// would stop lines already imported from being recognised as duplicates.
std::string narrationKey(const std::string& s) {
  std::string out;
  bool space = false;
  for (char ch : s) {
    // A space is only noted here and written when another character follows, which drops trailing
    // ones; the test for empty output drops leading ones.
    if (std::isspace(static_cast<unsigned char>(ch))) { space = !out.empty(); continue; }
    if (space) out.push_back(' ');
    space = false;
    out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
  }
  return out;
}

// Picks the fields the list shows; absent or null ones are left out of the answer, and accountId
// and by stay internal.
json importOf(const json& d) {
  json out = json::object();
  for (auto k : {"id", "fileName", "lineCount", "importedAt", "fromDate", "toDate", "duplicates", "skipped"})
    if (d.contains(k) && !d[k].is_null()) out[k] = d[k];
  return out;
}

}  // namespace

void registerStatements(App& app) {
  // Nothing is kept: the file is read and its layout worked out.
  app.route("POST", "/bank-accounts/{id}/statements/preview", [](Ctx& c) {
    auto a = statementAccountOr404(c);
    auto file = uploadedFile(c);
    auto rows = rowsOf(file);
    int found = st::findHeaderRow(rows);
    if (found < 0)
      throw ApiFail{400, "No row of column titles was found. The statement needs a row such as Date, Narration, Withdrawal, Deposit.",
                    "NO_HEADER_ROW"};
    json reply = {{"fileName", file.name}};
    int headerRow = found;
    // The account's kept mapping wins over a recognised bank layout. When neither applies, the
    // reply has no mapping or mappingSource, and the person has to choose the columns from the
    // headers and samples.
    if (auto saved = savedMapping(c, a["id"], rows, found)) {
      headerRow = saved->headerRow;
      reply["mapping"] = st::mappingJson(*saved);
      reply["mappingSource"] = "saved";
    } else if (auto layout = st::detectLayout(rows, found)) {
      reply["mapping"] = st::mappingJson(layout->mapping);
      reply["mappingSource"] = "detected";
      reply["detectedBank"] = layout->bank;
    }
    // Taken from the chosen row, which can differ from the found one when a saved mapping is used.
    auto headers = st::headersOf(rows, headerRow);
    json samples = json::array();
    int64_t count = 0;
    for (size_t r = static_cast<size_t>(headerRow) + 1; r < rows.size(); ++r) {
      // Blank rows count neither as rows nor as samples; a row with no cells passes this test too.
      if (std::all_of(rows[r].begin(), rows[r].end(), [](const std::string& s) { return s.empty(); })) continue;
      ++count;
      if (samples.size() < SAMPLE_ROWS) {
        auto row = rows[r];
        // Pads short rows and cuts long ones, so each sample has one cell per title.
        row.resize(headers.size());
        samples.push_back(row);
      }
    }
    reply["headers"] = headers;
    reply["sampleRows"] = samples;
    reply["rowCount"] = count;
    reply["headerRow"] = headerRow;
    return reply;
  }, {true, "banking.read"});

  app.route("POST", "/bank-accounts/{id}/statements/import", [](Ctx& c) {
    needMoneyWrite(c);
    auto a = statementAccountOr404(c);
    std::string accountId = a["id"];
    auto file = uploadedFile(c);
    auto rows = rowsOf(file);
    if (!c.req.has_file("mapping"))
      throw ApiFail{400, "Send the column mapping with the file (form field mapping).", "MAPPING_REQUIRED", {{"field", "mapping"}}};
    // With exceptions switched off, bad JSON comes back as a discarded value and can be answered
    // with a 400.
    auto mj = json::parse(c.req.get_file_value("mapping").content, nullptr, false);
    if (mj.is_discarded()) throw ApiFail{400, "The column mapping is not valid JSON.", "MAPPING", {{"field", "mapping"}}};
    auto checked = st::mappingOf(mj, rows);
    if (auto* problem = std::get_if<std::string>(&checked)) throw ApiFail{400, *problem, "MAPPING", {{"field", "mapping"}}};
    auto mapping = std::get<st::Mapping>(checked);
    auto& titles = rows[static_cast<size_t>(mapping.headerRow)];
    if (std::all_of(titles.begin(), titles.end(), [](const std::string& s) { return s.empty(); }))
      throw ApiFail{400, "Row " + std::to_string(mapping.headerRow + 1) + " holds no column titles.", "MAPPING", {{"field", "mapping"}}};
    // A text result refuses the whole file before anything is stored. Problems in lines.errors do
    // not stop the import; they are listed in the reply with their row.
    auto read = st::readLines(rows, mapping);
    if (auto* problem = std::get_if<std::string>(&read)) throw ApiFail{400, *problem, "STATEMENT_ROW"};
    auto lines = std::get<st::Lines>(std::move(read));

    // Oldest first, whichever way the bank wrote them, so lines of one day keep the bank's order.
    auto& ls = lines.lines;
    // Only the first and last day are compared, as text, which works for dates written year first.
    // Days 09, 08, 03 are turned round to 03, 08, 09; a file of a single day is left as it is.
    if (ls.size() > 1 && ls.front().day > ls.back().day) std::reverse(ls.begin(), ls.end());
    std::string importId = newId("si_");
    // Numbering carries on from the account's highest seq, or starts at 1 when it has no lines.
    // Duplicates use up no number.
    int64_t seq = c.app.db().oneInt("SELECT COALESCE(MAX(seq), 0) FROM stmt_lines WHERE shop=? AND account=?", {c.shopId, accountId}).value_or(0);
    std::map<std::string, int> seen;
    int64_t imported = 0, duplicates = 0;
    std::vector<StatementLine> added;
    for (auto& l : ls) {
      // The same line twice in one file is two lines; a file sent again finds each already there.
      std::string base = hex(sha256(accountId + "\n" + l.day + "\n" + std::to_string(l.debit) + "\n" + std::to_string(l.credit) + "\n" +
                                    narrationKey(l.narration) + "\n" + narrationKey(l.reference)));
      // Two equal charges get #0 and #1. Sent again, both are found; a later file with three of
      // them adds only #2. The count must rise for duplicates too, so it is taken before the
      // lookup. Row number and balance are not in the hash, so an overlapping download still
      // matches.
      std::string fp = base + "#" + std::to_string(seen[base]++);
      if (c.app.db().oneInt("SELECT 1 FROM stmt_lines WHERE shop=? AND account=? AND fp=?", {c.shopId, accountId, fp})) {
        ++duplicates;
        continue;
      }
      StatementLine sl{newId("sl_"), accountId, importId, l.day, l.narration, l.reference, "UNMATCHED", ++seq, l.row, l.debit, l.credit, l.balance};
      c.app.db().run("INSERT INTO stmt_lines(id, shop, account, import_id, seq, row_no, day, narration, reference, debit, credit, balance, "
                     "status, fp) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                     {sl.id, c.shopId, accountId, importId, sl.seq, sl.row, sl.day, sl.narration, sl.reference, sl.debit, sl.credit,
                      sl.balance ? DbValue(*sl.balance) : DbValue(nullptr), sl.status, fp});
      added.push_back(std::move(sl));
      ++imported;
    }
    json reply = {{"imported", imported}, {"duplicates", duplicates}, {"skipped", lines.skipped}, {"autoMatchSuggestions", 0},
                  {"errors", json::array()}};
    for (auto& e : lines.errors) reply["errors"].push_back({{"row", e.row}, {"message", e.message}});
    // The range covers all lines read, duplicates included, not just the new ones.
    if (!ls.empty()) {
      auto [lo, hi] = std::minmax_element(ls.begin(), ls.end(), [](const st::Line& x, const st::Line& y) { return x.day < y.day; });
      reply["fromDate"] = lo->day;
      reply["toDate"] = hi->day;
    }
    // A file that brings nothing new leaves no import record, and its reply has no importId.
    if (imported > 0) {
      json record = {{"id", importId}, {"accountId", accountId}, {"fileName", file.name}, {"lineCount", imported},
                     {"duplicates", duplicates}, {"skipped", lines.skipped}, {"importedAt", c.app.nowIso()},
                     {"fromDate", reply.value("fromDate", json(nullptr))}, {"toDate", reply.value("toDate", json(nullptr))}, {"by", c.userId}};
      c.app.putDoc(STATEMENT_IMPORTS, c.shopId, record);
      reply["importId"] = importId;
      // Only the lines just added are offered for matching.
      reply["autoMatchSuggestions"] = suggestFor(c.app, c.shopId, accountId, added).match.size();
      c.status = 201;
    }
    // Kept under the account's id, where savedMapping looks it up, and also when every line was a
    // duplicate.
    json kept = {{"id", accountId}, {"mapping", st::mappingJson(mapping)}, {"titles", titlesKey(rows, mapping.headerRow)}};
    c.app.putDoc(STATEMENT_MAPPINGS, c.shopId, kept);
    // Written once; removing an import does not clear it.
    if (!a.value("hadStatement", false)) {
      a["hadStatement"] = true;
      c.app.putDoc(BANK_ACCOUNTS, c.shopId, a);
    }
    return reply;
  }, {true, "banking.write"});

  app.route("GET", "/bank-accounts/{id}/statements", [](Ctx& c) {
    auto a = statementAccountOr404(c);
    std::vector<json> mine;
    for (auto& d : c.app.listDocs(STATEMENT_IMPORTS, c.shopId))
      if (d.value("accountId", "") == a["id"]) mine.push_back(d);
    // Newest first; the times are compared as text.
    std::sort(mine.begin(), mine.end(), [](const json& x, const json& y) { return x.value("importedAt", "") > y.value("importedAt", ""); });
    json out = json::array();
    for (auto& d : mine) out.push_back(importOf(d));
    return json{{"imports", out}};
  }, {true, "banking.read"});

  // Its lines go, with their matches; the shop's own entries stay where they are.
  app.route("DELETE", "/bank-accounts/{id}/statements/{id}", [](Ctx& c) {
    needMoneyWrite(c);
    auto a = statementAccountOr404(c);
    auto d = c.app.getShopDoc(STATEMENT_IMPORTS, c.shopId, c.params[1]);
    // An import of another account in the same shop is answered like one that does not exist.
    if (!d || d->value("accountId", "") != a["id"]) throw ApiFail{404, "No such imported file for this account.", "NOT_FOUND"};
    // Counted before the delete, since the reply tells how many lines went.
    int64_t lines = c.app.db().oneInt("SELECT COUNT(*) FROM stmt_lines WHERE shop=? AND import_id=?", {c.shopId, c.params[1]}).value_or(0);
    // The matches must go first: they are found through the lines, and once those are deleted the
    // inner query would return nothing and the matches would stay behind.
    c.app.db().run("DELETE FROM stmt_matches WHERE shop=? AND line_id IN (SELECT id FROM stmt_lines WHERE shop=? AND import_id=?)",
                   {c.shopId, c.shopId, c.params[1]});
    c.app.db().run("DELETE FROM stmt_lines WHERE shop=? AND import_id=?", {c.shopId, c.params[1]});
    c.app.deleteDoc(STATEMENT_IMPORTS, c.shopId, c.params[1]);
    return json{{"id", c.params[1]}, {"removedLines", lines}};
  }, {true, "banking.write"});
}

}  // namespace dc
