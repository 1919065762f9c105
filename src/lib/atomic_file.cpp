#include "lib/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace qv::shell {

namespace {

std::string randomSuffix() {
  constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[8] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    const auto fallback = static_cast<unsigned long>(::getpid()) ^ reinterpret_cast<std::uintptr_t>(&bytes);
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(fallback >> (i * 5));
  }
  std::string suffix;
  for (unsigned char byte : bytes) suffix.push_back(alphabet[byte % alphabet.size()]);
  return suffix;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Temporary files are named "." + the file's name (cut to fit) + ".tmp-" + eight letters or digits.
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kSuffixLength = 8;
// The longest file name Linux file systems take, where the folder does not say.
constexpr std::size_t kNameMax = 255;

// The longest name a file in the folder may have.
std::size_t longestName(const std::string& folder) {
  const long most = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<std::size_t>(most) : kNameMax;
}

// Removes what a save that never finished (the process was killed) left in the
// folder: files of the temporary pattern, owned by this user, not written for
// a while, that no running save holds its lock on. Every save holds a lock on
// its temporary file until it is renamed, and the lock ends with the process.
void removeStaleTemporaries(const std::string& folder) {
  struct CloseDir {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.empty() ? "." : folder.c_str()));
  if (!dir) return;
  const int dirFd = ::dirfd(dir.get());
  const auto now = std::chrono::system_clock::now();
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!isTemporaryFileName(entry->d_name)) continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    const bool stale = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                       now - std::chrono::system_clock::from_time_t(info.st_mtime) > kStaleTemporaryAge &&
                       ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (stale) ::unlinkat(dirFd, entry->d_name, 0);
    ::close(fd);
  }
}

// Makes a rename in the folder durable; a file system that cannot sync a
// folder (EINVAL, EROFS) leaves it to the file system.
int syncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error == EIO ? EIO : 0;
}

// The content of replaceFileContent, in pieces.
std::optional<int> replaceWithPieces(const std::string& path, const std::vector<std::string_view>& pieces,
                                     mode_t newFileMode) {
  std::string target = path;
  struct stat info {};
  bool exists = false;
  if (::lstat(path.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) {
      std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
      if (resolved) target = resolved.get();
      exists = ::stat(target.c_str(), &info) == 0;
    } else {
      exists = true;
    }
  } else if (errno != ENOENT) {
    return errno;
  }
  if (exists && S_ISDIR(info.st_mode)) return EISDIR;

  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  removeStaleTemporaries(folder);
  const std::size_t maxName = longestName(folder);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = folder + temporaryFileName(name, randomSuffix(), maxName);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, newFileMode);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;

  // Held until the file is renamed (or the process ends): a running save's
  // temporary file is never taken for a stale one.
  int error = ::flock(fd, LOCK_EX) == 0 ? 0 : errno;
  if (error == 0 && exists && S_ISREG(info.st_mode) && ::fchmod(fd, info.st_mode & 07777) != 0) error = errno;
  for (const std::string_view piece : pieces) {
    if (error == 0 && !writeAll(fd, piece)) error = errno;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // The lock is released by the close, after the rename.
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  if (const int syncError = syncFolder(folder)) return syncError;
  return std::nullopt;
}

}  // namespace

std::string temporaryFileName(std::string_view name, std::string_view suffix, std::size_t maxBytes) {
  const std::size_t frame = 1 + kTemporaryMark.size() + suffix.size();
  std::size_t keep = std::min(name.size(), maxBytes > frame ? maxBytes - frame : 0);
  // A cut inside a character goes back to its first byte (continuation bytes are 10xxxxxx).
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  if (keep == 0) keep = std::min<std::size_t>(name.size(), 1);
  std::string temporary = ".";
  temporary.append(name.substr(0, keep)).append(kTemporaryMark).append(suffix);
  return temporary;
}

bool isTemporaryFileName(std::string_view name) {
  if (name.size() < 1 + 1 + kTemporaryMark.size() + kSuffixLength || name.front() != '.') return false;
  const std::string_view suffix = name.substr(name.size() - kSuffixLength);
  for (const char c : suffix)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return name.substr(name.size() - kSuffixLength - kTemporaryMark.size(), kTemporaryMark.size()) == kTemporaryMark;
}

std::optional<int> replaceFileContent(const std::string& path, std::string_view bytes, mode_t newFileMode) {
  return replaceWithPieces(path, {bytes}, newFileMode);
}

std::optional<int> replaceFileContent(const std::string& path, const std::vector<std::string>& pieces,
                                      mode_t newFileMode) {
  return replaceWithPieces(path, std::vector<std::string_view>(pieces.begin(), pieces.end()), newFileMode);
}

}  // namespace qv::shell
