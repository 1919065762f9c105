// The views' queries through the engine's exports, on fixed inputs: every
// answer of the calls in fixtures/views/scenario.json is stored in
// views_golden.json, and the web tests compare the WebAssembly build's answers
// with it byte for byte, so both builds answer the views alike.
//
// QV_UPDATE_GOLDEN=1 rewrites the stored answers from this build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine_entries.h"
#include "fixture_text.h"
#include "ingest/demo_data.h"

namespace qv {
namespace {

const std::string kDir = std::string(QV_FIXTURES_DIR) + "/";

// Calls `qv_<entry>` as the facade does and returns the answer's text; a failure fails the test.
std::string call(const std::string& entry, const nlohmann::json& args, std::string_view payload = {}) {
  const test::EntryAnswer answer = test::callEntry(entry, args, payload);
  EXPECT_EQ(answer.status, 0) << entry << ": " << answer.body;
  return answer.body;
}

std::uint32_t adopt(const char* kind, const std::string& text, const std::string& name, const std::string& id) {
  return nlohmann::json::parse(call("store_adopt", {{"kind", kind}, {"name", name}, {"fileId", id}}, text))["handle"];
}

std::vector<std::string> answers(const nlohmann::json& scenario) {
  std::vector<std::uint32_t> remits, submissions;
  if (scenario.contains("demo")) {
    for (const DemoFile& file : buildDemoFiles(scenario["demo"].get<std::string>()).files) {
      if (file.name.ends_with(".837")) submissions.push_back(adopt("837", file.text, file.name, "s1"));
      else remits.push_back(adopt("835", file.text, file.name, "r" + std::to_string(remits.size() + 1)));
    }
  }
  const auto named = [](const nlohmann::json& list) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& f : list) out.emplace_back(f[0], f[1]);
    return out;
  };
  for (const auto& [path, id] : named(scenario.value("remits", nlohmann::json::array())))
    remits.push_back(adopt("835", test::readFileBytes(kDir + path), path.substr(path.rfind('/') + 1), id));
  for (const auto& [path, id] : named(scenario.value("submissions", nlohmann::json::array())))
    submissions.push_back(adopt("837", test::readFileBytes(kDir + path), path.substr(path.rfind('/') + 1), id));
  const nlohmann::json& options = scenario["options"];
  const nlohmann::json overview = nlohmann::json::parse(call(
      "analyze_keep", {{"remits", remits},
                       {"submissions", submissions},
                       {"options", options.is_string() ? nlohmann::json::parse(test::readFileBytes(kDir + options.get<std::string>()))
                                                       : options}}));
  const nlohmann::json handles = {{"$analysis", overview["handle"]}, {"$remits", remits}, {"$submissions", submissions}};
  std::vector<std::string> out;
  for (const auto& step : scenario["calls"]) out.push_back(call(step["entry"], test::bindPlaceholders(step["args"], handles)));
  return out;
}

TEST(ViewsGolden, AnswersOfTheScenarios) {
  const auto scenarios = nlohmann::json::parse(test::readFileBytes(kDir + "views/scenario.json"))["scenarios"];
  nlohmann::json actual = nlohmann::json::object();
  for (const auto& scenario : scenarios) actual[scenario["name"].get<std::string>()] = answers(scenario);
  const std::string path = kDir + "views/views_golden.json";
  if (std::getenv("QV_UPDATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << actual.dump(1) << "\n";
    GTEST_SKIP() << "rewrote " << path;
  }
  const auto expected = nlohmann::json::parse(test::readFileBytes(path));
  for (const auto& [name, list] : expected.items()) {
    ASSERT_EQ(actual[name].size(), list.size()) << name;
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(actual[name][i], list[i]) << name << " call " << i;
  }
}

}  // namespace
}  // namespace qv
