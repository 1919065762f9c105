#include "row_skips.h"

#include "js_compat.h"

namespace qv {

std::string unreadableAmountReason(std::string_view cell, MoneyFault fault) {
  const std::string quoted = "(\"" + std::string(jsTrim(cell)) + "\")";
  if (fault == MoneyFault::DecimalComma) return "has an amount with a decimal comma " + quoted;
  return "has an amount that cannot be read " + quoted;
}

}  // namespace qv
