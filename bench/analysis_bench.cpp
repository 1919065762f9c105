// analyze throughput on generated remittances (native build): by default 500
// files of 200 claims each (100,000 claims), with submitted claims for most of
// them, a contract fee schedule, Medicare pricing and custom deadline rules.
//
//   analysis_bench [files] [claims per file] [rounds]
//
// Reports the time of one analysis (best and median of the rounds), the time to
// write its JSON, the sizes of the result and the peak resident memory.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analyze.h"
#include "engine/json/analysis_json.h"
#include "ingest/remit_parser.h"
#include "analysis_inputs.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of this thread in milliseconds: steadier than the wall clock on a
// busy machine.
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  qv::bench::keepFreedMemory();
  const auto [files, claimsPerFile] = qv::bench::inputSizeFromArgs(argc, argv);
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;

  auto start = Clock::now();
  const qv::bench::AnalysisInputs inputs(files, claimsPerFile);
  std::printf("inputs: %zu files, %zu claims each, built in %.0f ms\n", files, claimsPerFile, msSince(start));
  const auto& remitPointers = inputs.remitPointers;
  const auto& submissionPointers = inputs.submissionPointers;
  const qv::AnalysisOptions& options = inputs.options;

  std::vector<double> times, cpuTimes;
  qv::Analysis analysis;
  for (int round = 0; round < rounds; ++round) {
    analysis = {};
    start = Clock::now();
    const double cpuStart = cpuMs();
    analysis = qv::analyze(remitPointers, submissionPointers, options);
    cpuTimes.push_back(cpuMs() - cpuStart);
    times.push_back(msSince(start));
    std::printf("round %d: %.1f ms (cpu %.1f ms)\n", round + 1, times.back(), cpuTimes.back());
  }
  // The first round is the cold one (heap and code not warmed up), as the
  // first analysis after a user's files arrive; the median hides it.
  const double cold = times.front(), coldCpu = cpuTimes.front();
  std::sort(times.begin(), times.end());
  std::sort(cpuTimes.begin(), cpuTimes.end());
  start = Clock::now();
  qv::JsonWriter w;
  qv::writeJson(w, analysis);
  const double jsonMs = msSince(start);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("analyze cold: %.1f ms (cpu %.1f ms), the first round of a fresh process\n", cold, coldCpu);
  std::printf("analyze: best %.1f ms, median %.1f ms over %d rounds (cpu: best %.1f ms, median %.1f ms)\n",
              times.front(), times[times.size() / 2], rounds, cpuTimes.front(), cpuTimes[cpuTimes.size() / 2]);
  std::printf("result: %zu claims, %zu lines, %zu items, %zu baselines, %zu patterns, %lld unmatched\n",
              static_cast<std::size_t>(analysis.summary.claims), analysis.lines.size(), analysis.items.size(),
              analysis.baselines.size(), analysis.systemicPatterns.size(),
              static_cast<long long>(analysis.unmatchedRemitClaims));
  std::printf("json: %.1f MB in %.1f ms\n", static_cast<double>(w.str().size()) / 1e6, jsonMs);
  std::printf("peak resident memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024);
  return 0;
}
