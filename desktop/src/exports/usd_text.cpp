/*
 * Three money formats, each adding its own dollar sign: formatCents without a symbol, or
 * centsToDecimal.
 */
#include "usd_text.h"

namespace qv {

std::string formatUsd(Cents cents) { return "$" + formatCents(cents, {.symbol = false}); }

std::string formatUsdOrDash(const std::optional<Cents>& cents) { return cents ? formatUsd(*cents) : "-"; }

std::string letterMoney(const std::optional<Cents>& cents) { return "$" + centsToDecimal(cents.value_or(0)); }

}  // namespace qv
