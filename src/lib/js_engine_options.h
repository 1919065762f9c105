// The JavaScriptCore options the window's web process starts with. The
// JavaScriptCore of Debian 12's WebKitGTK 2.50 now and then stops the engine's
// WebAssembly with "Out of bounds memory access" where the engine reads within
// its memory, so the analysis never reaches the user (the page recovers from
// it with a fresh engine, at the cost of a second intake). Run after run in its
// own shell, that was seen with its fast memory (4 GiB reserved up front,
// bounds found by the processor's faults) and not with explicit bounds checks,
// which cost about two fifths more time there and about a fifth in the window
// for a load of 500 files. The same JavaScriptCore also crashes now and then,
// with either setting: the window then asks to be reloaded (page_loss.h).
// JavaScriptCore reads an option from the variable JSC_<name> of its process's
// environment, and WebKit starts its web process with the application's
// environment: the shell sets them in its own at the start, before any thread
// or WebKit exists. A variable the user set is left as it is, and programs the
// shell starts itself (the browser, an updated release) get the environment
// without the variables the shell set.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::shell {

struct JsEngineOption {
  std::string_view name;
  std::string_view value;
};

struct EnvironmentVariable {
  std::string name;
  std::string value;
};

// What the web process needs.
extern const std::vector<JsEngineOption> WEB_PROCESS_JS_OPTIONS;

// The variable of an option: JSC_<name>.
std::string jsEngineVariable(std::string_view option);

// The variables of `options` that `lookup` (the environment: a value, or
// null when the variable is not set) lacks, with their values. A variable that
// is set, to any value (an empty one too), is the user's and stays.
std::vector<EnvironmentVariable> missingJsEngineVariables(const std::vector<JsEngineOption>& options,
                                                          const std::function<const char*(const char*)>& lookup);

// Sets the missing variables of WEB_PROCESS_JS_OPTIONS in this process's
// environment and answers the names it set. Call it before any thread starts
// (the environment is not safe to change while other threads may read it).
std::vector<std::string> setWebProcessJsOptions();

}  // namespace qv::shell
