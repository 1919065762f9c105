// Submitted claims: one parsed 837 file or one mapped practice-management CSV.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "money.h"
#include "records.h"

namespace qv {

// One submitted service line (SV1, SV2 or SV3, or one CSV row).
struct SubmittedLine {
  std::string procedure;
  // The code set of `procedure`: the composite's qualifier (HC, AD...), "NU"
  // for an institutional line without SV202 (its procedure is then its revenue
  // code), empty for a CSV row.
  std::string qualifier;
  std::vector<std::string> modifiers;
  Cents charge = 0;
  std::string units = "1";
  std::string serviceDate;
  std::string controlNumber;  // REF*6R, the line item control number
  std::string revenueCode;    // SV201 of an institutional line
  std::optional<std::string> tooth;  // TOO02 of a dental line
  std::optional<std::string> description;  // the composite's seventh part, when it is one
  std::optional<std::string> ndc;          // LIN03 of the line's drug identification (LIN02 N4)
};

// The code of a submitted line in a code set: its procedure when that is of the
// set, else its revenue code (revenue set) or its drug code (drug set); empty
// when the line has none of that set.
std::string_view submittedCodeIn(const SubmittedLine& line, CodeSet set) noexcept;

// One submitted claim (a CLM loop, or the CSV rows of one claim key).
struct SubmittedClaim {
  std::string id;          // "{fileId}:c{n}"
  std::string source;      // 837P, 837I, 837D or CSV
  std::string sourceFile;  // the file's name
  std::string pcn;         // CLM01
  Cents charge = 0;        // CLM02
  std::string submittedDate;
  std::string payerName;
  std::string payerId;
  PersonName patient;
  std::string billingNpi;
  std::string billingTin;
  std::string frequency;
  std::optional<std::string> billType;
  std::optional<std::string> gsControl;
  std::optional<std::string> stControl;
  std::optional<std::string> originalIcn;
  // BHT03 of the claim's 837 transaction, which a 277CA returns at its batch
  // level; absent when empty.
  std::optional<std::string> batchReference;
  std::string serviceDate;
  std::vector<SubmittedLine> lines;
};

struct SubmissionFile {
  std::string id;    // s<n> for an 837, csv<n> for a CSV
  std::string name;
  std::string kind;  // 837P, 837I, 837D or CSV
  std::vector<SubmittedClaim> claims;
  IssueList issues;
};

}  // namespace qv
