// The 277CA and 999 acknowledgement parser.
#include <gtest/gtest.h>

#include "fixture_text.h"
#include "ingest/ack_parser.h"

namespace qv {
namespace {

using test::x12;

// fileId a3 gives claims the ids a3:k<n> and batches a3:b<n>.
AckFile parse(const std::string& text) { return parseAck(text, "ack.txt", {.fileId = "a3"}); }

// One 277CA claim status (HL PT) with the given STC segments.
std::string claimLoop(int hl, const std::string& pcn, std::initializer_list<std::string> stcs) {
  // The HL's parent is 3, the provider level of file277; the TRN is written only for a non-empty
  // PCN, so a claim without TRN can be built.
  std::string out = "HL*" + std::to_string(hl) + "*3*PT~\nNM1*QC*1*DOE*JANE~\n";
  if (!pcn.empty()) out += "TRN*2*" + pcn + "~\n";
  for (const auto& s : stcs) out += s + "~\n";
  return out;
}

std::string file277(const std::string& body) {
  // Payer at HL 20, clearinghouse at HL 21, provider at HL 19 with its NPI in NM1 and its TIN in
  // REF*TJ; the body follows, and the SE count stays 20 for any body.
  return x12({"ST*277*0001*005010X214", "BHT*0085*08*1*20240305*1200*TH", "HL*1**20*1",
              "NM1*PR*2*ACME HEALTH*****PI*60054", "HL*2*1*21*1", "NM1*41*2*CLEARINGHOUSE*****46*CH1",
              "HL*3*2*19*1", "NM1*85*2*CLINIC*****XX*1234567893", "REF*TJ*991234567"}) +
         body + "SE*20*0001~\n";
}

// The payer and provider come from the HL 20 and HL 19 loops. STC04 "150.25" becomes 15025 cents,
// and D8 dates become ISO dates. REF*1K and REF*D9 give the payer claim number and the trace, and
// DTP*472 gives the service date.
TEST(Parse277ca, ClaimStatusWithItsContext) {
  const auto file = parse(file277(claimLoop(4, "PCN1", {"STC*A2:20:PR*20240305*WQ*150.25"}) +
                                  "REF*1K*PAYERCLAIM9~\nREF*D9*TRACE7~\nDTP*472*D8*20240301~\n"));
  EXPECT_EQ(file.kind, "277CA");
  EXPECT_EQ(file.id, "a3");
  ASSERT_EQ(file.claims.size(), 1u);
  const auto& c = file.claims[0];
  EXPECT_EQ(c.id, "a3:k0");
  EXPECT_EQ(c.fileName, "ack.txt");
  EXPECT_EQ(c.pcn, "PCN1");
  EXPECT_EQ(c.payerName, "ACME HEALTH");
  EXPECT_EQ(c.payerId, "60054");
  EXPECT_EQ(c.providerNpi, "1234567893");
  EXPECT_EQ(c.providerTin, "991234567");
  EXPECT_EQ(c.patient.last, "DOE");
  EXPECT_EQ(c.patient.first, "JANE");
  EXPECT_EQ(c.category, "A2");
  EXPECT_EQ(c.statusCode, "20");
  EXPECT_EQ(c.entity, "PR");
  EXPECT_EQ(c.level, AckLevel::Accepted);
  EXPECT_EQ(c.statusDate, "2024-03-05");
  EXPECT_EQ(c.charge, 15025);
  EXPECT_EQ(c.payerClaimNumber, "PAYERCLAIM9");
  EXPECT_EQ(c.clearinghouseTrace, "TRACE7");
  EXPECT_EQ(c.serviceDate, "2024-03-01");
  EXPECT_EQ(c.segmentIndex, 9u);
  EXPECT_TRUE(c.messages.empty());
  EXPECT_TRUE(file.batches.empty());
  EXPECT_TRUE(file.issues.empty());
}

// A rejecting category beats accepted ones in either order, and the first of two rejections stays.
// A rejecting extra category in STC10 takes over and is also noted as "Also A7:562". Extra
// accepted categories and STC12 text only become messages. Lowercase a4 still rejects but keeps
// its case, and the unknown XX is Other.
TEST(Parse277ca, TheDecidingStatus) {
  const struct {
    std::vector<std::string> stcs;
    const char* category;
    const char* code;
    AckLevel level;
    std::vector<std::string> messages;
  } cases[] = {
      {{"STC*A1:20*20240301", "STC*A3:21*20240302"}, "A3", "21", AckLevel::Rejected, {}},
      {{"STC*A3:21*20240301", "STC*A2:20*20240302"}, "A3", "21", AckLevel::Rejected, {}},
      {{"STC*A7:21*20240301", "STC*A6:33*20240302"}, "A7", "21", AckLevel::Rejected, {}},
      {{"STC*A2:20*20240301********A7:562"}, "A7", "562", AckLevel::Rejected, {"Also A7:562"}},
      {{"STC*A2:20*20240301********A1:19*A2:20*CHECK NPI"}, "A2", "20", AckLevel::Accepted,
       {"Also A1:19", "Also A2:20", "CHECK NPI"}},
      {{"STC*a4:1"}, "a4", "1", AckLevel::Rejected, {}},
      {{"STC*XX:1"}, "XX", "1", AckLevel::Other, {}},
  };
  for (const auto& c : cases) {
    std::string body = "HL*4*3*PT~\nTRN*2*P~\n";
    for (const auto& s : c.stcs) body += s + "~\n";
    const auto file = parse(file277(body));
    ASSERT_EQ(file.claims.size(), 1u) << c.stcs[0];
    const auto& claim = file.claims[0];
    EXPECT_EQ(claim.category, c.category) << c.stcs[0];
    EXPECT_EQ(claim.statusCode, c.code) << c.stcs[0];
    EXPECT_EQ(claim.level, c.level) << c.stcs[0];
    EXPECT_EQ(claim.messages, c.messages) << c.stcs[0];
  }
}

// The charge comes only from the first STC, whose "abc" is no amount, so the later "99" is
// ignored. After SVC, only the rejecting line status becomes a message with its STC12 text. REF
// and DTP segments after SVC belong to the line and leave the claim's fields empty.
TEST(Parse277ca, DatesChargesAndLineStatuses) {
  const auto file = parse(file277(
      "HL*4*3*PT~\nTRN*2*P~\nSTC*A1:20*20240301*WQ*abc~\nSTC*A3:21**U*99~\n"
      "SVC*HC:99213*100~\nSTC*A7:454*20240309**********BAD CODE~\nSTC*A2:20~\nREF*1K*LINEREF~\n"
      "DTP*472*D8*20240202~\n"));
  ASSERT_EQ(file.claims.size(), 1u);
  const auto& c = file.claims[0];
  EXPECT_EQ(c.category, "A3");
  EXPECT_EQ(c.statusDate, "2024-03-01");  // the rejecting STC has no date of its own
  EXPECT_EQ(c.charge, std::nullopt);      // the first STC's STC04 is not an amount
  EXPECT_EQ(c.messages, std::vector<std::string>{"Line rejected (A7:454): BAD CODE"});
  EXPECT_EQ(c.payerClaimNumber, "");  // service-line references are not the claim's
  EXPECT_EQ(c.serviceDate, "");
}

// The skipped claim takes no number, so the next claim is a3:k0, and a single ACK_NO_TRN issue is
// recorded.
TEST(Parse277ca, ClaimWithoutTrnIsSkippedAndFreesItsNumber) {
  const auto file = parse(file277(claimLoop(4, "", {"STC*A2:20"}) + claimLoop(5, "SECOND", {"STC*A2:20"})));
  ASSERT_EQ(file.claims.size(), 1u);
  EXPECT_EQ(file.claims[0].id, "a3:k0");
  EXPECT_EQ(file.claims[0].pcn, "SECOND");
  ASSERT_EQ(file.issues.size(), 1u);
  EXPECT_EQ(file.issues[0].code, "ACK_NO_TRN");
  EXPECT_EQ(file.issues[0].message, "Claim acknowledgment without TRN02 (patient control number) was skipped.");
  EXPECT_EQ(file.issues[0].segmentIndex, 9u);
}

// With no claim loops, the HL 21 and HL 19 statuses each become a batch. The first TRN gives
// gsControl and the second is ignored; stControl holds the STC01 composite and result holds its
// category. The summary adds the entity name, the QTY*90 claim count and the STC04 or AMT*YY
// amount.
TEST(Parse277ca, BatchStatuses) {
  const std::string batchOnly = x12({
      "ST*277*0001", "HL*1**20*1", "NM1*PR*2*ACME", "HL*2*1*21*1", "NM1*41*2*SUBMITTER INC", "TRN*2*BATCH77",
      "TRN*2*IGNORED", "STC*A1:19*20240305*WQ*1200.5", "QTY*90*12", "HL*3*2*19*0",
      "NM1*85*2*CLINIC*****XX*1234567893", "STC*A3:24*20240306**********NPI INVALID", "STC*A1:19*20240307",
      "AMT*YY*300", "SE*15*0001",
  });
  const auto file = parse(batchOnly);
  EXPECT_TRUE(file.claims.empty());
  ASSERT_EQ(file.batches.size(), 2u);
  const auto& received = file.batches[0];
  EXPECT_EQ(received.id, "a3:b0");
  EXPECT_EQ(received.gsControl, "BATCH77");
  EXPECT_EQ(received.stControl, "A1:19");
  EXPECT_EQ(received.transactionSet, "277CA");
  EXPECT_EQ(received.result, "A1");
  EXPECT_FALSE(received.rejected);
  EXPECT_EQ(received.ackDate, "2024-03-05");
  EXPECT_EQ(received.errors, std::vector<std::string>{
                                 "A1:19 \xE2\x80\x94 Received \xC2\xB7 Entity: SUBMITTER INC \xC2\xB7 12 claim(s) "
                                 "\xC2\xB7 $1200.5"});
  // The provider-level status has no TRN of its own and carries "BATCH"; it is rejected because of
  // A3.
  const auto& rejected = file.batches[1];
  EXPECT_EQ(rejected.gsControl, "BATCH");
  EXPECT_EQ(rejected.stControl, "A3:24");
  EXPECT_TRUE(rejected.rejected);
  // The later A1:19 neither adds a batch nor replaces the pending A3 status or its date.
  EXPECT_EQ(rejected.ackDate, "2024-03-06");  // the later A1 does not replace a pending status
  EXPECT_EQ(rejected.errors, std::vector<std::string>{
                                 "A3:24 \xE2\x80\x94 Returned as unprocessable \xC2\xB7 Entity: CLINIC \xC2\xB7 $300 "
                                 "\xC2\xB7 NPI INVALID"});

  // With claim statuses present only the rejected batch statuses stay.
  const auto mixed = parse(x12({"ST*277*0001", "HL*1**20*1", "HL*2*1*21*1", "STC*A1:19", "HL*3*2*19*1",
                                "STC*A8:562", "HL*4*3*PT", "TRN*2*P1", "STC*A2:20", "SE*10*0001"}));
  ASSERT_EQ(mixed.claims.size(), 1u);
  ASSERT_EQ(mixed.batches.size(), 1u);
  EXPECT_EQ(mixed.batches[0].id, "a3:b1");
  EXPECT_EQ(mixed.batches[0].errors[0], "A8:562 \xE2\x80\x94 Rejected for relational field error");
}

TEST(Parse277ca, EmptyFileWarns) {
  // Only statuses under HL 21 or HL 19 become batches, so this file yields ACK_EMPTY.
  const auto file = parse(x12({"ST*277*0001", "HL*1**20*1", "STC*A1:19", "SE*4*0001"}));
  EXPECT_TRUE(file.batches.empty());  // a status at level 20 is no batch status
  ASSERT_EQ(file.issues.size(), 1u);
  EXPECT_EQ(file.issues[0].code, "ACK_EMPTY");
  EXPECT_EQ(file.issues[0].message, "No claim-level (HL*PT) or batch-level acknowledgments found in this 277 file.");
}

TEST(Parse277ca, BatchStcWithoutCategoryIsNoStatus) {
  // An empty STC01 pends no category: no batch of its own, and a later status still takes its place.
  auto file = parse(x12({"ST*277*0001", "HL*1**20*1", "HL*2*1*21*1", "STC**20240305", "SE*5*0001"}));
  EXPECT_TRUE(file.batches.empty());
  ASSERT_EQ(file.issues.size(), 1u);
  EXPECT_EQ(file.issues[0].code, "ACK_EMPTY");

  // The later A1:19 fills the pending slot and keeps the empty STC's date of 2024-03-05.
  file = parse(x12({"ST*277*0001", "HL*1**20*1", "HL*2*1*21*1", "STC**20240305", "STC*A1:19", "SE*6*0001"}));
  ASSERT_EQ(file.batches.size(), 1u);
  EXPECT_EQ(file.batches[0].stControl, "A1:19");
  EXPECT_EQ(file.batches[0].ackDate, "2024-03-05");
}

// gsControl comes from AK102 and stControl from AK202, and ackDate comes from GS04, not from the
// ISA date. IK3 texts name the segment, position and loop, and IK4 texts name the element of the
// current IK3's segment. The IK4 of the composite position "1:2" is reported at CLM01 with its bad
// value.
TEST(Parse999, TransactionResponses) {
  const auto file = parse(x12({
      "ISA*00*          *00*          *ZZ*S              *ZZ*R              *240301*1200*^*00501*000000001*0*P*:",
      "GS*FA*S*R*20240306*1200*1*X*005010X231A1",
      "ST*999*0001*005010X231A1",
      "AK1*HC*4711*005010X222A1",
      "AK2*837*0001*005010X222A1",
      "IK3*CLM*12*2300*8",
      "IK4*2*782*1",
      "IK4*1:2*1028*Z9*ZZ",
      "IK5*R*5",
      "AK2*837*0002",
      "IK4*3**3",
      "IK3*NM1*20**I4",
      "IK3*SBR*3*2000B*ZZ",
      "IK5*A",
      "AK2*837*0003",
      "IK5*E",
      "AK9*P*3*3*1",
      "SE*17*0001",
  }));
  EXPECT_EQ(file.kind, "999");
  EXPECT_TRUE(file.claims.empty());
  EXPECT_TRUE(file.issues.empty());
  ASSERT_EQ(file.batches.size(), 3u);
  const auto& a = file.batches[0];
  EXPECT_EQ(a.id, "a3:b0");
  EXPECT_EQ(a.gsControl, "4711");
  EXPECT_EQ(a.stControl, "0001");
  EXPECT_EQ(a.transactionSet, "837");
  EXPECT_EQ(a.result, "R");
  EXPECT_TRUE(a.rejected);
  EXPECT_EQ(a.ackDate, "2024-03-06");
  EXPECT_EQ(a.errors, (std::vector<std::string>{
                          "Segment has data element errors: CLM (segment 12, loop 2300 \xE2\x80\x94 Claim)",
                          "Required data element missing in CLM02 (Total Claim Charge)",
                          "Element error Z9 in CLM01 (Patient Control Number) (value \"ZZ\")",
                      }));
  // In the second transaction, IK4*3**3 comes before its own IK3, so it still names CLM from the
  // first transaction. The I4 and ZZ codes give the "not used" text and a generic "Segment error
  // ZZ".
  const auto& b = file.batches[1];
  EXPECT_FALSE(b.rejected);
  EXPECT_EQ(b.result, "A");
  // The IK4 before this transaction's first IK3 names the previous IK3's segment.
  EXPECT_EQ(b.errors, (std::vector<std::string>{
                          "Too many data elements in CLM03",
                          "Implementation 'not used' segment present: NM1 (segment 20)",
                          "Segment error ZZ: SBR (segment 3, loop 2000B \xE2\x80\x94 Subscriber)",
                      }));
  EXPECT_FALSE(file.batches[2].rejected);
}

TEST(Parse999, RejectingCodesAndEmptyFiles) {
  // Only IK5 codes R, M, W and X count as rejected; A, E and P do not.
  for (const char* code : {"R", "M", "W", "X", "A", "E", "P"}) {
    const auto file = parse(x12({"ST*999*1", "AK1*HC*1", "AK2*837*1", std::string("IK5*") + code, "SE*5*1"}));
    ASSERT_EQ(file.batches.size(), 1u);
    EXPECT_EQ(file.batches[0].rejected, std::string("RMWX").find(code[0]) != std::string::npos) << code;
  }
  // An IK4 before any AK2 makes no batch, so the file gets ACK_EMPTY.
  const auto empty = parse(x12({"ST*999*1", "AK1*HC*1", "IK4*1*2*1", "AK9*A*0*0*0", "SE*4*1"}));
  EXPECT_TRUE(empty.batches.empty());
  ASSERT_EQ(empty.issues.size(), 1u);
  EXPECT_EQ(empty.issues[0].code, "ACK_EMPTY");
  EXPECT_EQ(empty.issues[0].message, "No AK2 transaction responses found in this 999 file.");
  // An IK4 without any IK3 names "segment".
  const auto bare = parse(x12({"ST*999*1", "AK2*837*1", "IK4*2**1", "SE*4*1"}));
  EXPECT_EQ(bare.batches[0].errors, std::vector<std::string>{"Required data element missing in segment02"});
}

TEST(ParseAck, RefusesOtherTransactionTypes) {
  // The first ST decides the file type, so a later ST*999 does not save a 276 or 837 file from the
  // fatal error.
  for (const char* first : {"ST*276*0001", "ST*837*0001"}) {
    try {
      parse(x12({first, "SE*2*0001", "ST*999*0002", "SE*2*0002"}));
      FAIL() << first;
    } catch (const X12FatalError& e) {
      EXPECT_STREQ(e.what(), "Not a 277CA or 999 acknowledgment (ST01 must be 277 or 999).");
    }
  }
  // ackLevelOf ignores the case of the category, treats A0 as Received and an empty category as
  // Other.
  EXPECT_EQ(ackLevelOf("a2"), AckLevel::Accepted);
  EXPECT_EQ(ackLevelOf("A0"), AckLevel::Received);
  EXPECT_EQ(ackLevelOf(""), AckLevel::Other);
}

}  // namespace
}  // namespace qv
