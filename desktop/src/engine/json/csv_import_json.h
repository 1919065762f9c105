// JSON forms of the CSV import's values: rows, column mappings and templates,
// read from the facade's arguments and written back.
#pragma once

#include <nlohmann/json.hpp>

#include "../../ingest/csv_import.h"
#include "json_writer.h"

namespace qv {

// Each reader raises abi::ArgumentError for a value of the wrong shape.
CsvRows readCsvRows(const nlohmann::json& value);
CsvRow readCsvRow(const nlohmann::json& value);
CsvColumnMapping readCsvMapping(const nlohmann::json& value);
CsvTemplate readCsvTemplate(const nlohmann::json& value);
std::vector<CsvTemplate> readCsvTemplates(const nlohmann::json& value);

void writeJson(JsonWriter& w, const CsvColumnMapping& mapping);
void writeJson(JsonWriter& w, const CsvTemplate& tpl);

}  // namespace qv
