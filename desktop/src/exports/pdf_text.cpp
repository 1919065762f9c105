/*
 * Prepares text for the PDF writer's standard Type1 fonts. pdfAsciiFold turns UTF-8 into printable
 * ASCII, and escaping, wrapping and width measuring each work on that folded form. The width table
 * lets a caller measure a string in Helvetica before placing it in a fixed-width column.
 */
#include "pdf_text.h"

#include <array>

#include "../ingest/js_compat.h"

namespace qv {

namespace {

// Helvetica's advance widths (thousandths of the size) for U+0020 to U+007E under
// the font's built-in encoding, in which 39 and 96 are the curly single quotes.
constexpr std::array<std::int16_t, 95> kHelveticaWidths = {
    278, 278, 355, 556, 556, 889, 667, 222, 333, 333, 389, 584, 278, 333, 278, 278,  // space to /
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556,                                // 0 to 9
    278, 278, 584, 584, 584, 556, 1015,                                              // : to @
    667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833,                 // A to M
    722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611,                 // N to Z
    278, 278, 278, 469, 556, 222,                                                    // [ to `
    556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833,                 // a to m
    556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500,                 // n to z
    334, 260, 334, 584,                                                              // { to ~
};

// The ASCII stand-in of a code point outside printable ASCII, or null.
const char* standIn(char32_t cp) noexcept {
  switch (cp) {
    case 0x2018:
    case 0x2019: return "'";
    case 0x201C:
    case 0x201D: return "\"";
    case 0x2013:
    case 0x2014: return "-";
    case 0x2192: return "->";
    case 0x2264: return "<=";
    case 0x2265: return ">=";
    case 0x00D7: return "x";
    case 0x2713: return "OK";
    case 0x2022: return "*";
    case 0x03A3: return "Sum ";
    default: return nullptr;
  }
}

}  // namespace

std::string pdfAsciiFold(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    // Printable ASCII bytes are copied directly. Any other byte, tabs and line breaks included,
    // starts a UTF-8 decode, which must advance pos for the loop to end.
    if (byte >= 0x20 && byte <= 0x7E) {
      out.push_back(static_cast<char>(byte));
      ++pos;
      continue;
    }
    const char32_t cp = decodeUtf8(text, pos);
    if (const char* ascii = standIn(cp)) out += ascii;
    else out.append(cp > 0xFFFF ? 2 : 1, ' ');
  }
  return out;
}

std::string pdfStringEscape(std::string_view text) {
  const std::string folded = pdfAsciiFold(text);
  std::string out;
  out.reserve(folded.size() + 8);
  for (char c : folded) {
    // Backslashes and parentheses delimit or escape a PDF literal string, so unescaped they could
    // end the string early or swallow the next character.
    if (c == '\\' || c == '(' || c == ')') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::vector<std::string> wrapText(std::string_view text, std::size_t width) {
  const std::string folded = pdfAsciiFold(text);
  std::vector<std::string> lines;
  std::string line;
  std::size_t pos = 0;
  while (pos < folded.size()) {
    // Blanks are skipped here, so leading, trailing and repeated blanks collapse and the words
    // rejoin with single spaces.
    if (folded[pos] == ' ') {
      ++pos;
      continue;
    }
    // find returns npos when no blank follows, and min turns that into the text's end.
    const std::size_t end = std::min(folded.find(' ', pos), folded.size());
    const std::string_view word(folded.data() + pos, end - pos);
    pos = end;
    // A word that does not fit closes the current line and starts the next one. With width 10,
    // "alpha beta gamma" gives "alpha beta" (10 characters) and then "gamma". The first word on a
    // line is taken whole, however long it is.
    if (line.empty()) {
      line = word;
    } else if (line.size() + 1 + word.size() <= width) {
      line.push_back(' ');
      line += word;
    } else {
      lines.push_back(std::move(line));
      line = word;
    }
  }
  // The last line is pushed even when empty, so an empty or all-blank text returns exactly one
  // empty line.
  lines.push_back(std::move(line));
  return lines;
}

std::int64_t helveticaWidth(std::string_view asciiText) noexcept {
  std::int64_t units = 0;
  for (char c : asciiText) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes outside printable ASCII are measured as a space.
    units += byte >= 0x20 && byte <= 0x7E ? kHelveticaWidths[byte - 0x20] : kHelveticaWidths[0];
  }
  return units;
}

}  // namespace qv
