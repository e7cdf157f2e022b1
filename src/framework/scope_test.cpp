/*
 * Exercises the scope checks with fixed folders, so the results do not depend on the machine,
 * apart from the last test, which reads the real environment. open_path_scope builds the scope
 * that the path tests start from, and kVars stands in for the user's folders.
 */
#include "framework/scope.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

const PathVars kVars{{"$HOME", "/home/clerk"},
                     {"$DOWNLOAD", "/home/clerk/Downloads"},
                     {"$DOCUMENT", "/home/clerk/Documents"},
                     {"$DESKTOP", "/home/clerk/Desktop"}};

Json open_path_scope() {
  Json allow = Json::array();
  for (const char* base : {"$DOWNLOAD", "$DOCUMENT", "$DESKTOP", "$HOME"})
    for (const char* ext : {"pdf", "png", "csv", "xlsx", "json", "xml"})
      allow.push_back({{"path", std::string(base) + "/**/*." + ext}});
  return {{"allow", allow}, {"deny", Json::array()}};
}

TEST(PathScope, SavedFilesUnderTheUserFolders) {
  const Json scope = open_path_scope();
  struct Case {
    const char* path;
    bool allowed;
  } cases[] = {
      {"/home/clerk/Documents/a/bill.pdf", true},
      {"/home/clerk/Documents/bill.pdf", true},  // ** also spans no folder
      {"/home/clerk/Documents/a/b/c/list.xlsx", true},
      {"/home/clerk/Documents/a/notes.txt", false},
      {"/home/clerk/Downloads/sheet.csv", true},
      {"/home/clerk/report.json", true},  // $HOME itself
      {"/tmp/bill.pdf", false},           // outside the four folders
      {"/etc/passwd", false},
      {"/home/clerk/Documents/../../../etc/x.pdf", false},  // climbs out after normalising
      {"/home/clerk/Documents/./a/bill.pdf", true},
      {"home/clerk/Documents/bill.pdf", false},  // relative
      {"/home/clerk/Documents/bill.pdf.exe", false},
      {"/home/clerkx/bill.pdf", false},
  };
  // "bill.pdf.exe" fails because "*.pdf" must use up the whole segment, and "clerkx" because
  // segments are compared whole, not as prefixes. In "Documents/../../../etc/x.pdf" the dots
  // remove three folders, which leaves "/etc/x.pdf".
  for (const auto& c : cases) EXPECT_EQ(scope_allows_path(scope, c.path, kVars), c.allowed) << c.path;
}

TEST(PathScope, DenyWinsAndUnknownVariablesMatchNothing) {
  Json scope = open_path_scope();
  scope["deny"].push_back({{"path", "$DOCUMENT/private/**"}});
  // The allow list also matches this file, so the refusal comes from the deny entry.
  EXPECT_FALSE(scope_allows_path(scope, "/home/clerk/Documents/private/a.pdf", kVars));
  Json odd = {{"allow", {{{"path", "$NOWHERE/**/*.pdf"}}}}};
  EXPECT_FALSE(scope_allows_path(odd, "/x.pdf", kVars));
  EXPECT_FALSE(scope_allows_path(Json(), "/home/clerk/a.pdf", kVars));
}

TEST(Normalize, FoldsDotsAndSlashes) {
  EXPECT_EQ(normalize_path("/a//b/./c/../d"), "/a/b/d");
  EXPECT_EQ(normalize_path("/"), "/");
  EXPECT_EQ(normalize_path("/.."), "");
  EXPECT_EQ(normalize_path("a/b"), "");
}

TEST(UrlScope, OpenerAddresses) {
  Json scope = {{"allow", {{{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}}},
                {"deny", Json::array()}};
  EXPECT_TRUE(scope_allows_url(scope, "tel:+911234567890"));
  EXPECT_TRUE(scope_allows_url(scope, "https://accounts.example/consent?x=1"));
  EXPECT_TRUE(scope_allows_url(scope, "mailto:shop@example.in"));
  EXPECT_FALSE(scope_allows_url(scope, "file:///etc/passwd"));
  EXPECT_FALSE(scope_allows_url(scope, "javascript:alert(1)"));
  EXPECT_FALSE(scope_allows_url(scope, ""));
}

TEST(UserPathVars, HasTheFourBaseFolders) {
  PathVars v = user_path_vars();
  // Values vary by machine and may be empty, so the keys alone are checked.
  for (const char* k : {"$HOME", "$DOWNLOAD", "$DOCUMENT", "$DESKTOP"}) EXPECT_TRUE(v.count(k)) << k;
}

}  // namespace
}  // namespace fw
