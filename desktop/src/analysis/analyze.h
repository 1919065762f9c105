// The analysis engine: one pure function from the loaded remittances, submitted
// claims and options to every analysed line, the recovery queue and the summary.
#pragma once

#include <vector>

#include "../ingest/remit_records.h"
#include "../ingest/submission_records.h"
#include "analysis_records.h"

namespace qv {

// Neither input is changed; the result's lines point into the remittance files'
// adjustment records, so the files must outlive the result.
Analysis analyze(const std::vector<const RemitFile*>& remits, const std::vector<const SubmissionFile*>& submissions,
                 const AnalysisOptions& options);

}  // namespace qv
