#include "incoming/incoming.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <nlohmann/json.hpp>

#include "lib/utf8.h"

namespace qv::shell {

namespace {

std::string finalComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "/" || name == "..") return {};
  return std::string(name);
}

// Opens for reading without following any symbolic link on the way, without
// blocking on a FIFO and without becoming the controlling terminal. Kernels
// without openat2 fall back to refusing a link in the final component only.
int openNoFollow(const std::string& path) {
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  how.resolve = RESOLVE_NO_SYMLINKS;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
  return ::open(path.c_str(), static_cast<int>(how.flags));
}

}  // namespace

std::string canonicalPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

std::string osErrorText(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

std::string pathKey(std::string_view path) {
  std::string key;
  const bool absolute = !path.empty() && path.front() == '/';
  if (absolute) key.push_back('/');
  bool first = true;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty()) continue;
    // "." counts only as the very first component of a relative path.
    if (part == "." && !(first && !absolute && path.front() == '.')) {
      first = false;
      continue;
    }
    if (!key.empty() && key.back() != '/') key.push_back('/');
    key.append(part);
    first = false;
  }
  return key;
}

std::string incomingPathText(std::string_view path) {
  if (isValidUtf8(path)) return std::string(path);
  constexpr std::string_view digits = "0123456789abcdef";
  std::string text = utf8Lossy(path);
  text.reserve(text.size() + 1 + 2 * path.size());
  text.push_back('\0');
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0xF]);
  }
  return text;
}

std::optional<std::string> incomingFilePath(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return pathKey(text);
  const std::string_view hex = text.substr(nul + 1);
  if (hex.size() % 2 != 0) return std::nullopt;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string path;
  path.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]);
    const int lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    path.push_back(static_cast<char>(hi * 16 + lo));
  }
  // Only the very text the shell hands out names the file.
  if (incomingPathText(path) != text) return std::nullopt;
  return pathKey(path);
}

void pushIncoming(Incoming& state, EventSink& events, std::vector<std::string> paths, std::string_view source) {
  bool queuedAny = false;
  {
    std::scoped_lock queuedLock(state.queuedLock_);
    std::scoped_lock allowedLock(state.allowedLock_);
    for (std::string& path : paths) {
      if (state.queued_.size() > MAX_QUEUED_FILES - 1) break;
      // A NUL byte would cut the path short: such a text names no file.
      if (path.find('\0') != std::string::npos) continue;
      struct stat info {};
      if (::stat(path.c_str(), &info) != 0) continue;
      if (!S_ISREG(info.st_mode)) continue;
      if (static_cast<std::uint64_t>(info.st_size) > MAX_INCOMING_FILE_SIZE) continue;
      std::string canonical = canonicalPath(path);
      state.allowed_.insert(pathKey(canonical));
      std::string name = finalComponent(canonical);
      state.queued_.push_back(IncomingFile{
          incomingPathText(canonical), name.empty() ? std::string("file") : utf8Lossy(name), std::string(source)});
      queuedAny = true;
    }
  }
  if (queuedAny) events.emit(INCOMING_EVENT);
}

std::vector<IncomingFile> takeIncomingFiles(Incoming& state) {
  std::scoped_lock lock(state.queuedLock_);
  std::vector<IncomingFile> taken;
  taken.swap(state.queued_);
  return taken;
}

std::string incomingFilesJson(const std::vector<IncomingFile>& files) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const IncomingFile& file : files) {
    array.push_back({{"path", file.path}, {"name", file.name}, {"source", file.source}});
  }
  return array.dump();
}

std::string takeIncoming(Incoming& state) { return incomingFilesJson(takeIncomingFiles(state)); }

namespace {

FileIdentity identityOf(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                      static_cast<std::uint64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
                      static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

// Reads the file at a listed path: opened without following symbolic links,
// without blocking, only when it is still a regular file (and, with `expected`,
// still the file it was), and never beyond `limit` bytes. `identity` receives
// what the file was when opened.
ReadOutcome readListed(const std::string& listed, std::uint64_t limit, const FileIdentity* expected,
                       FileIdentity& identity) {
  const int fd = openNoFollow(listed);
  if (fd < 0) return {false, osErrorText(errno)};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {false, osErrorText(errno)};
  if (S_ISDIR(info.st_mode)) return {false, osErrorText(EISDIR)};
  if (!S_ISREG(info.st_mode)) return {false, "not a regular file"};
  identity = identityOf(info);
  if (expected && identity != *expected) return {false, "changed since it was opened"};
  if (static_cast<std::uint64_t>(info.st_size) > limit) return {false, osErrorText(EFBIG)};
  // The file was opened without blocking; reads of a regular file never block
  // for that, so clear the flag and read to the end, at most one byte past the
  // limit to notice a file that grew meanwhile.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() > limit) break;
      bytes.resize(std::min<std::uint64_t>(std::max<std::size_t>(bytes.size() * 2, 65536), limit + 1));
    }
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {false, osErrorText(errno)};
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > limit) return {false, osErrorText(EFBIG)};
  // Bytes that differ in length from what the file said it held were written
  // while it was read: not the file whose identity is kept.
  if (expected && filled != expected->size) return {false, "changed since it was opened"};
  bytes.resize(filled);
  return {true, std::move(bytes)};
}

}  // namespace

ReadOutcome readIncoming(Incoming& state, std::string_view path, std::uint64_t limit) {
  // The listed form of the path is what is opened: it names the same file as
  // the argument, without the doubled or trailing separators.
  const std::optional<std::string> found = incomingFilePath(path);
  if (!found) return {false, "not allowed"};
  const std::string& listed = *found;
  {
    std::scoped_lock lock(state.allowedLock_);
    const auto entry = state.allowed_.find(listed);
    if (entry == state.allowed_.end()) return {false, "not allowed"};
    state.allowed_.erase(entry);
  }
  FileIdentity identity;
  ReadOutcome outcome = readListed(listed, limit, nullptr, identity);
  if (!outcome.ok) return outcome;
  // Read as it was handed over: the page may read it again while it stays so.
  std::scoped_lock lock(state.readLock_);
  const auto [entry, added] = state.read_.insert_or_assign(listed, identity);
  if (added) {
    state.readOrder_.push_back(listed);
    if (state.readOrder_.size() > MAX_REREADABLE_FILES) {
      state.read_.erase(state.readOrder_.front());
      state.readOrder_.pop_front();
    }
  }
  return outcome;
}

ReadOutcome rereadIncoming(Incoming& state, std::string_view path, std::uint64_t limit) {
  const std::optional<std::string> found = incomingFilePath(path);
  if (!found) return {false, "not allowed"};
  FileIdentity expected;
  {
    std::scoped_lock lock(state.readLock_);
    const auto entry = state.read_.find(*found);
    if (entry == state.read_.end()) return {false, "not allowed"};
    expected = entry->second;
  }
  FileIdentity identity;
  return readListed(*found, limit, &expected, identity);
}

}  // namespace qv::shell
