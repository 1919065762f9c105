// Workspace isolation by tax ID: what each workspace keeps, the counts, and that
// a narrowed file shows nothing of the other client.
#include <gtest/gtest.h>

#include "analysis/phi_redactor.h"
#include "analysis/tin_isolation.h"
#include "fixture_text.h"
#include "ingest/remit_parser.h"

namespace qv {
namespace {

using RemitList = std::vector<const RemitFile*>;
using SubList = std::vector<const SubmissionFile*>;

std::shared_ptr<const RemitFile> twoClients() {
  const std::string text = test::readFileBytes(std::filesystem::path(QV_FIXTURES_DIR) / "two_clients.835");
  return std::make_shared<const RemitFile>(parse835(text, "two_clients.835", {"r1", std::nullopt}));
}

// One payment per payee segment.
std::shared_ptr<const RemitFile> payees(const std::vector<std::string>& payeeSegments, const std::string& fileId) {
  std::string text;
  int n = 0;
  for (const auto& payee : payeeSegments) {
    const std::string control = std::to_string(++n);
    text += test::x12({"ST*835*" + control, "BPR*I*0*C*NON************20260105", "N1*PR*PAYER", payee,
                       "SE*5*" + control});
  }
  return std::make_shared<const RemitFile>(parse835(text, fileId + ".835", {fileId, std::nullopt}));
}

std::shared_ptr<const SubmissionFile> claims(std::vector<std::pair<std::string, std::string>> tinAndNpi,
                                             const std::string& fileId) {
  auto file = std::make_shared<SubmissionFile>();
  file->id = fileId;
  for (auto& [tin, npi] : tinAndNpi) {
    SubmittedClaim c;
    c.id = fileId + ":c" + std::to_string(file->claims.size());
    c.billingTin = tin;
    c.billingNpi = npi;
    file->claims.push_back(c);
  }
  return file;
}

std::vector<std::string> paymentIds(const RemitList& files) {
  std::vector<std::string> ids;
  for (const auto& f : files)
    for (const auto& p : f->payments) ids.push_back(p.id);
  return ids;
}

TEST(TinKeys, NormaliseAndFallBackToTheNpi) {
  EXPECT_EQ(normalizeTin(" 12-3456789 "), "123456789");
  EXPECT_EQ(normalizeTin("ab-1"), "AB1");
  EXPECT_EQ(normalizeTin(""), "");
  const auto file = payees({"N1*PE*A*FI*12-3456789", "N1*PE*B*XX*1999999984", "N1*PE*C"}, "r1");
  EXPECT_EQ(paymentTinKey(file->payments[0]), "123456789");
  EXPECT_EQ(paymentTinKey(file->payments[1]), "1999999984");
  EXPECT_EQ(paymentTinKey(file->payments[2]), "");
  const auto subs = claims({{"12-3456789", "1999999984"}, {"", "1999999984"}, {"", ""}}, "s1");
  EXPECT_EQ(claimTinKey(subs->claims[0]), "123456789");
  EXPECT_EQ(claimTinKey(subs->claims[1]), "1999999984");
  EXPECT_EQ(claimTinKey(subs->claims[2]), "");
}

TEST(FilterByTin, KeepsTheWorkspacesPaymentsAndClaims) {
  const auto r1 = payees({"N1*PE*A*FI*123456789", "N1*PE*B*XX*1999999984", "N1*PE*C"}, "r1");
  const auto r2 = payees({"N1*PE*OTHER*FI*999999999"}, "r2");
  const auto s1 = claims({{"123456789", ""}, {"", "1999999984"}, {"", ""}}, "s1");
  const auto csv1 = claims({{"", ""}}, "csv1");
  const RemitList remits = {r1.get(), r2.get()};
  const SubList subs = {s1.get(), csv1.get()};
  const struct {
    const char* tin;
    bool includeUnknown;
    std::vector<std::string> payments;
    std::size_t remitFiles, excludedPayments, excludedClaims, subFiles;
  } cases[] = {
      {"12-3456789", false, {"r1:t0"}, 1, 3, 3, 1},
      {"12-3456789", true, {"r1:t0", "r1:t2"}, 1, 2, 1, 2},  // the CSV claim arrives only now
      {"1999999984", false, {"r1:t1"}, 1, 3, 3, 1},          // a workspace whose tax ID is an NPI
      {" ", false, {"r1:t0", "r1:t1", "r1:t2", "r2:t0"}, 2, 0, 0, 2},
  };
  for (const auto& c : cases) {
    const auto result = filterByTin(remits, subs, c.tin, {.includeUnknownTin = c.includeUnknown});
    EXPECT_EQ(paymentIds(result.remits), c.payments) << c.tin;
    EXPECT_EQ(result.remits.size(), c.remitFiles) << c.tin;
    EXPECT_EQ(result.excludedRemitPayments, c.excludedPayments) << c.tin;
    EXPECT_EQ(result.excludedSubmissions, c.excludedClaims) << c.tin;
    EXPECT_EQ(result.subs.size(), c.subFiles) << c.tin;
    EXPECT_EQ(result.unknownTinPayments, 1u) << c.tin;
    EXPECT_EQ(result.unknownTinSubmissions, 2u) << c.tin;
  }
  // Nothing of the inputs changes; a file that keeps everything is the input itself.
  const auto all = filterByTin(remits, subs, "");
  EXPECT_EQ(all.remits[0], remits[0]);
  EXPECT_EQ(all.subs[1], subs[1]);
  EXPECT_EQ(remits[0]->payments.size(), 3u);
  const auto mine = filterByTin(remits, subs, "999999999");
  ASSERT_EQ(mine.remits.size(), 1u);
  EXPECT_EQ(mine.remits[0], remits[1]);
  EXPECT_TRUE(mine.subs.empty());
}

TEST(FilterByTin, ANarrowedFileShowsOnlyItsEnvelopeAndKeptPayments) {
  const auto source = twoClients();
  const auto result = filterByTin({source.get()}, {}, "12-3456789");
  ASSERT_EQ(result.remits.size(), 1u);
  const RemitFile& alpha = *result.remits[0];
  ASSERT_EQ(alpha.payments.size(), 1u);
  EXPECT_EQ(alpha.payments[0].id, "r1:t0");
  EXPECT_EQ(alpha.payments[0].claims[0].pcn(), "ALPHA-PCN-1");

  // Segment positions stay those of the source file; the other client's run is gone.
  std::vector<std::uint32_t> indexes;
  PhiRedactor off;
  for (const auto& view : segmentViews(alpha, off)) indexes.push_back(view.index);
  EXPECT_EQ(indexes, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 23, 24}));
  EXPECT_EQ(segmentViews(alpha, off, 10, 14).size(), 2u);

  for (bool masking : {false, true}) {
    PhiRedactor red(masking);
    red.seed(result.remits, {});
    const std::string raw = rawSegmentText(alpha, red);
    for (const char* other :
         {"BETA", "1999999984", "TRACEB1", "99999", "333000025", "444000025", "88888", "ST*835*0002"})
      EXPECT_EQ(raw.find(other), std::string::npos) << other << (masking ? " masked" : "");
    EXPECT_NE(raw.find("IEA*1*000000001~"), std::string::npos);
    EXPECT_EQ(raw.find("ALPHA-PCN-1") != std::string::npos, !masking);
  }
  // The source file still shows both clients.
  PhiRedactor off2;
  EXPECT_NE(rawSegmentText(*source, off2).find("BETA MEDICAL"), std::string::npos);
}

}  // namespace
}  // namespace qv
