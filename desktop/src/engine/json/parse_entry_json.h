// JSON form of the parse batch's results: each entry with the slim file copy
// that views get (a remittance without its segment lists) and, for an X12
// entry, its decoded text.
#pragma once

#include <string>

#include "../../ingest/parse_batch.h"
#include "json_writer.h"

namespace qv {

void writeJson(JsonWriter& w, const ParseEntry& entry);

// One entry framed for the facade: a 4-byte little-endian length, the entry's
// JSON, then the decoded text of an X12 entry (whose JSON then names its
// `textLength` in bytes).
// An entry whose JSON would be longer than a JavaScript string may be (about
// 2^29 characters) is framed as that file's error entry instead.
inline constexpr std::size_t kMaxEntryJsonBytes = (std::size_t{1} << 29) - 24;

std::string framedParseEntry(const ParseEntry& entry, std::size_t maxJsonBytes = kMaxEntryJsonBytes);

inline constexpr const char* kEntryTooLargeMessage =
    "Parse failed: the file is too large to read here (its records pass 512 MB)";

}  // namespace qv
