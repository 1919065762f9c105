// The zip writer against the engine's zip reader and zlib: names, order, data,
// CRC-32 and sizes; and the streaming entries the export writers use.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "exports/zip_writer.h"
#include "ingest/crc32.h"
#include "ingest/zip_reader.h"

namespace qv {
namespace {

std::vector<ZipPart> readBack(const std::string& archive) {
  const ZipArchive zip(bytesOf(archive));
  std::vector<ZipPart> parts;
  for (const auto& e : zip.entries()) {
    EXPECT_EQ(e.method, 8) << e.name;
    const auto data = zip.read(e, 1u << 30);
    parts.push_back({e.name, std::string(data.begin(), data.end())});
  }
  return parts;
}

TEST(Crc32, MatchesZlibWholeAndInPieces) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += static_cast<char>((i * 131) ^ (i >> 3));
  for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 63u, 3000u}) {
    const std::string_view part(text.data(), length);
    const auto expected = static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(part.data()), static_cast<uInt>(part.size())));
    EXPECT_EQ(qv::crc32(bytesOf(part)), expected) << length;
    const std::size_t half = length / 2;
    EXPECT_EQ(crc32Update(qv::crc32(bytesOf(part.substr(0, half))), bytesOf(part.substr(half))), expected) << length;
  }
  EXPECT_EQ(qv::crc32(bytesOf("123456789")), 0xCBF43926u);  // the standard check value
}

TEST(ZipWriter, PartsComeBackInOrderUnderTheirNames) {
  std::string big;
  for (int i = 0; i < 40000; ++i) big += "<row r=\"" + std::to_string(i) + "\"/>";
  const std::vector<ZipPart> parts = {
      {"[Content_Types].xml", "<Types/>"},
      {"_rels/.rels", ""},
      {"xl/worksheets/sheet1.xml", big},
      {"word/\xC3\xA9t\xC3\xA9.xml", "\xC3\xA9"},
  };
  const std::string archive = writeZip(parts);
  EXPECT_EQ(readBack(archive), parts);
  EXPECT_LT(archive.size(), big.size() / 4);  // deflated
  EXPECT_EQ(writeZip(parts), archive);  // the same parts give the same bytes
  EXPECT_TRUE(readBack(writeZip({})).empty());
}

TEST(ZipWriter, HeadersCarryCrcSizesAndNoDirectories) {
  const std::string data(100000, 'x');
  const std::string archive = writeZip({{"a/b.txt", data}});
  const ZipArchive zip(bytesOf(archive));
  ASSERT_EQ(zip.entries().size(), 1u);
  const auto& e = zip.entries()[0];
  EXPECT_EQ(e.name, "a/b.txt");
  EXPECT_EQ(e.uncompressedSize, data.size());
  EXPECT_EQ(e.localHeaderOffset, 0u);
  EXPECT_EQ(e.flags, 0x800);
  // The local header repeats the directory's CRC and sizes.
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(archive[at]) |
                                      static_cast<unsigned char>(archive[at + 1]) << 8 |
                                      static_cast<unsigned char>(archive[at + 2]) << 16 |
                                      static_cast<std::uint32_t>(static_cast<unsigned char>(archive[at + 3])) << 24);
  };
  EXPECT_EQ(u32(14), qv::crc32(bytesOf(data)));
  EXPECT_EQ(u32(18), e.compressedSize);
  EXPECT_EQ(u32(22), data.size());
}

TEST(ZipWriter, EntriesWrittenInPiecesAndSideBySide) {
  ZipBuilder zip;
  const auto first = zip.open("first.xml");
  const auto second = zip.open("second.xml");
  std::string a, b;
  for (int i = 0; i < 20000; ++i) {
    const std::string pa = "<a>" + std::to_string(i) + "</a>", pb = "<b n=\"" + std::to_string(i * 7) + "\"/>";
    zip.write(first, pa);
    zip.write(second, pb);
    a += pa;
    b += pb;
  }
  zip.close(second);
  EXPECT_THROW(zip.finish(), std::logic_error);  // the first is still open
  zip.close(first);
  const std::vector<ZipPart> expected = {{"first.xml", a}, {"second.xml", b}};
  EXPECT_EQ(readBack(zip.finish()), expected);
}

}  // namespace
}  // namespace qv
