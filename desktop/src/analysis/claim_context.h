// Finding a recovery item's claim and payment among the loaded remittance files.
#pragma once

#include <span>
#include <string_view>

#include "analysis_records.h"

namespace qv {

struct ClaimContext {
  const Payment* payment = nullptr;
  const RemitClaim* claim = nullptr;  // set only together with its payment
};

// The payment with this id, or null.
const Payment* findPayment(std::span<const RemitFile* const> files, std::string_view paymentId);

// The claim with this id ("{paymentId}:c{n}") and the payment that holds it, or
// an empty context.
ClaimContext findClaim(std::span<const RemitFile* const> files, std::string_view claimId);

// For an item with a claim id, that claim and its payment; else, for one with a
// payment id, that payment alone; else nothing.
ClaimContext findClaimContext(std::span<const RemitFile* const> files, const RecoveryItem& item);

}  // namespace qv
