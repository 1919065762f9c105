#include "work_items_json.h"

#include "../abi/abi.h"

namespace qv {

namespace {

[[noreturn]] void refuse(const std::string& where, std::string_view what) {
  throw abi::ArgumentError(where + " must be " + std::string(what));
}

std::optional<Cents> amount(const nlohmann::json& item, const char* name, const std::string& where) {
  const auto it = item.find(name);
  if (it == item.end() || it->is_null()) return std::nullopt;
  double value = 0;
  if (it->is_number_integer()) value = static_cast<double>(it->get<std::int64_t>());
  else if (it->is_number_float()) value = it->get<double>();
  else refuse(where + "." + name, "a whole number of cents");
  // The range first: converting a number beyond it to an integer is undefined
  // (and traps in WebAssembly).
  if (!(value >= -static_cast<double>(kMaxCents) && value <= static_cast<double>(kMaxCents)) ||
      value != static_cast<double>(static_cast<std::int64_t>(value)))
    refuse(where + "." + name, "a whole number of cents");
  return static_cast<Cents>(value);
}

std::string text(const nlohmann::json& item, const char* name, const std::string& where) {
  const auto it = item.find(name);
  if (it == item.end() || it->is_null()) return {};
  if (!it->is_string()) refuse(where + "." + name, "a string");
  return it->get<std::string>();
}

std::string statusChoices() {
  std::string out = "one of";
  for (const ValueLabel& s : workStatusLabels) out.append(out.size() > 6 ? ", " : " ").append(s.value);
  return out;
}

}  // namespace

WorkItem readWorkItem(const nlohmann::json& item, const std::string& where) {
  if (!item.is_object()) refuse(where, "an object");
  WorkItem work;
  const std::string status = text(item, "status", where);
  if (const auto known = workStatusFromName(status)) work.status = *known;
  else refuse(where + ".status", statusChoices());
  if (item.contains("note") && !item["note"].is_null()) work.note = text(item, "note", where);
  work.confirmedCents = amount(item, "confirmedCents", where);
  work.recoveredCents = amount(item, "recoveredCents", where);
  work.updatedAt = text(item, "updatedAt", where);
  return work;
}

WorkItemMap readWorkItems(const nlohmann::json& items, const std::string& where) {
  WorkItemMap map;
  if (items.is_null()) return map;
  if (!items.is_object()) refuse(where, "an object of work items by key");
  map.reserve(items.size());
  for (const auto& [key, item] : items.items())
    map.emplace(key, readWorkItem(item, where + "[" + nlohmann::json(key).dump() + "]"));
  return map;
}

void writeJson(JsonWriter& w, const WorkItem& item) {
  w.beginObject()
      .field("status", workStatusName(item.status))
      .optionalField("note", item.note)
      .optionalField("confirmedCents", item.confirmedCents)
      .optionalField("recoveredCents", item.recoveredCents)
      .field("updatedAt", item.updatedAt)
      .endObject();
}

void writeJson(JsonWriter& w, const RecoveryTotals& t) {
  w.beginObject()
      .field("suspectedCents", t.suspectedCents)
      .field("confirmedCents", t.confirmedCents)
      .field("recoveredCents", t.recoveredCents)
      .field("confirmedCount", t.confirmedCount)
      .field("recoveredCount", t.recoveredCount)
      .endObject();
}

void writeJson(JsonWriter& w, const WorkSummary& s) {
  w.beginObject().field("openItems", s.openItems).key("totals");
  writeJson(w, s.totals);
  w.key("dueSoon")
      .beginObject()
      .field("count", s.dueSoon.count)
      .field("critical", s.dueSoon.critical)
      .field("atRisk", s.dueSoon.atRisk)
      .endObject()
      .endObject();
}

}  // namespace qv
