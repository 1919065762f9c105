// JSON form of submitted claims (837 files and mapped CSV files).
#pragma once

#include "../../ingest/submission_records.h"
#include "json_writer.h"

namespace qv {

void writeJson(JsonWriter& w, const SubmittedLine& line);
void writeJson(JsonWriter& w, const SubmittedClaim& claim);
void writeJson(JsonWriter& w, const SubmissionFile& file);

}  // namespace qv
