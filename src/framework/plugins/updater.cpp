/*
 * Finds, fetches, verifies and installs a newer release of the running program. The calls build on
 * one another: check leaves a Release in pending_, download turns it into signature-checked bytes
 * in verified_, and install writes those over the executable and clears both. mu_ guards this
 * shared state but is not held during network or disk work, while downloading_ turns away a second
 * download. The transport rule is applied to the manifest address and again to the download
 * address before a request is sent.
 */
#include "framework/plugins/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/plugins/minisign.h"

namespace fw::plugins {
namespace {

// An empty pre marks a full release; otherwise it holds the dot-separated pre-release identifiers
// in order.
struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;
};

bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Turns "v1.2.3-beta.2+build" into 1, 2, 3 and {"beta", "2"}, or returns nothing when a part is
// missing, empty or not numeric.
std::optional<Version> parse_version(std::string s) {
  if (!s.empty() && s[0] == 'v') s.erase(0, 1);
  // Build metadata goes first, so a dash inside it, as in "1.0.0+a-b", is not taken for a
  // pre-release.
  if (auto plus = s.find('+'); plus != std::string::npos) s.resize(plus);
  std::string pre;
  if (auto dash = s.find('-'); dash != std::string::npos) {
    pre = s.substr(dash + 1);
    s.resize(dash);
    if (pre.empty()) return std::nullopt;
  }
  Version v;
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    auto dot = s.find('.', pos);
    if ((i < 2) == (dot == std::string::npos)) return std::nullopt;
    std::string n = s.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
    // Eighteen digits always fit in 64 bits, so stoull cannot overflow here.
    if (!all_digits(n) || n.size() > 18) return std::nullopt;
    *parts[i] = std::stoull(n);
    pos = dot + 1;
  }
  std::size_t p = 0;
  // Allowing p to equal the size lets a trailing dot, as in "beta.", yield an empty identifier and
  // be rejected.
  while (!pre.empty() && p <= pre.size()) {
    auto dot = pre.find('.', p);
    std::string id = pre.substr(p, dot == std::string::npos ? std::string::npos : dot - p);
    if (id.empty()) return std::nullopt;
    v.pre.push_back(id);
    if (dot == std::string::npos) break;
    p = dot + 1;
  }
  return v;
}

bool is_https(const std::string& url) { return url.rfind("https://", 0) == 0; }
bool is_http(const std::string& url) { return url.rfind("http://", 0) == 0; }

// Plain http only ever reaches this computer: 127.0.0.0/8, [::1] or localhost, with or without a port.
bool is_loopback_http(const std::string& url) {
  if (!is_http(url)) return false;
  std::string rest = url.substr(7);
  std::string host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.find('@') != std::string::npos) return false;
  // Handled before the cut at ':' because the address itself contains colons. Only the end or a
  // port may follow, which rules out "[::1].example".
  if (host.rfind("[::1]", 0) == 0) return host.size() == 5 || host[5] == ':';
  host = host.substr(0, host.find(':'));
  if (host == "localhost") return true;
  if (host.rfind("127.", 0) != 0) return false;
  // Only digits and exactly three dots pass, so the name "127.0.0.1.example" is not mistaken for
  // an address.
  int dots = 0;
  for (char ch : host) {
    if (ch == '.') ++dots;
    else if (ch < '0' || ch > '9') return false;
  }
  return dots == 3;
}

std::optional<std::string> transport_refusal(const std::string& url, const UpdaterConfig& c) {
  if (is_https(url) || (c.allow_plain_http && is_loopback_http(url))) return std::nullopt;
  return "updates are only read over https: " + url;
}

}  // namespace

