// Peak memory of the parse batch on hostile zips (native build): archives that
// declare far more than they hold, ones that really expand, and entries that
// hold far more than they declare (100 MB declared as 1 KB; 8 entries of 500 MB
// each, declared honestly, where the batch is refused before anything is
// inflated, and declared as 1 KB each, where each entry is refused as damaged
// once its bytes pass the 1 KB it declares). Each is measured against the
// bytes its entries really produce, and those with a bound are checked against
// it (the program ends with status 1 when one is passed). The archives are
// written to a folder as well, for the WebAssembly run
// (hostile_zip_bench_wasm.mjs) and the page's (hostile_zip_page_bench.mjs).
//
//   hostile_zip_bench <folder for the archives> [fixtures folder]
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fixture_text.h"
#include "heap_counter.h"
#include "ingest/deflate_codec.h"
#include "ingest/parse_batch.h"
#include "ingest/zip_reader.h"
#include "zip_fixture.h"

namespace {

struct Archive {
  std::string name;
  std::string bytes;
  // What the entries really hold, when known without reading them all.
  std::optional<std::size_t> holds = std::nullopt;
  // The most the batch may take: milliseconds and heap bytes.
  std::optional<double> maxMs = std::nullopt;
  std::optional<std::size_t> maxPeak = std::nullopt;
};

// `count` entries of `entryBytes` bytes of remittance-like text each (one
// deflate stream, written in pieces and stored once per entry), each declaring
// `declared` bytes, or its true size.
std::string budgetBomb(int count, std::size_t entryBytes, std::optional<std::uint32_t> declared) {
  std::string line;
  for (int i = 0; i < 4096; ++i) line += "CLP*PCN" + std::to_string(i % 97) + "*1*100*80*20*12*ICN~";
  std::string packed;
  qv::DeflateStream stream([&](qv::ByteView piece) { packed.append(piece.begin(), piece.end()); });
  uLong crc = crc32(0, nullptr, 0);
  for (std::size_t done = 0; done < entryBytes;) {
    const std::size_t n = std::min(line.size(), entryBytes - done);
    stream.write(qv::bytesOf(std::string_view(line).substr(0, n)));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(line.data()), static_cast<uInt>(n));
    done += n;
  }
  stream.finish();
  std::string out, directory;
  for (int i = 0; i < count; ++i) {
    const std::string name = "e" + std::to_string(i) + ".835";
    std::string header;
    qv::test::put16(header, 20);
    qv::test::put16(header, 0x800);
    qv::test::put16(header, 8);
    qv::test::put32(header, 0);
    qv::test::put32(header, static_cast<std::uint32_t>(crc));
    qv::test::put32(header, static_cast<std::uint32_t>(packed.size()));
    qv::test::put32(header, declared.value_or(static_cast<std::uint32_t>(entryBytes)));
    qv::test::put16(header, static_cast<std::uint32_t>(name.size()));
    qv::test::put16(header, 0);
    const auto offset = static_cast<std::uint32_t>(out.size());
    qv::test::put32(out, 0x04034b50);
    out += header + name + packed;
    qv::test::put32(directory, 0x02014b50);
    qv::test::put16(directory, 20);
    directory += header;
    for (int k = 0; k < 3; ++k) qv::test::put16(directory, 0);
    qv::test::put32(directory, 0);
    qv::test::put32(directory, offset);
    directory += name;
  }
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  qv::test::put32(out, 0x06054b50);
  qv::test::put32(out, 0);
  qv::test::put16(out, static_cast<std::uint32_t>(count));
  qv::test::put16(out, static_cast<std::uint32_t>(count));
  qv::test::put32(out, static_cast<std::uint32_t>(directory.size()));
  qv::test::put32(out, directoryOffset);
  qv::test::put16(out, 0);
  return out;
}

std::vector<Archive> archives(const std::filesystem::path& fixtures) {
  std::vector<Archive> out;
  for (const char* name : {"zip64-local-offset.zip", "zip64-record-offset.zip", "declared-512mb-x16.zip"})
    out.push_back({name, qv::test::readFileBytes(fixtures / "hostile" / name)});
  // 200 entries that each declare 512 MiB and hold ten bytes.
  std::vector<qv::test::ZipFixtureEntry> lying;
  for (int i = 0; i < 200; ++i) lying.emplace_back("e" + std::to_string(i) + ".835", "0123456789", 8, 512u << 20);
  out.push_back({"declared-512mb-x200.zip", qv::test::makeZip(lying)});
  // Entries that really expand: 100 MB of one byte, declared honestly and as
  // 1 KB (refused as damaged once 1 KB and one byte are inflated).
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const std::string zeros(100'000'000, '0');
  out.push_back({"zeros-100mb.zip", qv::test::makeZip({{"zeros.835", zeros}})});
  out.push_back({"zeros-100mb-declared-1kb.zip", qv::test::makeZip({{"zeros.835", zeros, 8, 1024u}}), zeros.size(),
                 500.0, kMiB});
  // Past the batch's budget of 1024 MB: refused at once, holding next to
  // nothing; and, declaring 1 KB each, every entry refused as damaged just past
  // its 1 KB, holding next to nothing either.
  constexpr std::size_t kEntry = 500'000'000;
  out.push_back({"budget-8x500mb.zip", budgetBomb(8, kEntry, std::nullopt), 8 * kEntry, 1000.0, 16 * kMiB});
  out.push_back({"budget-8x500mb-declared-1kb.zip", budgetBomb(8, kEntry, 1024u), 8 * kEntry, 500.0, kMiB});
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
  bool withinBounds = true;
  for (const auto& archive : archives(fixtures)) {
    std::ofstream(folder / archive.name, std::ios::binary) << archive.bytes;
    // The bytes the entries really hold, read one at a time.
    std::size_t produced = archive.holds.value_or(0);
    if (!archive.holds) try {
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
    if (archive.maxMs || archive.maxPeak) {
      const bool ok = (!archive.maxMs || ms <= *archive.maxMs) && (!archive.maxPeak || peak <= *archive.maxPeak);
      std::printf("%-32s bound: %s%s%s\n", "", ok ? "within" : "PASSED",
                  archive.maxMs ? (" " + std::to_string(static_cast<int>(*archive.maxMs)) + " ms").c_str() : "",
                  archive.maxPeak ? (" " + std::to_string(*archive.maxPeak >> 20) + " MiB").c_str() : "");
      withinBounds = withinBounds && ok;
    }
  }
  std::printf("bytes out: what the entries really hold; peak heap: the parse batch's allocations above what was\n"
              "live before it (the input archive excluded), the decoded text of each file included\n");
  return withinBounds ? 0 : 1;
}
