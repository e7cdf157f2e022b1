// Small checks of a request body's fields that the ticket-like families (care plans, lab samples,
// courier parcels, job orders) share.
#pragma once
#include <string>

#include "server.h"

namespace dc::body {

// A 400 naming the field.
ApiFail bad(const char* field, const std::string& message, const char* code = "FIELD_VALUE");
std::string lower(std::string s);
// An optional text of at most `most` characters: trimmed, "" when absent or null.
std::string optText(const json& body, const char* field, size_t most);

}  // namespace dc::body
