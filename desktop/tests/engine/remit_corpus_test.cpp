// The real-world sample files: every 835 parses to the payments, claims and
// balances it holds; every file of another kind is refused with the right message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/json/remit_json.h"
#include "ingest/remit_parser.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The corpus directory: QV_CORPUS_DIR in the environment, else the build's.
fs::path corpusDir() {
  // A non-empty environment value wins. Otherwise the path compiled in as QV_CORPUS_DIR is used.
  if (const char* env = std::getenv("QV_CORPUS_DIR"); env && *env) return env;
  return QV_CORPUS_DIR;
}

// Reads the whole file as bytes in binary mode, so CRLF line ends and byte order marks reach the
// parser unchanged.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Skips the calling test when the corpus has no 835 directory, reporting the path it checked.
#define REQUIRE_CORPUS()                                                                   \
  if (!fs::is_directory(corpusDir() / "835"))                                               \
  GTEST_SKIP() << "sample corpus not found at " << corpusDir() << " (set QV_CORPUS_DIR)"

// Per-file tallies compared against the expectation table. fileIssues keeps file-level codes in
// order, and issues counts payment-level codes across all payments.
struct Counts {
  std::size_t payments = 0, claims = 0, lines = 0, unbalancedPayments = 0, unbalancedClaims = 0;
  Cents paid = 0;
  std::vector<std::string> fileIssues;
  std::map<std::string, int> issues;
};

// A false balanced flag adds one to the matching unbalanced count. paid sums every payment's
// amount in cents.
Counts countOf(const RemitFile& file) {
  Counts c;
  c.payments = file.payments.size();
  for (const auto& i : file.issues) c.fileIssues.push_back(i.code);
  for (const Payment& p : file.payments) {
    c.paid += p.amount;
    c.unbalancedPayments += !p.totals.balanced;
    for (const auto& i : p.issues) ++c.issues[i.code];
    for (const RemitClaim& claim : p.claims) {
      ++c.claims;
      c.unbalancedClaims += !claim.balanced;
      c.lines += claim.serviceLines.size();
    }
  }
  return c;
}

