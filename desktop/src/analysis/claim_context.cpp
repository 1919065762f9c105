#include "claim_context.h"

#include <charconv>

namespace qv {

const Payment* findPayment(std::span<const RemitFile* const> files, std::string_view paymentId) {
  for (const RemitFile* file : files)
    for (const Payment& payment : file->payments)
      if (payment.id == paymentId) return &payment;
  return nullptr;
}

ClaimContext findClaim(std::span<const RemitFile* const> files, std::string_view id) {
  const std::size_t mark = id.rfind(":c");
  if (mark == std::string_view::npos) return {};
  const std::string_view number = id.substr(mark + 2);
  std::uint32_t index = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), index);
  if (error != std::errc() || end != number.data() + number.size()) return {};
  const Payment* payment = findPayment(files, id.substr(0, mark));
  if (!payment || index >= payment->claims.size()) return {};
  const RemitClaim& claim = payment->claims[index];
  if (claimId(payment->id, claim.index) != id) return {};
  return {payment, &claim};
}

ClaimContext findClaimContext(std::span<const RemitFile* const> files, const RecoveryItem& item) {
  if (item.claimId) return findClaim(files, *item.claimId);
  if (item.paymentId) return {findPayment(files, *item.paymentId), nullptr};
  return {};
}

}  // namespace qv
