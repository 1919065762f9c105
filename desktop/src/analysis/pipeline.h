// The working state of one analysis run, shared by its steps. Each step reads
// what the earlier steps built; nothing here outlives the run except `result`.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "../ingest/remit_records.h"
#include "../ingest/submission_records.h"
#include "ack_link.h"
#include "analysis_records.h"
#include "baselines.h"
#include "deadlines.h"
#include "pricing.h"

namespace qv {

// One remittance claim in input order with the submitted claim it was paired with.
struct RemitClaimRef {
  const Payment* payment = nullptr;
  const RemitClaim* claim = nullptr;
  std::string id;  // "{paymentId}:c{n}"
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
  // claim that carries it.
  std::unordered_map<std::string, const RemitClaim*> byPayerClaimControl;

  BaselineIndex baselines;

  // Submitted claim id to its acknowledgements (built with the never-paid items).
  AckLinks ackLinks;

  Analysis result;
};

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
