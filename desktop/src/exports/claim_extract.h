// The single-claim extract: an explanation-of-benefits style PDF of one claim
// taken out of an 835 remittance, to send to a secondary payer or a patient
// without exposing the other patients of the remittance.
#pragma once

#include <string>
#include <string_view>

#include "../analysis/phi_redactor.h"
#include "../ingest/remit_records.h"

namespace qv {

// The extract as PDF bytes; identifiers pass the redactor, a missing value shows "-".
std::string exportClaimEobPdf(const Payment& payment, const RemitClaim& claim, PhiRedactor& red,
                              std::string_view today);

}  // namespace qv
