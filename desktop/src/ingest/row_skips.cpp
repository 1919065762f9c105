#include "row_skips.h"

#include <algorithm>

#include "js_compat.h"

namespace qv {

std::string unreadableAmountReason(std::string_view cell, MoneyFault fault) {
  const std::string quoted = "(\"" + std::string(jsTrim(cell)) + "\")";
  if (fault == MoneyFault::DecimalComma) return "has an amount with a decimal comma " + quoted;
  return "has an amount that cannot be read " + quoted;
}

std::string_view leftOutKindName(LeftOutKind kind) noexcept {
  static constexpr std::string_view kNames[kLeftOutKinds] = {"payment", "adjustment", "credit",     "refund",   "writeOff",
                                                             "otherType", "total",    "reportLine", "reversal", "reversed"};
  return kNames[static_cast<std::size_t>(kind)];
}

void LeftOutRows::add(std::size_t row, LeftOutKind kind, std::string_view word) {
  ++count_;
  ++byKind_[static_cast<std::size_t>(kind)];
  if (!word.empty() && otherTypes_.size() < kNamed &&
      std::find(otherTypes_.begin(), otherTypes_.end(), word) == otherTypes_.end())
    otherTypes_.emplace_back(word);
  const auto at = std::lower_bound(rows_.begin(), rows_.end(), row);
  if (at != rows_.end() && *at == row) return;
  rows_.insert(at, row);
  if (rows_.size() > kNamed) rows_.pop_back();
}

RowSkips rowsHoldingLines(std::span<const std::size_t> rowLines, std::span<const std::size_t> lines,
                          std::string_view reason) {
  RowSkips out;
  std::size_t last = 0;
  for (const std::size_t line : lines) {
    const auto after = std::upper_bound(rowLines.begin(), rowLines.end(), line);
    if (after == rowLines.begin()) continue;
    const std::size_t row = *(after - 1);
    if (row == last) continue;
    out.add(row, std::string(reason));
    last = row;
  }
  return out;
}

}  // namespace qv
