// JSON form of the parse batch's results: the entries with the slim file copies
// that views get (a remittance without its segment lists) and the decoded texts.
#pragma once

#include <string>
#include <vector>

#include "../ingest/parse_batch.h"
#include "json_writer.h"

namespace qv {

// The response of a batch: a 4-byte little-endian length, the JSON list of
// entries, then the decoded texts of the X12 entries. An X12 entry's JSON
// names its text's byte range in that tail (`textStart`, `textLength`).
std::string framedParseEntries(const std::vector<ParseEntry>& entries);

}  // namespace qv
