// Every export of the sample data and of the export fixtures, checked against
// the stored files under fixtures/exports/golden. The WebAssembly test checks
// its own outputs against the same files, so both builds write the same
// exports (spreadsheet packages compared part by part after inflating).
//
// QV_UPDATE_GOLDEN=1 rewrites the stored files from this build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "export_samples.h"
#include "ingest/zip_reader.h"

namespace qv {
namespace {

std::map<std::string, std::string> zipParts(const std::string& bytes) {
  const ZipArchive zip(bytesOf(bytes));
  std::map<std::string, std::string> parts;
  for (const auto& e : zip.entries()) {
    const auto data = zip.read(e, 1u << 30);
    parts[e.name] = std::string(data.begin(), data.end());
  }
  return parts;
}

TEST(ExportsGolden, SampleDataAndFixtures) {
  const std::filesystem::path dir = test::exportFixturesDir() + "golden";
  const auto samples = test::exportSamples();
  if (std::getenv("QV_UPDATE_GOLDEN")) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& s : samples) std::ofstream(dir / s.name, std::ios::binary) << s.bytes;
    GTEST_SKIP() << "rewrote " << dir;
  }
  std::size_t stored = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) stored += entry.is_regular_file();
  EXPECT_EQ(stored, samples.size());
  for (const auto& s : samples) {
    const std::string expected = test::readFileBytes(dir / s.name);
    if (s.name.ends_with(".xlsx") || s.name.ends_with(".docx")) {
      // The deflated bytes may differ between zlib versions; the parts may not.
      EXPECT_EQ(zipParts(s.bytes), zipParts(expected)) << s.name;
    } else {
      EXPECT_EQ(s.bytes, expected) << s.name;
    }
  }
}

}  // namespace
}  // namespace qv
