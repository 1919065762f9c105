// Exports of the practice-management CSV import.
#include "../../ingest/csv_import.h"
#include "abi.h"
#include "../json/csv_import_json.h"
#include "../json/ingest_json.h"
#include "../json/submission_json.h"

namespace {

const nlohmann::json& argument(const qv::abi::Args& args, const char* name) {
  if (!args.has(name)) throw qv::abi::ArgumentError(std::string("missing argument ") + name);
  return args.json()[name];
}

}  // namespace

// The field catalog and the practice-management systems.
QV_ENTRY(qv_csv_catalog) {
  (void)args;
  qv::JsonWriter w;
  w.beginObject().key("fields").beginArray();
  for (const auto& f : qv::csvFields)
    w.beginObject().field("key", f.key).field("label", f.label).field("required", f.required).endObject();
  w.endArray().key("pmSystems").beginArray();
  for (const char* s : qv::pmSystems) w.value(s);
  w.endArray().endObject();
  return w.take();
}

// args: {header, pmSystem?}
QV_ENTRY(qv_auto_map_columns) {
  const auto mapping =
      qv::autoMapColumns(qv::readCsvRow(argument(args, "header")), args.string("pmSystem", "Auto-detect"));
  qv::JsonWriter w;
  qv::writeJson(w, mapping);
  return w.take();
}

// args: {name, pmSystem, header, mapping, id?}
QV_ENTRY(qv_make_csv_template) {
  std::optional<std::string> id;
  if (args.has("id")) id = args.string("id");
  const auto tpl = qv::makeCsvTemplate(args.string("name"), args.string("pmSystem"),
                                       qv::readCsvRow(argument(args, "header")),
                                       qv::readCsvMapping(argument(args, "mapping")), id);
  qv::JsonWriter w;
  qv::writeJson(w, tpl);
  return w.take();
}

// args: {header, template}
QV_ENTRY(qv_apply_csv_template) {
  const auto mapping =
      qv::applyCsvTemplate(qv::readCsvRow(argument(args, "header")), qv::readCsvTemplate(argument(args, "template")));
  qv::JsonWriter w;
  qv::writeJson(w, mapping);
  return w.take();
}

// args: {header, templates}; the position of the best template, or null.
QV_ENTRY(qv_best_csv_template) {
  const auto templates = qv::readCsvTemplates(argument(args, "templates"));
  const qv::CsvTemplate* best = qv::bestCsvTemplate(qv::readCsvRow(argument(args, "header")), templates);
  return best ? std::to_string(best - templates.data()) : std::string("null");
}

// payload: the JSON text of a template file.
QV_ENTRY(qv_import_csv_templates) {
  const auto templates = qv::importCsvTemplates(args.payloadText());
  qv::JsonWriter w;
  w.beginArray();
  for (const auto& t : templates) qv::writeJson(w, t);
  w.endArray();
  return w.take();
}

// args: {text}
QV_ENTRY(qv_normalize_csv_date) {
  qv::JsonWriter w;
  w.value(qv::normalizeCsvDate(args.string("text")));
  return w.take();
}

// args: {text}
QV_ENTRY(qv_normalize_header) {
  qv::JsonWriter w;
  w.value(qv::normalizeHeader(args.string("text")));
  return w.take();
}

// args: {rows, lines?, mapping}: the rows the conversion leaves out by design
// (a ledger's payments and adjustments, totals, report lines), by kind.
QV_ENTRY(qv_csv_rows_left_out) {
  qv::JsonWriter w;
  qv::writeJson(w, qv::mappedCsvLeftOut(args.json()));
  return w.take();
}

// args: {rows, lines?, mapping, fileName, fileId?}
QV_ENTRY(qv_csv_to_submission_file) {
  std::optional<std::string> fileId;
  if (args.has("fileId")) fileId = args.string("fileId");
  const auto file = qv::convertMappedCsv(args.json(), args.string("fileName"), fileId);
  qv::JsonWriter w;
  qv::writeJson(w, file);
  return w.take();
}
