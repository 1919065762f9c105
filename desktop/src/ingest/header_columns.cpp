#include "header_columns.h"

#include <algorithm>

#include "js_compat.h"

namespace qv {

namespace {

// How a character takes part in words.
enum class CharClass : std::uint8_t { Lower, Upper, Digit, Letter, Hash, Sign, Separator };

// Signs beyond ASCII (®, ™, ©, °, currency signs, punctuation, arrows, the
// byte-order mark, the replacement character) separate words; every other
// character beyond ASCII is taken as a letter.
bool isSign(char32_t cp) noexcept {
  return (cp >= 0x80 && cp <= 0xBF) || cp == 0xD7 || cp == 0xF7 || (cp >= 0x2000 && cp <= 0x2BFF) ||
         (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF || cp >= 0xFFF0;
}

CharClass classOf(char32_t cp) noexcept {
  if (cp >= U'a' && cp <= U'z') return CharClass::Lower;
  if (cp >= U'A' && cp <= U'Z') return CharClass::Upper;
  if (cp >= U'0' && cp <= U'9') return CharClass::Digit;
  if (cp == U'#') return CharClass::Hash;
  if (cp < 0x80 || isJsWhitespace(cp)) return CharClass::Separator;
  return isSign(cp) ? CharClass::Sign : CharClass::Letter;
}

bool isLetterClass(CharClass c) noexcept { return c == CharClass::Lower || c == CharClass::Upper || c == CharClass::Letter; }

struct Char {
  std::size_t start, end;  // its bytes
  CharClass kind;
};

std::vector<Char> charsOf(std::string_view text) {
  std::vector<Char> chars;
  chars.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t cp = decodeUtf8(text, pos);
    chars.push_back({start, pos, classOf(cp)});
  }
  return chars;
}

// Whether a word written together with the one before it starts at chars[i]
// (both letters or digits): a lower-case letter before a capital, a capital
// that starts a word after a run of capitals ("CPTCode": C of Code), letters
// beside digits.
bool startsGluedWord(const std::vector<Char>& chars, std::size_t i) noexcept {
  const CharClass before = chars[i - 1].kind, here = chars[i].kind;
  if (before == CharClass::Lower && here == CharClass::Upper) return true;
  if ((before == CharClass::Digit) != (here == CharClass::Digit)) return true;
  return before == CharClass::Upper && here == CharClass::Upper && i + 2 < chars.size() &&
         chars[i + 1].kind == CharClass::Lower && chars[i + 2].kind == CharClass::Lower;
}

bool isWordClass(CharClass c) noexcept { return isLetterClass(c) || c == CharClass::Digit; }

// A cell word stands for a column word when it is that word, or that word with
// a plural "s" ("Deposits", "Notes").
bool sameWord(std::string_view cellWord, std::string_view word) noexcept {
  if (cellWord == word) return true;
  return cellWord.size() == word.size() + 1 && cellWord.back() == 's' && cellWord.starts_with(word);
}

// Where the phrase stands in the words as whole consecutive words, or npos.
template <class Word>
std::size_t findPhrase(const std::vector<std::string>& words, const std::vector<Word>& phrase) {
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
  const std::vector<Char> chars = charsOf(text);
  std::string word;
  const auto endWord = [&] {
    if (!word.empty()) words.push_back(jsToLower(word));
    word.clear();
  };
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const CharClass kind = chars[i].kind;
    if (kind == CharClass::Hash) {
      endWord();
      words.emplace_back("#");
    } else if (isWordClass(kind)) {
      if (!word.empty() && startsGluedWord(chars, i)) endWord();
      word.append(text, chars[i].start, chars[i].end - chars[i].start);
    } else {
      endWord();
    }
  }
  endWord();
  return words;
}

std::string spacedWords(std::string_view text) {
  const std::vector<Char> chars = charsOf(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (chars[i].kind == CharClass::Sign) continue;
    if (i > 0 && isWordClass(chars[i].kind) && isWordClass(chars[i - 1].kind) && startsGluedWord(chars, i))
      out.push_back(' ');
    out.append(text, chars[i].start, chars[i].end - chars[i].start);
  }
  return out;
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
  return findPhrase(words, headerWords(phrase)) != std::string_view::npos;
}

namespace {

// The column's words as header words ("trn02" is the words trn and 02).
std::vector<std::vector<std::string>> phrasesOf(const ColumnWords& column) {
  std::vector<std::vector<std::string>> phrases;
  phrases.reserve(column.words.size());
  for (std::string_view word : column.words) phrases.push_back(headerWords(word));
  return phrases;
}

bool holds(const HeaderCell& cell, const std::vector<std::string>& phrase) {
  return findPhrase(cell.words, phrase) != std::string_view::npos;
}

// How many of the column's words a cell holds, a word counted once with a
// longer phrase of the column that holds it ("Posting Date" holds one: the
// phrase "posting date", its "date" within it; "Procedure Code" two).
std::size_t columnWordsHeld(const HeaderCell& cell, const std::vector<std::vector<std::string>>& phrases) {
  std::vector<const std::vector<std::string>*> held;
  for (const auto& phrase : phrases)
    if (holds(cell, phrase)) held.push_back(&phrase);
  std::size_t count = 0;
  for (const auto* phrase : held) {
    bool within = false;
    for (const auto* other : held)
      within = within || (other != phrase && other->size() > phrase->size() &&
                          findPhrase(*other, *phrase) != std::string_view::npos);
    count += !within;
  }
  return count;
}

// The candidates of a column other than the taken cells, and among them those
// that name nothing else (all of them when every one does).
struct Candidates {
  std::vector<std::size_t> all, kept;
};

Candidates candidatesOf(const HeaderCells& header, const ColumnWords& column,
                        const std::vector<std::vector<std::string>>& phrases, const std::vector<int>& taken) {
  Candidates c;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (std::find(taken.begin(), taken.end(), static_cast<int>(i)) != taken.end()) continue;
    for (const auto& phrase : phrases)
      if (holds(header[i], phrase)) {
        c.all.push_back(i);
        break;
      }
  }
  for (std::size_t i : c.all)
    if (!namesSomethingElse(header[i], column)) c.kept.push_back(i);
  return c;
}

}  // namespace

