/*
 * Tests how engine options become environment variables named JSC_<name>. missingJsEngineVariables
 * returns only those its lookup reports unset, so a value the user set wins, even an empty one.
 * setWebProcessJsOptions applies WEB_PROCESS_JS_OPTIONS to the real environment and returns the
 * names it set, in option order.
 */
#include "lib/js_engine_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace qv::shell {
namespace {

// Case 3 sets both variables, one of them to "", so nothing is added. Case 4 sets a differently
// cased name, so both options are still added.
TEST(JsEngineOptions, SetsOnlyTheVariablesTheUserDidNotSet) {
  const std::vector<JsEngineOption> options = {{"useOMGJIT", "false"}, {"useWasmFastMemory", "false"}};
  const std::map<std::string, std::string> cases[] = {
      {},
      {{"JSC_useOMGJIT", "true"}},
      {{"JSC_useOMGJIT", ""}, {"JSC_useWasmFastMemory", "true"}},
      {{"JSC_useomgjit", "true"}},  // another variable: names are case-sensitive
  };
  const std::vector<std::vector<std::string>> expected = {
      {"JSC_useOMGJIT=false", "JSC_useWasmFastMemory=false"},
      {"JSC_useWasmFastMemory=false"},
      {},
      {"JSC_useOMGJIT=false", "JSC_useWasmFastMemory=false"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& environment = cases[i];
    std::vector<std::string> set;
    // The lookup stands in for getenv: nullptr means unset.
    for (const EnvironmentVariable& v : missingJsEngineVariables(options, [&](const char* name) -> const char* {
           const auto found = environment.find(name);
           return found == environment.end() ? nullptr : found->second.c_str();
         }))
      set.push_back(v.name + "=" + v.value);
    EXPECT_EQ(set, expected[i]) << "case " << i;
  }
}

// Changes the real process environment, so it unsets every option variable before and after to
// keep other tests unaffected.
TEST(JsEngineOptions, TheProcessEnvironmentGetsTheOptionsAndKeepsTheUsers) {
  ASSERT_FALSE(WEB_PROCESS_JS_OPTIONS.empty());
  std::vector<std::string> all;
  for (const JsEngineOption& option : WEB_PROCESS_JS_OPTIONS) all.push_back(jsEngineVariable(option.name));
  const auto unsetAll = [&] {
    for (const std::string& name : all) ::unsetenv(name.c_str());
  };

  unsetAll();
  EXPECT_EQ(setWebProcessJsOptions(), all);
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(::getenv(all[i].c_str()), WEB_PROCESS_JS_OPTIONS[i].value);

  unsetAll();
  ::setenv(all.front().c_str(), "user value", 1);
  EXPECT_EQ(setWebProcessJsOptions(), std::vector<std::string>(all.begin() + 1, all.end()));
  EXPECT_STREQ(::getenv(all.front().c_str()), "user value");
  unsetAll();
}

}  // namespace
}  // namespace qv::shell
