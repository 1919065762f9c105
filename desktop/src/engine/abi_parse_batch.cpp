// Export of the parse batch, with the file-id counter of this engine instance.
#include <limits>

#include "../ingest/parse_batch.h"
#include "abi.h"
#include "parse_entry_json.h"

namespace {

qv::ParseBatch& engineBatch() {
  static qv::ParseBatch batch;
  return batch;
}

}  // namespace

// args: {files: [{name, size}]}; payload: the files' bytes, one after the other.
// The response is framed (see framedParseEntries).
QV_ENTRY(qv_parse_files) {
  const auto& list = args.json().contains("files") ? args.json()["files"] : nlohmann::json::array();
  if (!list.is_array()) throw qv::abi::ArgumentError("files must be a list");
  const qv::ByteView payload = qv::bytesOf(args.payloadText());
  std::vector<qv::ParseInputFile> files;
  files.reserve(list.size());
  std::size_t offset = 0;
  for (const auto& f : list) {
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("size") ||
        !f["size"].is_number_unsigned())
      throw qv::abi::ArgumentError("each file needs a name and a size");
    const auto size = f["size"].get<std::uint64_t>();
    if (size > payload.size() - offset) throw qv::abi::ArgumentError("file sizes exceed the payload");
    files.push_back({f["name"].get<std::string>(), payload.subspan(offset, static_cast<std::size_t>(size))});
    offset += static_cast<std::size_t>(size);
  }
  return qv::framedParseEntries(engineBatch().parseFiles(files));
}
