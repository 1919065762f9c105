/*
 * Names the workspace statuses and sums recovery items with the reviewers' work items. Each item
 * finds its work item through workItemKey, built from its type, payer, PCN, procedure and service
 * date. addToTotals holds the counting rules, and both total functions go through it, so their
 * confirmed and recovered sums agree.
 */
#include "work_items.h"

namespace qv {

const std::array<ValueLabel, kWorkStatusCount> workStatusLabels{{
    {"todo", "To do"},
    {"confirmed", "Confirmed variance"},
    {"appealed", "Appealed"},
    {"rebilled", "Rebilled"},
    {"written_off", "Written off"},
    {"recovered", "Recovered"},
}};

std::optional<WorkStatus> workStatusFromName(std::string_view name) noexcept {
  // Exact match on the stored value. The index becomes the enum, so the table's order must follow
  // WorkStatus.
  for (std::size_t i = 0; i < workStatusLabels.size(); ++i)
    if (workStatusLabels[i].value == name) return static_cast<WorkStatus>(i);
  return std::nullopt;
}

void appendWorkItemKey(std::string& out, const RecoveryItem& item) {
  out.append(itemTypeName(item.type));
  // An empty part still gets its bar, so every part keeps its place.
  for (std::string_view part : {item.payer, item.pcn, item.procedure, item.serviceDate}) {
    out.push_back('|');
    out.append(part);
  }
}

std::string workItemKey(const RecoveryItem& item) {
  std::string key;
  appendWorkItemKey(key, item);
  return key;
}

ReviewerTotals reviewerTotals(std::span<const RecoveryItem> items, const WorkItemMap& workItems) {
  ReviewerTotals totals;
  if (workItems.empty()) return totals;
  for (const RecoveryItem& item : items) {
    const auto hit = workItems.find(workItemKey(item));
    if (hit == workItems.end()) continue;
    const WorkItem& work = hit->second;
    // Confirmed and recovered as the recovery totals count them.
    RecoveryTotals one;
    // A fresh one-item total per hit makes confirmed and recovered follow addToTotals' rules
    // exactly.
    addToTotals(one, item, &work);
    totals.confirmed += one.confirmedCents;
    totals.recovered += one.recoveredCents;
    // Counted at the confirmed amount, else at the item's recoverable.
    if (work.status == WorkStatus::Appealed || work.status == WorkStatus::Rebilled)
      totals.inAppeal += work.confirmedCents.value_or(item.recoverable);
  }
  return totals;
}

void addToTotals(RecoveryTotals& totals, const RecoveryItem& item, const WorkItem* work) noexcept {
  totals.suspectedCents += item.recoverable;
  if (!work) return;
  const WorkStatus s = work->status;
  const Cents confirmed = work->confirmedCents.value_or(item.recoverable);
  // An explicit confirmed amount counts even under To do or Written off.
  if (work->confirmedCents || s == WorkStatus::Confirmed || s == WorkStatus::Appealed || s == WorkStatus::Rebilled ||
      s == WorkStatus::Recovered) {
    totals.confirmedCents += confirmed;
    ++totals.confirmedCount;
  }
  if (s == WorkStatus::Recovered) {
    // Example: recoverable 5000, Recovered, confirmedCents 4000 and no recoveredCents adds 4000 to
    // both confirmed and recovered.
    totals.recoveredCents += work->recoveredCents.value_or(confirmed);
    ++totals.recoveredCount;
  }
}

RecoveryTotals recoveryTotals(std::span<const RecoveryItem> items, const WorkItemMap& workItems) {
  RecoveryTotals totals;
  for (const RecoveryItem& item : items) {
    const auto hit = workItems.find(workItemKey(item));
    addToTotals(totals, item, hit == workItems.end() ? nullptr : &hit->second);
  }
  return totals;
}

}  // namespace qv
