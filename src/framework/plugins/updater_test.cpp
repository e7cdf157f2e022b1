/*
 * Tests version ordering, signature checking and the full check, download and install sequence.
 * TestKey signs data in the minisign format, ReleaseServer serves a manifest and a program file on
 * a loopback port, and UpdateSetup ties both to a plug-in registry, a TestRuntime and a small file
 * used as the executable. The update calls go through the registered handlers, so settings and
 * progress events are covered too. Tests change the setup's public fields before calling, which
 * works because the server and the updater hook read them at the time of the request.
 */
#include "framework/plugins/updater.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "framework/plugins/minisign.h"
#include "framework/plugins/plugins.h"
#include "framework/plugins/test_runtime.h"

namespace fw::plugins {
namespace {

namespace fs = std::filesystem;

// A throwaway minisign key pair, made fresh for each run; the secret half never leaves memory.
struct TestKey {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  // Goes into both the public key and the signatures, as the minisign format uses it to pair them.
  unsigned char id[8];

  TestKey() {
    // sodium_init returns 1 when the library is already initialised, as happens with a second key,
    // so only a negative result is a failure.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
    randombytes_buf(id, sizeof id);
  }
  ~TestKey() { sodium_memzero(sk, sizeof sk); }

  // The raw key is 2 + 8 + 32 = 42 bytes. It is encoded once as a line of the key file, and then
  // the whole file is encoded again for the setting.
  std::string pubkey_setting() const {
    std::string raw = "Ed" + std::string(reinterpret_cast<const char*>(id), 8) +
                      std::string(reinterpret_cast<const char*>(pk), sizeof pk);
    return base64_encode("untrusted comment: minisign public key\n" + base64_encode(raw) + "\n");
  }

  // Builds a complete signature file: a comment, the encoded signature, the trusted comment and a
  // second signature over the first one plus that comment. The result is encoded once more, as the
  // manifest carries it.
  std::string sign(const std::string& bytes, bool prehash = true, const std::string& trusted = "timestamp:1 file:x") const {
    unsigned char sig[crypto_sign_BYTES];
    // The prehashed form signs a 64-byte BLAKE2b hash and is marked "ED"; the legacy form signs
    // the bytes themselves and is marked "Ed".
    if (prehash) {
      unsigned char h[crypto_generichash_BYTES_MAX];
      crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
      crypto_sign_detached(sig, nullptr, h, sizeof h, sk);
    } else {
      crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), sk);
    }
    std::string sig_s(reinterpret_cast<const char*>(sig), sizeof sig);
    std::string raw = std::string(prehash ? "ED" : "Ed") + std::string(reinterpret_cast<const char*>(id), 8) + sig_s;
    // Covering the trusted comment here is what makes a later edit to it detectable.
    std::string global_msg = sig_s + trusted;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_msg.data()), global_msg.size(),
                         sk);
    return base64_encode("untrusted comment: signature from minisign secret key\n" + base64_encode(raw) +
                         "\ntrusted comment: " + trusted + "\n" +
                         base64_encode(std::string(reinterpret_cast<const char*>(global), sizeof global)) + "\n");
  }
};

