// Acknowledgement linking: which 277CA status and 999 response answer a claim.
#include <gtest/gtest.h>

#include "analysis/ack_link.h"

namespace qv {
namespace {

// The default charge of 10000 equals status()'s charge, so claims and statuses match on charge
// unless a test changes one of them.
SubmittedClaim claim(std::string id, std::string pcn, Cents charge = 10000) {
  SubmittedClaim c;
  c.id = std::move(id);
  c.pcn = std::move(pcn);
  c.charge = charge;
  c.billingNpi = "1999999984";
  c.billingTin = "123456789";
  return c;
}

// The id joins the PCN, category and date, so each status differs; the level comes from
// ackLevelOf, and the entity defaults to PR.
AckClaim status(std::string pcn, std::string category, std::string date, std::string entity = "PR") {
  AckClaim s;
  s.id = "a1:k" + pcn + category + date;
  s.pcn = std::move(pcn);
  s.category = category;
  s.statusCode = "20";
  s.entity = std::move(entity);
  s.level = ackLevelOf(category);
  s.statusDate = std::move(date);
  s.charge = 10000;
  return s;
}

// Only a result of "R" sets rejected.
AckBatch batch(std::string gs, std::string st, std::string result, std::string date) {
  AckBatch b;
  b.id = "a2:b" + gs + st + date;
  b.gsControl = std::move(gs);
  b.stControl = std::move(st);
  b.result = result;
  b.rejected = result == "R";
  b.ackDate = std::move(date);
  return b;
}

// The claims stay alive for the test's duration; links point into the ack files.
std::vector<const SubmittedClaim*> subs(std::vector<SubmittedClaim> claims) {
  // keep owns every claim made across all calls and is never cleared, so pointers from earlier
  // tests stay valid.
  static std::vector<std::unique_ptr<SubmittedClaim>> keep;
  std::vector<const SubmittedClaim*> out;
  for (auto& c : claims) {
    keep.push_back(std::make_unique<SubmittedClaim>(std::move(c)));
    out.push_back(keep.back().get());
  }
  return out;
}

// Wraps everything into one ack file with the id a1.
std::vector<AckFile> acks(std::vector<AckClaim> statuses, std::vector<AckBatch> batches = {}) {
  AckFile f;
  f.id = "a1";
  f.claims = std::move(statuses);
  f.batches = std::move(batches);
  return {f};
}

// The pointers point into `files`, which must outlive the links made from them.
std::vector<const AckFile*> pointers(const std::vector<AckFile>& files) {
  std::vector<const AckFile*> out;
  for (const auto& f : files) out.push_back(&f);
  return out;
}

// Only digits are compared, and an empty side matches any ID.
TEST(IdDigitsMatch, ComparesDigitsOnly) {
  EXPECT_TRUE(idDigitsMatch("12-3456789", "123456789"));
  EXPECT_TRUE(idDigitsMatch("", "123456789"));
  EXPECT_TRUE(idDigitsMatch("123", ""));
  EXPECT_FALSE(idDigitsMatch("12-3456780", "123456789"));
}

// The status PCN "abc1 " still matches the claim's "ABC1", and a hyphenated TIN matches plain
// digits. Statuses with another TIN or NPI never link, and a charge of 999 fails s1:c0's 10000.
// The chargeless A1 status still sets the first accepted date.
TEST(LinkAcks, FiltersStatusesByPcnProviderAndCharge) {
  auto tin = status("abc1 ", "A2", "2026-02-01");
  tin.providerTin = "12-3456789";
  auto otherTin = status("ABC1", "A3", "2026-02-09");
  otherTin.providerTin = "987654321";
  auto otherNpi = status("ABC1", "A3", "2026-02-09");
  otherNpi.providerNpi = "1111111111";
  auto otherCharge = status("ABC1", "A3", "2026-02-09");
  otherCharge.charge = 999;
  auto nullCharge = status("ABC1", "A1", "2026-01-20");
  nullCharge.charge = std::nullopt;
  const auto submitted = subs({claim("s1:c0", "ABC1"), claim("s1:c1", "ABC1", 0), claim("s1:c2", "NONE")});
  const auto files = acks({tin, otherTin, otherNpi, otherCharge, nullCharge});
  const AckLinks links = linkAcks(submitted, pointers(files));

  ASSERT_TRUE(links.contains("s1:c0"));
  EXPECT_EQ(links.at("s1:c0").claim, &files[0].claims[0]);
  EXPECT_EQ(links.at("s1:c0").firstAcceptedDate, "2026-01-20");  // received counts
  EXPECT_EQ(links.at("s1:c0").batch, nullptr);
  // A claim charge of 0 accepts any status charge: the later rejection is kept.
  EXPECT_EQ(links.at("s1:c1").claim, &files[0].claims[3]);
  EXPECT_FALSE(links.contains("s1:c2"));
  // With no ack files there are no links.
  EXPECT_TRUE(linkAcks(submitted, {}).empty());
}

// The latest date wins, and on equal dates the rejection wins in either file order.
// firstAcceptedDate is the earliest accepted date, and an undated rejection alone leaves it empty.
TEST(LinkAcks, TheLatestStatusCountsAndARejectionWinsATie) {
  const struct {
    std::vector<std::pair<const char*, const char*>> statuses;  // category and date, in file order
    const char* category;
    const char* first;
  } cases[] = {
      {{{"A2", "2026-02-01"}, {"A7", "2026-02-03"}}, "A7", "2026-02-01"},
      {{{"A7", "2026-02-03"}, {"A2", "2026-02-05"}}, "A2", "2026-02-05"},
      {{{"A2", "2026-02-03"}, {"A7", "2026-02-03"}}, "A7", "2026-02-03"},
      {{{"A7", "2026-02-03"}, {"A2", "2026-02-03"}}, "A7", "2026-02-03"},
      {{{"A7", ""}}, "A7", ""},
  };
  for (const auto& c : cases) {
    std::vector<AckClaim> statuses;
    for (const auto& [category, date] : c.statuses) statuses.push_back(status("P1", category, date));
    const auto files = acks(statuses);
    const auto links = linkAcks(subs({claim("s1:c0", "P1")}), pointers(files));
    ASSERT_TRUE(links.contains("s1:c0"));
    EXPECT_EQ(links.at("s1:c0").claim->category, c.category) << c.statuses.size();
    EXPECT_EQ(links.at("s1:c0").firstAcceptedDate, c.first);
  }
}

// Envelope numbers match with leading zeros ignored, so "000123"/"0001" matches "123"/"1", and of
// two matching batches the later date wins. A claim with no envelope gets no link.
TEST(LinkAcks, FindsTheBatchByEnvelopeNumbers) {
  auto withEnvelope = claim("s1:c0", "P1");
  withEnvelope.gsControl = "123";
  withEnvelope.stControl = "1";
  auto csvClaim = claim("csv1:c0", "P2");  // practice-management CSV: no envelope
  const auto files = acks({}, {batch("000123", "0001", "A", "2026-01-05"), batch("123", "1", "R", "2026-01-04"),
                               batch("9", "9", "A", "2026-01-05"), batch("9", "9", "E", "2026-01-05")});
  const auto links = linkAcks(subs({withEnvelope, csvClaim}), pointers(files));
  ASSERT_TRUE(links.contains("s1:c0"));
  EXPECT_EQ(links.at("s1:c0").claim, nullptr);
  EXPECT_EQ(links.at("s1:c0").batch, &files[0].batches[0]);
  EXPECT_EQ(ackCodeLabel(links.at("s1:c0")), "999-A");
  EXPECT_FALSE(links.contains("csv1:c0"));

  auto tie = claim("s1:c1", "P3");
  tie.gsControl = "09";
  tie.stControl = "009";
  // "09"/"009" matches "9"/"9"; the two batches share a date, so the one later in the file wins.
  EXPECT_EQ(linkAcks(subs({tie}), pointers(files)).at("s1:c1").batch->result, "E");  // equal dates: the later one
}

// The rejection text leaves out the "Also" message and joins the others with "; ". The entity code
// chooses who rejected the claim. An empty status code still shows "A6:" in the text, while the
// label has no colon.
TEST(AckTexts, CodeLabelAndRejectionSentence) {
  auto rejected = status("P1", "A7", "2026-02-03");
  rejected.statusCode = "21";
  rejected.messages = {"Line rejected (A7:454)", "Also A7:562", "Missing subscriber"};
  AckLink link{&rejected, nullptr, ""};
  EXPECT_EQ(ackCodeLabel(link), "277CA-A7:21");
  EXPECT_EQ(ackRejectionText(link),
            "Rejected by the payer on 2026-02-03 (277CA A7:21) \u2014 Line rejected (A7:454); Missing subscriber");

  const struct { const char* entity; const char* who; } entities[] = {
      {"41", "the clearinghouse"}, {"AY", "the clearinghouse"}, {"85", "a front-end edit"}};
  for (const auto& e : entities) {
    auto s = status("P1", "A6", "", e.entity);
    s.statusCode = "";
    EXPECT_EQ(ackRejectionText({&s, nullptr, ""}), std::string("Rejected by ") + e.who + " (277CA A6:)");
    EXPECT_EQ(ackCodeLabel({&s, nullptr, ""}), "277CA-A6");
  }

  // Only the first two batch errors reach the text, and with no date the "on" part is dropped.
  auto b = batch("1", "1", "R", "2026-01-05");
  b.errors = {"Segment has data element errors: CLM (segment 12)", "Required data element missing in CLM02", "third"};
  EXPECT_EQ(ackRejectionText({nullptr, &b, ""}),
            "837 transaction rejected by the clearinghouse on 2026-01-05 (999 R) \u2014 Segment has data element "
            "errors: CLM (segment 12); Required data element missing in CLM02");
  b.errors.clear();
  b.ackDate.clear();
  EXPECT_EQ(ackRejectionText({nullptr, &b, ""}), "837 transaction rejected by the clearinghouse (999 R)");
  // A link with neither a claim nor a batch is labelled "999-?".
  EXPECT_EQ(ackCodeLabel({nullptr, nullptr, ""}), "999-?");
}

}  // namespace
}  // namespace qv
