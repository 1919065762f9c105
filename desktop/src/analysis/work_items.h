// The reviewer's state of recovery items, as a workspace keeps it: a work item per
// item key, which the recovery queue writes and the reports read. The key is made
// of the item's own values, so the state attaches again to the same item after
// the files are loaded anew.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "analysis_records.h"

namespace qv {

enum class WorkStatus { Todo, Confirmed, Appealed, Rebilled, WrittenOff, Recovered };
inline constexpr std::size_t kWorkStatusCount = 6;

// In the order every status list shows them; indexed by the enum's value.
extern const std::array<ValueLabel, kWorkStatusCount> workStatusLabels;

inline std::string_view workStatusName(WorkStatus s) { return workStatusLabels[static_cast<std::size_t>(s)].value; }
std::optional<WorkStatus> workStatusFromName(std::string_view name) noexcept;

// An item is open until it is written off or recovered (no work item: to do).
constexpr bool isOpenStatus(WorkStatus s) noexcept { return s != WorkStatus::WrittenOff && s != WorkStatus::Recovered; }

struct WorkItem {
  WorkStatus status = WorkStatus::Todo;
  std::optional<std::string> note;
  std::optional<Cents> confirmedCents;
  std::optional<Cents> recoveredCents;
  std::string updatedAt;  // ISO 8601 UTC date and time of the last change
};

// Work items by workItemKey.
using WorkItemMap = std::unordered_map<std::string, WorkItem>;

// The item's type, payer, PCN, procedure and service date joined by "|".
std::string workItemKey(const RecoveryItem& item);
// Appends workItemKey(item) to `out`.
void appendWorkItemKey(std::string& out, const RecoveryItem& item);

// What the reviewers confirmed, have in appeal and recovered, over the items that
// have a work item (items without one count nowhere).
struct ReviewerTotals {
  Cents confirmed = 0;
  Cents inAppeal = 0;
  Cents recovered = 0;
};

ReviewerTotals reviewerTotals(std::span<const RecoveryItem> items, const WorkItemMap& workItems);

// The recoverable amount of every item (suspected), and what the reviewers
// confirmed and recovered with the number of such items; the dashboard's and
// the recovery queue's totals.
struct RecoveryTotals {
  Cents suspectedCents = 0;
  Cents confirmedCents = 0;
  Cents recoveredCents = 0;
  std::int64_t confirmedCount = 0;
  std::int64_t recoveredCount = 0;
};

// Adds one item, with its work item (null when it has none), to the totals.
void addToTotals(RecoveryTotals& totals, const RecoveryItem& item, const WorkItem* work) noexcept;
RecoveryTotals recoveryTotals(std::span<const RecoveryItem> items, const WorkItemMap& workItems);

}  // namespace qv
