// Peak memory of the parse batch on hostile zips (native build): archives that
// declare far more than they hold, and one that really expands, each measured
// against the bytes its entries really produce. The archives are written to a
// folder as well, for the WebAssembly run (hostile_zip_bench_wasm.mjs).
//
//   hostile_zip_bench <folder for the archives> [fixtures folder]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture_text.h"
#include "heap_counter.h"
#include "ingest/parse_batch.h"
#include "ingest/zip_reader.h"
#include "zip_fixture.h"

namespace {

struct Archive {
  std::string name;
  std::string bytes;
};

std::vector<Archive> archives(const std::filesystem::path& fixtures) {
  std::vector<Archive> out;
  for (const char* name : {"zip64-local-offset.zip", "zip64-record-offset.zip", "declared-512mb-x16.zip"})
    out.push_back({name, qv::test::readFileBytes(fixtures / "hostile" / name)});
  // 200 entries that each declare 512 MiB and hold ten bytes.
  std::vector<qv::test::ZipFixtureEntry> lying;
  for (int i = 0; i < 200; ++i) lying.emplace_back("e" + std::to_string(i) + ".835", "0123456789", 8, 512u << 20);
  out.push_back({"declared-512mb-x200.zip", qv::test::makeZip(lying)});
  // Entries that really expand: 100 MB of one byte, declared honestly and as 1 KB.
  const std::string zeros(100'000'000, '0');
  out.push_back({"zeros-100mb.zip", qv::test::makeZip({{"zeros.835", zeros}})});
  out.push_back({"zeros-100mb-declared-1kb.zip", qv::test::makeZip({{"zeros.835", zeros, 8, 1024u}})});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: hostile_zip_bench <folder for the archives> [fixtures folder]\n");
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  const std::filesystem::path fixtures(argc > 2 ? argv[2] : QV_FIXTURES_DIR);
  std::filesystem::create_directories(folder);
  std::printf("%-32s %10s %14s %14s %9s  %s\n", "archive", "size", "bytes out", "peak heap", "ms", "entries");
  for (const auto& archive : archives(fixtures)) {
    std::ofstream(folder / archive.name, std::ios::binary) << archive.bytes;
    // The bytes the entries really hold, read one at a time.
    std::size_t produced = 0;
    try {
      const qv::ZipArchive zip(qv::bytesOf(archive.bytes));
      for (const auto& entry : zip.entries()) produced += zip.read(entry, qv::kMaxZipEntryBytes).size();
    } catch (const qv::ZipError&) {
    }
    qv::ParseBatch batch;
    const std::size_t before = qv::bench::liveBytes.load();
    qv::bench::peakBytes = qv::bench::liveBytes.load();
    const auto start = std::chrono::steady_clock::now();
    const auto entries = batch.parseFiles({{archive.name, qv::bytesOf(archive.bytes)}});
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const std::size_t peak = qv::bench::peakBytes.load() - before;
    std::printf("%-32s %10zu %14zu %14zu %9.1f  %zu (%s)\n", archive.name.c_str(), archive.bytes.size(), produced, peak,
                ms, entries.size(), entries.empty() ? "" : entries.front().message.substr(0, 60).c_str());
  }
  std::printf("bytes out: what the entries really hold; peak heap: the parse batch's allocations above what was\n"
              "live before it (the input archive excluded), the decoded text of each file included\n");
  return 0;
}
