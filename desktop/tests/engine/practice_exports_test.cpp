// Practice exports as practice-management and billing systems write them (a
// claim across several rows, spreadsheet cells, codes with their modifiers,
// ledgers and footers, other encodings, titles above the header, a birth date
// beside the date of service, amounts and dates that cannot be read), each a
// small file under fixtures/pm_csv read the way the page reads it: the parse
// batch, the proposed mapping, the conversion with the rows' lines. What each
// gives is written in fixtures/pm_csv/shapes.json, which the WebAssembly test
// checks the same way.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/json/csv_import_json.h"
#include "engine/json/ingest_json.h"
#include "fixture_text.h"
#include "ingest/csv_import.h"
#include "ingest/parse_batch.h"

namespace qv {
namespace {

const std::filesystem::path kDir = std::filesystem::path(QV_FIXTURES_DIR) / "pm_csv";

// "DMO24048 EXAMPLE, IVY 2026-11-02 31000: 99214 2026-11-02 18000, 99213 ...":
// a claim's number, patient, date and charge, then each line's code with its
// modifiers, date and charge.
std::string describe(const SubmittedClaim& claim) {
  std::string out = claim.pcn + " " + claim.patient.last + ", " + claim.patient.first + " " + claim.serviceDate + " " +
                    std::to_string(claim.charge) + ":";
  for (std::size_t i = 0; i < claim.lines.size(); ++i) {
    const SubmittedLine& line = claim.lines[i];
    out += i ? ", " : " ";
    out += line.procedure;
    for (const auto& m : line.modifiers) out += "-" + m;
    out += " " + line.serviceDate + " " + std::to_string(line.charge);
  }
  return out;
}

// What one file gives, in the form of shapes.json.
nlohmann::json readShape(const std::string& fileName) {
  const std::string bytes = test::readFileBytes(kDir / fileName);
  ParseBatch batch;
  const auto entries = batch.parseFiles({{fileName, bytesOf(bytes)}});
  if (entries.size() != 1 || entries[0].type != ParseEntryType::Csv)
    return {{"entry", entries.empty() ? "none" : entries[0].type == ParseEntryType::Error ? entries[0].message : "not a CSV"}};
  const ParseEntry& entry = entries[0];
  const CsvColumnMapping mapping = autoMapColumns(entry.rows.at(0));
  RowSkips skips;
  LeftOutRows leftOut;
  const SubmissionFile file = csvToSubmissionFile(entry.rows, mapping, fileName, "csv1", &skips, entry.lines, &leftOut);

  JsonWriter w;
  writeJson(w, mapping);
  nlohmann::json shape = {{"headerFound", entry.headerFound},
                          {"headerLine", entry.lines.at(0)},
                          {"mapping", nlohmann::json::parse(w.str())},
                          {"claims", nlohmann::json::array()},
                          {"skipped", skips.count()},
                          {"named", nlohmann::json::array()},
                          {"issues", nlohmann::json::array()}};
  for (const auto& claim : file.claims) shape["claims"].push_back(describe(claim));
  for (const auto& s : skips.named()) shape["named"].push_back("row " + std::to_string(s.row) + " " + s.reason);
  for (const auto& issue : file.issues) shape["issues"].push_back(issue.code + " " + issue.message);
  // Rows left out by design, where a file has any: their count, the first rows, the count of each kind.
  if (leftOut.count() > 0) {
    JsonWriter left;
    writeJson(left, leftOut);
    shape["leftOut"] = nlohmann::json::parse(left.str());
  }
  // Rows holding bytes that are not UTF-8 text, where a file has any.
  if (entry.notText.count() > 0) {
    shape["notText"] = nlohmann::json::array();
    for (const auto& s : entry.notText.named()) shape["notText"].push_back("row " + std::to_string(s.row) + " " + s.reason);
  }
  return shape;
}

TEST(PracticeExports, ReadAsTheFileMeansIt) {
  const auto cases = nlohmann::json::parse(test::readFileBytes(kDir / "shapes.json"));
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    nlohmann::json expected = c;
    expected.erase("file");
    expected.erase("shows");
    EXPECT_EQ(readShape(c["file"]).dump(2), expected.dump(2)) << c["file"] << ": " << c["shows"];
  }
}

}  // namespace
}  // namespace qv
