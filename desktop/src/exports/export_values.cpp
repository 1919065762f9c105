/*
 * Provides the display values shared by the export writers: an index from service line records to
 * their analysis lines, CARC and RARC texts looked up by code, enum labels read from label tables,
 * and names and identifiers passed through the PhiRedactor. The index is built once from an
 * Analysis and answers each lookup by binary search on record addresses. The other functions hold
 * no state of their own beyond what the redactor keeps.
 */
#include "export_values.h"

#include <algorithm>

#include "../codes/carc.h"
#include "../codes/rarc.h"

namespace qv {

// Only analysis lines with a non-null service record are indexed. The vector is sorted by the
// record's address so find can binary-search it.
AnalysisLineIndex::AnalysisLineIndex(const Analysis& analysis) {
  lines_.reserve(analysis.lines.size());
  for (const AnalysisLine& line : analysis.lines)
    if (line.service) lines_.emplace_back(line.service, &line);
  std::sort(lines_.begin(), lines_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Matching is by address, so the argument must be the very ServiceLine object the analysis points
// at; an equal copy elsewhere yields null.
const AnalysisLine* AnalysisLineIndex::find(const ServiceLine& line) const {
  const auto it = std::lower_bound(lines_.begin(), lines_.end(), &line,
                                   [](const auto& entry, const ServiceLine* key) { return entry.first < key; });
  return it != lines_.end() && it->first == &line ? it->second : nullptr;
}

std::string rarcDescriptions(std::span<const std::string_view> codes) {
  std::string out;
  bool first = true;
  for (const std::string_view code : codes) {
    const RarcEntry* entry = lookupRarc(code);
    if (!entry) continue;
    // The separator goes before each text after the first one written, so unknown codes leave no
    // empty slot: known A, unknown B and known C give "textA | textC".
    if (!first) out += " | ";
    out.append(entry->text);
    first = false;
  }
  return out;
}

std::string casLabel(std::string_view group, std::string_view carc) {
  std::string label;
  label.append(group).push_back('-');
  label.append(carc);
  // A known code such as "45" in group "CO" gives "CO-45: " followed by its title; an unknown code
  // stops at "CO-45".
  if (const CarcEntry* entry = lookupCarc(carc)) label.append(": ").append(entry->title);
  return label;
}

std::string_view carcTitle(std::string_view carc) {
  const CarcEntry* entry = lookupCarc(carc);
  return entry ? entry->title : std::string_view();
}

std::string_view carcCategoryLabelOf(std::string_view carc) {
  const CarcEntry* entry = lookupCarc(carc);
  return entry ? carcCategoryLabel(entry->category) : std::string_view();
}

// The label table is indexed by the enum's value with no bounds check, so it must hold one entry
// per enumerator in enum order.
std::string_view lineClassLabel(LineClass cls) { return lineClassLabels[static_cast<std::size_t>(cls)].label; }

std::string_view itemTypeLabel(RecoveryItemType type) { return itemTypeLabels[static_cast<std::size_t>(type)].label; }

std::string patientDisplayName(const RemitClaim& claim, PhiRedactor& redactor) {
  const PersonName patient = claim.patient();
  return redactor.displayName(patient.last, patient.first);
}

std::string itemPcnShown(const RecoveryItem& item, PhiRedactor& redactor) {
  const auto category = item.type == RecoveryItemType::Plb ? RedactionCategory::Icn : RedactionCategory::Pcn;
  return redactor.token(category, item.pcn);
}

std::string itemReasonShown(const RecoveryItem& item, PhiRedactor& redactor) {
  std::string reason(item.reason);
  // The reason is returned unchanged when masking is off, for non-PLB items, or when there is no
  // reference to look for.
  if (!redactor.enabled() || item.type != RecoveryItemType::Plb || item.pcn.empty()) return reason;
  const std::string plain = "(ref " + std::string(item.pcn) + ")";
  const std::string masked = "(ref " + redactor.token(RedactionCategory::Icn, item.pcn) + ")";
  // The search resumes after the inserted token, so text inside the token is never matched again.
  // For example, "x (ref R1) y (ref R1)" has both occurrences replaced.
  for (std::size_t at = reason.find(plain); at != std::string::npos; at = reason.find(plain, at + masked.size()))
    reason.replace(at, plain.size(), masked);
  return reason;
}

std::string_view lineServiceDate(const ServiceLine& line, const RemitClaim& claim) {
  return line.serviceDate.empty() ? claim.statementFrom.text() : line.serviceDate.text();
}

}  // namespace qv
