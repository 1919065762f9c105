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

// What a row an import leaves out by design is: no data of its kind, and no
// fault of the file. A ledger's rows that are no charge (by the word of their
// type), a total, a report's line (a page or print line, a section label), a
// charge's reversal and a charge reversed in full.
enum class LeftOutKind : std::uint8_t {
  Payment,
  Adjustment,
  Credit,
  Refund,
  WriteOff,
  OtherType,
  Total,
  ReportLine,
  Reversal,
  Reversed,
};
inline constexpr std::size_t kLeftOutKinds = 10;

// "payment", "adjustment", "credit", "refund", "writeOff", "otherType",
// "total", "reportLine", "reversal", "reversed".
std::string_view leftOutKindName(LeftOutKind kind) noexcept;

// The rows an import left out by design: counted by kind, the first few (by
// their row numbers) named.
class LeftOutRows {
 public:
  static constexpr std::size_t kNamed = 3;

  // `word`: a row of another type, its type as written ("Transfer").
  void add(std::size_t row, LeftOutKind kind, std::string_view word = {});
  std::size_t count() const noexcept { return count_; }
  std::size_t count(LeftOutKind kind) const noexcept { return byKind_[static_cast<std::size_t>(kind)]; }
  // The kNamed lowest row numbers, ascending.
  const std::vector<std::size_t>& rows() const noexcept { return rows_; }
  // The first kNamed distinct types of the rows of another type, as written.
  const std::vector<std::string>& otherTypes() const noexcept { return otherTypes_; }

 private:
  std::size_t count_ = 0;
  std::size_t byKind_[kLeftOutKinds] = {};
  std::vector<std::size_t> rows_;
  std::vector<std::string> otherTypes_;
};

// What a row holding bytes that are not UTF-8 is told by (the decoder read its
// file as UTF-8 all the same, those bytes as U+FFFD).
inline constexpr std::string_view kNotTextReason = "holds bytes that are not UTF-8 text";

// The rows of a table (each named by the line it starts on, `rowLines`
// ascending) that hold the lines `lines` (ascending), each once. Lines above
// the first row are no row's.
RowSkips rowsHoldingLines(std::span<const std::size_t> rowLines, std::span<const std::size_t> lines,
                          std::string_view reason);

}  // namespace qv
