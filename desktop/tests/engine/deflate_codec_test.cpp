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

}  // namespace
}  // namespace qv
