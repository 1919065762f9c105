#include "remit_records.h"

#include <algorithm>

#include "js_compat.h"

namespace qv {

namespace {

std::string_view elementOf(const TokenizedX12* doc, std::uint32_t segment, std::size_t n) noexcept {
  if (!doc || segment == kNoSegment) return {};
  return elementAt(doc->at(segment), n);
}

std::optional<PersonName> personAt(const TokenizedX12* doc, std::uint32_t segment) {
  if (!doc || segment == kNoSegment) return std::nullopt;
  return personFromNm1(doc->at(segment));
}

// The segment held at `offset` from `first`; a far one is the last segment of
// (first, last] that `matches` accepts.
template <class Matches>
std::uint32_t heldSegment(std::uint32_t first, std::uint32_t last, std::uint16_t offset, Matches&& matches) noexcept {
  if (offset == kNoOffset) return kNoSegment;
  if (offset != kFarOffset) return first + offset;
  std::uint32_t found = kNoSegment;
  for (std::uint32_t i = first + kFarOffset; i <= last; ++i)
    if (matches(i)) found = i;
  return found;
}

}  // namespace

std::uint16_t loopOffset(std::uint32_t first, std::uint32_t segment) noexcept {
  return segment - first < kFarOffset ? static_cast<std::uint16_t>(segment - first) : kFarOffset;
}

ProcedureCode procedureCode(std::string_view composite, std::string_view separator) {
  ProcedureCode code;
  std::size_t part = 0;
  forEachCompositePart(composite, separator, [&](std::string_view text) {
    if (part == 0) code.qualifier = text;
    else if (part == 1) code.procedure = text;
    else if (isModifierPart(part, text)) {
      if (code.modifiers.count < code.modifiers.items.size()) code.modifiers.items[code.modifiers.count++] = text;
    } else if (part == kDescriptionPart) {
      code.description = text;
    }
    ++part;
  });
  return code;
}

ProcedureCode procedureCode(std::string_view composite, const X12Delimiters& delimiters) {
  return procedureCode(composite, compositeSeparator(composite, delimiters).separator);
}

std::uint32_t CasAdjustment::segmentIndex() const noexcept { return doc ? doc->segmentContaining(reasonAt) : 0; }

std::string_view CasAdjustment::group() const noexcept { return elementOf(doc, segmentIndex(), 1); }
std::string_view CasAdjustment::carc() const noexcept { return doc ? jsTrim(doc->elementAfter(reasonAt, 0)) : std::string_view(); }
std::optional<std::string_view> CasAdjustment::quantity() const noexcept {
  const std::string_view q = doc ? jsTrim(doc->elementAfter(reasonAt, 2)) : std::string_view();
  if (q.empty()) return std::nullopt;
  return q;
}

ProcedureCode ServiceLine::code() const {
  if (!doc) return {};
  return procedureCode(elementOf(doc, segmentStart, 1), doc->delimiters);
}

std::string_view ServiceLine::revenueCode() const noexcept { return elementOf(doc, segmentStart, 4); }

std::string_view ServiceLine::units() const noexcept {
  const std::string_view units = elementOf(doc, segmentStart, 5);
  return units.empty() ? std::string_view("1") : units;
}

ProcedureCode ServiceLine::originalCode() const {
  if (!doc) return {};
  return procedureCode(elementOf(doc, segmentStart, 6), doc->delimiters);
}

std::string_view ServiceLine::originalUnits() const noexcept { return elementOf(doc, segmentStart, 7); }
std::uint32_t ServiceLine::referenceSegment(std::uint16_t offset, std::string_view qualifier) const noexcept {
  if (!doc) return kNoSegment;
  // The REF read is the last one of the line before any N1*PR or N1*PE,
  // which ends the line's loop for its references.
  bool open = true;
  return heldSegment(segmentStart, segmentEnd, offset, [&](std::uint32_t i) {
    const SegmentRef s = doc->at(i);
    const std::string_view id = s.id();
    if (id == "N1" && (elementAt(s, 1) == "PR" || elementAt(s, 1) == "PE")) open = false;
    return open && id == "REF" && elementAt(s, 1) == qualifier;
  });
}

std::uint32_t ServiceLine::controlNumberSegment() const noexcept { return referenceSegment(controlNumberOffset, "6R"); }
std::string_view ServiceLine::controlNumber() const noexcept { return elementOf(doc, controlNumberSegment(), 2); }
std::uint32_t ServiceLine::renderingSegment() const noexcept { return referenceSegment(renderingOffset, "HPI"); }
std::string_view ServiceLine::renderingNpi() const noexcept { return elementOf(doc, renderingSegment(), 2); }

std::string_view RemitClaim::pcn() const noexcept { return elementOf(doc, segmentStart, 1); }
std::string_view RemitClaim::status() const noexcept { return elementOf(doc, segmentStart, 2); }
std::string_view RemitClaim::filingIndicator() const noexcept { return elementOf(doc, segmentStart, 6); }
std::string_view RemitClaim::payerClaimControl() const noexcept { return elementOf(doc, segmentStart, 7); }
std::string_view RemitClaim::facilityCode() const noexcept { return elementOf(doc, segmentStart, 8); }
std::string_view RemitClaim::frequency() const noexcept { return elementOf(doc, segmentStart, 9); }
std::string_view RemitClaim::drg() const noexcept { return elementOf(doc, segmentStart, 11); }

PersonName RemitClaim::patient() const { return personAt(doc, patientSegment).value_or(emptyPerson()); }
std::uint32_t RemitClaim::nameSegment(std::uint16_t offset, std::string_view entity) const noexcept {
  if (!doc) return kNoSegment;
  return heldSegment(segmentStart, segmentEnd, offset, [&](std::uint32_t i) {
    const SegmentRef s = doc->at(i);
    return s.id() == "NM1" && elementAt(s, 1) == entity;
  });
}

std::optional<PersonName> RemitClaim::insured() const { return personAt(doc, nameSegment(insuredOffset, "IL")); }
std::optional<PersonName> RemitClaim::correctedPatient() const {
  return personAt(doc, nameSegment(correctedPatientOffset, "74"));
}
std::string_view RemitClaim::renderingNpi() const noexcept {
  return elementOf(doc, nameSegment(renderingOffset, "82"), 9);
}

std::optional<std::string_view> RemitClaim::crossoverPayer() const noexcept {
  const std::uint32_t crossover = nameSegment(crossoverOffset, "TT");
  if (crossover == kNoSegment) return std::nullopt;
  const std::string_view name = elementOf(doc, crossover, 3);
  return name.empty() ? elementOf(doc, crossover, 9) : name;
}

std::string claimId(std::string_view paymentId, std::uint32_t index) {
  std::string id(paymentId);
  id += ":c";
  id += std::to_string(index);
  return id;
}

std::string lineId(std::string_view claimId, std::uint32_t index) {
  std::string id(claimId);
  id += ":l";
  id += std::to_string(index);
  return id;
}

std::size_t RemitFile::footprint() const noexcept {
  std::size_t bytes = tokenized_ ? sizeof(TokenizedX12) + tokenized_->footprint() : 0;
  bytes += payments.capacity() * sizeof(Payment) + issues.capacity() * sizeof(ParseIssue);
  for (const auto& p : payments) {
    bytes += p.plbs.capacity() * sizeof(Plb) + p.issues.capacity() * sizeof(ParseIssue);
    for (const auto& plb : p.plbs) bytes += plb.adjustments.capacity() * sizeof(PlbAdjustment);
  }
  bytes += claims_.capacity() * sizeof(RemitClaim) + lines_.capacity() * sizeof(ServiceLine) +
           adjustments_.capacity() * sizeof(CasAdjustment) + remarks_.capacity() * sizeof(std::string_view);
  return bytes;
}

}  // namespace qv
