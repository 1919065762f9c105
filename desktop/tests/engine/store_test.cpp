// The engine's store of parsed files: adopting a batch's texts under their
// file ids, reading records by handle, releasing them.
#include <gtest/gtest.h>

#include "engine/abi/store.h"
#include "fixture_text.h"
#include "ingest/csv_import.h"
#include "ingest/demo_data.h"
#include "ingest/parse_batch.h"
#include "ingest/remit_records.h"

namespace qv {
namespace {

TEST(EngineStore, AdoptsWhatTheBatchParsedUnderTheSameIds) {
  const auto set = buildDemoFiles("2024-06-15");
  std::vector<ParseInputFile> files;
  for (const auto& f : set.files) files.push_back({f.name, bytesOf(f.text)});
  const std::string ack = test::x12({"ST*999*1", "AK2*837*1", "IK5*R", "SE*4*1"});
  files.push_back({"a.999", bytesOf(ack)});
  ParseBatch batch;
  const auto entries = batch.parseFiles(files);

  EngineStore store;
  const EngineHandle s = store.adopt837(*entries[0].text, entries[0].name, entries[0].submission->id);
  const EngineHandle r = store.adoptRemit(*entries[1].text, entries[1].name, entries[1].remit->id,
                                          static_cast<std::uint64_t>(entries[1].remit->size));
  const EngineHandle a = store.adoptAck(*entries[4].text, entries[4].name, entries[4].ack->id);
  EXPECT_EQ(store.size(), 3u);
  EXPECT_NE(s, r);

  ASSERT_NE(store.submission(s), nullptr);
  EXPECT_EQ(store.submission(s)->id, "s1");
  EXPECT_EQ(store.submission(s)->claims.size(), entries[0].submission->claims.size());
  ASSERT_NE(store.remit(r), nullptr);
  EXPECT_EQ(store.remit(r)->id, "r2");
  EXPECT_EQ(store.remit(r)->size, entries[1].remit->size);
  EXPECT_EQ(store.remit(r)->payments[0].totals.sumClaimPaid, entries[1].remit->payments[0].totals.sumClaimPaid);
  EXPECT_EQ(store.remit(r)->segments().size(), entries[1].remit->segments().size());
  ASSERT_NE(store.ack(a), nullptr);
  EXPECT_EQ(store.ack(a)->id, "a5");
  EXPECT_TRUE(store.ack(a)->batches[0].rejected);
  // A handle of another kind reads as nothing.
  EXPECT_EQ(store.remit(s), nullptr);
  EXPECT_EQ(store.ack(r), nullptr);

  const CsvRows rows = {{"DOS", "CPT", "Charge"}, {"2024-03-01", "99213", "10"}};
  CsvColumnMapping mapping;
  mapping.set("dos", 0);
  mapping.set("cpt", 1);
  mapping.set("charge", 2);
  const EngineHandle c = store.adoptSubmission(csvToSubmissionFile(rows, mapping, "pm.csv", "csv3"));
  EXPECT_EQ(store.submission(c)->kind, "CSV");
  EXPECT_EQ(store.handles(StoredKind::Submission), (std::vector<EngineHandle>{s, c}));
  EXPECT_EQ(store.handles(StoredKind::Remit), std::vector<EngineHandle>{r});

  EXPECT_TRUE(store.release(s));
  EXPECT_FALSE(store.release(s));
  EXPECT_EQ(store.submission(s), nullptr);
  store.clear();
  EXPECT_EQ(store.size(), 0u);
  EXPECT_EQ(store.remit(r), nullptr);
  // Handles are never reused.
  EXPECT_GT(store.adoptAck(*entries[4].text, "again", "a9"), c);
}

TEST(EngineStore, FatalDefectsPassThroughAndKeepNothing) {
  EngineStore store;
  EXPECT_THROW(store.adoptRemit(test::x12({"ST*837*1", "SE*2*1"}), "x", "r1", 10), X12FatalError);
  EXPECT_THROW(store.adopt837("not x12", "x", "s1"), X12FatalError);
  EXPECT_EQ(store.size(), 0u);
}

}  // namespace
}  // namespace qv
