/*
 * Drives the path, fs, dialog, opener and process plug-ins by looking up their handlers in a real
 * registry and running them on a TestRuntime. Each test builds its own PluginBench, which creates
 * a temporary directory tree, points the path variables into it and hands the fakes to
 * register_plugins. A test then sends JSON arguments through PluginBench::call, with grant scopes
 * where the case needs them, and compares the Outcome with what the fakes recorded or what reached
 * the disk. Order matters for fs writes: a path becomes writable only after the dialog has
 * returned it in the same bench.
 */
#include "framework/plugins/plugins.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "framework/plugins/test_runtime.h"

namespace fw::plugins {
namespace {

namespace fs = std::filesystem;
using testing::TestRuntime;

// Replies from inside save(), so the callback runs before save() returns and no window is needed.
// An empty answer plays the part of a cancelled dialog.
class FakeDialog final : public SaveDialog {
 public:
  std::optional<std::string> answer;
  SaveOptions seen;
  void save(const SaveOptions& o, void*, std::function<void(std::optional<std::string>)> done) override {
    seen = o;
    done(answer);
  }
};

// Records each request with a verb in front. The empty optional it returns means success, so a
// refusal seen by a test comes from the plug-in's own checks.
class FakeOpener final : public Opener {
 public:
  std::vector<std::string> opened;
  std::optional<std::string> open_url(const std::string& u) override {
    opened.push_back("url " + u);
    return std::nullopt;
  }
  std::optional<std::string> open_path(const std::string& p) override {
    opened.push_back("path " + p);
    return std::nullopt;
  }
  std::optional<std::string> reveal(const std::string& p) override {
    opened.push_back("reveal " + p);
    return std::nullopt;
  }
};

// The fakes are shared with the registered plug-ins, so a test can change an answer after
// registration and still read what was recorded. The process id in root keeps parallel test
// processes apart, but two benches alive in one process would share, and delete, the same tree.
struct PluginBench {
  fs::path root = fs::temp_directory_path() / ("plugins-test-" + std::to_string(::getpid()));
  PathVars vars;
  std::shared_ptr<FakeDialog> dialog = std::make_shared<FakeDialog>();
  std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
  PluginRegistry registry;
  // Declared last and so destroyed first: its worker threads are joined while the registry and the
  // fakes still exist.
  TestRuntime rt;

  PluginBench() {
    fs::create_directories(root / "home/Downloads");
    fs::create_directories(root / "home/Documents/bills");
    // Lies outside home, so no path variable covers it.
    fs::create_directories(root / "other");
    vars = {{"$HOME", (root / "home").string()},
            {"$DOWNLOAD", (root / "home/Downloads").string()},
            {"$DOCUMENT", (root / "home/Documents").string()},
            {"$DESKTOP", (root / "home/Desktop").string()}};
    PluginPlatform p;
    p.dialog = dialog;
    p.opener = opener;
    // Captures a copy of vars, so later edits to the bench's vars do not reach the plug-ins.
    p.path_vars = [v = vars] { return v; };
    register_plugins(registry, std::move(p));
  }
  ~PluginBench() { fs::remove_all(root); }

