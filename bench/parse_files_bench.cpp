// parseFiles throughput on a zip of 200 generated 835 files (native build):
// the batch alone (expansion, decoding, sniffing, parsing) and the batch as the
// facade takes it (every entry written as JSON with its decoded text), with
// the process's peak resident memory.
//
//   parse_files_bench [claims per file] [rounds] [write the zip to this path]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/json/parse_entry_json.h"
#include "ingest/parse_batch.h"
#include "remit_generator.h"
#include "zip_fixture.h"

namespace {

// The elapsed time since `start`, in seconds.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy and returns its middle element after sorting. For 10 rounds that is index 5, the
// sixth shortest time.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t claims = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;

  std::vector<qv::test::ZipFixtureEntry> entries;
  std::size_t expanded = 0;
  // Each file gets its own seed, 835 + i, so no two files are identical. `expanded` sums their
  // uncompressed sizes for the MB/s figures.
  for (std::uint64_t i = 0; i < qv::kMaxParseFiles; ++i) {
    qv::bench::RemitGeneratorOptions options;
    options.claims = claims;
    options.transactions = 1;
    options.rngSeed = 835 + i;
    entries.emplace_back("eras/era" + std::to_string(i) + ".835", qv::bench::generateRemit(options));
    expanded += entries.back().data.size();
  }
  const std::string zip = qv::test::makeZip(entries);
  // The generated texts are no longer needed once they are packed into the zip.
  entries.clear();
  if (argc > 3) std::ofstream(argv[3], std::ios::binary) << zip;
  const double megabytes = static_cast<double>(expanded) / 1e6;

  std::vector<double> batchSeconds, facadeSeconds;
  std::size_t jsonBytes = 0, parsed = 0;
  for (int r = 0; r < rounds; ++r) {
    // Each round builds a fresh batch for each measurement, so neither run reuses the other's
    // state.
    qv::ParseBatch batch;
    auto start = std::chrono::steady_clock::now();
    auto result = batch.parseFiles({{"eras.zip", qv::bytesOf(zip)}});
    batchSeconds.push_back(secondsSince(start));

    qv::ParseBatch again;
    start = std::chrono::steady_clock::now();
    auto taken = again.parseFiles({{"eras.zip", qv::bytesOf(zip)}});
    // Reset every round, so the printed JSON size is the last round's.
    jsonBytes = 0;
    for (auto& entry : taken) {
      jsonBytes += qv::framedParseEntry(entry).size();
      // Each entry is dropped as soon as its JSON is made, so entries are not held beyond their
      // framing.
      entry = qv::ParseEntry{};
    }
    facadeSeconds.push_back(secondsSince(start));
    parsed = 0;
    // Only entries parsed as remittances are counted, and they come from the batch-only run.
    for (const auto& e : result) parsed += e.type == qv::ParseEntryType::Remit;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);

  std::printf("input          zip of %zu 835 files, %.1f MB (%.1f MB compressed), %zu claims each\n", parsed, megabytes,
              static_cast<double>(zip.size()) / 1e6, claims);
  const double batch = median(batchSeconds), facade = median(facadeSeconds);
  std::printf("parseFiles     %.0f MB/s, %.0f files/s median (%d rounds, %.1f ms)\n", megabytes / batch,
              static_cast<double>(parsed) / batch, rounds, batch * 1e3);
  std::printf("with JSON      %.0f MB/s, %.0f files/s median (%.1f ms; %.1f MB of entries)\n", megabytes / facade,
              static_cast<double>(parsed) / facade, facade * 1e3, static_cast<double>(jsonBytes) / 1e6);
  // On Linux `ru_maxrss` is in kilobytes, so dividing by 1024 gives megabytes. It is the peak over
  // the whole process, generation included.
  std::printf("peak memory    %.0f MB resident\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