// One row per file in the 835 directory. The lookup below fails for a file without a row, and the
// final count fails when a row has no file.
TEST(RemitCorpus, EveryRemittanceParsesToWhatItHolds) {
  REQUIRE_CORPUS();
  using Issues = std::map<std::string, int>;
  const struct {
    const char* file;
    std::size_t payments, claims, lines, unbalancedPayments, unbalancedClaims;
    Cents paid;
    std::vector<std::string> fileIssues;
    Issues issues;
  } cases[] = {
      {"bcbsnc-bare-st-svc06.txt", 1, 1, 3, 0, 0, 192286, {"NO_ISA"}, {{"SE01_COUNT", 1}}},
      // The sample's claim pays nothing while its line and BPR pay 34.00.
      {"edifabric-moa-chk.txt", 1, 1, 1, 1, 1, 3400, {}, {{"CLAIM_UNBALANCED", 1}, {"PAYMENT_UNBALANCED", 1}}},
      {"emedny-profee-156-interchanges.edi", 156, 468, 1560, 0, 0, 713700, {}, {}},
      {"emedny-profee-lf.edi", 1, 3, 10, 0, 0, 4575, {}, {}},
      {"emedny-profee-newline-terminator.edi", 1, 3, 10, 0, 0, 4575, {}, {}},
      {"emedny-profee-oneline.edi", 1, 3, 10, 0, 0, 4575, {}, {}},
      {"exhaustive-masked-bare-st.txt", 1, 1, 1, 0, 0, 0, {"NO_ISA"}, {{"COMPONENT_SEP_MISMATCH", 1}}},
      {"hippo-4010-wrapped-segments-mia.edi", 2, 2, 12, 2, 1, 30000000, {},
       {{"COMPONENT_SEP_MISMATCH", 1}, {"SE01_COUNT", 2}, {"CLAIM_UNBALANCED", 1}, {"PAYMENT_UNBALANCED", 2}}},
      {"neg-nonascii-element-separator.txt", 1, 2, 0, 0, 2, 0, {},
       {{"BAD_AMOUNT", 3}, {"BPR16_MISSING", 1}, {"CLAIM_UNBALANCED", 2}}},
      {"nevada-medicaid-3st-unpadded-isa-oneline.txt", 3, 3, 0, 0, 0, 181227, {}, {}},
      // De-identified: the masked amounts (999.99, 99.99) no longer add up.
      {"nth-deident-3isa-bom-indented-crlf.txt", 3, 56, 91, 3, 51, 1148211, {},
       {{"CLAIM_UNBALANCED", 51}, {"LINE_UNBALANCED", 50}, {"PAYMENT_UNBALANCED", 3}}},
      {"oop-4010-content-gs08-5010-reversals.txt", 1, 10, 9, 1, 0, 575, {}, {{"PAYMENT_UNBALANCED", 1}}},
      {"tiger-dental-pipe-composite-crlf.txt", 1, 3, 9, 0, 0, 179000, {}, {}},
      {"uhc-legacy-oneline-gt-composite.txt", 1, 2, 5, 0, 0, 34999, {}, {}},
  };
  std::size_t seen = 0;
  // Directory order is not fixed, so each file finds its row by name rather than by position.
  for (const auto& entry : fs::directory_iterator(corpusDir() / "835")) {
    ++seen;
    const std::string name = entry.path().filename().string();
    const auto* c = std::find_if(std::begin(cases), std::end(cases), [&](const auto& x) { return name == x.file; });
    ASSERT_NE(c, std::end(cases)) << "no expectation for " << name;
    const RemitFile file = parse835(readFile(entry.path()), name, {"r1", std::nullopt});
    const Counts got = countOf(file);
    EXPECT_EQ(got.payments, c->payments) << name;
    EXPECT_EQ(got.claims, c->claims) << name;
    EXPECT_EQ(got.lines, c->lines) << name;
    EXPECT_EQ(got.unbalancedPayments, c->unbalancedPayments) << name;
    EXPECT_EQ(got.unbalancedClaims, c->unbalancedClaims) << name;
    EXPECT_EQ(got.paid, c->paid) << name;
    EXPECT_EQ(got.fileIssues, c->fileIssues) << name;
    EXPECT_EQ(got.issues, c->issues) << name;
  }
  // Counts every file seen against the table size, so adding or removing a sample file without
  // updating the table fails.
  EXPECT_EQ(seen, std::size(cases));
}

