// JSON form of a workspace's work items as the page sends them: an object from
// work-item key to {status, note?, confirmedCents?, recoveredCents?, updatedAt};
// and of the figures that depend on them.
#pragma once

#include <nlohmann/json.hpp>

#include "../../analysis/work_items.h"
#include "../../views_data/recovery_queue.h"
#include "json_writer.h"

namespace qv {

// Raises ArgumentError (naming `where` and the key) for anything that is not such
// an object: an unknown status, an amount that is not a whole number of cents.
// Absent or null amounts and notes stay absent.
WorkItemMap readWorkItems(const nlohmann::json& items, const std::string& where);
// One work item, named `where` in the errors.
WorkItem readWorkItem(const nlohmann::json& item, const std::string& where);

void writeJson(JsonWriter& w, const WorkItem& item);
void writeJson(JsonWriter& w, const RecoveryTotals& totals);
void writeJson(JsonWriter& w, const WorkSummary& summary);

}  // namespace qv
