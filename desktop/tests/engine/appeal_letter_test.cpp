// Appeal letters: the template chosen for each item, the values and
// placeholders filled in, masking, and the PDF form.
#include <gtest/gtest.h>

#include "analysis/claim_context.h"
#include "export_samples.h"
#include "exports/appeal_letter.h"
#include "exports/usd_text.h"
#include "ingest/zip_reader.h"
#include "pdf_test_text.h"

namespace qv {
namespace {

TEST(LetterMoney, FormatsAmounts) {
  // letterMoney uses no thousands separators, puts the minus after the dollar sign and prints an
  // absent amount as $0.00.
  const std::vector<std::pair<std::optional<Cents>, std::string>> letter = {
      {123456, "$1234.56"}, {-1234, "$-12.34"}, {5, "$0.05"}, {0, "$0.00"}, {std::nullopt, "$0.00"},
      {123456789, "$1234567.89"},
  };
  for (const auto& [cents, text] : letter) EXPECT_EQ(letterMoney(cents), text);
  // formatUsd groups thousands with commas, and formatUsdOrDash prints "-" for no amount.
  const std::vector<std::pair<Cents, std::string>> usd = {
      {123456, "$1,234.56"}, {-1234, "$-12.34"}, {-5, "$-0.05"}, {0, "$0.00"}, {123456789, "$1,234,567.89"},
      {100, "$1.00"},
  };
  for (const auto& [cents, text] : usd) EXPECT_EQ(formatUsd(cents), text);
  EXPECT_EQ(formatUsdOrDash(std::nullopt), "-");
}

// A letter for an item of the given type and codes, without a claim or payment.
AppealLetter letterFor(RecoveryItemType type, std::vector<std::string_view> codes, std::string_view reason = "Why.") {
  // The amounts print as billed $200.00, paid $50.00, allowed $60.00, expected $90.00 and
  // recoverable $30.00; the letters ask for the recoverable amount.
  RecoveryItem item;
  item.type = type;
  item.payer = "ACME HEALTH";
  item.pcn = "P1";
  item.procedure = "99214";
  item.serviceDate = "2026-01-05";
  item.billed = 20000;
  item.paid = 5000;
  item.allowed = 6000;
  item.expected = 9000;
  item.recoverable = 3000;
  item.codes = codes;
  item.reason = reason;
  item.ruleLabel = "Commercial default";
  PhiRedactor red;
  // A null claim and payment leave placeholders such as "[Payer ICN]". "Client" is the workspace
  // name, the TIN is empty and the letter is dated 2026-03-01.
  return composeAppealLetter({item, nullptr, nullptr, red, "Client", "", "2026-03-01"});
}

TEST(AppealLetter, ChoosesTheTemplateByTypeThenCodes) {
  using T = RecoveryItemType;
  // Type decides first: CO-29 inside a Downcode item still gives the downcode letter. Among Denial
  // items, CO-29 gives the timely-filing letter, CO-197 the prior-authorization one, and CO-2290,
  // which is not CO-29, the general reconsideration. Without a payment the PLB subject carries the
  // procedure and "[Trace]".
  const struct {
    T type;
    std::vector<std::string_view> codes;
    std::string subject;
    std::string enclosures;
  } cases[] = {
      {T::Downcode, {"CO-186", "CO-29"}, "Formal Appeal of E/M Automatic Downcoding",
       "Signed Clinical Progress Note (MDM / Time documentation), Copy of 835 ERA, Original 837 Claim"},
      {T::Co45Zero, {"CO-45"}, "Provider Dispute: Full-Line CO-45 Zero-Pay Contract Error",
       "Contract Fee Schedule Excerpt, Provider Credentialing Confirmation, Copy of 835 ERA"},
      {T::Underpayment, {"CO-45"}, "Contract Underpayment Reprocessing Request",
       "Fee Schedule / MPFS Calculation Support, Copy of 835 ERA"},
      {T::Plb, {"PLB-WO"}, "Dispute of Provider-Level Adjustment (99214) \u2014 Trace [Trace]",
       "Copy of 835 ERA Trailer (PLB Segment), Contractual Lookback Clause"},
      {T::Denial, {"CO-29"}, "Timely Filing Appeal with Proof of Submission",
       "Clearinghouse 999 / 277CA Acceptance Report, Submission Audit Trail, Copy of 835 ERA"},
      {T::PartialDenial, {"N54", "CO-198"}, "Prior Authorization Appeal / Retro-Authorization Request",
       "Authorization Confirmation / Retro-Auth Request, Clinical Notes, Copy of 835 ERA"},
      {T::Denial, {"CO-197"}, "Prior Authorization Appeal / Retro-Authorization Request",
       "Authorization Confirmation / Retro-Auth Request, Clinical Notes, Copy of 835 ERA"},
      {T::GhostAr, {"NO-835"}, "Request for Claim Reconsideration",
       "Copy of Remittance Advice (ERA), Clinical Progress Notes, Original Claim Form"},
      {T::Denial, {"CO-2290"}, "Request for Claim Reconsideration",
       "Copy of Remittance Advice (ERA), Clinical Progress Notes, Original Claim Form"},
  };
  for (const auto& c : cases) {
    const AppealLetter letter = letterFor(c.type, c.codes);
    // Every subject but the PLB one ends with PCN and ICN, and the ICN is a placeholder because
    // there is no claim.
    const std::string expected =
        c.type == T::Plb ? c.subject : c.subject + " \u2014 PCN P1 / ICN [Payer ICN]";
    EXPECT_EQ(letter.subject, expected) << c.subject;
    // In every template the RE line is paragraph 3 and the enclosures are paragraph 8.
    EXPECT_EQ(letter.paragraphs[3], "RE: " + expected);
    EXPECT_EQ(letter.paragraphs[8], "Enclosures: " + c.enclosures + ".");
  }
}

TEST(AppealLetter, BodiesCarryTheItemsAmounts) {
  using T = RecoveryItemType;
  // The full-line CO-45 body quotes billed $200.00, paid $0.00 and expected $90.00, and asks for
  // the recoverable $30.00.
  EXPECT_EQ(letterFor(T::Co45Zero, {"CO-45"}).paragraphs[6],
            "The entire billed charge of $200.00 for procedure 99214 on 2026-01-05 was written off under CO-45 with "
            "$0.00 paid. Under our active participation agreement, this procedure is a covered service with an "
            "expected allowed amount of $90.00. This appears to be a fee-schedule load or credentialing linkage "
            "error. Please reprocess and remit $30.00.");
  // The underpayment body sets allowed $60.00 against expected $90.00 and quotes the rule label
  // and the reason.
  EXPECT_EQ(letterFor(T::Underpayment, {}).paragraphs[6],
            "This claim line (99214, DOS 2026-01-05) was allowed at $60.00, which is below the expected allowed "
            "amount of $90.00 (Commercial default). Why. Please audit the fee schedule applied to this claim and "
            "issue supplemental payment of $30.00.");
  // A CARC such as CO-50 is followed by its description; N130 is not.
  EXPECT_EQ(letterFor(T::Denial, {"N130", "CO-50"}).paragraphs[6],
            "We are requesting reconsideration of the adjustment (N130, CO-50 \u2014 Non-covered: not deemed "
            "medically necessary by the payer) applied to procedure 99214 on 2026-01-05. Why. Enclosed are the "
            "supporting records demonstrating that the claim meets plan coverage and billing requirements. Please "
            "reprocess and remit the balance of $30.00.");
  // Neither N130 nor PLB-WO names a CARC; no codes at all read N/A.
  EXPECT_EQ(letterFor(T::Denial, {"N130", "PLB-WO"}).paragraphs[6].substr(0, 90),
            "We are requesting reconsideration of the adjustment (N130, PLB-WO) applied to procedure 99");
  const AppealLetter none = letterFor(T::Denial, {});
  // With no codes, both the body and the claim summary in paragraph 4 read N/A.
  EXPECT_NE(none.paragraphs[6].find("adjustment (N/A) applied"), std::string::npos);
  EXPECT_TRUE(none.paragraphs[4].ends_with("| Codes: N/A"));
  // The authorization body does not quote the item's reason "Why.".
  EXPECT_EQ(letterFor(T::Denial, {"CO-197"}).paragraphs[6],
            "This claim was denied for authorization (CO-197). Enclosed are the clinical justification notes and "
            "authorization details supporting medical necessity for 99214 on 2026-01-05. We respectfully request "
            "retro-authorization / reconsideration and payment of $30.00.");
}

TEST(AppealLetter, TimelyFilingProofNeedsThe277caCodeAndPhrase) {
  using T = RecoveryItemType;
  // The reason names the 277CA and a full YYYY-MM-DD acceptance date.
  const std::string proof = "Denied CO-29. Timely-filing proof: the 277CA shows the claim accepted on 2025-01-15 \u2014 attach.";
  // With a "277CA-A1:20" code and that phrase, the body quotes status A1:20 and the date
  // 2025-01-15.
  EXPECT_EQ(letterFor(T::Denial, {"CO-29", "277CA-A1:20"}, proof).paragraphs[6],
            "This claim was denied for timely filing (CO-29). The enclosed payer claim acknowledgment (277CA, status "
            "A1:20) shows the claim was received on 2025-01-15, within the contractual timely filing window. Please "
            "overturn the CO-29 denial and reprocess for payment of $30.00.");
  const std::string clearinghouse =
      "This claim was denied for timely filing (CO-29). Enclosed is our electronic clearinghouse acceptance report "
      "(999/277CA) proving the claim was transmitted and accepted within the contractual timely filing window. "
      "Please overturn the CO-29 denial and reprocess for payment of $30.00.";
  // Without a 277CA code the same reason gives the clearinghouse wording.
  EXPECT_EQ(letterFor(T::Denial, {"CO-29"}, proof).paragraphs[6], clearinghouse);
  // The date 2025-1-15 is not in full YYYY-MM-DD form, so the letter also falls back.
  EXPECT_EQ(letterFor(T::Denial, {"CO-29", "277CA-A1:20"}, "the 277CA shows the claim accepted on 2025-1-15")
                .paragraphs[6],
            clearinghouse);
  // "received" serves as well as "accepted", the status A2 is quoted, and an OA-29 code is still
  // named CO-29 in the body.
  EXPECT_EQ(letterFor(T::Denial, {"OA-29", "277CA-A2"}, "277CA shows the claim received on 2025-02-03.")
                .paragraphs[6]
                .substr(0, 151),
            "This claim was denied for timely filing (CO-29). The enclosed payer claim acknowledgment (277CA, status "
            "A2) shows the claim was received on 2025-02-03,");
}

// The recovery set (takebacks, a timely-filing denial with its 277CA, never-paid
// claims) loaded and analysed as the page does, masking on or off.
std::unique_ptr<test::ExportRun> recoveryRun(bool masking) {
  // Loads the manifest's "recovery" set and analyses it, with masking on or off as given.
  return std::make_unique<test::ExportRun>(test::loadExportSet(test::exportManifest()["sets"]["recovery"]), masking);
}

// Throws when no item has the id, so a renamed fixture id fails the test instead of reading a
// missing item.
const RecoveryItem& itemOf(const Analysis& analysis, std::string_view id) {
  for (const RecoveryItem& item : analysis.items)
    if (item.id == id) return item;
  throw std::runtime_error("no item " + std::string(id));
}

TEST(AppealLetter, FillsFromTheRecoveryFixture) {
  const auto run = recoveryRun(false);
  const auto remits = run->set.remitPointers();
  PhiRedactor& red = run->redactor;
  const auto letter = [&](std::string_view id, std::string_view workspace = "Example Workspace",
                          std::string_view tin = "") {
    const RecoveryItem& item = itemOf(run->analysis, id);
    // Finds the claim and payment the item came from, which fill identifiers the item itself
    // lacks.
    const ClaimContext context = findClaimContext(remits, item);
    return composeAppealLetter({item, context.claim, context.payment, red, workspace, tin, "2026-03-02"});
  };

  // The From line takes name, NPI and TIN from the payment's payee, not from the "Example
  // Workspace" argument. The twelve paragraphs run date, addressee, sender, RE, summary, greeting,
  // body, deadline, enclosures, request, closing and signature.
  const AppealLetter denial = letter("denial:r1:t0:c2:l0");
  EXPECT_EQ(denial.paragraphs, (std::vector<std::string>{
      "Date: 2026-03-02",
      "To: Provider Appeals & Reconsideration Department \u2014 GLOBEX HEALTH",
      "From: EXAMPLE CLINIC | NPI: 1999999984 | TIN: 990000002",
      "RE: Timely Filing Appeal with Proof of Submission \u2014 PCN C29 / ICN ICNC29",
      "Claim Summary: Patient: CRUZ, CARL | Member ID: MC29 | PCN: C29 | Payer ICN: ICNC29 | DOS: 2025-10-01 | "
      "CPT/Procedure: 90837 | Billed: $200.00 | Paid: $0.00 | Est. Balance Due: $200.00 | Codes: CO-29, 277CA-A1:20",
      "Dear Appeals Reviewer,",
      "This claim was denied for timely filing (CO-29). The enclosed payer claim acknowledgment (277CA, status "
      "A1:20) shows the claim was received on 2025-10-05, within the contractual timely filing window. Please "
      "overturn the CO-29 denial and reprocess for payment of $200.00.",
      "Deadline reference: " + std::string(itemOf(run->analysis, "denial:r1:t0:c2:l0").deadline) + " (Commercial default).",
      "Enclosures: Clearinghouse 999 / 277CA Acceptance Report, Submission Audit Trail, Copy of 835 ERA.",
      "Please send written notice of your determination and direct any questions to our billing office.",
      "Sincerely,",
      "EXAMPLE CLINIC \u2014 Revenue Cycle / Billing Team",
  }));

  // A takeback with nothing recoverable asks for the amount taken back.
  const AppealLetter plb = letter("plb:r1:t0:27:1");
  // The PLB subject names the adjustment and the payment's trace number.
  EXPECT_EQ(plb.subject, "Dispute of Provider-Level Adjustment (PLB WO) \u2014 Trace GLX0001");
  // The body quotes the deposit date, the $50.00 taken back and its reference, and asks for that
  // amount to be refunded.
  EXPECT_EQ(plb.paragraphs[6],
            "Our remittance deposit dated 2026-02-20 was reduced by $50.00 via PLB WO. PLB WO offset of $50.00 (ref "
            "ICNNEW1) reduced this deposit. Please provide the exact patient claim identifier (ICN/FCN), itemized "
            "overpayment rationale, and confirm compliance with our contractual lookback period; otherwise, please "
            "refund the offset amount of $50.00.");
  // The other takeback in the same payment asks for $300.00.
  EXPECT_TRUE(letter("plb:r1:t0:27:0").paragraphs[6].ends_with("refund the offset amount of $300.00."));

  // A never-paid claim has no claim or payment: placeholders, the workspace's identity.
  const AppealLetter ghost = letter("ghost:s1:c7", "Example Workspace", "12-3456789");
  // The workspace name and TIN stand in for the payee, while the NPI stays a placeholder.
  EXPECT_EQ(ghost.paragraphs[2], "From: Example Workspace | NPI: [Billing NPI] | TIN: 12-3456789");
  EXPECT_EQ(ghost.paragraphs[4].substr(0, 99),
            "Claim Summary: Patient: BROWN, B. | Member ID: [Member ID] | PCN: G1 | Payer ICN: [Payer ICN] | DOS");
  EXPECT_EQ(ghost.paragraphs[11], "Example Workspace \u2014 Revenue Cycle / Billing Team");
  const AppealLetter bare = letter("ghost:s1:c7", "", "");
  // With an empty workspace name and TIN, all three sender fields are placeholders.
  EXPECT_EQ(bare.paragraphs[2], "From: [Practice Name] | NPI: [Billing NPI] | TIN: [TIN]");
}

TEST(AppealLetter, MasksIdentifiersAndTheTakebackReference) {
  const auto run = recoveryRun(true);
  const auto remits = run->set.remitPointers();
  PhiRedactor& red = run->redactor;
  const auto letter = [&](std::string_view id) {
    const RecoveryItem& item = itemOf(run->analysis, id);
    const ClaimContext context = findClaimContext(remits, item);
    return composeAppealLetter({item, context.claim, context.payment, red, "Example Workspace", "12-3456789", "2026-03-02"});
  };
  const AppealLetter denial = letter("denial:r1:t0:c2:l0");
  // Each identifier becomes the redactor's token for its category: the practice name under Org,
  // and the NPI and TIN under Payee. The check relies on token giving the same text for the same
  // category and value.
  EXPECT_EQ(denial.paragraphs[2], "From: " + red.token(RedactionCategory::Org, "EXAMPLE CLINIC") + " | NPI: " +
                                      red.token(RedactionCategory::Payee, "1999999984") +
                                      " | TIN: " + red.token(RedactionCategory::Payee, "990000002"));
  // The signature's practice name is masked as well.
  EXPECT_TRUE(denial.paragraphs[11].starts_with("ORG-"));
  const AppealLetter plb = letter("plb:r1:t0:27:0");
  const std::string all = [&] {
    std::string text = plb.subject;
    for (const auto& p : plb.paragraphs) text += "\n" + p;
    for (const auto& p : denial.paragraphs) text += "\n" + p;
    return text;
  }();
  // None of the plain claim, patient, member, trace, ICN, NPI or TIN values appears anywhere in
  // either letter.
  for (std::string_view plain : {"ICNOLD1", "GLX0001", "C29", "ICNC29", "CRUZ", "MC29", "990000002", "1999999984"})
    EXPECT_EQ(all.find(plain), std::string::npos) << plain;
  // The takeback's reference is masked as an ICN.
  EXPECT_NE(plb.paragraphs[6].find("(ref " + red.token(RedactionCategory::Icn, "ICNOLD1") + ")"), std::string::npos);
  // Without a payee name the workspace's name stands in the letter as it is.
  const AppealLetter ghost = letter("ghost:s1:c7");
  EXPECT_EQ(ghost.paragraphs[11], "Example Workspace \u2014 Revenue Cycle / Billing Team");
  // The workspace TIN is masked as a Payee value, even though the workspace name is not.
  EXPECT_TRUE(ghost.paragraphs[2].ends_with("| TIN: " + red.token(RedactionCategory::Payee, "12-3456789")));
}

TEST(AppealLetter, PdfHoldsTheHeadingSubjectAndParagraphs) {
  RecoveryItem item;
  PhiRedactor red;
  item.type = RecoveryItemType::Co45Zero;
  // An empty item with no workspace still renders, with placeholders for PCN and ICN.
  const std::string pdf = appealLetterPdf({item, nullptr, nullptr, red, "", "", "2026-03-01"});
  // Gives each text operator's text and font size in order.
  const auto ops = test::pdfTextOps(pdf);
  EXPECT_EQ(ops[0].text, "Provider Appeal / Reconsideration Letter");
  EXPECT_EQ(ops[0].size, "15");
  // The subject's em dash appears as "-" in the PDF. The subject is set smaller than the heading,
  // and the body smaller still.
  EXPECT_EQ(ops[1].text, "Provider Dispute: Full-Line CO-45 Zero-Pay Contract Error - PCN [PCN] / ICN [Payer ICN]");
  EXPECT_EQ(ops[1].size, "10.5");
  EXPECT_EQ(ops[2].text, "Date: 2026-03-01");
  EXPECT_EQ(ops[2].size, "10");
}

TEST(AppealLetter, DocxHoldsThreePartsOfOneLineEach) {
  RecoveryItem item;
  item.type = RecoveryItemType::Denial;
  // The payer name carries &, < and > so that the XML escaping shows in the addressee line.
  item.payer = "R&D <Health>";
  PhiRedactor red;
  const std::string bytes = appealLetterDocx({item, nullptr, nullptr, red, "", "", "2026-03-01"});
  const ZipArchive zip(bytesOf(bytes));
  std::vector<std::string> names;
  std::vector<std::string> parts;
  for (const auto& entry : zip.entries()) {
    names.push_back(entry.name);
    // Every part is stored with method 8, deflate.
    EXPECT_EQ(entry.method, 8) << entry.name;
    const auto data = zip.read(entry, 1 << 20);
    parts.emplace_back(data.begin(), data.end());
  }
  // The parts come in this order: content types, package relationships, then the document.
  EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml"}));
  const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
  EXPECT_EQ(parts[0],
            declaration +
                R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                R"(<Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" )"
                R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
                R"(</Types>)");
  EXPECT_EQ(parts[1], declaration +
                          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
                          R"(relationships/officeDocument" Target="word/document.xml"/></Relationships>)");
  const std::string& document = parts[2];
  EXPECT_TRUE(document.starts_with(
      declaration + R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
                    R"(<w:p><w:r><w:t xml:space="preserve">Date: 2026-03-01</w:t></w:r></w:p>)"
                    R"(<w:p><w:r><w:t xml:space="preserve">To: Provider Appeals &amp; Reconsideration Department )"
                    "\u2014 R&amp;D &lt;Health&gt;</w:t></w:r></w:p>"));
  // The RE paragraph is the one run with bold formatting.
  EXPECT_NE(document.find(R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">RE: Request for Claim )"
                          "Reconsideration \u2014 PCN [PCN] / ICN [Payer ICN]</w:t></w:r></w:p>"),
            std::string::npos);
  // The document part holds no line breaks at all.
  EXPECT_EQ(std::count(document.begin(), document.end(), '\n'), 0);
  // The first and last bold marks are at the same place, so there is only one.
  EXPECT_EQ(document.find("<w:b/>"), document.rfind("<w:b/>"));  // the RE line only
  // Page size and margins are in twentieths of a point: a 12240 by 15840 page with 1440 margins,
  // which is a letter page with one-inch margins.
  EXPECT_TRUE(document.ends_with(R"(<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" )"
                                 R"(w:right="1440" w:bottom="1440" w:left="1440"/></w:sectPr></w:body></w:document>)"));
}

}  // namespace
}  // namespace qv
