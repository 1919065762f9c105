// The claims browser's queries: rows with their outcome classes, the outcome
// and search filters, paging, and one claim's detail with its raw segments.
#include <gtest/gtest.h>

#include "analysis_fixtures.h"
#include "codes/carc.h"
#include "codes/rarc.h"
#include "engine/abi/store.h"
#include "views_data/claims_browser.h"

namespace qv {
namespace {

using test::cas;
using test::clp;
using test::svc;

ClaimFilter byOutcome(std::optional<LineClass> outcome, std::string search = {}) {
  ClaimFilter f;
  f.outcome = outcome;
  f.search = std::move(search);
  return f;
}

// Four claims of one ACME payment: paid, denied-and-paid lines, a claim without
// lines, and a reversal; and one claim of another payer.
test::Ran browsed() {
  test::Clp mixed = clp("MIX1", "1", 30000, 10000,
                        {svc("97110", 10000, 0, {cas("CO", "50", 10000)}), svc("99213", 20000, 10000, {cas("CO", "45", 10000)})});
  mixed.patient = {"DOE", "JANE"};
  mixed.serviceLines[0].remarks = {"N290", "N9999"};
  mixed.serviceLines[0].serviceDate = "2026-01-05";
  mixed.serviceLines[1].originalProcedure = "99214";
  mixed.statementFrom = "2026-01-04";
  mixed.renderingNpi = "1234567890";
  mixed.payerClaimControl = "ICN77";
  mixed.adjustments = {cas("OA", "ZZ9", 0)};
  mixed.remarks = {"MA130"};
  test::Clp paid = clp("PAID1", "1", 10000, 10000, {svc("99213", 10000, 10000)});
  paid.patient = {"ROE", "RICHARD"};
  test::Clp bare = clp("BARE1", "4", 5000, 0);
  bare.adjustments = {cas("CO", "197", 5000)};
  test::Clp reversal = clp("REV1", "22", -10000, -10000, {svc("99213", -10000, -10000)});
  test::Pay acme = test::payment("ACME HEALTH", "2026-02-01", {mixed, paid, bare, reversal});
  test::Pay zeta = test::payment("ZETA CARE", "2026-02-02", {clp("ZETA1", "19", 4000, 3000, {svc("80053", 4000, 3000)})});
  return test::run({test::remitFile("r1", {acme}), test::remitFile("r2", {zeta})});
}

std::vector<const RemitFile*> files(const test::Ran& ran) {
  std::vector<const RemitFile*> out;
  for (const auto& f : ran.remits) out.push_back(&f);
  return out;
}

std::vector<std::string> pcns(const ClaimsPage& page) {
  std::vector<std::string> out;
  for (const auto& row : page.rows) out.push_back(row.pcn);
  return out;
}

TEST(ClaimsBrowser, RowsCarryTheDistinctClassesOfTheirLinesInOrder) {
  const auto ran = browsed();
  ClaimIndex index;
  index.sync(1, ran);
  PhiRedactor plain;
  const ClaimsPage all = index.page({}, 0, 200, plain, 1);
  EXPECT_EQ(all.total, 5u);
  EXPECT_EQ(pcns(all), (std::vector<std::string>{"MIX1", "PAID1", "BARE1", "REV1", "ZETA1"}));
  EXPECT_EQ(all.rows[0].patient, "DOE, JANE");
  EXPECT_EQ(all.rows[0].classes, (std::vector<LineClass>{LineClass::Denial, LineClass::Downcode}));
  EXPECT_EQ(all.rows[2].classes, std::vector<LineClass>{LineClass::Denial});  // its pseudo-line
  EXPECT_EQ(all.rows[3].classes, std::vector<LineClass>{LineClass::Reversal});
  EXPECT_EQ(all.rows[4].classes, std::vector<LineClass>{LineClass::Cob});

  // A claim with several outcomes stays under each of them.
  EXPECT_EQ(pcns(index.page(byOutcome(LineClass::Denial), 0, 200, plain, 1)),
            (std::vector<std::string>{"MIX1", "BARE1"}));
  EXPECT_EQ(pcns(index.page(byOutcome(LineClass::Downcode), 0, 200, plain, 1)), std::vector<std::string>{"MIX1"});
  EXPECT_EQ(index.page(byOutcome(LineClass::Underpayment), 0, 200, plain, 1).total, 0u);
}

TEST(ClaimsBrowser, FindsClaimsUnderTheLastOutcomeToo) {
  test::Clp estimate = clp("EST1", "25", 40000, 0, {svc("D2740", 40000, 0, {cas("CO", "45", 10000), cas("OA", "101", 30000)})});
  const auto ran = test::run({test::remitFile("r1", {test::payment("SMILE DENTAL", "2026-03-20", {estimate})})});
  ClaimIndex index;
  index.sync(1, ran);
  PhiRedactor plain;
  const ClaimsPage found = index.page(byOutcome(LineClass::Predetermination), 0, 200, plain, 1);
  EXPECT_EQ(pcns(found), std::vector<std::string>{"EST1"});
  EXPECT_EQ(found.rows[0].classes, std::vector<LineClass>{LineClass::Predetermination});
}

TEST(ClaimsBrowser, SearchesPcnPatientPayerAndProceduresThroughTheRedactor) {
  const auto ran = browsed();
  ClaimIndex index;
  index.sync(1, ran);
  PhiRedactor plain;
  EXPECT_EQ(pcns(index.page(byOutcome({}, "jane"), 0, 200, plain, 1)), std::vector<std::string>{"MIX1"});
  EXPECT_EQ(pcns(index.page(byOutcome({}, "zeta care 80053"), 0, 200, plain, 1)), std::vector<std::string>{"ZETA1"});
  EXPECT_EQ(pcns(index.page(byOutcome({}, "97110 99213"), 0, 200, plain, 1)), std::vector<std::string>{"MIX1"});
  EXPECT_EQ(index.page(byOutcome({}, "nothing like it"), 0, 200, plain, 1).total, 0u);

  PhiRedactor masked(true);
  const ClaimsPage found = index.page(byOutcome({}, "pcn-2"), 0, 200, masked, 2);
  ASSERT_EQ(found.total, 1u);
  EXPECT_EQ(found.rows[0].pcn, "PCN-2");
  EXPECT_EQ(found.rows[0].claim->pcn, "PAID1");
  EXPECT_EQ(found.rows[0].patient, masked.displayName("ROE", "RICHARD"));
  EXPECT_EQ(index.page(byOutcome({}, "paid1"), 0, 200, masked, 2).total, 0u);
  EXPECT_EQ(index.page(byOutcome({}, "jane"), 0, 200, masked, 2).total, 0u);
}

TEST(ClaimsBrowser, PagesThroughAThousandClaims) {
  std::vector<test::Clp> claims;
  for (int n = 0; n < 1000; ++n) claims.push_back(clp(("C" + std::to_string(n)).c_str(), "1", 100, 100, {svc("99213", 100, 100)}));
  const auto ran = test::run({test::remitFile("r1", {test::payment("ACME", "2026-02-01", claims)})});
  ClaimIndex index;
  index.sync(9, ran);
  PhiRedactor plain;
  const ClaimsPage first = index.page({}, 0, 200, plain, 1);
  EXPECT_EQ(first.total, 1000u);
  ASSERT_EQ(first.rows.size(), 200u);
  const ClaimsPage next = index.page({}, 200, 500, plain, 1);
  ASSERT_EQ(next.rows.size(), 500u);
  EXPECT_EQ(next.rows.front().pcn, "C200");
  EXPECT_EQ(index.page({}, 700, 500, plain, 1).rows.size(), 300u);
  EXPECT_EQ(index.page({}, 1000, 500, plain, 1).rows.size(), 0u);
}

TEST(ClaimDetail, ShowsTheClaimItsLinesAndItsSegments) {
  const auto ran = browsed();
  ClaimIndex index;
  index.sync(1, ran);
  PhiRedactor plain;
  EXPECT_FALSE(claimDetail(index, ran, files(ran), "r1:t0:c9", plain));

  const auto d = claimDetail(index, ran, files(ran), "r1:t0:c0", plain);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->file, &ran.remits[0]);
  EXPECT_EQ(d->pcn, "MIX1");
  EXPECT_EQ(d->patient, "DOE, JANE");
  EXPECT_EQ(d->memberId, "M1");
  EXPECT_EQ(d->icn, "ICN77");
  EXPECT_EQ(d->renderingNpi, "1234567890");
  EXPECT_FALSE(d->crossoverPayer);
  ASSERT_EQ(d->adjustments.size(), 1u);
  EXPECT_FALSE(d->adjustments[0].carcTitle);  // not in the CARC table
  EXPECT_EQ(d->adjustments[0].groupName, casGroupLabel("OA"));
  ASSERT_EQ(d->remarks.size(), 1u);
  EXPECT_EQ(d->remarks[0].text, lookupRarc("MA130")->text);

