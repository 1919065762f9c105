// A hash table from texts to values for the analysis's frequent look-ups. The
// entries sit in one vector in the order they were added, and a second array of
// slots finds them by open addressing: adding a key allocates nothing beyond
// growing those two arrays, a look-up reads one or two slots, and walking the
// entries gives them in first-seen order.
//
// The table does not own its keys: each key must stay valid and unchanged while
// the table lives (a view into the records or into a TextArena). Pointers to
// values are invalidated by the next insert.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

template <class V>
class TextTable {
 public:
  struct Entry {
    std::string_view key;
    V value;
  };

  explicit TextTable(std::size_t expectedKeys = 0) { reserve(expectedKeys); }

  // Room for `keys` keys without growing.
  void reserve(std::size_t keys) {
    entries_.reserve(keys);
    std::size_t capacity = 16;
    while (capacity < 2 * keys) capacity *= 2;  // at most half the slots in use
    if (capacity > slots_.size()) rehash(capacity);
  }

  V* find(std::string_view key) noexcept {
    const std::size_t slot = locate(key, hashOf(key));
    return slots_[slot].entry ? &entries_[slots_[slot].entry - 1].value : nullptr;
  }
  const V* find(std::string_view key) const noexcept { return const_cast<TextTable*>(this)->find(key); }

  // The value under `key`, with `value` added under it when the key is new;
  // the flag tells whether it was added.
  std::pair<V*, bool> insert(std::string_view key, V value) {
    const std::size_t hash = hashOf(key);
    std::size_t slot = locate(key, hash);
    if (slots_[slot].entry) return {&entries_[slots_[slot].entry - 1].value, false};
    if (2 * (entries_.size() + 1) > slots_.size()) {
      rehash(2 * slots_.size());
      slot = locate(key, hash);
    }
    entries_.push_back({key, std::move(value)});
    slots_[slot] = {static_cast<std::uint32_t>(entries_.size()), static_cast<std::uint32_t>(hash)};
    return {&entries_.back().value, true};
  }

  const std::vector<Entry>& entries() const noexcept { return entries_; }
  std::vector<Entry>& entries() noexcept { return entries_; }
  std::size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }

 private:
  struct Slot {
    std::uint32_t entry = 0;  // position in entries_ plus one; 0 for a free slot
    std::uint32_t hash = 0;   // low bits of the key's hash, to pass most other keys without reading them
  };

  static std::size_t hashOf(std::string_view key) noexcept { return std::hash<std::string_view>()(key); }

  // The slot that holds `key`, else the free slot where it would go.
  std::size_t locate(std::string_view key, std::size_t hash) const noexcept {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const Slot& s = slots_[slot];
      if (!s.entry || (s.hash == static_cast<std::uint32_t>(hash) && entries_[s.entry - 1].key == key)) return slot;
    }
  }

  void rehash(std::size_t capacity) {
    slots_.assign(capacity, Slot{});
    const std::size_t mask = capacity - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const std::size_t hash = hashOf(entries_[i].key);
      std::size_t slot = hash & mask;
      while (slots_[slot].entry) slot = (slot + 1) & mask;
      slots_[slot] = {static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(hash)};
    }
  }

  std::vector<Entry> entries_;
  std::vector<Slot> slots_;
};

}  // namespace qv
