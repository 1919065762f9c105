// The engine's exports answer out-of-range and ill-typed arguments with a named
// error (or the clamp that amounts follow), never a conversion of a value that
// does not fit. The cases are shared with the WebAssembly tests
// (fixtures/hostile/arguments.json).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/abi/abi.h"
#include "engine_entries.h"
#include "fixture_text.h"

namespace qv {
namespace {

using Answer = test::EntryAnswer;

Answer call(std::string_view entry, const std::string& args, std::string_view payload = {}) {
  const Answer a = test::callRegistered(entry, args, payload);
  if (a.status == -1) ADD_FAILURE() << a.body;
  return a;
}

TEST(AbiArguments, OutOfRangeNumbersAreNamedErrorsOrClamped) {
  const auto cases = nlohmann::json::parse(
      test::readFileBytes(std::filesystem::path(QV_FIXTURES_DIR) / "hostile" / "arguments.json"));
  for (const auto& c : cases) {
    const std::string entry = c["entry"];
    const Answer a = call(entry, c["args"].dump());
    SCOPED_TRACE(entry + " " + c["args"].dump());
    if (c.contains("error")) {
      ASSERT_EQ(a.status, 1) << a.body;
      const auto failure = nlohmann::json::parse(a.body);
      EXPECT_EQ(failure["name"].get<std::string>() + ": " + failure["message"].get<std::string>(),
                c["error"].get<std::string>());
    } else {
      ASSERT_EQ(a.status, 0) << a.body;
      EXPECT_EQ(nlohmann::json::parse(a.body), c["result"]);
    }
  }
}

// A text of the page holding a lone surrogate (a tax ID or a procedure code
// restored from a bundle, say) is read with the replacement character; the
// call goes on.
TEST(AbiArguments, ALoneSurrogateIsReadAsTheReplacementCharacter) {
  const Answer a = call("qv_make_csv_template", R"({"name":"Clinic \ud800","pmSystem":"Generic","header":["\udc00"],"mapping":{}})");
  ASSERT_EQ(a.status, 0) << a.body;
  EXPECT_EQ(nlohmann::json::parse(a.body)["name"], "Clinic \xEF\xBF\xBD");
}

TEST(AbiArguments, EveryEntryIsRegisteredOnceAndSurvivesEmptyAndBrokenArguments) {
  std::set<std::string_view> names;
  for (const auto& e : abi::entryPoints()) EXPECT_TRUE(names.insert(e.name).second) << e.name;
  EXPECT_TRUE(names.count("qv_parse_files") && names.count("qv_analyze") && names.count("qv_format_cents"));
  for (const auto& e : abi::entryPoints()) {
    for (const std::string args : {"", "[]", "{\"x\":", "{\"handle\":-1,\"index\":1e300,\"remits\":[1e300]}"}) {
      QvResponse* r = e.function(args.data(), static_cast<std::uint32_t>(args.size()), nullptr, 0);
      ASSERT_NE(r, nullptr) << e.name;
      if (qv_response_status(r) != 0) {
        const auto failure = nlohmann::json::parse(std::string(reinterpret_cast<const char*>(qv_response_data(r)),
                                                               qv_response_size(r)));
        EXPECT_FALSE(failure["message"].get<std::string>().empty()) << e.name;
      }
      qv_response_free(r);
    }
  }
}

}  // namespace
}  // namespace qv