TEST(RemitCorpus, ReadsTheDetailsOfSamples) {
  REQUIRE_CORPUS();
  // Spot checks of single fields from four samples: dates, parties, a recoded procedure, reversals
  // and PLB totals.
  const RemitFile uhc = parse835(readFile(corpusDir() / "835/uhc-legacy-oneline-gt-composite.txt"), "uhc", {"r1", {}});
  const Payment& p = uhc.payments[0];
  EXPECT_EQ(p.paymentDate.text(), "2021-02-04");
  EXPECT_EQ(p.payer.id, "87726");
  EXPECT_EQ(p.payer.contact, "UNITEDHEALTHCARE SERVICES INC AND ITS AFFILIATES 8778423210");
  EXPECT_EQ(p.payee.tin, "333333333");
  const RemitClaim& claim = p.claims[1];
  EXPECT_EQ(claim.pcn(), "001-18604-358");
  EXPECT_EQ(claim.coverageAmount, 37620);
  const ServiceLine& line = claim.serviceLines[2];
  EXPECT_EQ(line.procedure(), "B4154");  // component separator ">"
  EXPECT_EQ(line.units(), "178");
  EXPECT_EQ(line.allowed, 14418);
  ASSERT_EQ(line.adjustments.size(), 3u);  // two triplets in one CAS
  EXPECT_EQ(line.adjustments[1].carc(), "1");
  EXPECT_EQ(line.adjustments[1].amount, 11000);
  // Both adjustments come from one CAS segment, so they carry the same segment index.
  EXPECT_EQ(line.adjustments[1].segmentIndex(), line.adjustments[0].segmentIndex());

  const RemitFile bcbs = parse835(readFile(corpusDir() / "835/bcbsnc-bare-st-svc06.txt"), "bcbs", {"r2", {}});
  const ServiceLine& recoded = bcbs.payments[0].claims[0].serviceLines[0];
  EXPECT_EQ(recoded.procedure(), "59430");
  // The line keeps both the paid procedure and the original one it was recoded from.
  EXPECT_EQ(recoded.originalProcedure(), "59410");
  EXPECT_EQ(bcbs.payments[0].claims[0].patient().id, "YPB123456789001");

  const RemitFile reversals =
      parse835(readFile(corpusDir() / "835/oop-4010-content-gs08-5010-reversals.txt"), "oop", {"r3", {}});
  const Payment& r = reversals.payments[0];
  EXPECT_EQ(r.version, "5010");  // GS08 over ST03
  EXPECT_EQ(r.claims[7].status(), "22");
  // A status 22 claim carries a negative paid amount and still balances.
  EXPECT_EQ(r.claims[7].paid, -4258);
  EXPECT_TRUE(r.claims[7].balanced);
  EXPECT_EQ(r.claims[1].serviceLines[0].adjustments[0].group(), "CR");
  EXPECT_EQ(r.claims[9].pcn(), "090909");  // the last claim has only two elements
  EXPECT_EQ(r.claims[9].charge, 0);
  EXPECT_EQ(r.plbs[0].adjustments[0].reason, "CV");
  EXPECT_EQ(r.totals.expectedPayment, 702);

  const RemitFile nevada =
      parse835(readFile(corpusDir() / "835/nevada-medicaid-3st-unpadded-isa-oneline.txt"), "nv", {"r4", {}});
  EXPECT_TRUE(nevada.segments().hasIsa);
  EXPECT_EQ(nevada.payments[2].plbs[0].adjustments.size(), 6u);
  EXPECT_EQ(nevada.payments[2].totals.sumPlb, -181227);
  EXPECT_EQ(nevada.payments[0].claims[0].correctedPatient()->first, "PARKER");
}

// The same content with LF line ends, on one line, and with newline as terminator must serialize
// to identical JSON. The first file's output is the reference for the other two.
TEST(RemitCorpus, LayoutVariantsOfOneFileParseAlike) {
  REQUIRE_CORPUS();
  std::string first;
  for (const char* name : {"emedny-profee-lf.edi", "emedny-profee-oneline.edi", "emedny-profee-newline-terminator.edi"}) {
    const RemitFile file = parse835(readFile(corpusDir() / "835" / name), "same", {"r1", std::nullopt});
    JsonWriter w;
    for (const Payment& p : file.payments) writeJson(w, p);
    if (first.empty()) first = w.str();
    else EXPECT_EQ(w.str(), first) << name;
  }
}

// Every file under the five non-835 directories must throw X12FatalError with the expected
// message, and a normal return fails the test. The count of 26 fails if files are added or
// removed.
TEST(RemitCorpus, OtherKindsAreRefused) {
  REQUIRE_CORPUS();
  std::size_t seen = 0;
  for (const char* kind : {"837P", "837I", "837D", "277CA", "999"}) {
    for (const auto& entry : fs::directory_iterator(corpusDir() / kind)) {
      ++seen;
      const std::string name = entry.path().filename().string();
      // The UTF-16 file is not X12 text until the batch decodes it.
      const char* expected = name == "neg-utf16le-truncated.txt" ? kNotX12Message : kNo835Message;
      try {
        parse835(readFile(entry.path()), name, {"r1", std::nullopt});
        ADD_FAILURE() << name << " parsed as an 835";
      } catch (const X12FatalError& e) {
        EXPECT_STREQ(e.what(), expected) << name;
      }
    }
  }
  // Files seen across all five directories together.
  EXPECT_EQ(seen, 26u);
}

}  // namespace
}  // namespace qv
