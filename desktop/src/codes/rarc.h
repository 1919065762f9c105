// Remittance advice remark codes (RARC): the compiled-in table of M, MA and N
// codes with a one-sentence text each and an alert mark for the notices, and the
// finished list in which every N code from N1 to N885 has a text, the ones the table
// lacks taking a generic text chosen by their number range.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qv {

// One row of rarcTable.
struct RarcRow {
  std::string_view code;
  std::string_view text;
  bool alert = false;  // a notice rather than a reason; its text begins "Alert: "
};

inline constexpr bool kAlert = true;

inline constexpr std::size_t kRarcTableSize = 878;

// The M codes ascending by number, then the MA codes, then the N codes.
extern const std::array<RarcRow, kRarcTableSize> rarcTable;

// A missing N code takes the text of the first range whose bound is at least its
// number.
struct RarcFallbackRange {
  int bound;
  std::string_view text;
};

inline constexpr std::array<RarcFallbackRange, 10> rarcFallbackRanges = {{
    {100, "Claim/line adjudication remark — review payer policy, prior EOB, or billing format requirements."},
    {200,
     "Coverage, medical-necessity, or benefit-limitation remark — verify plan guidelines and clinical "
     "documentation."},
    {245,
     "Missing, incomplete, or invalid supporting clinical attachment or form — submit requested documentation."},
    {300, "Missing, incomplete, or invalid provider identifier, name, address, or taxonomy on the claim."},
    {345, "Missing, incomplete, or invalid claim/service/certification date — verify dates and rebill."},
    {450, "Payer benefit restriction, frequency rule, or plan-specific reimbursement adjustment."},
    {515, "Missing, incomplete, or invalid medical/specialty report or certification required for review."},
    {600, "Payer processing, enrollment, COB, or program-integrity adjustment remark."},
    {700, "Fee-schedule, bundling, quality-program, or statutory adjustment remark."},
    {890,
     "Payer clinical policy, modifier, telehealth, or specialty reimbursement remark — verify payer manual."},
}};

// The highest N number that the finished list fills in.
inline constexpr int kLastGeneratedRarcNumber = 885;

// One entry of the finished list.
struct RarcEntry {
  std::string_view code;  // upper case
  std::string_view text;
  bool alert = false;

  friend bool operator==(const RarcEntry&, const RarcEntry&) = default;
};

// The table's rows in table order, then for n from 1 to 885 in ascending order an
// entry "N<n>" for every such code not yet present, with the text of the first
// fallback range whose bound is at least n (no alert); no entry when no range
// reaches n.
std::vector<RarcEntry> buildRarcList(std::span<const RarcRow> table, std::span<const RarcFallbackRange> ranges);

// The finished list over rarcTable and rarcFallbackRanges, built once.
const std::vector<RarcEntry>& rarcList();

// The entry for a RARC: the code is upper-cased (not trimmed) and looked up in an
// index built once over rarcList, generated entries included. Null for a code the
// list does not hold.
const RarcEntry* lookupRarc(std::string_view code);

}  // namespace qv
