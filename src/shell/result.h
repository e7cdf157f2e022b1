#pragma once
// Errors as values at module boundaries: a value, or the plain text the page will read.
#include <optional>
#include <string>
#include <utility>

namespace shell {

template <class T>
struct Result {
  std::optional<T> value;
  std::string error;

  bool ok() const { return value.has_value(); }
  static Result success(T v) { return {std::move(v), {}}; }
  static Result failure(std::string e) { return {std::nullopt, std::move(e)}; }
};

}  // namespace shell
