// Record types shared by every parser of the ingestion subsystem.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "x12_tokenizer.h"

namespace qv {

enum class IssueSeverity { Error, Warning };

std::string_view severityName(IssueSeverity severity) noexcept;  // "error" / "warning"

// A non-fatal finding of a parser.
struct ParseIssue {
  IssueSeverity severity = IssueSeverity::Warning;
  std::string code;     // upper case with underscores, such as CLAIM_UNBALANCED
  std::string message;  // one sentence for the user
  std::optional<std::uint32_t> segmentIndex;
  std::optional<std::string> hint;
};

using IssueList = std::vector<ParseIssue>;

// The name fields and identifier of an NM1 segment.
struct PersonName {
  std::string last;         // NM103
  std::string first;        // NM104
  std::string middle;       // NM105
  std::string idQualifier;  // NM108
  std::string id;           // NM109

  bool operator==(const PersonName&) const = default;
};

PersonName personFromNm1(const SegmentRef& segment);
inline PersonName emptyPerson() { return {}; }

}  // namespace qv
