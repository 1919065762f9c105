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

}  // namespace
}  // namespace qv
