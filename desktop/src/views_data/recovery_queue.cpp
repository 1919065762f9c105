/*
 * Keeps, for one analysis at a time, each item's payer rank, work status and work item, plus
 * search texts built for one redactor generation. `sync` must run before the other queries, since
 * they all read `analysis_`. When the handle or analysis changes, `sync` rebuilds everything; the
 * key table is then built lazily, only once work exists. Work items reach the items either by a
 * full remap when the work map's generation changes, or by replaying only the newly appended
 * changes. `filter` applies type, payer, status and search, in the analysis's order; `window`
 * pages the result into rows, and `summary` totals over every item.
 */
#include "recovery_queue.h"

#include <algorithm>
#include <functional>
#include <string>

#include "../exports/export_values.h"
#include "../ingest/js_compat.h"

namespace qv {

namespace {

// Ends a chain in `nextOfKey_`; it is also the value every item starts with before it is linked.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

}  // namespace

void QueueIndex::sync(std::uint32_t handle, const Analysis& analysis, const HeldWorkItems& work) {
  // Rebuilding only on a new handle or analysis keeps the work-sync state and the search texts, so
  // `syncWork` can replay just the new changes.
  if (handle != handle_ || &analysis != analysis_) build(analysis);
  handle_ = handle;
  syncWork(work);
}

void QueueIndex::build(const Analysis& analysis) {
  analysis_ = &analysis;
  const std::vector<RecoveryItem>& items = analysis.items;
  const std::size_t n = items.size();

  // The key table is emptied here and remade by `syncWork` only once some work item exists.
  keySlots_ = {};
  nextOfKey_ = {};

  // Payers: distinct, sorted by character code.
  payers_.clear();
  payerOf_.assign(n, 0);
  TextTable<std::uint32_t> payerTable;
  // `insert` keeps the first value given for a payer, so `payerOf_` first holds first-seen order.
  // For payers B, A, B this gives 0, 1, 0; sorting gives order [1,0] and rank [1,0], so `payerOf_`
  // becomes 1, 0, 1 and `payers_` becomes A, B.
  for (std::size_t i = 0; i < n; ++i) payerOf_[i] = *payerTable.insert(items[i].payer, payerTable.size()).first;
  std::vector<std::uint32_t> order(payerTable.size());
  for (std::uint32_t p = 0; p < order.size(); ++p) order[p] = p;
  const auto& seen = payerTable.entries();
  // `filter` searches `payers_` with `lower_bound` and this same comparator, so the two must keep
  // agreeing.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return jsLessUtf16(seen[a].key, seen[b].key); });
  std::vector<std::uint32_t> rank(order.size());
  for (std::uint32_t r = 0; r < order.size(); ++r) {
    rank[order[r]] = r;
    payers_.push_back(seen[order[r]].key);
  }
  for (std::uint32_t& p : payerOf_) p = rank[p];

  status_.assign(n, WorkStatus::Todo);
  work_.assign(n, nullptr);
  // Clearing these makes the next `syncWork` do a full remap and the next search rebuild its
  // texts.
  workSynced_ = false;
  search_.clear();
  searchGeneration_.reset();
}

void QueueIndex::buildKeys() {
  const std::vector<RecoveryItem>& items = analysis_->items;
  const std::size_t n = items.size();
  // A power of two lets `keySlot` mask the hash, and at least twice `n` slots keeps a free slot
  // for probing to stop at. For example, n=20 grows 16 to 32 to 64.
  std::size_t capacity = 16;
  while (capacity < 2 * n) capacity *= 2;  // at most half the slots in use
  keySlots_.assign(capacity, KeySlot{});
  nextOfKey_.assign(n, kNone);
  std::string key;
  for (std::uint32_t i = 0; i < n; ++i) {
    key.clear();
    appendWorkItemKey(key, items[i]);
    const std::size_t hash = std::hash<std::string_view>()(key);
    KeySlot& slot = keySlots_[keySlot(key, hash)];
    // Each new item of a key becomes the slot's head and links to the previous head. If items 2
    // and 5 share a key, the slot holds 6, `nextOfKey_[5]` is 2, and `nextOfKey_[2]` stays
    // `kNone`.
    if (slot.item) nextOfKey_[i] = slot.item - 1;
    slot = {i + 1, static_cast<std::uint32_t>(hash)};
  }
}

std::size_t QueueIndex::keySlot(std::string_view key, std::size_t hash) const {
  const std::size_t mask = keySlots_.size() - 1;
  std::string held;
  // Linear probing ends because at most half the slots are used. A different stored hash skips a
  // slot without remaking its key.
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const KeySlot& s = keySlots_[slot];
    if (!s.item) return slot;
    if (s.hash != static_cast<std::uint32_t>(hash)) continue;
    held.clear();
    appendWorkItemKey(held, analysis_->items[s.item - 1]);
    if (held == key) return slot;
  }
}

