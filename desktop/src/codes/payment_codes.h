// Names of the provider-level adjustment reasons (PLB) and of the claim status
// codes (CLP02), read by exact key. Callers choose their own fallback for a code
// without a name.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "named_code.h"

namespace qv {

inline constexpr std::array<NamedCode, 12> plbReasonNames = {{
    {"WO", "Overpayment recovery"},
    {"FB", "Forwarding balance"},
    {"L6", "Interest owed"},
    {"CS", "Adjustment"},
    {"72", "Authorized return"},
    {"J1", "Non-reimbursable"},
    {"WU", "Unspecified recovery"},
    {"50", "Late charge"},
    {"IR", "IRS withholding"},
    {"B2", "Rebate"},
    {"AP", "Acceleration of benefits"},
    {"C5", "Temporary allowance"},
}};

// Claim status names as the single-claim extract shows them.
inline constexpr std::array<NamedCode, 10> claimStatusNames = {{
    {"1", "Processed as Primary"},
    {"2", "Processed as Secondary"},
    {"3", "Processed as Tertiary"},
    {"4", "Denied"},
    {"19", "Processed as Primary, Forwarded to Additional Payer(s)"},
    {"20", "Processed as Secondary, Forwarded to Additional Payer(s)"},
    {"21", "Processed as Tertiary, Forwarded to Additional Payer(s)"},
    {"22", "Reversal of Previous Payment"},
    {"23", "Not Our Claim, Forwarded to Additional Payer(s)"},
    {"25", "Predetermination Pricing Only"},
}};

// Short claim status names for the claims browser's badge.
inline constexpr std::array<NamedCode, 10> claimStatusShortNames = {{
    {"1", "Primary"},
    {"2", "Secondary"},
    {"3", "Tertiary"},
    {"4", "Denied"},
    {"19", "Primary, fwd"},
    {"20", "Secondary, fwd"},
    {"21", "Tertiary, fwd"},
    {"22", "Reversal"},
    {"23", "Not our claim, fwd"},
    {"25", "Predetermination"},
}};

// Exact-key reads: a lower-case "wo" has no PLB name, a CLP02 written "01" no
// status name.
constexpr std::optional<std::string_view> plbReasonName(std::string_view reason) {
  return nameOf(plbReasonNames, reason);
}
constexpr std::optional<std::string_view> claimStatusName(std::string_view status) {
  return nameOf(claimStatusNames, status);
}
constexpr std::optional<std::string_view> claimStatusShortName(std::string_view status) {
  return nameOf(claimStatusShortNames, status);
}

}  // namespace qv
