// A code and its display name, for the small fixed tables that are read by exact
// key (CAS groups, PLB reasons, claim statuses).
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace qv {

struct NamedCode {
  std::string_view code;
  std::string_view name;
};

// The name of `code` in `table`, matched exactly (no case folding, no trimming).
constexpr std::optional<std::string_view> nameOf(std::span<const NamedCode> table, std::string_view code) {
  for (const auto& row : table) {
    if (row.code == code) return row.name;
  }
  return std::nullopt;
}

}  // namespace qv
