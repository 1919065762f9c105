// The parse batch of this engine instance: one file-id counter (r1, s2, a3 ...)
// for every entry that parses files, so ids never repeat within an engine.
#pragma once

#include <vector>

#include "../ingest/parse_batch.h"
#include "abi.h"

namespace qv::abi {

// Parsing holds the input, its decoded text, the records and one entry's JSON
// at a time: about this many bytes of heap per input byte (measured on large
// generated 835 files).
inline constexpr std::size_t kParseHeapPerInputByte = 8;

ParseBatch& engineBatch();

// The files of a batch call: args {files: [{name, size}]} and the payload of
// their bytes, one after the other. Raises an ArgumentError for a bad list.
std::vector<ParseInputFile> batchInputFiles(const Args& args);

}  // namespace qv::abi
