// Separator detection, segment tokenizing and the element helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ingest/x12_tokenizer.h"

namespace qv {
namespace {

// A 106-character ISA with the given element separator, ISA11, ISA16 and terminator.
std::string isa(char e = '*', const std::string& isa11 = "^", char isa16 = ':', const std::string& term = "~") {
  // Built with '*' and then every '*' is swapped for `e`, so the chosen separator reaches every
  // element, including those in the fixed part; ISA11 and ISA16 are placed at their fixed
  // positions.
  std::string s = "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *240101*1200*" + isa11 +
                  "*00501*000000001*0*P*" + std::string(1, isa16) + term;
  for (auto& c : s)
    if (c == '*') c = e;
  return s;
}

// The segment terminator is the character after ISA16; a CR LF terminator is reported as "\n" and
// a lone CR as "\r"; an ISA11 of "U" gives no repetition separator.
TEST(DetectDelimiters, FromTheIsaEnvelope) {
  const struct {
    std::string text;
    const char *element, *component, *segment;
    std::optional<std::string> repetition;
  } cases[] = {
      {isa() + "\r\nGS*HP~", "*", ":", "~", "^"},
      {isa('*', "^", ':', "\r\n") + "GS*HP\r\n", "*", ":", "\n", "^"},
      {isa('*', "^", ':', "\n") + "GS*HP\n", "*", ":", "\n", "^"},
      {isa('*', "^", ':', "\r") + "GS*HP\r", "*", ":", "\r", "^"},
      {isa('*', "U", ':', "~") + "GS*HP~", "*", ":", "~", std::nullopt},
      {isa('|', "^", '>', "~") + "GS|HP~", "|", ">", "~", "^"},
  };
  for (const auto& c : cases) {
    const auto d = detectDelimiters(c.text);
    EXPECT_TRUE(d.hasIsa);
    EXPECT_EQ(d.delimiters.element, c.element);
    EXPECT_EQ(d.delimiters.component, c.component);
    EXPECT_EQ(d.delimiters.segment, c.segment);
    EXPECT_EQ(d.delimiters.repetition, c.repetition);
  }
}

// Without a usable ISA, the element separator comes from the character after "ST" and the
// terminator from the one after the control number; the component separator defaults to ':' and
// there is no repetition separator.
TEST(DetectDelimiters, FallsBackToTheStSegment) {
  // Too short from its ISA: the ST rule applies.
  auto d = detectDelimiters("ISA*00*short~ST*835*0001~BPR*I~");
  EXPECT_FALSE(d.hasIsa);
  EXPECT_EQ(d.delimiters.element, "*");
  EXPECT_EQ(d.delimiters.segment, "~");
  EXPECT_EQ(d.delimiters.component, ":");
  EXPECT_EQ(d.delimiters.repetition, std::nullopt);

  d = detectDelimiters("ST*835*0001~BPR*I*100~SE*3*0001~");
  EXPECT_FALSE(d.hasIsa);
  EXPECT_EQ(d.delimiters.segment, "~");

  d = detectDelimiters("ST|835|0001'BPR|I'");
  EXPECT_EQ(d.delimiters.element, "|");
  EXPECT_EQ(d.delimiters.segment, "'");

  // A CR after the control number does not fit; a later place ending in LF does.
  d = detectDelimiters("ST*835*0001\r\nBPR*I\nST*835*0002\nSE");
  EXPECT_EQ(d.delimiters.segment, "\n");

  // No terminator after the control number: "~" is the default.
  d = detectDelimiters("ST*835*0001");
  EXPECT_EQ(d.delimiters.segment, "~");

  // Without ISA or ST, the defaults include "^" as the repetition separator, unlike the ST case.
  d = detectDelimiters("nothing here");
  EXPECT_FALSE(d.hasIsa);
  EXPECT_EQ(d.delimiters.element, "*");
  EXPECT_EQ(d.delimiters.repetition, "^");
}

TEST(TokenizeX12, CutsSegmentsAndDropsNoise) {
  // A byte-order mark, blank lines and whitespace-only pieces come before and between segments;
  // NOTE, "Z" and "," are expected to yield no segments.
  const std::string text = "\xEF\xBB\xBF" + isa() + "\r\nGS*HP*A~\r\n\r\nclp*pcn1* 1 ~NOTE*x~Z~,~ \n ST*835*0001~SE*2*0001~";
  const TokenizedX12 t = tokenizeX12(text);
  EXPECT_TRUE(t.hasIsa);
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t.at(0).id(), "ISA");
  EXPECT_EQ(t.at(1).id(), "GS");
  EXPECT_EQ(t.at(2).id(), "CLP");
  // `raw` keeps the original case and spaces, while `id` is upper-cased.
  EXPECT_EQ(t.at(2).raw(), "clp*pcn1* 1 ");
  EXPECT_EQ(t.at(2).element(0), "CLP");
  EXPECT_EQ(t.at(2).element(2), " 1 ");
  // `elementAt` trims spaces, while `element` returns the element as written.
  EXPECT_EQ(elementAt(t.at(2), 2), "1");
  EXPECT_EQ(elementAt(t.at(2), 9), "");
  // A default `SegmentRef` answers "" to any element index.
  EXPECT_EQ(elementAt(SegmentRef{}, 1), "");
  EXPECT_EQ(t.at(3).id(), "ST");
  EXPECT_EQ(t.at(4).id(), "SE");
  // The size counts the segment ID as element 0.
  EXPECT_EQ(t.at(4).size(), 3u);
}

TEST(TokenizeX12, ReadsElementsOfShortAndLongSegments) {
  std::string many = "CAS*CO";
  for (int i = 0; i < 40; ++i) many += "*" + std::to_string(i);
  const TokenizedX12 t = tokenizeX12("ST*835*1~" + many + "~N1**~\xC3\x9F*1~SE*4*1");
  ASSERT_EQ(t.size(), 5u);
  const SegmentRef cas = t.at(1);
  // The segment ID, CO and 40 numbers give 42 elements; index 42 is past the end and gives "".
  ASSERT_EQ(cas.size(), 42u);
  EXPECT_EQ(cas.element(1), "CO");
  EXPECT_EQ(cas.element(2), "0");
  EXPECT_EQ(cas.element(41), "39");
  EXPECT_EQ(cas.element(42), "");
  std::string joined;
  // `forEachElement` visits the ID first, as element 0.
  cas.forEachElement([&](std::size_t n, std::string_view e) { joined += std::to_string(n) + "=" + std::string(e) + ","; });
  EXPECT_EQ(joined.substr(0, 18), "0=CAS,1=CO,2=0,3=1");
  // Trailing empty elements are kept in the count.
  EXPECT_EQ(t.at(2).size(), 3u);  // N1 with two empty elements
  EXPECT_EQ(t.at(2).element(2), "");
  EXPECT_EQ(t.at(3).id(), "SS");  // upper-cased sharp s
  EXPECT_EQ(t.at(4).element(2), "1");
}

TEST(TokenizeX12, SegmentsPastTheCompactLimitsReadInFull) {
  // More distinct identifiers than the per-file table holds, each one used twice
  // so that both the first and a later use of an identifier are read back.
  std::vector<std::string> ids;
  // 26 letters × 10 digits × 3 suffixes, capped at 300 IDs.
  for (char a = 'A'; a <= 'Z' && ids.size() < 300; ++a)
    for (char b = '0'; b <= '9' && ids.size() < 300; ++b)
      for (char c : std::string("XYZ")) ids.push_back(std::string{a, b, c});
  std::string text = "ST*835*1~";
  for (int round = 0; round < 2; ++round)
    for (const auto& id : ids) text += id + "*" + id + "~";
  // Segments around the 16-bit length: one byte short of it, at it and far past it,
  // with few elements and with an element table.
  const std::size_t lengths[] = {65534, 65535, 70000};
  // "NTE*" (4) + length − 6 characters + "*E" (2) makes the raw segment exactly `length` long.
  for (std::size_t length : lengths) text += "NTE*" + std::string(length - 6, 'x') + "*E~";
  std::string many = "CAS";
  while (many.size() < 80000) many += "*" + std::to_string(many.size());
  text += many + "*END~SE*1*1~";

  const TokenizedX12 t = tokenizeX12(text);
  // ST, two rounds of IDs, three NTE segments, the long CAS and SE.
  ASSERT_EQ(t.size(), 1 + 2 * ids.size() + 3 + 2);
  for (std::size_t i = 0; i < 2 * ids.size(); ++i) {
    const SegmentRef s = t.at(1 + i);
    const std::string& id = ids[i % ids.size()];
    ASSERT_EQ(s.id(), id) << i;
    EXPECT_EQ(s.element(0), id);
    EXPECT_EQ(s.element(1), id);
    EXPECT_EQ(s.raw(), id + "*" + id);
  }
  std::size_t at = 1 + 2 * ids.size();
  for (std::size_t length : lengths) {
    const SegmentRef s = t.at(at++);
    EXPECT_EQ(s.id(), "NTE");
    EXPECT_EQ(s.raw().size(), length) << length;
    EXPECT_EQ(s.element(1).size(), length - 6);
    EXPECT_EQ(s.element(2), "E");
  }
  const SegmentRef cas = t.at(at++);
  EXPECT_EQ(cas.raw(), many + "*END");
  EXPECT_EQ(cas.element(cas.size() - 1), "END");
  std::string last;
  cas.forEachElement([&](std::size_t, std::string_view e) { last = e; });
  EXPECT_EQ(last, "END");
  EXPECT_EQ(t.at(at).raw(), "SE*1*1");
}

TEST(TokenizeX12, LineBreakTerminatorsAcceptLfAndCrLf) {
  // The ISA declares CR LF but later segments end in bare LF; both count as terminators, and a
  // space before CR LF stays in `raw`.
  const TokenizedX12 t = tokenizeX12(isa('*', "^", ':', "\r\n") + "GS*HP\nST*835*1\r\nSE*2*1 \r\n");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t.delimiters.segment, "\n");
  EXPECT_EQ(t.at(3).raw(), "SE*2*1 ");
}

