#include "work_items_json.h"

#include "abi.h"

namespace qv {

using abi::ArgumentError;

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

namespace {

const nlohmann::json* present(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<Cents> cents(const nlohmann::json& object, const char* name, const std::string& where) {
  const auto* v = present(object, name);
  if (!v) return std::nullopt;
  // Whole cents that JavaScript holds exactly.
  constexpr double kLimit = 9007199254740991.0;
  if (v->is_number_integer() && v->get<double>() >= -kLimit && v->get<double>() <= kLimit) return v->get<Cents>();
  if (v->is_number_float()) {
    const double d = v->get<double>();
    if (d >= -kLimit && d <= kLimit && d == static_cast<double>(static_cast<Cents>(d))) return static_cast<Cents>(d);
  }
  throw ArgumentError(where + "." + name + " must be whole cents");
}

std::optional<std::string> text(const nlohmann::json& object, const char* name, const std::string& where) {
  const auto* v = present(object, name);
  if (!v) return std::nullopt;
  if (!v->is_string()) throw ArgumentError(where + "." + name + " must be a string");
  return v->get<std::string>();
}

}  // namespace

WorkItem readWorkItem(const nlohmann::json& item, const std::string& where) {
  if (!item.is_object()) throw ArgumentError(where + " must be an object");
  WorkItem out;
  const auto status = text(item, "status", where);
  const auto parsed = status ? workStatusFromName(*status) : std::nullopt;
  if (!parsed) {
    std::string names;
    for (const ValueLabel& l : workStatusLabels) names.append(names.empty() ? "" : ", ").append(l.value);
    throw ArgumentError(where + ".status must be one of " + names);
  }
  out.status = *parsed;
  out.note = text(item, "note", where);
  out.confirmedCents = cents(item, "confirmedCents", where);
  out.recoveredCents = cents(item, "recoveredCents", where);
  out.updatedAt = text(item, "updatedAt", where).value_or("");
  return out;
}

WorkItemMap::Map readWorkItems(const nlohmann::json& items) {
  if (!items.is_object()) throw ArgumentError("items must be an object of work items by key");
  WorkItemMap::Map out;
  out.reserve(items.size());
  for (const auto& [key, item] : items.items()) out.emplace(key, readWorkItem(item, "items[" + key + "]"));
  return out;
}

}  // namespace qv
