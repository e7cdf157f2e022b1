#pragma once
// The file plug-in's scope: the paths the user chose in the save dialog while the program runs.
// Nothing else may be written.
#include <mutex>
#include <set>
#include <string>

namespace fw::plugins {

class FsScope {
 public:
  void admit(const std::string& path);
  bool allows(const std::string& path) const;

 private:
  mutable std::mutex mu_;
  std::set<std::string> paths_;
};

}  // namespace fw::plugins
