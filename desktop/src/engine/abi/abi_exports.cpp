// Exports of the export writers: each reads the held (isolated) remittance files
// and the kept analysis by handle, masks through the page redactor, takes every
// date it prints from `now`, and answers the file's bytes (text as UTF-8) as the
// raw response body; the large text exports hand their answer out in pieces as
// they write it. The workbook is also written a step at a time
// (qv_workbook_stream_*), for the page, which deflates its parts beside the
// engine and packs them with the headers of qv_zip_frame.
#include <algorithm>
#include <map>
#include <memory>

#include "../../exports/deadline_calendar.h"
#include "../../exports/export_layouts.h"
#include "../../exports/quickbooks.h"
#include "../../exports/raw_x12.h"
#include "../../exports/service_lines_csv.h"
#include "../../exports/workbook.h"
#include "../../exports/zip_writer.h"
#include "abi.h"
#include "../json/export_layout_json.h"
#include "handle_args.h"
#include "page_redactor.h"
#include "store.h"

using qv::JsonWriter;

// args: {remits, analysis, now}: the six-sheet workbook (.xlsx bytes).
QV_ENTRY(qv_export_workbook_xlsx) {
  const auto remits = qv::abi::remitFiles(args, "remits");
  return qv::exportWorkbookXlsx(remits, qv::abi::analysisOf(args), qv::pageRedactor(), qv::abi::exportMoment(args));
}

// args: {remits, analysis}: the fixed service-line CSV.
QV_ENTRY(qv_export_service_lines_csv) {
  const auto remits = qv::abi::remitFiles(args, "remits");
  qv::PieceText out(qv::abi::answerPiece);
  qv::writeServiceLinesCsv(remits, qv::abi::analysisOf(args), qv::pageRedactor(), out);
  return out.take();
}

// args: {layout, remits, analysis}: the CSV of a layout.
QV_ENTRY(qv_export_layout_csv) {
  if (!args.has("layout")) throw qv::abi::ArgumentError("missing argument layout");
  const qv::ExportLayout layout = qv::readExportLayout(args.json()["layout"]);
  const auto remits = qv::abi::remitFiles(args, "remits");
  qv::PieceText out(qv::abi::answerPiece);
  qv::writeLayoutCsv(layout, remits, qv::abi::analysisOf(args), qv::pageRedactor(), out);
  return out.take();
}

// args: {remits}: the raw segment text of the files ("### <name>" before each).
QV_ENTRY(qv_export_raw_x12) {
  const auto remits = qv::abi::remitFiles(args, "remits");
  qv::PieceText out(qv::abi::answerPiece);
  qv::writeRawX12(remits, qv::pageRedactor(), out);
  return out.take();
}

