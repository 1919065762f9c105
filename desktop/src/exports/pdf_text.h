// Text for the PDF writer: folding to printable ASCII (the three standard fonts
// the documents use carry nothing else), escaping for PDF literal strings,
// wrapping by character count, and the width of a text set in Helvetica.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Typographic quotes, dashes, arrows and a few symbols become their ASCII
// stand-ins; every other character outside U+0020 to U+007E becomes one blank
// per UTF-16 unit (line breaks and tabs included), as the page's text counts it.
std::string pdfAsciiFold(std::string_view text);

// The folded text with a backslash before every backslash and parenthesis.
std::string pdfStringEscape(std::string_view text);

// The folded text cut into lines of at most `width` characters at blanks; a word
// longer than the width stands alone, uncut. An empty or blank text is one empty line.
std::vector<std::string> wrapText(std::string_view text, std::size_t width);

// The advance width of folded text set in Helvetica, in thousandths of the font size.
std::int64_t helveticaWidth(std::string_view asciiText) noexcept;

}  // namespace qv
