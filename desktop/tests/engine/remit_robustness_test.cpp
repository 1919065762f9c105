// Damaged and hostile input: the parser answers (records or a fatal error) and
// never crashes or hangs.
#include <gtest/gtest.h>

#include <cstdint>

#include "remit_fixtures.h"

namespace qv {
namespace {

using fixtures::parse;

// Parses and reports whether the answer was records or a fatal error.
bool parsesOrRefuses(const std::string& text, std::size_t* payments = nullptr) {
  // Only X12FatalError counts as a refusal. Any other exception escapes and fails the calling
  // test, and a crash or hang fails the run.
  try {
    const RemitFile file = parse(text);
    if (payments) *payments = file.payments.size();
    return true;
  } catch (const X12FatalError&) {
    return false;
  }
}

// A lone UTF-8 byte order mark and text of only spaces are refused like empty text.
TEST(RemitRobustness, EmptyAndBlankText) {
  EXPECT_FALSE(parsesOrRefuses(""));
  EXPECT_FALSE(parsesOrRefuses("\xEF\xBB\xBF"));
  EXPECT_FALSE(parsesOrRefuses(std::string(5000, ' ')));
  EXPECT_FALSE(parsesOrRefuses("ISA"));  // an ISA anywhere passes the header test, but there is no ST
}

TEST(RemitRobustness, BinaryGarbage) {
  // A xorshift generator with a fixed seed, so every run builds the same 200 inputs.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  const std::string pieces[] = {"ISA", "ST*835*", "SE*", "CLP*", "SVC*", "CAS*", "PLB*", "~", "*", ":", ">", "\r\n"};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const std::size_t length = next() % 4000;
    while (text.size() < length) {
      const std::uint64_t r = next();
      // About one draw in three appends an X12 fragment chosen by bits above the eighth, and the
      // rest append one raw byte from bits 16 and up. Inputs reach up to 3999 bytes, and each
      // outcome is accepted as long as nothing but a refusal is thrown.
      if (r % 3 == 0) text += pieces[(r >> 8) % std::size(pieces)];
      else text.push_back(static_cast<char>(r >> 16));
    }
    parsesOrRefuses(text);
  }
}

TEST(RemitRobustness, AFiftyMegabyteSegment) {
  // 50 MiB of one letter, with no terminator or SE after the first ST, still yields one payment.
  // Below, the same run fills CLP01 and the SVC01 procedure, which are kept at full length, while
  // CLP04 still reads as 1000 cents.
  const std::string huge(50u << 20, 'X');
  std::size_t payments = 0;
  EXPECT_TRUE(parsesOrRefuses("ST*835*1*" + huge, &payments));
  EXPECT_EQ(payments, 1u);

  std::string text = "ST*835*1~BPR*I*10*C*NON~CLP*";
  text.reserve(2 * huge.size() + 100);
  text += huge + "*1*10*10~SVC*HC:";
  text += huge + "*10*10~SE*5*1~";
  const RemitFile file = parse(text);
  const RemitClaim& claim = file.payments[0].claims[0];
  EXPECT_EQ(claim.pcn().size(), huge.size());
  EXPECT_EQ(claim.paid, 1000);
  EXPECT_EQ(claim.serviceLines[0].procedure().size(), huge.size());
}

// A million empty segments and a million LX segments. The size of 1,000,003 (ST, BPR, the LX
// segments, SE) shows empty segments are not kept, and SE lands at 1,000,002.
TEST(RemitRobustness, AMillionEmptySegments) {
  std::string text = "ST*835*1~BPR*I*0*C*NON************20240115~";
  text += std::string(1'000'000, '~');
  for (int i = 0; i < 1'000'000; ++i) text += "LX~";
  text += "SE*1000003*1~";
  const RemitFile file = parse(text);
  EXPECT_EQ(file.segments().size(), 1'000'003u);
  EXPECT_EQ(file.payments[0].segmentEnd, 1'000'002u);
}

// A million zero-amount claims must all be kept without a single issue, so no claim raises a
// balance or amount error.
TEST(RemitRobustness, AMillionTinyClaims) {
  std::string text = "ST*835*1~BPR*I*0*C*NON************20240115~N1*PR*P~N1*PE*P*XX*1~";
  for (int i = 0; i < 1'000'000; ++i) text += "CLP*A*1*0*0~";
  text += "SE*1000005*1~";
  const RemitFile file = parse(text);
  EXPECT_EQ(file.payments[0].claims.size(), 1'000'000u);
  EXPECT_TRUE(file.payments[0].issues.empty());
}

}  // namespace
}  // namespace qv
