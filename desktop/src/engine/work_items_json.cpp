#include "work_items_json.h"

#include "abi.h"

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
  if (value != static_cast<double>(static_cast<std::int64_t>(value)) || value < -static_cast<double>(kMaxCents) ||
      value > static_cast<double>(kMaxCents))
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

WorkItemMap readWorkItems(const nlohmann::json& items, const std::string& where) {
  WorkItemMap map;
  if (items.is_null()) return map;
  if (!items.is_object()) refuse(where, "an object of work items by key");
  map.reserve(items.size());
  for (const auto& [key, item] : items.items()) {
    const std::string at = where + "[" + nlohmann::json(key).dump() + "]";
    if (!item.is_object()) refuse(at, "an object");
    WorkItem work;
    const std::string status = text(item, "status", at);
    if (const auto known = workStatusFromName(status)) work.status = *known;
    else refuse(at + ".status", statusChoices());
    if (item.contains("note") && !item["note"].is_null()) work.note = text(item, "note", at);
    work.confirmedCents = amount(item, "confirmedCents", at);
    work.recoveredCents = amount(item, "recoveredCents", at);
    work.updatedAt = text(item, "updatedAt", at);
    map.emplace(key, std::move(work));
  }
  return map;
}

}  // namespace qv
