// What the recovery queue tells the reviewer about one item: the next step to
// take, and what each of its codes means.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "../analysis/analysis_records.h"

namespace qv {

// One sentence naming what to do next with the item: by its type (with its
// deadline and acknowledgement for never-paid claims), else from the advice of
// the first cited CARC the code table knows.
std::string_view nextStepAdvice(const RecoveryItem& item);

// One code of an item explained: the CARC's title (else the RARC's text), whether
// its group is patient responsibility, and the label of the CARC's CAQH CORE
// scenario when it has one.
struct CodeExplanation {
  std::string_view code;
  std::string_view text;
  bool patientResponsibility = false;
  std::optional<std::string_view> scenario;
};

// The item's codes that the CARC or RARC table explains, in their order.
std::vector<CodeExplanation> explainCodes(std::span<const std::string_view> codes);

}  // namespace qv
