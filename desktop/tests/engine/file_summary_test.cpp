// What the page holds of a kept file (its counts, totals, first issues and
// payees), and the parse batch's progress reports.
#include <gtest/gtest.h>

#include "engine/json/file_summary_json.h"
#include "fixture_text.h"
#include "ingest/demo_data.h"
#include "ingest/parse_batch.h"
#include "ingest/remit_records.h"

namespace qv {
namespace {

std::vector<ParseEntry> parseDemo(const ParseProgress& progress = {}) {
  static const auto set = buildDemoFiles("2024-06-15");
  std::vector<ParseInputFile> files;
  for (const auto& f : set.files) files.push_back({f.name, bytesOf(f.text)});
  return ParseBatch().parseFiles(files, progress);
}

TEST(FileSummary, CountsAndTotalsOfEachKind) {
  const auto entries = parseDemo();
  ASSERT_EQ(entries.size(), 4u);
  const auto submission = summarize(*entries[0].submission, 7, 1234);
  EXPECT_EQ(submission.handle, 7u);
  EXPECT_EQ(submission.id, "s1");
  EXPECT_EQ(submission.kind, "837P");
  EXPECT_EQ(submission.size, 1234);
  EXPECT_EQ(submission.claims, static_cast<std::int64_t>(entries[0].submission->claims.size()));
  Cents charges = 0;
  std::int64_t lines = 0;
  for (const auto& claim : entries[0].submission->claims) {
    charges += claim.charge;
    lines += static_cast<std::int64_t>(claim.lines.size());
  }
  EXPECT_EQ(submission.amount, charges);
  EXPECT_EQ(submission.lines, lines);
  EXPECT_TRUE(submission.payees.empty());

  const RemitFile& file = *entries[1].remit;
  const auto remit = summarize(file, 8);
  EXPECT_EQ(remit.kind, "835");
  EXPECT_EQ(remit.size, file.size);
  EXPECT_EQ(remit.payments, static_cast<std::int64_t>(file.payments.size()));
  Cents paid = 0;
  std::int64_t claims = 0;
  for (const auto& payment : file.payments) {
    paid += payment.amount;
    claims += static_cast<std::int64_t>(payment.claims.size());
  }
  EXPECT_EQ(remit.amount, paid);
  EXPECT_EQ(remit.claims, claims);
  ASSERT_EQ(remit.payees.size(), 1u);
  const auto& payee = file.payments[0].payee;
  EXPECT_EQ(remit.payees[0].key, payee.tin.empty() ? payee.npi : payee.tin);
  EXPECT_EQ(remit.payees[0].name, payee.name);

  JsonWriter w;
  writeJson(w, remit);
  EXPECT_EQ(w.str().rfind("{\"handle\":8,\"id\":\"r2\",\"name\":", 0), 0u) << w.str();
}

TEST(FileSummary, PayeesKeyedByTaxIdElseNpiOnceEachAndIssuesCapped) {
  std::string text = test::x12({"ISA*00*          *00*          *ZZ*P*ZZ*R*240101*1200*^*00501*1*0*P*:",
                                "GS*HP*P*R*20240101*1200*1*X*005010X221A1"});
  const char* payees[] = {"N1*PE*ALPHA*XX*1111111111~REF*TJ*  12-3456789 ", "N1*PE*BETA*XX*2222222222",
                          "N1*PE*ALPHA AGAIN*FI*12-3456789", "N1*PE**XX*  "};
  for (int t = 0; t < 4; ++t) {
    const std::string n = std::to_string(t + 1);
    text += test::x12({"ST*835*" + n, "BPR*I*10*C*ACH************20240301", "TRN*1*T" + n + "*1",
                       "N1*PR*PAYER", payees[t]});
    for (int c = 0; c < 6; ++c) text += test::x12({"CLP*P" + n + std::to_string(c) + "*1*100*50**12*X"});
    text += test::x12({"SE*9*" + n});
  }
  text += test::x12({"GE*4*1", "IEA*1*1"});
  const auto entries = ParseBatch().parseFiles({{"a.835", bytesOf(text)}});
  ASSERT_EQ(entries[0].type, ParseEntryType::Remit) << entries[0].message;
  const auto s = summarize(*entries[0].remit, 1);
  EXPECT_EQ(s.payments, 4);
  EXPECT_EQ(s.claims, 24);
  EXPECT_EQ(s.amount, 4000);
  ASSERT_EQ(s.payees.size(), 2u);
  EXPECT_EQ(s.payees[0].key, "12-3456789");
  EXPECT_EQ(s.payees[0].name, "ALPHA");
  EXPECT_EQ(s.payees[1].key, "2222222222");
  EXPECT_EQ(s.payees[1].name, "BETA");
  EXPECT_GT(s.issueCount, static_cast<std::int64_t>(kSummaryIssues));
  EXPECT_EQ(s.issues.size(), kSummaryIssues);
}

TEST(ParseFiles, ReportsEachParsedFileOfTheTotal) {
  std::vector<std::pair<std::size_t, std::size_t>> reports;
  parseDemo([&](std::size_t done, std::size_t total) { reports.emplace_back(done, total); });
  EXPECT_EQ(reports, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
}

}  // namespace
}  // namespace qv
