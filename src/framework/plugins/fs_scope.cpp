/*
 * Keeps a mutex-guarded set of normalized paths, so admit and allows compare the same spelling; a
 * path that normalizes to empty is neither stored nor allowed.
 */
#include "framework/plugins/fs_scope.h"

#include "framework/scope.h"

namespace fw::plugins {

void FsScope::admit(const std::string& path) {
  std::string p = normalize_path(path);
  if (p.empty()) return;
  std::lock_guard l(mu_);
  paths_.insert(std::move(p));
}

bool FsScope::allows(const std::string& path) const {
  std::string p = normalize_path(path);
  if (p.empty()) return false;
  std::lock_guard l(mu_);
  return paths_.count(p) > 0;
}

}  // namespace fw::plugins