  // Both scopes default to JSON null, which stands for a grant that carries no scope.
  Outcome call(const std::string& plugin, const std::string& cmd, Json args, Json command_scope = nullptr,
               Json global_scope = nullptr) {
    const Handler* h = registry.handler(plugin, cmd);
    if (!h) return Outcome::failure("no handler");
    Invocation inv;
    inv.command = "plugin:" + plugin + "|" + cmd;
    inv.args = std::move(args);
    inv.command_scope = std::move(command_scope);
    inv.global_scope = std::move(global_scope);
    return rt.call(*h, std::move(inv));
  }
};

// The grant's scopes as the bridge hands them over.
Json open_path_scope() {
  Json allow = Json::array();
  for (const char* base : {"$DOWNLOAD", "$DOCUMENT", "$DESKTOP", "$HOME"})
    for (const char* ext : {"pdf", "png", "csv", "xlsx", "json", "xml"})
      allow.push_back({{"path", std::string(base) + "/**/*." + ext}});
  return {{"allow", allow}, {"deny", Json::array()}};
}
Json opener_scope() {
  return {{"allow", {{{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}}},
          {"deny", Json::array()}};
}

TEST(Plugins, RegisteredInOrder) {
  PluginBench s;
  std::vector<std::string> names;
  for (const auto& p : s.registry.all()) names.push_back(p.name);
  // Vector equality also fails on a missing, extra or reordered plug-in.
  EXPECT_EQ(names, (std::vector<std::string>{"updater", "opener", "process", "fs", "dialog", "path"}));
}

TEST(PathPlugin, ResolveAndJoin) {
  PluginBench s;
  EXPECT_EQ(s.call("path", "resolve_directory", {{"directory", "Download"}}).value, s.vars["$DOWNLOAD"]);
  EXPECT_EQ(s.call("path", "resolve_directory", {{"directory", "Home"}, {"path", "x.csv"}}).value,
            s.vars["$HOME"] + "/x.csv");
  // Directory names are case-sensitive: "Download" resolves, "download" does not.
  EXPECT_EQ(s.call("path", "resolve_directory", {{"directory", "download"}}).error, "unknown path");
  EXPECT_EQ(s.call("path", "resolve_directory", Json::object()).error,
            "command resolve_directory missing required key directory");
  EXPECT_EQ(s.call("path", "join", {{"paths", {"/a/b", "c", "d.csv"}}}).value, "/a/b/c/d.csv");
  // An absolute segment discards what came before it: "/a/" then "/abs" gives "/abs", and "e"
  // makes it "/abs/e".
  EXPECT_EQ(s.call("path", "join", {{"paths", {"/a/", "/abs", "e"}}}).value, "/abs/e");
}

TEST(SaveAndWrite, OnlyTheChosenPathIsWritable) {
  PluginBench s;
  // Placed outside home so that only the dialog's answer can admit it.
  const std::string chosen = (s.root / "other/report.csv").string();
  // Not chosen yet: refused, nothing written.
  auto refused = s.call("fs", "write_file", {{"path", chosen}, {"data", {65, 66}}});
  EXPECT_EQ(refused.error, "forbidden path: " + chosen);
  EXPECT_FALSE(fs::exists(chosen));

  s.dialog->answer = chosen;
  auto saved = s.call("dialog", "save",
                      {{"defaultPath", s.vars["$DOWNLOAD"] + "/report.csv"},
                       {"filters", {{{"name", "CSV"}, {"extensions", {"csv"}}}}}});
  EXPECT_EQ(saved.value, chosen);
  EXPECT_EQ(s.dialog->seen.default_path, s.vars["$DOWNLOAD"] + "/report.csv");
  ASSERT_EQ(s.dialog->seen.filters.size(), 1u);
  EXPECT_EQ(s.dialog->seen.filters[0].extensions, std::vector<std::string>{"csv"});

  // Values above 127 and a newline show that the bytes are written unchanged, hence the binary
  // read below.
  auto wrote = s.call("fs", "write_file", {{"path", chosen}, {"data", {0xEF, 0xBB, 0xBF, 65, 10}}});
  EXPECT_TRUE(wrote.ok) << wrote.error;
  std::ifstream in(chosen, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "\xEF\xBB\xBF" "A\n");

  // base64 data, and the same file named through a detour.
  auto again = s.call("fs", "write_file", {{"path", (s.root / "other/../other/report.csv").string()}, {"data", "SGk="}});
  EXPECT_TRUE(again.ok) << again.error;
  std::ifstream in2(chosen, std::ios::binary);
  // Two bytes replace the earlier five, which shows that a second write truncates the file and
  // does not append.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in2), {}), "Hi");

  // A sibling of the chosen file stays forbidden; bad data is refused before the scope.
  const std::string sibling = (s.root / "other/report.csv.sh").string();
  // The sibling begins with the whole chosen path, so matching by string prefix would wrongly
  // admit it.
  EXPECT_EQ(s.call("fs", "write_file", {{"path", sibling}, {"data", {1}}}).error, "forbidden path: " + sibling);
  // 256 is one above the largest u8. The path is already admitted here, so the error can only come
  // from the data.
  EXPECT_EQ(s.call("fs", "write_file", {{"path", chosen}, {"data", {256}}}).error,
            "invalid args `data` for command `write_file`: expected u8");

  s.dialog->answer.reset();  // cancelled: null, nothing admitted
  EXPECT_TRUE(s.call("dialog", "save", Json::object()).value.is_null());
}

TEST(Opener, AddressScope) {
  PluginBench s;
  const std::pair<const char*, bool> cases[] = {
      {"https://quorvel.example/legal", true}, {"http://127.0.0.1:5174/", true}, {"mailto:a@b.in", true},
      {"tel:+919800000000", true},            {"file:///etc/passwd", false},    {"javascript:alert(1)", false},
      {"ftp://host/x", false},                {"whatsapp://send?text=x", false},
  };
  for (const auto& [url, ok] : cases) {
    // The address patterns go in as the global scope, with no command scope; the path test below
    // does the reverse.
    auto r = s.call("opener", "open_url", {{"url", url}}, nullptr, opener_scope());
    EXPECT_EQ(r.ok, ok) << url;
    if (!ok) {
      EXPECT_EQ(r.error, std::string("Not allowed to open url ") + url);
    }
  }
  // Four of the eight addresses are allowed, so the count proves that refused ones never reached
  // the opener.
  EXPECT_EQ(s.opener->opened.size(), 4u);
  // Without the grant's scope nothing opens.
  EXPECT_FALSE(s.call("opener", "open_url", {{"url", "https://x.in"}}).ok);
}

TEST(Opener, PathScope) {
  PluginBench s;
  const std::string docs = s.vars["$DOCUMENT"], home = s.vars["$HOME"];
  const std::pair<std::string, bool> cases[] = {
      {docs + "/bills/inv-1.pdf", true},
      {docs + "/inv-1.pdf", true},
      {s.vars["$DOWNLOAD"] + "/a/b/c/list.xlsx", true},
      {home + "/export.json", true},
      {docs + "/bills/notes.txt", false},
      {docs + "/bills/inv-1.pdf.exe", false},
      {(s.root / "other/inv-1.pdf").string(), false},
      {docs + "/../../other/inv-1.pdf", false},
      {"/etc/passwd", false},
      {"relative/inv.pdf", false},
  };
  for (const auto& [path, ok] : cases) {
    // None of these files is created, so permission to open depends on the path alone.
    auto r = s.call("opener", "open_path", {{"path", path}}, open_path_scope());
    EXPECT_EQ(r.ok, ok) << path;
    if (!ok) {
      EXPECT_EQ(r.error, "Not allowed to open path " + path);
    }
  }
}

TEST(Opener, RevealNeedsAnExistingFile) {
  PluginBench s;
  const std::string file = (s.root / "home/Documents/bills/x.pdf").string();
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // calls.
  std::ofstream(file) << "%PDF";
  EXPECT_TRUE(s.call("opener", "reveal_item_in_dir", {{"path", file}}).ok);
  // A list under "paths" is accepted as well as a single "path".
  EXPECT_TRUE(s.call("opener", "reveal_item_in_dir", {{"paths", {file}}}).ok);
  EXPECT_EQ(s.opener->opened, (std::vector<std::string>{"reveal " + file, "reveal " + file}));
  EXPECT_FALSE(s.call("opener", "reveal_item_in_dir", {{"path", file + ".missing"}}).ok);
}

TEST(Process, ExitAndRestartGoToTheRuntime) {
  PluginBench s;
  EXPECT_TRUE(s.call("process", "exit", {{"code", 3}}).ok);
  // TestRuntime only notes the code, so the test process keeps running.
  EXPECT_EQ(s.rt.exit_code, 3);
  EXPECT_TRUE(s.call("process", "restart", Json::object()).ok);
  EXPECT_TRUE(s.rt.restarted);
  // A number given as a string is refused, not converted.
  EXPECT_FALSE(s.call("process", "exit", {{"code", "3"}}).ok);
}

}  // namespace
}  // namespace fw::plugins
