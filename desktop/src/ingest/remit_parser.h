// The 835 remittance parser: the text of one file to a RemitFile.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "remit_records.h"

namespace qv {

inline constexpr const char* kNo835Message =
    "No 835 transaction sets found. Is this a different X12 type (e.g. 837 or 999)?";

struct Parse835Options {
  std::string fileId;               // the file id given by the parse batch
  std::optional<std::int64_t> size; // bytes; the text's length in characters when absent
};

// Parses one 835 file. Raises X12FatalError when the text is not X12 or holds no
// 835 transaction; every other defect is an issue on the file or a payment.
RemitFile parse835(std::shared_ptr<const std::string> text, std::string_view name, const Parse835Options& options);
RemitFile parse835(std::string text, std::string_view name, const Parse835Options& options);

// The amount at `position` of the segment; a text that is not an amount counts
// as 0 and appends BAD_AMOUNT to `issues`.
Cents amountAt(const SegmentRef& segment, std::size_t position, IssueList& issues);

// The CAS triplets of a CAS segment, appended to `out`.
void parseCas(const SegmentRef& segment, IssueList& issues, std::vector<CasAdjustment>& out);

// Splits composites within one transaction and records COMPONENT_SEP_MISMATCH the
// first time a composite needed another separator than the declared one.
class CompositeReader {
 public:
  CompositeReader(const X12Delimiters& delimiters, IssueList& issues) : delimiters_(delimiters), issues_(issues) {}
  // The separator to split this composite of segment `segmentIndex` on.
  std::string_view separator(std::string_view composite, std::uint32_t segmentIndex);

 private:
  const X12Delimiters& delimiters_;
  IssueList& issues_;
  bool reported_ = false;
};

Plb parsePlb(const SegmentRef& segment, CompositeReader& composites, IssueList& issues);

}  // namespace qv
