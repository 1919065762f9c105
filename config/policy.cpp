#include "policy.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace qv::config {

PolicyDirectives parsePolicyDirectives(std::string_view json) {
  const nlohmann::ordered_json root = nlohmann::ordered_json::parse(json, nullptr, false);
  if (!root.is_object()) throw std::runtime_error("the content security policy is not a JSON object");
  PolicyDirectives directives;
  for (const auto& [directive, sources] : root.items()) {
    if (!sources.is_string()) throw std::runtime_error("the sources of " + directive + " are not a string");
    directives.emplace_back(directive, sources.get<std::string>());
  }
  return directives;
}

std::string contentSecurityPolicy(const PolicyDirectives& directives, const std::vector<std::string>& scriptHashes) {
  std::string header;
  for (const auto& [directive, sources] : directives) {
    if (!header.empty()) header += "; ";
    header += directive;
    if (!sources.empty()) header += ' ' + sources;
    if (directive == "script-src") {
      for (const std::string& hash : scriptHashes) header += ' ' + hash;
    }
  }
  return header;
}

}  // namespace qv::config
