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
  for (std::size_t i = 0; i < workStatusLabels.size(); ++i)
    if (workStatusLabels[i].value == name) return static_cast<WorkStatus>(i);
  return std::nullopt;
}

std::string workItemKey(const RecoveryItem& item) {
  std::string key(itemTypeName(item.type));
  for (std::string_view part : {item.payer, item.pcn, item.procedure, item.serviceDate}) {
    key.push_back('|');
    key.append(part);
  }
  return key;
}

ReviewerTotals reviewerTotals(std::span<const RecoveryItem> items, const WorkItemMap& workItems) {
  ReviewerTotals totals;
  if (workItems.empty()) return totals;
  for (const RecoveryItem& item : items) {
    const auto hit = workItems.find(workItemKey(item));
    if (hit == workItems.end()) continue;
    const WorkItem& work = hit->second;
    const Cents confirmed = work.confirmedCents.value_or(item.recoverable);
    const WorkStatus s = work.status;
    if (work.confirmedCents || s == WorkStatus::Confirmed || s == WorkStatus::Appealed || s == WorkStatus::Rebilled ||
        s == WorkStatus::Recovered)
      totals.confirmed += confirmed;
    if (s == WorkStatus::Appealed || s == WorkStatus::Rebilled) totals.inAppeal += confirmed;
    if (s == WorkStatus::Recovered) totals.recovered += work.recoveredCents.value_or(confirmed);
  }
  return totals;
}

}  // namespace qv
