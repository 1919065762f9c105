// The parse batch of this engine instance: one file-id counter (r1, s2, a3 ...)
// for every entry that parses files, so ids never repeat within an engine.
#pragma once

#include <vector>

#include "../../ingest/parse_batch.h"
#include "abi.h"

namespace qv::abi {

// Heap per input byte that a batch is grown by ahead of its parse. Measured on
// large generated 835 files: the input, its decoded text and the records take
// about 3.3 bytes per input byte; an entry's JSON (parse_files_take), up to 5
// more. The intake writes no entry's JSON: growing the heap further would keep
// memory the batch never uses (a WebAssembly heap gives nothing back).
inline constexpr std::size_t kParseHeapPerInputByte = 8;
inline constexpr std::size_t kIntakeHeapPerInputByte = 3;

ParseBatch& engineBatch();

// The files of a batch call: args {files: [{name, size}]} and the payload of
// their bytes, one after the other. Raises an ArgumentError for a bad list.
std::vector<ParseInputFile> batchInputFiles(const Args& args);

}  // namespace qv::abi
