// Every file of the real-world sample corpus through the parse batch: each
// gives an entry of its kind, or the error for a file that is not readable.
#include <gtest/gtest.h>

#include <map>

#include "fixture_text.h"
#include "ingest/parse_batch.h"
#include "ingest/remit_records.h"
#include "zip_fixture.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Files that are not readable as any kind, with the error they give.
const std::map<std::string, std::string> kUnreadable = {
    {"837P/neg-utf16le-truncated.txt", kNotRecognizedMessage},
};

TEST(FormatsCorpus, EveryFileGivesAnEntryOfItsKind) {
  const fs::path dir = test::corpusDir();
  if (dir.empty()) GTEST_SKIP() << "sample corpus not found (set QV_CORPUS_DIR)";
  std::vector<std::string> names, bytes;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const auto ext = e.path().extension();
    if (!e.is_regular_file() || ext == ".md" || ext == ".tsv") continue;
    names.push_back(fs::relative(e.path(), dir).generic_string());
    bytes.push_back(test::readFileBytes(e.path()));
  }
  ASSERT_GE(names.size(), 40u);
  std::vector<ParseInputFile> files;
  for (std::size_t i = 0; i < names.size(); ++i) files.push_back({names[i], bytesOf(bytes[i])});

  ParseBatch batch;
  const auto entries = batch.parseFiles(files);
  ASSERT_EQ(entries.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto& e = entries[i];
    const std::string folder = names[i].substr(0, names[i].find('/'));
    EXPECT_EQ(e.name, names[i]);
    if (const auto bad = kUnreadable.find(names[i]); bad != kUnreadable.end()) {
      EXPECT_EQ(e.type, ParseEntryType::Error) << names[i];
      EXPECT_EQ(e.message, bad->second) << names[i];
      continue;
    }
    if (folder == "835") {
      ASSERT_EQ(e.type, ParseEntryType::Remit) << names[i] << ": " << e.message;
      EXPECT_FALSE(e.remit->payments.empty()) << names[i];
      EXPECT_EQ(e.remit->size, static_cast<std::int64_t>(bytes[i].size())) << names[i];
    } else if (folder.rfind("837", 0) == 0) {
      ASSERT_EQ(e.type, ParseEntryType::Submission) << names[i] << ": " << e.message;
      EXPECT_EQ(e.submission->kind, folder) << names[i];
      EXPECT_FALSE(e.submission->claims.empty()) << names[i];
    } else {
      ASSERT_EQ(e.type, ParseEntryType::Ack) << names[i] << ": " << e.message;
      EXPECT_EQ(e.ack->kind, folder) << names[i];
    }
    ASSERT_NE(e.text, nullptr) << names[i];
  }

  // Zipped in folders, the same files give entries of the same types under the
  // archive's name and their base names; the numbering goes on.
  std::vector<test::ZipFixtureEntry> zipped;
  for (std::size_t i = 0; i < names.size(); ++i) zipped.emplace_back("corpus/" + names[i], bytes[i]);
  const std::string zip = test::makeZip(zipped);
  const auto fromZip = batch.parseFiles({{"corpus.zip", bytesOf(zip)}});
  ASSERT_EQ(fromZip.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(fromZip[i].type, entries[i].type) << names[i];
    EXPECT_EQ(fromZip[i].name, "corpus.zip/" + names[i].substr(names[i].rfind('/') + 1));
  }
}

// The detail of two small acknowledgements.
TEST(FormatsCorpus, AcknowledgementDetails) {
  const fs::path dir = test::corpusDir();
  if (dir.empty()) GTEST_SKIP() << "sample corpus not found (set QV_CORPUS_DIR)";
  const std::string rejected999 = test::readFileBytes(dir / "999/ims-rejected-pipe-comp.txt");
  const std::string rejected277 = test::readFileBytes(dir / "277CA/ims-emedny-rejected-oneline-pipe-comp.txt");
  ParseBatch batch;
  const auto entries = batch.parseFiles({{"a.999", bytesOf(rejected999)}, {"b.277", bytesOf(rejected277)}});
  ASSERT_EQ(entries[0].type, ParseEntryType::Ack);
  const AckFile& ack999 = *entries[0].ack;
  // The transaction's response, then the AK9's rejection of its whole group.
  ASSERT_EQ(ack999.batches.size(), 2u);
  const AckBatch& b = ack999.batches[0];
  EXPECT_EQ(b.gsControl, "28");
  EXPECT_EQ(b.stControl, "0028");
  EXPECT_EQ(b.transactionSet, "837");
  EXPECT_EQ(b.result, "R");
  EXPECT_TRUE(b.rejected);
  EXPECT_EQ(b.ackDate, "2011-03-11");
  EXPECT_EQ(b.errors, std::vector<std::string>{"Unrecognized segment ID: NM (segment 17)"});
  const AckBatch& group = ack999.batches[1];
  EXPECT_EQ(group.scope, AckScope::Group);
  EXPECT_EQ(group.gsControl, "28");
  EXPECT_EQ(group.stControl, "");
  EXPECT_EQ(group.result, "R");
  EXPECT_TRUE(group.rejected);

  ASSERT_EQ(entries[1].type, ParseEntryType::Ack);
  const AckFile& ack277 = *entries[1].ack;
  EXPECT_TRUE(ack277.batches.empty());  // the batch level was only received
  ASSERT_EQ(ack277.claims.size(), 1u);
  const AckClaim& c = ack277.claims[0];
  EXPECT_EQ(c.id, "a2:k0");
  EXPECT_EQ(c.pcn, "3920394930203");
  EXPECT_EQ(c.payerName, "NYSDOH");
  EXPECT_EQ(c.providerNpi, "123456789");
  EXPECT_EQ(c.category, "A7");
  EXPECT_EQ(c.statusCode, "562");
  EXPECT_EQ(c.entity, "85");
  EXPECT_EQ(c.level, AckLevel::Rejected);
  EXPECT_EQ(c.statusDate, "2011-03-11");
  EXPECT_EQ(c.charge, 19914);
  EXPECT_EQ(c.payerClaimNumber, "1107000000001120");
  EXPECT_EQ(c.serviceDate, "2009-03-11");
}

}  // namespace
}  // namespace qv
