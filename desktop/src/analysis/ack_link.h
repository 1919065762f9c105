// Acknowledgement linking: ties 277CA claim statuses and 999 (or 277CA batch)
// responses to the submitted claims they answer.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../ingest/ack_records.h"
#include "../ingest/submission_records.h"

namespace qv {

// The acknowledgements of one submitted claim. The pointers refer into the
// acknowledgement files given to linkAcks, which must outlive the link.
struct AckLink {
  const AckClaim* claim = nullptr;  // the 277CA claim status that counts: the latest
  // The batch-level response that counts: the 999 response for the claim's GS
  // and ST control numbers, the 999 rejection of its whole group, or a 277CA
  // rejection of its whole 837 transaction (by BHT03) or of its billing
  // provider's claims in it; the latest wins, on the same date a rejection.
  const AckBatch* batch = nullptr;
  std::string firstAcceptedDate;    // earliest accepted or received status date, or empty
};

// Submitted claim id to its link; claims without any acknowledgement have none.
using AckLinks = std::unordered_map<std::string, AckLink>;

AckLinks linkAcks(const std::vector<const SubmittedClaim*>& claims, const std::vector<const AckFile*>& acks);

// True when either id is empty or both carry the same digits once everything
// else is removed (12-3456789 matches 123456789).
bool idDigitsMatch(std::string_view a, std::string_view b);

// "277CA-A7:21" for a claim status or a 277CA batch status, else "999-" and the
// batch result ("?" without a batch).
std::string ackCodeLabel(const AckLink& link);

// The sentence that says who rejected the claim, when and why. For links that
// count as rejected.
std::string ackRejectionText(const AckLink& link);

}  // namespace qv
