// The 835 parser: file walk, segment rules, composites, amounts and dates.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ingest/remit_balance.h"
#include "remit_fixtures.h"

namespace qv {
namespace {

using fixtures::codes;
using fixtures::interchange;
using fixtures::parse;
using fixtures::tx;
using Strings = std::vector<std::string>;

// Reads in binary mode so CR LF pairs and other bytes reach the parser unchanged. If the file
// cannot be opened the result is empty, which the parser refuses with a fatal error (see
// FatalErrors).
std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(QV_FIXTURES_DIR) + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Copies any range of string-like items, such as remark or modifier lists, into std::string so the
// result can be compared against a Strings literal.
template <class Range>
Strings texts(const Range& range) {
  Strings out;
  for (const auto& item : range) out.emplace_back(item);
  return out;
}

// The id and size come from the third argument, and the payment id is the file id plus ":t" and
// the transaction's index. Amounts are in cents. The total 22150 is the claim paid (23000) less
// the PLB sum (850 = 1000 - 150), which equals expectedPayment, so the payment balances. Indexes
// count from ISA: ST is 2, SE is 40, and GE and IEA bring the total to 43. The claim spans 13 to
// 38, ending just before the PLB at 39, and its last line shares that end.
TEST(Parse835, ReadsEveryFieldOfAFullTransaction) {
  const RemitFile file = parse835(readFixture("remit_full.835"), "era.835", {"r7", 2048});
  EXPECT_EQ(file.id, "r7");
  EXPECT_EQ(file.name, "era.835");
  EXPECT_EQ(file.size, 2048);
  EXPECT_TRUE(file.issues.empty());
  EXPECT_EQ(file.segments().size(), 43u);
  ASSERT_EQ(file.payments.size(), 1u);

  const Payment& p = file.payments[0];
  EXPECT_EQ(p.id, "r7:t0");
  EXPECT_EQ(p.fileId, "r7");
  EXPECT_EQ(p.fileName, "era.835");
  EXPECT_EQ(p.controlNumber, "0001");
  EXPECT_EQ(p.version, "005010X221A1");
  EXPECT_EQ(p.handlingCode, "I");
  EXPECT_EQ(p.amount, 22150);
  EXPECT_EQ(p.creditDebit, "C");
  EXPECT_EQ(p.method, "ACH");
  EXPECT_EQ(p.paymentDate.text(), "2024-01-15");
  EXPECT_EQ(p.traceNumber, "EFT123");
  EXPECT_EQ(p.payerTin, "1512345678");
  EXPECT_EQ(p.productionDate.text(), "2024-01-12");
  EXPECT_EQ(p.payer.name, "ACME HEALTH");
  EXPECT_EQ(p.payer.idQualifier, "XV");
  EXPECT_EQ(p.payer.id, "12345");  // REF*2U only fills an empty id
  EXPECT_EQ(p.payer.contact, "8005551212");
  EXPECT_EQ(p.payee.name, "FAMILY CLINIC");
  EXPECT_EQ(p.payee.idQualifier, "FI");
  EXPECT_EQ(p.payee.tin, "987654321");  // REF*TJ replaces the N104 tax id
  EXPECT_EQ(p.payee.npi, "");
  EXPECT_EQ(p.segmentStart, 2u);
  EXPECT_EQ(p.segmentEnd, 40u);
  EXPECT_TRUE(p.issues.empty()) << testing::PrintToString(codes(p.issues));
  EXPECT_TRUE(p.totals.balanced);
  EXPECT_EQ(p.totals.sumClaimPaid, 23000);
  EXPECT_EQ(p.totals.sumPlb, 850);
  EXPECT_EQ(p.totals.expectedPayment, 22150);

  ASSERT_EQ(p.claims.size(), 1u);
  const RemitClaim& c = p.claims[0];
  EXPECT_EQ(claimId(p.id, c.index), "r7:t0:c0");
  EXPECT_EQ(c.pcn(), "PCN1");
  EXPECT_EQ(c.status(), "1");
  EXPECT_EQ(c.charge, 30000);
  EXPECT_EQ(c.paid, 23000);
  EXPECT_EQ(c.patientResponsibility, 2000);
  EXPECT_EQ(c.filingIndicator(), "12");
  EXPECT_EQ(c.payerClaimControl(), "ICN1");
  EXPECT_EQ(c.facilityCode(), "11");
  EXPECT_EQ(c.frequency(), "1");
  EXPECT_EQ(c.drg(), "DRG1");
  EXPECT_EQ(c.patient(), (PersonName{"DOE", "JOHN", "Q", "MI", "M123"}));
  EXPECT_EQ(c.insured(), (PersonName{"DOE", "JANE", "", "MI", "M100"}));
  EXPECT_EQ(c.correctedPatient(), (PersonName{"DOE", "JON", "", "", ""}));
  EXPECT_EQ(c.renderingNpi(), "1234567893");
  EXPECT_EQ(c.crossoverPayer(), "MEDIGAP CO");
  EXPECT_EQ(c.statementFrom.text(), "2024-01-01");
  EXPECT_EQ(c.statementTo.text(), "2024-01-02");
  EXPECT_EQ(c.receivedDate.text(), "2024-01-05");
  EXPECT_EQ(c.coverageAmount, 29000);
  EXPECT_EQ(c.interestAmount, 150);
  // Claim remarks keep their order of appearance across the remark segments.
  EXPECT_EQ(texts(c.remarks), (Strings{"MA01", "N1", "N2", "N3", "MA18", "MA130"}));
  EXPECT_EQ(c.segmentStart, 13u);
  EXPECT_EQ(c.segmentEnd, 38u);
  EXPECT_TRUE(c.balanced);
  ASSERT_EQ(c.adjustments.size(), 1u);
  EXPECT_EQ(c.adjustments[0].group(), "OA");
  EXPECT_EQ(c.adjustments[0].carc(), "23");
  EXPECT_EQ(c.adjustments[0].amount, 1000);
  EXPECT_EQ(c.adjustments[0].quantity(), std::nullopt);
  EXPECT_EQ(c.adjustments[0].segmentIndex(), 14u);

  ASSERT_EQ(c.serviceLines.size(), 2u);
  const ServiceLine& l0 = c.serviceLines[0];
  EXPECT_EQ(lineId(claimId(p.id, c.index), l0.index), "r7:t0:c0:l0");
  EXPECT_EQ(l0.qualifier(), "HC");
  EXPECT_EQ(l0.procedure(), "99213");
  EXPECT_EQ(texts(l0.modifiers()), (Strings{"25"}));
  EXPECT_EQ(l0.charge, 20000);
  EXPECT_EQ(l0.paid, 16000);
  EXPECT_EQ(l0.revenueCode(), "");
  EXPECT_EQ(l0.units(), "1");
  EXPECT_EQ(l0.originalQualifier(), "HC");
  EXPECT_EQ(l0.originalProcedure(), "99214");
  EXPECT_EQ(texts(l0.originalModifiers()), (Strings{"59"}));
  EXPECT_EQ(l0.serviceDate.text(), "2024-01-01");
  EXPECT_EQ(l0.allowed, 18000);
  EXPECT_EQ(texts(l0.remarks), (Strings{"N130"}));  // LQ*RX is not a remark code
  EXPECT_EQ(l0.controlNumber(), "LINE1");
  EXPECT_EQ(l0.renderingNpi(), "");
  EXPECT_EQ(l0.segmentStart, 27u);
  EXPECT_EQ(l0.segmentEnd, 34u);
  ASSERT_EQ(l0.adjustments.size(), 2u);
  EXPECT_EQ(l0.adjustments[1].group(), "PR");
  EXPECT_EQ(l0.adjustments[1].quantity(), "1");

  const ServiceLine& l1 = c.serviceLines[1];
  EXPECT_EQ(l1.units(), "1");  // SVC05 absent
  EXPECT_EQ(l1.originalProcedure(), "");
  EXPECT_TRUE(l1.originalModifiers().empty());
  EXPECT_EQ(l1.serviceDate.text(), "2024-01-01");
  EXPECT_EQ(l1.serviceDateEnd.text(), "2024-01-02");
  EXPECT_EQ(l1.allowed, std::nullopt);
  EXPECT_EQ(l1.segmentEnd, 38u);

  ASSERT_EQ(p.plbs.size(), 1u);
  const Plb& plb = p.plbs[0];
  EXPECT_EQ(plb.providerId, "1234567893");
  EXPECT_EQ(plb.fiscalPeriodDate.text(), "2024-12-31");
  EXPECT_EQ(plb.segmentIndex, 39u);
  ASSERT_EQ(plb.adjustments.size(), 2u);
  EXPECT_EQ(plb.adjustments[0].reason, "WO");
  EXPECT_EQ(plb.adjustments[0].reference, "ICN9:7");
  EXPECT_EQ(plb.adjustments[0].amount, 1000);
  EXPECT_EQ(plb.adjustments[1].reason, "L6");
  EXPECT_EQ(plb.adjustments[1].amount, -150);
}

// Payment ids and transactionIndex count only 835s: the second 835 is t1 even though the skipped
// 837 comes before it. The 837's ST sits at index 7, after ISA, GS and the first transaction's ST,
// BPR, two N1s and SE (2 to 6). The second payment's version comes from GS08.
TEST(Parse835, WalksTheTransactionsOfAFile) {
  // Two 835s under one GS, an 837 between them.
  RemitFile file = parse(interchange(tx({}, "BPR*I*0*C*NON************20240115", "1") +
                                     "ST*837*9~\nBHT*0019~\nSE*3*9~\n" + tx({}, "BPR*I*0*C*NON************20240115", "2")));
  ASSERT_EQ(file.payments.size(), 2u);
  EXPECT_EQ(file.payments[0].id, "r1:t0");
  EXPECT_EQ(file.payments[1].id, "r1:t1");
  EXPECT_EQ(file.payments[1].transactionIndex, 1u);
  EXPECT_EQ(file.payments[1].version, "005010X221A1");
  ASSERT_EQ(codes(file.issues), (Strings{"NOT_835"}));
  EXPECT_EQ(file.issues[0].message, "Skipped transaction set 837 (not an 835).");
  EXPECT_EQ(file.issues[0].segmentIndex, 7u);

  // Without a GS08 the version is ST03.
  file = parse(tx({}));
  EXPECT_EQ(file.payments[0].version, "005010X221A1");
  // With no envelope, delimiters are taken from the ST and the file gets one NO_ISA warning. An
  // empty GS08 also falls back to ST03.
  EXPECT_EQ(codes(file.issues), (Strings{"NO_ISA"}));
  EXPECT_EQ(file.issues[0].message, "File has no ISA envelope; delimiters were inferred from the ST segment.");
  file = parse(interchange(tx({}), ""));
  EXPECT_EQ(file.payments[0].version, "005010X221A1");
}

// The first transaction is cut just before its SE, so the second ST ends it. TRUNCATED points at
// the first ST (index 2). That payment ends at its CLP (7), the segment before the next ST. Both
// payments keep their claims, and the issue goes on the file, not on either payment.
TEST(Parse835, ATransactionWithoutSeIsTruncated) {
  std::string first = tx({"LX*1", "CLP*A*1*10*10"}, "BPR*I*10*C*NON************20240115", "1");
  first = first.substr(0, first.find("SE*"));
  RemitFile file = parse(interchange(first + tx({"LX*1", "CLP*B*1*5*5"}, "BPR*I*5*C*NON************20240115", "2")));
  ASSERT_EQ(file.payments.size(), 2u);
  ASSERT_EQ(codes(file.issues), (Strings{"TRUNCATED"}));
  const ParseIssue& t = file.issues[0];
  EXPECT_EQ(t.severity, IssueSeverity::Error);
  EXPECT_EQ(t.message, "Transaction ST*835*1 has no matching SE segment. The file appears truncated.");
  EXPECT_EQ(t.hint, "Re-download the ERA from your clearinghouse; a partial file cannot be reconciled reliably.");
  EXPECT_EQ(t.segmentIndex, 2u);
  EXPECT_EQ(file.payments[0].segmentEnd, 7u);
  EXPECT_EQ(file.payments[0].claims[0].pcn(), "A");
  EXPECT_EQ(file.payments[1].claims[0].pcn(), "B");
  EXPECT_TRUE(file.payments[1].issues.empty());

  // Cut off at the end of the file.
  file = parse(first);
  EXPECT_EQ(codes(file.issues), (Strings{"NO_ISA", "TRUNCATED"}));
  EXPECT_EQ(file.payments[0].claims.size(), 1u);
}

TEST(Parse835, AnotherTransactionWithoutSeDoesNotHideTheNextOne) {
  // The 999 lacks an SE, yet the following ST*835 still starts a payment, and only NOT_835 is
  // reported for it, with no TRUNCATED.
  const RemitFile file = parse(interchange("ST*999*9~\nAK1*HC*1~\n" + tx({})));
  EXPECT_EQ(codes(file.issues), (Strings{"NOT_835"}));
  EXPECT_EQ(file.payments.size(), 1u);
}

// The cut transaction keeps the first GS08, and the GE and GS after it set NEWVERSION for the next
// one.
TEST(Parse835, ATruncatedTransactionStillPassesOnTheNextGroupVersion) {
  std::string first = tx({}, "BPR*I*0*C*NON************20240115", "1");
  first = first.substr(0, first.find("SE*"));
  const std::string second = "GE*1*1~\nGS*HP*A*B*20240115*1200*2*X*NEWVERSION~\n" + tx({}, "BPR*I*0*C*NON", "2");
  const RemitFile file = parse(interchange(first + second));
  ASSERT_EQ(file.payments.size(), 2u);
  EXPECT_EQ(file.payments[0].version, "005010X221A1");
  EXPECT_EQ(file.payments[1].version, "NEWVERSION");
}

// Each input must throw X12FatalError with exactly the listed message. A file containing only
// non-835 transactions, text with no X12 structure (including empty text), and a GS with no ST are
// each refused. If parse returns, ADD_FAILURE records the input.
TEST(Parse835, FatalErrors) {
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {interchange("ST*999*1~\nAK1*HC*1~\nSE*3*1~\n"), kNo835Message},
      {"ST*837*1~BHT*0019~SE*3*1~", kNo835Message},
      {"not an edi file at all", kNotX12Message},
      {"", kNotX12Message},
      {"GS*HP*1~GE*1~", kNoStMessage},
  };
  for (const auto& c : cases) {
    try {
      parse(c.text);
      ADD_FAILURE() << c.text;
    } catch (const X12FatalError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// The CAS under LX*1 before CLP and the CAS after LX*2 join neither the claim nor the line. In
// CAS*PR*2*20*2**5*1*3 the second triplet has an empty reason and is dropped, and the third has no
// amount, giving 0. The claim balances at 100 - 10 - 20 - 70 = 0, counting its own CAS and the
// line's. The line alone is 100 - 20 - 70 = 10, so it does not balance. The claim ends at the last
// CAS (12), just before LX*2.
TEST(Parse835, PlacesCasAtClaimOrLineLevel) {
  const RemitFile file = parse(interchange(tx({"LX*1", "CAS*CO*45*1", "CLP*A*1*100*70", "CAS*CO*45*10", "SVC*HC:1*100*70",
                                                "CAS*PR*2*20*2**5*1*3", "CAS*CO*45*", "LX*2", "CAS*OA*23*9"},
                                               "BPR*I*70*C*NON************20240115")));
  const Payment& p = file.payments[0];
  ASSERT_EQ(p.claims.size(), 1u);
  const RemitClaim& c = p.claims[0];
  ASSERT_EQ(c.adjustments.size(), 1u);
  EXPECT_EQ(c.adjustments[0].amount, 1000);
  const auto& line = c.serviceLines[0].adjustments;
  ASSERT_EQ(line.size(), 3u);  // the triplet with an empty reason is skipped; an empty amount is 0
  EXPECT_EQ(line[0].carc(), "2");
  EXPECT_EQ(line[0].amount, 2000);
  EXPECT_EQ(line[0].quantity(), "2");
  EXPECT_EQ(line[1].carc(), "3");
  EXPECT_EQ(line[1].amount, 0);
  EXPECT_EQ(line[2].carc(), "45");
  EXPECT_EQ(line[2].amount, 0);
  EXPECT_TRUE(c.balanced);  // 100 - 10 - 20 - 70
  EXPECT_FALSE(c.serviceLines[0].balanced);
  EXPECT_EQ(c.segmentEnd, 12u);
}

// These cases go straight to tokenizeX12 and parseCas: trimmed spaces, newline and CR LF
// terminators, a CAS with 19 elements whose sixth triplet carries quantity 7, an unterminated last
// segment, and a separator taken from an ISA where it is two bytes long.
TEST(Parse835, ReadsCasTripletsWhereverTheirSegmentEnds) {
  // An envelope whose element separator is two bytes long ("§" in UTF-8).
  std::string isa = "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *240101*1200*^*00501*000000001*0*P*:~";
  std::string wide;
  // Swaps every "*" in the ISA for the two-byte sequence, so the tokenizer must learn the element
  // separator from this ISA rather than assume one byte.
  for (char c : isa) wide += c == '*' ? std::string("\xC2\xA7") : std::string(1, c);
  const struct {
    std::string text;
    Strings expected;  // group/carc/quantity (- when absent)/amount of each triplet
  } cases[] = {
      {"ST*835*1~CAS* CO * 45 *10* 2 ~SE*2*1", {"CO/45/2/1000"}},
      // Line breaks end the segments; the last element runs up to a CR LF.
      {"ST*835*1\nCAS*PR*1*5\r\nCAS*PR*2*6*3\r\nSE*3*1\n", {"PR/1/-/500", "PR/2/3/600"}},
      // More elements than are scanned: the segment keeps an element table.
      {"ST*835*1~CAS*CO*1*1**2*2**3*3**4*4**5*5**6*6*7~SE*2*1", {"CO/1/-/100", "CO/2/-/200", "CO/3/-/300", "CO/4/-/400", "CO/5/-/500", "CO/6/7/600"}},
      // The file's last segment, without a terminator.
      {"ST*835*1~SE*2*1~CAS*OA*23*9*1", {"OA/23/1/900"}},
      {wide + "ST\xC2\xA7" "835\xC2\xA7" "1~CAS\xC2\xA7" "CO\xC2\xA7" "97\xC2\xA7" "4\xC2\xA7" "2~SE\xC2\xA7" "3\xC2\xA7" "1~", {"CO/97/2/400"}},
  };
  for (const auto& c : cases) {
    const TokenizedX12 doc = tokenizeX12(c.text);
    // Finds the first CAS, then reads each following CAS in turn; every adjustment must carry the
    // tokenized index of the segment it came from.
    std::size_t cas = 0;
    while (cas < doc.size() && doc.at(cas).id() != "CAS") ++cas;
    ASSERT_LT(cas, doc.size()) << c.text;
    Strings got;
    for (std::size_t s = cas; s < doc.size() && doc.at(s).id() == "CAS"; ++s) {
      IssueList issues;
      std::vector<CasAdjustment> out;
      parseCas(doc.at(s), issues, out);
      EXPECT_TRUE(issues.empty()) << c.text;
      for (const CasAdjustment& a : out) {
        EXPECT_EQ(a.segmentIndex(), s);
        const auto quantity = a.quantity();
        // A triplet is rendered as group/carc/quantity/amount in cents, with "-" for an absent
        // quantity, to match the expected lists.
        got.push_back(std::string(a.group()) + "/" + std::string(a.carc()) + "/" +
                      (quantity ? std::string(*quantity) : "-") + "/" + std::to_string(a.amount));
      }
    }
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

// SVC01 splits into qualifier, procedure and modifiers. Empty components are skipped, so "25::59"
// gives 25 then 59. At most four modifiers are kept, so E is dropped. Spaces around components are
// trimmed, a bare qualifier leaves the procedure empty, and an empty SVC01 leaves everything
// empty.
TEST(Parse835, SplitsProcedureComposites) {
  const struct {
    const char* svc01;
    const char* qualifier;
    const char* procedure;
    Strings modifiers;
  } cases[] = {
      {"HC:99213:25::59:XE:GT", "HC", "99213", {"25", "59", "XE", "GT"}},
      {"HC:99213:A:B:C:D:E", "HC", "99213", {"A", "B", "C", "D"}},
      {" NU : 0450 ", "NU", "0450", {}},
      {"HC", "HC", "", {}},
      {"", "", "", {}},
  };
  for (const auto& c : cases) {
    const RemitFile file = parse(tx({"CLP*A*1", std::string("SVC*") + c.svc01}));
    const ServiceLine& line = file.payments[0].claims[0].serviceLines[0];
    EXPECT_EQ(line.qualifier(), c.qualifier) << c.svc01;
    EXPECT_EQ(line.procedure(), c.procedure) << c.svc01;
    EXPECT_EQ(texts(line.modifiers()), c.modifiers) << c.svc01;
  }
}

// ISA16 is ":" but the SVC composites use ">". They are still split, and COMPONENT_SEP_MISMATCH is
// raised once at the first SVC (index 7), though the second SVC also uses ">". The original
// procedure is read from SVC06 with the same separator.
TEST(Parse835, RecoversCompositesWrittenWithAnotherSeparator) {
  const RemitFile file = parse(interchange(tx({"CLP*A*1*2*2", "SVC*HC>99213>25*1*1**1*HC>99212", "SVC*HC>99214*1*1"},
                                               "BPR*I*2*C*NON************20240115")));
  const Payment& p = file.payments[0];
  ASSERT_EQ(codes(p.issues), (Strings{"COMPONENT_SEP_MISMATCH"}));  // once per transaction
  EXPECT_EQ(p.issues[0].message, "Composite element uses \">\" instead of ISA16 \":\"; parsed automatically.");
  EXPECT_EQ(p.issues[0].hint,
            "Common when a clearinghouse re-wraps an 835 in a new ISA envelope without rewriting inner separators.");
  EXPECT_EQ(p.issues[0].segmentIndex, 7u);
  const auto& lines = p.claims[0].serviceLines;
  EXPECT_EQ(lines[0].procedure(), "99213");
  EXPECT_EQ(texts(lines[0].modifiers()), (Strings{"25"}));
  EXPECT_EQ(lines[0].originalProcedure(), "99212");
  EXPECT_EQ(lines[1].procedure(), "99214");
}

TEST(Parse835, ReadsAmountsThroughTheMoneyRules) {
  const RemitFile file =
      parse(tx({"CLP*A*1*$1,250.005*12.x**12", "AMT*I*99999999999999999", "CAS*CO*45*99999999999999.99"}));
  const Payment& p = file.payments[0];
  const RemitClaim& c = p.claims[0];
  EXPECT_EQ(c.charge, 125001);
  EXPECT_EQ(c.paid, 0);
  EXPECT_EQ(c.patientResponsibility, 0);  // empty: 0 without an issue
  EXPECT_EQ(c.interestAmount, 0);         // too large for cents
  ASSERT_GE(p.issues.size(), 3u);
  EXPECT_EQ(p.issues[0].code, "BAD_AMOUNT");
  EXPECT_EQ(p.issues[0].severity, IssueSeverity::Error);
  EXPECT_EQ(p.issues[0].message, "CLP04 has a non-numeric amount \"12.x\"");
  EXPECT_EQ(p.issues[0].segmentIndex, 4u);
  EXPECT_EQ(p.issues[0].hint, std::nullopt);
  // Amounts beyond what the system holds are told as too large, not as non-numeric.
  EXPECT_EQ(p.issues[1].message,
            "AMT02 amount \"99999999999999999\" is too large: this application handles amounts up to "
            "\u00B190071992547409.91");
  EXPECT_EQ(p.issues[2].code, "BAD_AMOUNT");
  EXPECT_EQ(p.issues[2].message,
            "CAS03 amount \"99999999999999.99\" is too large: this application handles amounts up to "
            "\u00B190071992547409.91");
}

// The lambda puts eight separators after BPR04, leaving BPR05 to BPR11 empty, so e12 lands in
// BPR12.
TEST(Parse835, ReadsThePaymentDate) {
  // BPR with the given method and BPR12 to BPR16.
  auto bpr = [](const std::string& method, const std::string& e12, const std::string& e13, const std::string& e14,
                const std::string& e15, const std::string& e16) {
    return "BPR*I*0*C*" + method + "********" + e12 + "*" + e13 + "*" + e14 + "*" + e15 + "*" + e16;
  };
  const struct {
    std::string bpr;
    const char* date;
    Strings issues;
    const char* message;
  } cases[] = {
      {bpr("CHK", "", "", "", "", "20240131"), "2024-01-31", {}, nullptr},
      {bpr("CHK", "", "", "", "20240131", ""), "2024-01-31", {"BPR16_SHIFTED"},
       "Payment date was placed in BPR15 instead of BPR16 (shifted check BPR); recovered automatically."},
      {bpr("NON", "", "", "", "240131", ""), "2024-01-31", {"BPR16_SHIFTED"}, nullptr},
      {bpr("CHK", "", "", "", "bad", ""), "", {"BPR16_MISSING"}, "BPR16 (payment effective date) is missing or invalid."},
      {bpr("ACH", "", "", "", "20240131", ""), "", {"BPR16_MISSING", "BPR_BANK_MISSING"},
       "BPR16 (payment effective date) is missing or invalid."},
      {bpr("CHK", "", "", "", "2024013", "20240230"), "", {"BPR16_MISSING"},
       "BPR16 (payment effective date \"20240230\") is not a valid calendar date."},
      {bpr("FWT", "01", "4", "DA", "5", "20240131"), "2024-01-31", {}, nullptr},
      {bpr("FWT", "01", "4", "DA", "", "20240131"), "2024-01-31", {"BPR_BANK_MISSING"},
       "BPR12\xE2\x80\x93" "BPR15 (receiver bank routing/account) are incomplete for an electronic payment."},
  };
  for (const auto& c : cases) {
    const RemitFile file = parse(tx({}, c.bpr));
    const Payment& p = file.payments[0];
    EXPECT_EQ(p.paymentDate.text(), c.date) << c.bpr;
    EXPECT_EQ(codes(p.issues), c.issues) << c.bpr;
    if (c.message) {
      EXPECT_EQ(p.issues[0].message, c.message) << c.bpr;
    }
    for (const auto& issue : p.issues) EXPECT_EQ(issue.segmentIndex, 1u) << issue.code;
  }
  // A later BPR replaces the earlier one; an empty BPR03 is a credit.
  const RemitFile file = parse(tx({"BPR*X*5**CHK************20240201"}, "BPR*I*0*D*NON************20240115"));
  EXPECT_EQ(file.payments[0].handlingCode, "X");
  EXPECT_EQ(file.payments[0].creditDebit, "C");
  EXPECT_EQ(file.payments[0].paymentDate.text(), "2024-02-01");
}

// The empty payee argument stops tx from adding its own N1*PE. XX fills npi, and FI fills tin
// unless a REF*TJ replaces it. Another qualifier's id lands in npi. An XX with no id, or an id
// with no qualifier, raises N1PE_ID_MISSING, and the id is still kept.
TEST(Parse835, ReadsThePayee) {
  const struct {
    Strings segments;
    const char* npi;
    const char* tin;
    bool idMissing;
  } cases[] = {
      {{"N1*PE*P*XX*1111111111"}, "1111111111", "", false},
      {{"N1*PE*P*FI*123456789"}, "", "123456789", false},
      {{"N1*PE*P*FI*123456789", "REF*TJ*999999999"}, "", "999999999", false},
      {{"N1*PE*P*ZZ*ABC"}, "ABC", "", false},
      {{"N1*PE*P*XX"}, "", "", true},
      {{"N1*PE*P**123"}, "123", "", true},
  };
  for (const auto& c : cases) {
    const RemitFile file = parse(tx(c.segments, "BPR*I*0*C*NON************20240115", "1", ""));
    const Payment& p = file.payments[0];
    EXPECT_EQ(p.payee.npi, c.npi);
    EXPECT_EQ(p.payee.tin, c.tin);
    EXPECT_EQ(codes(p.issues), c.idMissing ? Strings{"N1PE_ID_MISSING"} : Strings{}) << c.segments[0];
    if (c.idMissing) {
      EXPECT_EQ(p.issues[0].message, "N103/N104 (payee identifier) missing on N1*PE.");
    }
  }
}

TEST(Parse835, ReadsThePayerIdentity) {
  // The REF*2U after the payer's N1 sets its id. The one after N1*PE (888) is not taken as the
  // payer's. The contact becomes "DESK 1", the PER*BL name and first number. PER*CX adds nothing,
  // and the later PER*IC does not replace it. SE*10 matches the ten segments, so nothing is
  // reported.
  const RemitFile file = parse(
      "ST*835*1~BPR*I*0*C*NON************20240115~N1*PR*PAYER~REF*2U*777~PER*CX~PER*BL*DESK*TE*1*EM*x~"
      "PER*IC*OTHER*TE*2~N1*PE*P*XX*1~REF*2U*888~SE*10*1~");
  const Payment& p = file.payments[0];
  EXPECT_EQ(p.payer.id, "777");
  EXPECT_EQ(p.payer.contact, "DESK 1");
  EXPECT_TRUE(p.issues.empty()) << testing::PrintToString(codes(p.issues));
}

TEST(Parse835, ReadsProviderLevelAdjustments) {
  // PLB03 "WO:ABC123:7" keeps everything after the first component as the reference. The pair with
  // an empty identifier (amount 9) is dropped and left out of the sum. "72>X" is split on ">",
  // raising COMPONENT_SEP_MISMATCH, and one PLB_NO_REFERENCE is raised though FB and CS both lack
  // a reference. The PLB sum is 5 + 1 + 2 + 3 = 1100 cents, which balances the BPR of -11 against
  // no claim payments.
  const RemitFile file = parse(tx({"PLB*123*20241231*WO:ABC123:7*5**9*FB*1*CS*2*72>X*3"}, "BPR*I*-11*C*NON************20240115"));
  const Payment& p = file.payments[0];
  ASSERT_EQ(p.plbs.size(), 1u);
  const auto& a = p.plbs[0].adjustments;
  ASSERT_EQ(a.size(), 4u);  // the pair with an empty identifier is skipped
  EXPECT_EQ(a[0].reason, "WO");
  EXPECT_EQ(a[0].reference, "ABC123:7");
  EXPECT_EQ(a[0].amount, 500);
  EXPECT_EQ(a[1].reason, "FB");
  EXPECT_EQ(a[1].reference, "");
  EXPECT_EQ(a[2].reason, "CS");
  EXPECT_EQ(a[3].reason, "72");
  EXPECT_EQ(a[3].reference, "X");
  EXPECT_EQ(codes(p.issues), (Strings{"COMPONENT_SEP_MISMATCH", "PLB_NO_REFERENCE"}));
  EXPECT_EQ(p.totals.sumPlb, 1100);
  EXPECT_TRUE(p.totals.balanced);
}

// Segments outside the loop they belong to are ignored without any issue. The DTM*405 before any
// claim sets the production date, but the TRN inside the claim does not set the trace number. The
// NM1*QC before CLP leaves the patient empty, and the LQ before any SVC is not a line remark.
// Indexes run from ST at 0 with no envelope, so MOA is 16 and LX*2 at 17 closes both the claim and
// its line.
TEST(Parse835, AppliesSegmentsOnlyInTheirLoop) {
  const RemitFile file = parse(tx({
      "DTM*405*20240110",
      "SVC*HC:1*5*5",      // no claim open
      "NM1*QC*1*NOBODY",   // no claim open
      "LQ*HE*N1",          // no line open
      "CLP*A*1*5*5",
      "DTM*472*20240101",  // claim state: not a line date
      "AMT*B6*9",          // claim state: not a line amount
      "REF*6R*X",          // claim state: not a line reference
      "TRN*1*LATE",        // only in the header
      "SVC*HC:1*5*5",
      "DTM*232*20240101",  // line state: not a claim date
      "AMT*I*2",           // line state: not interest
      "MOA***MA01",        // a claim is open: claim remark
      "LX*2",
      "AMT*AU*3",          // claim closed
  }, "BPR*I*5*C*NON************20240115"));
  const Payment& p = file.payments[0];
  EXPECT_EQ(p.productionDate.text(), "2024-01-10");
  EXPECT_EQ(p.traceNumber, "");
  ASSERT_EQ(p.claims.size(), 1u);
  const RemitClaim& c = p.claims[0];
  EXPECT_EQ(c.patient(), emptyPerson());
  EXPECT_EQ(c.insured(), std::nullopt);
  EXPECT_EQ(c.crossoverPayer(), std::nullopt);
  EXPECT_EQ(c.statementFrom.text(), "");
  EXPECT_EQ(c.interestAmount, std::nullopt);
  EXPECT_EQ(c.coverageAmount, std::nullopt);
  EXPECT_EQ(texts(c.remarks), (Strings{"MA01"}));
  ASSERT_EQ(c.serviceLines.size(), 1u);
  const ServiceLine& l = c.serviceLines[0];
  EXPECT_EQ(l.serviceDate.text(), "");
  EXPECT_EQ(l.allowed, std::nullopt);
  EXPECT_EQ(l.controlNumber(), "");
  EXPECT_TRUE(l.remarks.empty());
  EXPECT_EQ(c.segmentEnd, 16u);
  EXPECT_EQ(l.segmentEnd, 16u);
  EXPECT_TRUE(p.issues.empty()) << testing::PrintToString(codes(p.issues));
}

TEST(Parse835, ReadsTheNamesAndLineReferenceHeldFarFromTheirLoopStart) {
  // The same claim with its later names and references right after its first
  // segments, and more than 65,535 segments further on.
  for (const std::size_t filler : {std::size_t{0}, std::size_t{70'000}}) {
    // The filler pushes the later segments more than 65,535 positions past the claim's start. In
    // both runs the later NM1*IL replaces the earlier one, and REF*6R*FAR replaces NEAR as the
    // line control number.
    std::vector<std::string> body{"CLP*A*1*100*100", "NM1*IL*1*NEAR", "SVC*HC:99213*100*100", "REF*6R*NEAR"};
    body.insert(body.end(), filler, "DTM*999*20240101");
    for (const char* s : {"REF*6R*FAR", "NM1*IL*1*INSURED", "NM1*74*1*CORRECTED", "NM1*82*1******XX*1234567893",
                          "NM1*TT*1*CROSSOVER", "N1*PE*CLINIC*XX*1234567893", "REF*6R*AFTER-PAYEE"})
      body.push_back(s);
    const RemitFile file = parse(tx(body, "BPR*I*100*C*NON************20240115"));
    ASSERT_EQ(file.payments[0].claims.size(), 1u);
    const RemitClaim& c = file.payments[0].claims[0];
    ASSERT_TRUE(c.insured()) << filler;
    EXPECT_EQ(c.insured()->last, "INSURED") << filler;
    ASSERT_TRUE(c.correctedPatient()) << filler;
    EXPECT_EQ(c.correctedPatient()->last, "CORRECTED") << filler;
    EXPECT_EQ(c.renderingNpi(), "1234567893") << filler;
    EXPECT_EQ(c.crossoverPayer(), "CROSSOVER") << filler;
    ASSERT_EQ(c.serviceLines.size(), 1u);
    // The line's references end with the payee's N1: the last one is not read.
    EXPECT_EQ(c.serviceLines[0].controlNumber(), "FAR") << filler;
    EXPECT_EQ(c.serviceLines[0].segmentEnd, c.segmentEnd);
  }
}

TEST(Parse835, ReadsTheCrossoverPayerFromItsIdWhenUnnamed) {
  // NM1*TT has no NM103, so the crossover payer is taken from NM109.
  const RemitFile file = parse(tx({"CLP*A*1", "NM1*TT*2******PI*CROSS1"}));
  EXPECT_EQ(file.payments[0].claims[0].crossoverPayer(), "CROSS1");
}

// Kept segments run ISA, GS, ST, BPR, two N1s, CLP, SE, GE, IEA, so CLP is at 6. raw() excludes
// the terminator and newline, and the component separator comes from ISA16.
TEST(Parse835, KeepsEverySegmentsElementList) {
  const RemitFile file = parse(interchange(tx({"CLP*A*1"})));
  const TokenizedX12& segments = file.segments();
  ASSERT_EQ(segments.size(), 10u);
  EXPECT_EQ(segments.at(0).id(), "ISA");
  EXPECT_EQ(segments.at(6).raw(), "CLP*A*1");
  EXPECT_EQ(segments.at(9).id(), "IEA");
  EXPECT_EQ(file.delimiters().component, ":");
}

}  // namespace
}  // namespace qv