int pickColumn(const HeaderCells& header, const ColumnWords& column, const std::vector<int>& taken) {
  const auto phrases = phrasesOf(column);
  Candidates candidates = candidatesOf(header, column, phrases, taken);
  const std::vector<std::size_t>& kept = candidates.kept.empty() ? candidates.all : candidates.kept;
  // The strongest word first; between cells of that word, the one that holds
  // more of the column's words ("Procedure Code" beside "Procedure"), then one
  // that is exactly the word, then the leftmost.
  for (const auto& phrase : phrases) {
    int best = -1;
    std::size_t bestWords = 0;
    bool bestExact = false;
    for (std::size_t i : kept) {
      if (!holds(header[i], phrase)) continue;
      const std::size_t words = columnWordsHeld(header[i], phrases);
      const bool exact = header[i].words.size() == phrase.size();
      if (best < 0 || words > bestWords || (words == bestWords && exact && !bestExact)) {
        best = static_cast<int>(i);
        bestWords = words;
        bestExact = exact;
      }
    }
    if (best >= 0) return best;
  }
  return -1;
}

std::vector<int> moreColumns(const HeaderCells& header, const ColumnWords& column, const std::vector<int>& taken) {
  const Candidates candidates = candidatesOf(header, column, phrasesOf(column), taken);
  return {candidates.kept.begin(), candidates.kept.end()};
}

bool holdsAnyPhrase(const std::vector<std::string>& words, std::initializer_list<std::string_view> phrases) {
  for (std::string_view phrase : phrases)
    if (holdsPhrase(words, phrase)) return true;
  return false;
}

std::string_view headerText(const HeaderCells& header, int column) noexcept {
  if (column < 0 || static_cast<std::size_t>(column) >= header.size()) return {};
  return header[static_cast<std::size_t>(column)].text;
}

}  // namespace qv