void QueueIndex::syncWork(const HeldWorkItems& work) {
  // Every item is to do until a work item names it; the keys are made once
  // there is one (a queue that nobody has worked needs none).
  if (keySlots_.empty() && !analysis_->items.empty() && (!work.items().empty() || !work.changes().empty()))
    buildKeys();
  const auto applyKey = [&](std::string_view key, const WorkItem* w) {
    // With no key table yet, every key misses.
    const std::uint32_t first =
        keySlots_.empty() ? 0 : keySlots_[keySlot(key, std::hash<std::string_view>()(key))].item;
    if (!first) return;
    for (std::uint32_t i = first - 1; i != kNone; i = nextOfKey_[i]) {
      work_[i] = w;
      status_[i] = w ? w->status : WorkStatus::Todo;
    }
  };
  if (!workSynced_ || work.generation() != workGeneration_) {
    // A new map: every item to do, then each entry on the items of its key.
    std::fill(status_.begin(), status_.end(), WorkStatus::Todo);
    std::fill(work_.begin(), work_.end(), nullptr);
    for (const auto& [key, w] : work.items()) applyKey(key, &w);
    workSynced_ = true;
    workGeneration_ = work.generation();
    // Records the changes that the full remap already covers, so the incremental path replays only
    // later ones, in order.
    workChangesSeen_ = work.changes().size();
    return;
  }
  const auto changes = work.changes();
  for (; workChangesSeen_ < changes.size(); ++workChangesSeen_) {
    const std::string& changed = changes[workChangesSeen_];
    applyKey(changed, work.find(changed));
  }
}

void QueueIndex::buildSearch(PhiRedactor& redactor) {
  // Each row is the item's PCN as shown, its procedure, codes and reason. Items
  // share their procedure and codes far more often than not: those are kept once
  // for all the items that show them. The reason is read from the item where it
  // shows as it is.
  search_.clear();
  std::size_t pcnBytes = 0;
  for (const RecoveryItem& item : analysis_->items) pcnBytes += item.pcn.size();
  search_.reserve(analysis_->items.size(), pcnBytes);  // the PCNs as they are, unmasked
  for (const RecoveryItem& item : analysis_->items) {
    search_.beginRow();
    search_.addMiddle(item.procedure);
    search_.addMiddleJoined(item.codes);
    if (item.type == RecoveryItemType::Plb) {
      const std::string reason = itemReasonShown(item, redactor);
      // When the shown reason equals the stored one, the item's own string lasts with the analysis
      // and is read in place. A redacted reason is a local string that dies here, so it is passed
      // as not lasting to be copied.
      const bool asIs = reason == item.reason;
      search_.endRow(itemPcnShown(item, redactor), asIs ? item.reason : std::string_view(reason), asIs);
    } else {
      search_.endRow(itemPcnShown(item, redactor), item.reason, true);
    }
  }
  // A masked PCN's token may be longer than the PCN: the heads may have grown
  // beyond the room reserved.
  search_.shrinkToFit();
}

