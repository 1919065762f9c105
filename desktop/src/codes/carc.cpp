/*
 * Looks up CARC categories, CORE scenarios and table rows by exact key. lookupCarc upper-cases the
 * code and searches an index over carcTable that is built on first use.
 */
#include "carc.h"

#include <string>
#include <unordered_map>

#include "../ingest/js_compat.h"

namespace qv {

std::optional<CarcCategory> parseCarcCategory(std::string_view key) {
  for (std::size_t i = 0; i < carcCategoryKeys.size(); ++i) {
    if (carcCategoryKeys[i] == key) return static_cast<CarcCategory>(i);
  }
  return std::nullopt;
}

const CoreScenario* findCoreScenario(std::string_view id) {
  for (const auto& scenario : coreScenarios) {
    if (scenario.id == id) return &scenario;
  }
  return nullptr;
}

namespace {

using CarcIndex = std::unordered_map<std::string_view, const CarcEntry*>;

const CarcIndex& carcIndex() {
  // The function-local static is initialised once, thread-safely. Its keys view the codes in
  // carcTable, which has static storage, and emplace keeps the first row for a repeated code.
  static const CarcIndex index = [] {
    CarcIndex built;
    built.reserve(carcTable.size());
    for (const auto& entry : carcTable) built.emplace(entry.code, &entry);
    return built;
  }();
  return index;
}

}  // namespace

const CarcEntry* lookupCarc(std::string_view code) {
  const std::string key = jsToUpper(code);
  const auto& index = carcIndex();
  const auto found = index.find(key);
  return found == index.end() ? nullptr : found->second;
}

}  // namespace qv
