// Acknowledgements: parsed 277CA and 999 files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "money.h"
#include "records.h"

namespace qv {

enum class AckLevel { Accepted, Received, Rejected, Other };

std::string_view ackLevelName(AckLevel level) noexcept;  // "accepted", "received", "rejected", "other"

// The level of a claim status category code (A2 and A5 accepted, A0 and A1
// received, A3, A4, A6, A7 and A8 rejected, anything else other).
AckLevel ackLevelOf(std::string_view category);

struct AckPatient {
  std::string last;
  std::string first;
};

// One claim status of a 277CA (an HL with level code PT).
struct AckClaim {
  std::string id;  // "{fileId}:k{n}"
  std::string fileName;
  std::string pcn;
  std::string payerName;
  std::string payerId;
  std::string providerNpi;
  std::string providerTin;
  AckPatient patient;
  std::string category;
  std::string statusCode;
  std::string entity;
  AckLevel level = AckLevel::Other;
  std::string statusDate;
  std::optional<Cents> charge = 0;  // null when STC04 is not an amount
  std::string payerClaimNumber;
  std::string clearinghouseTrace;
  std::string serviceDate;
  std::vector<std::string> messages;
  std::uint32_t segmentIndex = 0;
};

// What a batch-level acknowledgement answers for: one 837 transaction (a 999
// AK2), every transaction of a functional group that a 999's AK9 rejects as a
// whole, the whole 837 transaction a 277CA's information receiver level
// (HL 21) answers, or the claims of one billing provider in it (HL 19).
enum class AckScope { Transaction, Group, Receiver, Provider };

std::string_view ackScopeName(AckScope scope) noexcept;  // "transaction", "group", "receiver", "provider"
std::optional<AckScope> ackScopeFromName(std::string_view name) noexcept;

// One batch-level acknowledgement: a 999 transaction or group response, or a 277CA batch status.
struct AckBatch {
  std::string id;  // "{fileId}:b{n}"
  std::string fileName;
  std::string gsControl;
  std::string stControl;  // empty for a group response
  std::string transactionSet;
  std::string result;
  bool rejected = false;
  std::string ackDate;
  std::vector<std::string> errors;
  AckScope scope = AckScope::Transaction;
  // 277CA: the information receiver level's trace (TRN*2), which returns the
  // BHT03 of the 837 transaction it answers; absent when there is none.
  std::optional<std::string> batchReference;
  // 277CA provider level: the billing provider's NPI and tax ID, when given.
  std::optional<std::string> providerNpi;
  std::optional<std::string> providerTin;
};

struct AckFile {
  std::string id;
  std::string name;
  std::string kind;  // "277CA" or "999"
  std::vector<AckClaim> claims;
  std::vector<AckBatch> batches;
  IssueList issues;
};

}  // namespace qv
