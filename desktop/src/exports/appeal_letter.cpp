#include "appeal_letter.h"

#include "../ingest/js_compat.h"
#include "docx_writer.h"
#include "export_values.h"
#include "pdf_writer.h"
#include "usd_text.h"

namespace qv {

namespace {

bool endsWithAny(std::span<const std::string_view> codes, std::initializer_list<std::string_view> endings) {
  for (std::string_view code : codes)
    for (std::string_view ending : endings)
      if (code.ends_with(ending)) return true;
  return false;
}

// The title of the first cited code whose part after its first "-" is a CARC.
std::optional<std::string_view> knownCarcTitle(std::span<const std::string_view> codes) {
  for (std::string_view code : codes) {
    const std::size_t dash = code.find('-');
    if (dash == std::string_view::npos) continue;
    if (const std::string_view title = carcTitle(code.substr(dash + 1)); !title.empty()) return title;
  }
  return std::nullopt;
}

bool isDigitRun(std::string_view text) {
  for (char c : text)
    if (!isAsciiDigit(c)) return false;
  return true;
}

// The date after "277CA shows the claim accepted on " or "... received on " in the
// reason, when a YYYY-MM-DD date follows.
std::optional<std::string_view> ackProofDate(std::string_view reason) {
  for (std::string_view phrase : {"277CA shows the claim accepted on ", "277CA shows the claim received on "}) {
    for (std::size_t at = reason.find(phrase); at != std::string_view::npos; at = reason.find(phrase, at + 1)) {
      const std::string_view date = reason.substr(at + phrase.size()).substr(0, 10);
      if (date.size() == 10 && isDigitRun(date.substr(0, 4)) && date[4] == '-' && isDigitRun(date.substr(5, 2)) &&
          date[7] == '-' && isDigitRun(date.substr(8, 2)))
        return date;
    }
  }
  return std::nullopt;
}

struct Template {
  std::string subject;
  std::string body;
  std::string_view enclosures;
};

std::string join(std::span<const std::string_view> parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(separator);
    out.append(parts[i]);
  }
  return out;
}

}  // namespace

