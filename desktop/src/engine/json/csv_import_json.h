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
// The line each row starts on, one per row; empty for null (rows on lines 1, 2, 3 ...).
std::vector<std::size_t> readCsvLines(const nlohmann::json& value, std::size_t rowCount);
CsvColumnMapping readCsvMapping(const nlohmann::json& value);
CsvTemplate readCsvTemplate(const nlohmann::json& value);
// A mapped CSV file from a call's arguments {rows, mapping, lines?}, converted
// to claims; the rows it left out go to `skips` and `leftOut` when given
// (csvToSubmissionFile).
SubmissionFile convertMappedCsv(const nlohmann::json& args, std::string_view fileName,
                                std::optional<std::string> fileId = std::nullopt, RowSkips* skips = nullptr,
                                LeftOutRows* leftOut = nullptr);
// The rows of a mapped CSV file from a call's arguments {rows, mapping,
// lines?} that its conversion leaves out by design.
LeftOutRows mappedCsvLeftOut(const nlohmann::json& args);
std::vector<CsvTemplate> readCsvTemplates(const nlohmann::json& value);

void writeJson(JsonWriter& w, const CsvColumnMapping& mapping);
void writeJson(JsonWriter& w, const CsvTemplate& tpl);

}  // namespace qv
