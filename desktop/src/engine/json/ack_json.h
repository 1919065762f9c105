// JSON form of parsed acknowledgements (277CA and 999 files).
#pragma once

#include "../../ingest/ack_records.h"
#include "json_writer.h"

namespace qv {

void writeJson(JsonWriter& w, const AckClaim& claim);
void writeJson(JsonWriter& w, const AckBatch& batch);
void writeJson(JsonWriter& w, const AckFile& file);

}  // namespace qv
