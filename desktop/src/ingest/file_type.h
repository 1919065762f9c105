// Telling file types apart: 835, 837, acknowledgement, CSV or unknown.
#pragma once

#include <string_view>

namespace qv {

inline constexpr const char* kNotRecognizedMessage = "Not recognized as an 835, 837, 277CA, 999 or CSV file.";

enum class FileType { X835, X837, Ack, Csv, Unknown };

std::string_view fileTypeName(FileType type) noexcept;  // "835", "837", "ack", "csv", "unknown"

// Decides the type from the first 4000 characters of the decoded text.
FileType sniffFileType(std::string_view text);

}  // namespace qv
