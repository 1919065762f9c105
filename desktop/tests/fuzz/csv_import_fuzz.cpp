// libFuzzer target: the practice-management CSV import. The input is read as
// a claims export (mapped automatically under every preset, and by a template
// made from that mapping; every data row a line, a skipped row or a row left
// out by design) and as a template bundle, whose templates are then
// applied to the export's header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "ingest/csv_import.h"
#include "ingest/csv_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = qv::fuzz::textOf(data, size);
  const qv::CsvRows rows = qv::parseCsvText(text);
  const qv::CsvRow header = rows.empty() ? qv::CsvRow{} : rows.front();
  for (const char* system : qv::pmSystems) {
    const qv::CsvColumnMapping mapping = qv::autoMapColumns(header, system);
    for (const auto& column : mapping.columns)
      if (column && *column >= header.size()) std::abort();
    qv::RowSkips skips;
    qv::LeftOutRows leftOut;
    const qv::SubmissionFile file = qv::csvToSubmissionFile(rows, mapping, "export.csv", "csv1", &skips, {}, &leftOut);
    // Every data row becomes a line, or is counted as skipped or as left out
    // by design (a charge reversed in full with its reversal).
    std::size_t lines = 0;
    for (const auto& claim : file.claims) {
      if (claim.id.empty() || claim.lines.empty()) std::abort();
      lines += claim.lines.size();
    }
    if (!rows.empty() && lines + skips.count() + leftOut.count() != rows.size() - 1) std::abort();
    // Told without the split, the same rows are all skipped.
    qv::RowSkips all;
    (void)qv::csvToSubmissionFile(rows, mapping, "export.csv", "csv1", &all);
    if (all.count() != skips.count() + leftOut.count()) std::abort();
    const qv::CsvTemplate made = qv::makeCsvTemplate("fuzz", system, header, mapping, "tpl-1");
    (void)qv::applyCsvTemplate(header, made);
  }
  const std::vector<qv::CsvTemplate> templates = qv::importCsvTemplates(text);
  for (const auto& t : templates) (void)qv::applyCsvTemplate(header, t);
  (void)qv::bestCsvTemplate(header, templates);
  for (const auto& row : rows)
    for (const auto& cell : row) (void)qv::normalizeCsvDate(cell);
  return 0;
}