std::optional<int> compare_versions(const std::string& a, const std::string& b) {
  auto x = parse_version(a), y = parse_version(b);
  if (!x || !y) return std::nullopt;
  auto cmp = [](auto p, auto q) { return p < q ? -1 : p > q ? 1 : 0; };
  if (int c = cmp(x->major, y->major)) return c;
  if (int c = cmp(x->minor, y->minor)) return c;
  if (int c = cmp(x->patch, y->patch)) return c;
  if (x->pre.empty() || y->pre.empty()) return cmp(x->pre.empty(), y->pre.empty());  // a release beats its pre-release
  for (std::size_t i = 0; i < std::min(x->pre.size(), y->pre.size()); ++i) {
    const auto &p = x->pre[i], &q = y->pre[i];
    bool pn = all_digits(p), qn = all_digits(q);
    // Two numeric identifiers compare as numbers, so beta.2 sorts before beta.10, which text order
    // would reverse. A numeric identifier ranks below a textual one.
    int c = (pn && qn) ? cmp(std::stoull(p), std::stoull(q)) : (pn != qn) ? (pn ? -1 : 1) : cmp(p, q);
    if (c) return c;
  }
  // With all shared identifiers equal, the longer list is newer: "1.0.0-beta" comes before
  // "1.0.0-beta.1".
  return cmp(x->pre.size(), y->pre.size());
}

// Settings of the wrong type are skipped without an error. Plain http stays at its default of
// false because no setting is read for it.
UpdaterConfig updater_config(const Json& settings, const std::string& current_version) {
  UpdaterConfig c;
  c.current_version = current_version;
  if (settings.is_object()) {
    if (auto it = settings.find("endpoints"); it != settings.end() && it->is_array())
      for (const auto& e : *it)
        if (e.is_string()) c.endpoints.push_back(e.get<std::string>());
    if (auto it = settings.find("pubkey"); it != settings.end() && it->is_string()) c.pubkey = it->get<std::string>();
  }
#if defined(__x86_64__)
  c.platform = "linux-x86_64";
#elif defined(__aarch64__)
  c.platform = "linux-aarch64";
#else
  c.platform = "linux";
#endif
  char buf[4096];
  // readlink adds no terminating zero, so the returned length sets the string. On failure the path
  // stays empty and install reports it.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) c.executable_path.assign(buf, static_cast<std::size_t>(n));
  return c;
}

// A refused address, failed request or malformed manifest moves on to the next endpoint, and only
// the last such error is reported. Once a manifest names a version, its result is final, even if
// that version is invalid or lacks this platform.
Updater::Check Updater::check(const UpdaterConfig& config) {
  if (config.endpoints.empty()) return {std::nullopt, "no update endpoint is configured"};
  std::string last_error;
  for (const auto& endpoint : config.endpoints) {
    if (auto refused = transport_refusal(endpoint, config)) {
      last_error = *refused;
      continue;
    }
    HttpGet get;
    get.url = endpoint;
    get.allow_plain_http = config.allow_plain_http;
    get.max_bytes = config.max_manifest_bytes;
    auto res = http_.get(get);
    if (!res.ok) {
      last_error = res.error.empty() ? "the update server answered " + std::to_string(res.status) : res.error;
      continue;
    }
    // With exceptions off, bad JSON gives a discarded value, which fails the is_object test.
    Json manifest = Json::parse(res.body, nullptr, false);
    if (!manifest.is_object() || !manifest.contains("version") || !manifest["version"].is_string()) {
      last_error = "the release manifest is not valid";
      continue;
    }
    Release r;
    r.version = manifest["version"].get<std::string>();
    if (manifest.contains("pub_date") && manifest["pub_date"].is_string()) r.date = manifest["pub_date"].get<std::string>();
    if (manifest.contains("notes") && manifest["notes"].is_string()) r.notes = manifest["notes"].get<std::string>();
    auto newer = compare_versions(r.version, config.current_version);
    if (!newer) return {std::nullopt, "the release manifest names an invalid version: " + r.version};
    if (*newer <= 0) {
      // Forgets a release found by an earlier check, so download cannot fetch it any more.
      std::lock_guard l(mu_);
      pending_.reset();
      return {};  // same or older: nothing to offer
    }
    const Json* entry = nullptr;
    if (manifest.contains("platforms") && manifest["platforms"].is_object() &&
        manifest["platforms"].contains(config.platform))
      entry = &manifest["platforms"][config.platform];
    if (!entry || !entry->is_object() || !entry->contains("url") || !(*entry)["url"].is_string())
      return {std::nullopt, "the release " + r.version + " has no download for " + config.platform};
    r.url = (*entry)["url"].get<std::string>();
    if (entry->contains("signature") && (*entry)["signature"].is_string())
      r.signature = (*entry)["signature"].get<std::string>();
    std::lock_guard l(mu_);
    pending_ = r;
    return {r, {}};
  }
  return {std::nullopt, last_error};
}

