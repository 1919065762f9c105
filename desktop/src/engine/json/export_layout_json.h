// JSON form of the export layouts and of the column catalog. A layout is stored
// in workspaces and bundles, so what readExportLayout reads, writeJson writes
// back key for key: {id, name, target, columns: [{key, header, enabled}]}.
#pragma once

#include <nlohmann/json.hpp>

#include "../../exports/export_layouts.h"
#include "json_writer.h"

namespace qv {

void writeJson(JsonWriter& w, const ExportLayout& layout);
// {lines: [{key, defaultHeader}], claims: [...], queue: [...]}
void writeExportColumnCatalog(JsonWriter& w);

// Raises ArgumentError naming the field that is missing or of the wrong kind.
ExportLayout readExportLayout(const nlohmann::json& layout);

}  // namespace qv
