// Exports of the parse batch, with the file-id counter of this engine instance.
// A batch is run by one call and its entries are then taken one call at a
// time, so that no answer has to hold the JSON of a whole batch at once.
#include <limits>

#include "../ingest/parse_batch.h"
#include "abi.h"
#include "engine_batch.h"
#include "parse_entry_json.h"

qv::ParseBatch& qv::abi::engineBatch() {
  static qv::ParseBatch batch;
  return batch;
}

namespace {

// The entries of the last batch that have not been taken yet.
std::vector<qv::ParseEntry>& pendingEntries() {
  static std::vector<qv::ParseEntry> entries;
  return entries;
}

}  // namespace

// args: {files: [{name, size}]}; payload: the files' bytes, one after the other.
// Runs the batch and answers {count}; the entries follow through qv_parse_files_take.
QV_ENTRY(qv_parse_files) {
  pendingEntries().clear();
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
  pendingEntries() = qv::abi::engineBatch().parseFiles(files);
  return "{\"count\":" + std::to_string(pendingEntries().size()) + "}";
}

// args: {index}: entry `index` of the last batch, framed (see framedParseEntry).
// Its records are released once taken.
QV_ENTRY(qv_parse_files_take) {
  auto& entries = pendingEntries();
  const std::int64_t index = args.integer("index", -1);
  if (index < 0 || static_cast<std::uint64_t>(index) >= entries.size())
    throw qv::abi::ArgumentError("no such entry in the last batch");
  qv::ParseEntry& entry = entries[static_cast<std::size_t>(index)];
  std::string framed = qv::framedParseEntry(entry);
  entry = qv::ParseEntry{};
  if (static_cast<std::size_t>(index) + 1 == entries.size()) entries.clear();
  return framed;
}
