// The export writers over the analysis of the benchmark inputs (native build):
// by default 500 generated files of 200 claims each (100,000 claims). Reports
// each writer's time, output size and peak heap (counted by heap_counter.h,
// output included) relative to its output, and the workbook's cells per second.
// The printed documents (monthly report, appeal letter, single-claim extract)
// are written with masking on and the redactor seeded with every file, as the
// page has them; a letter's time includes finding its item and claim.
//
//   export_bench [files] [claims per file] [rounds] [folder]
//
// With a folder, the generated 835 files are also written there, with the id of
// the item whose letter the WebAssembly benchmark writes (letter-item.txt), for
// export_bench_wasm.mjs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "analysis/analyze.h"
#include "analysis/claim_context.h"
#include "analysis_inputs.h"
#include "exports/appeal_letter.h"
#include "exports/claim_extract.h"
#include "exports/deadline_calendar.h"
#include "exports/export_layouts.h"
#include "exports/monthly_report.h"
#include "exports/quickbooks.h"
#include "exports/service_lines_csv.h"
#include "exports/workbook.h"
#include "heap_counter.h"
#include "ingest/zip_reader.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kNow = "2024-12-31T12:00:00.000Z";

struct Measured {
  double bestMs = 0;
  double medianMs = 0;
  std::size_t bytes = 0;
  double peakRatio = 0;  // peak heap during the call over the output's size
};

// Runs the writer `rounds` times; the first round also measures its peak heap.
Measured measure(int rounds, const std::function<std::string()>& write) {
  Measured m;
  std::vector<double> ms;
  for (int round = 0; round < rounds; ++round) {
    const std::size_t before = qv::bench::liveBytes.load();
    qv::bench::peakBytes = before;
    const auto start = Clock::now();
    const std::string out = write();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (round == 0) {
      m.bytes = out.size();
      m.peakRatio = static_cast<double>(qv::bench::peakBytes.load() - before) / static_cast<double>(out.size());
    }
  }
  std::sort(ms.begin(), ms.end());
  m.bestMs = ms.front();
  m.medianMs = ms[ms.size() / 2];
  return m;
}

// The last item with a claim (its claim lies in the last files): the letter the
// benchmarks write.
const qv::RecoveryItem* letterItem(const qv::Analysis& analysis) {
  const auto hit = std::find_if(analysis.items.rbegin(), analysis.items.rend(),
                                [](const qv::RecoveryItem& item) { return item.claimId.has_value(); });
  return hit == analysis.items.rend() ? nullptr : &*hit;
}

void report(const char* name, const Measured& m) {
  std::printf("%-28s %8.1f ms best, %8.1f ms median, %7.1f MB, peak heap %.2f x output\n", name, m.bestMs,
              m.medianMs, static_cast<double>(m.bytes) / 1e6, m.peakRatio);
}

}  // namespace

