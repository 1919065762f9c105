/*
 * Turns command-line arguments and file URLs into paths of existing regular files. fileArgument is
 * the test shared by the first launch and a second instance: option-like arguments are skipped, a
 * relative path is joined to the given working directory, and the result must stat as a regular
 * file. fileUrlToPath converts a file URL to a path, used singly here and by openedFilePaths for
 * lists of URLs.
 */
#include "incoming/file_sources.h"

#include <sys/stat.h>

#include "lib/utf8.h"

namespace qv::shell {

std::optional<std::string> fileArgument(const std::string& argument, std::string_view cwd) {
  // An argument starting with '-' is taken as an option even if a file of that name exists.
  if (!argument.empty() && argument.front() == '-') return std::nullopt;
  std::string path = argument;
  // Example: cwd "/home/u" and "a.835" give "/home/u/a.835", and cwd "/" adds no second slash.
  // With an empty cwd the argument is stat'ed as given, relative to the process's own directory.
  if (!cwd.empty() && (path.empty() || path.front() != '/')) {
    path = std::string(cwd);
    if (path.back() != '/') path.push_back('/');
    path += argument;
  }
  struct stat info {};
  // stat follows links, so a link to a regular file is accepted here, unlike in the folder scan.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return path;
}

std::vector<std::string> commandLineFiles(const std::vector<std::string>& arguments) {
  std::vector<std::string> files;
  // Index 0 is the program's own name and is never taken as a file.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (auto path = fileArgument(arguments[i])) files.push_back(std::move(*path));
  }
  return files;
}

std::vector<std::string> secondInstanceFiles(const std::vector<std::string>& arguments, std::string_view cwd) {
  std::vector<std::string> files;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (auto path = fileArgument(arguments[i], cwd)) files.push_back(std::move(*path));
  }
  return files;
}

std::optional<std::string> fileUrlToPath(std::string_view url) {
  const std::size_t colon = url.find(':');
  // The scheme is compared without case, so "FILE:" counts.
  if (colon == std::string_view::npos || asciiLower(url.substr(0, colon)) != "file") return std::nullopt;
  std::string_view rest = url.substr(colon + 1);
  // The query and the fragment are not part of the path.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && asciiLower(host) != "localhost") return std::nullopt;
    if (slash == std::string_view::npos) return std::nullopt;
    rest = rest.substr(slash);
  }
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  return percentDecode(rest);
}

std::vector<std::string> openedFilePaths(const std::vector<std::string>& urls) {
  std::vector<std::string> paths;
  for (const std::string& url : urls) {
    if (auto path = fileUrlToPath(url)) paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace qv::shell
