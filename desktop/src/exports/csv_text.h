// The conventions of the CSV exports: fields guarded against formula injection
// and quoted where needed, amounts as plain decimal dollars, a byte-order mark
// first and CR LF after every row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "../ingest/money.h"

namespace qv {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
inline constexpr std::string_view kCrLf = "\r\n";

// A first character that a spreadsheet program may read as the start of a
// formula: = + - @, and TAB and CR, which some programs skip before one.
constexpr bool isFormulaTrigger(char c) noexcept {
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// One CSV field: the text as it is, or in double quotes (every double quote
// doubled) when it holds a double quote, a comma, a CR or an LF or starts with
// a formula trigger, which then gets an apostrophe before it inside the quotes.
std::string csvCell(std::string_view value);
std::string csvCell(std::int64_t value);
void appendCsvCell(std::string& out, std::string_view value);

// The text in double quotes with every double quote doubled; with `guard`, an
// apostrophe before a leading formula trigger.
void appendQuotedCsv(std::string& out, std::string_view value, bool guard);

// Cents as decimal dollars with two decimals and a leading "-" for negatives
// (123456 is 1234.56, -5 is -0.05); absent gives the empty text.
std::string centsText(std::optional<Cents> cents);

}  // namespace qv
