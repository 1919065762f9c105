#include "ingest_json.h"

namespace qv {

void writeJson(JsonWriter& w, const X12Delimiters& d) {
  w.beginObject()
      .field("element", d.element)
      .field("component", d.component)
      .field("segment", d.segment)
      .nullableField("repetition", d.repetition)
      .endObject();
}

void writeSegmentElements(JsonWriter& w, const SegmentRef& segment) {
  w.beginArray();
  const std::size_t n = segment.size();
  for (std::size_t i = 0; i < n; ++i) w.value(segment.element(i));
  w.endArray();
}

void writeJson(JsonWriter& w, const TokenizedX12& t) {
  w.beginObject();
  w.key("delimiters");
  writeJson(w, t.delimiters);
  w.key("segments").beginArray();
  for (std::size_t i = 0; i < t.size(); ++i) {
    const SegmentRef s = t.at(i);
    w.beginObject().field("index", i).field("id", s.id());
    w.key("elements");
    writeSegmentElements(w, s);
    w.field("raw", s.raw()).endObject();
  }
  w.endArray();
  w.field("hasIsa", t.hasIsa);
  w.endObject();
}

}  // namespace qv
