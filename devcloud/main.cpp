// devcloud: the local stand-in of the cloud REST API, for `make run` and end-to-end tests.
//   devcloud --port N (0 = a free port) [--data FILE] [--seed FILE] [--control-token T]
//            [--allow-origin ORIGIN]... [--print-codes]
// The demo users' password comes from DEVCLOUD_DEMO_PASSWORD, the counter staff PIN from
// DEVCLOUD_DEMO_PIN and the control token from DEVCLOUD_CONTROL_TOKEN; each missing one is
// generated and printed.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>

#include "family_google.h"
#include "server.h"

namespace {

std::atomic<bool> stopping{false};
void onSignal(int) { stopping = true; }

int usage(const char* msg) {
  std::cerr << "devcloud: " << msg << "\n"
            << "usage: devcloud --port N [--data FILE] [--seed FILE] [--control-token T] [--allow-origin ORIGIN]... [--print-codes]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  dc::Config cfg;
  bool portGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--port") {
      auto v = next();
      if (!v) return usage("--port needs a number");
      try { cfg.port = std::stoi(v); } catch (...) { return usage("--port needs a number"); }
      if (cfg.port < 0 || cfg.port > 65535) return usage("--port must be 0 to 65535");
      portGiven = true;
    } else if (a == "--data") { auto v = next(); if (!v) return usage("--data needs a file"); cfg.dataPath = v; }
    else if (a == "--seed") { auto v = next(); if (!v) return usage("--seed needs a file"); cfg.seedPath = v; }
    else if (a == "--control-token") { auto v = next(); if (!v) return usage("--control-token needs a value"); cfg.controlToken = v; }
    else if (a == "--allow-origin") { auto v = next(); if (!v) return usage("--allow-origin needs an origin"); cfg.allowOrigins.push_back(v); }
    else if (a == "--print-codes") cfg.printCodes = true;
    else if (a == "--help" || a == "-h") { usage("the local stand-in cloud"); return 0; }
    else return usage(("unknown option " + a).c_str());
  }
  if (!portGiven) return usage("--port is required");

  // A data file keeps the demo password and PIN it was first made with, in a file beside it that only
  // this user can read, so each run of the demo signs in as the last one did.
  std::map<std::string, std::string> kept;
  std::string keptPath = cfg.dataPath.empty() ? "" : cfg.dataPath + ".secrets";
  if (!keptPath.empty()) {
    std::ifstream f(keptPath);
    for (std::string line; std::getline(f, line);)
      if (auto eq = line.find('='); eq != std::string::npos) kept[line.substr(0, eq)] = line.substr(eq + 1);
  }
  bool showPassword = false, genToken = false, showPin = false, keep = false;
  if (auto p = std::getenv("DEVCLOUD_DEMO_PASSWORD"); p && *p) cfg.demoPassword = p;
  else if (!kept["password"].empty()) { cfg.demoPassword = kept["password"]; showPassword = true; }
  else { cfg.demoPassword = dc::randomToken(9); showPassword = true; keep = true; }
  if (cfg.controlToken.empty()) {
    if (auto t = std::getenv("DEVCLOUD_CONTROL_TOKEN"); t && *t) cfg.controlToken = t;
    else { cfg.controlToken = dc::randomToken(18); genToken = true; }
  }
  if (auto p = std::getenv("DEVCLOUD_DEMO_PIN"); p && *p) cfg.demoPin = p;
  else if (!kept["pin"].empty()) { cfg.demoPin = kept["pin"]; showPin = true; }
  else { cfg.demoPin = dc::randomDigits(4); showPin = true; keep = true; }
  if (cfg.demoPin.size() < 4 || cfg.demoPin.size() > 6 || cfg.demoPin.find_first_not_of("0123456789") != std::string::npos)
    return usage("DEVCLOUD_DEMO_PIN must be 4 to 6 digits");
  if (keep && !keptPath.empty()) {
    if (showPassword) kept["password"] = cfg.demoPassword;
    if (showPin) kept["pin"] = cfg.demoPin;
    int fd = ::open(keptPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::string text;
    for (auto& [k, v] : kept) if (!v.empty()) text += k + "=" + v + "\n";
    if (fd < 0 || ::fchmod(fd, 0600) != 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      if (fd >= 0) ::close(fd);
      std::cerr << "devcloud: cannot write " << keptPath << "\n";
      return 1;
    }
    ::close(fd);
  }
  for (auto& [k, v] : kept) std::fill(v.begin(), v.end(), '\0');
  if (auto o = std::getenv("DEVCLOUD_ALLOW_ORIGINS")) {
    std::string s = o, cur;
    for (char c : s + ",") { if (c == ',') { if (!cur.empty()) cfg.allowOrigins.push_back(cur); cur.clear(); } else if (c != ' ') cur.push_back(c); }
  }

  // Many short requests on many threads: keep freed memory instead of giving it back to the
  // system after every reply (which showed as most of the server's time).
  mallopt(M_ARENA_MAX, 4);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  try {
    dc::App app(cfg);
    dc::registerGoogle(app);
    if (!cfg.seedPath.empty()) {
      auto problems = dc::loadSeed(app, cfg.seedPath, std::cout);
      for (auto& p : problems) std::cerr << "devcloud: seed: " << p << "\n";
      if (!problems.empty()) return 1;
    }
    int port = app.start();
    if (port <= 0) { std::cerr << "devcloud: cannot listen on 127.0.0.1:" << cfg.port << "\n"; return 1; }
    if (showPassword) std::cout << "devcloud: demo password " << cfg.demoPassword << "\n";
    if (showPin) std::cout << "devcloud: staff PIN " << cfg.demoPin << "\n";
    if (genToken) std::cout << "devcloud: control token " << cfg.controlToken << "\n";
    {
      // The current code of each user with an authenticator, for a person trying the demo.
      std::lock_guard<std::recursive_mutex> g(app.mu());
      auto st = app.db().prepare("SELECT email FROM users WHERE totp_on=1 ORDER BY rowid");
      while (st.step())
        std::cout << "devcloud: two-step code of " << st.text(0) << ": curl -s -H 'X-Control-Token: "
                  << (genToken ? cfg.controlToken : std::string("$DEVCLOUD_CONTROL_TOKEN"))
                  << "' -d '{\"action\":\"totp\",\"email\":\"" << st.text(0) << "\"}' http://127.0.0.1:" << port
                  << "/__devcloud/control\n";
    }
    std::cout << "devcloud: api base http://127.0.0.1:" << port << "/api/v1\n";
    std::cout << "devcloud: listening on http://127.0.0.1:" << port << std::endl;
    while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    app.stop();
    for (auto* secret : {&cfg.demoPassword, &cfg.demoPin, &cfg.controlToken})
      if (!secret->empty()) std::fill(secret->begin(), secret->end(), '\0');
  } catch (const std::exception& e) {
    std::cerr << "devcloud: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
