/*
 * Writes iCalendar text one CR LF line at a time: the calendar header, one VEVENT for each item
 * that is still open, then the closing line. An item counts as open when it has a deadline and its
 * daysLeft is not negative; a missing daysLeft counts as zero, so the item is included. Each event
 * is an all-day date from the deadline to the next day, with a display alarm seven days before.
 * Summary and description pass through icsText, and the PCN and reason pass through the redactor.
 */
#include "deadline_calendar.h"

#include "../analysis/helpers.h"
#include "../ingest/js_compat.h"
#include "csv_text.h"
#include "export_values.h"

namespace qv {

namespace {

std::string withoutHyphens(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != '-') out.push_back(c);
  return out;
}

// Only the shape is checked: four digits, a hyphen, two digits, a hyphen and two digits. Month and
// day ranges are not checked.
bool isIsoDateForm(std::string_view t) noexcept {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!isAsciiDigit(t[i])) return false;
  return true;
}

// ASCII letters, digits, ":" and "-" only.
std::string uidPart(std::string_view id) {
  std::string out;
  for (const char c : id)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isAsciiDigit(c) || c == ':' || c == '-') out.push_back(c);
  return out;
}

}  // namespace

std::string icsNextDay(std::string_view date) {
  // Text that is not in date form skips addDays and keeps its characters minus hyphens.
  if (!isIsoDateForm(date)) return withoutHyphens(date);
  return withoutHyphens(addDays(date, 1));
}

std::string icsText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\': case ',': case ';': out.push_back('\\'); out.push_back(c); break;
      case '\n': out += "\\n"; break;
      default:
        // TAB and every byte from 0x20 up, except DEL, are kept. This includes the high bytes of
        // UTF-8 characters. Other control bytes, CR among them, are dropped.
        if (c == '\t' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)) out.push_back(c);
    }
  }
  return out;
}

std::string icsStamp(std::string_view now) {
  // YYYY-MM-DDTHH:MM:SS...: the digits of the date and of the time to the second.
  std::string stamp = withoutHyphens(now.substr(0, 10));
  stamp.push_back('T');
  // Takes the eight characters after the "T", "HH:MM:SS", and drops the colons.
  for (const char c : now.substr(11, 8))
    if (c != ':') stamp.push_back(c);
  stamp.push_back('Z');
  return stamp;
}

std::string exportDeadlinesIcs(std::span<const RecoveryItem> items, PhiRedactor& redactor, std::string_view now) {
  const std::string stamp = icsStamp(now);
  std::string out;
  const auto line = [&out](std::string_view text) { out.append(text).append(kCrLf); };
  line("BEGIN:VCALENDAR");
  line("VERSION:2.0");
  line("PRODID:-//Quorvane//Deadlines//EN");
  line("CALSCALE:GREGORIAN");
  for (const RecoveryItem& item : items) {
    // DTEND of an all-day event is exclusive, so the end is the day after the deadline.
    if (item.deadline.empty() || item.daysLeft.value_or(0) < 0) continue;
    line("BEGIN:VEVENT");
    // The UID comes from the item's ID alone, through uidPart, so the same item gets the same UID
    // on every export.
    line("UID:" + uidPart(item.id) + "@" + std::string(kCalendarDomain));
    line("DTSTAMP:" + stamp);
    line("DTSTART;VALUE=DATE:" + withoutHyphens(item.deadline));
    line("DTEND;VALUE=DATE:" + icsNextDay(item.deadline));
    line("SUMMARY:" + icsText("Deadline: " + std::string(item.payer) + " " + itemPcnShown(item, redactor) + " " +
                              std::string(item.procedure) + " ($" + centsToDecimal(item.recoverable) + ")"));
    line("DESCRIPTION:" + icsText(itemReasonShown(item, redactor) + "\nRule: " + std::string(item.ruleLabel)));
    line("BEGIN:VALARM");
    line("TRIGGER:-P7D");
    line("ACTION:DISPLAY");
    line("DESCRIPTION:Appeal deadline in 7 days");
    line("END:VALARM");
    line("END:VEVENT");
  }
  line("END:VCALENDAR");
  return out;
}

}  // namespace qv
