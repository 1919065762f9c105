// JSON form of the views' query results: windows of the recovery queue, pages
// of the claims browser and one claim's detail.
#pragma once

#include "../../views_data/claims_browser.h"
#include "../../views_data/recovery_queue.h"
#include "json_writer.h"

namespace qv {

void writeJson(JsonWriter& w, const QueueWindow& window);
void writeJson(JsonWriter& w, const ClaimsPage& page);
// `masked`: whether the identifiers and segments went through an enabled redactor.
void writeJson(JsonWriter& w, const ClaimDetail& detail, bool masked);

}  // namespace qv
