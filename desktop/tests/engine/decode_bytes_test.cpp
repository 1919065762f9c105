// Decoding file bytes: strict UTF-8, lenient UTF-8, UTF-16 and windows-1252.
#include <gtest/gtest.h>

#include "ingest/decode_bytes.h"

namespace qv {
namespace {

TEST(DecodeFileBytes, Utf8WhenValidElseWindows1252) {
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"plain", "plain"},
      {"\xEF\xBB\xBFST*837", "ST*837"},                      // the byte-order mark is dropped
      {"M\xC3\x9CLLER", "M\xC3\x9CLLER"},                     // valid UTF-8 stays
      {"JOS\xC9", "JOS\xC3\x89"},                             // a lone 0xC9 is windows-1252 É
      {"\x80\x81\x8D\x9F\xA0\xFF", "\xE2\x82\xAC\xC2\x81\xC2\x8D\xC5\xB8\xC2\xA0\xC3\xBF"},
      {"\xC0\x80", "\xC3\x80\xE2\x82\xAC"},                   // an overlong form is not UTF-8
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},       // nor is a surrogate
      {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},  // nor beyond U+10FFFF
      {"ok\xE2\x82", "ok\xC3\xA2\xE2\x80\x9A"},               // nor a cut-off sequence
      {"ISA*00*0123456789\xE9", "ISA*00*0123456789\xC3\xA9"},  // a long ASCII run, then one byte
      {"ISA*00*0123456789\xC3\xA9", "ISA*00*0123456789\xC3\xA9"},
      {"\xEF\xBB\xBF\xE9", "\xC3\xA9"},  // a UTF-8 byte-order mark is no text of a windows-1252 file either
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeFileBytes(bytesOf(c.bytes)), c.text) << c.bytes;
  EXPECT_EQ(decodeFileBytes(bytesOf(std::string("a\0b", 3))), std::string("a\0b", 3));
}

// One stray byte does not make a UTF-8 file windows-1252: a text with more
// valid multi-byte sequences than invalid ones stays UTF-8, the stray bytes
// U+FFFD and their lines named; windows-1252 only for a text that is not UTF-8
// as a whole.
TEST(DecodeText, AStrayByteKeepsAUtf8TextUtf8) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string bytes, text;
    TextEncoding encoding;
    std::vector<std::size_t> strayLines;
  } cases[] = {
      {"Doe-Pe\xC3\xB1" "a, Zo\xC3\xAB\nSmith\x96Jones\n", "Doe-Pe\xC3\xB1" "a, Zo\xC3\xAB\nSmith" + r + "Jones\n",
       TextEncoding::Utf8, {2}},
      {"\xC3\xA9\r\n\xC3\xA9\r\x96\r\n\xC3\xA9\x96", "\xC3\xA9\r\n\xC3\xA9\r" + r + "\r\n\xC3\xA9" + r,
       TextEncoding::Utf8, {3, 4}},                                              // CR LF and a lone CR end lines
      {"MU\xC3\x91OZ JOS\xC9", "MU\xC3\x83\xE2\x80\x98OZ JOS\xC3\x89", TextEncoding::Windows1252, {}},  // a tie
      {"caf\xE9", "caf\xC3\xA9", TextEncoding::Windows1252, {}},
      {"caf\xC3\xA9", "caf\xC3\xA9", TextEncoding::Utf8, {}},
      {std::string("\xFF\xFE" "A\0", 4), "A", TextEncoding::Utf16, {}},
  };
  for (const auto& c : cases) {
    const DecodedText decoded = decodeText(bytesOf(c.bytes));
    EXPECT_EQ(decoded.text, c.text) << c.bytes;
    EXPECT_EQ(decoded.encoding, c.encoding) << c.bytes;
    EXPECT_EQ(decoded.strayLines, c.strayLines) << c.bytes;
  }
}

TEST(DecodeFileBytes, Utf16ByItsByteOrderMark) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string bytes, text;
  } cases[] = {
      // A spreadsheet's "Unicode text": little-endian, tab-separated; é and a character beyond U+FFFF.
      {std::string("\xFF\xFE" "C\0P\0T\0\t\0\xE9\0\n\0\x3D\xD8\x00\xDE", 18), "CPT\t\xC3\xA9\n\xF0\x9F\x98\x80"},
      {std::string("\xFE\xFF\0A\x20\xAC", 6), "A\xE2\x82\xAC"},                 // big-endian
      {std::string("\xFF\xFE\x00\xD8" "A\0", 6), r + "A"},                       // a lone high surrogate
      {std::string("\xFF\xFE\x00\xDC", 4), r},                                  // a lone low surrogate
      {std::string("\xFF\xFE" "A\0B", 5), "A" + r},                              // half a character at the end
      {std::string("\xFF\xFE", 2), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeFileBytes(bytesOf(c.bytes)), c.text) << c.text;
}

TEST(DecodeUtf8Lenient, OneReplacementPerInvalidSubpart) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"\xEF\xBB\xBFname,dos\n", "name,dos\n"},
      {"a\xF0\x9F\x98" "b", "a" + r + "b"},     // a cut-off sequence is one error
      {"\xE0\x80", r + r},                       // 0x80 cannot follow 0xE0: two errors
      {"caf\xE9", "caf" + r},
      {"\xFF\xFE", r + r},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"end\xC3", "end" + r},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeUtf8Lenient(bytesOf(c.bytes)), c.text) << c.bytes;
}

}  // namespace
}  // namespace qv
