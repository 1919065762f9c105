// The printed documents over a large analysis (native build): by default 500
// generated files of 200 claims each (100,000 claims). Times the monthly report,
// an appeal letter (composed, as PDF and as DOCX, with the lookups of its item
// and its claim as the engine entry makes them) and a single-claim extract, with
// masking on and the redactor seeded with every file, as the page has it.
//
//   documents_bench [files] [claims per file] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "analysis/claim_context.h"
#include "analysis_inputs.h"
#include "exports/appeal_letter.h"
#include "exports/claim_extract.h"
#include "exports/monthly_report.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs `make` the given number of times; prints the best and median time and the size.
void timeIt(const char* what, int rounds, const std::function<std::string()>& make) {
  std::vector<double> times;
  std::size_t size = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    size = make().size();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%-34s best %8.2f ms, median %8.2f ms, %zu bytes\n", what, times.front(), times[times.size() / 2], size);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t files = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 500;
  const std::size_t claimsPerFile = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 200;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;

  const qv::bench::AnalysisInputs inputs = qv::bench::makeAnalysisInputs(files, claimsPerFile);
  const auto remits = inputs.remitPointers();
  const qv::Analysis analysis = qv::analyze(remits, inputs.submissionPointers(), inputs.options);
  qv::PhiRedactor red(true);
  red.seed(remits, inputs.submissionPointers());
  std::printf("analysis: %zu files, %lld claims, %zu lines, %zu items, %zu payers\n", files,
              static_cast<long long>(analysis.summary.claims), analysis.lines.size(), analysis.items.size(),
              analysis.payers.size());

  // Every tenth item in review, so the reviewer totals look up work items too.
  qv::WorkItemMap workItems;
  for (std::size_t i = 0; i < analysis.items.size(); i += 10)
    workItems[qv::workItemKey(analysis.items[i])] = {qv::WorkStatus::Appealed, std::nullopt, 1000, std::nullopt, ""};
  const std::string today = "2024-12-31";

  timeIt("monthly report (PDF)", rounds, [&] {
    return qv::exportMonthlyReportPdf({"Bench Practice", "12-3456789", files, analysis, workItems, red, today});
  });

  // The last item with a claim: its claim lies in the last files.
  const auto withClaim = std::find_if(analysis.items.rbegin(), analysis.items.rend(),
                                      [](const qv::RecoveryItem& item) { return item.claimId.has_value(); });
  if (withClaim == analysis.items.rend()) {
    std::printf("no item with a claim\n");
    return 1;
  }
  const std::string itemId(withClaim->id);
  const auto letter = [&](auto write) {
    // The item by its id and its claim among the files, as the engine entry finds them.
    const qv::RecoveryItem& item = *std::find_if(analysis.items.begin(), analysis.items.end(),
                                                 [&](const qv::RecoveryItem& i) { return i.id == itemId; });
    const qv::ClaimContext context = qv::findClaimContext(remits, item);
    return write(qv::AppealLetterInput{item, context.claim, context.payment, red, "Bench Practice", "12-3456789", today});
  };
  timeIt("appeal letter (composed)", rounds, [&] {
    return letter([](const qv::AppealLetterInput& in) { return qv::composeAppealLetter(in).paragraphs[6]; });
  });
  timeIt("appeal letter (PDF)", rounds, [&] { return letter(qv::appealLetterPdf); });
  timeIt("appeal letter (DOCX)", rounds, [&] { return letter(qv::appealLetterDocx); });
  timeIt("single-claim extract (PDF)", rounds, [&] {
    const qv::ClaimContext context = qv::findClaim(remits, *withClaim->claimId);
    return qv::exportClaimEobPdf(*context.payment, *context.claim, red, today);
  });
  return 0;
}
