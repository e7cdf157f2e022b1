#pragma once
// Scope checks the plug-ins apply after the capability check: path globs ($DOWNLOAD/**/*.pdf)
// and address patterns (https://*). Pure functions; no file system access.
#include <map>
#include <string>

#include "framework/command.h"

namespace fw {

// Base folders the globs may name: "$HOME", "$DOWNLOAD", "$DOCUMENT", "$DESKTOP" -> absolute path.
using PathVars = std::map<std::string, std::string>;

// The calling user's folders (XDG user directories, falling back to $HOME/<Name>).
PathVars user_path_vars();

// Lexically normalises an absolute path ("." and ".." removed, repeated "/" folded).
// Returns "" for a relative path or one that climbs above "/".
std::string normalize_path(const std::string& path);

// Glob match: "*" and "?" stay within one path segment, "**" spans any number of segments.
bool glob_match(const std::string& pattern, const std::string& text);

// scope is {"allow":[{"path":glob}...],"deny":[...]}: allowed when some allow entry matches the
// normalised path and no deny entry does. Variables in globs are expanded from `vars`.
bool scope_allows_path(const Json& scope, const std::string& path, const PathVars& vars);

// scope entries are {"url": pattern}; "*" matches any run of characters.
bool scope_allows_url(const Json& scope, const std::string& url);

}  // namespace fw
