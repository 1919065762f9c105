// Exports of the export writers: each reads the held (isolated) remittance files
// and the kept analysis by handle, masks through the page redactor, takes every
// date it prints from `now`, and answers the file's text or bytes as the raw
// response body.
#include "../exports/deadline_calendar.h"
#include "../exports/export_layouts.h"
#include "../exports/quickbooks.h"
#include "../exports/service_lines_csv.h"
#include "../exports/workbook.h"
#include "abi.h"
#include "export_layout_json.h"
#include "handle_args.h"
#include "page_redactor.h"

using qv::JsonWriter;

// args: {remits, analysis, now}: the six-sheet workbook (.xlsx bytes).
QV_ENTRY(qv_export_workbook_xlsx) {
  const auto remits = qv::abi::remitFiles(args, "remits");
  return qv::exportWorkbookXlsx(remits, qv::abi::analysisOf(args), qv::pageRedactor(), qv::abi::exportMoment(args));
}

// args: {remits, analysis}: the fixed service-line CSV.
QV_ENTRY(qv_export_service_lines_csv) {
  const auto remits = qv::abi::remitFiles(args, "remits");
  return qv::exportServiceLinesCsv(remits, qv::abi::analysisOf(args), qv::pageRedactor());
}

// args: {layout, remits, analysis}: the CSV of a layout.
QV_ENTRY(qv_export_layout_csv) {
  if (!args.has("layout")) throw qv::abi::ArgumentError("missing argument layout");
  const qv::ExportLayout layout = qv::readExportLayout(args.json()["layout"]);
  const auto remits = qv::abi::remitFiles(args, "remits");
  return qv::exportLayoutCsv(layout, remits, qv::abi::analysisOf(args), qv::pageRedactor());
}

// args: {analysis, now}: the deadline calendar of the recovery queue.
QV_ENTRY(qv_export_deadlines_ics) {
  const qv::Analysis& analysis = qv::abi::analysisOf(args);
  return qv::exportDeadlinesIcs(analysis.items, qv::pageRedactor(), qv::abi::exportMoment(args));
}

// args: {remits}: the QuickBooks Online deposits CSV.
QV_ENTRY(qv_export_qbo_deposits_csv) { return qv::exportQboDepositsCsv(qv::abi::remitFiles(args, "remits")); }

// args: {remits}: the QuickBooks Desktop IIF deposits under the default accounts.
QV_ENTRY(qv_export_quickbooks_iif) { return qv::exportQuickbooksIif(qv::abi::remitFiles(args, "remits")); }

// The columns each layout target can export.
QV_ENTRY(qv_export_column_catalog) {
  (void)args;
  JsonWriter w;
  qv::writeExportColumnCatalog(w);
  return w.take();
}

// The three preset layouts.
QV_ENTRY(qv_preset_export_layouts) {
  (void)args;
  JsonWriter w;
  w.beginArray();
  for (const auto& layout : qv::presetExportLayouts()) qv::writeJson(w, layout);
  w.endArray();
  return w.take();
}

// args: {id, name, target, enabledKeys?}: a new layout of the target's catalog.
QV_ENTRY(qv_make_export_layout) {
  const std::string target = args.requiredString("target");
  const auto parsed = qv::exportTargetFromName(target);
  if (!parsed) throw qv::abi::ArgumentError("argument target must be lines, claims or queue, not " + target);
  std::optional<std::vector<std::string>> keys;
  if (args.has("enabledKeys")) {
    const auto& list = args.json()["enabledKeys"];
    if (!list.is_array()) throw qv::abi::ArgumentError("argument enabledKeys must be a list of strings");
    keys.emplace();
    for (const auto& key : list) {
      if (!key.is_string()) throw qv::abi::ArgumentError("argument enabledKeys must be a list of strings");
      keys->push_back(key.get<std::string>());
    }
  }
  JsonWriter w;
  qv::writeJson(w, qv::makeExportLayout(args.requiredString("id"), args.requiredString("name"), *parsed, keys));
  return w.take();
}
