#include "export_layout_json.h"

#include "../abi/abi.h"

namespace qv {

namespace {

const nlohmann::json& required(const nlohmann::json& object, const char* name, const std::string& where) {
  if (!object.contains(name) || object[name].is_null())
    throw abi::ArgumentError("missing " + where + "." + name);
  return object[name];
}

std::string requiredText(const nlohmann::json& object, const char* name, const std::string& where) {
  const auto& v = required(object, name, where);
  if (!v.is_string()) throw abi::ArgumentError(where + "." + name + " must be a string");
  return v.get<std::string>();
}

}  // namespace

void writeJson(JsonWriter& w, const ExportLayout& layout) {
  w.beginObject().field("id", layout.id).field("name", layout.name).field("target", exportTargetName(layout.target));
  w.key("columns").beginArray();
  for (const ExportColumn& c : layout.columns)
    w.beginObject().field("key", c.key).field("header", c.header).field("enabled", c.enabled).endObject();
  w.endArray().endObject();
}

void writeExportColumnCatalog(JsonWriter& w) {
  w.beginObject();
  for (std::size_t t = 0; t < kExportTargetCount; ++t) {
    const auto target = static_cast<ExportTarget>(t);
    w.key(exportTargetName(target)).beginArray();
    for (const ExportColumnDef& def : exportColumnCatalog(target))
      w.beginObject().field("key", def.key).field("defaultHeader", def.defaultHeader).endObject();
    w.endArray();
  }
  w.endObject();
}

ExportLayout readExportLayout(const nlohmann::json& json) {
  const std::string where = "layout";
  if (!json.is_object()) throw abi::ArgumentError("layout must be an object");
  ExportLayout layout;
  layout.id = requiredText(json, "id", where);
  layout.name = requiredText(json, "name", where);
  const std::string target = requiredText(json, "target", where);
  const auto parsed = exportTargetFromName(target);
  if (!parsed) throw abi::ArgumentError("layout.target must be lines, claims or queue, not " + target);
  layout.target = *parsed;
  const auto& columns = required(json, "columns", where);
  if (!columns.is_array()) throw abi::ArgumentError("layout.columns must be a list");
  for (const auto& column : columns) {
    const std::string at = "layout.columns item";
    if (!column.is_object()) throw abi::ArgumentError(at + " must be an object");
    ExportColumn c;
    c.key = requiredText(column, "key", at);
    c.header = requiredText(column, "header", at);
    const auto& enabled = required(column, "enabled", at);
    if (!enabled.is_boolean()) throw abi::ArgumentError(at + ".enabled must be true or false");
    c.enabled = enabled.get<bool>();
    layout.columns.push_back(std::move(c));
  }
  return layout;
}

}  // namespace qv
