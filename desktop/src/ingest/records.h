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

// The code set that the qualifier of a procedure composite names: NUBC revenue
// codes (NU), National Drug Codes (N4, and the older N1, N2, N3 and ND), or
// procedure codes (HC, AD and every other qualifier, an empty one included). A
// code is compared only with codes of its own set.
enum class CodeSet : std::uint8_t { Procedure, Revenue, Drug };
CodeSet codeSetOf(std::string_view qualifier) noexcept;

// The components of a procedure composite (SVC01, SVC06, SV101, SV202, SV301)
// after the qualifier and the code: the four modifier places (the third to the
// sixth component), then the procedure's description (the seventh). A later
// component that is a two-character code still counts as a modifier, as files
// that write more than four modifiers put them there. Positions count from 0.
inline constexpr std::size_t kFirstModifierPart = 2;
inline constexpr std::size_t kDescriptionPart = 6;
// Whether part `n` of a procedure composite, with the text `part`, is a modifier.
bool isModifierPart(std::size_t n, std::string_view part) noexcept;

}  // namespace qv
