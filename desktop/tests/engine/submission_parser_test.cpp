// The 837 claim parser: kinds, people, dates, lines and its few issues.
#include <gtest/gtest.h>

#include "fixture_text.h"
#include "ingest/submission_parser.h"

namespace qv {
namespace {

using test::x12;

SubmissionFile parse(const std::string& text) { return parse837(text, "claims.837", {.fileId = "s1"}); }

TEST(Parse837, TellsKindsApartByGuideAndServiceLine) {
  const struct {
    std::string gs08, st03, line, kind;
  } cases[] = {
      {"005010X222A1", "", "SV1*HC:99213*100*UN*1", "837P"},
      {"005010X223A2", "", "SV2*0450*HC:99283*100*UN*1", "837I"},
      {"", "005010X224A2", "SV3*AD:D0120*100", "837D"},
      {"005010X223A2", "", "CLM*NOLINES*10", "837I"},  // no service line: the guide decides
      {"005010X222A1", "", "SV2*0450**100*UN*1", "837I"},  // the line overrides the guide
  };
  for (const auto& c : cases) {
    const auto file = parse(x12({"GS*HC*S*R*20240301*1200*77*X*" + c.gs08, "ST*837*0001*" + c.st03, "CLM*A1*100",
                                 c.line, "SE*4*0001"}));
    EXPECT_EQ(file.kind, c.kind) << c.line;
    ASSERT_FALSE(file.claims.empty());
    EXPECT_EQ(file.claims[0].source, c.kind) << c.line;
  }
}

TEST(Parse837, KindInForceCarriesToLaterClaimsAndEndsWithTheLastLine) {
  const auto file = parse(x12({"ST*837*0001*005010X222A1", "CLM*A*100", "SV2*0450**100", "CLM*B*50",
                               "CLM*C*50", "SV1*HC:99213*50", "SE*7*0001"}));
  ASSERT_EQ(file.claims.size(), 3u);
  EXPECT_EQ(file.claims[0].source, "837I");
  EXPECT_EQ(file.claims[1].source, "837I");  // no line of its own: the kind in force
  EXPECT_EQ(file.claims[2].source, "837P");
  EXPECT_EQ(file.kind, "837P");
}

TEST(Parse837, ReadsTheClaimAndItsContext) {
  const auto file = parse(x12({
      "ISA*00*          *00*          *ZZ*S              *ZZ*R              *240301*1200*^*00501*000000001*0*P*:",
      "GS*HC*S*R*20240301*1200*4711*X*005010X222A1",
      "ST*837*0021*005010X222A1",
      "BHT*0019*00*B1*20240302*1200*CH",
      "HL*1**20*1",
      "NM1*85*2*CLINIC*****XX*1234567893",
      "REF*EI*991234567",
      "HL*2*1*22*0",
      "NM1*IL*1*DOE*JANE*Q***MI*M123",
      "NM1*PR*2*ACME HEALTH*****PI*60054",
      "CLM*PCN1*250.5***11:B:7*Y*A*Y*Y",
      "REF*F8*ICN998877",
      "NM1*PR*2*OTHER PAYER*****PI*999",
      "REF*EI*000000000",
      "DTP*472*RD8*20240301-20240305",
      "LX*1",
      "SV1*HC:99213:25:59:XE:GT:KX:76*150*UN**11**1",
      "REF*6R*L1",
      "LX*2",
      "SV1*HC:90837*100.5*UN*2",
      "DTP*472*D8*20240304",
      "REF*F8*IGNORED",
      "SE*20*0021",
      "GE*1*4711",
      "IEA*1*000000001",
  }));
  EXPECT_EQ(file.id, "s1");
  EXPECT_EQ(file.name, "claims.837");
  EXPECT_TRUE(file.issues.empty());
  ASSERT_EQ(file.claims.size(), 1u);
  const auto& c = file.claims[0];
  EXPECT_EQ(c.id, "s1:c0");
  EXPECT_EQ(c.sourceFile, "claims.837");
  EXPECT_EQ(c.pcn, "PCN1");
  EXPECT_EQ(c.charge, 25050);
  EXPECT_EQ(c.submittedDate, "2024-03-02");
  EXPECT_EQ(c.payerName, "ACME HEALTH");  // the NM1*PR inside the claim is another payer's loop
  EXPECT_EQ(c.payerId, "60054");
  EXPECT_EQ(c.patient, (PersonName{"DOE", "JANE", "Q", "MI", "M123"}));
  EXPECT_EQ(c.billingNpi, "1234567893");
  EXPECT_EQ(c.billingTin, "991234567");  // REF*EI inside the claim is ignored
  EXPECT_EQ(c.frequency, "7");
  EXPECT_EQ(c.billType, "117");
  EXPECT_EQ(c.gsControl, "4711");
  EXPECT_EQ(c.stControl, "0021");
  EXPECT_EQ(c.originalIcn, "ICN998877");  // REF*F8 after the first line is ignored
  EXPECT_EQ(c.serviceDate, "2024-03-01");  // the start of the claim-level range
  ASSERT_EQ(c.lines.size(), 2u);
  EXPECT_EQ(c.lines[0].procedure, "99213");
  EXPECT_EQ(c.lines[0].modifiers, (std::vector<std::string>{"25", "59", "XE", "GT", "KX", "76"}));
  EXPECT_EQ(c.lines[0].units, "1");
  EXPECT_EQ(c.lines[0].charge, 15000);
  EXPECT_EQ(c.lines[0].controlNumber, "L1");
  EXPECT_EQ(c.lines[0].serviceDate, "2024-03-01");  // no line date: the claim's
  EXPECT_EQ(c.lines[1].units, "2");
  EXPECT_EQ(c.lines[1].charge, 10050);
  EXPECT_EQ(c.lines[1].serviceDate, "2024-03-04");
  EXPECT_EQ(c.lines[1].controlNumber, "");
  EXPECT_FALSE(c.lines[1].tooth.has_value());
}

TEST(Parse837, PatientIsForgottenAtEachSubscriber) {
  const auto file = parse(x12({
      "ST*837*0001", "HL*1**20*1", "HL*2*1*22*0", "NM1*IL*1*FIRST*SUB", "CLM*A*10",
      "HL*3*1*22*1", "NM1*IL*1*SECOND*SUB", "HL*4*3*23*0", "NM1*QC*1*CHILD*PAT", "CLM*B*10",
      "HL*5*1*22*0", "NM1*IL*1*THIRD*SUB", "CLM*C*10", "SE*14*0001",
  }));
  ASSERT_EQ(file.claims.size(), 3u);
  EXPECT_EQ(file.claims[0].patient.last, "FIRST");
  EXPECT_EQ(file.claims[1].patient.last, "CHILD");
  EXPECT_EQ(file.claims[2].patient.last, "THIRD");
}

TEST(Parse837, ClaimAndLineDates) {
  const auto file = parse(x12({
      "ST*837*0001", "CLM*A*10", "LX*1", "SV1*HC:1*5", "DTP*472*D8*20240305", "LX*2", "SV1*HC:2*5",
      "DTP*472*D8*20240301", "LX*3", "SV1*HC:3*5", "CLM*B*10", "DTP*434*RD8*20240201-20240210",
      "DTP*472*D8*20240205", "SV1*HC:4*5", "DTP*472*RD8*20240203-20240204", "SE*16*0001",
  }));
  ASSERT_EQ(file.claims.size(), 2u);
  const auto& a = file.claims[0];
  EXPECT_EQ(a.serviceDate, "2024-03-01");  // the earliest line date
  EXPECT_EQ(a.lines[0].serviceDate, "2024-03-05");
  EXPECT_EQ(a.lines[2].serviceDate, "2024-03-01");  // a line without a date takes the claim's
  const auto& b = file.claims[1];
  EXPECT_EQ(b.serviceDate, "2024-02-01");  // the first claim-level date wins
  EXPECT_EQ(b.lines[0].serviceDate, "2024-02-03");
}

TEST(Parse837, InstitutionalAndDentalLines) {
  const auto file = parse(x12({
      "ST*837*0001*005010X223A2", "CLM*I*300***13:A:1", "SV2*0450**100*UN*", "SV2*0300*HC:80053:91*200*UN*3",
      "CLM*D*90", "SV3*AD:D2391:::*90****2", "TOO*JP*14", "SV3*AD:D0120*0", "TOO*JP*", "SE*9*0001",
  }));
  ASSERT_EQ(file.claims.size(), 2u);
  const auto& i = file.claims[0];
  EXPECT_EQ(i.billType, "131");
  EXPECT_EQ(i.frequency, "1");
  EXPECT_EQ(i.lines[0].procedure, "0450");  // no SV202: the revenue code
  EXPECT_EQ(i.lines[0].revenueCode, "0450");
  EXPECT_EQ(i.lines[0].units, "1");
  EXPECT_EQ(i.lines[1].procedure, "80053");
  EXPECT_EQ(i.lines[1].modifiers, std::vector<std::string>{"91"});
  EXPECT_EQ(i.lines[1].units, "3");
  EXPECT_EQ(i.lines[1].charge, 20000);
  const auto& d = file.claims[1];
  EXPECT_EQ(d.source, "837D");
  EXPECT_FALSE(d.billType.has_value());
  EXPECT_EQ(d.frequency, "");
  EXPECT_EQ(d.lines[0].procedure, "D2391");
  EXPECT_TRUE(d.lines[0].modifiers.empty());
  EXPECT_EQ(d.lines[0].units, "2");
  EXPECT_EQ(d.lines[0].tooth, "14");
  EXPECT_EQ(d.lines[0].revenueCode, "");
  EXPECT_FALSE(d.lines[1].tooth.has_value());
}

TEST(Parse837, IssuesAndFatalErrors) {
  const auto bad = parse(
      x12({"ST*837*0001", "CLM*X9*12.x", "SV1*HC:99213*abc", "CLM*X10*99999999999999.99", "SE*5*0001"}));
  ASSERT_EQ(bad.issues.size(), 2u);
  EXPECT_EQ(bad.issues[0].code, "BAD_AMOUNT");
  EXPECT_EQ(bad.issues[0].severity, IssueSeverity::Error);
  EXPECT_EQ(bad.issues[0].message, "CLM02 not numeric for X9");
  EXPECT_EQ(bad.issues[0].segmentIndex, 1u);
  EXPECT_EQ(bad.claims[0].charge, 0);
  EXPECT_EQ(bad.claims[0].lines[0].charge, 0);  // a bad line charge is silently 0
  // An amount beyond what the system holds is told as too large.
  EXPECT_EQ(bad.issues[1].code, "BAD_AMOUNT");
  EXPECT_EQ(bad.issues[1].message,
            "CLM02 too large for X10: this application handles amounts up to \u00B190071992547409.91");
  EXPECT_EQ(bad.claims[1].charge, 0);

  const auto empty = parse(x12({"GS*HC*S*R*20240301*1200*1*X*005010X222A1", "ST*837*0001",
                                "BHT*0019*00*1*20240301", "SE*3*0001", "GE*1*1"}));
  EXPECT_TRUE(empty.claims.empty());
  ASSERT_EQ(empty.issues.size(), 1u);
  EXPECT_EQ(empty.issues[0].code, "NO_CLAIMS");
  EXPECT_EQ(empty.issues[0].severity, IssueSeverity::Warning);
  EXPECT_EQ(empty.issues[0].message, "No CLM segments found in 837 file.");
  EXPECT_EQ(empty.kind, "837P");

  try {
    parse(x12({"ST*835*0001", "BPR*I*1", "SE*3*0001"}));
    FAIL();
  } catch (const X12FatalError& e) {
    EXPECT_STREQ(e.what(), "Not an 837 file (ST01 must be 837).");
  }
  EXPECT_THROW(parse("hello"), X12FatalError);
}

TEST(Parse837, SkipsOtherTransactionsAndToleratesAMissingSe) {
  const auto file = parse(x12({"ST*999*0001", "CLM*NOT*1", "SE*3*0001", "ST*837*0002", "CLM*A*1", "ST*837*0003",
                               "CLM*B*2", "SE*3*0003"}));
  ASSERT_EQ(file.claims.size(), 2u);
  EXPECT_EQ(file.claims[0].pcn, "A");
  EXPECT_EQ(file.claims[0].stControl, "0002");
  EXPECT_EQ(file.claims[1].pcn, "B");
  EXPECT_EQ(file.claims[1].stControl, "0003");
  EXPECT_FALSE(file.claims[1].gsControl.has_value());
  EXPECT_TRUE(file.issues.empty());

  // Another transaction without its SE ends where the next one starts; the 837 after it is still read.
  const auto unclosed = parse(x12({"ST*999*0001", "CLM*NOT*1", "ST*837*0002", "CLM*C*1", "SE*3*0002"}));
  ASSERT_EQ(unclosed.claims.size(), 1u);
  EXPECT_EQ(unclosed.claims[0].pcn, "C");
}

}  // namespace
}  // namespace qv
