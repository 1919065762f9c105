// The working state of one analysis run, shared by its steps. Each step reads
// what the earlier steps built; nothing here outlives the run except `result`.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../codes/carc.h"
#include "../ingest/remit_records.h"
#include "../ingest/submission_records.h"
#include "ack_link.h"
#include "analysis_records.h"
#include "baselines.h"
#include "deadlines.h"
#include "helpers.h"
#include "pricing.h"
#include "text_table.h"

namespace qv {

// One adjustment group and reason code met in a run, with what the steps read
// of it: decoded once per distinct pair, as a run meets few of them.
struct AdjustmentCode {
  std::string_view group;
  std::string_view carc;
  std::string_view code;             // "{group}-{carc}", as items cite it
  const CarcEntry* entry = nullptr;  // the CARC's row of the code table, if any
  bool pr = false;                   // group PR
  bool deniesWhenPositive = false;   // isDenialAdjustment holds for a positive amount
  // CARC 23: what a prior payer paid and adjusted. It explains why this payer
  // paid less, not what it allowed, so it never lowers the allowed amount.
  bool priorPayer = false;
};

// What the steps read of one adjustment of a line: its decoded code and the
// record itself.
struct AdjustmentFacts {
  const AdjustmentCode* code = nullptr;
  const CasAdjustment* source = nullptr;

  Cents amount() const noexcept { return source->amount; }
  bool denial() const noexcept { return code->deniesWhenPositive && amount() > 0; }  // isDenialAdjustment
  std::string_view group() const noexcept { return code->group; }
  std::string_view carc() const noexcept { return code->carc; }
  const CarcEntry* entry() const noexcept { return code->entry; }
  bool pr() const noexcept { return code->pr; }
};

// A line's adjustments read with their decoded codes: the run keeps only the
// code of each adjustment of the input (one pointer), in the order of the
// line's adjustments, and pairs it with the record when read.
class LineAdjustmentFacts {
 public:
  LineAdjustmentFacts(const AdjustmentCode* const* codes, AdjustmentList records) noexcept
      : codes_(codes), records_(records) {}

  std::size_t size() const noexcept { return records_.size(); }
  AdjustmentFacts operator[](std::size_t i) const noexcept { return {codes_[i], &records_[i]}; }

  using iterator = PositionIterator<LineAdjustmentFacts>;
  iterator begin() const noexcept { return {this, 0}; }
  iterator end() const noexcept { return {this, size()}; }

 private:
  const AdjustmentCode* const* codes_;
  AdjustmentList records_;
};

struct AnalysisRun {
  AnalysisRun(const std::vector<const RemitFile*>& remitFiles, const std::vector<const SubmissionFile*>& submissionFiles,
              const AnalysisOptions& options);

  // Inputs and filled options.
  const std::vector<const RemitFile*>& remits;
  const std::vector<const SubmissionFile*>& submissions;
  const AnalysisOptions& options;
  std::string today;
  const DeadlineRules& rules;
  Pricer pricer;

  Analysis result;

  // Every payment, file order then payment order.
  std::vector<const Payment*> payments;
  // Every remittance claim, payment order then claim order, with its pairing.
  std::vector<AnalysisClaim>& claims = result.claims;
  // Per claim, hashes of its numbers as a reversal names a claim: the payer
  // claim control number (CLP07) and the claim number (CLP01), trimmed and in
  // upper case; 0 for none. Made while each claim's segment is at hand, so
  // that looking for the claims a reversal takes back reads no claim again.
  struct NumberHashes {
    std::uint32_t icn = 0;
    std::uint32_t pcn = 0;
  };
  std::vector<NumberHashes> claimNumbers;
  // For every claim reference of a takeback (trimmed, upper case), the
  // statement-from date of the last remittance claim whose payer claim control
  // number (CLP07) it is; absent while no claim has it.
  std::unordered_map<std::string, std::optional<std::string_view>, TextHash, std::equal_to<>> takebackClaimDates;
  // Every submitted claim, file order then claim order, and whether matching used it.
  std::vector<const SubmittedClaim*> submittedClaims;
  std::vector<char> submittedUsed;
  // The position of each submission file's first claim in submittedClaims.
  std::vector<std::uint32_t> submittedFileStart;
  // The submission file (its position) a submitted claim comes from.
  std::uint32_t submittedFileOf(std::uint32_t claim) const;

  // Which claim each submitted claim is (identifySubmittedClaims): copies of one
  // claim in several files, a claim sent again, its replacement and its void
  // share one identity. Each identity's claims are chained in submission order.
  static constexpr std::uint32_t kNoClaim = 0xFFFFFFFFu;
  std::vector<std::uint32_t> submittedIdentity;  // per submitted claim
  std::vector<std::uint32_t> identityFirst;      // per identity: its first claim
  std::vector<std::uint32_t> identityNext;       // per submitted claim: the next of its identity, or kNoClaim
  BaselineIndex baselines;
  // Reused for key look-ups and texts in the making that would otherwise allocate.
  std::string scratchKey;
  std::string scratchText;
  std::vector<std::string_view> scratchTexts;

