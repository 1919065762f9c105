// The recovery queue's queries over a kept analysis: the items that pass the
// type, payer, work-status and search filters in the analysis's order, a window
// of them at a time with what each row and its expansion show, the payers to
// filter by, and the totals and counts that depend on the work items.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../analysis/analysis_records.h"
#include "../analysis/phi_redactor.h"
#include "../analysis/text_table.h"
#include "item_advice.h"
#include "search_text.h"
#include "held_work_items.h"

namespace qv {

// `open` (neither written off nor recovered), `all`, or one status.
struct StatusFilter {
  enum class Kind : std::uint8_t { Open, All, Is };
  Kind kind = Kind::Open;
  WorkStatus status = WorkStatus::Todo;

  bool admits(WorkStatus s) const noexcept {
    return kind == Kind::All || (kind == Kind::Open ? isOpenStatus(s) : s == status);
  }
};

struct QueueFilter {
  std::optional<RecoveryItemType> type;  // none: every type
  std::optional<std::string> payer;      // none: every payer; else exactly this one
  StatusFilter status;
  std::string search;  // matched lower-cased; empty: every item
};

// The open items due within 30 days (0 to 30 days left), those of them due
// within 14, and the sum of their recoverable amounts.
struct DueSoon {
  std::int64_t count = 0;
  std::int64_t critical = 0;
  Cents atRisk = 0;
};

// What depends on the work items over every item of the analysis.
struct WorkSummary {
  std::int64_t openItems = 0;
  RecoveryTotals totals;
  DueSoon dueSoon;
};

// One row of the queue, with its expansion.
struct QueueRow {
  std::size_t position = 0;  // in the filtered list, from 1
  const RecoveryItem* item = nullptr;
  std::string pcn;      // through the redactor: category icn for a PLB item, else pcn
  std::string patient;  // the patient key for display
  std::string reason;   // through the redactor: a PLB item's reference by its token
  std::string key;  // workItemKey
  WorkStatus status = WorkStatus::Todo;
  const WorkItem* work = nullptr;  // null when the item has none
  std::string_view advice;
  std::vector<CodeExplanation> explanations;
};

struct QueueWindow {
  std::size_t total = 0;  // items passing the filters
  Cents recoverable = 0;  // their recoverable amounts together
  std::vector<QueueRow> rows;
};

// What the queue queries keep about one analysis between calls: the items by
// work-item key, each item's current status, its payer's place among the payers, and the
// texts searched (made again when the redactor is rebuilt). One index follows
// one analysis at a time; `sync` moves it to another.
class QueueIndex {
 public:
  // Makes the index follow the analysis of `handle` and the current work items.
  void sync(std::uint32_t handle, const Analysis& analysis, const HeldWorkItems& work);

  // The positions of the items that pass the filter, in the analysis's order.
  // `redactorGeneration` tells whether the search texts are still those of `redactor`.
  std::vector<std::uint32_t> filter(const QueueFilter& filter, PhiRedactor& redactor,
                                    std::uint64_t redactorGeneration);
  // Makes the search texts of `redactor` now, unless they are made: done ahead
  // of the first search, it answers as fast as the next ones.
  void prepareSearch(PhiRedactor& redactor, std::uint64_t redactorGeneration);
  // `count` rows of the filtered items from `offset`, with the count and sum of all of them.
  QueueWindow window(const QueueFilter& filter, std::size_t offset, std::size_t count, PhiRedactor& redactor,
                     std::uint64_t redactorGeneration);

  // The distinct payers of all items, sorted by character code.
  const std::vector<std::string_view>& payers() const noexcept { return payers_; }
  WorkSummary summary() const;

  WorkStatus status(std::size_t item) const noexcept { return status_[item]; }
  const WorkItem* work(std::size_t item) const noexcept { return work_[item]; }

 private:
  void build(const Analysis& analysis);
  void buildKeys();
  // The slot of the items with the key (of that hash), else the free slot where they would go.
  std::size_t keySlot(std::string_view key, std::size_t hash) const;
  void syncWork(const HeldWorkItems& work);
  void buildSearch(PhiRedactor& redactor);

  std::uint32_t handle_ = 0;
  const Analysis* analysis_ = nullptr;
  // The items by work-item key, made when the first work item arrives: a table
  // of one item of each key, found by the key's hash and told from others by
  // making that item's key again, and the next item with the same key. The
  // keys themselves are not kept.
  struct KeySlot {
    std::uint32_t item = 0;  // one item of the key plus one; 0 for a free slot
    std::uint32_t hash = 0;  // low bits of the key's hash, to pass most other keys without making them
  };
  std::vector<KeySlot> keySlots_;
  std::vector<std::uint32_t> nextOfKey_;
  std::vector<WorkStatus> status_;
  std::vector<const WorkItem*> work_;
  std::uint64_t workGeneration_ = 0;
  std::size_t workChangesSeen_ = 0;
  bool workSynced_ = false;
  std::vector<std::string_view> payers_;
  std::vector<std::uint32_t> payerOf_;  // index into payers_
  SplitSearchTexts search_;
  std::optional<std::uint64_t> searchGeneration_;
};

}  // namespace qv
