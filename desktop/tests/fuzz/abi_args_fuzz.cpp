// libFuzzer target: the JSON arguments of every engine call. The input is a
// run of calls separated by "\n\x01"; each call is the export's name, a tab,
// the arguments, a NUL byte and the payload. A name that is no export's picks
// one by its hash, so mutated names still reach every export. Calls of one input share the engine's state (the store, the parse
// batch, the redactor), which is emptied after the input. Every call must
// answer a result or a named error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/abi/abi.h"
#include "fuzz_input.h"

namespace {

QvResponse* call(std::string_view name, std::string_view args, std::string_view payload) {
  for (const auto& entry : qv::abi::entryPoints())
    if (entry.name == name)
      return entry.function(args.data(), static_cast<std::uint32_t>(args.size()),
                            reinterpret_cast<const std::uint8_t*>(payload.data()),
                            static_cast<std::uint32_t>(payload.size()));
  std::abort();
}

void check(QvResponse* response) {
  if (!response) std::abort();
  if (qv_response_status(response) != 0) {
    const std::string_view body(reinterpret_cast<const char*>(qv_response_data(response)), qv_response_size(response));
    const auto failure = nlohmann::json::parse(body, nullptr, false);
    if (failure.is_discarded() || !failure.contains("name") || !failure["message"].is_string() ||
        failure["message"].get<std::string>().empty())
      std::abort();
  }
  qv_response_free(response);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& entries = qv::abi::entryPoints();
  if (entries.empty()) std::abort();
  for (const std::string_view piece : qv::fuzz::splitAll(qv::fuzz::textOf(data, size), "\n\x01")) {
    const std::size_t tab = piece.find('\t');
    if (tab == std::string_view::npos) continue;
    const std::string_view name = piece.substr(0, tab);
    const qv::abi::EntryPoint* entry = nullptr;
    std::uint32_t hash = 2166136261u;
    for (const auto& e : entries) {
      if (e.name == name) entry = &e;
    }
    for (const char c : name) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    if (!entry) entry = &entries[hash % entries.size()];
    const auto [args, payload] = qv::fuzz::splitAtNul(piece.substr(tab + 1));
    check(entry->function(args.data(), static_cast<std::uint32_t>(args.size()),
                         reinterpret_cast<const std::uint8_t*>(payload.data()),
                         static_cast<std::uint32_t>(payload.size())));
  }
  for (const char* reset : {"qv_store_clear", "qv_parse_files_release"}) check(call(reset, "", ""));
  check(call("qv_redactor_reset", R"({"enabled":false})", ""));
  return 0;
}
