#include "row_skips.h"

#include <algorithm>

#include "js_compat.h"

namespace qv {

std::string unreadableAmountReason(std::string_view cell, MoneyFault fault) {
  const std::string quoted = "(\"" + std::string(jsTrim(cell)) + "\")";
  if (fault == MoneyFault::DecimalComma) return "has an amount with a decimal comma " + quoted;
  return "has an amount that cannot be read " + quoted;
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
