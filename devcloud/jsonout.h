// Writing JSON text quickly: the same bytes as nlohmann's dump(-1, ' ', false, replace), without its
// per-byte UTF-8 decoding for the plain text that makes up nearly every record.
#pragma once
#include <nlohmann/json.hpp>

#include <string>

namespace dc {

// Appends the compact text of j to out.
void appendJson(const nlohmann::json& j, std::string& out);

}  // namespace dc
