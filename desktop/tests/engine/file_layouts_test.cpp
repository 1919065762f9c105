// Bank statements and fee schedules in the layouts practices export them: the
// columns each import reads, its deposits or rates, the rows it names, and how
// the deposits match payments. The cases are shared with the WebAssembly test
// (fixtures/layouts/bank_fee_layouts.json), which checks the same answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "analysis/bank_matching.h"
#include "analysis/bank_statement.h"
#include "analysis/pricing.h"
#include "engine/json/analysis_json.h"
#include "engine/json/bank_json.h"
#include "fixture_text.h"
#include "ingest/decode_bytes.h"
#include "ingest/js_compat.h"
#include "remit_fixtures.h"

namespace qv {
namespace {

using nlohmann::json;

json layouts() {
  return json::parse(test::readFileBytes(std::filesystem::path(QV_FIXTURES_DIR) / "layouts" / "bank_fee_layouts.json"));
}

// The lines of a case joined as a file writes them.
std::string joined(const json& lines, const char* separator) {
  std::string text;
  for (const auto& line : lines) text += line.get<std::string>() + separator;
  return text;
}

// Where the answer differs from what a case expects: every key the case names
// (null: absent or null), lists element by element with their length.
void differences(const json& actual, const json& expected, const std::string& path, std::vector<std::string>& out) {
  if (expected.is_object()) {
    if (!actual.is_object()) return out.push_back(path + ": not an object");
    for (const auto& [key, value] : expected.items()) {
      const auto it = actual.find(key);
      if (it == actual.end()) {
        if (!value.is_null()) out.push_back(path + "." + key + ": missing");
        continue;
      }
      differences(*it, value, path + "." + key, out);
    }
  } else if (expected.is_array()) {
    if (!actual.is_array() || actual.size() != expected.size())
      return out.push_back(path + ": " + actual.dump() + " is not a list of " + std::to_string(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i)
      differences(actual[i], expected[i], path + "[" + std::to_string(i) + "]", out);
  } else if (actual != expected) {
    out.push_back(path + ": " + actual.dump() + " is not " + expected.dump());
  }
}

template <typename T>
json answer(const T& record) {
  JsonWriter w;
  writeJson(w, record);
  return json::parse(w.take());
}

// A case's file as bytes: its lines as UTF-8, or, for a case marked "bytes",
// each character of its lines as the one byte of that value (so that a case
// writes windows-1252 text, or UTF-8 with a stray byte).
std::string fileBytes(const json& c) {
  const std::string text = joined(c["lines"], "\n");
  if (!c.value("bytes", false)) return text;
  std::string bytes;
  for (std::size_t pos = 0; pos < text.size();) bytes.push_back(static_cast<char>(decodeUtf8(text, pos)));
  return bytes;
}

TEST(FileLayouts, EachImportReadsTheColumnsItsHeaderNames) {
  const json cases = layouts();
  ASSERT_FALSE(cases["readers"].empty());
  for (const auto& c : cases["readers"]) {
    // Read as the engine's entries read a chosen file: decoded as every file is.
    const std::string bytes = fileBytes(c);
    const DecodedText decoded = decodeText(bytesOf(bytes));
    const json read = c["reader"] == "bank" ? answer(readBankFile(decoded.text, "bank.csv", decoded.strayLines))
                                            : answer(readFeeScheduleCsv(decoded.text, decoded.strayLines));
    std::vector<std::string> found;
    differences(read, c["expect"], c["name"].get<std::string>(), found);
    EXPECT_EQ(found, std::vector<std::string>{});
  }
}

TEST(FileLayouts, DepositsOfEachLayoutMatchTheirPayments) {
  const json cases = layouts();
  ASSERT_FALSE(cases["matches"].empty());
  for (const auto& c : cases["matches"]) {
    const RemitFile remit = fixtures::parse(joined(c["remit"], "~\n"));
    const BankDepositList deposits = readBankFile(joined(c["bank"], "\n"), "bank.csv").deposits;
    std::vector<std::string> found;
    differences(answer(matchDeposits({&remit}, deposits)), c["expect"], c["name"].get<std::string>(), found);
    EXPECT_EQ(found, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace qv
