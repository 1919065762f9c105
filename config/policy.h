// The page's content security policy: a map from directive to its sources,
// written down in content_security_policy.json (read by the build and by the
// page server for plain browsers), and the header text served with each page.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::config {

// Directive and its space-separated sources, in the order they are written.
using PolicyDirectives = std::vector<std::pair<std::string, std::string>>;

// Reads the directives from the JSON object text; throws std::runtime_error
// when it is not an object of strings.
PolicyDirectives parsePolicyDirectives(std::string_view json);

// The Content-Security-Policy header for a page: the directives in order,
// "; "-separated, with the page's script hash sources appended to script-src.
std::string contentSecurityPolicy(const PolicyDirectives& directives, const std::vector<std::string>& scriptHashes);

}  // namespace qv::config
