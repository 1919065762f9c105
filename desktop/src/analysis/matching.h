// Pairing remittance claims with submitted claims, and remittance lines with
// submitted lines; counting payments that repeat an earlier one.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../ingest/money.h"
#include "../ingest/submission_records.h"

namespace qv {

// What a remittance line offers for pairing with a submitted line.
struct RemitLineKey {
  std::string_view controlNumber;  // REF*6R, empty when none
  std::string_view serviceDate;    // empty when none
  std::string_view billedCode;     // SVC06 procedure, else SVC01 procedure
  std::span<const std::string_view> billedModifiers;  // SVC06 modifiers when any, else SVC01's
  Cents charge = 0;
  CodeSet billedSet = CodeSet::Procedure;  // the code set of billedCode
};

// The submitted line of `claim` that pays `line`, skipping the lines already
// taken by earlier lines of the same remittance claim (`taken`, one flag per
// submitted line, updated); none when no line fits.
const SubmittedLine* pairSubmittedLine(const SubmittedClaim& claim, const RemitLineKey& line, std::vector<char>& taken);

}  // namespace qv
