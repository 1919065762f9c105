/*
 * Holds the work-status labels, builds the key that ties a work item to a recovery item, and
 * totals items together with their work items. WorkItemMap takes changes either as a whole new
 * map, which bumps the generation, or one key at a time, which is logged until the log is full.
 * Readers compare the generation and read the logged keys to bring per-item results up to date.
 */
#include "work_items.h"

namespace qv {

// The order must match the WorkStatus enum, because workStatusName indexes by the enum value and
// workStatusFromName returns the index.
const std::array<ValueLabel, kWorkStatusCount> workStatusLabels{{
    {"todo", "To do"},
    {"confirmed", "Confirmed variance"},
    {"appealed", "Appealed"},
    {"rebilled", "Rebilled"},
    {"written_off", "Written off"},
    {"recovered", "Recovered"},
}};

// Linear search over the six labels' values; an unknown name gives nullopt.
std::optional<WorkStatus> workStatusFromName(std::string_view name) noexcept {
  for (std::size_t i = 0; i < kWorkStatusCount; ++i)
    if (workStatusLabels[i].value == name) return static_cast<WorkStatus>(i);
  return std::nullopt;
}

void appendWorkItemKey(std::string& out, const RecoveryItem& item) {
  out.append(itemTypeName(item.type)).append(1, '|').append(item.payer).append(1, '|').append(item.pcn);
  out.append(1, '|').append(item.procedure).append(1, '|').append(item.serviceDate);
}

std::string workItemKey(const RecoveryItem& item) {
  std::string key;
  // The 24 extra bytes leave room for the type name and the four separators beyond the four
  // variable fields.
  key.reserve(24 + item.payer.size() + item.pcn.size() + item.procedure.size() + item.serviceDate.size());
  appendWorkItemKey(key, item);
  return key;
}

// Every item adds to suspected. An item counts as confirmed when a confirmed amount is set or its
// status is Confirmed, Appealed, Rebilled or Recovered. The recovered amount falls back from
// recoveredCents to confirmedCents to recoverable, so a Recovered item with no amounts and 500
// recoverable adds 500 to each total.
void addToTotals(RecoveryTotals& totals, const RecoveryItem& item, const WorkItem* work) noexcept {
  totals.suspectedCents += item.recoverable;
  if (!work) return;
  const WorkStatus s = work->status;
  if (work->confirmedCents || s == WorkStatus::Confirmed || s == WorkStatus::Appealed || s == WorkStatus::Rebilled ||
      s == WorkStatus::Recovered) {
    totals.confirmedCents += work->confirmedCents.value_or(item.recoverable);
    ++totals.confirmedCount;
  }
  if (s == WorkStatus::Recovered) {
    totals.recoveredCents += work->recoveredCents ? *work->recoveredCents : work->confirmedCents.value_or(item.recoverable);
    ++totals.recoveredCount;
  }
}

RecoveryTotals recoveryTotals(std::span<const RecoveryItem> items, const WorkItemMap& work) {
  RecoveryTotals totals;
  for (const RecoveryItem& item : items) addToTotals(totals, item, work.find(workItemKey(item)));
  return totals;
}

// A long run of single changes is cheaper to follow as one new map.
constexpr std::size_t kMaxChangeLog = 4096;

// A new map gets a new generation, and the change log is cleared because readers rebuild from the
// whole map.
void WorkItemMap::replace(Map items) {
  items_ = std::move(items);
  ++generation_;
  changes_.clear();
}

// A removal of a missing key is still logged. Once the log holds kMaxChangeLog keys, the next set
// bumps the generation and clears the log instead of appending, so readers rebuild.
void WorkItemMap::set(std::string key, std::optional<WorkItem> item) {
  if (item) items_.insert_or_assign(key, std::move(*item));
  else if (const auto it = items_.find(key); it != items_.end()) items_.erase(it);
  if (changes_.size() >= kMaxChangeLog) {
    ++generation_;
    changes_.clear();
  } else {
    changes_.push_back(std::move(key));
  }
}

const WorkItem* WorkItemMap::find(std::string_view key) const {
  const auto it = items_.find(key);
  return it == items_.end() ? nullptr : &it->second;
}

}  // namespace qv
