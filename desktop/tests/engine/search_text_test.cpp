#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views_data/search_text.h"

namespace qv {
namespace {

// Rows written past the room asked for ahead, also in a buffer grown many
// times, keep every earlier row's text.
TEST(SearchTexts, RowsBeyondTheReservedRoomKeepEveryText) {
  SearchTexts texts;
  texts.reserve(2, 5);
  std::vector<std::string> expected;
  for (int row = 0; row < 300; ++row) {
    texts.beginRow();
    texts.add("PCN-" + std::to_string(row));
    texts.add(std::string(row % 50, 'X'));
    texts.addJoined(std::vector<std::string_view>{"CO-45", "ÉTÉ"});
    texts.endRow();
    expected.push_back("pcn-" + std::to_string(row) + " " + std::string(row % 50, 'x') + " co-45 été");
  }
  ASSERT_EQ(texts.size(), expected.size());
  for (std::size_t row = 0; row < expected.size(); ++row) EXPECT_EQ(texts.row(row), expected[row]) << row;
  EXPECT_TRUE(texts.contains(299, "pcn-299 xxx"));
  EXPECT_FALSE(texts.contains(298, "pcn-299"));
  texts.clear();
  texts.reserve(1, 3);
  texts.beginRow();
  texts.add("AB");
  texts.endRow();
  EXPECT_EQ(texts.row(0), "ab");
}

// Every piece of every row's whole text (within a part, across the blank
// between two, from or to that blank) and the extra needles, each answered by
// `contains(needle, row)` as the whole text answers it.
template <class Contains>
void expectEveryNeedleAnswered(const std::vector<std::string>& whole, std::vector<std::string> needles,
                               const Contains& contains) {
  for (const std::string& text : whole)
    for (std::size_t from = 0; from < text.size(); ++from)
      for (std::size_t to = from + 1; to <= text.size(); ++to) needles.push_back(text.substr(from, to - from));
  for (const std::string& needle : needles)
    for (std::size_t i = 0; i < whole.size(); ++i)
      ASSERT_EQ(contains(needle, i), whole[i].find(needle) != std::string::npos)
          << "row " << i << " needle '" << needle << "'";
}

// Rows made of a head and a shared tail answer every needle as their whole
// text does: each piece of every row (within the head, within the tail, across
// the blank between them, from or to that blank), and needles found nowhere.
TEST(SharedTailTexts, AnswersEveryNeedleAsTheWholeRowDoes) {
  struct Row {
    std::vector<std::string_view> head;
    std::vector<std::string_view> tail;
  };
  const std::vector<Row> rows = {
      {{"PCN-1"}, {"99213", "CO-45 N290", "Denied CO-45."}},
      {{"PCN-2"}, {"99213", "CO-45 N290", "Denied CO-45."}},  // the same tail
      {{"PCN-1 B"}, {"99213", "CO-45 N290", "Denied CO-45."}},  // a blank inside the head
      {{""}, {"99213", "", "Claim denied."}},  // an empty head, no codes
      {{"A 9"}, {"9 9", "", ""}},  // blanks everywhere, an empty reason
      {{"PCN-3", "Doe John"}, {"Ärzte Kasse", "ÉTÉ"}},  // a head of two parts, lower-cased beyond ASCII
      {{"pcn-2"}, {"99214", "CO-45", "Denied CO-45."}},
  };
  SharedTailTexts texts;
  texts.reserve(rows.size(), 4);  // less than the heads take
  std::vector<std::string> whole;
  for (const Row& r : rows) {
    texts.beginRow();
    for (const std::string_view part : r.head) texts.addHead(part);
    texts.addTail(r.tail[0]);
    texts.addTailJoined(std::vector<std::string_view>{r.tail[1]});
    for (std::size_t p = 2; p < r.tail.size(); ++p) texts.addTail(r.tail[p]);
    texts.endRow();
    SearchTexts plain;
    plain.beginRow();
    for (const std::string_view part : r.head) plain.add(part);
    plain.add(r.tail[0]);
    plain.addJoined(std::vector<std::string_view>{r.tail[1]});
    for (std::size_t p = 2; p < r.tail.size(); ++p) plain.add(r.tail[p]);
    plain.endRow();
    whole.emplace_back(plain.row(0));
  }
  texts.shrinkToFit();
  EXPECT_EQ(texts.distinctTails(), 5u);
  ASSERT_EQ(texts.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(texts.row(i), whole[i]) << i;
  EXPECT_EQ(whole[0], "pcn-1 99213 co-45 n290 denied co-45.");
  EXPECT_EQ(whole[5], "pcn-3 doe john ärzte kasse été");

  expectEveryNeedleAnswered(whole, {"zzz", "pcn-1  99213", "1 99213 co-46", "9 9 9 9", "-2 99214 co-45 n"},
                            [&](const std::string& needle, std::size_t i) {
                              return SharedTailTexts::Search(texts, needle).contains(i);
                            });
}

// Rows of a kept head, a shared middle and the caller's tail read in place
// answer every needle as their whole text does, also where the needle runs
// through the middle from the head into the tail, and with tails that had to
// be kept: one lower-cased beyond ASCII, one that does not last.
TEST(SplitSearchTexts, AnswersEveryNeedleAsTheWholeRowDoes) {
  struct Row {
    std::string_view head;
    std::string_view procedure;
    std::vector<std::string_view> codes;
    std::string tail;
    bool lasting = true;
  };
  const std::vector<Row> rows = {
      {"PCN-1", "99213", {"CO-45", "N290"}, "Allowed $601.22 vs. this payer's usual $913.82 for 99213."},
      {"PCN-2", "99213", {"CO-45", "N290"}, "Written off @ [ZONE] \u2014 Z@[A`{."},  // the same middle; bytes beside the capitals
      {"pcn-1 b", "99213", {}, "Denied."},  // a blank in the head, no codes
      {"", "A 9", {"9 9"}, ""},  // an empty head and tail, blanks everywhere
      {"\xC3\x84rzte", "\xC3\x89T\xC3\x89", {"CO-45"}, "\xC3\x84RZTE Kasse \xC3\x84ND"},  // lower-cased beyond ASCII
      {"PCN-3", "99214", {"CO-45"}, "PLB WO (ref ICN-1).", false},
  };
  SplitSearchTexts texts;
  texts.reserve(rows.size(), 2);  // less than the heads take
  std::vector<std::string> whole;
  for (const Row& r : rows) {
    texts.beginRow();
    texts.addMiddle(r.procedure);
    texts.addMiddleJoined(r.codes);
    texts.endRow(r.head, std::string(r.tail), r.lasting);  // gone once the row is made
    SearchTexts plain;
    plain.beginRow();
    plain.add(r.head);
    plain.add(r.procedure);
    plain.addJoined(r.codes);
    plain.add(r.tail);
    plain.endRow();
    whole.emplace_back(plain.row(0));
  }
  texts.shrinkToFit();
  EXPECT_EQ(texts.distinctMiddles(), 5u);
  // What the caller holds: a tail that did not last is not there any more.
  const auto tail = [&](std::size_t i) { return rows[i].lasting ? std::string_view(rows[i].tail) : std::string_view("###"); };
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(texts.row(i, tail(i)), whole[i]) << i;
  EXPECT_EQ(whole[4], "\xC3\xA4rzte \xC3\xA9t\xC3\xA9 co-45 \xC3\xA4rzte kasse \xC3\xA4nd");

  expectEveryNeedleAnswered(whole, {"zzz", "pcn-1  99213", "1 99213 co-46", "n290 allowed $601.23", "-2 99214 co-45 n"},
                            [&](const std::string& needle, std::size_t i) {
                              return SplitSearchTexts::Search(texts, needle).contains(i, tail(i));
                            });
}

}  // namespace
}  // namespace qv
