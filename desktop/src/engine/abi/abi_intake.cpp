// The page's intake of a batch of files: the engine's parse batch (zips,
// decoding, sniffing, the cap) whose X12 files go straight into the engine
// store. The answer names each kept file by its handle and summary; CSV files
// answer their rows (for the column mapping), failures their message. No
// record is written out as JSON and no file is parsed twice.
#include <new>

#include "../../ingest/csv_import.h"
#include "abi.h"
#include "../json/csv_import_json.h"
#include "engine_batch.h"
#include "engine_heap.h"
#include "../json/file_summary_json.h"
#include "../json/ingest_json.h"
#include "../json/parse_entry_json.h"
#include "store.h"

#ifdef __EMSCRIPTEN__
// Imported from JavaScript (engine/wasm/progress.lib.js): files parsed of total.
extern "C" void qv_js_progress(std::uint32_t done, std::uint32_t total);
#endif

namespace {

// Keeps the entry's file in the store (its handle in `kept`) and writes
// {type, file: summary}; other entries are written as they are.
void keepAndWrite(qv::JsonWriter& w, qv::ParseEntry& entry, qv::EngineHandle& kept) {
  qv::EngineStore& store = qv::engineStore();
  qv::FileSummary summary;
  const auto size = static_cast<std::int64_t>(entry.size);
  switch (entry.type) {
    case qv::ParseEntryType::Remit:
      kept = store.keepRemit(entry.remit);
      summary = qv::summarize(*entry.remit, kept);
      break;
    case qv::ParseEntryType::Submission:
      kept = store.keepSubmission(entry.submission);
      summary = qv::summarize(*entry.submission, kept, size);
      break;
    case qv::ParseEntryType::Ack:
      kept = store.keepAck(entry.ack);
      summary = qv::summarize(*entry.ack, kept, size);
      break;
    default:
      qv::writeJson(w, entry);
      return;
  }
  w.beginObject().field("type", qv::parseEntryTypeName(entry.type)).key("file");
  qv::writeJson(w, summary);
  w.endObject();
}

}  // namespace

// args: {files: [{name, size}], progress?: boolean}; payload: the files' bytes,
// one after the other. Answers one entry per file, in batch order. With
// `progress`, the engine reports files parsed of total as it goes.
QV_ENTRY(qv_intake_files) {
  const auto files = qv::abi::batchInputFiles(args);
  qv::ParseProgress progress;
#ifdef __EMSCRIPTEN__
  if (args.boolean("progress"))
    progress = [](std::size_t done, std::size_t total) {
      qv_js_progress(static_cast<std::uint32_t>(done), static_cast<std::uint32_t>(total));
    };
#endif
  // The heap grows once, ahead of the parsing, rather than step by step.
  qv::reserveEngineHeap(args.payloadText().size() * qv::abi::kIntakeHeapPerInputByte);
  auto entries = qv::abi::engineBatch().parseFiles(files, progress);
  qv::JsonWriter w;
  w.beginArray();
  for (auto& entry : entries) {
    // Keeping a file can still run out of memory: that file becomes an error entry.
    std::string one;
    qv::EngineHandle kept = 0;
    try {
      qv::JsonWriter e;
      keepAndWrite(e, entry, kept);
      one = e.take();
    } catch (const std::bad_alloc&) {
      if (kept != 0) qv::engineStore().release(kept);
      qv::JsonWriter e;
      e.beginObject()
          .field("type", "error")
          .field("name", entry.name)
          .field("message", "Parse failed: out of memory")
          .endObject();
      one = e.take();
    }
    w.rawValue(one);
    entry = qv::ParseEntry{};  // the store holds what it keeps; the rest goes now
  }
  w.endArray();
  return w.take();
}

// args: {rows, lines?, mapping, name}: a practice-management CSV file whose
// columns the user mapped (its rows with the line of the file each starts on),
// converted to submitted claims (ids csv1, csv2 ...) and kept; answers {file:
// its summary, skips: the rows it left out because something in them could not
// be read, and why, named by their lines; leftOut: the rows it left out by
// design, by kind}.
QV_ENTRY(qv_intake_csv) {
  qv::RowSkips skips;
  qv::LeftOutRows leftOut;
  auto file = std::make_shared<const qv::SubmissionFile>(
      qv::convertMappedCsv(args.json(), args.string("name"), std::nullopt, &skips, &leftOut));
  qv::EngineStore& store = qv::engineStore();
  const qv::EngineHandle handle = store.keepSubmission(file);
  qv::JsonWriter w;
  w.beginObject().key("file");
  qv::writeJson(w, qv::summarize(*file, handle, 0));
  w.key("skips");
  qv::writeJson(w, skips);
  w.key("leftOut");
  qv::writeJson(w, leftOut);
  w.endObject();
  return w.take();
}
