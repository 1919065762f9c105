// Exports of the parse batch, with the file-id counter of this engine instance.
// A batch is run by one call and its entries are then taken one call at a
// time, so that no answer has to hold the JSON of a whole batch at once.
#include <limits>

#include "../../ingest/parse_batch.h"
#include "abi.h"
#include "engine_batch.h"
#include "engine_heap.h"
#include "../json/json_writer.h"
#include "../json/parse_entry_json.h"

qv::ParseBatch& qv::abi::engineBatch() {
  static qv::ParseBatch batch;
  return batch;
}

std::vector<qv::ParseInputFile> qv::abi::batchInputFiles(const Args& args) {
  const auto& list = args.json().contains("files") ? args.json()["files"] : nlohmann::json::array();
  if (!list.is_array()) throw ArgumentError("files must be a list");
  const ByteView payload = bytesOf(args.payloadText());
  std::vector<ParseInputFile> files;
  files.reserve(list.size());
  std::size_t offset = 0;
  for (const auto& f : list) {
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("size") ||
        !f["size"].is_number_unsigned())
      throw ArgumentError("each file needs a name and a size");
    const auto size = f["size"].get<std::uint64_t>();
    if (size > payload.size() - offset) throw ArgumentError("file sizes exceed the payload");
    files.push_back({f["name"].get<std::string>(), payload.subspan(offset, static_cast<std::size_t>(size))});
    offset += static_cast<std::size_t>(size);
  }
  return files;
}

namespace {

// The entries of the last batch that have not been taken yet.
std::vector<qv::ParseEntry>& pendingEntries() {
  static std::vector<qv::ParseEntry> entries;
  return entries;
}

// Drops the entries with their capacity, so nothing of a batch outlives it.
void releaseEntries() { std::vector<qv::ParseEntry>().swap(pendingEntries()); }

}  // namespace

// args: {files: [{name, size}]}; payload: the files' bytes, one after the other.
// Runs the batch and answers {count, names}; the entries follow through
// qv_parse_files_take (the names let the caller report an entry that cannot be
// taken).
QV_ENTRY(qv_parse_files) {
  releaseEntries();
  const auto files = qv::abi::batchInputFiles(args);
  const qv::ByteView payload = qv::bytesOf(args.payloadText());
  // The heap grows once, to about what parsing these bytes takes, rather than
  // step by step while the records are built.
  qv::reserveEngineHeap(payload.size() * qv::abi::kParseHeapPerInputByte);
  pendingEntries() = qv::abi::engineBatch().parseFiles(files);
  qv::JsonWriter w;
  w.beginObject().field("count", pendingEntries().size()).key("names").beginArray();
  for (const auto& entry : pendingEntries()) w.value(entry.name);
  w.endArray().endObject();
  return w.take();
}

// args: {index}: entry `index` of the last batch, framed (see framedParseEntry).
// Its records are released once taken.
QV_ENTRY(qv_parse_files_take) {
  auto& entries = pendingEntries();
  const std::int64_t index = args.integer("index", -1);
  if (index < 0 || static_cast<std::uint64_t>(index) >= entries.size())
    throw qv::abi::ArgumentError("no such entry in the last batch");
  qv::ParseEntry& entry = entries[static_cast<std::size_t>(index)];
  std::string framed;
  try {
    framed = qv::framedParseEntry(entry);
  } catch (...) {
    entry = qv::ParseEntry{};
    if (static_cast<std::size_t>(index) + 1 == entries.size()) releaseEntries();
    throw;
  }
  entry = qv::ParseEntry{};
  if (static_cast<std::size_t>(index) + 1 == entries.size()) releaseEntries();
  return framed;
}

// Releases the entries of the last batch that were not taken.
QV_ENTRY(qv_parse_files_release) {
  (void)args;
  releaseEntries();
  return "null";
}
