// Semantic versions of releases: parsing, precedence, and whether a release
// offered by the feed counts as an update of the running version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::shell {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> preRelease;
  std::vector<std::string> build;
  bool operator==(const Version&) const = default;
};

// "1.2.3", "1.2.3-beta.1", "1.2.3+build.5": numbers without leading zeros,
// identifiers of ASCII letters, digits and "-". Nothing for anything else.
std::optional<Version> parseVersion(std::string_view text);

// Precedence: negative, zero or positive. Build metadata takes no part.
int compareVersions(const Version& a, const Version& b);

// Whether the offered release is an update: newer by precedence, or, when
// downgrades are allowed, different in any part (build metadata included).
bool isUpdate(const Version& offered, const Version& running, bool allowDowngrades);

}  // namespace qv::shell
