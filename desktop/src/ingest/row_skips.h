// The rows an import of a delimited file left out, each with why, so that the
// import can say what it skipped: every skipped row is counted, the first few
// are named with their row number and reason.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "money.h"

namespace qv {

struct SkippedRow {
  std::size_t row = 0;  // the row's number in the file, the header row being 1
  std::string reason;   // completes "row <n> ...", e.g. "has no amount above 0"
};

class RowSkips {
 public:
  // How many skipped rows are named one by one; the rest are only counted.
  static constexpr std::size_t kNamed = 3;

  void add(std::size_t row, std::string reason) {
    ++count_;
    if (named_.size() < kNamed) named_.push_back({row, std::move(reason)});
  }
  std::size_t count() const noexcept { return count_; }
  const std::vector<SkippedRow>& named() const noexcept { return named_; }

 private:
  std::size_t count_ = 0;
  std::vector<SkippedRow> named_;
};

// Why a row's amount could not be read, completing "row <n> ...": the cell as
// written, and whether its comma is a decimal comma (a figure 100 times too
// large if it were dropped) or the text is no amount at all.
std::string unreadableAmountReason(std::string_view cell, MoneyFault fault);

// What a row holding bytes that are not UTF-8 is told by (the decoder read its
// file as UTF-8 all the same, those bytes as U+FFFD).
inline constexpr std::string_view kNotTextReason = "holds bytes that are not UTF-8 text";

// The rows of a table (each named by the line it starts on, `rowLines`
// ascending) that hold the lines `lines` (ascending), each once. Lines above
// the first row are no row's.
RowSkips rowsHoldingLines(std::span<const std::size_t> rowLines, std::span<const std::size_t> lines,
                          std::string_view reason);

}  // namespace qv
