// The real-world sample files through the analysis: every remittance of the
// corpus, with every claim file, gives a consistent analysis.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "analysis/analyze.h"
#include "engine/json/analysis_json.h"
#include "fixture_text.h"
#include "ingest/remit_parser.h"
#include "ingest/submission_parser.h"
#include "ingest/x12_tokenizer.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::corpusDir;

std::string readFile(const fs::path& path) { return test::readFileBytes(path); }

std::vector<fs::path> filesOf(const char* kind) {
  std::vector<fs::path> out;
  if (!corpusDir().empty() && fs::is_directory(corpusDir() / kind))
    for (const auto& entry : fs::directory_iterator(corpusDir() / kind))
      if (entry.is_regular_file()) out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

// What must hold for any analysis, whatever its input.
void expectConsistent(const Analysis& a, const std::vector<const RemitFile*>& remits) {
  std::size_t expectedLines = 0, claims = 0;
  for (const RemitFile* f : remits)
    for (const Payment& p : f->payments)
      for (const RemitClaim& c : p.claims) {
        ++claims;
        expectedLines += std::max<std::size_t>(1, c.serviceLines.size());
      }
  EXPECT_EQ(a.lines.size(), expectedLines);
  EXPECT_EQ(a.summary.claims, static_cast<std::int64_t>(claims));
  EXPECT_EQ(std::accumulate(a.summary.byClass.begin(), a.summary.byClass.end(), std::int64_t{0}),
            static_cast<std::int64_t>(a.lines.size()));
  Cents recoverable = 0, payerRecoverable = 0, paid = 0;
  for (const auto& item : a.items) {
    EXPECT_GE(item.recoverable, 0) << item.id;
    recoverable += item.recoverable;
  }
  for (const auto& row : a.payers) {
    payerRecoverable += row.recoverable;
    paid += row.paid;
  }
  EXPECT_EQ(a.summary.recoverable, recoverable);
  EXPECT_EQ(payerRecoverable, recoverable);
  EXPECT_EQ(a.summary.paid, paid);
  for (std::size_t i = 1; i < a.items.size(); ++i) EXPECT_GE(a.items[i - 1].score, a.items[i].score);
  EXPECT_LE(a.systemicPatterns.size(), 8u);
  JsonWriter w;
  writeJson(w, a);
  EXPECT_FALSE(w.str().empty());
}

TEST(AnalysisCorpus, EveryRemittanceWithEveryClaimFile) {
  if (corpusDir().empty()) GTEST_SKIP() << "sample corpus not found (set QV_CORPUS_DIR)";
  std::vector<RemitFile> remits;
  for (const auto& path : filesOf("835")) {
    try {
      remits.push_back(parse835(readFile(path), path.filename().string(), {"r" + std::to_string(remits.size() + 1), std::nullopt}));
    } catch (const X12FatalError&) {
      EXPECT_TRUE(path.filename().string().starts_with("neg-")) << path;
    }
  }
  std::vector<SubmissionFile> submissions;
  for (const char* kind : {"837P", "837I", "837D"})
    for (const auto& path : filesOf(kind)) {
      try {
        submissions.push_back(parse837(readFile(path), path.filename().string(), {"s" + std::to_string(submissions.size() + 1)}));
      } catch (const X12FatalError&) {
        EXPECT_TRUE(path.filename().string().starts_with("neg-")) << path;
      }
    }
  ASSERT_GE(remits.size(), 10u);
  ASSERT_GE(submissions.size(), 5u);

  std::vector<const RemitFile*> all;
  for (const auto& f : remits) {
    all.push_back(&f);
    AnalysisOptions options;
    options.today = "2026-03-01";
    SCOPED_TRACE(f.name);
    expectConsistent(analyze({&f}, {}, options), {&f});
  }
  std::vector<const SubmissionFile*> subs;
  for (const auto& f : submissions) subs.push_back(&f);
  AnalysisOptions options;
  options.today = "2026-03-01";
  options.minSamples = 2;
  options.mpfs = MpfsSettings{};
  options.mpfs->enabled = true;
  const Analysis a = analyze(all, subs, options);
  expectConsistent(a, all);
  EXPECT_FALSE(a.items.empty());
}

}  // namespace
}  // namespace qv
