// Files handed over without a dialog: the command line, the operating
// system's request to open files, and a second launch. Each becomes one batch
// for pushIncoming with source "open".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::shell {

inline constexpr std::string_view OPEN_SOURCE = "open";

// An argument is a file when it does not begin with "-" and names an existing
// regular file (symbolic links followed). A relative argument is resolved
// against `cwd` when one is given, else against this process's directory.
// Returns the path to queue (relative arguments joined to `cwd`), or nothing.
std::optional<std::string> fileArgument(const std::string& argument, std::string_view cwd = {});

// The arguments after the program name that are files, in order.
std::vector<std::string> commandLineFiles(const std::vector<std::string>& arguments);

// The same for a second launch: the program name comes first, and relative
// arguments are resolved against the second launch's own working directory.
std::vector<std::string> secondInstanceFiles(const std::vector<std::string>& arguments, std::string_view cwd);

// A file URL's local path: a URL with the file scheme and no host (or the host
// "localhost") gives its path, percent-decoded. Anything else gives nothing.
std::optional<std::string> fileUrlToPath(std::string_view url);

// The local paths of a list of URLs, in order, skipping those that do not convert.
std::vector<std::string> openedFilePaths(const std::vector<std::string>& urls);

}  // namespace qv::shell
