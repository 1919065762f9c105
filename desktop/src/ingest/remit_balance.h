// 835 balancing (service line, claim, payment; exact to the cent) and the issues
// of an 835 file with their exact words.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "remit_records.h"

namespace qv {

// Cents arithmetic for sums over a file: saturates instead of overflowing, so a
// damaged file with absurd amounts still balances (to a large difference).
inline Cents addCents(Cents a, Cents b) noexcept {
  Cents r;
  if (!__builtin_add_overflow(a, b, &r) && r != std::numeric_limits<Cents>::min()) return r;
  return a < 0 ? -std::numeric_limits<Cents>::max() : std::numeric_limits<Cents>::max();
}
inline Cents subCents(Cents a, Cents b) noexcept {
  return addCents(a, b == std::numeric_limits<Cents>::min() ? std::numeric_limits<Cents>::max() : -b);
}

// The sum of the `amount` of every record (0 for none).
template <class Records>
Cents sumAmounts(const Records& records) noexcept {
  Cents sum = 0;
  for (const auto& r : records) sum = addCents(sum, r.amount);
  return sum;
}

// PLB reasons whose adjustments must carry a reference.
inline constexpr std::string_view kPlbReferenceReasons[] = {"WO", "FB", "L6", "72"};

// Line balance: SVC02 - ΣCAS - SVC03.
void balanceLine(ServiceLine& line) noexcept;

// Balances every line of the claim, then the claim (CLP03 - claim and line CAS -
// CLP04), and appends CLAIM_UNBALANCED and LINE_UNBALANCED to `issues`.
void balanceClaim(RemitClaim& claim, std::span<ServiceLine> lines, IssueList& issues);

// SE01 against the kept segments from the ST through the SE.
void checkSe01Count(const SegmentRef& se, std::uint32_t stIndex, IssueList& issues);

// The end of a transaction: NO_BPR, N1PR_MISSING, N1PE_MISSING, the totals,
// PAYMENT_UNBALANCED and PLB_NO_REFERENCE.
void finishPayment(Payment& payment, bool sawBpr);

// Every issue an 835 parse records, with its severity, message, hint and segment.
namespace remit_issue {

ParseIssue noIsa();
ParseIssue not835(std::string_view st01, std::uint32_t st);
ParseIssue truncated(std::string_view st02, std::uint32_t st);
ParseIssue componentSepMismatch(std::string_view found, std::string_view declared, std::uint32_t segment);
ParseIssue bpr16Shifted(std::uint32_t bpr);
ParseIssue bpr16Missing(std::string_view bpr16, std::uint32_t bpr);
ParseIssue bprBankMissing(std::uint32_t bpr);
ParseIssue n1peIdMissing(std::uint32_t n1);
ParseIssue badAmount(std::string_view segmentId, std::size_t position, std::string_view text, std::uint32_t segment);
ParseIssue claimUnbalanced(std::string_view pcn, Cents diff, std::uint32_t clp);
ParseIssue lineUnbalanced(std::string_view pcn, std::string_view procedure, Cents diff, std::uint32_t svc);
ParseIssue se01Count(std::string_view se01, std::uint32_t count, std::uint32_t se);
ParseIssue noBpr(std::uint32_t st);
ParseIssue n1prMissing();
ParseIssue n1peMissing();
ParseIssue paymentUnbalanced(Cents net, Cents expected, Cents diff);
ParseIssue plbNoReference(std::string_view reason, Cents amount, std::uint32_t plb);

}  // namespace remit_issue

}  // namespace qv
