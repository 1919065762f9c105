// JSON form of the parse batch's results: each entry with the slim file copy
// that views get (a remittance without its segment lists) and, for an X12
// entry, its decoded text.
#pragma once

#include <string>

#include "../ingest/parse_batch.h"
#include "json_writer.h"

namespace qv {

void writeJson(JsonWriter& w, const ParseEntry& entry);

// One entry framed for the facade: a 4-byte little-endian length, the entry's
// JSON, then the decoded text of an X12 entry (whose JSON then names its
// `textLength` in bytes).
std::string framedParseEntry(const ParseEntry& entry);

}  // namespace qv
