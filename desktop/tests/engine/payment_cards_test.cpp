// The payments view's queries: the journal entry of a payment, its card, the
// window of cards over several files, the tie-out's unmatched deposits and the
// prompt-pay window, with masking on and off.
#include <gtest/gtest.h>

#include "analysis_fixtures.h"
#include "views_data/payment_cards.h"

namespace qv {
namespace {

using test::Pay;
using test::PlbAdj;

RemitFile parsePayments(std::vector<Pay> payments, const char* id = "r1") {
  return test::parseSpec(test::remitFile(id, std::move(payments)));
}

Pay withPlbs(std::vector<PlbAdj> plbs) {
  Pay p = test::payment("ACME HEALTH", "2026-01-15", {test::clp("A1", "1", 20000, 15000), test::clp("A2", "1", 5000, 3000)});
  p.traceNumber = "EFT12345";
  p.plbs = std::move(plbs);
  return p;
}

TEST(JournalEntry, BooksTheBankTheClaimsAndEveryProviderAdjustment) {
  const RemitFile file = parsePayments({withPlbs({{"L6", "ICN77", -1250}, {"WO", "ICN88", 10000}, {"L6", "", 500}, {"ZZ", "R1", 100}})});
  PhiRedactor plain;
  EXPECT_EQ(journalEntryText(file.payments[0], plain),
            "Journal Entry — ACME HEALTH | Date 2026-01-15 | Trace EFT12345\n"
            "DR\tOperating Bank / Cash (BPR02)\t$86.50\n"
            "CR\tInsurance Claim Payments / A/R (Sum CLP04)\t$180.00\n"
            "CR\tPrompt-Pay Interest Income (PLB-L6) [Ref ICN77]\t$12.50\n"
            "DR\tPLB Suspense — WO (Overpayment recovery) [Ref ICN88]\t$100.00\n"
            "DR\tPLB Suspense — L6 (Interest owed) [MISSING REF]\t$5.00\n"
            "DR\tPLB Suspense — ZZ (Adjustment) [Ref R1]\t$1.00");

  PhiRedactor masked(true);
  const std::string text = journalEntryText(file.payments[0], masked);
  EXPECT_EQ(text.find("EFT12345"), std::string::npos);
  EXPECT_EQ(text.find("ICN77"), std::string::npos);
  EXPECT_NE(text.find("| Trace TRN-1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Ref ICN-1]"), std::string::npos) << text;
}

TEST(JournalEntry, ADebitCreditsTheBankAndEmptyTextsHaveTheirStandIns) {
  Pay p = withPlbs({{"WO", "X", 100}});
  p.payer.name = "";
  p.paymentDate = "";
  p.creditDebit = "D";
  p.amount = 50000;
  const RemitFile file = parsePayments({p});
  PhiRedactor plain;
  const std::string text = journalEntryText(file.payments[0], plain);
  EXPECT_EQ(text.substr(0, text.find('\n')), "Journal Entry — Payer | Date - | Trace EFT12345");
  EXPECT_NE(text.find("\nCR\tOperating Bank / Cash (BPR02)\t$500.00\n"), std::string::npos) << text;

  const PaymentCard card = paymentCard(file, file.payments[0], plain);
  EXPECT_EQ(netPayment(*card.payment), -50000);
}

TEST(PaymentCard, ShowsThePlbRowsAndTheJournalOnlyWhenThePaymentHasPlbSegments) {
  const RemitFile file = parsePayments({withPlbs({{"WO", "ICN88", 10000}, {"72", "", -300}}),
                                        test::payment("ACME HEALTH", "2026-01-20", {test::clp("B1", "1", 100, 100)})});
  PhiRedactor masked(true);
  const PaymentCard with = paymentCard(file, file.payments[0], masked);
  ASSERT_EQ(with.plbs.size(), 2u);
  EXPECT_EQ(with.plbs[0].reason, "WO");
  EXPECT_EQ(with.plbs[0].reasonName, "Overpayment recovery");
  EXPECT_EQ(with.plbs[0].reference, "ICN-1");
  EXPECT_EQ(with.plbs[0].fiscalPeriod, "2026-12-31");
  EXPECT_EQ(with.plbs[1].reference, "");
  EXPECT_EQ(with.plbs[1].amount, -300);
  EXPECT_TRUE(with.journalEntry.has_value());
  EXPECT_EQ(with.payeeName, "ORG-1");
  EXPECT_EQ(with.payeeId, "PAYEE-1");
  EXPECT_FALSE(with.payeeTin.has_value());

  const PaymentCard without = paymentCard(file, file.payments[1], masked);
  EXPECT_TRUE(without.plbs.empty());
  EXPECT_FALSE(without.journalEntry.has_value());
}

TEST(PaymentCards, AWindowRunsAcrossFilesInOrder) {
  const RemitFile a = parsePayments({test::payment("P", "2026-01-01", {}), test::payment("P", "2026-01-02", {})}, "r1");
  const RemitFile b = parsePayments({test::payment("P", "2026-01-03", {})}, "r2");
  const RemitFile c = parsePayments({test::payment("P", "2026-01-04", {}), test::payment("P", "2026-01-05", {})}, "r3");
  PhiRedactor plain;
  const auto ids = [&](std::size_t offset, std::size_t count) {
    std::vector<std::string> out;
    for (const auto& card : paymentCards({&a, &b, &c}, offset, count, plain).cards) out.push_back(card.payment->id);
    return out;
  };
  EXPECT_EQ(paymentCards({&a, &b, &c}, 0, 0, plain).total, 5u);
  EXPECT_EQ(ids(0, 50), (std::vector<std::string>{"r1:t0", "r1:t1", "r2:t0", "r3:t0", "r3:t1"}));
  EXPECT_EQ(ids(1, 3), (std::vector<std::string>{"r1:t1", "r2:t0", "r3:t0"}));
  EXPECT_EQ(ids(4, 10), (std::vector<std::string>{"r3:t1"}));
  EXPECT_TRUE(ids(9, 10).empty());
}

TEST(BankTieOut, ListsTheDepositsNoPaymentTookWithMaskedTraces) {
  Pay p = test::payment("P", "2026-01-05", {test::clp("A", "1", 1000, 1000)});
  p.traceNumber = "111222333";
  const RemitFile file = parsePayments({p});
  const BankDepositList deposits = {
      {"bcsv:0", "CSV", "bank.csv", "2026-01-06", 1000, "111222333", "ACH"},
      {"bcsv:1", "CSV", "bank.csv", "2026-01-09", 777, "999888777", "OTHER"},
  };
  PhiRedactor masked(true);
  const BankTieOut out = bankTieOut({&file}, deposits, masked);
  EXPECT_EQ(out.result.matchedCount, 1u);
  ASSERT_EQ(out.unmatched.size(), 1u);
  EXPECT_EQ(out.unmatched[0].deposit, &deposits[1]);
  EXPECT_EQ(out.unmatched[0].trace, "TRN-1");
}

TEST(PromptPayWindow, CountsEveryCandidateAndMasksThePcn) {
  Analysis analysis;
  for (int i = 0; i < 25; ++i)
    analysis.promptPayCandidates.push_back({"r1:t0:c" + std::to_string(i), "r1:t0", "ACME", "PCN" + std::to_string(i),
                                            "2026-01-01", "2026-03-01", 59, 1000});
  PhiRedactor masked(true);
  const PromptPayWindow first = promptPayWindow(analysis, 0, 20, masked);
  EXPECT_EQ(first.total, 25u);
  ASSERT_EQ(first.rows.size(), 20u);
  EXPECT_EQ(first.rows[0].pcn, "PCN-1");
  EXPECT_EQ(promptPayWindow(analysis, 20, 20, masked).rows.size(), 5u);
  EXPECT_TRUE(promptPayWindow(analysis, 30, 20, masked).rows.empty());
}

}  // namespace
}  // namespace qv
