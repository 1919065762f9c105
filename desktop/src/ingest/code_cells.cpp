#include "code_cells.h"

#include "js_compat.h"

namespace qv {

namespace {

bool isUpperLetter(char c) noexcept { return c >= 'A' && c <= 'Z'; }
bool isTokenChar(char c) noexcept { return isUpperLetter(c) || isAsciiDigit(c); }
bool isModifier(std::string_view token) noexcept {
  return token.size() == 2 && isTokenChar(token[0]) && isTokenChar(token[1]);
}
bool isSeparator(char c) noexcept { return c == ' ' || c == '\t' || c == '-' || c == ':'; }

}  // namespace

bool isProcedureCode(std::string_view s) noexcept {
  if (s.size() != 5) return false;
  const auto digits = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      if (!isAsciiDigit(s[i])) return false;
    return true;
  };
  return digits(0, 5) || (isUpperLetter(s[0]) && digits(1, 5)) || (digits(0, 4) && isUpperLetter(s[4]));
}

CodeCell readCodeCell(std::string_view raw) {
  CodeCell cell;
  const std::string text = jsToUpper(jsTrim(raw));
  // The code: up to the first blank, ":" or "-" (any white space counts as a blank).
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    const char32_t cp = decodeUtf8(text, next);
    if (cp == U':' || cp == U'-' || isJsWhitespace(cp)) break;
    pos = next;
  }
  const std::string_view first = std::string_view(text).substr(0, pos);
  // Modifiers glued on: the rest of the first token in pairs.
  if (first.size() > 5 && isProcedureCode(first.substr(0, 5)) && (first.size() - 5) % 2 == 0) {
    bool pairs = true;
    for (std::size_t i = 5; pairs && i < first.size(); i += 2) pairs = isModifier(first.substr(i, 2));
    if (pairs) {
      cell.code = std::string(first.substr(0, 5));
      for (std::size_t i = 5; i < first.size(); i += 2) cell.modifiers.emplace_back(first.substr(i, 2));
    }
  }
  if (cell.code.empty()) {
    cell.code = std::string(first);
    if (!isProcedureCode(first)) return cell;
  }
  // Tokens after separators: modifiers while they are two characters; a
  // description that follows takes back those that stood after blanks alone.
  std::size_t tied = cell.modifiers.size();  // modifiers up to here are tied to the code
  bool described = false;
  while (pos < text.size()) {
    // Tied to what stands before it: after "-" or ":" alone, no blank around
    // them (" - " sets a description apart).
    bool tiedHere = true;
    std::size_t start = pos;
    for (; start < text.size() && isSeparator(text[start]); ++start)
      tiedHere = tiedHere && text[start] != ' ' && text[start] != '\t';
    std::size_t end = start;
    while (end < text.size() && !isSeparator(text[end])) ++end;
    if (start == end) break;  // only separators (or white space beyond ASCII) remain
    const std::string_view token = std::string_view(text).substr(start, end - start);
    if (!isModifier(token)) {
      described = true;
      break;
    }
    cell.modifiers.emplace_back(token);
    if (tiedHere && tied == cell.modifiers.size() - 1) tied = cell.modifiers.size();
    pos = end;
  }
  if (described) cell.modifiers.resize(tied);
  return cell;
}

std::vector<std::string> readModifierCell(std::string_view cell) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : jsToUpper(cell)) {
    if (isTokenChar(c)) {
      part.push_back(c);
    } else if (!part.empty()) {
      parts.push_back(std::move(part));
      part.clear();
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

}  // namespace qv
