// The recovery queue's queries: filters, windows, payers, the totals and counts
// that follow the work items, the rows' masked identifiers, next steps and code
// explanations.
#include <gtest/gtest.h>

#include <array>

#include "codes/carc.h"
#include "codes/rarc.h"
#include "views_data/recovery_queue.h"

namespace qv {
namespace {

using T = RecoveryItemType;

// One recovery item for the test analysis. A negative daysLeft marks the item expired, and an
// empty one leaves it with no deadline.
struct ItemSpec {
  T type;
  std::string_view payer;
  std::string_view pcn;
  std::string_view procedure;
  Cents recoverable;
  std::optional<std::int64_t> daysLeft;
  std::vector<std::string_view> codes;
  std::string_view reason;
};

// An analysis holding only the given items (the queue reads nothing else).
struct Items : Analysis {
  // Holds a copy of each spec's code list, one per item in spec order. Each item's codes are taken
  // from these copies, not from the caller's specs.
  std::vector<std::vector<std::string_view>> codeLists;
  explicit Items(const std::vector<ItemSpec>& specs) {
    // Reserving up front means the push_backs below never reallocate codeLists. Each inner list
    // therefore stays where it was when its item took its codes.
    codeLists.reserve(specs.size());
    for (std::size_t n = 0; n < specs.size(); ++n) {
      const ItemSpec& s = specs[n];
      codeLists.push_back(s.codes);
      RecoveryItem i;
      // Ids follow spec position ("item0", "item1", ...). These are the ids that ids() reads back
      // and that the expectations name.
      i.id = texts.add("item" + std::to_string(n));
      i.type = s.type;
      i.payer = s.payer;
      i.pcn = s.pcn;
      // Every item gets the same patient and service date. Two items therefore share a work item
      // key exactly when type, payer, PCN and procedure match, as items 0 and 4 of kQueue do.
      i.patientKey = "DOE|J";
      i.procedure = s.procedure;
      i.serviceDate = "2026-01-05";
      i.recoverable = s.recoverable;
      i.daysLeft = s.daysLeft;
      // Only a negative count is expired: -2 is expired, 0 is not, and an item with no count is
      // never expired.
      i.expired = s.daysLeft && *s.daysLeft < 0;
      i.codes = codeLists.back();
      i.reason = s.reason;
      items.push_back(i);
    }
  }
};

QueueFilter q(std::optional<T> type = {}, std::optional<std::string> payer = {}, StatusFilter status = {},
              std::string search = {}) {
  QueueFilter f;
  f.type = type;
  f.payer = std::move(payer);
  f.status = status;
  f.search = std::move(search);
  return f;
}

QueueFilter searching(std::string search) { return q({}, {}, {}, std::move(search)); }

// A work item with only a status and a fixed timestamp; the three optional fields between them
// stay empty.
WorkItem entry(WorkStatus status) { return {status, std::nullopt, std::nullopt, std::nullopt, "2026-03-01T00:00:00.000Z"}; }

// Turns the positions the index returns, which are indexes into a.items, back into the ids the
// expectations compare.
std::vector<std::string> ids(const Analysis& a, const std::vector<std::uint32_t>& positions) {
  std::vector<std::string> out;
  for (const std::uint32_t p : positions) out.emplace_back(a.items[p].id);
  return out;
}

// Items 0 and 4 differ only in amount, deadline and codes, so they share one work item. Item 3 has
// no deadline, item 4 is expired, and item 5 has zero days and no codes. Payer names vary in case
// and one is non-ASCII, which exercises the payers() ordering.
const std::vector<ItemSpec> kQueue = {
    {T::Denial, "ACME", "A1", "99213", 5000, 40, {"CO-50", "N290"}, "Denied CO-50: Not medically necessary."},
    {T::PartialDenial, "Zeta Health", "Z1", "97110", 3000, 20, {"CO-97"}, "Partially denied: CO-97."},
    {T::Plb, "ACME", "ICN9", "PLB WO", 2000, 10, {"PLB-WO"}, "PLB WO offset of $20.00 (ref ICN9)."},
    {T::Underpayment, "\xC3\x84rzte Kasse", "B7", "99214", 1000, std::nullopt, {"CO-45"}, "Allowed below contract."},
    {T::Denial, "ACME", "A1", "99213", 500, -2, {"CO-29"}, "Denied CO-29."},
    {T::Denial, "aetna", "C3", "99213", 100, 0, {}, "Claim denied (CLP02=4)."},
};

class RecoveryQueue : public ::testing::Test {
 protected:
  Items analysis{kQueue};
  HeldWorkItems work;
  QueueIndex index;
  PhiRedactor plain;

