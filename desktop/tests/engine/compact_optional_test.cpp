// The optional values the kept analysis's records hold in the room of the
// value: "none" stays apart from every value, the empty text and 0 among them.
#include <gtest/gtest.h>

#include <string>

#include "analysis/analysis_records.h"
#include "analysis/compact_optional.h"

namespace qv {
namespace {

TEST(CompactOptional, AnEmptyTextIsNotAnAbsentOne) {
  const std::string owned;
  const struct {
    const char* name;
    OptionalText text;
    std::optional<std::string_view> expected;
  } cases[] = {
      {"absent", OptionalText(), std::nullopt},
      {"nullopt", std::nullopt, std::nullopt},
      {"empty view without data", std::string_view(), std::string_view()},
      {"empty string", owned, std::string_view()},
      {"empty optional view", std::optional<std::string_view>(std::string_view()), std::string_view()},
      {"text", std::string_view("s1:c1"), std::string_view("s1:c1")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text.has_value(), c.expected.has_value()) << c.name;
    EXPECT_EQ(c.text.get(), c.expected) << c.name;
    EXPECT_EQ(c.text == std::nullopt, !c.expected) << c.name;
    EXPECT_EQ(c.text == "", c.expected == "") << c.name;
  }
  EXPECT_FALSE(OptionalText() == OptionalText(std::string_view()));
  EXPECT_EQ(OptionalText().value_or("none"), "none");
  EXPECT_EQ(OptionalText(std::string_view()).value_or("none"), "");
}

TEST(CompactOptional, ZeroAndNegativeNumbersAreValues) {
  for (const std::int64_t v : {std::int64_t{0}, std::int64_t{-1}, -kMaxCents, kMaxCents}) {
    const OptionalNumber<std::int64_t> n = v;
    EXPECT_TRUE(n.has_value()) << v;
    EXPECT_EQ(*n, v);
    EXPECT_EQ(n.get(), std::optional<std::int64_t>(v));
  }
  const OptionalNumber<std::int64_t> none = std::optional<std::int64_t>();
  EXPECT_FALSE(none);
  EXPECT_EQ(none.get(), std::nullopt);
  EXPECT_EQ(none.value_or(-3), -3);
  EXPECT_FALSE(none == 0);
}

TEST(CompactOptional, OnlyAnItemOfALineHasALineId) {
  RecoveryItem item;
  item.id = "denial:r1:t0:c1:l2";
  EXPECT_EQ(item.lineId(), "r1:t0:c1:l2");
  item.type = RecoveryItemType::GhostAr;  // never-paid items carry the submitted claim's id
  item.id = "ghost:s1:c1";
  EXPECT_FALSE(item.lineId());
  item.type = RecoveryItemType::Underpayment;  // an id of another form names no line
  item.id = "denial:r1:t0:c1:l2";
  EXPECT_FALSE(item.lineId());
  item.id = "underpayment";
  EXPECT_FALSE(item.lineId());
}

}  // namespace
}  // namespace qv
