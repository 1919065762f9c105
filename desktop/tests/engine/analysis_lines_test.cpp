// Analysis lines, payer rows and the summary.
#include <gtest/gtest.h>

#include <string_view>

#include "analysis_fixtures.h"

namespace qv {
namespace {

template <class List>
std::vector<std::string_view> texts(const List& list) {
  return {list.begin(), list.end()};
}

using test::cas;
using test::clp;
using test::svc;

TEST(AnalysisLines, ClaimLevelAdjustmentsJoinOnlyASingleLine) {
  test::Clp one = clp("ONE", "1", 10000, 0, {svc("99213", 10000, 0, {cas("CO", "45", 8000)})});
  one.adjustments = {cas("CO", "45", 2000)};
  one.remarks = {"MA01"};
  one.serviceLines[0].remarks = {"N130"};
  test::Clp two = clp("TWO", "1", 20000, 16000,
                       {svc("99213", 10000, 8000, {cas("CO", "45", 1000)}), svc("99214", 10000, 8000, {cas("CO", "45", 1000)})});
  two.adjustments = {cas("CO", "45", 2000), cas("PR", "1", 500)};
  test::Clp none = clp("NONE", "1", 5000, 3000);
  none.statementFrom = "2026-01-05";
  none.adjustments = {cas("CO", "45", 1500), cas("PR", "2", 500)};
  none.remarks = {"M1"};

  auto a = test::run({test::remitFile("r1", {test::payment("ACME", "2026-02-01", {one, two, none})})});
  ASSERT_EQ(a.lines.size(), 4u);
  const AnalysisLine& single = a.lines[0];
  EXPECT_EQ(single.adjustments().size(), 2u);
  EXPECT_EQ(single.allowed, 0);  // 100.00 - 80.00 - 20.00
  EXPECT_EQ(single.cls, LineClass::Co45Zero);
  EXPECT_EQ(texts(single.remarks()), (std::vector<std::string_view>{"N130", "MA01"}));
  // The result shares the input's adjustment records.
  EXPECT_EQ(&single.adjustments()[1], &a.remits[0].payments[0].claims[0].adjustments[0]);

  EXPECT_EQ(a.lines[1].adjustments().size(), 1u);
  EXPECT_EQ(a.lines[1].allowed, 9000);
  EXPECT_EQ(a.lines[1].patientResp(), 0);
  EXPECT_EQ(a.lines[2].id(), "r1:t0:c1:l1");

  const AnalysisLine& pseudo = a.lines[3];
  EXPECT_EQ(pseudo.id(), "r1:t0:c2:l0");
  EXPECT_EQ(pseudo.procedure(), "(claim)");
  EXPECT_TRUE(pseudo.modifiers().empty());
  EXPECT_EQ(pseudo.serviceDate(), "2026-01-05");
  EXPECT_EQ(pseudo.charge(), 5000);
  EXPECT_EQ(pseudo.paid(), 3000);
  EXPECT_EQ(pseudo.allowed, 3500);
  EXPECT_EQ(pseudo.patientResp(), 500);
  EXPECT_EQ(texts(pseudo.remarks()), std::vector<std::string_view>{"M1"});
  EXPECT_EQ(a.summary.serviceLines, 4);
  EXPECT_EQ(a.summary.claims, 3);

  // The two-line claim's claim-level adjustments are on neither of its lines,
  // yet count in the payer row and the summary.
  ASSERT_EQ(a.payers.size(), 1u);
  EXPECT_EQ(a.payers[0].co45, 8000 + 2000 + 1000 + 1000 + 2000 + 1500);
  EXPECT_EQ(a.payers[0].patientResp, 500 + 500);
  EXPECT_EQ(a.summary.patientResp, 1000);
  EXPECT_EQ(a.summary.co45, a.payers[0].co45);
}

TEST(AnalysisLines, FieldsFromTheRecords) {
  test::Svc line = svc("99213", 10000, 7000, {cas("CO", "45", 2000), cas("PR", "3", 1000)}, {"25"});
  line.allowed = 8500;  // AMT*B6 wins over the derived amount
  line.originalProcedure = "99214";
  test::Clp claim = clp("pcn-1", "2", 10000, 7000, {line});
  claim.statementFrom = "2026-01-02";
  claim.patient.last = " doe ";
  claim.patient.first = "jane";
  test::Pay p = test::payment("", "2026-02-01", {claim});
  auto a = test::run({test::remitFile("r1", {p})});
  const AnalysisLine& l = a.lines[0];
  EXPECT_EQ(l.claim->paymentId(), "r1:t0");
  EXPECT_EQ(l.claim->id, "r1:t0:c0");
  EXPECT_EQ(l.claim->payer, "Unknown payer");
  EXPECT_EQ(l.claim->pcn, "pcn-1");
  EXPECT_EQ(l.claim->status, "2");
  EXPECT_EQ(l.claim->patientKey, "DOE|J");
  EXPECT_EQ(texts(l.modifiers()), std::vector<std::string_view>{"25"});
  EXPECT_EQ(l.originalProcedure(), "99214");
  EXPECT_EQ(l.serviceDate(), "2026-01-02");
  EXPECT_EQ(l.allowed, 8500);
  EXPECT_EQ(l.patientResp(), 1000);
  EXPECT_EQ(a.payers[0].payer, "Unknown payer");

  p.payer.id = "99001";
  a = test::run({test::remitFile("r1", {p})});
  EXPECT_EQ(a.lines[0].claim->payer, "99001");
}

TEST(AnalysisSummary, PayerRowsAndTotals) {
  test::Pay acme = test::payment("ACME", "2026-02-01",
                               {clp("A", "1", 10000, 0, {svc("99213", 10000, 0, {cas("CO", "50", 10000)})}),
                                clp("B", "1", 5000, 4000, {svc("99213", 5000, 4000, {cas("CO", "45", 1000)})})});
  acme.amount = 4000;
  test::Pay debit = test::payment("BETA", "2026-02-01", {clp("C", "22", -15000, -15000, {svc("99213", -15000, -15000)})});
  debit.creditDebit = "D";
  debit.amount = 15000;
  test::Pay unbalanced = test::payment("BETA", "2026-02-01", {clp("D", "1", 8000, 6000, {svc("99213", 8000, 6000, {cas("PR", "2", 2000)})})});
  unbalanced.amount = 1;  // PAYMENT_UNBALANCED
  unbalanced.plbs = {{"WO", "", 300}};  // PLB_NO_REFERENCE
  const auto first = test::remitFile("r1", {acme});
  SubmissionFile sub = test::submissionFile("s1", {});
  sub.issues.resize(3);

  auto a = test::run({first, test::remitFile("r2", {debit, unbalanced})}, {sub});
  ASSERT_EQ(a.payers.size(), 2u);
  // Sorted by paid: ACME 40.00 before BETA (-150.00 + 60.00).
  const PayerRollup& acmeRow = a.payers[0];
  EXPECT_EQ(acmeRow.payer, "ACME");
  EXPECT_EQ(acmeRow.payments, 1);
  EXPECT_EQ(acmeRow.claims, 2);
  EXPECT_EQ(acmeRow.billed, 15000);
  EXPECT_EQ(acmeRow.paid, 4000);
  EXPECT_EQ(acmeRow.deposits, 4000);
  EXPECT_EQ(acmeRow.co45, 1000);
  EXPECT_EQ(acmeRow.recoverable, 10000);
  const PayerRollup& beta = a.payers[1];
  EXPECT_EQ(beta.payments, 2);
  EXPECT_EQ(beta.billed, -15000 + 8000);
  EXPECT_EQ(beta.paid, -15000 + 6000);
  EXPECT_EQ(beta.plb, 300);
  EXPECT_EQ(beta.deposits, -15000 + 1);
  EXPECT_EQ(beta.patientResp, 2000);

  const AnalysisSummary& s = a.summary;
  EXPECT_EQ(s.files, 2);
  EXPECT_EQ(s.payments, 3);
  EXPECT_EQ(s.claims, 4);
  EXPECT_EQ(s.serviceLines, 4);
  EXPECT_EQ(s.billed, 15000 - 7000);
  EXPECT_EQ(s.paid, 4000 - 9000);
  EXPECT_EQ(s.plb, 300);
  EXPECT_EQ(s.deposits, 4000 - 14999);
  EXPECT_EQ(s.patientResp, 2000);
  EXPECT_EQ(s.co45, 1000);
  EXPECT_EQ(s.recoverable, 10000 + 300);  // the denial and the unreferenced PLB takeback
  EXPECT_EQ(s.suspectedUnderpaid, 0);
  EXPECT_EQ(s.unbalancedPayments, 1);
  EXPECT_EQ(s.issues, 2 + 3);
  const std::array<std::int64_t, kLineClassCount> byClass{1, 0, 0, 0, 1, 0, 0, 2};
  EXPECT_EQ(s.byClass, byClass);
}

TEST(AnalysisSummary, EmptyInput) {
  auto a = test::run({});
  EXPECT_TRUE(a.lines.empty() && a.items.empty() && a.payers.empty());
  EXPECT_EQ(a.summary.byClass, (std::array<std::int64_t, kLineClassCount>{}));
  EXPECT_EQ(a.summary.files, 0);
}

TEST(AnalysisItems, OrderedByScoreThenRecoverableThenCreation) {
  const auto denied = [](const char* pcn, Cents amount, const char* carc) {
    return clp(pcn, "1", amount, 0, {svc("99213", amount, 0, {cas("CO", carc, amount)})});
  };
  // CO-29 weighs 0.3, CO-50 weighs 1: 300.00 x 0.3 = 90.00 < 100.00 x 1.
  auto a = test::run({test::remitFile("r1", {test::payment("ACME", "2026-02-01",
                                                           {denied("A", 30000, "29"), denied("B", 10000, "50"),
                                                            denied("C", 9000, "50"), denied("D", 10000, "50"),
                                                            clp("E", "19", 100, 0, {svc("99213", 100, 0)}),
                                                            clp("F", "19", 100, 0, {svc("99213", 100, 0)})})})});
  std::vector<std::string> order;
  for (const auto& item : a.items) order.emplace_back(item.pcn);
  EXPECT_EQ(order, (std::vector<std::string>{"B", "D", "A", "C", "E", "F"}));
}

}  // namespace
}  // namespace qv
