// Transcription in the stand-in: refused without the shop's agreement, and read for real (or
// plainly refused) with it; the tool runner's bounds.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "family_voice.h"
#include "server_testkit.h"

namespace dc_test {

// Exercises the voice route over HTTP and the tool functions by direct call. The fixture's helpers
// set the shop's consent and post a multipart upload, and each test that needs the route to get
// past consent calls agree(true) first. Real speech is tried only where the tools are installed.
class Voice : public Devcloud {
 protected:
  static int agree(bool granted) {
    return cloud->call("PUT", "/consent", dumpJson({{"purposeCode", "AI_PROCESSING"}, {"granted", granted}}), owner).status;
  }
  static Reply upload(const std::string& bytes, const std::string& field = "file") {
    httplib::Client cli("127.0.0.1", cloud->port());
    // Longer than the two tool runs of 30 seconds each that one request may take.
    cli.set_read_timeout(90, 0);
    httplib::MultipartFormDataItems items{{field, bytes, "note.webm", "audio/webm"}};
    auto r = cli.Post("/api/v1/voice/transcribe", {{"Authorization", "Bearer " + owner}}, items);
    // With no response at all, the Reply goes back as constructed, so the status checks fail
    // instead of the helper crashing.
    Reply out;
    if (!r) return out;
    out.status = r->status;
    out.raw = r->body;
    // With exceptions off, a body that is not JSON gives a discarded value.
    out.body = json::parse(r->body, nullptr, false);
    return out;
  }
};

TEST_F(Voice, RefusedUntilTheShopAgreesAndAfterItWithdraws) {
  // Never answered counts as off.
  auto r = upload(std::string(2000, 'x'));
  EXPECT_EQ(r.status, 403) << r.raw;
  EXPECT_EQ(r.code(), "AI_CONSENT_REQUIRED") << r.raw;
  ASSERT_EQ(agree(true), 200);
  ASSERT_EQ(agree(false), 200);
  EXPECT_EQ(upload(std::string(2000, 'x')).status, 403);
}

TEST_F(Voice, AskForTheFileField) {
  ASSERT_EQ(agree(true), 200);
  // Both refusals come before the route looks for its tools, so they hold on a machine without
  // them.
  EXPECT_EQ(upload(std::string(2000, 'x'), "other").status, 400);
  EXPECT_EQ(upload("").status, 400);
}

TEST_F(Voice, ReadsSpokenEnglishOrSaysItCannot) {
  ASSERT_EQ(agree(true), 200);
  std::string espeak = dc::voice::findTool("espeak-ng");
  if (!dc::voice::canTranscribe() || espeak.empty()) {
    // In CI missing tools are a failure; elsewhere the test settles for checking the 503.
    if (std::getenv("CI")) FAIL() << "ffmpeg, pocketsphinx and espeak-ng are installed by scripts/setup.sh";
    auto r = upload(std::string(2000, 'x'));
    EXPECT_EQ(r.status, 503) << r.raw;
    return;
  }
  // The test speaks its own sample. It asks for some text back, not for the exact words.
  std::string wav = ::testing::TempDir() + "voice-spoken.wav";
  ASSERT_TRUE(dc::voice::runBounded({espeak, "-w", wav, "add two packets of biscuits"}, 30));
  std::ifstream f(wav, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::remove(wav.c_str());
  auto r = upload(bytes);
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_FALSE(r.data().value("transcript", "").empty()) << r.raw;
  EXPECT_EQ(r.data().value("languageCode", ""), "en-IN");
  // What is not audio cannot be read: a refusal, never a made-up text.
  EXPECT_EQ(upload(std::string(2000, 'x')).status, 503);
}

TEST(VoiceTools, RunnerTakesNoShellAndStopsWhatRunsOver) {
  std::string sh = dc::voice::findTool("sh"), sleep = dc::voice::findTool("sleep"), echo = dc::voice::findTool("echo");
  ASSERT_FALSE(sleep.empty());
  // A 30 second sleep under a 1 second bound must be killed and give nothing.
  EXPECT_FALSE(dc::voice::runBounded({sleep, "30"}, 1).has_value());
  // Arguments reach the program as they are, without a shell reading them.
  auto out = dc::voice::runBounded({echo, "$(id); rm -rf /tmp/x"}, 5);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, "$(id); rm -rf /tmp/x\n");
  EXPECT_FALSE(dc::voice::runBounded({sh, "-c", "exit 3"}, 5).has_value());
  // execv fails here, so the child exits with 127 and is treated like any other failed run.
  EXPECT_FALSE(dc::voice::runBounded({"/no/such/tool"}, 5).has_value());
  EXPECT_EQ(dc::voice::findTool("no-such-tool-here"), "");
}

}  // namespace dc_test
