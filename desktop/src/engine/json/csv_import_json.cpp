#include "csv_import_json.h"

#include "../abi/abi.h"

namespace qv {

namespace {

using abi::ArgumentError;

std::string stringMember(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  if (!it->is_string()) throw ArgumentError(std::string("template ") + key + " must be a string");
  return it->get<std::string>();
}

}  // namespace

CsvRow readCsvRow(const nlohmann::json& value) {
  if (!value.is_array()) throw ArgumentError("a CSV row must be a list of texts");
  CsvRow row;
  row.reserve(value.size());
  for (const auto& cell : value) {
    if (!cell.is_string()) throw ArgumentError("a CSV cell must be a text");
    row.push_back(cell.get<std::string>());
  }
  return row;
}

CsvRows readCsvRows(const nlohmann::json& value) {
  if (!value.is_array()) throw ArgumentError("CSV rows must be a list of rows");
  CsvRows rows;
  rows.reserve(value.size());
  for (const auto& row : value) rows.push_back(readCsvRow(row));
  return rows;
}

std::vector<std::size_t> readCsvLines(const nlohmann::json& value, std::size_t rowCount) {
  if (value.is_null()) return {};
  if (!value.is_array() || value.size() != rowCount)
    throw ArgumentError("CSV lines must be a list of one line number per row");
  std::vector<std::size_t> lines;
  lines.reserve(value.size());
  for (const auto& line : value) {
    const auto number = abi::wholeNumberOf(line);
    if (!number || *number < 1) throw ArgumentError("a CSV line must be a line number (from 1)");
    lines.push_back(static_cast<std::size_t>(*number));
  }
  return lines;
}

CsvColumnMapping readCsvMapping(const nlohmann::json& value) {
  if (!value.is_object()) throw ArgumentError("a column mapping must be an object");
  CsvColumnMapping mapping;
  for (const auto& [key, column] : value.items()) {
    if (column.is_null()) continue;
    if (!column.is_number_integer() || column.get<std::int64_t>() < 0)
      throw ArgumentError("column of " + key + " must be a column number");
    mapping.set(key, column.get<std::size_t>());
  }
  return mapping;
}

namespace {

struct MappedCsv {
  CsvRows rows;
  CsvColumnMapping mapping;
  std::vector<std::size_t> lines;
};

MappedCsv readMappedCsv(const nlohmann::json& args) {
  const auto rows = args.find("rows"), mapping = args.find("mapping");
  if (rows == args.end() || mapping == args.end()) throw ArgumentError("missing argument rows or mapping");
  MappedCsv csv{readCsvRows(*rows), readCsvMapping(*mapping), {}};
  const auto lines = args.find("lines");
  if (lines != args.end()) csv.lines = readCsvLines(*lines, csv.rows.size());
  return csv;
}

}  // namespace

SubmissionFile convertMappedCsv(const nlohmann::json& args, std::string_view fileName,
                                std::optional<std::string> fileId, RowSkips* skips, LeftOutRows* leftOut) {
  const MappedCsv csv = readMappedCsv(args);
  return csvToSubmissionFile(csv.rows, csv.mapping, fileName, std::move(fileId), skips, csv.lines, leftOut);
}

LeftOutRows mappedCsvLeftOut(const nlohmann::json& args) {
  const MappedCsv csv = readMappedCsv(args);
  return rowsLeftOutByDesign(csv.rows, csv.mapping, csv.lines);
}

CsvTemplate readCsvTemplate(const nlohmann::json& value) {
  if (!value.is_object()) throw ArgumentError("a template must be an object");
  CsvTemplate t;
  t.id = stringMember(value, "id");
  t.name = stringMember(value, "name");
  t.pmSystem = stringMember(value, "pmSystem");
  t.createdAt = stringMember(value, "createdAt");
  const auto headers = value.find("headersByField");
  if (headers != value.end() && !headers->is_null()) {
    if (!headers->is_object()) throw ArgumentError("template headersByField must be an object");
    for (const auto& [key, text] : headers->items())
      if (text.is_string()) t.headersByField.emplace_back(key, text.get<std::string>());
  }
  return t;
}

std::vector<CsvTemplate> readCsvTemplates(const nlohmann::json& value) {
  if (!value.is_array()) throw ArgumentError("templates must be a list");
  std::vector<CsvTemplate> out;
  for (const auto& t : value) out.push_back(readCsvTemplate(t));
  return out;
}

void writeJson(JsonWriter& w, const CsvColumnMapping& mapping) {
  w.beginObject();
  for (std::size_t i = 0; i < kCsvFieldCount; ++i)
    if (mapping.columns[i]) w.field(csvFields[i].key, static_cast<std::int64_t>(*mapping.columns[i]));
  w.endObject();
}

void writeJson(JsonWriter& w, const CsvTemplate& t) {
  w.beginObject().field("id", t.id).field("name", t.name).field("pmSystem", t.pmSystem).key("headersByField");
  w.beginObject();
  for (const auto& [key, text] : t.headersByField) w.field(key, text);
  w.endObject().field("createdAt", t.createdAt).endObject();
}

}  // namespace qv