int main(int argc, char** argv) {
  qv::bench::keepFreedMemory();
  const auto [files, claimsPerFile] = qv::bench::inputSizeFromArgs(argc, argv);
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

  const qv::bench::AnalysisInputs inputs(files, claimsPerFile);
  if (argc > 4) {
    const std::filesystem::path dir = argv[4];
    std::filesystem::create_directories(dir);
    for (std::size_t i = 0; i < files; ++i)
      std::ofstream(dir / ("era" + std::to_string(i) + ".835"), std::ios::binary) << qv::bench::analysisRemitText(i, claimsPerFile);
    // The files alone give the same item ids in the WebAssembly benchmark.
    const qv::Analysis filesAlone = qv::analyze(inputs.remitPointers, {}, inputs.options);
    if (const qv::RecoveryItem* item = letterItem(filesAlone)) std::ofstream(dir / "letter-item.txt") << item->id;
  }

  const qv::Analysis analysis = qv::analyze(inputs.remitPointers, inputs.submissionPointers, inputs.options);
  std::printf("analysis: %zu files, %lld claims, %zu lines, %zu items\n", files,
              static_cast<long long>(analysis.summary.claims), analysis.lines.size(), analysis.items.size());

  const auto workbook = [&](const char* name, const qv::Analysis& of, bool masking) {
    qv::PhiRedactor redactor(masking);
    redactor.seed(inputs.remitPointers, inputs.submissionPointers);
    std::uint64_t cells = 0;
    const Measured book = measure(rounds, [&] {
      auto result = qv::writeWorkbookXlsx(inputs.remitPointers, of, redactor, kNow);
      cells = result.cells;
      return std::move(result.bytes);
    });
    const std::string bytes = qv::exportWorkbookXlsx(inputs.remitPointers, of, redactor, kNow);
    std::uint64_t xml = 0;
    const qv::ZipArchive archive(qv::bytesOf(bytes));
    for (const auto& e : archive.entries()) xml += e.uncompressedSize;
    report(name, book);
    std::printf("%-28s %.2f million cells, %.0f MB of XML: %.2f million cells/s best, %.2f million cells/s median\n", "",
                static_cast<double>(cells) / 1e6, static_cast<double>(xml) / 1e6,
                static_cast<double>(cells) / book.bestMs / 1e3, static_cast<double>(cells) / book.medianMs / 1e3);
  };
  workbook("workbook", analysis, false);
  workbook("workbook (masked)", analysis, true);
  {
    // The files alone (no submitted claims), as the WebAssembly benchmark loads them.
    const qv::Analysis filesAlone = qv::analyze(inputs.remitPointers, {}, inputs.options);
    workbook("workbook (files alone)", filesAlone, false);
  }

  qv::PhiRedactor redactor(false);
  report("service-line CSV", measure(rounds, [&] { return qv::exportServiceLinesCsv(inputs.remitPointers, analysis, redactor); }));
  for (const auto& layout : qv::presetExportLayouts())
    report(("layout " + layout.id).c_str(),
           measure(rounds, [&] { return qv::exportLayoutCsv(layout, inputs.remitPointers, analysis, redactor); }));
  report("deadline calendar", measure(rounds, [&] { return qv::exportDeadlinesIcs(analysis.items, redactor, kNow); }));
  report("QuickBooks deposits CSV", measure(rounds, [&] { return qv::exportQboDepositsCsv(inputs.remitPointers); }));
  report("QuickBooks IIF", measure(rounds, [&] { return qv::exportQuickbooksIif(inputs.remitPointers); }));

  qv::PhiRedactor masked(true);
  masked.seed(inputs.remitPointers, inputs.submissionPointers);
  const std::string today(kNow.substr(0, 10));
  // Every tenth item in review, so the reviewer totals look work items up.
  qv::WorkItemMap workItems;
  for (std::size_t i = 0; i < analysis.items.size(); i += 10)
    workItems[qv::workItemKey(analysis.items[i])] = {qv::WorkStatus::Appealed, std::nullopt, 1000, std::nullopt, ""};
  report("monthly report (masked)", measure(rounds, [&] {
           return qv::exportMonthlyReportPdf(
               {"Bench Practice", "12-3456789", files, analysis, workItems, masked, today});
         }));
  const qv::RecoveryItem* item = letterItem(analysis);
  if (!item) return 0;
  const std::string itemId(item->id);
  const auto letter = [&](auto write) {
    return measure(rounds, [&] {
      const auto found = std::find_if(analysis.items.begin(), analysis.items.end(),
                                      [&](const qv::RecoveryItem& i) { return i.id == itemId; });
      const qv::ClaimContext context = qv::findClaimContext(inputs.remitPointers, *found);
      return write(qv::AppealLetterInput{*found, context.claim, context.payment, masked, "Bench Practice",
                                         "12-3456789", today});
    });
  };
  report("appeal letter PDF (masked)", letter(qv::appealLetterPdf));
  report("appeal letter DOCX (masked)", letter(qv::appealLetterDocx));
  report("single-claim extract (masked)", measure(rounds, [&] {
           const qv::ClaimContext context = qv::findClaim(inputs.remitPointers, *item->claimId);
           return qv::exportClaimEobPdf(*context.payment, *context.claim, masked, today);
         }));
  return 0;
}
