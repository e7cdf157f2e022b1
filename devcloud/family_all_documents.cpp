// The list of debit notes raised on customers that the all-documents screen reads, newest first, a
// page at a time (the notes sent to suppliers are listed by their own family).
#include <algorithm>

#include "server.h"

namespace dc {

namespace {

json newestFirstPage(Ctx& c, const char* kind) {
  auto rows = c.app.listDocs(kind, c.shopId);
  auto status = c.query("status");
  if (!status.empty())
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const json& r) { return r.value("status", "") != status; }), rows.end());
  std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
    return a.value("createdAt", "") != b.value("createdAt", "") ? a.value("createdAt", "") > b.value("createdAt", "")
                                                                : a.value("id", "") > b.value("id", "");
  });
  return pageOf(rows, c, 20, 100);
}

}  // namespace

void registerAllDocuments(App& app) {
  app.route("GET", "/sales-debit-notes", [](Ctx& c) { return newestFirstPage(c, "salesDebitNotes"); }, {true, "billing.read"});
}

}  // namespace dc
