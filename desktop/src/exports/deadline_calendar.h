// The appeal deadlines of the recovery queue as an iCalendar file (RFC 5545):
// one all-day event on each open deadline with a reminder a week before.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "../analysis/analysis_records.h"
#include "../analysis/phi_redactor.h"

namespace qv {

// The domain after "@" in every event's UID.
inline constexpr std::string_view kCalendarDomain = "quorvane.local";

// The compact date (YYYYMMDD) of the day after a YYYY-MM-DD date (UTC); any
// other text with its hyphens removed.
std::string icsNextDay(std::string_view date);

// Text for a property value: a backslash, comma or semicolon escaped with a
// backslash, a line feed written as \n, and the control characters a text
// value may not hold (all but TAB; a CR would break the line structure) left out.
std::string icsText(std::string_view text);

// The moment of an ISO 8601 UTC timestamp (2026-03-01T14:05:09.123Z) in the
// basic form 20260301T140509Z.
std::string icsStamp(std::string_view now);

// `now` is the moment of export (an ISO 8601 UTC timestamp), every event's stamp.
std::string exportDeadlinesIcs(std::span<const RecoveryItem> items, PhiRedactor& redactor, std::string_view now);

}  // namespace qv
