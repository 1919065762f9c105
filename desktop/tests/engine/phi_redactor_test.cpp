// The PHI redactor: tokens, names, patient keys and segment masking.
#include <gtest/gtest.h>

#include "analysis/phi_redactor.h"
#include "fixture_text.h"
#include "ingest/remit_parser.h"

namespace qv {
namespace {

using Elements = std::vector<std::string>;
using C = RedactionCategory;

std::string joined(const Elements& elements) {
  std::string out;
  for (std::size_t i = 0; i < elements.size(); ++i) out += (i ? "*" : "") + elements[i];
  return out;
}

Elements split(std::string_view text) {
  Elements out(1);
  for (char c : text) {
    if (c == '*') out.emplace_back();
    else out.back().push_back(c);
  }
  return out;
}

TEST(PhiRedactor, PassesEverythingThroughWhenOff) {
  PhiRedactor red;
  EXPECT_FALSE(red.enabled());
  EXPECT_EQ(red.token(C::Pcn, " abc1 "), " abc1 ");
  EXPECT_EQ(red.displayName("DOE", "JANE"), "DOE, JANE");
  EXPECT_EQ(red.displayName("", "JANE"), "JANE");
  EXPECT_EQ(red.name("DOE", "JANE").first, "JANE");
  EXPECT_EQ(red.patientKeyDisplay("DOE|J"), "DOE, J.");
  EXPECT_EQ(red.patientKeyDisplay("DOE|"), "DOE");
  EXPECT_EQ(red.patientKeyDisplay(""), "");
  const Elements nm1 = split("NM1*QC*1*DOE*JANE*M***MI*12345");
  EXPECT_EQ(red.redactSegment(nm1, ":"), nm1);
}

TEST(PhiRedactor, NumbersTokensPerCategoryInFirstSeenOrder) {
  PhiRedactor red(true);
  EXPECT_EQ(red.token(C::Pcn, " abc1 "), "PCN-1");
  EXPECT_EQ(red.token(C::Pcn, "ABC1"), "PCN-1");
  EXPECT_EQ(red.token(C::Pcn, "abc2"), "PCN-2");
  EXPECT_EQ(red.token(C::Icn, "abc1"), "ICN-1");
  EXPECT_EQ(red.token(C::Pcn, ""), "");
  EXPECT_EQ(red.token(C::Pcn, "   "), "   ");
  const struct { C category; const char* prefix; } prefixes[] = {
      {C::Name, "Name-1"}, {C::Member, "MEM-1"}, {C::Trace, "TRN-1"}, {C::Payee, "PAYEE-1"},
      {C::Payer, "PAYERID-1"}, {C::Ctrl, "CTRL-1"}, {C::Clinician, "PROV-1"}, {C::Org, "ORG-1"},
  };
  for (const auto& p : prefixes) EXPECT_EQ(red.token(p.category, "x"), p.prefix);
  // Values past the small-string size, thousands of them: each keeps its token,
  // also in a redactor the first was moved into.
  for (int i = 3; i <= 5000; ++i) red.token(C::Pcn, "A LONG CLAIM NUMBER " + std::to_string(i));
  PhiRedactor moved = std::move(red);
  EXPECT_EQ(moved.token(C::Pcn, "abc2"), "PCN-2");
  EXPECT_EQ(moved.token(C::Pcn, "a long claim number 1234"), "PCN-1234");
  EXPECT_EQ(moved.token(C::Pcn, "another"), "PCN-5001");
  EXPECT_EQ(redactionCategoryFromName("clinician"), C::Clinician);
  EXPECT_EQ(redactionCategoryFromName("patient"), std::nullopt);
}

TEST(PhiRedactor, MasksNamesAsOneKey) {
  PhiRedactor red(true);
  const RedactedName jane = red.name("DOE", "JANE");
  EXPECT_EQ(jane.last, "Name-1");
  EXPECT_EQ(jane.first, "");
  EXPECT_EQ(red.displayName("Doe", "Jane"), "Name-1");
  EXPECT_EQ(red.displayName("", ""), "");
  EXPECT_EQ(red.displayName("DOE", ""), "Name-2");
  // A patient key shows the first name seen with that last name and initial.
  red.name("DOE", "JOHN");
  EXPECT_EQ(red.patientKeyDisplay("DOE|J"), "Name-1");
  EXPECT_EQ(red.patientKeyDisplay("ROE|K"), "Name-4");  // no such name: the key's own token
  EXPECT_EQ(red.patientKeyDisplay("ROE|K"), "Name-4");
  EXPECT_EQ(red.patientKeyDisplay(""), "");
}

TEST(PhiRedactor, MasksSegmentsByTheTable) {
  PhiRedactor red(true);
  const struct { const char* in; const char* out; } cases[] = {
      {"NM1*QC*1*DOE*JANE*M***MI*12345", "NM1*QC*1*Name-1*****MI*MEM-1"},
      {"NM1*IL*1*DOE*JANE****MI*12345", "NM1*IL*1*Name-1*****MI*MEM-1"},
      {"NM1*74*1", "NM1*74*1*"},  // the name element is always set
      {"NM1*82*1*SMITH*ANN*Q***XX*1234567893", "NM1*82*1*PROV-1*****XX*PROV-2"},
      {"NM1*85*2*CLINIC LLC*****XX*1999999984", "NM1*85*2*ORG-1*****XX*PAYEE-1"},
      {"NM1*PR*2*ACME HEALTH", "NM1*PR*2*ACME HEALTH"},
      {"CLP*ABC1*1*100*80**12*ICN9", "CLP*PCN-1*1*100*80**12*ICN-1"},
      {"TRN*1*EFT123*1512345678", "TRN*1*TRN-1*PAYERID-1"},
      {"N1*PE*CLINIC LLC*XX*1999999984", "N1*PE*ORG-1*XX*PAYEE-1"},
      {"N1*PR*ACME HEALTH*XV*987", "N1*PR*ACME HEALTH*XV*PAYERID-2"},
      {"PER*CX*JOE*TE*5551234*EM*a@b.c", "PER*CX*REDACTED CONTACT*TE*REDACTED*EM*REDACTED"},
      {"REF*6R*L2", "REF*6R*CTRL-1"},
      {"REF*1L*GRP7", "REF*1L*MEM-2"},
      {"REF*TJ*123456789", "REF*TJ*PAYEE-2"},
      {"REF*HPI*1234567893", "REF*HPI*PROV-2"},  // a line's rendering NPI, masked as the claim's
      {"REF*EV*KEEP", "REF*EV*KEEP"},
      {"BPR*I*100*C*ACH*CCP*01*999999999*DA*123456789*1512345678**01*888888888*DA*98765*20260105",
       "BPR*I*100*C*ACH*CCP*01*000000000*DA*XXXX89*PAYERID-1**01*000000000*DA*XXXX65*20260105"},
      {"DMG*D8*19800101*F", "DMG*D8*REDACTED*F"},
      {"N3*1 MAIN ST*APT 2", "N3*REDACTED ADDRESS*"},
      {"N4*SPRINGFIELD*IL*62701", "N4*REDACTED*XX*00000"},
      {"N4***62701", "N4***00000"},  // empty elements stay empty
      {"SVC*HC:99213*100*80", "SVC*HC:99213*100*80"},
  };
  for (const auto& c : cases) EXPECT_EQ(joined(red.redactSegment(split(c.in), ":")), c.out) << c.in;
}

TEST(PhiRedactor, MasksPlbReferencesWithTheSeparatorThatSplitThem) {
  PhiRedactor red(true);
  EXPECT_EQ(joined(red.redactSegment(split("PLB*1999999984*20261231*WO:ABC123*300*L6*-12.34"), ":")),
            "PLB*PAYEE-1*20261231*WO:ICN-1*300*L6*-12.34");
  EXPECT_EQ(joined(red.redactSegment(split("PLB*1999999984*20261231*WO>ABC123*300*FB:X:Y*5"), ":")),
            "PLB*PAYEE-1*20261231*WO>ICN-1*300*FB:ICN-2*5");
  EXPECT_EQ(red.token(C::Icn, "x:y"), "ICN-2");
}

std::shared_ptr<const RemitFile> remitFull() {
  const std::string text = test::readFileBytes(std::filesystem::path(QV_FIXTURES_DIR) / "remit_full.835");
  return std::make_shared<const RemitFile>(parse835(text, "remit_full.835", {"r1", std::nullopt}));
}

std::shared_ptr<const SubmissionFile> submitted() {
  auto file = std::make_shared<SubmissionFile>();
  SubmittedClaim c;
  c.id = "s1:c0";
  c.pcn = "pcn9";
  c.patient.last = "Doe";
  c.patient.first = "Jane";
  c.patient.id = "M100";
  c.billingNpi = "1999999984";
  file->claims.push_back(c);
  return file;
}

TEST(PhiRedactorSeed, NumbersIdentifiersInAFixedOrder) {
  PhiRedactor red(true);
  red.seed({remitFull().get()}, {submitted().get()});
  // Asked in any order, the numbers are those of the seeding walk.
  const struct { C category; const char* value; const char* token; } cases[] = {
      {C::Ctrl, "LINE1", "CTRL-1"},         {C::Pcn, "PCN9", "PCN-2"},       {C::Trace, "EFT123", "TRN-1"},
      {C::Payer, "12345", "PAYERID-1"},     {C::Org, "FAMILY CLINIC", "ORG-1"}, {C::Payee, "987654321", "PAYEE-1"},
      {C::Pcn, "PCN1", "PCN-1"},            {C::Member, "M123", "MEM-1"},     {C::Member, "M100", "MEM-2"},
      {C::Clinician, "1234567893", "PROV-1"}, {C::Icn, "ICN1", "ICN-1"},     {C::Payee, "1999999984", "PAYEE-2"},
  };
  for (const auto& c : cases) EXPECT_EQ(red.token(c.category, c.value), c.token) << c.value;
  // The remittance's DOE, JANE (insured) and the submitted Doe, Jane share one name.
  EXPECT_EQ(red.displayName("DOE", "JOHN"), "Name-1");
  EXPECT_EQ(red.displayName("Doe", "Jane"), "Name-2");
  EXPECT_EQ(red.patientKeyDisplay("DOE|J"), "Name-1");
  EXPECT_EQ(red.token(C::Name, "x"), "Name-3");

  PhiRedactor off;
  off.seed({remitFull().get()}, {submitted().get()});
  EXPECT_EQ(off.token(C::Pcn, "PCN1"), "PCN1");
}

TEST(SegmentViews, MaskAndTerminateEachSegment) {
  const auto file = remitFull();
  PhiRedactor red(true);
  red.seed({file.get()}, {});
  const auto views = segmentViews(*file, red, 13, 15);
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0].index, 13u);
  EXPECT_EQ(views[0].text, "CLP*PCN-1*1*300.00*230.00*20.00*12*ICN-1*11*1**DRG1~");
  EXPECT_EQ(views[2].text, "NM1*QC*1*Name-1*****MI*MEM-1~");
  EXPECT_EQ(segmentViews(*file, red, 40, 99).size(), 3u);  // clipped to the file's end

  PhiRedactor off;
  const std::string raw = rawSegmentText(*file, off);
  EXPECT_EQ(raw.substr(0, 4), "ISA*");
  EXPECT_EQ(raw.substr(raw.size() - 16), "IEA*1*000000001~");
  EXPECT_NE(raw.find("~\nGS*HP*ACMEHEALTH"), std::string::npos);

  // A file whose segments end at line breaks gets no terminator.
  const RemitFile lines =
      parse835(std::string("ST*835*1\nBPR*I*0*C*NON\nN1*PR*P\nSE*4*1\n"), "n.835", {"r2", std::nullopt});
  EXPECT_EQ(rawSegmentText(lines, off), "ST*835*1\nBPR*I*0*C*NON\nN1*PR*P\nSE*4*1");
}

}  // namespace
}  // namespace qv
