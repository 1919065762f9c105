// parse835 throughput and peak heap on a generated 835 (native build). The
// first parse runs in a fresh process, as a user's first file does (cold:
// nothing of the heap or the code warmed up); the rounds after it are warm.
// Every allocation is counted (heap_counter.h).
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ingest/remit_parser.h"
#include "heap_counter.h"
#include "remit_generator.h"

int main(int argc, char** argv) {
  // Keep freed memory in the heap, as a long-running process (and the wasm heap)
  // does, so the rounds measure parsing rather than the kernel's page faults.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  // remit_bench [claims | path of an 835] [rounds]
  qv::bench::RemitGeneratorOptions options;
  std::string text;
  if (argc > 1 && std::strtoul(argv[1], nullptr, 10) == 0) {
    std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
    text.resize(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
  } else {
    if (argc > 1) options.claims = std::strtoul(argv[1], nullptr, 10);
    text = qv::bench::generateRemit(options);
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
  // The parse batch passes the byte size, as here.
  const std::int64_t size = static_cast<std::int64_t>(text.size());
  const double megabytes = static_cast<double>(text.size()) / 1e6;

  // The cold parse, timed, with its peak heap: the input text is moved into
  // the parser and counted.
  std::size_t claims = 0, lines = 0, issues = 0, segments = 0, footprint = 0;
  double peakRatio = 0, recordRatio = 0, cold = 0;
  {
    std::string input = text;
    const std::size_t before = qv::bench::liveBytes.load();  // includes the input text
    qv::bench::peakBytes = qv::bench::liveBytes.load();
    const std::size_t textBytes = malloc_usable_size(input.data());
    const std::size_t base = before - textBytes;
    const auto start = std::chrono::steady_clock::now();
    qv::RemitFile file = qv::parse835(std::move(input), "bench.835", {"r1", size});
    cold = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peakRatio = static_cast<double>(qv::bench::peakBytes.load() - base) / static_cast<double>(text.size());
    recordRatio = static_cast<double>(qv::bench::liveBytes.load() - base - textBytes) / static_cast<double>(text.size());
    footprint = file.footprint();
    segments = file.segments().size();
    for (const auto& p : file.payments) {
      issues += p.issues.size();
      claims += p.claims.size();
      for (const auto& c : p.claims) lines += c.serviceLines.size();
    }
  }

  std::vector<double> seconds;
  for (int i = 0; i < rounds; ++i) {
    std::string input = text;
    const auto start = std::chrono::steady_clock::now();
    qv::RemitFile file = qv::parse835(std::move(input), "bench.835", {"r1", size});
    const auto end = std::chrono::steady_clock::now();
    seconds.push_back(std::chrono::duration<double>(end - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  const double median = seconds[seconds.size() / 2];

  std::printf("input          %.1f MB, %zu segments, %zu claims, %zu service lines, %zu issues\n", megabytes, segments,
              claims, lines, issues);
  std::printf("parse835 cold  %.0f MB/s (%.1f ms: the first parse of a fresh process)\n", megabytes / cold, cold * 1e3);
  std::printf("parse835 warm  %.0f MB/s median, %.0f MB/s best (%d rounds after it, %.1f ms median)\n",
              megabytes / median, megabytes / seconds.front(), rounds, median * 1e3);
  std::printf("peak heap      %.2f x input (input text included)\n", peakRatio);
  std::printf("records        %.2f x input held after the parse besides the text (%.2f x in tables)\n", recordRatio,
              static_cast<double>(footprint) / static_cast<double>(text.size()));
  return 0;
}
