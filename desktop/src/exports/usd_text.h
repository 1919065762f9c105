// Money as the printed documents show it.
#pragma once

#include <optional>
#include <string>

#include "../ingest/money.h"

namespace qv {

// "$" and the dollars with en-US grouping and two decimals, the sign after the
// currency sign: $1,234.56, $-12.34. The report's and the extract's amounts.
std::string formatUsd(Cents cents);

// The extract's form of an amount that may be absent: formatUsd, or "-".
std::string formatUsdOrDash(const std::optional<Cents>& cents);

// "$" and the dollars with two decimals and no grouping: $1234.56, $-12.34; an
// absent amount is $0.00. The appeal letter's amounts.
std::string letterMoney(const std::optional<Cents>& cents);

}  // namespace qv
