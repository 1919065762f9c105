// The inputs of the analysis benchmarks: generated remittance files (each with
// its own PCN prefix), submitted claims mirroring most of their claims, and
// options with a contract fee schedule, Medicare pricing and custom deadline rules.
#pragma once

#include <cstddef>
#include <vector>

#include "analysis/analyze.h"
#include "ingest/remit_records.h"
#include "ingest/submission_records.h"

namespace qv::bench {

struct AnalysisInputs {
  std::vector<RemitFile> remits;
  std::vector<SubmissionFile> submissions;
  AnalysisOptions options;

  std::vector<const RemitFile*> remitPointers() const;
  std::vector<const SubmissionFile*> submissionPointers() const;
};

// `files` generated 835 files of `claimsPerFile` claims each, with their submissions.
AnalysisInputs makeAnalysisInputs(std::size_t files, std::size_t claimsPerFile);

}  // namespace qv::bench
