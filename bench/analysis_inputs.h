// The inputs of the analysis benchmarks: generated remittance files of realistic
// claims (each file with its own patient control numbers) and submitted claims
// mirroring most of them, with the options of a practice that prices lines by a
// contract fee schedule and Medicare and keeps its own deadline rules.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/analysis_records.h"
#include "ingest/remit_records.h"
#include "ingest/submission_records.h"

namespace qv::bench {

// The 835 text of generated file `number` (from 0), with `claims` claims.
std::string generatedRemitText(std::size_t number, std::size_t claims);

// Submitted claims for a parsed generated file: nine of ten paired by their PCN,
// every twentieth remittance claim without one, and a few that no remittance answers.
SubmissionFile submissionsFor(const RemitFile& remit, std::size_t fileNumber);

AnalysisOptions benchOptions();

}  // namespace qv::bench