std::optional<std::string> Updater::download(const UpdaterConfig& config, const Progress& progress) {
  Release r;
  {
    std::lock_guard l(mu_);
    if (!pending_) return "there is no update to download; check for one first";
    if (downloading_) return "the update is already downloading";
    downloading_ = true;
    // Works on a copy, so a check running meanwhile can replace pending_ without affecting this
    // download.
    r = *pending_;
  }
  // Clears the flag on every return below. It is created only after the block above has released
  // mu_, which its destructor locks again.
  struct Done {
    Updater* u;
    ~Done() {
      std::lock_guard l(u->mu_);
      u->downloading_ = false;
    }
  } done{this};

  // The manifest chooses this address, so having passed the rule for the endpoint says nothing
  // about it.
  if (auto refused = transport_refusal(r.url, config)) return refused;
  // A release without a signature is never fetched for installing.
  if (r.signature.empty()) return "the update has no signature; nothing was installed";
  HttpGet get;
  get.url = r.url;
  get.allow_plain_http = config.allow_plain_http;
  get.max_bytes = config.max_download_bytes;
  get.progress = progress;
  auto res = http_.get(get);
  if (!res.ok) return res.error.empty() ? "the update server answered " + std::to_string(res.status) : res.error;
  if (auto bad = verify_minisign(config.pubkey, r.signature, res.body))
    return "the update was refused: " + *bad + "; nothing was installed";
  // Declared after done and so released before done's destructor locks the same non-recursive
  // mutex; the reverse order would deadlock.
  std::lock_guard l(mu_);
  verified_ = std::move(res.body);
  verified_version_ = r.version;
  return std::nullopt;
}

std::optional<std::string> Updater::install(const UpdaterConfig& config) {
  std::string bytes;
  {
    std::lock_guard l(mu_);
    if (!verified_) return "there is no verified update to install";
    bytes = *verified_;
  }
  if (config.executable_path.empty()) return "the program's own file could not be found";
  // On failure verified_ is kept, so install can be tried again without another download.
  if (auto err = replace_file_atomically(config.executable_path, bytes)) return err;
  std::lock_guard l(mu_);
  verified_.reset();
  pending_.reset();
  return std::nullopt;
}

std::optional<std::string> replace_file_atomically(const std::string& target, const std::string& bytes) {
  // Reads errno, so it has to run before another system call can change it.
  auto fail = [](const char* what) { return std::string(what) + ": " + std::strerror(errno); };
  auto slash = target.rfind('/');
  // "/opt/app" gives "/opt", "/app" gives "/" and "app" gives ".". The new file must share the
  // target's directory because rename is atomic only within one file system.
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  std::string tmpl = dir + "/.palvento-update-XXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return fail("the update could not be written beside the program");
  // Closes and deletes the temporary file on every early return, until keep is set.
  struct Tmp {
    int fd;
    std::string path;
    bool keep = false;
    ~Tmp() {
      if (fd >= 0) ::close(fd);
      if (!keep) ::unlink(path.c_str());
    }
  } tmp{fd, tmpl};

  mode_t mode = 0755;
  struct stat st{};
  // mkostemp creates the file readable and writable by its owner only, so the target's mode is
  // copied over; 0755 serves when there is no target.
  if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  std::size_t done = 0;
  // write may take fewer bytes than asked or be interrupted by a signal, hence the loop.
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return fail("the update could not be written");
    done += static_cast<std::size_t>(w);
  }
  // Synced before the rename, so that a crash cannot leave the program's name on incomplete data.
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) return fail("the update could not be written");
  ::close(tmp.fd);
  // Stops the destructor from closing a descriptor number that may already be in use elsewhere.
  tmp.fd = -1;
  if (::rename(tmp.path.c_str(), target.c_str()) != 0) return fail("the update could not be put in place");
  tmp.keep = true;
  // Syncing the directory makes the rename itself durable. Failure is ignored because the new file
  // is already in place.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return std::nullopt;
}

}  // namespace fw::plugins