// An empty file, plain text, 2100 characters before any ST, and binary bytes are all rejected as
// not X12; an ISA with no ST gets its own message.
TEST(TokenizeX12, FatalErrors) {
  const struct { std::string text; const char* message; } cases[] = {
      {"", kNotX12Message},
      {"hello, world\nno edi here", kNotX12Message},
      {std::string(2100, 'x') + "\nST*835*1~", kNotX12Message},
      {isa() + "GS*HP*A~GE*1*1~IEA*1*1~", kNoStMessage},
      {std::string("\x00\x01\xff", 3), kNotX12Message},
  };
  for (const auto& c : cases) {
    try {
      tokenizeX12(c.text);
      ADD_FAILURE() << c.text.substr(0, 40);
    } catch (const X12FatalError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A GS at the start passes the header test; an ISA anywhere does too.
  EXPECT_NO_THROW(tokenizeX12("GS*HP*1~ST*835*1~"));
  // The ISA here comes only after 2100 characters, yet it is still found.
  EXPECT_NO_THROW(tokenizeX12(std::string(2100, 'x') + "~ISA~ST*835*1~"));
}

TEST(Composite, SplitsTolerantly) {
  X12Delimiters d;
  // Parts are trimmed, so " 99213 " gives "99213"; an empty input still gives one empty part.
  auto plain = splitComposite(" HC : 99213 :25", d);
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[1], "99213");
  EXPECT_EQ(splitComposite("", d).size(), 1u);

  // With ':' declared, a value split by '>' is still split, and `mismatch` reports the separator
  // that was used.
  auto r = splitCompositeTolerant("HC>99213>25", d);
  EXPECT_EQ(r.parts, (std::vector<std::string_view>{"HC", "99213", "25"}));
  EXPECT_EQ(r.mismatch, ">");
  d.component = ">";
  r = splitCompositeTolerant("HC>99213>25", d);
  EXPECT_EQ(r.parts.size(), 3u);
  EXPECT_EQ(r.mismatch, std::nullopt);
  // A single value has no separator, so no mismatch.
  r = splitCompositeTolerant("99213", d);
  EXPECT_EQ(r.parts.size(), 1u);
  EXPECT_EQ(r.mismatch, std::nullopt);
  // A candidate equal to the element separator or terminator is skipped.
  d.component = ":";
  d.segment = "|";
  r = splitCompositeTolerant("HC|1", d);
  EXPECT_EQ(r.parts.size(), 1u);
}

}  // namespace
}  // namespace qv
