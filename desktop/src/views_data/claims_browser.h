// The claims browser's queries over a kept analysis: every remittance claim in
// file, payment and claim order with the outcome classes of its analysed lines,
// filtered by outcome and search text and answered a page at a time; and one
// claim in full for the claim detail, with its raw segments.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../analysis/analysis_records.h"
#include "../analysis/text_table.h"
#include "../analysis/phi_redactor.h"
#include "search_text.h"

namespace qv {

struct ClaimFilter {
  std::optional<LineClass> outcome;  // none: every outcome
  std::string search;                // matched lower-cased; empty: every claim
};

struct ClaimRow {
  const AnalysisClaim* claim = nullptr;
  std::string pcn;      // through the redactor
  std::string patient;  // the patient's display name through the redactor
  std::vector<LineClass> classes;
};

struct ClaimsPage {
  std::size_t total = 0;  // claims passing the filter
  std::vector<ClaimRow> rows;
};

// One adjustment with the title of its CARC and the name of its CAS group (none
// when the tables lack them).
struct AdjustmentView {
  const CasAdjustment* adjustment = nullptr;
  std::optional<std::string_view> carcTitle;
  std::optional<std::string_view> groupName;
};

// One remark code with its RARC text (none when the table lacks it).
struct RemarkView {
  std::string_view code;
  std::optional<std::string_view> text;
};

struct ClaimDetailLine {
  const ServiceLine* line = nullptr;
  ProcedureCode code;
  ProcedureCode original;
  std::string_view serviceDate;  // the line's, else the claim's statement-from date
  std::vector<AdjustmentView> adjustments;
  std::vector<RemarkView> remarks;
  const AnalysisLine* analysed = nullptr;  // the line's analysis line, when there is one
};

struct ClaimDetail {
  const RemitFile* file = nullptr;
  const Payment* payment = nullptr;
  const RemitClaim* claim = nullptr;
  std::string id;
  // Through the redactor.
  std::string pcn;
  std::string patient;
  std::string memberId;
  std::string icn;
  std::optional<std::string> renderingNpi;  // only when the claim names one
  std::optional<std::string_view> crossoverPayer;
  std::vector<AdjustmentView> adjustments;  // claim level
  std::vector<RemarkView> remarks;          // claim level (MIA/MOA)
  std::vector<ClaimDetailLine> lines;
  std::vector<SegmentView> segments;  // the claim's segments through the redactor
};

// What the claims queries keep about one analysis between calls: each claim's
// analysis lines and outcome classes, the claims by id, and the texts searched
// (made again when the redactor is rebuilt).
class ClaimIndex {
 public:
  void sync(std::uint32_t handle, const Analysis& analysis);

  ClaimsPage page(const ClaimFilter& filter, std::size_t offset, std::size_t count, PhiRedactor& redactor,
                  std::uint64_t redactorGeneration);

  // The first claim with the id, in file, payment and claim order; null when none has it.
  const AnalysisClaim* find(std::string_view id) const;
  // The analysis lines of a claim, in line order.
  std::span<const std::uint32_t> lines(const AnalysisClaim& claim) const;
  // The distinct classes of the claim's lines, in the order of their first line.
  std::vector<LineClass> classes(const AnalysisClaim& claim) const;

 private:
  std::size_t indexOf(const AnalysisClaim& claim) const noexcept {
    return static_cast<std::size_t>(&claim - analysis_->claims.data());
  }
  void build(const Analysis& analysis);
  void buildSearch(PhiRedactor& redactor);

  std::uint32_t handle_ = 0;
  const Analysis* analysis_ = nullptr;
  std::vector<std::uint32_t> lineStarts_;  // per claim, into lineIndexes_; one more at the end
  std::vector<std::uint32_t> lineIndexes_;
  std::vector<std::uint8_t> classMask_;  // per claim, bit c for LineClass c
  TextTable<std::uint32_t> byId_;
  SearchTexts search_;
  std::optional<std::uint64_t> searchGeneration_;
};

// The claim with the id among the analysed files (`files`, the analysis's own
// remittance files), with everything the claim detail shows; none when no
// analysed claim has that id.
std::optional<ClaimDetail> claimDetail(const ClaimIndex& index, const Analysis& analysis,
                                       const std::vector<const RemitFile*>& files, std::string_view id,
                                       PhiRedactor& redactor);

}  // namespace qv
