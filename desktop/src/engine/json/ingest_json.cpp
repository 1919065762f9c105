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
  segment.forEachElement([&](std::size_t, std::string_view element) { w.value(element); });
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

void writeJson(JsonWriter& w, const ParseIssue& issue) {
  w.beginObject()
      .field("severity", severityName(issue.severity))
      .field("code", issue.code)
      .field("message", issue.message)
      .optionalField("segmentIndex", issue.segmentIndex)
      .optionalField("hint", issue.hint)
      .endObject();
}

void writeJson(JsonWriter& w, const IssueList& issues) {
  w.beginArray();
  for (const auto& issue : issues) writeJson(w, issue);
  w.endArray();
}

void writeJson(JsonWriter& w, const PersonName& p) {
  w.beginObject()
      .field("last", p.last)
      .field("first", p.first)
      .field("middle", p.middle)
      .field("idQualifier", p.idQualifier)
      .field("id", p.id)
      .endObject();
}

void writeJson(JsonWriter& w, const LeftOutRows& rows) {
  w.beginObject().field("count", rows.count()).key("rows").beginArray();
  for (const std::size_t row : rows.rows()) w.value(static_cast<std::int64_t>(row));
  w.endArray().key("kinds").beginObject();
  for (std::size_t k = 0; k < kLeftOutKinds; ++k) {
    const auto kind = static_cast<LeftOutKind>(k);
    if (rows.count(kind) > 0) w.field(leftOutKindName(kind), rows.count(kind));
  }
  w.endObject().key("otherTypes").beginArray();
  for (const std::string& word : rows.otherTypes()) w.value(word);
  w.endArray().endObject();
}

void writeJson(JsonWriter& w, const RowSkips& skips) {
  w.beginObject().field("count", skips.count()).key("rows").beginArray();
  for (const SkippedRow& skipped : skips.named())
    w.beginObject().field("row", skipped.row).field("reason", skipped.reason).endObject();
  w.endArray().endObject();
}

}  // namespace qv
