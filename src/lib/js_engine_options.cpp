/*
 * Gives the web process JavaScriptCore options as environment variables named JSC_ plus the option
 * name. Each variable is set only when it is absent, so a value already in the environment takes
 * precedence.
 */
#include "lib/js_engine_options.h"

#include <cstdlib>

namespace qv::shell {

const std::vector<JsEngineOption> WEB_PROCESS_JS_OPTIONS = {
    {"useWasmFastMemory", "false"},
};

// For example, useWasmFastMemory becomes JSC_useWasmFastMemory.
std::string jsEngineVariable(std::string_view option) {
  return "JSC_" + std::string(option);
}

// The lookup is a parameter, so any function shaped like getenv can decide which variables count
// as already present.
std::vector<EnvironmentVariable> missingJsEngineVariables(const std::vector<JsEngineOption>& options,
                                                          const std::function<const char*(const char*)>& lookup) {
  std::vector<EnvironmentVariable> missing;
  for (const JsEngineOption& option : options) {
    std::string name = jsEngineVariable(option.name);
    if (lookup(name.c_str()) == nullptr) missing.push_back({std::move(name), std::string(option.value)});
  }
  return missing;
}

// Returns only the names setenv accepted. A failed setenv is skipped without an error.
std::vector<std::string> setWebProcessJsOptions() {
  std::vector<std::string> set;
  for (EnvironmentVariable& variable : missingJsEngineVariables(WEB_PROCESS_JS_OPTIONS, ::getenv)) {
    // Not overwriting: a value that appeared meanwhile is the user's too.
    if (::setenv(variable.name.c_str(), variable.value.c_str(), 0) == 0) set.push_back(std::move(variable.name));
  }
  return set;
}

}  // namespace qv::shell
