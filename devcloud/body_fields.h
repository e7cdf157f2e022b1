// Small checks of a request body's fields, and of the caller and the record asked for, that the
// trade families share.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "server.h"

namespace dc::body {

// A 400 naming the field.
ApiFail bad(const char* field, const std::string& message, const char* code = "FIELD_VALUE");
std::string lower(std::string s);
// An optional text of at most `most` characters: trimmed, "" when absent or null.
std::string optText(const json& body, const char* field, size_t most);
json nullIfEmpty(const std::string& s);
// A quantity of 1 to 10 whole digits and up to 3 decimals, in thousandths; none unless above zero.
std::optional<int64_t> qtyThousandths(const std::string& text);

// A 403 for the roles that only read (viewer, accountant, captain); `message` says what they may not do.
void needWriter(Ctx& c, const char* message);
// The shop's record of this kind, or a 404 with `message`.
json shopDocOr404(Ctx& c, const char* kind, const std::string& id, const char* message);

}  // namespace dc::body
