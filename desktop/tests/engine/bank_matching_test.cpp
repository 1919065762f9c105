// Deposit matching: every match status, duplicates and deposits that share an id.
#include <gtest/gtest.h>

#include "analysis/bank_matching.h"
#include "analysis/bank_statement.h"
#include "remit_fixtures.h"

namespace qv {
namespace {

// One payment for remits() to turn into an 835 transaction: amount as decimal text, date as
// YYYYMMDD, an optional trace, and "C" or "D", where "D" makes the payment negative to the matcher
// (see the debit case below).
struct Pay {
  std::string amount;
  std::string date;  // YYYYMMDD
  std::string trace;
  std::string creditDebit = "C";
};

// One file of the given payments; files stay alive for the test's duration.
std::vector<const RemitFile*> remits(const std::vector<Pay>& payments) {
  // The returned pointers point into these owners, so the vector is static to keep every file
  // alive after remits() returns; it only grows for the life of the test binary.
  static std::vector<std::unique_ptr<RemitFile>> keep;
  std::string transactions;
  int n = 0;
  for (const Pay& p : payments) {
    // Each transaction gets its own control number, "0001", "0002" and so on, shared by its ST and
    // SE segments.
    const std::string control = "000" + std::to_string(++n);
    std::vector<std::string> segments{"ST*835*" + control,
                                      "BPR*I*" + p.amount + "*" + p.creditDebit + "*NON************" + p.date};
    // With an empty trace no TRN segment is written, so the payment can only be found by amount
    // and date.
    if (!p.trace.empty()) segments.push_back("TRN*1*" + p.trace + "*1512345678");
    segments.insert(segments.end(), {"N1*PR*PAYER", "N1*PE*CLINIC*XX*1234567893"});
    for (const auto& s : segments) transactions += s + "~\n";
    // The SE count includes ST and SE themselves: with a trace the segments are ST, BPR, TRN and
    // two N1, five in all, so SE carries 6.
    transactions += "SE*" + std::to_string(segments.size() + 1) + "*" + control + "~\n";
  }
  // All payments go into one interchange and one file; the first payment is named "r1:t0", as the
  // tests below expect.
  keep.push_back(std::make_unique<RemitFile>(fixtures::parse(fixtures::interchange(transactions))));
  return {keep.back().get()};
}

// Every deposit defaults to the id "bcsv:0", so the tests tell deposits apart only by their index
// in the list.
BankDeposit deposit(Cents amount, std::string date, std::string trace = "", std::string description = "",
                    std::string id = "bcsv:0") {
  return {std::move(id), "CSV", "bank.csv", std::move(date), amount, std::move(trace), std::move(description)};
}

// Payment 500.00 is found by the TRN text in the deposit's description, but the deposit is 475.00,
// so it is an amount mismatch with diffCents 47500 − 50000 = −2500 and low confidence. The second
// trace "EFT-777" and the deposit's "xEFT777x" both reduce to letters and digits, and "EFT777" has
// six characters, so it counts inside the longer one.
TEST(MatchDeposits, ByTraceInTheTraceOrTheDescription) {
  const auto files = remits({{"500.00", "20260105", "1234567890"}, {"200.00", "20260105", "EFT-777"}});
  const BankDepositList deposits = {
      deposit(47500, "2026-01-07", "", "ACH CREDIT TRN*1*1234567890*1512345678"),
      deposit(20000, "2026-02-20", "xEFT777x"),  // trace contains the payment's; the date is not checked
  };
  const auto result = matchDeposits(files, deposits);
  ASSERT_EQ(result.matches.size(), 2u);
  EXPECT_EQ(result.matches[0].paymentId, "r1:t0");
  EXPECT_EQ(result.matches[0].status, DepositMatchStatus::AmountMismatch);
  EXPECT_EQ(result.matches[0].deposit, 0u);
  EXPECT_EQ(result.matches[0].diffCents, -2500);
  EXPECT_EQ(depositMatchConfidence(result.matches[0].status), "low");
  EXPECT_EQ(result.matches[1].status, DepositMatchStatus::MatchedTrace);
  EXPECT_EQ(result.matches[1].deposit, 1u);
  EXPECT_EQ(result.matches[1].diffCents, 0);
  // The mismatch is counted apart from matches, and with both deposits taken none is left
  // unmatched.
  EXPECT_EQ(result.matchedCount, 1u);
  EXPECT_EQ(result.mismatchCount, 1u);
  EXPECT_TRUE(result.unmatchedDeposits.empty());
}

TEST(MatchDeposits, ByTraceFromTheDescriptionOfACommonBankExport) {
  // Details holds CREDIT or DEBIT, Description the ACH text with the payment's TRN.
  const auto deposits = parseBankCsv(
      "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n"
      "CREDIT,01/06/2026,\"HCCLAIMPMT BLUE PLAN PPD ID: 1512345678 TRN*1*883001234*1512345678\",500.00,ACH_CREDIT,900.00,\n"
      "CREDIT,01/06/2026,HCCLAIMPMT OTHER PLAN PPD,500.00,ACH_CREDIT,1400.00,\n"
      "DEBIT,01/07/2026,RENT,-800.00,ACH_DEBIT,600.00,\n",
      "chase.csv");
  // The debit row is dropped; the two credits share amount and date, so only the TRN in the first
  // description settles which one pays the payment, and a trace match adds nothing to the
  // low-confidence count.
  ASSERT_EQ(deposits.size(), 2u);
  const auto result = matchDeposits(remits({{"500.00", "20260105", "883001234"}}), deposits);
  EXPECT_EQ(result.matches[0].status, DepositMatchStatus::MatchedTrace);
  EXPECT_EQ(result.matches[0].deposit, 0u);
  EXPECT_EQ(result.lowConfidenceCount, 0u);
}

TEST(MatchDeposits, ByAmountAndDateWithinFiveDays) {
  // The payment is 123.45 on 2026-01-05: a deposit three days after or three days before matches,
  // one with no date matches, and one six days after (2026-01-11) does not, leaving diffCents at 0
  // − 12345.
  const struct { const char* depositDate; DepositMatchStatus status; Cents diff; } cases[] = {
      {"2026-01-08", DepositMatchStatus::MatchedAmountDate, 0},
      {"2026-01-02", DepositMatchStatus::MatchedAmountDate, 0},
      {"", DepositMatchStatus::MatchedAmountDate, 0},
      {"2026-01-11", DepositMatchStatus::MissingDeposit, -12345},
  };
  for (const auto& c : cases) {
    const auto result = matchDeposits(remits({{"123.45", "20260105", ""}}), {deposit(12345, c.depositDate)});
    EXPECT_EQ(result.matches[0].status, c.status) << c.depositDate;
    EXPECT_EQ(result.matches[0].diffCents, c.diff) << c.depositDate;
  }
  const auto matched = matchDeposits(remits({{"123.45", "20260105", ""}}), {deposit(12345, "2026-01-08")});
  EXPECT_EQ(matched.matchedCount, 1u);
  // A match on amount and date alone counts as matched and also as low confidence.
  EXPECT_EQ(matched.lowConfidenceCount, 1u);
  const auto missing = matchDeposits(remits({{"123.45", "20260105", ""}}), {deposit(12345, "2026-01-11")});
  EXPECT_EQ(missing.missingDepositCount, 1u);
  EXPECT_EQ(missing.unmatchedDeposits, std::vector<std::size_t>{0});
  // A debit payment is negative and finds no credit.
  const auto debit = matchDeposits(remits({{"100.00", "20260105", "", "D"}}), {deposit(10000, "2026-01-05")});
  EXPECT_EQ(debit.matches[0].status, DepositMatchStatus::MissingDeposit);
  // The payment is −100.00, so diffCents is 0 − (−10000) = 10000.
  EXPECT_EQ(debit.matches[0].diffCents, 10000);
}

TEST(MatchDeposits, AmbiguousCandidatesAreNotTaken) {
  // Both 50.00 deposits fall within the window, so neither is chosen: both are listed as
  // candidates and both stay unmatched.
  const auto result =
      matchDeposits(remits({{"50.00", "20260105", ""}}), {deposit(5000, "2026-01-06"), deposit(5000, "2026-01-07")});
  EXPECT_EQ(result.matches[0].status, DepositMatchStatus::MultipleCandidates);
  EXPECT_EQ(result.matches[0].candidates, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(result.matches[0].deposit, std::nullopt);
  EXPECT_EQ(result.ambiguousCount, 1u);
  EXPECT_EQ(result.unmatchedDeposits, (std::vector<std::size_t>{0, 1}));
}

TEST(MatchDeposits, SeveralTraceCandidatesNarrowToTheOneWithAmountAndDate) {
  const auto files = remits({{"80.00", "20260105", "TR5501"}});
  // Both traces contain "TR5501", but the first deposit is dated 2026-03-01, far from the
  // payment's 2026-01-05, so only the second, a day after, has amount and date too and is taken;
  // the first stays unmatched.
  const auto one =
      matchDeposits(files, {deposit(8000, "2026-03-01", "TR5501"), deposit(8000, "2026-01-06", "TR5501A")});
  EXPECT_EQ(one.matches[0].status, DepositMatchStatus::MatchedTrace);
  EXPECT_EQ(one.matches[0].deposit, 1u);
  EXPECT_EQ(one.unmatchedDeposits, std::vector<std::size_t>{0});
}

// A trace found inside a longer one counts only when the shorter has at least 6
// characters: a counter deposit's slip number 4433 names no payment whose trace
// ends in 4433. Equal traces match whatever their length.
TEST(MatchDeposits, AShortReferenceIsNoPieceOfALongerTrace) {
  // Each case pairs a payment trace with the reference of a 99.00 deposit; when the trace counts,
  // that deposit is taken as an amount mismatch at index 0, and otherwise the 640.00 deposit at
  // index 1 matches by amount and date. "44-33" counts because it reduces to "4433", equal to the
  // payment's trace.
  const struct {
    const char* name;
    const char* paymentTrace;
    const char* depositTrace;
    DepositMatchStatus status;
    std::optional<std::size_t> deposit;
  } cases[] = {
      {"a slip number inside the trace", "7766554433", "4433", DepositMatchStatus::MatchedAmountDate, 1},
      {"six characters inside the trace", "7766554433", "554433", DepositMatchStatus::AmountMismatch, 0},
      {"the trace inside a longer reference", "554433", "EFT-7766554433", DepositMatchStatus::AmountMismatch, 0},
      {"a short trace inside a longer reference", "4433", "7766554433", DepositMatchStatus::MatchedAmountDate, 1},
      {"equal short traces", "4433", "44-33", DepositMatchStatus::AmountMismatch, 0},
  };
  for (const auto& c : cases) {
    // The counter deposit of 99.00 with its reference, and the payment's 640.00 without one.
    const auto result = matchDeposits(remits({{"640.00", "20260105", c.paymentTrace}}),
                                      {deposit(9900, "2026-01-05", c.depositTrace), deposit(64000, "2026-01-06")});
    EXPECT_EQ(result.matches[0].status, c.status) << c.name;
    EXPECT_EQ(result.matches[0].deposit, c.deposit) << c.name;
  }
}

TEST(MatchDeposits, StatementsAreToldApartByRecordNotId) {
  const auto files = remits({{"10.00", "20260105", ""}, {"20.00", "20260105", ""}});
  // Two deposits with the same id but different amounts are separate records: each payment takes
  // its own, and neither is a duplicate.
  const auto twoStatements = matchDeposits(files, {deposit(1000, "2026-01-05", "", "", "bcsv:0"),
                                                   deposit(2000, "2026-01-05", "", "", "bcsv:0")});
  EXPECT_EQ(twoStatements.matches[0].deposit, 0u);
  EXPECT_EQ(twoStatements.matches[1].deposit, 1u);
  EXPECT_EQ(twoStatements.duplicateDepositsCount, 0u);

  // The same statement loaded twice: every repeated deposit is a duplicate, and
  // a trace match finds two equal candidates.
  const BankDepositList statement = {deposit(1000, "2026-01-05", "TRACE1"), deposit(2000, "2026-01-05", "TRACE2")};
  BankDepositList twice = statement;
  twice.insert(twice.end(), statement.begin(), statement.end());
  const auto doubled = matchDeposits(remits({{"10.00", "20260105", "TRACE1"}}), twice);
  // Each of the two repeated deposits counts once as a duplicate, and TRACE1 finds the copies at
  // indexes 0 and 2, so the payment stays undecided.
  EXPECT_EQ(doubled.duplicateDepositsCount, 2u);
  EXPECT_EQ(doubled.matches[0].status, DepositMatchStatus::MultipleCandidates);
  EXPECT_EQ(doubled.matches[0].candidates, (std::vector<std::size_t>{0, 2}));
}

}  // namespace
}  // namespace qv
