/*
 * Turns new or changed EDI files in the watched folder into paths for pushIncoming. setWatchFolder
 * marks everything already listed as seen and persists the choice. pollWatchFolder compares each
 * listing with seen_ and pending_, and delivers a file only when a second poll finds the same
 * non-zero size. restoreWatchFolder records the persist file before it sets the folder, so a
 * restored choice is written back in its trimmed form.
 */
#include "incoming/watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "incoming/edi_detection.h"
#include "lib/utf8.h"

namespace qv::shell {

namespace {

bool isDirectory(const std::string& path) {
  // A NUL byte would cut the path short: such a text names no folder.
  if (path.find('\0') != std::string::npos) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A modification time whose nanoseconds fall outside 0 to 999999999 leaves seconds and nanos at
// zero, so such a stamp compares by size alone.
FileStamp stampOf(const struct stat& info) {
  FileStamp stamp;
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  if (info.st_mtim.tv_nsec >= 0 && info.st_mtim.tv_nsec < 1'000'000'000) {
    stamp.seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    stamp.nanos = static_cast<std::uint32_t>(info.st_mtim.tv_nsec);
  }
  return stamp;
}

// With no folder the file is unlinked. Otherwise its parent folders are created, errors ignored,
// and the file is truncated and rewritten with the folder as utf8Lossy text.
void persist(const std::string& file, const std::optional<std::string>& folder) {
  if (!folder) {
    ::unlink(file.c_str());
    return;
  }
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << utf8Lossy(*folder);
}

}  // namespace

std::vector<WatchEntry> listWatchFolder(const std::string& folder) {
  std::vector<WatchEntry> entries;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return entries;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW stats a link as the link itself, so S_ISREG below rejects it.
    if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode)) continue;
    if (!hasEdiExtension(name)) continue;
    entries.push_back(WatchEntry{joinPath(folder, name), stampOf(info)});
  }
  ::closedir(dir);
  return entries;
}

void setWatchFolderFile(Watch& watch, std::optional<std::string> path) {
  std::scoped_lock lock(watch.folderFileLock_);
  watch.folderFile_ = std::move(path);
}

void setWatchFolder(Watch& watch, std::optional<std::string> folder) {
  {
    std::scoped_lock seenLock(watch.seenLock_);
    // pending_ is cleared while seen_ is still locked, and a poll holds both, so it never pairs
    // the old pending sizes with the new seen stamps.
    watch.seen_.clear();
    {
      std::scoped_lock pendingLock(watch.pendingLock_);
      watch.pending_.clear();
    }
    if (folder) {
      for (const WatchEntry& entry : listWatchFolder(*folder)) watch.seen_[pathKey(entry.path)] = entry.stamp;
    }
    std::scoped_lock folderLock(watch.folderLock_);
    watch.folder_ = std::move(folder);
  }
  // folderLock_ is released before folderFileLock_ is taken, keeping the order folder_file before
  // folder; the value persisted is whatever folder_ holds at that moment.
  std::scoped_lock folderFileLock(watch.folderFileLock_);
  if (!watch.folderFile_) return;
  std::scoped_lock folderLock(watch.folderLock_);
  persist(*watch.folderFile_, watch.folder_);
}

std::optional<std::string> watchedFolder(Watch& watch) {
  std::scoped_lock lock(watch.folderLock_);
  return watch.folder_;
}

std::string watchGet(Watch& watch) {
  const std::optional<std::string> folder = watchedFolder(watch);
  return folder ? nlohmann::json(utf8Lossy(*folder)).dump() : "null";
}

WatchSetOutcome watchSet(Watch& watch, const std::optional<std::string>& path) {
  if (!path || path->empty()) {
    setWatchFolder(watch, std::nullopt);
    return {true, "null"};
  }
  // A relative path or a non-directory is rejected before any state changes.
  if (path->front() != '/' || !isDirectory(*path)) return {false, std::string(CHOOSE_EXISTING_FOLDER)};
  std::string canonical = canonicalPath(*path);
  setWatchFolder(watch, canonical);
  return {true, nlohmann::json(utf8Lossy(canonical)).dump()};
}

void restoreWatchFolder(Watch& watch, const std::optional<std::string>& dataDirectory) {
  if (!dataDirectory) return;
  const std::string file = joinPath(*dataDirectory, WATCH_FOLDER_FILE);
  std::optional<std::string> folder;
  std::ifstream in(file, std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    // A failed read or invalid UTF-8 leaves `folder` empty: the persist file is still recorded,
    // but nothing is watched.
    if (in && isValidUtf8(bytes)) {
      const std::string trimmed(trimAsciiSpace(bytes));
      if (!trimmed.empty() && isDirectory(trimmed)) folder = trimmed;
    }
  }
  setWatchFolderFile(watch, file);
  if (folder) setWatchFolder(watch, std::move(folder));
}

std::vector<std::string> pollWatchFolder(Watch& watch) {
  const std::optional<std::string> folder = watchedFolder(watch);
  std::vector<std::string> deliver;
  if (!folder) return deliver;
  std::scoped_lock seenLock(watch.seenLock_);
  std::scoped_lock pendingLock(watch.pendingLock_);
  std::map<std::string, std::uint64_t> nextPending;
  for (WatchEntry& entry : listWatchFolder(*folder)) {
    std::string key = pathKey(entry.path);
    const auto seen = watch.seen_.find(key);
    // An unchanged stamp is skipped and never reaches nextPending, so it drops out of pending_.
    if (seen != watch.seen_.end() && seen->second == entry.stamp) continue;
    const auto pending = watch.pending_.find(key);
    // Example: poll one finds a new file of 120 bytes and pends 120; if poll two sees 120 again,
    // it is handled; if it sees 180, it waits one more poll. A size of 0 never settles.
    if (pending != watch.pending_.end() && entry.stamp.size != 0 && pending->second == entry.stamp.size) {
      watch.seen_[key] = entry.stamp;
      // The file is marked seen even when looksLikeEdi rejects it, so it is not checked again
      // until its stamp changes.
      if (looksLikeEdi(entry.path.c_str())) deliver.push_back(std::move(entry.path));
      continue;
    }
    nextPending[std::move(key)] = entry.stamp.size;
  }
  // Replacing pending_ outright forgets files that vanished or were just handled.
  watch.pending_ = std::move(nextPending);
  return deliver;
}

void watchLoop(Watch& watch, Incoming& incoming, EventSink& events) {
  for (;;) {
    // The first poll comes one interval after the thread starts.
    std::this_thread::sleep_for(WATCH_POLL_INTERVAL);
    std::vector<std::string> found = pollWatchFolder(watch);
    if (!found.empty()) pushIncoming(incoming, events, std::move(found), WATCH_SOURCE);
  }
}

}  // namespace qv::shell
