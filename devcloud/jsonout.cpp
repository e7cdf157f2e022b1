#include "jsonout.h"

#include <charconv>

namespace dc {

namespace {

using json = nlohmann::json;

std::string slowDump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Plain printable ASCII other than the quote and the backslash is written as it stands; anything else
// (escapes, UTF-8, broken bytes) goes through the library so the bytes stay exactly its own.
void appendString(const std::string& s, std::string& out) {
  for (unsigned char ch : s) {
    if (ch < 0x20 || ch >= 0x7f || ch == '"' || ch == '\\') {
      out += slowDump(json(s));
      return;
    }
  }
  out.reserve(out.size() + s.size() + 2);
  out.push_back('"');
  out.append(s);
  out.push_back('"');
}

template <class N>
void appendNumber(N n, std::string& out) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

}  // namespace

void appendJson(const json& j, std::string& out) {
  switch (j.type()) {
    case json::value_t::object: {
      if (j.empty()) { out += "{}"; return; }
      out.push_back('{');
      bool first = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!first) out.push_back(',');
        first = false;
        appendString(it.key(), out);
        out.push_back(':');
        appendJson(it.value(), out);
      }
      out.push_back('}');
      return;
    }
    case json::value_t::array: {
      if (j.empty()) { out += "[]"; return; }
      out.push_back('[');
      bool first = true;
      for (auto& v : j) {
        if (!first) out.push_back(',');
        first = false;
        appendJson(v, out);
      }
      out.push_back(']');
      return;
    }
    case json::value_t::string: appendString(j.get_ref<const std::string&>(), out); return;
    case json::value_t::boolean: out += j.get<bool>() ? "true" : "false"; return;
    case json::value_t::null: out += "null"; return;
    case json::value_t::number_integer: appendNumber(j.get<int64_t>(), out); return;
    case json::value_t::number_unsigned: appendNumber(j.get<uint64_t>(), out); return;
    default: out += slowDump(j); return;  // floats, binary, discarded: the library's own text
  }
}

}  // namespace dc
