// The note lists the all-documents screen reads that no other family answers: debit notes raised
// on customers and debit notes sent to suppliers. The stand-in makes neither yet, so these lists
// hold whatever such records the shop has (none in the demo), newest first, a page at a time.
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
  app.route("GET", "/debit-notes", [](Ctx& c) { return newestFirstPage(c, "debitNotes"); }, {true, "billing.read"});
}

}  // namespace dc
