// Raw deflate in both directions, with the output limit.
#include <gtest/gtest.h>

#include <string>

#include "ingest/deflate_codec.h"

namespace qv {
namespace {

TEST(DeflateCodec, RoundTripAndLimits) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "CLP*" + std::to_string(i) + "*1*100*80~";
  const auto packed = deflateRaw(bytesOf(text));
  EXPECT_LT(packed.size(), text.size() / 3);
  const auto unpacked = inflateRaw(packed, text.size());
  EXPECT_EQ(std::string(unpacked.begin(), unpacked.end()), text);
  EXPECT_THROW(inflateRaw(packed, text.size() - 1), InflateLimitError);
  EXPECT_TRUE(deflateRaw({}).size() > 0);
  EXPECT_TRUE(inflateRaw(deflateRaw({}), 0).empty());
  try {
    inflateRaw(ByteView(packed).first(packed.size() / 2), text.size());
    FAIL();
  } catch (const InflateLimitError&) {
    FAIL();
  } catch (const ZipError& e) {
    EXPECT_STREQ(e.what(), "invalid zip data");
  }
  const std::string garbage = "\xFF\xFF\xFF\xFF";
  EXPECT_THROW(inflateRaw(bytesOf(garbage), 100), ZipError);
}

// Memory follows the output really produced: a buffer of exactly the bytes,
// small or large, at the limit or just past it.
TEST(DeflateCodec, TakesExactlyTheMemoryOfItsOutput) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{10}, (std::size_t{256} << 10) - 1, std::size_t{256} << 10,
                                 std::size_t{3'000'000}}) {
    std::string text(size, 'x');
    for (std::size_t i = 0; i < size; i += 7) text[i] = static_cast<char>('a' + i % 26);
    const auto packed = deflateRaw(bytesOf(text));
    const auto out = inflateRaw(packed, std::size_t{1} << 30);
    EXPECT_EQ(std::string(out.begin(), out.end()), text) << size;
    EXPECT_EQ(out.capacity(), size) << size;
    EXPECT_EQ(inflateRaw(packed, size).size(), size) << size;
    if (size == 0) continue;
    EXPECT_THROW(inflateRaw(packed, size - 1), InflateLimitError) << size;
    // Cut short: damaged, whichever pass finds it.
    EXPECT_THROW(inflateRaw(ByteView(packed).first(packed.size() - 1), size), ZipError) << size;
  }
}

}  // namespace
}  // namespace qv
