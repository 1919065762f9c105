// analyze throughput on generated remittances (native build): by default 500
// files of 200 claims each (100,000 claims), with submitted claims for most of
// them, a contract fee schedule, Medicare pricing and custom deadline rules.
//
//   analysis_bench [files] [claims per file] [rounds]
//
// Reports the time of one analysis (best and median of the rounds), the time to
// write its JSON, the sizes of the result and the peak resident memory.
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analyze.h"
#include "engine/analysis_json.h"
#include "ingest/remit_parser.h"
#include "remit_generator.h"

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

// Submitted claims mirroring the remittance claims: nine of ten are paired by
// their PCN, every twentieth remittance claim has none, and each file adds a few
// claims that no remittance answers.
qv::SubmissionFile submissionsFor(const qv::RemitFile& remit, std::size_t fileNumber) {
  qv::SubmissionFile file;
  file.id = "s" + std::to_string(fileNumber);
  file.name = file.id + ".837";
  file.kind = "837P";
  std::size_t n = 0;
  for (const qv::Payment& payment : remit.payments)
    for (const qv::RemitClaim& claim : payment.claims) {
      if (++n % 20 == 0 || claim.status() == "22") continue;
      qv::SubmittedClaim s;
      s.id = file.id + ":c" + std::to_string(file.claims.size());
      s.source = "837P";
      s.pcn = n % 10 == 0 ? "X" + std::string(claim.pcn()) : std::string(claim.pcn());
      s.charge = claim.charge;
      const qv::PersonName patient = claim.patient();
      s.patient.last = patient.last;
      s.patient.first = patient.first;
      s.payerName = payment.payer.name;
      s.submittedDate = "2024-01-02";
      for (const qv::ServiceLine& line : claim.serviceLines) {
        const qv::ProcedureCode code = line.code();
        qv::SubmittedLine l;
        l.procedure = code.procedure;
        l.modifiers.assign(code.modifiers.begin(), code.modifiers.end());
        l.charge = line.charge;
        l.serviceDate = line.serviceDate.text();
        l.controlNumber = line.controlNumber();
        if (s.serviceDate.empty()) s.serviceDate = l.serviceDate;
        s.lines.push_back(std::move(l));
      }
      file.claims.push_back(std::move(s));
    }
  for (int extra = 0; extra < 5; ++extra) {
    qv::SubmittedClaim s;
    s.id = file.id + ":c" + std::to_string(file.claims.size());
    s.pcn = "GHOST" + std::to_string(fileNumber) + "-" + std::to_string(extra);
    s.charge = 15000;
    s.serviceDate = "2024-06-01";
    file.claims.push_back(std::move(s));
  }
  return file;
}

qv::AnalysisOptions benchOptions() {
  qv::AnalysisOptions options;
  options.today = "2024-12-31";
  options.rules = qv::effectiveDeadlineRules({{"blue", 90, 180}, {"health", 120, 365}});
  const char* codes[] = {"99213", "99214", "99203", "85025", "80053", "36415", "93000", "71046", "97110"};
  int id = 0;
  for (const char* code : codes) {
    options.feeSchedule.push_back({"fs-" + std::to_string(++id), "*", code, std::nullopt, 9000, std::nullopt});
    options.feeSchedule.push_back({"fs-" + std::to_string(++id), "AETNA", code, "25", 11000, std::nullopt});
  }
  options.mpfs = qv::MpfsSettings{};
  options.mpfs->enabled = true;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  // Keep freed memory in the heap, as the page's WebAssembly heap does: the
  // rounds after the first then measure the analysis, not the kernel's page faults.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
  const std::size_t files = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 500;
  const std::size_t claimsPerFile = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 200;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;

  auto start = Clock::now();
  std::vector<qv::RemitFile> remits;
  std::vector<qv::SubmissionFile> submissions;
  remits.reserve(files);
  for (std::size_t i = 0; i < files; ++i) {
    // The generator numbers claims from 1 in every file; a practice's patient
    // control numbers are unique, so each file gets its own prefix.
    std::string text = qv::bench::generateRemit({claimsPerFile, 1, 1000 + i});
    const std::string prefix = "CLP*F" + std::to_string(i) + "-";
    for (std::size_t at = text.find("CLP*"); at != std::string::npos; at = text.find("CLP*", at + prefix.size()))
      text.replace(at, 4, prefix);
    remits.push_back(qv::parse835(text, "era" + std::to_string(i) + ".835", {"r" + std::to_string(i + 1), std::nullopt}));
    submissions.push_back(submissionsFor(remits.back(), i + 1));
  }
  std::printf("inputs: %zu files, %zu claims each, built in %.0f ms\n", files, claimsPerFile, msSince(start));

  std::vector<const qv::RemitFile*> remitPointers;
  for (const auto& f : remits) remitPointers.push_back(&f);
  std::vector<const qv::SubmissionFile*> submissionPointers;
  for (const auto& f : submissions) submissionPointers.push_back(&f);
  const qv::AnalysisOptions options = benchOptions();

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
