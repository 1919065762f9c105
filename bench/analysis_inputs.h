// The inputs of the analysis benchmarks: generated remittance files (by default
// 500 files of 200 claims, 100,000 claims), submitted claims for most of their
// claims, a contract fee schedule, Medicare pricing and custom deadline rules.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/analyze.h"
#include "ingest/remit_records.h"
#include "ingest/submission_records.h"

namespace qv::bench {

// The 835 text of generated file `index` (from 0): its claims' PCNs carry the
// file's own prefix, as a practice's patient control numbers are unique.
std::string analysisRemitText(std::size_t index, std::size_t claimsPerFile);

// The benchmark's size from its first two arguments: files (500) and claims per
// file (200).
struct InputSize {
  std::size_t files = 500;
  std::size_t claimsPerFile = 200;
};
InputSize inputSizeFromArgs(int argc, char** argv);

// Keeps freed memory in the heap, as the page's WebAssembly heap does: rounds
// after the first then measure the work, not the kernel's page faults.
void keepFreedMemory();

struct AnalysisInputs {
  AnalysisInputs(std::size_t files, std::size_t claimsPerFile);

  std::vector<RemitFile> remits;
  std::vector<SubmissionFile> submissions;
  AnalysisOptions options;
  std::vector<const RemitFile*> remitPointers;
  std::vector<const SubmissionFile*> submissionPointers;
};

}  // namespace qv::bench
