#include "not_data_rows.h"

#include <vector>

#include "code_cells.h"
#include "header_columns.h"
#include "header_search.h"
#include "js_compat.h"

namespace qv {

namespace {

bool holdsWordOf(const std::vector<std::string>& words, std::initializer_list<std::string_view> list) {
  for (const std::string& w : words)
    for (std::string_view word : list)
      if (w == word) return true;
  return false;
}

bool startsWithPhrase(const std::vector<std::string>& words, std::initializer_list<std::string_view> phrase) {
  if (words.size() < phrase.size()) return false;
  std::size_t i = 0;
  for (std::string_view word : phrase)
    if (words[i++] != word) return false;
  return true;
}

}  // namespace

CodeCellKind codeCellKind(std::string_view cell) { return codeCellKind(cell, readCodeCell(cell)); }

CodeCellKind codeCellKind(std::string_view cell, const CodeCell& read) {
  // A code (one that holds a digit) is read at once; only a cell without one is looked at by its words.
  for (const char c : read.code)
    if (isAsciiDigit(c)) return CodeCellKind::Code;
  if (holdsWordOf(headerWords(cell), {"total", "totals", "subtotal", "subtotals"})) return CodeCellKind::Total;
  return read.code.empty() ? CodeCellKind::Code : CodeCellKind::NotACode;
}

std::string loneText(const std::vector<std::string>& row) {
  std::string_view text;
  for (const std::string& cell : row) {
    const std::string_view trimmed = jsTrim(cell);
    if (trimmed.empty()) continue;
    if (!text.empty()) return {};
    text = trimmed;
  }
  if (text.empty() || holdsData({std::string(text)})) return {};
  return std::string(text);
}

bool labelsTotals(std::string_view cell) {
  const std::vector<std::string> words = headerWords(cell);
  if (words.empty()) return false;
  if (holdsWordOf({words.front()}, {"total", "totals", "subtotal", "subtotals"})) return true;
  if (startsWithPhrase(words, {"grand", "total"}) || startsWithPhrase(words, {"sub", "total"})) return true;
  return words.size() >= 2 && words[1] == "balance" &&
         holdsWordOf({words.front()}, {"opening", "closing", "beginning", "ending", "starting", "available", "ledger"});
}

RowType rowTypeOf(std::string_view cell) {
  const std::vector<std::string> words = headerWords(cell);
  if (words.empty()) return RowType::Charge;
  // "W/O", "Write-Off", "WriteOff" and "Bad Debt" first: "off" and "debt" say nothing alone.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string &a = words[i], &b = words[i + 1];
    if ((a == "write" && (b == "off" || b == "offs")) || (a == "w" && b == "o") || (a == "bad" && b == "debt"))
      return RowType::WriteOff;
  }
  static constexpr struct {
    std::string_view word;
    RowType type;
  } kWords[] = {
      {"payment", RowType::Payment},       {"pmt", RowType::Payment},          {"paid", RowType::Payment},
      {"pay", RowType::Payment},           {"copay", RowType::Payment},        {"copayment", RowType::Payment},
      {"coinsurance", RowType::Payment},   {"coins", RowType::Payment},        {"deductible", RowType::Payment},
      {"receipt", RowType::Payment},       {"remittance", RowType::Payment},   {"adjustment", RowType::Adjustment},
      {"adj", RowType::Adjustment},        {"contractual", RowType::Adjustment}, {"disallowed", RowType::Adjustment},
      {"allowance", RowType::Adjustment},  {"discount", RowType::Adjustment},  {"credit", RowType::Credit},
      {"refund", RowType::Refund},         {"writeoff", RowType::WriteOff},    {"wo", RowType::WriteOff},
  };
  // A word and its plural ("Payments", "Adjs").
  const auto is = [](const std::string& w, std::string_view word) {
    return w == word || (w.size() == word.size() + 1 && w.back() == 's' && w.starts_with(word));
  };
  for (const std::string& w : words)
    for (const auto& entry : kWords)
      if (is(w, entry.word)) return entry.type;
  for (const std::string& w : words)
    for (std::string_view word : {"charge", "chg", "service", "svc", "procedure", "proc"})
      if (is(w, word)) return RowType::Charge;
  return RowType::Other;
}

bool namesLedgerEntry(std::string_view cell) {
  const RowType type = rowTypeOf(cell);
  if (type == RowType::Other || jsTrim(cell).empty()) return false;
  if (type != RowType::Charge) return true;
  for (const std::string& w : headerWords(cell))
    if (w == "charge" || w == "charges" || w == "chg" || w == "chgs") return true;
  return false;
}

std::string_view rowTypeText(RowType type) noexcept {
  switch (type) {
    case RowType::Payment: return "a payment";
    case RowType::Adjustment: return "an adjustment";
    case RowType::Credit: return "a credit";
    case RowType::Refund: return "a refund";
    case RowType::WriteOff: return "a write-off";
    case RowType::Charge:
    case RowType::Other: break;
  }
  return {};
}

}  // namespace qv
