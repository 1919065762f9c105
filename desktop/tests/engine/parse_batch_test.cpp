// The parse batch: zip expansion and its bounds, decoding, sniffing, the
// file-id counter and the error entries.
#include <gtest/gtest.h>

#include <random>

#include "fixture_text.h"
#include "engine/json/parse_entry_json.h"
#include "ingest/parse_batch.h"
#include "ingest/zip_reader.h"
#include "zip_fixture.h"

namespace qv {
namespace {

using test::makeZip;
using test::x12;
using test::ZipFixtureEntry;

const std::string k835 = x12({"ST*835*0001", "BPR*I*0*C*NON************20240301", "SE*3*0001"});
const std::string k837 = x12({"ST*837*0001*005010X222A1", "CLM*P1*10", "SE*3*0001"});
const std::string k999 = x12({"ST*999*0001", "AK1*HC*1", "AK2*837*0001", "IK5*A", "SE*5*0001"});

// Owns the bytes of a batch's input files.
struct Batch {
  std::vector<std::string> bytes;
  std::vector<std::string> names;
  Batch& add(std::string name, std::string data) {
    names.push_back(std::move(name));
    bytes.push_back(std::move(data));
    return *this;
  }
  std::vector<ParseEntry> parse(ParseBatch& parser) const {
    std::vector<ParseInputFile> files;
    for (std::size_t i = 0; i < bytes.size(); ++i) files.push_back({names[i], bytesOf(bytes[i])});
    return parser.parseFiles(files);
  }
  std::vector<ParseEntry> parse() const {
    ParseBatch parser;
    return parse(parser);
  }
};

std::vector<std::string> namesOf(const std::vector<ParseEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(std::string(parseEntryTypeName(e.type)) + " " + e.name);
  return out;
}

TEST(ParseFiles, ExpandsZipsToBaseNames) {
  const std::string zip = makeZip({
      {"edi/", ""},
      {"__MACOSX/edi/._a.835", "resource fork"},
      {"edi/empty.txt", ""},
      {"edi/deep/a.835", k835},
      {"b.837", k837, 0},
      {"nested.zip", "PK\x03\x04 not opened"},
  });
  const auto entries = Batch().add("claims.zip", zip).parse();
  EXPECT_EQ(namesOf(entries), (std::vector<std::string>{"835 claims.zip/a.835", "837 claims.zip/b.837",
                                                         "error claims.zip/nested.zip"}));
  EXPECT_EQ(entries[0].size, k835.size());
  EXPECT_EQ(*entries[1].text, k837);
  EXPECT_EQ(entries[1].submission->id, "s2");
  EXPECT_EQ(entries[1].submission->name, "claims.zip/b.837");
  EXPECT_EQ(entries[2].message, kNotRecognizedMessage);
}

TEST(ParseFiles, RepeatedEntryNameKeepsItsPlaceAndTheLaterContent) {
  const std::string zip = makeZip({{"x.837", k835}, {"y.999", k999}, {"x.837", k837}, {"other/x.837", k837}});
  const auto entries = Batch().add("dup.zip", zip).parse();
  EXPECT_EQ(namesOf(entries), (std::vector<std::string>{"837 dup.zip/x.837", "ack dup.zip/y.999",
                                                         "837 dup.zip/x.837"}));
}

TEST(ParseFiles, ZipsThatCannotBeOpened) {
  const std::string good = makeZip({{"a.999", k999}});
  std::string truncated = good.substr(0, good.size() - 10);
  const auto entries = Batch()
                           .add("one.835", k835)
                           .add("data.zip", "not a zip at all")
                           .add("methods.zip", makeZip({{"a.837", k837}, {"b.837", k837, 12}}))
                           .add("cut.zip", truncated)
                           .add("LOOKS.ZIP", k837)  // named .zip in any case
                           .add("PKfile.txt", "PK" + k837)
                           .add("enc.zip", makeZip({{"a.837", k837, 0, std::nullopt, 0x801}}))
                           .add("two.837", k837)
                           .parse();
  EXPECT_EQ(namesOf(entries), (std::vector<std::string>{
                                  "error data.zip", "error methods.zip", "error cut.zip", "error LOOKS.ZIP",
                                  "error PKfile.txt", "error enc.zip", "835 one.835", "837 two.837"}));
  EXPECT_EQ(entries[0].message, "Could not open zip: invalid zip data");
  EXPECT_EQ(entries[1].message, "Could not open zip: unknown compression type 12");
  EXPECT_EQ(entries[2].message, "Could not open zip: invalid zip data");
  EXPECT_EQ(entries[5].message, "Could not open zip: encrypted entries are not supported");
  EXPECT_EQ(entries[6].remit != nullptr, true);
  EXPECT_EQ(entries[7].submission->id, "s2");
}

TEST(ParseFiles, ReadsOnlyTheFirst200FilesAndCountsTheRestFromTheDirectory) {
  std::vector<ZipFixtureEntry> zipEntries;
  for (int i = 0; i < 250; ++i) {
    ZipFixtureEntry e{"f" + std::to_string(i) + ".837", k837, 0};
    if (i >= 200) e.method = 99;  // never read: reading them would refuse the archive
    zipEntries.push_back(e);
  }
  const auto entries = Batch().add("big.zip", makeZip(zipEntries)).add("a.837", k837).add("b.837", k837).parse();
  ASSERT_EQ(entries.size(), 201u);
  EXPECT_EQ(entries[0].name, "big.zip/f0.837");
  EXPECT_EQ(entries[199].name, "big.zip/f199.837");
  EXPECT_EQ(entries[199].submission->id, "s200");
  EXPECT_EQ(entries[200].type, ParseEntryType::Error);
  EXPECT_EQ(entries[200].name, "52 more files");
  EXPECT_EQ(entries[200].message, "Only the first 200 files were read.");
}

TEST(ParseFiles, RefusesArchivesThatExpandTooFar) {
  const std::size_t mb = std::size_t{1} << 20;
  ParseBatch parser(ZipLimits{mb, 3 * mb});
  const auto entries = Batch()
                           .add("declared.zip", makeZip({{"a.837", k837}, {"big.835", "x", 8, 4000000000u}}))
                           .add("ok1.zip", makeZip({{"a.837", k837 + std::string(mb - k837.size() - 10, ' ')}}))
                           .add("ok2.zip", makeZip({{"a.837", k837 + std::string(mb - k837.size() - 10, ' ')}}))
                           .add("ok3.zip", makeZip({{"a.837", k837 + std::string(mb - k837.size() - 10, ' ')},
                                                    {"b.837", k837 + std::string(mb - k837.size() - 10, ' ')}}))
                           .add("after.837", k837)
                           .parse(parser);
  EXPECT_EQ(namesOf(entries), (std::vector<std::string>{"error declared.zip", "error ok3.zip",
                                                         "837 ok1.zip/a.837", "837 ok2.zip/a.837",
                                                         "837 after.837"}));
  EXPECT_EQ(entries[0].message, "Could not open zip: entry big.835 is larger than 1 MB uncompressed");
  EXPECT_EQ(entries[1].message, "Could not open zip: the archives of this batch are larger than 3 MB uncompressed");
}

// An entry whose bytes pass the size its archive declares is damaged: it is
// stopped there and refused alone, and the archive's other entries are read
// (under limits it would pass, were it read as far as it goes). The fixture's
// bomb.835 declares 1 KB and inflates to 16 MiB; the same key case runs
// through the WebAssembly build.
TEST(ParseFiles, AnEntryLargerThanItsArchiveDeclaresIsRefusedAlone) {
  const std::size_t mb = std::size_t{1} << 20;
  const std::string body = k837 + std::string(mb - k837.size() - 10, ' ');
  ParseBatch parser(ZipLimits{mb, 3 * mb});
  const auto entries =
      Batch()
          .add("lying.zip", test::readFileBytes(std::filesystem::path(QV_FIXTURES_DIR) / "hostile" /
                                                "inflates-past-declared.zip"))
          .add("sizes.zip", makeZip({{"stored.837", k837, 0, static_cast<std::uint32_t>(k837.size() - 1)},
                                     {"short.837", k837, 8, static_cast<std::uint32_t>(k837.size() - 1)},
                                     {"bomb.835", std::string(16 * mb, '0'), 8, 100},
                                     {"exact.837", k837}}))
          .add("rest.zip", makeZip({{"a.837", body}, {"b.837", body}}))
          .parse(parser);
  EXPECT_EQ(namesOf(entries), (std::vector<std::string>{
                                  "837 lying.zip/a.837", "error lying.zip/bomb.835", "ack lying.zip/b.999",
                                  "error sizes.zip/stored.837", "error sizes.zip/short.837", "error sizes.zip/bomb.835",
                                  "837 sizes.zip/exact.837", "837 rest.zip/a.837", "837 rest.zip/b.837"}));
  for (const std::size_t i : {1, 3, 4, 5}) EXPECT_EQ(entries[i].message, "larger than its archive declares");
}

// An archive whose entries declare, believably, more than the batch's budget
// leaves is refused before any of it is inflated: its first entry, damaged,
// is never read. Entries that declare more than their bytes could expand to
// do not count (they are read as what they hold, under the limits).
TEST(ParseFiles, RefusesAnArchiveByItsDeclaredSizesBeforeInflatingIt) {
  const std::size_t mb = std::size_t{1} << 20;
  const std::string body = k837 + std::string(mb - k837.size() - 10, ' ');
  std::string damaged = makeZip({{"a.837", body}, {"b.837", body}, {"c.837", body}, {"d.837", body}});
  damaged[30 + 5] = '\xFF';  // the first entry's deflate stream: a block of the reserved type
  std::string unbelievable = makeZip({{"a.837", k837}, {"b.837", k837, 8, 900 * 1024}, {"c.837", k837, 8, 900 * 1024},
                                      {"d.837", k837, 8, 900 * 1024}, {"e.837", k837, 8, 900 * 1024}});
  ParseBatch parser(ZipLimits{mb, 3 * mb});
  const auto entries = Batch().add("damaged.zip", damaged).add("claimed.zip", unbelievable).parse(parser);
  EXPECT_EQ(namesOf(entries), (std::vector<std::string>{"error damaged.zip", "837 claimed.zip/a.837",
                                                         "837 claimed.zip/b.837", "837 claimed.zip/c.837",
                                                         "837 claimed.zip/d.837", "837 claimed.zip/e.837"}));
  EXPECT_EQ(entries[0].message, "Could not open zip: the archives of this batch are larger than 3 MB uncompressed");
}

// Archives built to reach past the reader's buffer or to make it allocate what
// they only declare; each is answered with an error entry or a bounded result.
TEST(ParseFiles, HostileArchives) {
  const auto hostile = [](const char* name) {
    return test::readFileBytes(std::filesystem::path(QV_FIXTURES_DIR) / "hostile" / name);
  };
  const auto entries = Batch()
                           .add("local.zip", hostile("zip64-local-offset.zip"))
                           .add("record.zip", hostile("zip64-record-offset.zip"))
                           .add("declared.zip", hostile("declared-512mb-x16.zip"))
                           .add("after.837", k837)
                           .parse();
  ASSERT_EQ(entries.size(), 19u);
  EXPECT_EQ(entries[0].message, "Could not open zip: invalid zip data");
  EXPECT_EQ(entries[1].message, "Could not open zip: invalid zip data");
  // Sixteen entries of ten bytes each, read as what they hold.
  EXPECT_EQ(entries[2].name, "declared.zip/e00.835");
  EXPECT_EQ(entries[17].name, "declared.zip/e15.835");
  EXPECT_EQ(entries[17].message, kNotRecognizedMessage);
  EXPECT_EQ(entries[18].submission->id, "s1");
}

// An entry whose records would make a longer text than JavaScript allows is
// handed over as that file's error entry; the entries around it are untouched.
TEST(ParseFiles, AnEntryTooLargeToHandOverBecomesItsErrorEntry) {
  const auto entries = Batch().add("a.835", k835).add("b.837", k837).parse();
  const auto jsonOf = [](const std::string& framed) {
    const std::size_t length = static_cast<std::uint8_t>(framed[0]) | static_cast<std::uint8_t>(framed[1]) << 8 |
                               static_cast<std::uint8_t>(framed[2]) << 16 | static_cast<std::uint8_t>(framed[3]) << 24;
    return framed.substr(4, length);
  };
  EXPECT_EQ(jsonOf(framedParseEntry(entries[0], 100)),
            std::string("{\"type\":\"error\",\"name\":\"a.835\",\"message\":\"") + kEntryTooLargeMessage + "\"}");
  EXPECT_EQ(framedParseEntry(entries[0], 100).size(), 4 + jsonOf(framedParseEntry(entries[0], 100)).size());
  EXPECT_NE(jsonOf(framedParseEntry(entries[1])).find("\"type\":\"837\""), std::string::npos);
}

// A mebibyte of random bytes holds commas, tabs and semicolons before its
// first line feed, but it is not text, so no CSV either.
TEST(ParseFiles, BinaryDataIsNotRecognized) {
  std::mt19937 random(835);
  std::string bytes(1 << 20, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  const auto entries = Batch().add("binary.835", bytes).parse();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].type, ParseEntryType::Error);
  EXPECT_EQ(entries[0].message, kNotRecognizedMessage);
}

// A text whose first line holds no delimiter is a CSV when a header (a row
// naming a date of service and a code) stands among its first 20 rows; the
// entry starts at the header, each row with the line it stands on.
TEST(ParseFiles, AReportIsReadFromTheHeaderBelowItsTitle) {
  std::string late = "Notes\n";
  for (int i = 0; i < 20; ++i) late += "note, " + std::to_string(i) + "\n";
  const auto entries = Batch()
                           .add("titled.csv", "Charges\r\n\r\nClaim,DOS,CPT,Charge\r\nA1,2026-11-02,90837,200\r\n")
                           .add("memo.txt", "Memo\nsee me, please\n")
                           .add("late.csv", late + "Claim,DOS,CPT\n")
                           .parse();
  EXPECT_EQ(namesOf(entries), (std::vector<std::string>{"csv titled.csv", "error memo.txt", "error late.csv"}));
  JsonWriter w;
  writeJson(w, entries[0]);
  EXPECT_EQ(w.str(),
            R"({"type":"csv","name":"titled.csv","rows":[["Claim","DOS","CPT","Charge"],["A1","2026-11-02","90837","200"]],)"
            R"("lines":[3,4],"headerFound":true,"notText":{"count":0,"rows":[]}})");
  EXPECT_EQ(entries[1].message, kNotRecognizedMessage);
}

TEST(ParseFiles, DecodesSniffsAndNumbersFiles) {
  const std::string latin1 = x12({"ST*837*0001", "NM1*IL*1*MU\xC3\x91OZ*JOS\xC9", "CLM*P1*10", "SE*4*0001"});
  const auto entries = Batch()
                           .add("bad.835", x12({"ST*837*0001", "SE*2*0001"}))  // sniffed 837 after all
                           .add("fatal.835", "xST*835*1~ST*999*2~SE*2*2~")  // sniffed 835, holds none
                           .add("latin.837", latin1)
                           .add("export.csv", "\xEF\xBB\xBF" "Name,DOS\ncaf\xE9,2024-03-01\n\n")
                           .add("notes.txt", "hello world")
                           .add("ack.999", k999)
                           .parse();
  EXPECT_EQ(namesOf(entries), (std::vector<std::string>{"837 bad.835", "error fatal.835", "837 latin.837",
                                                         "csv export.csv", "error notes.txt", "ack ack.999"}));
  EXPECT_EQ(entries[0].submission->id, "s1");
  EXPECT_EQ(entries[1].message, "No 835 transaction sets found. Is this a different X12 type (e.g. 837 or 999)?");
  // The failed file used number 2.
  EXPECT_EQ(entries[2].submission->id, "s3");
  const auto& patient = entries[2].submission->claims[0].patient;
  EXPECT_EQ(patient.last, "MU\xC3\x83\xE2\x80\x98OZ");  // the whole file is windows-1252 once one byte is not UTF-8
  EXPECT_EQ(patient.first, "JOS\xC3\x89");
  // A CSV's rows are read from the text as the file was decoded: windows-1252 here.
  EXPECT_EQ(entries[3].rows, (CsvRows{{"Name", "DOS"}, {"caf\xC3\xA9", "2024-03-01"}}));
  EXPECT_EQ(entries[3].text, nullptr);
  EXPECT_EQ(entries[4].message, kNotRecognizedMessage);
  EXPECT_EQ(entries[5].ack->id, "a4");
  EXPECT_EQ(entries[5].ack->kind, "999");

  // The counter lives as long as the batch parser.
  ParseBatch parser;
  EXPECT_EQ(Batch().add("a", k837).parse(parser)[0].submission->id, "s1");
  EXPECT_EQ(Batch().add("a", k999).parse(parser)[0].ack->id, "a2");
  EXPECT_TRUE(Batch().parse(parser).empty());
}

}  // namespace
}  // namespace qv
