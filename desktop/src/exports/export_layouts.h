// User-defined CSV layouts: the catalog of exportable columns for each target
// (service lines, claims, recovery queue), the three preset layouts every
// workspace starts with, and the writer of a layout.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../analysis/analysis_records.h"
#include "../analysis/phi_redactor.h"
#include "piece_text.h"

namespace qv {

enum class ExportTarget { Lines, Claims, Queue };
inline constexpr std::size_t kExportTargetCount = 3;

// "lines", "claims", "queue", by the enum's value.
inline constexpr std::array<std::string_view, kExportTargetCount> exportTargetNames = {"lines", "claims", "queue"};

inline constexpr std::string_view exportTargetName(ExportTarget target) {
  return exportTargetNames[static_cast<std::size_t>(target)];
}
std::optional<ExportTarget> exportTargetFromName(std::string_view name) noexcept;

struct ExportColumnDef {
  std::string_view key;
  std::string_view defaultHeader;
};

// The target's columns in catalog order.
std::span<const ExportColumnDef> exportColumnCatalog(ExportTarget target) noexcept;

struct ExportColumn {
  std::string key;     // a key of the target's catalog
  std::string header;  // the header written
  bool enabled = true;

  friend bool operator==(const ExportColumn&, const ExportColumn&) = default;
};

struct ExportLayout {
  std::string id;
  std::string name;
  ExportTarget target = ExportTarget::Lines;
  std::vector<ExportColumn> columns;  // in output order

  friend bool operator==(const ExportLayout&, const ExportLayout&) = default;
};

// The target's catalog under the default headers; every column enabled when no
// keys are given, else exactly the listed ones (the list's order does not matter).
ExportLayout makeExportLayout(std::string id, std::string name, ExportTarget target,
                              const std::optional<std::vector<std::string>>& enabledKeys = std::nullopt);

// "Quorvane Full Service Lines", "PM Posting Compact", "Recovery Queue Summary".
std::vector<ExportLayout> presetExportLayouts();

// The CSV of the layout's enabled columns, in the layout's order.
std::string exportLayoutCsv(const ExportLayout& layout, const std::vector<const RemitFile*>& remitFiles,
                            const Analysis& analysis, PhiRedactor& redactor);
// The same text, written into `out` row by row.
void writeLayoutCsv(const ExportLayout& layout, const std::vector<const RemitFile*>& remitFiles,
                    const Analysis& analysis, PhiRedactor& redactor, PieceText& out);

}  // namespace qv
