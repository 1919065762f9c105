// The deterministic masker of identifying values. While masking is on, each
// identifier becomes a stable token (PCN-3, Name-12) numbered per category in
// first-seen order, so the same patient or claim carries the same token in every
// view and export made from one set of loaded files. While masking is off every
// value passes through unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../ingest/remit_records.h"
#include "../ingest/submission_records.h"

namespace qv {

enum class RedactionCategory { Pcn, Name, Member, Trace, Icn, Payee, Payer, Ctrl, Clinician, Org };

inline constexpr std::size_t kRedactionCategoryCount = 10;

// "pcn", "name", ... as the front end names the categories.
std::string_view redactionCategoryName(RedactionCategory category) noexcept;
std::optional<RedactionCategory> redactionCategoryFromName(std::string_view name) noexcept;
// "PCN", "Name", "MEM", "TRN", "ICN", "PAYEE", "PAYERID", "CTRL", "PROV", "ORG".
std::string_view redactionPrefix(RedactionCategory category) noexcept;

struct RedactedName {
  std::string last;
  std::string first;
};

class PhiRedactor {
 public:
  explicit PhiRedactor(bool enabled = false) : enabled_(enabled) {}
  // The index holds views of the values it keeps: a moved redactor keeps them
  // in place, a copy would not.
  PhiRedactor(PhiRedactor&&) noexcept = default;
  PhiRedactor& operator=(PhiRedactor&&) noexcept = default;
  PhiRedactor(const PhiRedactor&) = delete;
  PhiRedactor& operator=(const PhiRedactor&) = delete;

  bool enabled() const noexcept { return enabled_; }

  // The value unchanged when masking is off or the value is blank; otherwise the
  // category's token for the trimmed, upper-cased value, made on first use.
  std::string token(RedactionCategory category, std::string_view value);

  // Masking on: the name token of "LAST|FIRST" as the last name and an empty first
  // name. Masking off, or both parts empty: the parts unchanged.
  RedactedName name(std::string_view last, std::string_view first);

  // The non-empty parts of `name` joined by ", ".
  std::string displayName(std::string_view last, std::string_view first);

  // Masking on: tokens every identifier of the files in a fixed order, so token
  // numbers do not depend on which view asks first. Masking off: nothing.
  void seed(const std::vector<const RemitFile*>& remits, const std::vector<const SubmissionFile*>& subs);

  // A patient key LAST|F for display: "LAST, F." with masking off; with masking on
  // the token of the first name seen whose last name is LAST and whose first name
  // begins with F, else the name token of the key itself.
  std::string patientKeyDisplay(std::string_view key);

  // A masked copy of one segment's elements (element 0 is the segment id); the
  // same list with masking off.
  std::vector<std::string> redactSegment(const std::vector<std::string>& elements, std::string_view componentSeparator);

 private:
  // A category's token n is its prefix, "-" and n: only the values are kept, in
  // the order first seen (a deque, so they stay in place as more are added),
  // with an index from each value to its position.
  struct CategoryMap {
    std::deque<std::string> order;                                  // normalised values, first seen first
    std::unordered_map<std::string_view, std::uint32_t> positions;  // value (in `order`) -> position
  };
  static std::string tokenText(RedactionCategory category, std::size_t position);

  CategoryMap& map(RedactionCategory category) noexcept { return maps_[static_cast<std::size_t>(category)]; }

  bool enabled_ = false;
  std::array<CategoryMap, kRedactionCategoryCount> maps_;
  std::unordered_map<std::string, std::string> patientKeyTokens_;  // patient key -> shown token
};

// One segment of a remittance file as X12 text.
struct SegmentView {
  std::uint32_t index = 0;  // position in the file's segment list
  std::string text;
};

// The segments from `first` to `last` (default: the whole file), masked through
// the redactor, each joined by the file's element separator and ended by its
// segment terminator unless that is a line break. Segments that workspace
// isolation hides are left out.
std::vector<SegmentView> segmentViews(const RemitFile& file, PhiRedactor& redactor,
                                      std::optional<std::uint32_t> first = std::nullopt,
                                      std::optional<std::uint32_t> last = std::nullopt);

// Every shown segment of the file as text, one segment a line.
std::string rawSegmentText(const RemitFile& file, PhiRedactor& redactor);

}  // namespace qv
