// The single-claim extract: its tables from one claim and its payment, money
// shown whole, dashes for missing values, and masking.
#include <gtest/gtest.h>

#include <algorithm>

#include "exports/claim_extract.h"
#include "fixture_text.h"
#include "ingest/remit_parser.h"
#include "pdf_test_text.h"

namespace qv {
namespace {

const std::string kRemit = test::x12({
    "ISA*00*          *00*          *ZZ*PAYER          *ZZ*CLINIC         *260301*1200*^*00501*000000001*0*T*:",
    "GS*HP*PAYER*CLINIC*20260301*1200*1*X*005010X221A1",
    "ST*835*0001",
    "BPR*I*10000.00*C*ACH*CCP*01*111000025*DA*12345*1512345678**01*222000025*DA*67890*20260220",
    "TRN*1*EFT778899*1512345678",
    "N1*PR*ACME HEALTH*XV*55555",
    "N1*PE*EXAMPLE CLINIC*XX*1999999984",
    "REF*TJ*990000002",
    "LX*1",
    "CLP*PCN-77*19*12345.67*10000.00*345.67*12*ICN778*11*1",
    "NM1*QC*1*DOE*JANE",
    "NM1*82*1*CLINICIAN*DEMO****XX*1234567893",
    "NM1*TT*2*SECOND PAYER",
    "MOA***MA01",
    "DTM*232*20260105",
    "DTM*233*20260107",
    "SVC*HC:99212:25*12345.67*10000.00**1*HC:99213",
    "DTM*472*20260105",
    "CAS*CO*45*2000.00**97*0.00",
    "CAS*PR*1*345.67",
    "AMT*B6*10345.67",
    "LQ*HE*N130",
    "LQ*HE*MA01",
    "CLP*PCN-78*4*500.00*0.00*0*12*ICN779",
    "NM1*QC*1*ROE*RAY****MI*M778",
    "DTM*232*20260110",
    "CAS*CO*29*400.00",
    "SE*26*0001",
    "GE*1*1",
    "IEA*1*000000001",
});

struct Extract {
  std::string pdf;
  std::vector<std::string> texts;
};

Extract extract(const RemitFile& file, std::size_t claim, PhiRedactor& red) {
  const Payment& payment = file.payments.at(0);
  Extract e;
  e.pdf = exportClaimEobPdf(payment, payment.claims[claim], red, "2026-03-02");
  e.texts = test::pdfTexts(e.pdf);
  return e;
}

std::vector<std::string> between(const std::vector<std::string>& texts, std::string_view from, std::string_view to) {
  auto a = std::find(texts.begin(), texts.end(), from);
  auto b = std::find_if(a, texts.end(), [&](const std::string& t) { return t.starts_with(to); });
  return {a, b};
}

TEST(ClaimExtract, TablesOfOneClaim) {
  const RemitFile file = parse835(kRemit, "x.835", {"r1", std::nullopt});
  PhiRedactor red;
  const Extract e = extract(file, 0, red);
  EXPECT_EQ(e.texts[0], "Explanation of Benefits / Single-Claim Remittance Extract");
  EXPECT_EQ(e.texts[1] + " " + e.texts[2],
            "Isolated single-claim copy (Secondary COB / Patient Ready) | Contains zero other patients' PHI | "
            "Generated locally: 2026-03-02");
  EXPECT_EQ(between(e.texts, "Payer & Remittance Header", "Patient & Claim Summary"),
            (std::vector<std::string>{"Payer & Remittance Header", "Field", "Value", "Field", "Value", "Payer",
                                      "ACME HEALTH", "Payment Date (BPR16", "2026-02-20", "Payee / Provider",
                                      "EXAMPLE CLINIC", "Method (BPR04)", "ACH", "Payee NPI / TIN",
                                      "1999999984 / TIN 990000002", "Check / EFT Trace", "EFT778899"}));
  EXPECT_EQ(between(e.texts, "Patient & Claim Summary", "Service-Line Breakdown"),
            (std::vector<std::string>{"Patient & Claim Summary", "Field", "Value", "Field", "Value", "Patient Name",
                                      "DOE, JANE", "PCN (CLP01)", "PCN-77", "Member ID", "-", "Payer ICN (CLP07)",
                                      "ICN778", "Claim Status (CLP0", "19 - Processed as Primary, Forwa",
                                      "Statement Period", "2026-01-05 to 2026-01-07", "Rendering NPI", "1234567893",
                                      "Crossover / Filing", "SECOND PAYER   12"}));
  // Amounts whole: $12,345.67 in a 52-point column.
  EXPECT_EQ(between(e.texts, "Service-Line Breakdown", "Claim Financial Totals"),
            (std::vector<std::string>{"Service-Line Breakdown", "DOS", "CPT / Mod", "Qty", "Billed", "Allowed", "Paid",
                                      "Pat. Res", "Adjustments", "2026-01-05", "99212-25 (was ", "1", "$12,345.67",
                                      "$10,345.67", "$10,000.00", "$345.67", "CO-45 $2,000.00; CO-97 $0.00; PR-1 $345.67"}));
  // Header cells keep their budgets; amounts do not.
  EXPECT_EQ(between(e.texts, "Claim Financial Totals", "Adjustment & Remark Code Explanations"),
            (std::vector<std::string>{"Claim Financial Totals", "Total Billed (CLP03", "Total Adjustments (CA",
                                      "Patient Resp. (CLP0", "Total Paid (CLP04)", "Claim Tie-Out", "$12,345.67",
                                      "$2,345.67", "$345.67", "$10,000.00", "Balanced ($0.00)"}));
  EXPECT_EQ(between(e.texts, "Adjustment & Remark Code Explanations", "Privacy notice:"),
            (std::vector<std::string>{
                "Adjustment & Remark Code Explanations", "Code", "Type", "Plain-English Meaning", "CO-45", "CARC",
                "Charge exceeds the fee schedule, maximum allowable, or contracted amount (Contr",
                "CO-97", "CARC",
                "Payment is included in the allowance for another service already adjudicated (b",
                "PR-1", "CARC", "Deductible amount (Patient Responsibility - may bill the patient)", "MA01", "RARC",
                "Alert: if you disagree with the amount approved you may appeal in writing withi",
                "N130", "RARC", "See the plan benefit documents or guidelines for restrictions on this service."}));
  EXPECT_EQ(e.texts.back(), "Generated locally by Quorvane - 0 bytes uploaded | Page 1 of 1");
}

TEST(ClaimExtract, ClaimWithoutLinesAndOffBalance) {
  const RemitFile file = parse835(kRemit, "x.835", {"r1", std::nullopt});
  PhiRedactor red;
  const Extract e = extract(file, 1, red);
  EXPECT_EQ(between(e.texts, "Adjustments", "Claim Financial Totals"),
            (std::vector<std::string>{"Adjustments", "2026-01-10", "(Claim level)", "1", "$500.00", "-", "$0.00", "$0.00",
                                      "CO-29 $400.00"}));
  const auto totals = between(e.texts, "Claim Financial Totals", "Adjustment & Remark Code Explanations");
  EXPECT_EQ(totals.back(), "Off $100.00");  // 500.00 charged, 400.00 adjusted, nothing paid
  EXPECT_EQ(between(e.texts, "Claim Status (CLP0", "Statement Period")[1], "4 - Denied");
}

TEST(ClaimExtract, MasksPresentIdentifiersOnly) {
  const RemitFile file = parse835(kRemit, "x.835", {"r1", std::nullopt});
  PhiRedactor red(true);
  red.seed({&file}, {});
  const Extract e = extract(file, 0, red);
  for (std::string_view plain :
       {"PCN-77", "ICN778", "DOE", "JANE", "EFT778899", "990000002", "1999999984", "1234567893", "EXAMPLE CLINIC"})
    EXPECT_EQ(e.pdf.find(plain), std::string::npos) << plain;
  const auto summary = between(e.texts, "Patient & Claim Summary", "Service-Line Breakdown");
  EXPECT_EQ(summary[10], "-");  // the member ID is missing, masked or not
  EXPECT_TRUE(summary[6].starts_with("Name-"));
  EXPECT_EQ(summary[8], red.token(RedactionCategory::Pcn, "PCN-77"));
}

}  // namespace
}  // namespace qv
