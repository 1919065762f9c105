// The reviewer's state of recovery items: a work status, a note and the
// confirmed and recovered amounts, kept per workspace in a map keyed by values
// of the item itself (`workItemKey`), so that it attaches again to the same item
// after the files are analysed anew. The page owns the map; the engine holds a
// copy of the active workspace's map for the queries that filter and total by
// work status.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../analysis/analysis_records.h"
#include "../analysis/helpers.h"

namespace qv {

enum class WorkStatus : std::uint8_t { Todo, Confirmed, Appealed, Rebilled, WrittenOff, Recovered };
inline constexpr std::size_t kWorkStatusCount = 6;

// In the order of every status list; indexed by the enum's value.
extern const std::array<ValueLabel, kWorkStatusCount> workStatusLabels;

inline std::string_view workStatusName(WorkStatus s) { return workStatusLabels[static_cast<std::size_t>(s)].value; }
std::optional<WorkStatus> workStatusFromName(std::string_view name) noexcept;

// An item is open until it is written off or recovered.
constexpr bool isOpenStatus(WorkStatus s) noexcept { return s != WorkStatus::WrittenOff && s != WorkStatus::Recovered; }

struct WorkItem {
  WorkStatus status = WorkStatus::Todo;
  std::optional<std::string> note;
  std::optional<Cents> confirmedCents;
  std::optional<Cents> recoveredCents;
  std::string updatedAt;  // ISO 8601 UTC timestamp with milliseconds
};

// type, payer, pcn, procedure and service date joined by "|".
std::string workItemKey(const RecoveryItem& item);
// Appends workItemKey(item) to `out`.
void appendWorkItemKey(std::string& out, const RecoveryItem& item);

struct RecoveryTotals {
  Cents suspectedCents = 0;
  Cents confirmedCents = 0;
  Cents recoveredCents = 0;
  std::int64_t confirmedCount = 0;
  std::int64_t recoveredCount = 0;
};

// Adds one item, with its work item (null when it has none), to the totals.
void addToTotals(RecoveryTotals& totals, const RecoveryItem& item, const WorkItem* work) noexcept;

// The active workspace's work items as the engine holds them. A whole new map
// replaces the old one; one entry can be set or removed on its own. Readers that
// keep per-item results follow the changes through `generation` (a new map) and
// `changes` (the keys set one by one since).
class WorkItemMap {
 public:
  using Map = std::unordered_map<std::string, WorkItem, TextHash, std::equal_to<>>;

  void replace(Map items);
  // Sets the entry of `key`, or removes it when `item` is empty.
  void set(std::string key, std::optional<WorkItem> item);

  const WorkItem* find(std::string_view key) const;
  std::size_t size() const noexcept { return items_.size(); }
  // Calls f(key, item) for every entry, in no particular order.
  template <class F>
  void forEach(F&& f) const {
    for (const auto& [key, item] : items_) f(std::string_view(key), item);
  }

  std::uint64_t generation() const noexcept { return generation_; }
  std::span<const std::string> changes() const noexcept { return changes_; }

 private:
  Map items_;
  std::uint64_t generation_ = 0;
  std::vector<std::string> changes_;
};

RecoveryTotals recoveryTotals(std::span<const RecoveryItem> items, const WorkItemMap& work);

}  // namespace qv
