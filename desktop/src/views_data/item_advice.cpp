#include "item_advice.h"

#include <algorithm>

#include "../codes/carc.h"
#include "../codes/rarc.h"

namespace qv {

namespace {

// The first two parts of a code split at "-" ("CO-197" gives CO and 197; "N290"
// gives N290 and no second part).
struct CodeParts {
  std::string_view group;
  std::optional<std::string_view> code;
};

CodeParts splitCode(std::string_view code) {
  const std::size_t dash = code.find('-');
  if (dash == std::string_view::npos) return {code, std::nullopt};
  std::string_view rest = code.substr(dash + 1);
  return {code.substr(0, dash), rest.substr(0, rest.find('-'))};
}

// A payer acknowledgement of category A0, A1, A2 or A5 linked to the claim.
bool acknowledged(const RecoveryItem& item) {
  return std::any_of(item.codes.begin(), item.codes.end(), [](std::string_view code) {
    constexpr std::string_view prefix = "277CA-A";
    if (code.size() <= prefix.size() || code.substr(0, prefix.size()) != prefix) return false;
    const char c = code[prefix.size()];
    return c == '0' || c == '1' || c == '2' || c == '5';
  });
}

}  // namespace

std::string_view nextStepAdvice(const RecoveryItem& item) {
  switch (item.type) {
    case RecoveryItemType::CobFollowup:
      return "Verify crossover receipt with the secondary payer; if not auto-forwarded, submit with the primary EOB.";
    case RecoveryItemType::FrontEndReject:
      return "Fix the rejected field (see the 277CA/999 reason), then resubmit as a new original claim (frequency 1) "
             "— a rejected claim was never on file with the payer.";
    case RecoveryItemType::GhostAr:
      if (acknowledged(item))
        return item.expired ? "The payer acknowledged this claim inside the filing limit. Request status and, if "
                              "denied CO-29, appeal with the 277CA as proof."
                            : "The payer has the claim. Request status (276/277 or payer portal) and escalate if it "
                              "is past the prompt-pay window.";
      return item.expired ? "Timely filing window passed. Load the clearinghouse 999/277CA files to look for "
                            "acceptance proof — appeal only if you have proof of timely submission."
                          : "Check claim status (276/277 or payer portal). Load the clearinghouse 277CA to see "
                            "whether the payer accepted it; if not on file, resubmit.";
    case RecoveryItemType::Underpayment:
      return "Compare to your contract rate or MPFS calculation; if confirmed, request reprocessing at the expected "
             "rate.";
    case RecoveryItemType::Downcode:
      return "Pull the clinical note; if MDM or documented time supports the billed level, appeal with "
             "documentation.";
    case RecoveryItemType::Co45Zero:
      return "Call provider relations: a full-line CO-45 with $0 paid usually means a fee schedule or credentialing "
             "load error.";
    case RecoveryItemType::Plb:
      return item.recoverable != 0
                 ? "Dispute this PLB offset: demand the exact claim ICN/FCN and verify compliance with your "
                   "contractual lookback window."
                 : "Match the referenced claim and confirm the takeback is valid and within the lookback window.";
    case RecoveryItemType::Denial:
    case RecoveryItemType::PartialDenial:
      break;
  }
  for (const std::string_view code : item.codes) {
    const CodeParts parts = splitCode(code);
    if (parts.group.empty() || !parts.code) continue;
    if (const CarcEntry* carc = lookupCarc(*parts.code)) return carcAdvice(*carc);
  }
  return "Review the remark codes and decide whether to appeal or correct.";
}

std::vector<CodeExplanation> explainCodes(std::span<const std::string_view> codes) {
  std::vector<CodeExplanation> out;
  for (const std::string_view code : codes) {
    const CodeParts parts = splitCode(code);
    const CarcEntry* carc = parts.code ? lookupCarc(*parts.code) : nullptr;
    const RarcEntry* rarc = carc ? nullptr : lookupRarc(code);
    if (!carc && !rarc) continue;
    CodeExplanation e{code, carc ? carc->title : rarc->text, parts.group == "PR", std::nullopt};
    if (carc && carc->coreScenario)
      if (const CoreScenario* scenario = findCoreScenario(*carc->coreScenario)) e.scenario = scenario->label;
    out.push_back(e);
  }
  return out;
}

}  // namespace qv