TEST(Minisign, SignatureChecks) {
  TestKey key, other;
  // The explicit length keeps the embedded zero byte: 1 + 21 + 3 characters plus the literal's
  // closing zero make 26. The literal is split after \x7f because the E would otherwise be read as
  // another hex digit.
  const std::string file = std::string("\x7f" "ELF new program bytes\0\1\2", 26);
  std::string tampered = file;
  // Flips a single bit and leaves the length unchanged.
  tampered[5] ^= 1;
  // A signature whose trusted comment was edited after signing.
  std::string edited = *base64_decode(key.sign(file, true, "timestamp:1 file:x"));
  // Replaces 11 characters with 11, so both signatures and the layout stay as they were and only
  // the signed comment differs.
  edited.replace(edited.find("timestamp:1"), 11, "timestamp:2");

  struct Case {
    const char* what;
    std::string pubkey, signature, bytes;
    bool good;
  };
  // The two good rows differ only in the signature form. Each bad row spoils one input, so a wrong
  // result points at one check.
  const Case cases[] = {
      {"good, prehashed", key.pubkey_setting(), key.sign(file, true), file, true},
      {"good, legacy", key.pubkey_setting(), key.sign(file, false), file, true},
      {"missing signature", key.pubkey_setting(), "", file, false},
      {"signed by another key", key.pubkey_setting(), other.sign(file), file, false},
      {"tampered bytes", key.pubkey_setting(), key.sign(file), tampered, false},
      {"truncated bytes", key.pubkey_setting(), key.sign(file), file.substr(0, 25), false},
      {"edited trusted comment", key.pubkey_setting(), base64_encode(edited), file, false},
      {"garbage signature", key.pubkey_setting(), base64_encode("hello"), file, false},
      {"no key configured", "", key.sign(file), file, false},
  };
  for (const auto& c : cases) {
    auto err = verify_minisign(c.pubkey, c.signature, c.bytes);
    // verify_minisign returns the error text, so an empty optional means the signature was
    // accepted.
    EXPECT_EQ(!err.has_value(), c.good) << c.what << ": " << err.value_or("");
  }
}

TEST(Versions, OnlyNewerCounts) {
  // The rows include pairs where text order would mislead: 0.10.0 is newer than 0.9.9, and beta.2
  // is older than beta.10. Build metadata does not count, so 0.7.3+build.5 equals 0.7.3.
  const std::tuple<const char*, const char*, int> cases[] = {
      {"0.7.3", "0.7.2", 1},   {"0.7.2", "0.7.2", 0},       {"0.7.1", "0.7.2", -1},      {"0.10.0", "0.9.9", 1},
      {"1.0.0", "0.99.99", 1}, {"v0.7.3", "0.7.2", 1},      {"0.7.3-beta.1", "0.7.2", 1}, {"0.7.3-beta.1", "0.7.3", -1},
      {"0.7.3-beta.2", "0.7.3-beta.10", -1},              {"0.7.3+build.5", "0.7.3", 0},
  };
  for (const auto& [a, b, want] : cases) EXPECT_EQ(compare_versions(a, b), want) << a << " vs " << b;
  // One unreadable side is enough to give no result, even though the other is valid.
  EXPECT_EQ(compare_versions("0.7", "0.7.2"), std::nullopt);
  EXPECT_EQ(compare_versions("latest", "0.7.2"), std::nullopt);
}

