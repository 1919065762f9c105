// JSON form of a workspace's work items as the page sends them: an object from
// work-item key to {status, note?, confirmedCents?, recoveredCents?, updatedAt}.
#pragma once

#include <nlohmann/json.hpp>

#include "../analysis/work_items.h"

namespace qv {

// Raises ArgumentError (naming `where` and the key) for anything that is not such
// an object: an unknown status, an amount that is not a whole number of cents.
// Absent or null amounts and notes stay absent.
WorkItemMap readWorkItems(const nlohmann::json& items, const std::string& where);

}  // namespace qv
