#include "records.h"

#include "js_compat.h"

namespace qv {

std::string_view severityName(IssueSeverity severity) noexcept {
  return severity == IssueSeverity::Error ? "error" : "warning";
}

PersonName personFromNm1(const SegmentRef& s) {
  return PersonName{std::string(elementAt(s, 3)), std::string(elementAt(s, 4)), std::string(elementAt(s, 5)),
                    std::string(elementAt(s, 8)), std::string(elementAt(s, 9))};
}

CodeSet codeSetOf(std::string_view qualifier) noexcept {
  if (qualifier == "NU") return CodeSet::Revenue;
  if (qualifier == "N4" || qualifier == "N1" || qualifier == "N2" || qualifier == "N3" || qualifier == "ND")
    return CodeSet::Drug;
  return CodeSet::Procedure;
}

bool isModifierPart(std::size_t n, std::string_view part) noexcept {
  if (n < kFirstModifierPart || part.empty()) return false;
  if (n < kDescriptionPart) return true;
  const auto alnum = [](char c) { return isAsciiDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return part.size() == 2 && alnum(part[0]) && alnum(part[1]);
}

}  // namespace qv
