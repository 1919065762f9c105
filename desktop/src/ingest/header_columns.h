// Which header cell of a delimited file a column is read from, when the file's
// own layout is not known. One rule for every such file (fee schedules, bank
// statements, and the words of a practice export's cells): cells are compared
// by whole words (words written together, "TransactionAmount" or "Mod1", are
// words), the strongest word wins, an exact cell breaks a tie between cells of
// the same word, and a cell that also names something else steps aside for a
// cell that names the column alone.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// What a header cell may name besides a column: a cell holding one of these
// words (as a whole word) names that kind of thing.
//   id: "id"; number: "number", "num", "nbr", "no", "#"; type: "type";
//   name: "name"; date: "date"; description: "description", "desc".
enum class HeaderKind : std::uint8_t { Id, Number, Type, Name, Date, Description };

// A set of HeaderKind.
class HeaderKinds {
 public:
  constexpr HeaderKinds() = default;
  constexpr HeaderKinds(std::initializer_list<HeaderKind> kinds) {
    for (HeaderKind kind : kinds) bits_ |= bit(kind);
  }
  constexpr bool has(HeaderKind kind) const noexcept { return (bits_ & bit(kind)) != 0; }

 private:
  static constexpr std::uint8_t bit(HeaderKind kind) noexcept { return std::uint8_t(1u << unsigned(kind)); }
  std::uint8_t bits_ = 0;
};

// How a column is recognised in a header.
struct ColumnWords {
  // Its words, strongest first. A word may be several words ("value date"),
  // which a cell must hold one after the other.
  std::vector<std::string_view> words;
  // Words that make a cell step aside while another candidate is left (a
  // "description" cell beside the procedure code, a "billed" amount beside the
  // allowed one).
  std::vector<std::string_view> stepAside = {};
  // The kinds the column itself is: a cell naming one of these does not step
  // aside for it (the payer's column may be a name, the trace's a number).
  HeaderKinds kinds = {};
};

// One header cell: its text as written (trimmed) and its words, lower-cased,
// with blanks and punctuation as separators ("Check or Slip #" gives check, or,
// slip, #; "Credit/Debit" gives credit, debit).
struct HeaderCell {
  std::string text;
  std::vector<std::string> words;
};

using HeaderCells = std::vector<HeaderCell>;

// The words of a text as header cells are compared: lower case, letters and
// digits (and letters beyond ASCII) form words, "#" stands as a word of its
// own, everything else (blanks, punctuation, signs such as ® or ™) separates.
// Words written together are split where a lower-case letter meets an upper-
// case one ("TransactionAmount"), before the last capital of a run of them that
// starts a word ("CPTCode"), and where letters meet digits ("CPT4", "Mod1").
std::vector<std::string> headerWords(std::string_view text);

// The text with a blank where headerWords splits words written together, and
// without signs such as ® or ™; everything else as written ("PayerName®" gives
// "Payer Name", "Mod1" gives "Mod 1").
std::string spacedWords(std::string_view text);

HeaderCells readHeaderCells(const std::vector<std::string>& row);

// True when the words hold `phrase` (one or more words separated by a blank)
// as whole consecutive words; a word of `words` may carry a plural "s".
bool holdsPhrase(const std::vector<std::string>& words, std::string_view phrase);

// The index of the header cell the column is read from, or -1 when no cell
// names it; the cells `taken` (other columns') are never taken, since one
// header cell is never two columns.
//  1. A candidate is a cell holding one of the column's words.
//  2. A candidate that also holds a step-aside word, or names a kind the
//     column is not, steps aside while another candidate is left.
//  3. Among the rest the cell holding the strongest word wins; between cells
//     of the same word, the one holding more of the column's words, then one
//     that is exactly that word, then the leftmost.
int pickColumn(const HeaderCells& header, const ColumnWords& column, const std::vector<int>& taken = {});

// Every further cell of a column a file may repeat ("Mod 1", "Mod 2"), left to
// right: the candidates that name nothing else, other than the cells `taken`.
std::vector<int> moreColumns(const HeaderCells& header, const ColumnWords& column, const std::vector<int>& taken);

// True when the words hold one of the phrases (see holdsPhrase).
bool holdsAnyPhrase(const std::vector<std::string>& words, std::initializer_list<std::string_view> phrases);

// The text of the picked cell as written, or empty for -1.
std::string_view headerText(const HeaderCells& header, int column) noexcept;

}  // namespace qv