  // Submitted claim id to its acknowledgements (built with the never-paid items).
  AckLinks ackLinks;

  // The remittance claims a later payment reversed, by claim id, each with
  // what the payer did (a sentence among the result's texts).
  std::unordered_map<std::string_view, std::string_view> reversedClaims;
  bool reversed(const AnalysisClaim& claim) const {
    return !reversedClaims.empty() && reversedClaims.contains(claim.id);
  }

  // The decoded code of every adjustment of the lines, line after line, and
  // where each line's codes start (one entry per line of result.lines).
  std::vector<const AdjustmentCode*> adjustmentCodes;
  std::vector<std::uint32_t> lineCodesStart;

  LineAdjustmentFacts adjustmentsOf(std::size_t line) const {
    return {adjustmentCodes.data() + lineCodesStart[line], result.lines[line].adjustments()};
  }

  // pickDeadlineRule over `rules`, remembering every payer's answer.
  const DeadlineRule& deadlineRule(std::string_view payerName, std::string_view filingIndicator);
  // addDays(base, days) among the result's texts, remembering the previous
  // answer (items of one payment share their base date and rule).
  std::string_view deadlineFrom(std::string_view base, std::int64_t days);
  // The run's entry for an adjustment group and reason code, made on first use.
  const AdjustmentCode& adjustmentCode(std::string_view group, std::string_view carc);
  // The parts of a procedure composite (SVC01 or SVC06) of a file, split once per
  // distinct text (a run meets few distinct procedure codes) and kept with the
  // result. An empty composite has empty parts.
  const ProcedureParts* procedureParts(std::string_view composite, const TokenizedX12* doc);
  // A text many items share (rule labels, price labels) among the result's
  // texts, copied once: what it was read from need not outlive the result.
  std::string_view sharedText(std::string_view text);
  // sharedText's copy by the address of the run's entry for it, which stays in
  // place while the run lives (a pointer is smaller than the view).
  const std::string_view* sharedTextEntry(std::string_view text);
  // A list of texts many items share (the codes they cite) among the result's
  // lists, copied once per distinct list; the texts it names are not copied.
  std::span<const std::string_view> sharedList(std::span<const std::string_view> list);

 private:
  std::unordered_map<std::string, const AdjustmentCode*, TextHash, std::equal_to<>> codes_;  // group "\x1F" carc
  std::deque<AdjustmentCode> codeTable_;
  std::string codeKey_;
  std::unordered_map<std::string_view, std::string_view> sharedTexts_;
  std::unordered_map<std::string, std::span<const std::string_view>, TextHash, std::equal_to<>> sharedLists_;
  std::string listKey_;
  TextTable<const ProcedureParts*> procedures_;  // keys point into the files' text
  const TokenizedX12* procedureDoc_ = nullptr;

  std::unordered_map<std::string, const DeadlineRule*, TextHash, std::equal_to<>> rules_;  // payer "\x1F" filing
  std::string ruleKey_;
  std::string deadlineBase_;
  std::int64_t deadlineDays_ = 0;
  std::string_view deadline_;
};

// The patient's last and first name (NM1*QC NM103 and NM104) of a remittance claim.
std::pair<std::string_view, std::string_view> patientName(const RemitClaim& claim);

// A payment's payer text: its name, else its id, else "Unknown payer".
std::string_view paymentPayerText(const Payment& payment);

// The hash of a claim number (already trimmed and in upper case) as
// AnalysisRun::claimNumbers holds it; 0 for an empty number.
std::uint32_t claimNumberHash(std::string_view number) noexcept;

// A claim reference of a PLB adjustment as the remittance claims' payer claim
// control numbers are compared: trimmed, in upper case.
std::string takebackReferenceKey(std::string_view reference);
// The references of the takebacks among the payments, each without a date yet.
void collectTakebackReferences(AnalysisRun& run);

// At most how many items the steps after the line classification add: one per
// takeback adjustment and one per submitted claim that matching left unused.
std::size_t laterItemsBound(const AnalysisRun& run);

// Steps of the pipeline, in their order.
void identifySubmittedClaims(AnalysisRun& run);
void countDuplicatePayments(AnalysisRun& run);
void matchClaims(AnalysisRun& run);
void buildLines(AnalysisRun& run);
void classifyLines(AnalysisRun& run);
void applyReversals(AnalysisRun& run);
void addProviderLevelItems(AnalysisRun& run);
void addNeverPaidItems(AnalysisRun& run);
void addTimelyFilingProof(AnalysisRun& run);
void orderItems(AnalysisRun& run);
void findSystemicPatterns(AnalysisRun& run);
void findPromptPayCandidates(AnalysisRun& run);
void buildPayerRowsAndSummary(AnalysisRun& run);

}  // namespace qv
