// The parse batch of this engine instance: one file-id counter (r1, s2, a3 ...)
// for every entry that parses files, so ids never repeat within an engine.
#pragma once

#include "../ingest/parse_batch.h"

namespace qv::abi {

ParseBatch& engineBatch();

}  // namespace qv::abi
