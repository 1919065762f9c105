/*
 * Parses semantic version text into Version and ranks versions by precedence. parseVersion splits
 * off build metadata at the first "+", then pre-release at the first "-", then reads exactly three
 * dotted numbers. compareVersions compares the numbers, then pre-release identifiers through
 * compareIdentifier, and isUpdate uses it or plain equality to judge what the feed offers.
 */
#include "updates/version.h"

#include <algorithm>

namespace qv::shell {

namespace {

bool isDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Leading zeros are refused ("01"), and the 19-digit limit keeps the value within uint64.
std::optional<std::uint64_t> number(std::string_view text) {
  if (!isDigits(text) || (text.size() > 1 && text.front() == '0') || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value;
}

// Every dot-separated part must be non-empty, so "a..b" or a trailing dot fails. Leading zeros in
// numeric parts are allowed only for build metadata.
std::optional<std::vector<std::string>> identifiers(std::string_view text, bool numericLeadingZeroAllowed) {
  std::vector<std::string> parts;
  for (;;) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty()) return std::nullopt;
    for (const char c : part) {
      const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok) return std::nullopt;
    }
    if (!numericLeadingZeroAllowed && isDigits(part) && part.size() > 1 && part.front() == '0') return std::nullopt;
    parts.emplace_back(part);
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

int compareIdentifier(const std::string& a, const std::string& b) {
  const bool aNumeric = isDigits(a), bNumeric = isDigits(b);
  if (aNumeric && bNumeric) {
    // Numeric pre-release identifiers have no leading zeros, so a longer one is larger and equal
    // lengths can be compared as text. For example, "10" is greater than "9".
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  // A numeric identifier ranks below any identifier that contains a letter or "-".
  if (aNumeric != bNumeric) return aNumeric ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::optional<Version> parseVersion(std::string_view text) {
  Version version;
  // Build metadata is split off first, so a "-" inside it is not read as a pre-release.
  // "1.2.3-rc-1+x-y" gives build ["x-y"] and pre-release ["rc-1"].
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    auto build = identifiers(text.substr(plus + 1), true);
    if (!build) return std::nullopt;
    version.build = std::move(*build);
    text = text.substr(0, plus);
  }
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    auto pre = identifiers(text.substr(dash + 1), false);
    if (!pre) return std::nullopt;
    version.preRelease = std::move(*pre);
    text = text.substr(0, dash);
  }
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    const auto value = number(text.substr(0, dot));
    if (!value) return std::nullopt;
    *fields[i] = *value;
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return version;
}

int compareVersions(const Version& a, const Version& b) {
  for (const auto& [x, y] : {std::pair{a.major, b.major}, std::pair{a.minor, b.minor}, std::pair{a.patch, b.patch}}) {
    if (x != y) return x < y ? -1 : 1;
  }
  // A version without pre-release identifiers ranks above one with them.
  if (a.preRelease.empty() != b.preRelease.empty()) return a.preRelease.empty() ? 1 : -1;
  const std::size_t n = std::min(a.preRelease.size(), b.preRelease.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (const int c = compareIdentifier(a.preRelease[i], b.preRelease[i])) return c;
  }
  // When all shared identifiers are equal, the shorter list ranks lower, so "1.0.0-alpha" is below
  // "1.0.0-alpha.1".
  if (a.preRelease.size() != b.preRelease.size()) return a.preRelease.size() < b.preRelease.size() ? -1 : 1;
  return 0;
}

bool isUpdate(const Version& offered, const Version& running, bool allowDowngrades) {
  // The defaulted equality also compares build metadata, so with downgrades allowed, "1.0.0+a" is
  // offered over "1.0.0+b". Without downgrades, build metadata never makes a release newer.
  return allowDowngrades ? !(offered == running) : compareVersions(offered, running) > 0;
}

}  // namespace qv::shell
