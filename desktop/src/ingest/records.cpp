#include "records.h"

namespace qv {

std::string_view severityName(IssueSeverity severity) noexcept {
  return severity == IssueSeverity::Error ? "error" : "warning";
}

PersonName personFromNm1(const SegmentRef& s) {
  return PersonName{std::string(elementAt(s, 3)), std::string(elementAt(s, 4)), std::string(elementAt(s, 5)),
                    std::string(elementAt(s, 8)), std::string(elementAt(s, 9))};
}

}  // namespace qv
