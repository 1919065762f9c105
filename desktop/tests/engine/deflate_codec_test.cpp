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

// The size an archive declares never decides an allocation: ten bytes that
// claim 512 MiB take a buffer of about ten bytes, and an honest large size is
// met without slack.
TEST(DeflateCodec, GrowsWithTheOutputNotTheDeclaredSize) {
  const std::string small = "0123456789";
  const auto packedSmall = deflateRaw(bytesOf(small));
  const auto out = inflateRaw(packedSmall, std::size_t{512} << 20, std::size_t{512} << 20);
  EXPECT_EQ(std::string(out.begin(), out.end()), small);
  EXPECT_LE(out.capacity(), 64u);

  const std::string large(3'000'000, 'x');
  const auto packedLarge = deflateRaw(bytesOf(large));
  for (const std::size_t hint : {std::size_t{0}, large.size(), large.size() / 3, std::size_t{1} << 30}) {
    const auto back = inflateRaw(packedLarge, std::size_t{1} << 30, hint);
    EXPECT_EQ(back.size(), large.size()) << hint;
    EXPECT_LE(back.capacity(), large.size() + large.size() / 16) << hint;
  }
  EXPECT_EQ(inflateRaw(packedLarge, large.size(), large.size()).size(), large.size());
  EXPECT_THROW(inflateRaw(packedLarge, large.size() - 1, large.size()), InflateLimitError);
}

}  // namespace
}  // namespace qv
