#include "rarc.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "../ingest/js_compat.h"

namespace qv {
namespace {

// "N1" to "N885" as static text, so generated entries can point at their codes.
struct NCodeNames {
  std::array<std::array<char, 4>, kLastGeneratedRarcNumber + 1> text{};
  std::array<std::uint8_t, kLastGeneratedRarcNumber + 1> length{};

  constexpr NCodeNames() {
    for (int n = 1; n <= kLastGeneratedRarcNumber; ++n) {
      auto& out = text[n];
      std::uint8_t len = 0;
      out[len++] = 'N';
      if (n >= 100) out[len++] = static_cast<char>('0' + n / 100);
      if (n >= 10) out[len++] = static_cast<char>('0' + n / 10 % 10);
      out[len++] = static_cast<char>('0' + n % 10);
      length[n] = len;
    }
  }
  std::string_view operator[](int n) const { return {text[n].data(), length[n]}; }
};

constinit const NCodeNames nCodeNames;

using RarcIndex = std::unordered_map<std::string_view, const RarcEntry*>;

const RarcIndex& rarcIndex() {
  static const RarcIndex index = [] {
    RarcIndex built;
    built.reserve(rarcList().size());
    for (const auto& entry : rarcList()) built.emplace(entry.code, &entry);
    return built;
  }();
  return index;
}

}  // namespace

std::vector<RarcEntry> buildRarcList(std::span<const RarcRow> table, std::span<const RarcFallbackRange> ranges) {
  std::vector<RarcEntry> list;
  list.reserve(table.size() + kLastGeneratedRarcNumber);
  std::unordered_set<std::string_view> present;
  present.reserve(table.size());
  for (const auto& row : table) {
    list.push_back({row.code, row.text, row.alert});
    present.insert(row.code);
  }
  for (int n = 1; n <= kLastGeneratedRarcNumber; ++n) {
    const std::string_view code = nCodeNames[n];
    if (present.contains(code)) continue;
    for (const auto& range : ranges) {
      if (range.bound >= n) {
        list.push_back({code, range.text, false});
        break;
      }
    }
  }
  return list;
}

const std::vector<RarcEntry>& rarcList() {
  static const std::vector<RarcEntry> list = buildRarcList(rarcTable, rarcFallbackRanges);
  return list;
}

const RarcEntry* lookupRarc(std::string_view code) {
  const std::string key = jsToUpper(code);
  const auto& index = rarcIndex();
  const auto found = index.find(key);
  return found == index.end() ? nullptr : found->second;
}

}  // namespace qv
