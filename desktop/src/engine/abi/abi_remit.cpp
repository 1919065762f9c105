// Exports of the 835 remittance parser.
#include "../../ingest/remit_parser.h"
#include "abi.h"
#include "../json/remit_json.h"

namespace {

qv::RemitFile parseArgs(const qv::abi::Args& args) {
  qv::Parse835Options options;
  options.fileId = args.string("fileId");
  if (args.has("size")) options.size = args.integer("size");
  return qv::parse835(args.payloadString(), args.string("name"), options);
}

}  // namespace

// args: {name, fileId, size?}; payload: the file text. The whole RemitFile,
// element lists of every segment included.
QV_ENTRY(qv_parse835) {
  const qv::RemitFile file = parseArgs(args);
  qv::JsonWriter w;
  w.reserve(args.payloadText().size() * 4);
  qv::writeJson(w, file, qv::RemitJsonForm::Whole);
  return w.take();
}

// The same parse, answered with counts only (for the throughput benchmark, so
// that writing JSON is not what is measured).
QV_ENTRY(qv_parse835_counts) {
  const qv::RemitFile file = parseArgs(args);
  std::size_t claims = 0, lines = 0, adjustments = 0, issues = file.issues.size();
  for (const auto& p : file.payments) {
    claims += p.claims.size();
    issues += p.issues.size();
    for (const auto& c : p.claims) {
      lines += c.serviceLines.size();
      adjustments += c.adjustments.size();
      for (const auto& l : c.serviceLines) adjustments += l.adjustments.size();
    }
  }
  qv::JsonWriter w;
  w.beginObject()
      .field("payments", file.payments.size())
      .field("claims", claims)
      .field("serviceLines", lines)
      .field("adjustments", adjustments)
      .field("issues", issues)
      .field("segments", file.segments().size())
      .endObject();
  return w.take();
}
