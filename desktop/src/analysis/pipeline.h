// The working state of one analysis run, shared by its steps. Each step reads
// what the earlier steps built; nothing here outlives the run except `result`.
#pragma once

#include <cstdint>
#include <deque>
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

namespace qv {

// What the steps read of one adjustment, decoded once per run: the records read
// their texts from the segment on every call.
struct AdjustmentFacts {
  const CasAdjustment* record = nullptr;
  std::string_view group;
  std::string_view carc;
  Cents amount = 0;
  const CarcEntry* entry = nullptr;  // the CARC's row of the code table, if any
  bool pr = false;                   // group PR
  bool denial = false;               // isDenialAdjustment
};

// What the steps read of one analysis line besides the line itself.
struct LineFacts {
  std::string_view filingIndicator;  // the claim's CLP06
  std::string_view payerKey;         // the payer text in upper case, as baseline keys hold it
  std::uint32_t firstAdjustment = 0;  // into AnalysisRun::adjustmentFacts
  std::uint32_t adjustmentCount = 0;
};

// One remittance claim in input order with the submitted claim it was paired with.
struct RemitClaimRef {
  const Payment* payment = nullptr;
  const RemitClaim* claim = nullptr;
  std::string id;                       // "{paymentId}:c{n}"
  std::string_view pcn;                 // CLP01
  std::string_view payerClaimControl;   // CLP07
  const SubmittedClaim* paired = nullptr;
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

  // Every payment, file order then payment order.
  std::vector<const Payment*> payments;
  // Every remittance claim, payment order then claim order, with its pairing.
  std::vector<RemitClaimRef> claims;
  // Every submitted claim, file order then claim order, and whether matching used it.
  std::vector<const SubmittedClaim*> submittedClaims;
  std::vector<char> submittedUsed;
  // Payer claim control number (CLP07, trimmed, upper case) to the last remittance
  // claim that carries it. Keys point into the files' text, or into ownedKeys
  // when the number needed trimming or upper-casing.
  std::unordered_map<std::string_view, const RemitClaim*> byPayerClaimControl;
  std::deque<std::string> ownedKeys;

  BaselineIndex baselines;
  std::string scratchKey;  // reused for key look-ups that would otherwise allocate

  // Submitted claim id to its acknowledgements (built with the never-paid items).
  AckLinks ackLinks;

  Analysis result;
  // One entry per line of result.lines, in the same order.
  std::vector<LineFacts> lineFacts;
  std::vector<AdjustmentFacts> adjustmentFacts;

  std::span<const AdjustmentFacts> adjustmentsOf(std::size_t line) const {
    const LineFacts& f = lineFacts[line];
    return {adjustmentFacts.data() + f.firstAdjustment, f.adjustmentCount};
  }

  // pickDeadlineRule over `rules`, remembering every payer's answer.
  const DeadlineRule& deadlineRule(std::string_view payerName, std::string_view filingIndicator);
  // addDays(base, days), remembering the previous answer (items of one payment
  // share their base date and rule).
  const std::string& deadlineFrom(std::string_view base, std::int64_t days);
  // lookupCarc, remembering every code's answer (a run meets few distinct codes).
  const CarcEntry* carcEntry(std::string_view carc);

 private:
  std::unordered_map<std::string, const CarcEntry*, TextHash, std::equal_to<>> carcEntries_;

  std::unordered_map<std::string, const DeadlineRule*, TextHash, std::equal_to<>> rules_;  // payer "\x1F" filing
  std::string ruleKey_;
  std::string deadlineBase_;
  std::int64_t deadlineDays_ = 0;
  std::string deadline_;
};

// The patient's last and first name (NM1*QC NM103 and NM104) of a remittance claim.
std::pair<std::string_view, std::string_view> patientName(const RemitClaim& claim);

// A payment's payer text: its name, else its id, else "Unknown payer".
std::string paymentPayerText(const Payment& payment);

// The ids the parser's records are known by: "{paymentId}:c{n}" and "{claimId}:l{n}".
std::string remitClaimId(const Payment& payment, const RemitClaim& claim);
std::string serviceLineId(std::string_view claimId, const ServiceLine& line);

// Steps of the pipeline, in their order.
void countDuplicatePayments(AnalysisRun& run);
void matchClaims(AnalysisRun& run);
void buildLines(AnalysisRun& run);
void classifyLines(AnalysisRun& run);
void addProviderLevelItems(AnalysisRun& run);
void addNeverPaidItems(AnalysisRun& run);
void addTimelyFilingProof(AnalysisRun& run);
void orderItems(AnalysisRun& run);
void findSystemicPatterns(AnalysisRun& run);
void findPromptPayCandidates(AnalysisRun& run);
void buildPayerRowsAndSummary(AnalysisRun& run);

}  // namespace qv
