/*
 * Holds appendJson to the library's own dump, byte for byte, over a table of sample values, then
 * checks that it keeps text already in the output.
 */
#include "jsonout.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// With the default strict handler, dump would throw on the broken UTF-8 sample instead of writing
// U+FFFD.
std::string libraryText(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }
std::string fastText(const json& j) {
  std::string s;
  dc::appendJson(j, s);
  return s;
}

TEST(JsonOut, SameBytesAsTheLibrary) {
  // Together these reach every branch of appendJson's switch; INT64_MIN and UINT64_MAX take 20
  // characters each, the longest integers its 24-byte buffer must hold.
  const json cases[] = {
      json(nullptr), json(true), json(false), json(0), json(-1), json(INT64_MIN), json(INT64_MAX), json(UINT64_MAX),
      json(1.5), json(-0.0), json(1e300), json(0.1),
      json(""), json("plain text"), json("quote \" and back\\slash"), json("line\nbreak\ttab\r\b\f"),
      json(std::string("nul\0byte", 8)), json("\x01\x1f\x7f"), json("हिंदी ગુજરાતી ₹"), json("broken \xff\xfe utf-8 \xe0\xa4"),
      json::object(), json::array(), json::parse(R"({"b":[1,{"z":null,"a":"x"}],"a":{},"c":[]})"),
      json{{"key \"quoted\"", 1}, {"ключ", "значение"}, {"\x02", {1, 2.25, "three"}}},
      json::binary({1, 2, 3}),
  };
  for (const auto& c : cases) EXPECT_EQ(fastText(c), libraryText(c)) << libraryText(c);
}

TEST(JsonOut, AppendsToWhatIsThere) {
  // Starts non-empty, since fastText's empty string would not show an overwrite.
  std::string s = "prefix:";
  dc::appendJson(json{{"n", 1}}, s);
  EXPECT_EQ(s, R"(prefix:{"n":1})");
}

}  // namespace
