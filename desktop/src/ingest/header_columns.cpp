#include "header_columns.h"

#include "js_compat.h"

namespace qv {

namespace {

bool isAsciiLetterOrDigit(char32_t cp) noexcept {
  return (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z') || (cp >= U'0' && cp <= U'9');
}

// The words of a phrase written with single blanks ("value date").
std::vector<std::string_view> phraseWords(std::string_view phrase) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= phrase.size()) {
    const std::size_t blank = phrase.find(' ', start);
    const std::size_t end = blank == std::string_view::npos ? phrase.size() : blank;
    if (end > start) out.push_back(phrase.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// A cell word stands for a column word when it is that word, or that word with
// a plural "s" ("Deposits", "Notes").
bool sameWord(std::string_view cellWord, std::string_view word) noexcept {
  if (cellWord == word) return true;
  return cellWord.size() == word.size() + 1 && cellWord.back() == 's' && cellWord.starts_with(word);
}

// Where the phrase stands in the words as whole consecutive words, or npos.
std::size_t findPhrase(const std::vector<std::string>& words, const std::vector<std::string_view>& phrase) {
  if (phrase.empty() || phrase.size() > words.size()) return std::string_view::npos;
  for (std::size_t at = 0; at + phrase.size() <= words.size(); ++at) {
    bool all = true;
    for (std::size_t k = 0; all && k < phrase.size(); ++k) all = sameWord(words[at + k], phrase[k]);
    if (all) return at;
  }
  return std::string_view::npos;
}

struct KindWords {
  HeaderKind kind;
  std::vector<std::string_view> words;
};

const KindWords kKindWords[] = {
    {HeaderKind::Id, {"id"}},
    {HeaderKind::Number, {"number", "num", "nbr", "no", "#"}},
    {HeaderKind::Type, {"type"}},
    {HeaderKind::Name, {"name"}},
    {HeaderKind::Date, {"date"}},
    {HeaderKind::Description, {"description", "desc"}},
};

bool holdsWord(const std::vector<std::string>& words, std::string_view word) {
  for (const std::string& w : words)
    if (sameWord(w, word)) return true;
  return false;
}

// Whether the cell also names something the column is not.
bool namesSomethingElse(const HeaderCell& cell, const ColumnWords& column) {
  for (std::string_view word : column.stepAside)
    if (holdsPhrase(cell.words, word)) return true;
  for (const KindWords& kind : kKindWords) {
    if (column.kinds.has(kind.kind)) continue;
    for (std::string_view word : kind.words)
      if (holdsWord(cell.words, word)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> headerWords(std::string_view text) {
  std::vector<std::string> words;
  const std::string lower = jsToLower(text);
  std::string word;
  const auto endWord = [&] {
    if (!word.empty()) words.push_back(std::move(word));
    word.clear();
  };
  for (std::size_t pos = 0; pos < lower.size();) {
    const std::size_t start = pos;
    const char32_t cp = decodeUtf8(lower, pos);
    if (cp == U'#') {
      endWord();
      words.emplace_back("#");
    } else if (isAsciiLetterOrDigit(cp) || (cp >= 0x80 && !isJsWhitespace(cp))) {
      word.append(lower, start, pos - start);
    } else {
      endWord();
    }
  }
  endWord();
  return words;
}

HeaderCells readHeaderCells(const std::vector<std::string>& row) {
  HeaderCells cells;
  cells.reserve(row.size());
  for (const std::string& cell : row) {
    const std::string_view text = jsTrim(cell);
    cells.push_back({std::string(text), headerWords(text)});
  }
  return cells;
}

bool holdsPhrase(const std::vector<std::string>& words, std::string_view phrase) {
  return findPhrase(words, phraseWords(phrase)) != std::string_view::npos;
}

int pickColumn(const HeaderCells& header, const ColumnWords& column, int except) {
  std::vector<std::vector<std::string_view>> phrases;
  phrases.reserve(column.words.size());
  for (std::string_view word : column.words) phrases.push_back(phraseWords(word));
  const auto usable = [&](std::size_t i) { return static_cast<int>(i) != except; };

  // A cell that is exactly one of the words, strongest word first.
  for (const auto& phrase : phrases)
    for (std::size_t i = 0; i < header.size(); ++i)
      if (usable(i) && header[i].words.size() == phrase.size() && findPhrase(header[i].words, phrase) == 0)
        return static_cast<int>(i);

  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (!usable(i)) continue;
    for (const auto& phrase : phrases)
      if (findPhrase(header[i].words, phrase) != std::string_view::npos) {
        candidates.push_back(i);
        break;
      }
  }
  if (candidates.empty()) return -1;

  // Cells that plainly name something else step aside while a candidate is left.
  std::vector<std::size_t> kept;
  for (std::size_t i : candidates)
    if (!namesSomethingElse(header[i], column)) kept.push_back(i);
  if (kept.empty()) kept = std::move(candidates);

  for (const auto& phrase : phrases)
    for (std::size_t i : kept)
      if (findPhrase(header[i].words, phrase) != std::string_view::npos) return static_cast<int>(i);
  return static_cast<int>(kept.front());
}

std::string_view headerText(const HeaderCells& header, int column) noexcept {
  if (column < 0 || static_cast<std::size_t>(column) >= header.size()) return {};
  return header[static_cast<std::size_t>(column)].text;
}

}  // namespace qv
