// Values that several writers print the same way: the analysis line of a
// service line, joined codes, remark texts, adjustment labels, item labels and
// the identifiers shown through the redactor.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../analysis/analysis_records.h"
#include "../analysis/phi_redactor.h"
#include "../ingest/remit_records.h"

namespace qv {

// The analysis line made from each service line record, found without building
// the lines' ids.
class AnalysisLineIndex {
 public:
  explicit AnalysisLineIndex(const Analysis& analysis);
  // Null when the analysis has no line for it.
  const AnalysisLine* find(const ServiceLine& line) const;

 private:
  std::vector<std::pair<const ServiceLine*, const AnalysisLine*>> lines_;  // sorted by record
};

// Texts joined by one blank (modifiers, remark codes, cited codes).
template <class Texts>
std::string joinBlank(const Texts& texts) {
  std::string out;
  bool first = true;
  for (const auto& text : texts) {
    if (!first) out.push_back(' ');
    out.append(text);
    first = false;
  }
  return out;
}

// The RARC texts of the codes (codes without a text left out), joined by " | ".
std::string rarcDescriptions(std::span<const std::string_view> codes);

// "{group}-{carc}: {title}" when the CARC is known, else "{group}-{carc}".
std::string casLabel(std::string_view group, std::string_view carc);

// The title and the category label of a CARC; empty for an unknown code.
std::string_view carcTitle(std::string_view carc);
std::string_view carcCategoryLabelOf(std::string_view carc);

std::string_view lineClassLabel(LineClass cls);
std::string_view itemTypeLabel(RecoveryItemType type);

// The claim's patient as the redactor shows a name.
std::string patientDisplayName(const RemitClaim& claim, PhiRedactor& redactor);

// An item's PCN as shown: a PLB item's reference in the icn category, every
// other item's PCN in the pcn category; empty when it has none.
std::string itemPcnShown(const RecoveryItem& item, PhiRedactor& redactor);

// An item's reason as shown. A PLB item's reason quotes the PLB reference (its
// `pcn`), "(ref ICN0099)": with masking on that reference is shown by its
// token, as everywhere else, so no export leaks it.
std::string itemReasonShown(const RecoveryItem& item, PhiRedactor& redactor);

// The date printed for a line: its own service date, else its claim's
// statement start.
std::string_view lineServiceDate(const ServiceLine& line, const RemitClaim& claim);

}  // namespace qv
