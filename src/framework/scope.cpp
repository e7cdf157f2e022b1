/*
 * Decides whether a path or an address is allowed by a JSON scope. A path is first normalised,
 * then the leading variable of an entry is expanded from PathVars and the glob is compared segment
 * by segment; an address is compared as one string. In both cases the deny list is tried before
 * the allow list, and a scope that is not an object, or has no matching allow entry, refuses.
 * user_path_vars supplies the variables from the environment and the user's XDG directory file.
 */
#include "framework/scope.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace fw {

namespace {

std::vector<std::string> split(const std::string& path) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : path) {
    if (c == '/') {
      if (!cur.empty()) out.push_back(std::move(cur));
      // A moved-from string has an unspecified value, so it is cleared before reuse.
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// "*" and "?" within one segment.
bool segment_match(const char* p, const char* t) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*t) {
    if (*p == '?' || (*p && *p != '*' && *p == *t)) {
      ++p;
      ++t;
    } else if (*p == '*') {
      star = p++;
      resume = t;
    } else if (star) {
      // On a mismatch the last '*' takes one more character and matching resumes after it. "*.pdf"
      // against "a.pdf.pdf" runs out of pattern after the first ".pdf", then widens the star step
      // by step to "a.pdf" and succeeds.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

bool segments_match(const std::vector<std::string>& p, std::size_t i,
                    const std::vector<std::string>& t, std::size_t j) {
  if (i == p.size()) return j == t.size();
  if (p[i] == "**") {
    // "**" tries each split from no segment up to all that remain. k == t.size() must be included
    // so that a trailing "**" can match the rest of the path.
    for (std::size_t k = j; k <= t.size(); ++k)
      if (segments_match(p, i + 1, t, k)) return true;
    return false;
  }
  if (j == t.size()) return false;
  return segment_match(p[i].c_str(), t[j].c_str()) && segments_match(p, i + 1, t, j + 1);
}

// "$DOCUMENT/**/*.pdf" -> "/home/u/Documents/**/*.pdf"; "" when the variable is unknown.
std::string expand(const std::string& pattern, const PathVars& vars) {
  if (pattern.empty() || pattern[0] != '$') return pattern;
  std::size_t end = 1;
  while (end < pattern.size() && (std::isupper(static_cast<unsigned char>(pattern[end])) || pattern[end] == '_'))
    ++end;
  auto it = vars.find(pattern.substr(0, end));
  if (it == vars.end() || it->second.empty()) return "";
  return it->second + pattern.substr(end);
}

bool any_path_entry(const Json& list, const std::string& path, const PathVars& vars) {
  if (!list.is_array()) return false;
  for (const auto& e : list) {
    if (!e.is_object() || !e.contains("path") || !e["path"].is_string()) continue;
    std::string pat = expand(e["path"].get<std::string>(), vars);
    if (!pat.empty() && glob_match(pat, path)) return true;
  }
  return false;
}

// Same star backtracking as segment_match, but over the whole string: '*' also crosses '/', and
// '?' is a plain character, since it starts the query in an address.
bool url_match(const char* p, const char* t) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*t) {
    if (*p && *p != '*' && *p == *t) {
      ++p;
      ++t;
    } else if (*p == '*') {
      star = p++;
      resume = t;
    } else if (star) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

std::string home_dir() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "";
}

}  // namespace

std::string normalize_path(const std::string& path) {
  if (path.empty() || path[0] != '/') return "";
  std::vector<std::string> out;
  for (auto& seg : split(path)) {
    if (seg == ".") continue;
    if (seg == "..") {
      if (out.empty()) return "";
      out.pop_back();
      continue;
    }
    out.push_back(seg);
  }
  std::string r;
  for (const auto& s : out) r += "/" + s;
  return r.empty() ? "/" : r;
}

bool glob_match(const std::string& pattern, const std::string& text) {
  return segments_match(split(pattern), 0, split(text), 0);
}

bool scope_allows_path(const Json& scope, const std::string& path, const PathVars& vars) {
  std::string norm = normalize_path(path);
  // value() below throws on JSON that is not an object, so that is ruled out first.
  if (norm.empty() || !scope.is_object()) return false;
  if (any_path_entry(scope.value("deny", Json::array()), norm, vars)) return false;
  return any_path_entry(scope.value("allow", Json::array()), norm, vars);
}

bool scope_allows_url(const Json& scope, const std::string& url) {
  if (!scope.is_object()) return false;
  auto any = [&](const Json& list) {
    if (!list.is_array()) return false;
    for (const auto& e : list)
      if (e.is_object() && e.contains("url") && e["url"].is_string() &&
          url_match(e["url"].get_ref<const std::string&>().c_str(), url.c_str()))
        return true;
    return false;
  };
  if (any(scope.value("deny", Json::array()))) return false;
  return any(scope.value("allow", Json::array()));
}

PathVars user_path_vars() {
  std::string home = home_dir();
  PathVars vars{{"$HOME", home}};
  std::map<std::string, std::string> xdg;  // XDG_DOWNLOAD_DIR -> path
  std::string config = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  // A file that cannot be opened makes the loop run zero times, leaving the fallbacks.
  for (std::string line; std::getline(in, line);) {
    auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // With home /home/u, the line XDG_DOWNLOAD_DIR="$HOME/Files" is unquoted to $HOME/Files and
    // becomes /home/u/Files; 5 is the length of "$HOME".
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (!value.empty() && value[0] == '/') xdg[name] = value;
  }
  auto pick = [&](const char* key, const char* fallback) {
    auto it = xdg.find(key);
    return it != xdg.end() ? it->second : (home.empty() ? "" : home + "/" + fallback);
  };
  // Without an entry or a home folder this stores "", which expand treats like an unknown
  // variable.
  vars["$DOWNLOAD"] = normalize_path(pick("XDG_DOWNLOAD_DIR", "Downloads"));
  vars["$DOCUMENT"] = normalize_path(pick("XDG_DOCUMENTS_DIR", "Documents"));
  vars["$DESKTOP"] = normalize_path(pick("XDG_DESKTOP_DIR", "Desktop"));
  return vars;
}

}  // namespace fw
