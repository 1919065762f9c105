// The engine's copy of the active workspace's work items. The page owns the
// workspace's map and hands it over whole, or one entry at a time when one item
// changes; the queries that filter and total by work status read this copy.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../analysis/work_items.h"

namespace qv {

// Readers that keep per-item results follow the changes through `generation`
// (a new map) and `changes` (the keys set one by one since).
class HeldWorkItems {
 public:
  void replace(WorkItemMap items);
  // Sets the entry of `key`, or removes it when `item` is empty.
  void set(std::string key, std::optional<WorkItem> item);

  const WorkItem* find(const std::string& key) const;
  const WorkItemMap& items() const noexcept { return items_; }

  std::uint64_t generation() const noexcept { return generation_; }
  std::span<const std::string> changes() const noexcept { return changes_; }

 private:
  WorkItemMap items_;
  std::uint64_t generation_ = 0;
  std::vector<std::string> changes_;
};

}  // namespace qv
