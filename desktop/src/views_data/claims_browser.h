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
  std::optional<std::string> renderingNpi;  // through the redactor; only when the line names one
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

// The positions of one claim's analysis lines, in line order.
class ClaimLines {
 public:
  class iterator {
   public:
    using value_type = std::uint32_t;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const std::uint32_t* indexes, std::uint32_t at) : indexes_(indexes), at_(at) {}
    std::uint32_t operator*() const noexcept { return indexes_ ? indexes_[at_] : at_; }
    iterator& operator++() noexcept {
      ++at_;
      return *this;
    }
    iterator operator++(int) noexcept { return iterator(indexes_, at_++); }
    bool operator==(const iterator& other) const noexcept { return at_ == other.at_; }

   private:
    const std::uint32_t* indexes_ = nullptr;
    std::uint32_t at_ = 0;
  };

  // The lines from..to of `indexes`, or the lines from..to themselves when null.
  ClaimLines(const std::uint32_t* indexes, std::uint32_t from, std::uint32_t to) : indexes_(indexes), from_(from), to_(to) {}
  iterator begin() const noexcept { return iterator(indexes_, from_); }
  iterator end() const noexcept { return iterator(indexes_, to_); }
  std::size_t size() const noexcept { return to_ - from_; }
  bool empty() const noexcept { return from_ == to_; }

 private:
  const std::uint32_t* indexes_;
  std::uint32_t from_;
  std::uint32_t to_;
};

// What the claims queries keep about one analysis between calls: each claim's
// analysis lines and outcome classes, and the texts searched (made again when
// the redactor is rebuilt).
// One bit for each line class.
using ClassMask = std::uint16_t;
static_assert(kLineClassCount <= 16, "a ClassMask holds a bit for each line class");

class ClaimIndex {
 public:
  void sync(std::uint32_t handle, const Analysis& analysis);

  ClaimsPage page(const ClaimFilter& filter, std::size_t offset, std::size_t count, PhiRedactor& redactor,
                  std::uint64_t redactorGeneration);

  // The first claim with the id, in file, payment and claim order; null when none has it.
  const AnalysisClaim* find(std::string_view id) const;
  // The analysis lines of a claim, in line order.
  ClaimLines lines(const AnalysisClaim& claim) const;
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
  // Per claim, where its lines start in lineIndexes_; one more at the end.
  std::vector<std::uint32_t> lineStarts_;
  // The lines in claim order; empty when the analysis holds them in that order
  // already (as it does), so that lineStarts_ points at the lines themselves.
  std::vector<std::uint32_t> lineIndexes_;
  std::vector<ClassMask> classMask_;  // per claim, bit c for LineClass c
  SharedTailTexts search_;
  std::optional<std::uint64_t> searchGeneration_;
};

// The claim with the id among the analysed files (`files`, the analysis's own
// remittance files), with everything the claim detail shows; none when no
// analysed claim has that id.
std::optional<ClaimDetail> claimDetail(const ClaimIndex& index, const Analysis& analysis,
                                       const std::vector<const RemitFile*>& files, std::string_view id,
                                       PhiRedactor& redactor);

}  // namespace qv
