// Practice-management claim exports (CSV): the field catalog, automatic column
// mapping with practice-management presets, saved mapping templates, and the
// conversion of mapped rows into a SubmissionFile.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "csv_text.h"
#include "dates.h"
#include "header_search.h"
#include "row_skips.h"
#include "submission_records.h"

namespace qv {

struct CsvField {
  const char* key;
  const char* label;
  bool required;
};

inline constexpr std::size_t kCsvFieldCount = 16;

// The catalog, in the order that mapping walks it.
extern const std::array<CsvField, kCsvFieldCount> csvFields;
// The practice-management systems the user chooses from; "Auto-detect" first.
extern const std::array<const char*, 6> pmSystems;

// Position of a field key in the catalog, or nothing for an unknown key.
std::optional<std::size_t> csvFieldIndex(std::string_view key) noexcept;

// Field -> zero-based column of the header row; unmapped fields hold nothing.
struct CsvColumnMapping {
  std::array<std::optional<std::size_t>, kCsvFieldCount> columns{};

  std::optional<std::size_t> column(std::string_view key) const noexcept {
    const auto i = csvFieldIndex(key);
    return i ? columns[*i] : std::nullopt;
  }
  void set(std::string_view key, std::size_t column) {
    if (const auto i = csvFieldIndex(key)) columns[*i] = column;
  }
  std::size_t mappedCount() const noexcept;
  bool coversRequired() const noexcept;
  bool operator==(const CsvColumnMapping&) const = default;
};

// A saved mapping: column headers only, never patient data.
struct CsvTemplate {
  std::string id;
  std::string name;
  std::string pmSystem;
  std::vector<std::pair<std::string, std::string>> headersByField;  // field key -> header text
  std::string createdAt;  // ISO 8601 timestamp with milliseconds, UTC
};

// Trim, a blank between words written together and no signs (spacedWords),
// lower-case, runs of "_" and "-" to one blank, runs of white space to one blank.
std::string normalizeHeader(std::string_view header);

CsvColumnMapping autoMapColumns(const CsvRow& header, std::string_view pmSystem = "Auto-detect");

// A new template from the current mapping; a fresh id unless one is given.
CsvTemplate makeCsvTemplate(std::string_view name, std::string_view pmSystem, const CsvRow& header,
                            const CsvColumnMapping& mapping, std::optional<std::string> id = std::nullopt);

CsvColumnMapping applyCsvTemplate(const CsvRow& header, const CsvTemplate& tpl);

// The template that covers the required fields and maps the most; the earliest
// wins a tie. Nothing when none covers the required fields.
const CsvTemplate* bestCsvTemplate(const CsvRow& header, const std::vector<CsvTemplate>& templates);

// The valid templates of a bundle (or a bare list); empty for any defect of the JSON.
std::vector<CsvTemplate> importCsvTemplates(std::string_view json);

// A practice export read for its column mapping: the header row first, then
// the data rows, each with the line of the file it starts on. The header is
// the first of the opening lines (readTableFromHeader) that names a date of
// service and a procedure code (as autoMapColumns maps them) and holds no data;
// report titles above it are left out. When no header is found the first row
// stands as the header and `headerFound` is false.
using PracticeCsv = HeaderedTable;
PracticeCsv readPracticeCsv(std::string_view text);

// The next CSV file id of this engine instance: csv1, csv2, ...
std::string nextCsvFileId();

// Rows (the first being the header) to a SubmissionFile of kind "CSV". Every
// data row left out because something in it could not be read (no CPT, a
// date of service that cannot be read, a charge that is not an amount or is
// negative) is added to `skips` when given, with why. The rows left out by
// design (a ledger row that is no charge, a total or a report's line, a
// charge's reversal and a charge reversed in full) go to `leftOut` when given,
// else to `skips` with why. `lines` names the line of the file each row starts
// on (rows[i] on lines[i]); without it the rows are taken to stand on lines 1,
// 2, 3 ...
SubmissionFile csvToSubmissionFile(const CsvRows& rows, const CsvColumnMapping& mapping, std::string_view fileName,
                                   std::optional<std::string> fileId = std::nullopt, RowSkips* skips = nullptr,
                                   std::span<const std::size_t> lines = {}, LeftOutRows* leftOut = nullptr);

// The rows the conversion leaves out by design under the mapping, by their
// row type and code cell (a reversal is told only by converting).
LeftOutRows rowsLeftOutByDesign(const CsvRows& rows, const CsvColumnMapping& mapping,
                                std::span<const std::size_t> lines = {});

// Milliseconds since the epoch as an ISO 8601 UTC timestamp (2024-03-01T12:00:00.000Z).
std::string isoTimestamp(std::int64_t epochMillis);
std::int64_t currentTimeMillis();

}  // namespace qv
