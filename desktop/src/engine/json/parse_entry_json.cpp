#include "parse_entry_json.h"

#include <algorithm>

#include "ack_json.h"
#include "ingest_json.h"
#include "remit_json.h"
#include "submission_json.h"

namespace qv {

void writeJson(JsonWriter& w, const ParseEntry& e) {
  w.beginObject().field("type", parseEntryTypeName(e.type));
  switch (e.type) {
    case ParseEntryType::Remit:
      w.key("file");
      writeJson(w, *e.remit, RemitJsonForm::Slim);
      break;
    case ParseEntryType::Submission:
      w.key("file");
      writeJson(w, *e.submission);
      break;
    case ParseEntryType::Ack:
      w.key("file");
      writeJson(w, *e.ack);
      break;
    case ParseEntryType::Csv:
      w.field("name", e.name).key("rows").beginArray();
      for (const auto& row : e.rows) {
        w.beginArray();
        for (const auto& cell : row) w.value(cell);
        w.endArray();
      }
      w.endArray().key("lines").beginArray();
      for (const std::size_t line : e.lines) w.value(static_cast<std::int64_t>(line));
      w.endArray().field("headerFound", e.headerFound).key("notText");
      writeJson(w, e.notText);
      break;
    case ParseEntryType::Error:
      w.field("name", e.name).field("message", e.message);
      break;
  }
  if (e.text) w.field("textLength", static_cast<std::int64_t>(e.text->size()));
  w.endObject();
}

namespace {

std::string framed(const std::string& json, const std::string* text) {
  std::string out;
  out.reserve(4 + json.size() + (text ? text->size() : 0));
  const auto length = static_cast<std::uint32_t>(json.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  out += json;
  if (text) out += *text;
  return out;
}

}  // namespace

std::string framedParseEntry(const ParseEntry& entry, std::size_t maxJsonBytes) {
  JsonWriter w;
  // The records run to about five times the text.
  if (entry.text) w.reserve(std::min(entry.text->size() * 6, maxJsonBytes + 1));
  writeJson(w, entry);
  if (w.str().size() > maxJsonBytes) {
    w = JsonWriter();
    writeJson(w, errorParseEntry(entry.name, kEntryTooLargeMessage));
    return framed(w.str(), nullptr);
  }
  return framed(w.str(), entry.text.get());
}

}  // namespace qv
