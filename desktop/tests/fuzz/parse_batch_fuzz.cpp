// libFuzzer target: any bytes through the parse batch, once as a zip archive and
// once as a plain file (837, acknowledgement, CSV or anything else), with every
// expanded entry read through the 837, 277CA/999 and CSV paths.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ingest/parse_batch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qv::ByteView bytes(data, size);
  // Small bounds, so that a fuzzed archive cannot ask for much memory.
  qv::ParseBatch batch(qv::ZipLimits{1 << 20, 4 << 20});
  const auto entries = batch.parseFiles({{"input.zip", bytes}, {"input.edi", bytes}});
  if (entries.size() > qv::kMaxParseFiles + 2) std::abort();
  for (const auto& e : entries) {
    if (e.type == qv::ParseEntryType::Error && e.message.empty()) std::abort();
    if (e.type == qv::ParseEntryType::Submission)
      for (const auto& c : e.submission->claims)
        if (c.id.empty()) std::abort();
  }
  return 0;
}
