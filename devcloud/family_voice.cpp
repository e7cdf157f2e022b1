// POST /voice/transcribe: the shop must have agreed to AI processing; the upload is read in
// English by pocketsphinx after ffmpeg turns it into 16 kHz mono WAV. Without those tools the
// stand-in says plainly that it cannot transcribe.
#include "family_voice.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "server.h"

namespace dc {
namespace voice {

namespace {
// Turns an uploaded recording into English text by running two outside programs one after the
// other. The route checks consent, the form field, its size and the tools, then hands the bytes to
// transcribeEnglish. That writes them into a private folder, has ffmpeg convert them and collects
// what pocketsphinx prints. Both programs go through runBounded, which gives nullopt for a failed
// start, a non-zero exit or a timeout, and the route turns that into a 503.
constexpr size_t kMaxUpload = 8u << 20;
constexpr int kToolSeconds = 30;
const char* const kModelDir = "/usr/share/pocketsphinx/model/en-us";

// A private folder that is removed with everything in it when the reading ends.
struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp writes the final name over the X's, so it needs a buffer it may change. If it fails,
    // path stays empty and transcribeEnglish gives up.
    std::string tmpl = (std::filesystem::temp_directory_path() / "dc-voice-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  ~TempDir() {
    // The error_code form keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

std::string trim(const std::string& s) {
  auto a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}
}  // namespace

std::string findTool(const std::string& name) {
  const char* env = std::getenv("PATH");
  std::string path = env ? env : "/usr/bin:/bin";
  size_t at = 0;
  // The <= lets the last piece through; at then becomes size + 1 and the loop ends. Empty pieces
  // of PATH are skipped.
  while (at <= path.size()) {
    size_t end = path.find(':', at);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(at, end - at);
    if (!dir.empty()) {
      std::string full = dir + "/" + name;
      if (access(full.c_str(), X_OK) == 0) return full;
    }
    at = end + 1;
  }
  return "";
}

std::optional<std::string> runBounded(const std::vector<std::string>& argv, int seconds) {
  if (argv.empty()) return std::nullopt;
  int out[2];
  // Close-on-exec keeps both pipe ends out of the program started; the dup2 copy on descriptor 1
  // does not carry the flag and stays open.
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  // Built before fork, so the child makes only system calls. The pointers borrow argv's strings,
  // and execv needs the closing null.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) { close(out[0]); close(out[1]); return std::nullopt; }
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(out[1], 1);
    dup2(devnull, 2);
    // The child leads its own process group, so the kill at the deadline also reaches helpers it
    // started.
    setpgid(0, 0);
    execv(args[0], args.data());
    // Reached only when execv fails; 127 is non-zero, so the caller gets nullopt.
    _exit(127);
  }
  close(out[1]);
  // Reads must not block, or a silent child would keep the loop from reaching the deadline check.
  // Draining on each turn also keeps a talkative child from stalling on a full pipe.
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  bool done = false, over = false;
  while (!done) {
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) { done = true; break; }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      // Covers a child that has not yet reached setpgid. The waitpid after it reaps the child, so
      // no zombie is left.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      over = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The child may have written between the last read and its exit; the pipe still holds that.
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  if (over || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

bool canTranscribe() {
  struct stat st {};
  return !findTool("ffmpeg").empty() && !findTool("pocketsphinx_continuous").empty() && stat(kModelDir, &st) == 0;
}

std::optional<std::string> transcribeEnglish(const std::string& audio) {
  std::string ffmpeg = findTool("ffmpeg"), sphinx = findTool("pocketsphinx_continuous");
  if (ffmpeg.empty() || sphinx.empty()) return std::nullopt;
  TempDir dir;
  if (dir.path.empty()) return std::nullopt;
  std::string in = dir.path + "/piece.webm", wav = dir.path + "/piece.wav";
  {
    int fd = open(in.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    size_t off = 0;
    // write may take fewer bytes than asked, so it goes on from where it stopped.
    while (off < audio.size()) {
      ssize_t n = write(fd, audio.data() + off, audio.size() - off);
      if (n <= 0) { close(fd); return std::nullopt; }
      off += static_cast<size_t>(n);
    }
    close(fd);
  }
  // Only the first 300 seconds of sound are kept, which bounds the work for pocketsphinx.
  if (!runBounded({ffmpeg, "-nostdin", "-loglevel", "error", "-y", "-i", in, "-t", "300", "-ar", "16000", "-ac", "1",
                   "-f", "wav", wav}, kToolSeconds))
    return std::nullopt;
  std::string model = kModelDir;
  auto heard = runBounded({sphinx, "-infile", wav, "-logfn", "/dev/null", "-hmm", model + "/en-us", "-lm",
                           model + "/en-us.lm.bin", "-dict", model + "/cmudict-en-us.dict"}, kToolSeconds);
  if (!heard) return std::nullopt;
  // One line per stretch of speech.
  std::string words;
  size_t at = 0;
  while (at < heard->size()) {
    size_t end = heard->find('\n', at);
    if (end == std::string::npos) end = heard->size();
    std::string line = trim(heard->substr(at, end - at));
    // The lines "add two" and "packets" become "add two packets". If nothing was heard the result
    // is an empty string, which still counts as a success.
    if (!line.empty()) words += (words.empty() ? "" : " ") + line;
    at = end + 1;
  }
  return words;
}

}  // namespace voice

void registerVoice(App& app) {
  app.route("POST", "/voice/transcribe", [](Ctx& c) {
    needAiConsent(c);
    if (!c.req.has_file("file")) throw ApiFail{400, "Send the recording as the form field \"file\".", "FIELD_REQUIRED", {{"field", "file"}}};
    const auto file = c.req.get_file_value("file");
    if (file.content.empty()) throw ApiFail{400, "The recording is empty.", "FIELD_VALUE", {{"field", "file"}}};
    if (file.content.size() > voice::kMaxUpload) throw ApiFail{413, "The recording is too large.", "TOO_LARGE"};
    if (!voice::canTranscribe())
      throw ApiFail{503, "This stand-in cloud cannot transcribe speech here: install pocketsphinx, pocketsphinx-en-us and ffmpeg.",
                    "TRANSCRIBE_UNAVAILABLE"};
    auto words = voice::transcribeEnglish(file.content);
    if (!words) throw ApiFail{503, "The recording could not be transcribed.", "TRANSCRIBE_FAILED"};
    return json{{"transcript", *words}, {"languageCode", "en-IN"}, {"asSpoken", nullptr}};
  });
}

}  // namespace dc
