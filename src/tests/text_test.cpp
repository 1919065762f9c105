/*
 * Checks utf8Lossy's replacement of ill-formed UTF-8 and percentDecode's handling of escapes that
 * are incomplete or not hex.
 */
#include "lib/utf8.h"

#include <gtest/gtest.h>

namespace qv::shell {
namespace {

// Each expected text has one r per maximal ill-formed subsequence: a truncated sequence gives one
// r, while overlong and surrogate forms give one per byte.
TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSubsequenceOnce) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"caf\xC3\xA9.835", "caf\xC3\xA9.835"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xF0\x9F\x98", "a" + r},           // a truncated four-byte sequence
      {"\xC3(", r + "("},                    // a lead byte without its continuation
      {"\xC0\xAF", r + r},                   // overlong
      {"\xED\xA0\x80", r + r + r},           // a surrogate
      {"\xFF\xFE", r + r},
      {"\xE2\x80", r},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8Lossy(c.bytes), c.text);
}

TEST(PercentDecode, DecodesOnlyCompleteEscapes) {
  EXPECT_EQ(percentDecode("a%20b%2fc%2F"), "a b/c/");
  EXPECT_EQ(percentDecode("%E2%80%94"), "\xE2\x80\x94");
  // A trailing percent sign, and escapes with non-hex or missing digits, stay as written.
  EXPECT_EQ(percentDecode("100%"), "100%");
  EXPECT_EQ(percentDecode("%zz%4"), "%zz%4");
}

}  // namespace
}  // namespace qv::shell