AppealLetter composeAppealLetter(const AppealLetterInput& in) {
  const RecoveryItem& item = in.item;
  PhiRedactor& red = in.red;
  const auto or_ = [](std::string value, std::string_view placeholder) {
    return value.empty() ? std::string(placeholder) : value;
  };

  const std::string pcn = or_(itemPcnShown(item, red), "[PCN]");
  const std::string icn =
      or_(in.claim ? red.token(RedactionCategory::Icn, in.claim->payerClaimControl()) : "", "[Payer ICN]");
  const std::string patient =
      or_(in.claim ? patientDisplayName(*in.claim, red) : red.patientKeyDisplay(item.patientKey), "[Patient Name]");
  const std::string member =
      or_(in.claim ? red.token(RedactionCategory::Member, in.claim->patient().id) : "", "[Member ID]");
  const PayeeIdentity* payee = in.payment ? &in.payment->payee : nullptr;
  const std::string practice =
      payee && !payee->name.empty() ? red.token(RedactionCategory::Org, payee->name)
                                    : or_(std::string(in.workspaceName), "[Practice Name]");
  const std::string npi = or_(payee ? red.token(RedactionCategory::Payee, payee->npi) : "", "[Billing NPI]");
  const std::string_view tinValue = payee && !payee->tin.empty() ? std::string_view(payee->tin) : in.tin;
  const std::string tin = or_(red.token(RedactionCategory::Payee, tinValue), "[TIN]");
  const std::string codes = item.codes.empty() ? "N/A" : join(item.codes, ", ");
  const std::string dos = item.serviceDate.empty() ? "[DOS]" : std::string(item.serviceDate);
  const std::string procedure(item.procedure);
  const std::string reason = itemReasonShown(item, red);
  const std::string recoverable = letterMoney(item.recoverable);
  const std::string ref = " \u2014 PCN " + pcn + " / ICN " + icn;

  Template t;
  if (item.type == RecoveryItemType::Downcode) {
    t = {"Formal Appeal of E/M Automatic Downcoding" + ref,
         "We are formally appealing the unilateral downcoding of the service billed on " + dos + ". " + reason +
             " The enclosed clinical documentation clearly supports the billed level of service based on Medical "
             "Decision Making (MDM) complexity and/or documented total time on the date of encounter. We request "
             "immediate reprocessing at the billed CPT code and payment of the remaining balance of " +
             recoverable + ".",
         "Signed Clinical Progress Note (MDM / Time documentation), Copy of 835 ERA, Original 837 Claim"};
  } else if (item.type == RecoveryItemType::Co45Zero) {
    t = {"Provider Dispute: Full-Line CO-45 Zero-Pay Contract Error" + ref,
         "The entire billed charge of " + letterMoney(item.billed) + " for procedure " + procedure + " on " + dos +
             " was written off under CO-45 with $0.00 paid. Under our active participation agreement, this "
             "procedure is a covered service with an expected allowed amount of " +
             letterMoney(item.expected) +
             ". This appears to be a fee-schedule load or credentialing linkage error. Please reprocess and remit " +
             recoverable + ".",
         "Contract Fee Schedule Excerpt, Provider Credentialing Confirmation, Copy of 835 ERA"};
  } else if (item.type == RecoveryItemType::Underpayment) {
    t = {"Contract Underpayment Reprocessing Request" + ref,
         "This claim line (" + procedure + ", DOS " + dos + ") was allowed at " + letterMoney(item.allowed) +
             ", which is below the expected allowed amount of " + letterMoney(item.expected) + " (" +
             std::string(item.ruleLabel) + "). " + reason +
             " Please audit the fee schedule applied to this claim and issue supplemental payment of " +
             recoverable + ".",
         "Fee Schedule / MPFS Calculation Support, Copy of 835 ERA"};
  } else if (item.type == RecoveryItemType::Plb) {
    const std::string trace =
        or_(in.payment ? red.token(RedactionCategory::Trace, in.payment->traceNumber) : "", "[Trace]");
    const Cents taken = item.paid < 0 ? -item.paid : item.paid;
    t = {"Dispute of Provider-Level Adjustment (" + procedure + ") \u2014 Trace " + trace,
         "Our remittance deposit dated " + or_(std::string(item.serviceDate), "[Payment Date]") +
             " was reduced by " + letterMoney(taken) + " via " + procedure + ". " + reason +
             " Please provide the exact patient claim identifier (ICN/FCN), itemized overpayment rationale, and "
             "confirm compliance with our contractual lookback period; otherwise, please refund the offset amount "
             "of " +
             letterMoney(item.recoverable != 0 ? item.recoverable : taken) + ".",
         "Copy of 835 ERA Trailer (PLB Segment), Contractual Lookback Clause"};
  } else if (endsWithAny(item.codes, {"-29"})) {
    std::optional<std::string_view> status;
    for (std::string_view code : item.codes)
      if (!status && code.starts_with("277CA-")) status = code.substr(6);
    const std::optional<std::string_view> accepted = status ? ackProofDate(item.reason) : std::nullopt;
    t.subject = "Timely Filing Appeal with Proof of Submission" + ref;
    t.body = accepted ? "This claim was denied for timely filing (CO-29). The enclosed payer claim acknowledgment "
                        "(277CA, status " +
                            std::string(*status) + ") shows the claim was received on " + std::string(*accepted) +
                            ", within the contractual timely filing window. Please overturn the CO-29 denial and "
                            "reprocess for payment of " +
                            recoverable + "."
                      : "This claim was denied for timely filing (CO-29). Enclosed is our electronic clearinghouse "
                        "acceptance report (999/277CA) proving the claim was transmitted and accepted within the "
                        "contractual timely filing window. Please overturn the CO-29 denial and reprocess for "
                        "payment of " +
                            recoverable + ".";
    t.enclosures = "Clearinghouse 999 / 277CA Acceptance Report, Submission Audit Trail, Copy of 835 ERA";
  } else if (endsWithAny(item.codes, {"-197", "-198"})) {
    t = {"Prior Authorization Appeal / Retro-Authorization Request" + ref,
         "This claim was denied for authorization (" + codes +
             "). Enclosed are the clinical justification notes and authorization details supporting medical "
             "necessity for " +
             procedure + " on " + dos +
             ". We respectfully request retro-authorization / reconsideration and payment of " + recoverable + ".",
         "Authorization Confirmation / Retro-Auth Request, Clinical Notes, Copy of 835 ERA"};
  } else {
    const std::optional<std::string_view> title = knownCarcTitle(item.codes);
    t = {"Request for Claim Reconsideration" + ref,
         "We are requesting reconsideration of the adjustment (" + codes +
             (title ? " \u2014 " + std::string(*title) : std::string()) + ") applied to procedure " + procedure +
             " on " + dos + ". " + reason +
             " Enclosed are the supporting records demonstrating that the claim meets plan coverage and billing "
             "requirements. Please reprocess and remit the balance of " +
             recoverable + ".",
         "Copy of Remittance Advice (ERA), Clinical Progress Notes, Original Claim Form"};
  }

  AppealLetter letter;
  letter.subject = t.subject;
  letter.paragraphs = {
      "Date: " + std::string(in.today),
      "To: Provider Appeals & Reconsideration Department \u2014 " + std::string(item.payer),
      "From: " + practice + " | NPI: " + npi + " | TIN: " + tin,
      "RE: " + t.subject,
      "Claim Summary: Patient: " + patient + " | Member ID: " + member + " | PCN: " + pcn + " | Payer ICN: " + icn +
          " | DOS: " + dos + " | CPT/Procedure: " + procedure + " | Billed: " + letterMoney(item.billed) +
          " | Paid: " + letterMoney(item.paid) + " | Est. Balance Due: " + recoverable + " | Codes: " + codes,
      "Dear Appeals Reviewer,",
      t.body,
      "Deadline reference: " + (item.deadline.empty() ? std::string("Per provider contract") : std::string(item.deadline)) +
          " (" + std::string(item.ruleLabel) + ").",
      "Enclosures: " + std::string(t.enclosures) + ".",
      "Please send written notice of your determination and direct any questions to our billing office.",
      "Sincerely,",
      practice + " \u2014 Revenue Cycle / Billing Team",
  };
  return letter;
}

std::string appealLetterPdf(const AppealLetterInput& input) {
  const AppealLetter letter = composeAppealLetter(input);
  PdfDocument doc;
  doc.heading("Provider Appeal / Reconsideration Letter", 15);
  doc.subheading(letter.subject, 10.5);
  doc.hr();
  for (const std::string& paragraph : letter.paragraphs) doc.paragraph(paragraph, paragraphAt(10));
  return doc.toBytes();
}

std::string appealLetterDocx(const AppealLetterInput& input) {
  const AppealLetter letter = composeAppealLetter(input);
  std::vector<DocxParagraph> paragraphs;
  paragraphs.reserve(letter.paragraphs.size());
  for (std::size_t i = 0; i < letter.paragraphs.size(); ++i) paragraphs.push_back({letter.paragraphs[i], i == 3});
  return docxDocument(paragraphs);
}

}  // namespace qv