// The release server stand-in on 127.0.0.1.
class ReleaseServer {
 public:
  ReleaseServer() {
    // An idle kept-alive connection occupies a server thread until it times out, so a short limit
    // keeps shutdown quick.
    svr_.set_keep_alive_timeout(1);
    // Serialises the manifest on each request, so a test may still edit it after construction.
    svr_.Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(manifest.dump(), "application/json");
    });
    svr_.Get("/palvento-next", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(served, "application/octet-stream");
    });
    // Binding before the thread starts means the port is known, and url() usable, as soon as the
    // constructor ends. The system picks a free port, so parallel runs do not collide.
    port_ = svr_.bind_to_any_port("127.0.0.1");
    // The wait that follows gives up after 5000 pauses of 1 ms, about five seconds.
    thread_ = std::thread([this] { svr_.listen_after_bind(); });
    // stop() does nothing before the loop runs, and a server stopped then would never end.
    for (int i = 0; i < 5000 && !svr_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ReleaseServer() {
    // Stopping makes the listening call return; joining first would wait forever.
    svr_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  Json manifest;
  std::string served;

 private:
  httplib::Server svr_;
  int port_ = 0;
  std::thread thread_;
};

// The hooks registered in the constructor capture this, so a setup must stay where it was built
// and outlive the calls made on it.
struct UpdateSetup {
  TestKey key;
  ReleaseServer server;
  testing::TestRuntime rt;
  PluginRegistry registry;
  fs::path exe = fs::temp_directory_path() / ("palvento-exe-" + std::to_string(::getpid()));
  std::vector<Json> events;
  // 300,009 bytes in all, the last nine being "new build".
  std::string release = std::string(300'000, 'N') + "new build";
  bool plain_http = true;

  UpdateSetup() {
    // The stream is closed at the end of the statement. The mode set next, 0750, differs from the
    // 0755 fallback in replace_file_atomically, so a later check can tell that the old mode was
    // really copied.
    std::ofstream(exe) << "old build";
    ::chmod(exe.c_str(), 0750);
    server.served = release;
    // Both architectures get an entry, so the tests find a download whichever of the two they are
    // built for.
    server.manifest = {{"version", "0.7.3"},
                       {"notes", "Faster counter"},
                       {"pub_date", "2026-12-01T00:00:00Z"},
                       {"platforms", {{"linux-x86_64", {{"url", server.url("/palvento-next")},
                                                         {"signature", key.sign(release)}}},
                                      {"linux-aarch64", {{"url", server.url("/palvento-next")},
                                                          {"signature", key.sign(release)}}}}}};
    rt.settings = {{"updater", {{"endpoints", {server.url("/latest.json")}}, {"pubkey", key.pubkey_setting()}}}};
    PluginPlatform p;
    p.emit = [this](const std::string& event, const Json& payload) {
      EXPECT_EQ(event, kUpdaterProgressEvent);
      events.push_back(payload);
    };
    // Allows the loopback server to be used and points install at the temporary file, so the
    // running test binary is never replaced.
    p.adjust_updater = [this](UpdaterConfig& c) {
      c.allow_plain_http = plain_http;
      c.executable_path = exe.string();
    };
    register_plugins(registry, std::move(p));
  }
  ~UpdateSetup() { fs::remove(exe); }

  Outcome call(const std::string& cmd) {
    Invocation inv;
    inv.command = "plugin:updater|" + cmd;
    inv.args = Json::object();
    // The handler pointer is used without a check, so cmd must name a registered updater command.
    return rt.call(*registry.handler("updater", cmd), std::move(inv));
  }
  std::string exe_contents() const {
    std::ifstream in(exe, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST(Updater, CheckDownloadInstall) {
  UpdateSetup s;
  auto check = s.call("check");
  ASSERT_TRUE(check.ok) << check.error;
  EXPECT_EQ(check.value["version"], "0.7.3");
  // The current version comes from TestRuntime's package_version.
  EXPECT_EQ(check.value["currentVersion"], "0.7.2");
  EXPECT_EQ(check.value["body"], "Faster counter");

  auto down = s.call("download");
  ASSERT_TRUE(down.ok) << down.error;
  // At least three events: the start, one or more pieces of progress, and the finish.
  ASSERT_GE(s.events.size(), 3u);
  EXPECT_EQ(s.events.front()["event"], "Started");
  EXPECT_EQ(s.events.front()["contentLength"], s.release.size());
  EXPECT_EQ(s.events.back()["event"], "Finished");
  std::size_t total = 0;
  // Chunk sizes are increments, not running totals, so their sum must equal the file's size.
  for (const auto& e : s.events)
    if (e["event"] == "Progress") total += e["chunkLength"].get<std::size_t>();
  EXPECT_EQ(total, s.release.size());
  EXPECT_EQ(s.exe_contents(), "old build");  // nothing changes before install

  ASSERT_TRUE(s.call("install").ok);
  EXPECT_EQ(s.exe_contents(), s.release);
  struct stat st{};
  ::stat(s.exe.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0750u);  // the old file's mode is kept
  for (const auto& entry : fs::directory_iterator(s.exe.parent_path()))  // no temporary left behind
    EXPECT_EQ(entry.path().filename().string().rfind(".palvento-update-", 0), std::string::npos);
}

TEST(Updater, SameOrOlderVersionOffersNothing) {
  for (const char* v : {"0.7.2", "0.7.1", "0.6.9"}) {
    UpdateSetup s;
    s.server.manifest["version"] = v;
    auto check = s.call("check");
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_TRUE(check.value.is_null()) << v;
    // The check left nothing pending, so download is refused before a request is made.
    EXPECT_FALSE(s.call("download").ok);
  }
}

// Each case spoils one part of a fresh setup, then runs all three commands and expects the old
// executable to survive.
TEST(Updater, BadSignaturesInstallNothing) {
  struct Case {
    const char* what;
    std::function<void(UpdateSetup&)> spoil;
  };
  const Case cases[] = {
      {"missing signature", [](UpdateSetup& s) { s.server.manifest["platforms"]["linux-x86_64"].erase("signature");
                                                  s.server.manifest["platforms"]["linux-aarch64"].erase("signature"); }},
      {"wrong signature", [](UpdateSetup& s) {
         // The signature is well formed and covers the right bytes, but its key is not the
         // configured one.
         TestKey other;
         s.server.manifest["platforms"]["linux-x86_64"]["signature"] = other.sign(s.release);
         s.server.manifest["platforms"]["linux-aarch64"]["signature"] = other.sign(s.release);
       }},
      {"tampered bytes", [](UpdateSetup& s) { s.server.served[1000] = 'X'; }},
  };
  for (const auto& c : cases) {
    UpdateSetup s;
    c.spoil(s);
    // check does not look at signatures, so it still succeeds and the fault first shows in
    // download.
    ASSERT_TRUE(s.call("check").ok) << c.what;
    auto down = s.call("download");
    EXPECT_FALSE(down.ok) << c.what;
    EXPECT_NE(down.error.find("nothing was installed"), std::string::npos) << down.error;
    // The failed download stored no verified bytes, so install has nothing to write.
    auto inst = s.call("install");
    EXPECT_FALSE(inst.ok) << c.what;
    EXPECT_EQ(s.exe_contents(), "old build") << c.what;
  }
}

TEST(Updater, PlainHttpIsRefusedOutsideTests) {
  UpdateSetup s;
  // Read by the hook when the command runs, so setting it after construction still takes effect.
  s.plain_http = false;
  auto check = s.call("check");
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.error, "updates are only read over https: " + s.server.url("/latest.json"));
}

TEST(Updater, PlainHttpReachesOnlyThisComputer) {
  // The endpoint is refused before anything is sent, so none of these addresses is ever asked.
  for (std::string url : {"http://192.168.1.5/latest.json", "http://updates.example/latest.json",
                          "http://127.0.0.1.example/latest.json", "http://127.0.0.1@updates.example/latest.json",
                          "http://[::1].example/latest.json", "ftp://127.0.0.1/latest.json"}) {
    UpdateSetup s;
    s.rt.settings["updater"]["endpoints"] = {url};
    auto check = s.call("check");
    EXPECT_FALSE(check.ok) << url;
    EXPECT_EQ(check.error, "updates are only read over https: " + url);
  }
}

TEST(Updater, SettingsFromTheContext) {
  // The "windows" entry is a setting that updater_config does not read; it must be ignored without
  // disturbing the others.
  Json settings = {{"endpoints", {"https://updates.example/updates/counter/latest.json"}},
                   {"pubkey", "cHVia2V5"},
                   {"windows", {{"installMode", "passive"}}}};
  auto c = updater_config(settings, "0.7.2");
  EXPECT_EQ(c.endpoints, std::vector<std::string>{"https://updates.example/updates/counter/latest.json"});
  EXPECT_EQ(c.pubkey, "cHVia2V5");
  EXPECT_FALSE(c.allow_plain_http);
  // Filled from /proc/self/exe, so here it is the path of the test program itself.
  EXPECT_FALSE(c.executable_path.empty());
  // Missing settings give an empty list and no error at this point; check is what reports that no
  // endpoint is configured.
  EXPECT_EQ(updater_config(Json::object(), "0.7.2").endpoints.size(), 0u);
}

}  // namespace
}  // namespace fw::plugins
