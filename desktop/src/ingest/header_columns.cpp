#include "header_columns.h"

namespace qv {

namespace {

bool containsAny(const std::string& cell, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words)
    if (cell.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

int pickColumn(const std::vector<std::string>& headers, std::initializer_list<std::string_view> words,
               std::initializer_list<std::string_view> notThis) {
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < headers.size(); ++i)
    if (containsAny(headers[i], words)) candidates.push_back(i);
  if (candidates.empty()) return -1;
  if (candidates.size() == 1) return static_cast<int>(candidates.front());

  // Cells that plainly hold another column step aside while a candidate is left.
  std::vector<std::size_t> kept;
  for (std::size_t i : candidates)
    if (!containsAny(headers[i], notThis)) kept.push_back(i);
  if (kept.empty()) kept = candidates;

  for (std::string_view word : words)
    for (std::size_t i : kept)
      if (headers[i].find(word) != std::string::npos) return static_cast<int>(i);
  return static_cast<int>(kept.front());
}

}  // namespace qv
