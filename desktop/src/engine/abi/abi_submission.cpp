// Exports of the 837 claim parser and the acknowledgement parser.
#include "../../ingest/ack_parser.h"
#include "../../ingest/submission_parser.h"
#include "abi.h"
#include "../json/ack_json.h"
#include "../json/submission_json.h"

// args: {name, fileId}; payload: the file text.
QV_ENTRY(qv_parse_837) {
  const auto file = qv::parse837(args.payloadString(), args.string("name"), {.fileId = args.string("fileId")});
  qv::JsonWriter w;
  w.reserve(args.payloadText().size());
  qv::writeJson(w, file);
  return w.take();
}

// args: {name, fileId}; payload: the file text.
QV_ENTRY(qv_parse_ack) {
  const auto file = qv::parseAck(args.payloadString(), args.string("name"), {.fileId = args.string("fileId")});
  qv::JsonWriter w;
  qv::writeJson(w, file);
  return w.take();
}
