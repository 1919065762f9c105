// The synthetic sample files: determinism, their 837 claims and the lines that
// carry the scenarios.
#include <gtest/gtest.h>

#include <cmath>

#include "ingest/demo_data.h"
#include "ingest/parse_batch.h"
#include "ingest/remit_records.h"
#include "ingest/submission_parser.h"

namespace qv {
namespace {

const DemoFile& fileNamed(const DemoFileSet& set, std::string_view name) {
  for (const auto& f : set.files)
    if (f.name == name) return f;
  throw std::runtime_error("no file " + std::string(name));
}

// The segment that starts with `prefix`, the n-th of them.
std::string segmentStarting(const std::string& text, const std::string& prefix, int n = 0) {
  std::size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = text.find("\n" + prefix, at);
    if (at == std::string::npos) return {};
    ++at;
  }
  return text.substr(at, text.find('~', at) - at);
}

TEST(DemoData, Primitives) {
  auto random = seededRandom(835837);
  // state = 835837 * 1664525 + 1013904223 mod 2^32
  const std::uint32_t first = 835837u * 1664525u + 1013904223u;
  EXPECT_EQ(random(), first / 4294967296.0);
  EXPECT_EQ(x12Amount(12550), "125.5");
  EXPECT_EQ(x12Amount(12505), "125.05");
  EXPECT_EQ(x12Amount(12500), "125");
  EXPECT_EQ(x12Amount(-7), "-0.07");
  EXPECT_EQ(x12Amount(0), "0");
  EXPECT_EQ(compactDate("2024-03-07"), "20240307");
}

TEST(DemoData, SameDateSameFilesInOrder) {
  const auto a = buildDemoFiles("2024-06-15");
  const auto b = buildDemoFiles("2024-06-15");
  ASSERT_EQ(a.files.size(), 4u);
  const char* names[] = {"demo_837P_submitted_claims.837", "demo_northwind_era.835", "demo_medicare_era.835",
                         "demo_blueharbor_era.835"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(a.files[i].name, names[i]);
    EXPECT_EQ(a.files[i].text, b.files[i].text);
  }
  EXPECT_NE(buildDemoFiles("2024-06-16").files[1].text, a.files[1].text);
}

TEST(DemoData, ClaimsAndTheirSubmissionFile) {
  const std::string today = "2024-06-15";
  const auto claims = buildDemoClaims(today);
  ASSERT_EQ(claims.size(), 59u);
  EXPECT_EQ(claims[0].pcn, "DMO24001");
  EXPECT_EQ(claims[0].patient.last, claims[10].patient.last);  // k mod 10
  EXPECT_EQ(claims[0].patient.id, "DEMO100037");
  EXPECT_EQ(claims[0].lines[0].dos, "2024-05-06");  // 40 days ago
  EXPECT_EQ(claims[6].lines[0].dos, "2024-04-30");  // the 7th of the group: 46 days ago
  EXPECT_EQ(claims[11].lines[0].ctrl, "L121");
  EXPECT_EQ(claims[47].lines.size(), 2u);
  EXPECT_EQ(claims[32].lines[0].mods, std::vector<std::string>{"GP"});
  EXPECT_EQ(claims[32].lines[0].charge, 12000);
  for (const auto& c : claims) {
    const auto gap = c.submitted.compare(c.lines[0].dos);
    EXPECT_GT(gap, 0) << c.pcn;
    EXPECT_EQ(c.icn.size(), 12u);
    EXPECT_EQ(c.icn.substr(0, 2), c.payer);
  }

  const auto set = buildDemoFiles(today);
  const auto& text837 = fileNamed(set, "demo_837P_submitted_claims.837").text;
  const auto file = parse837(text837, "demo_837P_submitted_claims.837", {.fileId = "s1"});
  EXPECT_EQ(file.kind, "837P");
  EXPECT_TRUE(file.issues.empty());
  ASSERT_EQ(file.claims.size(), 59u);
  std::size_t interchanges = 0;
  for (std::size_t at = text837.find("ISA*"); at != std::string::npos; at = text837.find("ISA*", at + 1)) ++interchanges;
  EXPECT_GT(interchanges, 2u);  // one per half-month of submissions, from about 340 days back
  for (const auto& c : file.claims) {
    EXPECT_EQ(c.billingNpi, "1999999984");
    EXPECT_EQ(c.billingTin, "990000001");
    EXPECT_EQ(c.frequency, "1");
    EXPECT_LE(c.submittedDate, today);
    EXPECT_GE(c.submittedDate, c.serviceDate);
  }
  // Every claim's BHT date is the latest submission of its half-month group.
  for (const auto& demo : claims) {
    const auto it = std::find_if(file.claims.begin(), file.claims.end(), [&](const auto& c) { return c.pcn == demo.pcn; });
    ASSERT_NE(it, file.claims.end());
    EXPECT_GE(it->submittedDate, demo.submitted);
    EXPECT_EQ(it->submittedDate.substr(0, 7), demo.submitted.substr(0, 7));
    EXPECT_EQ(it->serviceDate, demo.lines[0].dos);
    EXPECT_EQ(it->payerId, demo.payer == "NW" ? "99001" : demo.payer == "MC" ? "99002" : "99003");
  }
}

TEST(DemoData, ScenarioLines) {
  const auto set = buildDemoFiles("2024-06-15");
  const auto& nw = fileNamed(set, "demo_northwind_era.835").text;
  const auto& mc = fileNamed(set, "demo_medicare_era.835").text;
  const auto& bh = fileNamed(set, "demo_blueharbor_era.835").text;
  // Claim 19: paid as 99213, the billed 99214 reported; claim 52: not reported.
  EXPECT_NE(nw.find("SVC*HC:99213*180*62**1*HC:99214~"), std::string::npos) << nw;
  EXPECT_NE(bh.find("SVC*HC:99214*240*108**1~"), std::string::npos);
  // The partial denial: allowed 29.84 for one unit, CO 45 30.16, CO 253 0.48, CO 151 60, PR 2 5.97.
  EXPECT_NE(mc.find("SVC*HC:97110:GP*120*23.39**2~"), std::string::npos);
  EXPECT_NE(mc.find("CAS*CO*45*30.16**253*0.48**151*60~\nCAS*PR*2*5.97~\nREF*6R*L341~\nAMT*B6*29.84~\nLQ*HE*N640~"),
            std::string::npos);
  // The reversal: status 22 with negated amounts, then status 1 with an ICN ending in 9.
  const std::string reversal = segmentStarting(mc, "CLP*DMO24036*22");
  const std::string corrected = segmentStarting(mc, "CLP*DMO24036*1*");
  ASSERT_FALSE(reversal.empty());
  ASSERT_FALSE(corrected.empty());
  EXPECT_NE(reversal.find("*-130*"), std::string::npos) << reversal;
  EXPECT_EQ(corrected[corrected.find("*MB*") + 4 + 11], '9') << corrected;
  // The PLB of the Northwind file and the envelope.
  EXPECT_NE(nw.find("PLB*1999999984*20241231*WO:NW8812345670*45.6*FB*25~"), std::string::npos);
  EXPECT_NE(nw.find("TRN*1*NWEFT000000101*1999999999~"), std::string::npos);
  EXPECT_EQ(nw.substr(0, 106), "ISA*00*          *00*          *ZZ*DEMOPAYER      *ZZ*DEMOPROVIDER   *240528*1200*^*"
                               "00501*000000101*0*T*:~");
  EXPECT_NE(nw.find("BPR*I*"), std::string::npos);
  EXPECT_NE(segmentStarting(nw, "BPR").find("*20240528"), std::string::npos);
}

// The sample set through the parse batch, as the page loads it.
TEST(DemoData, ParsesToWhatItShows) {
  const auto set = buildDemoFiles("2024-06-15");
  std::vector<ParseInputFile> files;
  for (const auto& f : set.files) files.push_back({f.name, bytesOf(f.text)});
  ParseBatch batch;
  const auto entries = batch.parseFiles(files);
  ASSERT_EQ(entries.size(), 4u);
  ASSERT_EQ(entries[0].type, ParseEntryType::Submission);
  EXPECT_EQ(entries[0].submission->kind, "837P");
  EXPECT_EQ(entries[0].submission->claims.size(), 59u);
  EXPECT_TRUE(entries[0].submission->issues.empty());

  const struct {
    const char* payer;
    std::size_t claims;
    std::vector<std::string> issues;
  } expected[] = {
      {"NORTHWIND HEALTH PLAN (DEMO)", 21, {"PLB_NO_REFERENCE"}},
      {"MEDICARE PART B DEMO CONTRACTOR", 16, {"SE01_COUNT"}},
      {"BLUEHARBOR PPO (DEMO)", 17, {}},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(entries[i + 1].type, ParseEntryType::Remit) << entries[i + 1].message;
    const RemitFile& file = *entries[i + 1].remit;
    EXPECT_TRUE(file.issues.empty()) << file.name;
    ASSERT_EQ(file.payments.size(), 1u);
    const Payment& p = file.payments[0];
    EXPECT_EQ(p.payer.name, expected[i].payer);
    EXPECT_EQ(p.claims.size(), expected[i].claims);
    EXPECT_TRUE(p.totals.balanced) << file.name;
    std::vector<std::string> codes;
    for (const auto& issue : p.issues) codes.push_back(issue.code);
    EXPECT_EQ(codes, expected[i].issues) << file.name;
    for (const auto& c : p.claims) EXPECT_TRUE(c.balanced) << c.pcn();
  }
  EXPECT_EQ(entries[1].remit->payments[0].issues[0].message, "PLB FB adjustment of 25.00 has no FCN/claim reference.");
  EXPECT_EQ(entries[1].remit->payments[0].totals.sumPlb, 7060);

  const auto claimOf = [&](std::size_t file, std::string_view pcn, std::string_view status = "") -> const RemitClaim& {
    for (const auto& c : entries[file].remit->payments[0].claims)
      if (c.pcn() == pcn && (status.empty() || c.status() == status)) return c;
    throw std::runtime_error("no claim " + std::string(pcn));
  };
  // Claim 19: paid as 99213 with the billed 99214 reported; claim 52: not reported.
  const ServiceLine& downcoded = claimOf(1, "DMO24019").serviceLines[0];
  EXPECT_EQ(downcoded.procedure(), "99213");
  EXPECT_EQ(downcoded.originalProcedure(), "99214");
  EXPECT_EQ(claimOf(3, "DMO24052").serviceLines[0].procedure(), "99214");
  EXPECT_EQ(claimOf(3, "DMO24052").serviceLines[0].originalProcedure(), "");
  // The partial denial pays 23.39: allowed 29.84, CO 45 30.16, CO 253 0.48, CO 151 60.00, PR 2 5.97.
  const ServiceLine& partial = claimOf(2, "DMO24034").serviceLines[0];
  EXPECT_EQ(partial.charge, 12000);
  EXPECT_EQ(partial.paid, 2339);
  EXPECT_EQ(partial.allowed, 2984);
  std::vector<std::string> adjustments;
  for (const auto& a : partial.adjustments)
    adjustments.push_back(std::string(a.group()) + " " + std::string(a.carc()) + " " + std::to_string(a.amount));
  EXPECT_EQ(adjustments, (std::vector<std::string>{"CO 45 3016", "CO 253 48", "CO 151 6000", "PR 2 597"}));
  // The reversal and its correction.
  const RemitClaim& reversal = claimOf(2, "DMO24036", "22");
  const RemitClaim& corrected = claimOf(2, "DMO24036", "1");
  EXPECT_LT(reversal.charge, 0);
  EXPECT_EQ(reversal.paid, -corrected.paid);
  EXPECT_EQ(corrected.payerClaimControl().back(), '9');
  EXPECT_EQ(claimOf(3, "DMO24050").status(), "19");
}

}  // namespace
}  // namespace qv
