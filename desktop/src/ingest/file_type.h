// Telling file types apart: 835, 837, acknowledgement, CSV or unknown.
#pragma once

#include <string_view>

namespace qv {

inline constexpr const char* kNotRecognizedMessage = "Not recognized as an 835, 837, 277CA, 999 or CSV file.";

enum class FileType { X835, X837, Ack, Csv, Unknown };

std::string_view fileTypeName(FileType type) noexcept;  // "835", "837", "ack", "csv", "unknown"

// Decides the type from the first 4000 characters of the decoded text.
FileType sniffFileType(std::string_view text);

// Whether a text that sniffs as unknown may still be a delimited report with
// title lines above its header: it holds no X12 transaction, reads as text,
// and its first line holds no comma, tab or semicolon. Whether it is one is
// told by a header found below (readPracticeCsv).
bool mayBeTitledCsv(std::string_view text);

}  // namespace qv
