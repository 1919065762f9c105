#include "parse_entry_json.h"

#include "ack_json.h"
#include "remit_json.h"
#include "submission_json.h"

namespace qv {

std::string framedParseEntries(const std::vector<ParseEntry>& entries) {
  JsonWriter w;
  std::string texts;
  std::size_t textBytes = 0;
  for (const auto& e : entries)
    if (e.text) textBytes += e.text->size();
  texts.reserve(textBytes);
  w.beginArray();
  for (const auto& e : entries) {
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
        w.endArray();
        break;
      case ParseEntryType::Error:
        w.field("name", e.name).field("message", e.message);
        break;
    }
    if (e.text) {
      w.field("textStart", static_cast<std::int64_t>(texts.size()))
          .field("textLength", static_cast<std::int64_t>(e.text->size()));
      texts += *e.text;
    }
    w.endObject();
  }
  w.endArray();
  const std::string& json = w.str();
  std::string out;
  out.reserve(4 + json.size() + texts.size());
  const auto length = static_cast<std::uint32_t>(json.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  out += json;
  out += texts;
  return out;
}

}  // namespace qv