namespace {

void putU32(std::string& out, std::uint64_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// A workbook being written a step at a time, with what it reads held until it is closed.
struct OpenWorkbook {
  std::vector<std::shared_ptr<const void>> held;
  std::uint64_t redactorGeneration = 0;
  std::unique_ptr<qv::WorkbookStream> stream;
};

std::map<std::uint32_t, OpenWorkbook>& openWorkbooks() {
  static std::map<std::uint32_t, OpenWorkbook> open;
  return open;
}

OpenWorkbook& openWorkbook(const qv::abi::Args& args) {
  const auto number = args.integer("stream");
  const auto it = openWorkbooks().find(static_cast<std::uint32_t>(number));
  if (number <= 0 || it == openWorkbooks().end())
    throw qv::abi::ArgumentError("no workbook is being written under " + std::to_string(number));
  return it->second;
}

}  // namespace

// args: {remits, analysis, now}: starts the six-sheet workbook, to be written a
// step at a time; answers {stream, parts: [{name, weight}]}, the package's parts
// in order with each one's share of the work.
QV_ENTRY(qv_workbook_stream_open) {
  static std::uint32_t next = 1;
  const auto remits = qv::abi::remitFiles(args, "remits");
  const qv::Analysis& analysis = qv::abi::analysisOf(args);
  OpenWorkbook open;
  const qv::EngineStore& store = qv::engineStore();
  for (const qv::EngineHandle handle : qv::abi::handleList(args, "remits")) open.held.push_back(store.keepAlive(handle));
  open.held.push_back(store.keepAlive(static_cast<qv::EngineHandle>(args.integer("analysis"))));
  open.redactorGeneration = qv::pageRedactorGeneration();
  open.stream = std::make_unique<qv::WorkbookStream>(remits, analysis, qv::pageRedactor(), qv::abi::exportMoment(args));
  const std::uint32_t number = next++;
  JsonWriter w;
  w.beginObject().field("stream", static_cast<std::int64_t>(number)).key("parts").beginArray();
  const auto& names = open.stream->partNames();
  const auto& weights = open.stream->partWeights();
  for (std::size_t i = 0; i < names.size(); ++i)
    w.beginObject().field("name", names[i]).field("weight", static_cast<std::int64_t>(weights[i])).endObject();
  w.endArray().endObject();
  openWorkbooks().emplace(number, std::move(open));
  return w.take();
}

// args: {stream, budget?}: the workbook's next step, about `budget` bytes of XML
// (4 MiB by default): three 32-bit numbers (1 once every part is complete, else
// 0; the rows written in ten-thousandths of all; the count of pieces), then each
// piece: its part's number, its length and its bytes. Numbers are little-endian.
QV_ENTRY(qv_workbook_stream_next) {
  OpenWorkbook& open = openWorkbook(args);
  // A new redactor would give the rest of the workbook other tokens.
  if (qv::pageRedactorGeneration() != open.redactorGeneration)
    throw std::runtime_error("the masking changed while the workbook was written; export it again");
  const auto budget = std::clamp<std::int64_t>(args.integer("budget", qv::kWorkbookStepBytes), 64 << 10, 64 << 20);
  std::string out(12, '\0');  // the three numbers, written once they are known
  out.reserve(static_cast<std::size_t>(budget) + (1 << 20));
  std::uint32_t pieces = 0;
  const bool done = open.stream->next(static_cast<std::size_t>(budget), [&](std::size_t part, std::string_view xml) {
    putU32(out, part);
    putU32(out, xml.size());
    out.append(xml);
    ++pieces;
  });
  std::string head;
  putU32(head, done ? 1 : 0);
  putU32(head, static_cast<std::uint32_t>(open.stream->progress() * 10000));
  putU32(head, pieces);
  out.replace(0, head.size(), head);
  return out;
}

// args: {stream}: ends a workbook (also one not complete) and lets go of what it held.
QV_ENTRY(qv_workbook_stream_close) {
  openWorkbooks().erase(static_cast<std::uint32_t>(args.integer("stream")));
  return "null";
}

// args: {parts: [{name, crc, size, compressedSize}]}: the headers of a zip
// archive of parts deflated elsewhere: the count, then each part's local header
// (its length and bytes), then the central directory with the end record.
QV_ENTRY(qv_zip_frame) {
  if (!args.has("parts") || !args.json()["parts"].is_array()) throw qv::abi::ArgumentError("argument parts must be a list");
  const auto& list = args.json()["parts"];
  std::vector<qv::DeflatedEntry> entries;
  for (const auto& part : list) {
    const auto number = [&](const char* name) -> std::uint64_t {
      const auto value = part.is_object() && part.contains(name) ? qv::abi::wholeNumberOf(part[name]) : std::nullopt;
      if (!value || *value < 0) throw qv::abi::ArgumentError(std::string("parts[].") + name + " must be a whole number");
      return static_cast<std::uint64_t>(*value);
    };
    if (!part.is_object() || !part.contains("name") || !part["name"].is_string())
      throw qv::abi::ArgumentError("parts[].name must be a string");
    const std::uint64_t crc = number("crc");
    if (crc > 0xFFFFFFFFu) throw qv::abi::ArgumentError("parts[].crc must be a 32-bit number");
    entries.push_back({part["name"].get<std::string>(), static_cast<std::uint32_t>(crc), number("size"),
                       number("compressedSize")});
  }
  const qv::ZipFrame frame = qv::zipFrame(entries);
  std::string out;
  putU32(out, frame.localHeaders.size());
  for (const std::string& header : frame.localHeaders) {
    putU32(out, header.size());
    out += header;
  }
  return out + frame.directory;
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