  // Syncs before every filter, so changes made to work since the last pass are seen. The
  // generation goes with the redactor: tests pass 1 for the plain one, 2 for a masking one, and 3
  // when the plain one is used again.
  std::vector<std::string> pass(const QueueFilter& f, PhiRedactor& redactor, std::uint64_t generation = 1) {
    index.sync(1, analysis, work);
    return ids(analysis, index.filter(f, redactor, generation));
  }
  std::vector<std::string> pass(const QueueFilter& f) { return pass(f, plain); }
  std::string key(std::size_t item) const { return workItemKey(analysis.items[item]); }
};

TEST_F(RecoveryQueue, FiltersByTypePayerAndStatusInTheAnalysisOrder) {
  // With no work entries every item is to do, so all six pass, in analysis order.
  EXPECT_EQ(pass(q()), (std::vector<std::string>{"item0", "item1", "item2", "item3", "item4", "item5"}));
  EXPECT_EQ(pass(q(T::Denial)), (std::vector<std::string>{"item0", "item4", "item5"}));
  EXPECT_EQ(pass(q({}, "ACME")), (std::vector<std::string>{"item0", "item2", "item4"}));
  EXPECT_EQ(pass(q(T::Denial, "aetna")), std::vector<std::string>{"item5"});
  EXPECT_TRUE(pass(q({}, "acme")).empty());  // exactly the payer's text
  EXPECT_TRUE(pass(q({}, "Nobody")).empty());

  // Items 0 and 4 share one work item: same type, payer, PCN, procedure and date.
  ASSERT_EQ(key(0), key(4));
  // Item 0's key is also item 4's, so this one entry makes both count as recovered.
  work.set(key(0), entry(WorkStatus::Recovered));
  work.set(key(1), entry(WorkStatus::WrittenOff));
  work.set(key(2), entry(WorkStatus::Appealed));
  work.set(key(3), entry(WorkStatus::Todo));
  // Recovered items 0 and 4 and written-off item 1 drop out. Appealed item 2 and to-do item 3
  // stay, along with item 5, which has no entry.
  EXPECT_EQ(pass(q()), (std::vector<std::string>{"item2", "item3", "item5"}));
  EXPECT_EQ(pass(q({}, {}, {StatusFilter::Kind::Is, WorkStatus::Recovered})),
            (std::vector<std::string>{"item0", "item4"}));
  // To do: items without a work item and those set back to it.
  EXPECT_EQ(pass(q({}, {}, {StatusFilter::Kind::Is, WorkStatus::Todo})), (std::vector<std::string>{"item3", "item5"}));
  EXPECT_EQ(pass(q({}, {}, {StatusFilter::Kind::All})).size(), 6u);

  // Removing an entry makes the items to do again; a whole new map replaces every status.
  work.set(key(0), std::nullopt);
  // Item 1 is still written off, so it alone stays hidden.
  EXPECT_EQ(pass(q()), (std::vector<std::string>{"item0", "item2", "item3", "item4", "item5"}));
  WorkItemMap fresh;
  fresh.emplace(key(5), entry(WorkStatus::Recovered));
  // replace drops every earlier entry. Items 0 to 4 are to do again, and only item 5, now
  // recovered, is hidden.
  work.replace(std::move(fresh));
  EXPECT_EQ(pass(q()), (std::vector<std::string>{"item0", "item1", "item2", "item3", "item4"}));
  // The index's per-item lookups follow the replacement too: item 1's written-off entry is gone,
  // so it has no work item.
  EXPECT_EQ(index.status(5), WorkStatus::Recovered);
  EXPECT_EQ(index.work(1), nullptr);
}

// Five thousand single updates cycle through all six keys, alternating Appealed and Recovered. The
// index syncs at n = 0, 997, 1994 and so on, and once more at the end. It must then agree item by
// item with an index synced once from the final map.
TEST_F(RecoveryQueue, FollowsALongRunOfSingleChanges) {
  for (int n = 0; n < 5000; ++n) {
    work.set(key(n % 6), entry(n % 2 ? WorkStatus::Recovered : WorkStatus::Appealed));
    if (n % 997 == 0) pass(q());
  }
  pass(q());
  QueueIndex fresh;
  fresh.sync(1, analysis, work);
  for (std::size_t i = 0; i < analysis.items.size(); ++i) EXPECT_EQ(index.status(i), fresh.status(i)) << i;
}

TEST_F(RecoveryQueue, SearchesTheMaskedPcnProcedureCodesAndReasonLowerCased) {
  // Matching ignores case: "n290" finds the code N290, and "MEDICALLY" finds text in the reason.
  EXPECT_EQ(pass(searching("n290")), std::vector<std::string>{"item0"});
  EXPECT_EQ(pass(searching("MEDICALLY")), std::vector<std::string>{"item0"});
  // One search can span fields: "99213 co-29" matches item 4's procedure followed by its first
  // code, which no other item has.
  EXPECT_EQ(pass(searching("99213 co-29")), std::vector<std::string>{"item4"});
  EXPECT_EQ(pass(searching("z1")), std::vector<std::string>{"item1"});
  EXPECT_TRUE(pass(searching("zzz")).empty());
  // An item without codes still has a blank in their place.
  EXPECT_EQ(pass(searching("99213  claim")), std::vector<std::string>{"item5"});

  // While masking is on, the PCN is searched as its token (a PLB item's as an ICN token).
  PhiRedactor masked(true);
  // The first PCN masked gets token PCN-1. Items 0 and 4 share PCN A1 and so share the token.
  EXPECT_EQ(masked.token(RedactionCategory::Pcn, "A1"), "PCN-1");
  EXPECT_TRUE(pass(searching("a1"), masked, 2).empty());
  // The trailing blank still matches, since the token is followed by a separator in the searched
  // text.
  EXPECT_EQ(pass(searching("pcn-1 "), masked, 2), (std::vector<std::string>{"item0", "item4"}));
  // Item 2 is a PLB item, so its reference ICN9 is masked in the ICN category and becomes ICN-1.
  EXPECT_EQ(pass(searching("icn-1"), masked, 2), std::vector<std::string>{"item2"});
  // Nor is a PLB reference found by its value through the item's reason.
  EXPECT_TRUE(pass(searching("icn9"), masked, 2).empty());
  // A rebuilt redactor (another generation) is searched with its own texts.
  EXPECT_EQ(pass(searching("a1"), plain, 3), (std::vector<std::string>{"item0", "item4"}));
}

// Total and recoverable cover every passing item, not just the rows. ACME passes items 0, 2 and 4,
// giving total 3 and recoverable 5000 + 2000 + 500 = 7500. Offset 1 with count 5 leaves rows for
// items 2 and 4.
TEST_F(RecoveryQueue, AnswersAWindowWithTheCountAndSumOfEveryPassingItem) {
  index.sync(1, analysis, work);
  PhiRedactor masked(true);
  const QueueWindow w = index.window(q({}, "ACME"), 1, 5, masked, 7);
  EXPECT_EQ(w.total, 3u);
  EXPECT_EQ(w.recoverable, 7500);
  ASSERT_EQ(w.rows.size(), 2u);
  // position is the item's index in the analysis, not its place among the passing items.
  EXPECT_EQ(w.rows[0].position, 2u);
  EXPECT_EQ(w.rows[0].item, &analysis.items[2]);
  EXPECT_EQ(w.rows[0].pcn, "ICN-1");
  // Masking also replaces the reference inside the reason text, not only the PCN column.
  EXPECT_EQ(w.rows[0].reason, "PLB WO offset of $20.00 (ref ICN-1).");
  EXPECT_EQ(w.rows[0].patient, "Name-1");
  EXPECT_EQ(w.rows[0].key, key(2));
  EXPECT_EQ(w.rows[1].pcn, "PCN-1");
  // Offset 6 is the end of the six passing items, so there are no rows. An offset far past the end
  // still reports the full total.
  EXPECT_EQ(index.window(q(), 6, 10, plain, 1).rows.size(), 0u);
  EXPECT_EQ(index.window(q(), 99, 10, plain, 1).total, 6u);

  const QueueWindow first = index.window(q(), 0, 1, plain, 1);
  ASSERT_EQ(first.rows.size(), 1u);
  const QueueRow& row = first.rows[0];
  EXPECT_EQ(row.pcn, "A1");
  EXPECT_EQ(row.reason, "Denied CO-50: Not medically necessary.");
  EXPECT_EQ(index.window(q(T::Plb), 0, 1, plain, 1).rows[0].reason, "PLB WO offset of $20.00 (ref ICN9).");
  // Unmasked, the patient key "DOE|J" is shown as "DOE, J.".
  EXPECT_EQ(row.patient, "DOE, J.");
  EXPECT_EQ(row.status, WorkStatus::Todo);
  EXPECT_EQ(row.work, nullptr);
  // One explanation per code the tables know, in the item's code order.
  ASSERT_EQ(row.explanations.size(), 2u);
  EXPECT_EQ(row.explanations[0].code, "CO-50");
  EXPECT_EQ(row.explanations[1].code, "N290");
  EXPECT_EQ(row.advice, carcAdvice(*lookupCarc("50")));
}

// Each payer appears once, though ACME has three items. Uppercase names come before lowercase, and
// the non-ASCII name comes last.
TEST_F(RecoveryQueue, ListsThePayersOfAllItemsByCharacterCode) {
  index.sync(1, analysis, work);
  const std::vector<std::string_view> expected = {"ACME", "Zeta Health", "aetna", "\xC3\x84rzte Kasse"};
  EXPECT_EQ(index.payers(), expected);
}

// The work map holds an entry whose key matches no item. The summary ignores it, so nothing is
// recovered and nothing is open.
TEST(RecoveryQueueSummary, AnAnalysisWithoutItemsAnswersEmpty) {
  const Items none({});
  HeldWorkItems work;
  work.set("denial|P|1|x|2026-01-05", WorkItem{WorkStatus::Recovered, {}, {}, 100, ""});
  QueueIndex index;
  index.sync(4, none, work);
  PhiRedactor plain;
  const QueueWindow w = index.window(QueueFilter{}, 0, 50, plain, 1);
  EXPECT_EQ(w.total, 0u);
  EXPECT_TRUE(w.rows.empty());
  EXPECT_TRUE(index.payers().empty());
  const WorkSummary s = index.summary();
  EXPECT_EQ(s.openItems, 0);
  EXPECT_EQ(s.totals.recoveredCount, 0);
}

TEST(RecoveryQueueSummary, CountsOpenItemsTotalsAndWhatIsDueSoon) {
  // Days left at the boundaries: 0 to 30 is due soon, 14 and less critical.
  const Items a({{T::Denial, "P", "1", "x", 100, 0, {}, ""},
                 {T::Denial, "P", "2", "x", 200, 14, {}, ""},
                 {T::Denial, "P", "3", "x", 400, 15, {}, ""},
                 {T::Denial, "P", "4", "x", 800, 30, {}, ""},
                 {T::Denial, "P", "5", "x", 1600, 31, {}, ""},
                 {T::Denial, "P", "6", "x", 3200, -1, {}, ""},
                 {T::Denial, "P", "7", "x", 6400, std::nullopt, {}, ""},
                 {T::Denial, "P", "8", "x", 12800, 5, {}, ""},
                 {T::Denial, "P", "9", "x", 25600, 5, {}, ""}});
  HeldWorkItems work;
  // recoveredCents reports this entry's fourth field, 1000, not item 7's recoverable of 12800.
  work.set(workItemKey(a.items[7]), WorkItem{WorkStatus::Recovered, {}, {}, 1000, ""});
  // For this written-off item, confirmed cents take the entry's third field, 500, not item 8's
  // 25600.
  work.set(workItemKey(a.items[8]), WorkItem{WorkStatus::WrittenOff, {}, 500, {}, ""});
  work.set(workItemKey(a.items[1]), WorkItem{WorkStatus::Appealed, {}, {}, {}, ""});
  QueueIndex index;
  index.sync(3, a, work);
  const WorkSummary s = index.summary();
  // Items 0 to 6 are open. Recovered item 7 and written-off item 8 are not, while appealed item 1
  // still is.
  EXPECT_EQ(s.openItems, 7);
  // Open items 0, 1, 2 and 3 (0, 14, 15 and 30 days) are due soon. Item 4 at 31 days, expired item
  // 5 and item 6 with no deadline are not. Items 7 and 8 at 5 days are no longer open. Items 0 and
  // 1 are critical.
  EXPECT_EQ(s.dueSoon.count, 4);
  EXPECT_EQ(s.dueSoon.critical, 2);
  EXPECT_EQ(s.dueSoon.atRisk, 100 + 200 + 400 + 800);
  // Suspected cents sum every item's recoverable, open or not: 100 + 200 + ... + 25600 = 51100.
  EXPECT_EQ(s.totals.suspectedCents, 51100);
  // Confirmed cents add appealed item 1's recoverable, recovered item 7's recoverable and the
  // written-off entry's 500.
  EXPECT_EQ(s.totals.confirmedCents, 200 + 12800 + 500);
  EXPECT_EQ(s.totals.confirmedCount, 3);
  EXPECT_EQ(s.totals.recoveredCents, 1000);
  EXPECT_EQ(s.totals.recoveredCount, 1);
}

TEST(NextStepAdvice, ChoosesBySentenceTable) {
  // Builds a minimal item from type, codes, expired flag and recoverable, and copies out the
  // advice text.
  const auto advice = [](T type, std::vector<std::string_view> codes, bool expired = false, Cents recoverable = 100) {
    RecoveryItem i;
    i.type = type;
    i.codes = codes;
    i.expired = expired;
    i.recoverable = recoverable;
    return std::string(nextStepAdvice(i));
  };
  // rfind starting at position 0 can only match at the start of the text.
  const auto startsWith = [](const std::string& text, std::string_view start) { return text.rfind(start, 0) == 0; };
  EXPECT_TRUE(startsWith(advice(T::CobFollowup, {}), "Verify crossover receipt"));
  EXPECT_TRUE(startsWith(advice(T::FrontEndReject, {}), "Fix the rejected field"));
  EXPECT_TRUE(startsWith(advice(T::GhostAr, {"NO-835", "277CA-A1:20"}, true), "The payer acknowledged this claim"));
  EXPECT_TRUE(startsWith(advice(T::GhostAr, {"277CA-A5"}, false), "The payer has the claim."));
  EXPECT_TRUE(startsWith(advice(T::GhostAr, {"277CA-A3"}, true), "Timely filing window passed."));
  // A bare "277CA-A" with nothing after the letter falls to the generic status check.
  EXPECT_TRUE(startsWith(advice(T::GhostAr, {"277CA-A"}, false), "Check claim status"));
  EXPECT_TRUE(startsWith(advice(T::Underpayment, {}), "Compare to your contract rate"));
  EXPECT_TRUE(startsWith(advice(T::Downcode, {}), "Pull the clinical note"));
  EXPECT_TRUE(startsWith(advice(T::Co45Zero, {}), "Call provider relations"));
  // A PLB item with a positive recoverable gets the dispute advice; one with zero gets the
  // matching advice.
  EXPECT_TRUE(startsWith(advice(T::Plb, {}, false, 1), "Dispute this PLB offset"));
  EXPECT_TRUE(startsWith(advice(T::Plb, {}, false, 0), "Match the referenced claim"));
  // Denials: the first code with a group part and a known CARC; remark codes are skipped.
  EXPECT_EQ(advice(T::Denial, {"N290", "CO-197"}), carcAdvice(*lookupCarc("197")));
  // "CO-ZZ9" has no known CARC and "-50" has no group part, so PR-1 is the first code used.
  EXPECT_EQ(advice(T::PartialDenial, {"CO-ZZ9", "-50", "PR-1"}), carcAdvice(*lookupCarc("1")));
  EXPECT_EQ(advice(T::Denial, {"N290", "MA130"}), "Review the remark codes and decide whether to appeal or correct.");
  EXPECT_EQ(advice(T::Denial, {"CO-ZZ9"}), "Review the remark codes and decide whether to appeal or correct.");
}

TEST(CodeExplanations, ExplainWhatTheTablesKnow) {
  const std::vector<std::string_view> codes = {"CO-197", "PR-1", "N290", "CO-ZZ9", "ZZ", "PLB-WO", "OA-23"};
  // Of seven codes, CO-ZZ9, ZZ and PLB-WO are dropped. The four kept stay in input order.
  const auto e = explainCodes(codes);
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].code, "CO-197");
  EXPECT_EQ(e[0].text, lookupCarc("197")->title);
  // The CO group leaves patient responsibility false, while PR-1 below sets it.
  EXPECT_FALSE(e[0].patientResponsibility);
  ASSERT_TRUE(e[0].scenario);
  EXPECT_EQ(*e[0].scenario, findCoreScenario(*lookupCarc("197")->coreScenario)->label);
  EXPECT_EQ(e[1].code, "PR-1");
  EXPECT_TRUE(e[1].patientResponsibility);
  EXPECT_EQ(e[2].text, lookupRarc("N290")->text);
  // A remark code's explanation carries its RARC text and no scenario.
  EXPECT_FALSE(e[2].scenario);
  EXPECT_EQ(e[3].code, "OA-23");
}

}  // namespace
}  // namespace qv