  ASSERT_EQ(d->lines.size(), 2u);
  const ClaimDetailLine& denied = d->lines[0];
  EXPECT_EQ(denied.serviceDate, "2026-01-05");
  EXPECT_EQ(denied.adjustments[0].carcTitle, lookupCarc("50")->title);
  ASSERT_EQ(denied.remarks.size(), 2u);
  EXPECT_EQ(denied.remarks[0].text, lookupRarc("N290")->text);
  EXPECT_FALSE(denied.remarks[1].text);
  ASSERT_NE(denied.analysed, nullptr);
  EXPECT_EQ(denied.analysed->cls, LineClass::Denial);
  const ClaimDetailLine& recoded = d->lines[1];
  EXPECT_EQ(recoded.serviceDate, "2026-01-04");  // the claim's statement-from date
  EXPECT_EQ(recoded.original.procedure, "99214");
  EXPECT_EQ(recoded.analysed->cls, LineClass::Downcode);

  const RemitClaim& claim = *d->claim;
  ASSERT_EQ(d->segments.size(), claim.segmentEnd - claim.segmentStart + 1);
  EXPECT_EQ(d->segments.front().index, claim.segmentStart);
  EXPECT_EQ(d->segments.front().text.substr(0, 9), "CLP*MIX1*");
  EXPECT_EQ(d->segments.back().index, claim.segmentEnd);

