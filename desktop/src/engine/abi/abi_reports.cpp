// Exports of the printed documents: the monthly recovery report, the appeal
// letters (PDF, DOCX and the composed text) and the single-claim extract. Each
// reads the held (isolated) remittance files and the kept analysis by handle,
// masks identifiers through the page redactor, and takes its date from `now`,
// so the same call gives the same bytes. Documents are returned as raw bytes.
#include "../../analysis/claim_context.h"
#include "../../exports/appeal_letter.h"
#include "../../exports/claim_extract.h"
#include "../../exports/monthly_report.h"
#include "abi.h"
#include "handle_args.h"
#include "../json/json_writer.h"
#include "page_redactor.h"
#include "../json/work_items_json.h"

using qv::abi::ArgumentError;

namespace {

// The date of the moment of export (YYYY-MM-DD, UTC).
std::string today(const qv::abi::Args& args) { return qv::abi::exportMoment(args).substr(0, 10); }

const qv::RecoveryItem& itemOf(const qv::Analysis& analysis, const std::string& id) {
  for (const qv::RecoveryItem& item : analysis.items)
    if (item.id == id) return item;
  throw ArgumentError("the analysis has no recovery item " + id);
}

// args: {remits, analysis, itemId, workspaceName?, tin?, now}; the letter's input
// is built, and `body` run on it, within one call.
template <class Body>
std::string withLetter(const qv::abi::Args& args, Body body) {
  const auto remits = qv::abi::remitFiles(args, "remits");
  const qv::Analysis& analysis = qv::abi::analysisOf(args);
  const qv::RecoveryItem& item = itemOf(analysis, args.requiredString("itemId"));
  const std::string workspaceName = args.string("workspaceName");
  const std::string tin = args.string("tin");
  const std::string date = today(args);
  const qv::ClaimContext context = qv::findClaimContext(remits, item);
  return body(qv::AppealLetterInput{item, context.claim, context.payment, qv::pageRedactor(), workspaceName, tin, date});
}

}  // namespace

// args: {remits, analysis, workspaceName?, tin?, workItems?, now}: the monthly
// recovery report of the analysis, reviewer totals from the work items.
QV_ENTRY(qv_monthly_report_pdf) {
  const auto remits = qv::abi::remitFiles(args, "remits");
  const qv::Analysis& analysis = qv::abi::analysisOf(args);
  const qv::WorkItemMap workItems =
      qv::readWorkItems(args.has("workItems") ? args.json()["workItems"] : nlohmann::json(), "workItems");
  const std::string workspaceName = args.string("workspaceName");
  const std::string tin = args.string("tin");
  const std::string date = today(args);
  return qv::exportMonthlyReportPdf(
      {workspaceName, tin, remits.size(), analysis, workItems, qv::pageRedactor(), date});
}

// The appeal letter's subject and twelve paragraphs as {subject, paragraphs}.
QV_ENTRY(qv_compose_appeal_letter) {
  return withLetter(args, [](const qv::AppealLetterInput& input) {
    const qv::AppealLetter letter = qv::composeAppealLetter(input);
    qv::JsonWriter w;
    w.beginObject().field("subject", letter.subject).stringArray("paragraphs", letter.paragraphs).endObject();
    return w.take();
  });
}

QV_ENTRY(qv_appeal_letter_pdf) { return withLetter(args, qv::appealLetterPdf); }

QV_ENTRY(qv_appeal_letter_docx) { return withLetter(args, qv::appealLetterDocx); }

// args: {remits, claimId, now}: the single-claim extract of the claim with that
// id among the files.
QV_ENTRY(qv_claim_eob_pdf) {
  const auto remits = qv::abi::remitFiles(args, "remits");
  const std::string claimId = args.requiredString("claimId");
  const std::string date = today(args);
  const qv::ClaimContext context = qv::findClaim(remits, claimId);
  if (!context.claim) throw ArgumentError("no claim " + claimId + " among the files");
  return qv::exportClaimEobPdf(*context.payment, *context.claim, qv::pageRedactor(), date);
}
