#include "codes_json.h"

#include <span>

#include "../../codes/payment_codes.h"

namespace qv {

void writeJson(JsonWriter& w, const CarcEntry& entry) {
  w.beginObject()
      .field("code", entry.code)
      .field("title", entry.title)
      .field("category", carcCategoryKey(entry.category));
  w.key("groups").beginArray();
  for (const auto group : entry.groups) w.value(group);
  w.endArray();
  w.optionalField("action", entry.action).optionalField("coreScenario", entry.coreScenario).endObject();
}

void writeJson(JsonWriter& w, const RarcEntry& entry) {
  w.beginObject().field("code", entry.code).field("text", entry.text);
  if (entry.alert) w.field("alert", true);
  w.endObject();
}

namespace {

void writeNamedCodes(JsonWriter& w, std::string_view key, std::span<const NamedCode> table) {
  w.key(key).beginObject();
  for (const auto& row : table) w.field(row.code, row.name);
  w.endObject();
}

void writeByCategory(JsonWriter& w, std::string_view key,
                     const std::array<std::string_view, kCarcCategoryCount>& texts) {
  w.key(key).beginObject();
  for (std::size_t i = 0; i < kCarcCategoryCount; ++i) w.field(carcCategoryKeys[i], texts[i]);
  w.endObject();
}

}  // namespace

void writeCodeTables(JsonWriter& w) {
  w.beginObject();
  w.key("carcTable").beginArray();
  for (const auto& entry : carcTable) writeJson(w, entry);
  w.endArray();
  w.key("rarcList").beginArray();
  for (const auto& entry : rarcList()) writeJson(w, entry);
  w.endArray();
  writeByCategory(w, "carcCategoryLabels", carcCategoryLabels);
  writeByCategory(w, "carcCategoryAdvice", carcCategoryAdvice);
  w.key("coreScenarios").beginObject();
  for (const auto& s : coreScenarios) {
    w.key(s.id).beginObject().field("id", s.id).field("label", s.label).field("summary", s.summary).endObject();
  }
  w.endObject();
  writeNamedCodes(w, "casGroupLabels", casGroupLabels);
  writeNamedCodes(w, "plbReasonNames", plbReasonNames);
  writeNamedCodes(w, "claimStatusNames", claimStatusNames);
  writeNamedCodes(w, "claimStatusShortNames", claimStatusShortNames);
  w.endObject();
}

}  // namespace qv