  // A claim without lines has no line cards.
  const auto bare = claimDetail(index, ran, files(ran), "r1:t0:c2", plain);
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->lines.empty());
  EXPECT_EQ(bare->adjustments[0].carcTitle, lookupCarc("197")->title);
}

TEST(ClaimDetail, MasksIdentifiersAndSegmentsButNotAmounts) {
  const auto ran = browsed();
  ClaimIndex index;
  index.sync(1, ran);
  PhiRedactor masked(true);
  const auto d = claimDetail(index, ran, files(ran), "r1:t0:c0", masked);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->pcn, "PCN-1");
  EXPECT_EQ(d->patient, masked.displayName("DOE", "JANE"));
  EXPECT_EQ(d->memberId, masked.token(RedactionCategory::Member, "M1"));
  EXPECT_EQ(d->icn, masked.token(RedactionCategory::Icn, "ICN77"));
  EXPECT_EQ(d->renderingNpi, masked.token(RedactionCategory::Clinician, "1234567890"));
  EXPECT_EQ(d->segments.front().text.substr(0, 10), "CLP*PCN-1*");
  for (const SegmentView& s : d->segments) {
    EXPECT_EQ(s.text.find("MIX1"), std::string::npos) << s.text;
    EXPECT_EQ(s.text.find("DOE"), std::string::npos) << s.text;
  }
}

TEST(ClaimDetail, KeptAnalysisHoldsItsFilesAfterTheirHandlesGo) {
  EngineStore store;
  const auto set = test::x12Text({test::payment("ACME", "2026-02-01", {clp("K1", "1", 100, 100, {svc("99213", 100, 100)})})});
  const EngineHandle r = store.adoptRemit(set, "k.835", "r1", set.size());
  AnalysisOptions options;
  options.today = "2026-03-01";
  auto analysis = std::make_shared<const Analysis>(analyze({store.remit(r)}, {}, options));
  const EngineHandle a = store.keepAnalysis(analysis, {{r}, {}, {}});
  EXPECT_TRUE(store.release(r));
  const auto held = store.analysedRemits(a);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0]->payments[0].claims[0].pcn(), "K1");
  EXPECT_THROW(store.keepAnalysis(analysis, {{r}, {}, {}}), std::invalid_argument);
  EXPECT_TRUE(store.release(a));
  EXPECT_TRUE(store.analysedRemits(a).empty());
}

}  // namespace
}  // namespace qv