void QueueIndex::prepareSearch(PhiRedactor& redactor, std::uint64_t redactorGeneration) {
  // A new redactor generation can change the masked texts, so they are made again.
  if (searchGeneration_ == redactorGeneration) return;
  buildSearch(redactor);
  searchGeneration_ = redactorGeneration;
}

std::vector<std::uint32_t> QueueIndex::filter(const QueueFilter& f, PhiRedactor& redactor,
                                              std::uint64_t redactorGeneration) {
  const std::string needle = jsToLower(f.search);
  if (!needle.empty()) prepareSearch(redactor, redactorGeneration);
  std::optional<std::uint32_t> payer;
  if (f.payer) {
    const auto it = std::lower_bound(payers_.begin(), payers_.end(), std::string_view(*f.payer), jsLessUtf16);
    // A payer not among the items matches nothing.
    if (it == payers_.end() || *it != *f.payer) return {};
    payer = static_cast<std::uint32_t>(it - payers_.begin());
  }
  const std::vector<RecoveryItem>& items = analysis_->items;
  std::optional<SplitSearchTexts::Search> search;
  // One `Search` serves all rows, so each distinct middle is decided only once.
  if (!needle.empty()) search.emplace(search_, needle);
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    if (f.type && items[i].type != *f.type) continue;
    if (payer && payerOf_[i] != *payer) continue;
    if (!f.status.admits(status_[i])) continue;
    // The reason given here must be the same tail that `buildSearch` gave for the row.
    if (search && !search->contains(i, items[i].reason)) continue;
    out.push_back(i);
  }
  return out;
}

QueueWindow QueueIndex::window(const QueueFilter& f, std::size_t offset, std::size_t count, PhiRedactor& redactor,
                               std::uint64_t redactorGeneration) {
  const std::vector<std::uint32_t> passing = filter(f, redactor, redactorGeneration);
  QueueWindow out;
  out.total = passing.size();
  // The sum covers every passing item, not just the window.
  for (const std::uint32_t i : passing) out.recoverable += analysis_->items[i].recoverable;
  const std::size_t from = std::min(offset, passing.size());
  // Clamped: with 10 passing, offset 8 and count 5, this gives rows 8 and 9, shown at positions 9
  // and 10. An offset past the end gives no rows but the full totals.
  const std::size_t to = from + std::min(count, passing.size() - from);
  out.rows.reserve(to - from);
  for (std::size_t at = from; at < to; ++at) {
    const std::uint32_t i = passing[at];
    const RecoveryItem& item = analysis_->items[i];
    QueueRow row;
    row.position = at + 1;
    row.item = &item;
    row.pcn = itemPcnShown(item, redactor);
    row.patient = redactor.patientKeyDisplay(item.patientKey);
    row.reason = itemReasonShown(item, redactor);
    row.key = workItemKey(item);
    row.status = status_[i];
    row.work = work_[i];
    row.advice = nextStepAdvice(item);
    row.explanations = explainCodes(item.codes);
    out.rows.push_back(std::move(row));
  }
  return out;
}

WorkSummary QueueIndex::summary() const {
  WorkSummary s;
  const std::vector<RecoveryItem>& items = analysis_->items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const RecoveryItem& item = items[i];
    // Totals take every item, whatever its status; the counts below take only open ones.
    addToTotals(s.totals, item, work_[i]);
    if (!isOpenStatus(status_[i])) continue;
    ++s.openItems;
    // Overdue items (negative days) are left out. An item with 14 days left counts as both due
    // soon and critical, while one with 15 counts only as due soon.
    if (item.daysLeft && *item.daysLeft >= 0 && *item.daysLeft <= 30) {
      ++s.dueSoon.count;
      if (*item.daysLeft <= 14) ++s.dueSoon.critical;
      s.dueSoon.atRisk += item.recoverable;
    }
  }
  return s;
}

}  // namespace qv
