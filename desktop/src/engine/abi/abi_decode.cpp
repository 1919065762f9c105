// Exports of text decoding, file-type sniffing and the raw deflate codec.
#include "../../ingest/decode_bytes.h"
#include "../../ingest/deflate_codec.h"
#include "../../ingest/file_type.h"
#include "abi.h"
#include "../json/json_writer.h"

namespace {

qv::ByteView payloadBytes(const qv::abi::Args& args) { return qv::bytesOf(args.payloadText()); }

}  // namespace

// payload: file bytes; the response is the decoded text itself (UTF-8).
QV_ENTRY(qv_decode_file_bytes) { return qv::decodeFileBytes(payloadBytes(args)); }

// payload: decoded text.
QV_ENTRY(qv_sniff_file_type) {
  qv::JsonWriter w;
  w.value(qv::fileTypeName(qv::sniffFileType(args.payloadText())));
  return w.take();
}

// args: {limit}; payload: raw deflate data. The response is the inflated bytes.
QV_ENTRY(qv_inflate_raw) {
  const std::int64_t limit = args.integer("limit", 1 << 30);
  if (limit < 0) throw qv::abi::ArgumentError("limit must not be negative");
  const auto out = qv::inflateRaw(payloadBytes(args), static_cast<std::size_t>(limit));
  return std::string(out.begin(), out.end());
}

// payload: bytes. The response is their raw deflate form (level 6).
QV_ENTRY(qv_deflate_raw) {
  const auto out = qv::deflateRaw(payloadBytes(args));
  return std::string(out.begin(), out.end());
}
