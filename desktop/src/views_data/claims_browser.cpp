#include "claims_browser.h"

#include <algorithm>

#include "../codes/carc.h"
#include "../codes/rarc.h"
#include "../exports/export_values.h"
#include "../ingest/js_compat.h"

namespace qv {

namespace {

ClassMask bit(LineClass c) noexcept { return static_cast<ClassMask>(1u << static_cast<unsigned>(c)); }

AdjustmentView adjustmentView(const CasAdjustment& a) {
  AdjustmentView v{&a, std::nullopt, casGroupLabel(a.group())};
  if (const CarcEntry* carc = lookupCarc(a.carc())) v.carcTitle = carc->title;
  return v;
}

template <class Adjustments>
std::vector<AdjustmentView> adjustmentViews(const Adjustments& adjustments) {
  std::vector<AdjustmentView> out;
  out.reserve(adjustments.size());
  for (const CasAdjustment& a : adjustments) out.push_back(adjustmentView(a));
  return out;
}

std::vector<RemarkView> remarkViews(std::span<const std::string_view> remarks) {
  std::vector<RemarkView> out;
  out.reserve(remarks.size());
  for (const std::string_view code : remarks) {
    RemarkView v{code, std::nullopt};
    if (const RarcEntry* rarc = lookupRarc(code)) v.text = rarc->text;
    out.push_back(v);
  }
  return out;
}

// The analysed file that holds the payment.
const RemitFile* fileOf(const std::vector<const RemitFile*>& files, const Payment* payment) {
  for (const RemitFile* file : files)
    if (!file->payments.empty() && payment >= file->payments.data() &&
        payment < file->payments.data() + file->payments.size())
      return file;
  return nullptr;
}

}  // namespace

void ClaimIndex::sync(std::uint32_t handle, const Analysis& analysis) {
  if (handle != handle_ || &analysis != analysis_) build(analysis);
  handle_ = handle;
}

void ClaimIndex::build(const Analysis& analysis) {
  analysis_ = &analysis;
  const std::size_t n = analysis.claims.size();
  // Each claim's lines, as one list in claim order with where each claim starts.
  lineStarts_.assign(n + 1, 0);
  classMask_.assign(n, 0);
  for (const AnalysisLine& line : analysis.lines) {
    const std::size_t c = indexOf(*line.claim);
    ++lineStarts_[c + 1];
    classMask_[c] |= bit(line.cls);
  }
  for (std::size_t c = 0; c < n; ++c) lineStarts_[c + 1] += lineStarts_[c];
  lineIndexes_.clear();
  bool inClaimOrder = true;
  for (std::size_t l = 1; l < analysis.lines.size() && inClaimOrder; ++l)
    inClaimOrder = analysis.lines[l - 1].claim <= analysis.lines[l].claim;
  if (!inClaimOrder) {
    lineIndexes_.assign(analysis.lines.size(), 0);
    std::vector<std::uint32_t> next(lineStarts_.begin(), lineStarts_.end() - 1);
    for (std::uint32_t l = 0; l < analysis.lines.size(); ++l)
      lineIndexes_[next[indexOf(*analysis.lines[l].claim)]++] = l;
  }
  lineIndexes_.shrink_to_fit();

  search_.clear();
  searchGeneration_.reset();
}

// A look-up for the one claim the page opens: a pass over the ids takes well
// under a millisecond, where a table of them would hold megabytes for a large
// analysis.
const AnalysisClaim* ClaimIndex::find(std::string_view id) const {
  for (const AnalysisClaim& claim : analysis_->claims)
    if (claim.id == id) return &claim;
  return nullptr;
}

ClaimLines ClaimIndex::lines(const AnalysisClaim& claim) const {
  const std::size_t c = indexOf(claim);
  return ClaimLines(lineIndexes_.empty() ? nullptr : lineIndexes_.data(), lineStarts_[c], lineStarts_[c + 1]);
}

std::vector<LineClass> ClaimIndex::classes(const AnalysisClaim& claim) const {
  std::vector<LineClass> out;
  ClassMask seen = 0;
  for (const std::uint32_t l : lines(claim)) {
    const LineClass c = analysis_->lines[l].cls;
    if (seen & bit(c)) continue;
    seen |= bit(c);
    out.push_back(c);
  }
  return out;
}

void ClaimIndex::buildSearch(PhiRedactor& redactor) {
  // Each row is the claim's PCN and patient as shown, its payer and its lines'
  // procedures; claims share the last two far more often than not, so they are
  // kept once for all the claims that show them.
  search_.clear();
  search_.reserve(analysis_->claims.size(), analysis_->claims.size() * 32);
  std::vector<std::string_view> procedures;
  for (const AnalysisClaim& claim : analysis_->claims) {
    const RemitClaim& remit = *claim.remit;
    const SegmentRef patient = remit.patientSegment == kNoSegment ? SegmentRef() : remit.doc->at(remit.patientSegment);
    search_.beginRow();
    search_.addHead(redactor.token(RedactionCategory::Pcn, claim.pcn));
    search_.addHead(redactor.displayName(elementAt(patient, 3), elementAt(patient, 4)));
    search_.addTail(claim.payment->payer.name);
    // The service lines' procedures, as their analysis lines hold them (a claim
    // without lines has only its pseudo-line, which names no procedure).
    procedures.clear();
    if (!remit.serviceLines.empty())
      for (const std::uint32_t l : lines(claim)) procedures.push_back(analysis_->lines[l].procedure());
    search_.addTailJoined(procedures);
    search_.endRow();
  }
  search_.shrinkToFit();
}

ClaimsPage ClaimIndex::page(const ClaimFilter& f, std::size_t offset, std::size_t count, PhiRedactor& redactor,
                            std::uint64_t redactorGeneration) {
  const std::string needle = jsToLower(f.search);
  if (!needle.empty() && searchGeneration_ != redactorGeneration) {
    buildSearch(redactor);
    searchGeneration_ = redactorGeneration;
  }
  std::optional<SharedTailTexts::Search> search;
  if (!needle.empty()) search.emplace(search_, needle);
  const ClassMask wanted = f.outcome ? bit(*f.outcome) : static_cast<ClassMask>(~ClassMask{0});
  ClaimsPage out;
  const std::size_t n = analysis_->claims.size();
  for (std::size_t c = 0; c < n; ++c) {
    if (f.outcome && !(classMask_[c] & wanted)) continue;
    if (search && !search->contains(c)) continue;
    const std::size_t at = out.total++;
    if (at < offset || at - offset >= count) continue;
    const AnalysisClaim& claim = analysis_->claims[c];
    out.rows.push_back({&claim, redactor.token(RedactionCategory::Pcn, claim.pcn),
                        patientDisplayName(*claim.remit, redactor), classes(claim)});
  }
  return out;
}

std::optional<ClaimDetail> claimDetail(const ClaimIndex& index, const Analysis& analysis,
                                       const std::vector<const RemitFile*>& files, std::string_view id,
                                       PhiRedactor& redactor) {
  const AnalysisClaim* found = index.find(id);
  if (!found) return std::nullopt;
  const RemitFile* file = fileOf(files, found->payment);
  if (!file) return std::nullopt;
  const RemitClaim& claim = *found->remit;

  ClaimDetail d;
  d.file = file;
  d.payment = found->payment;
  d.claim = &claim;
  d.id = std::string(found->id);
  const PersonName patient = claim.patient();
  d.pcn = redactor.token(RedactionCategory::Pcn, claim.pcn());
  d.patient = patientDisplayName(claim, redactor);
  d.memberId = redactor.token(RedactionCategory::Member, patient.id);
  d.icn = redactor.token(RedactionCategory::Icn, claim.payerClaimControl());
  if (!claim.renderingNpi().empty()) d.renderingNpi = redactor.token(RedactionCategory::Clinician, claim.renderingNpi());
  d.crossoverPayer = claim.crossoverPayer();
  d.adjustments = adjustmentViews(claim.adjustments);
  d.remarks = remarkViews(claim.remarks);

  // Each service line with its analysis line (a pseudo-line has no service line).
  const ClaimLines analysed = index.lines(*found);
  for (const ServiceLine& line : claim.serviceLines) {
    ClaimDetailLine l;
    l.line = &line;
    l.code = line.code();
    l.original = line.originalCode();
    l.serviceDate = lineServiceDate(line, claim);
    if (!line.renderingNpi().empty()) l.renderingNpi = redactor.token(RedactionCategory::Clinician, line.renderingNpi());
    l.adjustments = adjustmentViews(line.adjustments);
    l.remarks = remarkViews(line.remarks);
    for (const std::uint32_t a : analysed)
      if (analysis.lines[a].service == &line) {
        l.analysed = &analysis.lines[a];
        break;
      }
    d.lines.push_back(std::move(l));
  }
  d.segments = segmentViews(*file, redactor, claim.segmentStart, claim.segmentEnd);
  return d;
}

}  // namespace qv
