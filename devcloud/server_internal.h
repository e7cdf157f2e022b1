// What the server's own files share and the families need not see.
#pragma once
#include <set>
#include <string>

namespace dc {

// The kinds whose records keep list keys in the table "listing".
extern const std::set<std::string> LISTED;

inline bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace dc
