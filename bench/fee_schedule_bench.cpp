// A multi-payer contract fee schedule in the engine (native build): for each fee
// CSV given (bench/fee_csv_gen.mjs writes them: 40 payers, one code a row),
// reading it through the engine's entry (rows answered as JSON), keeping it for
// the analyses (the rows read from JSON and indexed, as the page gives it once),
// and the analysis of generated remittances (by default 500 files of 200 claims,
// 100,000 claims, as analysis_bench makes them) with that schedule kept, beside
// the same analysis without it and with its rows handed to the analysis itself
// (indexed again by each analysis, as before the engine kept it).
//
// The analyses are timed in CPU time (the median of the rounds), steadier than
// the wall clock on a busy machine.
//
//   fee_schedule_bench <fees.csv>... [--files N] [--claims N] [--rounds N]
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <stdlib.h>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/analyze.h"
#include "analysis_inputs.h"
#include "engine/json/analysis_json.h"
#include "engine_entries.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Calls the export of that name; exits on a failure. The answer's body.
std::string call(std::string_view entry, std::string_view args, std::string_view payload = {}) {
  qv::test::EntryAnswer answer = qv::test::callRegistered(entry, args, payload);
  if (answer.status != 0) {
    std::fprintf(stderr, "%s failed: %s\n", std::string(entry).c_str(), answer.body.c_str());
    std::exit(1);
  }
  return std::move(answer.body);
}

// The load average over the last minute, printed beside the figures.
double load() {
  double avg[1] = {0};
  return getloadavg(avg, 1) == 1 ? avg[0] : 0;
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// CPU time of this thread in milliseconds: steadier than the wall clock on a busy machine.
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The CPU time of one analysis under the options.
double analysisMs(const qv::bench::AnalysisInputs& inputs, const qv::AnalysisOptions& options) {
  const double start = cpuMs();
  const qv::Analysis analysis = qv::analyze(inputs.remitPointers, inputs.submissionPointers, options);
  return cpuMs() - start;
}

struct Times {
  std::vector<double> ms;
  double best() const { return *std::min_element(ms.begin(), ms.end()); }
  double middle() const { return median(ms); }
};

}  // namespace

int main(int argc, char** argv) {
  qv::bench::keepFreedMemory();
  std::vector<std::string> files;
  std::size_t remitFiles = 500, claimsPerFile = 200;
  int rounds = 7;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--files" && i + 1 < argc) remitFiles = std::strtoul(argv[++i], nullptr, 10);
    else if (arg == "--claims" && i + 1 < argc) claimsPerFile = std::strtoul(argv[++i], nullptr, 10);
    else if (arg == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
    else files.emplace_back(arg);
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: fee_schedule_bench <fees.csv>... [--files N] [--claims N] [--rounds N]\n");
    return 2;
  }

  const qv::bench::AnalysisInputs inputs(remitFiles, claimsPerFile);
  qv::AnalysisOptions without = inputs.options;
  without.feeSchedule.clear();
  std::printf("the analysis of %zu files of %zu claims, cpu time, best and median of %d rounds, the analyses without "
              "and with the schedule taking turns\n",
              remitFiles, claimsPerFile, rounds);

  for (const std::string& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string csv = text.str();

    auto start = Clock::now();
    const std::string rowsJson = call("qv_parse_fee_schedule_csv", "", csv);
    const double readMs = msSince(start);
    // The page gives the rows it holds: those of the answer.
    const nlohmann::json answer = nlohmann::json::parse(rowsJson);
    const nlohmann::json& rows = answer.is_array() ? answer : answer.at("rows");
    const std::string rowsText = rows.dump();
    start = Clock::now();
    call("qv_keep_fee_schedule", "", rowsText);
    const double keepMs = msSince(start);
    std::printf("== %s: %zu rows, %.1f MB\n", path.c_str(), rows.size(), static_cast<double>(csv.size()) / 1e6);
    std::printf("  read through the engine: %.1f ms (%.1f MB of rows as JSON); kept for the analyses: %.1f ms (load %.1f)\n",
                readMs, static_cast<double>(rowsJson.size()) / 1e6, keepMs, load());

    qv::FeeSchedule schedule;
    for (const auto& row : rows) schedule.push_back(qv::readFeeScheduleRow(row));
    qv::AnalysisOptions kept = without;
    kept.contractRates = std::make_shared<const qv::ContractRates>(schedule);
    qv::AnalysisOptions handed = without;
    handed.feeSchedule = schedule;
    Times none, keptTimes, handedTimes;
    for (int round = 0; round < rounds; ++round) {
      none.ms.push_back(analysisMs(inputs, without));
      keptTimes.ms.push_back(analysisMs(inputs, kept));
      handedTimes.ms.push_back(analysisMs(inputs, handed));
    }
    const auto share = [&](const Times& t) { return 100 * (t.best() - none.best()) / none.best(); };
    std::printf("  analysis without a schedule %.1f / %.1f ms; with it kept %.1f / %.1f ms (%+.1f%%); with its rows "
                "handed to each analysis %.1f / %.1f ms (%+.1f%%) (load %.1f)\n",
                none.best(), none.middle(), keptTimes.best(), keptTimes.middle(), share(keptTimes), handedTimes.best(),
                handedTimes.middle(), share(handedTimes), load());
  }
  return 0;
}
