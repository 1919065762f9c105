// Exports of the engine's store of parsed files.
#include <limits>
#include "../../ingest/csv_import.h"
#include "../../ingest/remit_parser.h"
#include "abi.h"
#include "../json/ack_json.h"
#include "../json/csv_import_json.h"
#include "../json/remit_json.h"
#include "store.h"
#include "../json/submission_json.h"

namespace {

std::string adopted(qv::EngineHandle handle) {
  const qv::EngineStore& store = qv::engineStore();
  qv::JsonWriter w;
  w.beginObject().field("handle", handle).key("file");
  if (const auto* remit = store.remit(handle)) qv::writeJson(w, *remit, qv::RemitJsonForm::Slim);
  else if (const auto* submission = store.submission(handle)) qv::writeJson(w, *submission);
  else qv::writeJson(w, *store.ack(handle));
  w.endObject();
  return w.take();
}

qv::EngineHandle handleArgument(const qv::abi::Args& args) {
  const std::int64_t handle = args.integer("handle", -1);
  if (handle < 0 || handle > std::numeric_limits<qv::EngineHandle>::max())
    throw qv::abi::ArgumentError("handle must be an engine handle");
  return static_cast<qv::EngineHandle>(handle);
}

}  // namespace

// args: {kind: "835" | "837" | "ack", name, fileId, size?}; payload: the decoded text.
// Parses the text again under the given file id and keeps the file.
QV_ENTRY(qv_store_adopt) {
  const std::string kind = args.requiredString("kind");
  const std::string name = args.string("name");
  const std::string fileId = args.requiredString("fileId");
  qv::EngineStore& store = qv::engineStore();
  qv::EngineHandle handle;
  if (kind == "835") {
    const std::int64_t size = args.integer("size", static_cast<std::int64_t>(args.payloadText().size()));
    if (size < 0) throw qv::abi::ArgumentError("argument size must not be negative");
    handle = store.adoptRemit(args.payloadString(), name, fileId, static_cast<std::uint64_t>(size));
  } else if (kind == "837") {
    handle = store.adopt837(args.payloadString(), name, fileId);
  } else if (kind == "ack") {
    handle = store.adoptAck(args.payloadString(), name, fileId);
  } else {
    throw qv::abi::ArgumentError("kind must be 835, 837 or ack");
  }
  return adopted(handle);
}

// args: {rows, lines?, mapping, name, fileId?}: converts a mapped CSV file and keeps it.
QV_ENTRY(qv_store_adopt_csv) {
  std::optional<std::string> fileId;
  if (args.has("fileId")) fileId = args.string("fileId");
  auto file = qv::convertMappedCsv(args.json(), args.string("name"), fileId);
  return adopted(qv::engineStore().adoptSubmission(std::move(file)));
}

// args: {handle}; true when the handle was held.
QV_ENTRY(qv_store_release) { return qv::engineStore().release(handleArgument(args)) ? "true" : "false"; }

QV_ENTRY(qv_store_clear) {
  (void)args;
  qv::engineStore().clear();
  return "null";
}
