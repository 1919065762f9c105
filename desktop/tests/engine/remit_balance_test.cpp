// 835 balancing at line, claim and payment level, the SE01 count and the order
// and words of a payment's issues.
#include <gtest/gtest.h>

#include "ingest/remit_balance.h"
#include "remit_fixtures.h"

namespace qv {
namespace {

using fixtures::codes;
using fixtures::parse;
using fixtures::tx;
using Strings = std::vector<std::string>;

// Puts the amount in BPR02, the credit or debit flag in BPR03, NON in BPR04 and a date in BPR16.
// The run of empty elements places the date in BPR16, so no BPR16_MISSING is raised.
std::string bprOf(const std::string& amount, const std::string& creditDebit = "C") {
  return "BPR*I*" + amount + "*" + creditDebit + "*NON************20240115";
}

// Charge 150 less line CAS of 30 + 20 leaves 100. Paid 100 balances, paid 95 is 500 cents short
// and paid 105 is 500 over. The claim has no CAS of its own, so its difference equals the line's.
// bprOf(c.paid) keeps the payment itself balanced.
TEST(Balance, ServiceLines) {
  const struct {
    const char* paid;
    Cents diff;
  } cases[] = {{"100.00", 0}, {"95.00", 500}, {"105", -500}};
  for (const auto& c : cases) {
    const RemitFile file = parse(tx({std::string("CLP*P1*1*150*") + c.paid, std::string("SVC*HC:99213*150.00*") + c.paid,
                                     "CAS*CO*45*30.00", "CAS*PR*2*20.00"},
                                    bprOf(c.paid)));
    const Payment& p = file.payments[0];
    const ServiceLine& line = p.claims[0].serviceLines[0];
    EXPECT_EQ(line.balanceDiff, c.diff) << c.paid;
    EXPECT_EQ(line.balanced, c.diff == 0);
    EXPECT_EQ(p.claims[0].balanceDiff, c.diff);
    if (c.diff == 500) {
      // The claim issue comes before the line issue, and only the claim issue has a hint.
      ASSERT_EQ(codes(p.issues), (Strings{"CLAIM_UNBALANCED", "LINE_UNBALANCED"}));
      EXPECT_EQ(p.issues[0].message, "Claim P1: CLP03 \u2212 \u03A3CAS \u2260 CLP04 (off by 5.00)");
      EXPECT_EQ(p.issues[0].hint,
                "The payer's adjustments do not explain the full difference between billed and paid. Review the claim "
                "before posting.");
      EXPECT_EQ(p.issues[0].segmentIndex, 4u);
      EXPECT_EQ(p.issues[1].message, "Claim P1 line 99213: SVC02 \u2212 \u03A3CAS \u2260 SVC03 (off by 5.00)");
      EXPECT_EQ(p.issues[1].severity, IssueSeverity::Warning);
      EXPECT_EQ(p.issues[1].hint, std::nullopt);
      EXPECT_EQ(p.issues[1].segmentIndex, 5u);
    }
  }
}

// Claim difference is CLP03 less all CAS at claim and line level, less CLP04. "claim and line CAS"
// balances the claim at 100 − (20 + 30) = 50, but the line alone gives 70 against 60. In "two
// unbalanced lines" each line misses, yet their CAS of 50 balances the claim. In "line charges do
// not count", 100 − 0 − 90 leaves 10.00, because SVC02 plays no part in the claim.
TEST(Balance, Claims) {
  const struct {
    const char* name;
    Strings body;
    const char* bpr;
    Cents diff;
    Strings issues;
  } cases[] = {
      {"line-level CAS only", {"CLP*A*1*300*200", "SVC*HC:1*100*50", "CAS*CO*45*50", "SVC*HC:2*200*150", "CAS*CO*45*50"},
       "200", 0, {}},
      {"no lines", {"CLP*A*4*80*0", "CAS*CO*29*80"}, "0", 0, {}},
      {"reversal", {"CLP*A*22*-100*-60", "SVC*HC:1*-100*-60", "CAS*CO*45*-40"}, "-60", 0, {}},
      {"claim and line CAS", {"CLP*A*1*100*50", "CAS*OA*23*20", "SVC*HC:1*100*60", "CAS*CO*45*30"}, "50", 0,
       {"LINE_UNBALANCED"}},
      {"two unbalanced lines", {"CLP*A*1*200*150", "SVC*HC:1*100*80", "CAS*CO*45*10", "SVC*HC:2*100*70", "CAS*CO*45*40"},
       "150", 0, {"LINE_UNBALANCED", "LINE_UNBALANCED"}},
      {"line charges do not count", {"CLP*A*1*100*90", "SVC*HC:1*999*90"}, "90", 1000,
       {"CLAIM_UNBALANCED", "LINE_UNBALANCED"}},
  };
  for (const auto& c : cases) {
    const RemitFile file = parse(tx(c.body, bprOf(c.bpr)));
    const Payment& p = file.payments[0];
    EXPECT_EQ(p.claims[0].balanceDiff, c.diff) << c.name;
    EXPECT_EQ(p.claims[0].balanced, c.diff == 0) << c.name;
    EXPECT_EQ(codes(p.issues), c.issues) << c.name;
  }
}

// The expected payment is the sum of CLP04 less the sum of PLB amounts, and a D in BPR03 turns
// BPR02 negative. For "debit sent as credit", 50 − (−50) = 100.00. For "takeback", 1000 − 100 =
// 900. For "interest", the negative L6 gives 1000 + 12.34.
TEST(Balance, Payments) {
  const struct {
    const char* name;
    Strings body;
    std::string bpr;
    Cents diff;
  } cases[] = {
      {"debit", {"CLP*A*22*-50*-50"}, bprOf("50", "D"), 0},
      {"debit sent as credit", {"CLP*A*22*-50*-50"}, bprOf("50", "C"), 10000},
      {"takeback", {"CLP*A*1*1000*1000", "PLB*1*20241231*WO:ICN1*100"}, bprOf("900"), 0},
      {"interest", {"CLP*A*1*1000*1000", "PLB*1*20241231*L6:ICN1*-12.34"}, bprOf("1012.34"), 0},
      {"no claims", {}, bprOf("0"), 0},
  };
  for (const auto& c : cases) {
    const RemitFile file = parse(tx(c.body, c.bpr));
    const Payment& p = file.payments[0];
    EXPECT_EQ(p.totals.diff, c.diff) << c.name;
    EXPECT_EQ(p.totals.balanced, c.diff == 0) << c.name;
    EXPECT_EQ(codes(p.issues), c.diff ? Strings{"PAYMENT_UNBALANCED"} : Strings{}) << c.name;
  }
  const RemitFile file = parse(tx({"CLP*A*22*-50*-50"}, bprOf("50", "C")));
  const ParseIssue& issue = file.payments[0].issues[0];
  EXPECT_EQ(issue.message,
            "BPR02 (50.00) \u2260 \u03A3CLP04 \u2212 \u03A3PLB (-50.00); difference 100.00.");
  EXPECT_EQ(issue.hint,
            "The deposit does not tie out to the claims in this ERA. Check for missing claims or an unreported offset.");
  // A payment-level issue carries no segment index.
  EXPECT_EQ(issue.segmentIndex, std::nullopt);
  const PaymentTotals& t = file.payments[0].totals;
  // With no PLB, the expected payment equals the claims' paid total.
  EXPECT_EQ(t.sumClaimPaid, -5000);
  EXPECT_EQ(t.expectedPayment, -5000);
}

// The six pairs sum to 21.00 and there are no claims, so a BPR02 of -21 balances. Only reference
// issues remain. WO, FB with an empty reference after the colon, L6 and 72 raise one each. CS
// without a reference raises none, and WO:A has a reference.
TEST(Balance, PlbReferences) {
  const RemitFile file = parse(tx({"PLB*1*20241231*WO*1*CS*2*FB:*3*L6*4*72*5*WO:A*6"}, bprOf("-21")));
  const Payment& p = file.payments[0];
  ASSERT_EQ(codes(p.issues), (Strings{"PLB_NO_REFERENCE", "PLB_NO_REFERENCE", "PLB_NO_REFERENCE", "PLB_NO_REFERENCE"}));
  EXPECT_EQ(p.issues[0].message, "PLB WO adjustment of 1.00 has no FCN/claim reference.");
  EXPECT_EQ(p.issues[1].message, "PLB FB adjustment of 3.00 has no FCN/claim reference.");
  EXPECT_EQ(p.issues[3].message, "PLB 72 adjustment of 5.00 has no FCN/claim reference.");
  EXPECT_EQ(p.issues[0].hint,
            "Ask the payer for the original claim number; untraceable takebacks are a common source of unapplied cash.");
  EXPECT_EQ(p.issues[0].segmentIndex, 4u);
}

// Surrounding blanks and "6.0" are accepted as six, and an empty SE01 is reported as "?". The
// issue's index 5 is that of the sixth and last segment.
TEST(Balance, Se01Count) {
  const struct {
    const char* se01;
    const char* message;  // null: no issue
  } cases[] = {
      {"6", nullptr},
      {" 6 ", nullptr},
      {"6.0", nullptr},
      {"", "SE01 declares ? segments but the transaction contains 6."},
      {"2x", "SE01 declares 2x segments but the transaction contains 6."},
      {"5", "SE01 declares 5 segments but the transaction contains 6."},
      {"Infinity", "SE01 declares Infinity segments but the transaction contains 6."},
  };
  for (const auto& c : cases) {
    std::string text = tx({"LX*1"});
    // Keeps everything before the first "SE*" and writes a new SE carrying the case's SE01.
    text = text.substr(0, text.find("SE*")) + "SE*" + c.se01 + "*0001~";
    const RemitFile file = parse(text);
    const Payment& p = file.payments[0];
    if (!c.message) {
      EXPECT_TRUE(p.issues.empty()) << c.se01;
      continue;
    }
    ASSERT_EQ(codes(p.issues), (Strings{"SE01_COUNT"})) << c.se01;
    EXPECT_EQ(p.issues[0].message, c.message);
    EXPECT_EQ(p.issues[0].segmentIndex, 5u);
    EXPECT_EQ(p.issues[0].hint,
              "Envelope defect only. Amounts were still reconciled; tell the payer/clearinghouse if it repeats.");
  }
}

// The BPR amount "x" cannot be read, BPR has no BPR16 or bank data, and SE01 says 9 for seven
// segments. The claim (10 vs 5) and the line (10 vs 4) are both off. The list fixes the order:
// issues found while reading segments first, then claim and line balance, SE01, the missing
// parties, payment balance, and PLB references last.
TEST(Balance, OrdersAPaymentsIssues) {
  const std::string text =
      "ST*835*1~"
      "BPR*I*x*C*ACH***********~"
      "N1*PE**XX~"
      "CLP*A*1*10*5~"
      "SVC*HC>1*10*4~"
      "PLB*1*20241231*WO*0~"
      "SE*9*1~";
  const RemitFile file = parse(text);
  const Payment& p = file.payments[0];
  EXPECT_EQ(codes(p.issues),
            (Strings{"BAD_AMOUNT", "BPR16_MISSING", "BPR_BANK_MISSING", "N1PE_ID_MISSING", "COMPONENT_SEP_MISMATCH",
                     "CLAIM_UNBALANCED", "LINE_UNBALANCED", "SE01_COUNT", "N1PR_MISSING", "N1PE_MISSING",
                     "PAYMENT_UNBALANCED", "PLB_NO_REFERENCE"}));
}

// With no BPR the error is anchored at index 0. The missing-party issues have no index, and with
// nothing paid the totals still balance.
TEST(Balance, EndOfTransactionChecks) {
  const RemitFile file = parse("ST*835*1~LX*1~SE*3*1~");
  const Payment& p = file.payments[0];
  ASSERT_EQ(codes(p.issues), (Strings{"NO_BPR", "N1PR_MISSING", "N1PE_MISSING"}));
  EXPECT_EQ(p.issues[0].severity, IssueSeverity::Error);
  EXPECT_EQ(p.issues[0].message, "Missing BPR (financial information) segment.");
  EXPECT_EQ(p.issues[0].segmentIndex, 0u);
  EXPECT_EQ(p.issues[1].message, "Payer identification (N1*PR) is missing.");
  EXPECT_EQ(p.issues[1].segmentIndex, std::nullopt);
  EXPECT_EQ(p.issues[2].message, "Payee identification (N1*PE) is missing.");
  EXPECT_EQ(p.totals.diff, 0);
  EXPECT_TRUE(p.totals.balanced);
}

TEST(Balance, AbsurdAmountsSaturateInsteadOfOverflowing) {
  std::string cas = "CAS*CO";
  // Each pass adds reason 45, the amount and an empty quantity, so one CAS carries 1100 triplets
  // whose sum exceeds what Cents holds.
  for (int i = 0; i < 1100; ++i) cas += "*45*90071992547409.91*";
  const RemitFile file = parse(tx({"CLP*A*1*-90071992547409.91*90071992547409.91", cas}));
  const RemitClaim& c = file.payments[0].claims[0];
  EXPECT_FALSE(c.balanced);
  // The adjustment sum clamps at the maximum, and the claim's difference clamps at its negation
  // rather than wrapping.
  EXPECT_EQ(c.balanceDiff, -std::numeric_limits<Cents>::max());
  EXPECT_EQ(sumAmounts(c.adjustments), std::numeric_limits<Cents>::max());
}

}  // namespace
}  // namespace qv
