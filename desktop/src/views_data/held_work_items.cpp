#include "held_work_items.h"

namespace qv {

// A long run of single changes is cheaper to follow as one new map.
constexpr std::size_t kMaxChangeLog = 4096;

void HeldWorkItems::replace(WorkItemMap items) {
  items_ = std::move(items);
  ++generation_;
  changes_.clear();
}

void HeldWorkItems::set(std::string key, std::optional<WorkItem> item) {
  if (item) items_.insert_or_assign(key, std::move(*item));
  else items_.erase(key);
  if (changes_.size() >= kMaxChangeLog) {
    ++generation_;
    changes_.clear();
  } else {
    changes_.push_back(std::move(key));
  }
}

const WorkItem* HeldWorkItems::find(const std::string& key) const {
  const auto it = items_.find(key);
  return it == items_.end() ? nullptr : &it->second;
}

}  // namespace qv
