// Work items: their key, the reviewer totals, and the engine's copy of the map.
#include <gtest/gtest.h>

#include "analysis/work_items.h"
#include "views_data/held_work_items.h"

namespace qv {
namespace {

// Fills every field the work-item key is made of, so items that differ only in `pcn` get different
// keys.
RecoveryItem item(Cents recoverable, std::string_view pcn = "P1") {
  RecoveryItem i;
  i.type = RecoveryItemType::PartialDenial;
  i.payer = "ACME";
  i.pcn = pcn;
  i.procedure = "99214-25";
  i.serviceDate = "2026-01-05";
  i.recoverable = recoverable;
  return i;
}

// Only the status and the two optional amounts change between cases; the timestamp is fixed.
WorkItem work(WorkStatus status, std::optional<Cents> confirmed = {}, std::optional<Cents> recovered = {}) {
  return {status, std::nullopt, confirmed, recovered, "2026-03-01T10:00:00.000Z"};
}

// The key joins type, payer, PCN, procedure and service date with bars; empty fields still keep
// their bars, so a bare ghost item gives four of them.
TEST(WorkItems, KeyJoinsTheItemsValuesWithBars) {
  EXPECT_EQ(workItemKey(item(0)), "partial_denial|ACME|P1|99214-25|2026-01-05");
  RecoveryItem ghost;
  ghost.type = RecoveryItemType::GhostAr;
  EXPECT_EQ(workItemKey(ghost), "ghost_ar||||");
}

TEST(WorkItems, TotalsCountConfirmedAndRecoveredAmounts) {
  struct Case {
    const char* name;
    std::optional<WorkItem> work;
    RecoveryTotals expected;
  };
  const Case cases[] = {
      {"no work item", std::nullopt, {1000, 0, 0, 0, 0}},
      {"to do", work(WorkStatus::Todo), {1000, 0, 0, 0, 0}},
      {"confirmed without amount", work(WorkStatus::Confirmed), {1000, 1000, 0, 1, 0}},
      {"appealed with amount", work(WorkStatus::Appealed, 700), {1000, 700, 0, 1, 0}},
      {"rebilled", work(WorkStatus::Rebilled), {1000, 1000, 0, 1, 0}},
      {"written off with amount", work(WorkStatus::WrittenOff, 300), {1000, 300, 0, 1, 0}},
      {"written off without amount", work(WorkStatus::WrittenOff), {1000, 0, 0, 0, 0}},
      {"to do with amount", work(WorkStatus::Todo, 0), {1000, 0, 0, 1, 0}},
      {"recovered without amounts", work(WorkStatus::Recovered), {1000, 1000, 1000, 1, 1}},
      {"recovered with confirmed", work(WorkStatus::Recovered, 800), {1000, 800, 800, 1, 1}},
      {"recovered zero", work(WorkStatus::Recovered, std::nullopt, 0), {1000, 1000, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    WorkItemMap map;
    const RecoveryItem i = item(1000);
    // The "no work item" case leaves the map empty, so the key lookup misses.
    if (c.work) map.emplace(workItemKey(i), *c.work);
    // A span of one item, so the totals come from this single item alone.
    const RecoveryTotals t = recoveryTotals(std::span(&i, 1), map);
    EXPECT_EQ(t.suspectedCents, c.expected.suspectedCents) << c.name;
    EXPECT_EQ(t.confirmedCents, c.expected.confirmedCents) << c.name;
    EXPECT_EQ(t.recoveredCents, c.expected.recoveredCents) << c.name;
    EXPECT_EQ(t.confirmedCount, c.expected.confirmedCount) << c.name;
    EXPECT_EQ(t.recoveredCount, c.expected.recoveredCount) << c.name;
  }
}

// `set` with no value removes the key; single sets keep the generation and log each key in order,
// repeats included, while `replace` bumps the generation, clears the log and drops old entries.
TEST(WorkItems, HeldCopyTracksSingleChangesUntilReplaced) {
  HeldWorkItems map;
  const std::uint64_t start = map.generation();
  map.set("a", work(WorkStatus::Appealed));
  map.set("b", work(WorkStatus::Recovered));
  map.set("a", std::nullopt);
  EXPECT_EQ(map.find("a"), nullptr);
  ASSERT_NE(map.find("b"), nullptr);
  EXPECT_EQ(map.find("b")->status, WorkStatus::Recovered);
  EXPECT_EQ(map.generation(), start);
  EXPECT_EQ(std::vector<std::string>(map.changes().begin(), map.changes().end()),
            (std::vector<std::string>{"a", "b", "a"}));

  WorkItemMap fresh;
  fresh.emplace("c", work(WorkStatus::Todo));
  map.replace(std::move(fresh));
  EXPECT_NE(map.generation(), start);
  EXPECT_TRUE(map.changes().empty());
  EXPECT_EQ(map.find("b"), nullptr);
  EXPECT_EQ(map.items().size(), 1u);
  // Status names are matched by their snake-case names; an unknown name gives no status.
  EXPECT_EQ(workStatusFromName("written_off"), WorkStatus::WrittenOff);
  EXPECT_EQ(workStatusFromName("open"), std::nullopt);
}

}  // namespace
}  // namespace qv
