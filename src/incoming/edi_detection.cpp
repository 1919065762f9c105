#include "incoming/edi_detection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/utf8.h"

namespace qv::shell {

bool hasEdiExtension(std::string_view path) {
  // The final component; trailing separators do not end it.
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  const std::optional<std::string> extension = fileExtension(name);
  if (!extension || extension->empty()) return false;
  for (std::string_view known : EDI_EXTENSIONS) {
    if (*extension == known) return true;
  }
  return false;
}

bool looksLikeEdiBytes(std::string_view head) noexcept {
  if (head.size() >= 4 && head.substr(0, 4) == std::string_view("PK\x03\x04", 4)) return true;
  // Every pattern is ASCII, so searching the raw bytes answers the same as
  // searching their lossy UTF-8 decoding.
  for (std::string_view id : {"835", "837", "277", "999"}) {
    for (char separator : {'*', '|', '^'}) {
      char pattern[6] = {'S', 'T', separator, id[0], id[1], id[2]};
      if (head.find(std::string_view(pattern, 6)) != std::string_view::npos) return true;
    }
  }
  return false;
}

bool looksLikeEdi(const char* path) noexcept {
  // A file found by the shell itself may have been swapped for a symbolic link
  // or a pipe since it was listed: never follow the link, never wait on the
  // pipe, and read only a regular file.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  char buffer[SNIFF_LIMIT];
  ssize_t got;
  do {
    got = ::read(fd, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got <= 0) return false;
  return looksLikeEdiBytes(std::string_view(buffer, static_cast<std::size_t>(got)));
}

}  // namespace qv::shell
