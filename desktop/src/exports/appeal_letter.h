// Appeal letters: a ready-to-edit reconsideration request to the payer for one
// recovery item, composed from the item's type, codes, amounts and deadline rule,
// with the claim's and payee's identifiers filled in (through the redactor) and
// bracketed placeholders where the loaded data has none. Written as PDF or DOCX.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "../analysis/analysis_records.h"
#include "../analysis/phi_redactor.h"

namespace qv {

struct AppealLetterInput {
  const RecoveryItem& item;
  // The item's claim and the payment holding it, or only its payment, or neither
  // (see findClaimContext).
  const RemitClaim* claim = nullptr;
  const Payment* payment = nullptr;
  PhiRedactor& red;
  std::string_view workspaceName;
  std::string_view tin;    // the workspace's tax ID
  std::string_view today;  // YYYY-MM-DD, the letter's date
};

struct AppealLetter {
  std::string subject;
  std::vector<std::string> paragraphs;  // twelve, in order
};

AppealLetter composeAppealLetter(const AppealLetterInput& input);

// The letter as PDF bytes: a heading, the subject, a rule and the twelve paragraphs.
std::string appealLetterPdf(const AppealLetterInput& input);

// The letter as DOCX bytes: the twelve paragraphs alone, the RE line in bold; the
// text keeps its dashes and other non-ASCII characters.
std::string appealLetterDocx(const AppealLetterInput& input);

}  // namespace qv
