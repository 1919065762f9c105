// JSON form of the reviewer's work items and of the figures that depend on them.
#pragma once

#include <nlohmann/json.hpp>

#include "../views_data/recovery_queue.h"
#include "../views_data/work_items.h"
#include "json_writer.h"

namespace qv {

void writeJson(JsonWriter& w, const WorkItem& item);
void writeJson(JsonWriter& w, const RecoveryTotals& totals);
void writeJson(JsonWriter& w, const WorkSummary& summary);

// Reads one work item; `where` names it in the ArgumentError raised for a field
// of the wrong kind (status outside the six, amounts that are not whole cents).
WorkItem readWorkItem(const nlohmann::json& item, const std::string& where);
// Reads a map from work-item keys to work items.
WorkItemMap::Map readWorkItems(const nlohmann::json& items);

}  // namespace qv
