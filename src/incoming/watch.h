// The watched folder: one folder that a thread polls every 4 seconds for the
// life of the process. A file that is new or changed is queued with source
// "watch" once its size stayed the same between two polls and its first bytes
// look like EDI; files present when the folder is chosen are not queued. The
// choice is kept in watch-folder.txt in the application data folder.
//
// Four locks, taken in this order only: seen before pending, seen before
// folder, folder_file before folder. The poll copies the folder under its lock
// and releases it before taking seen and pending, and releases those before it
// queues anything, so no thread holds a Watch lock while it takes an Incoming
// lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "incoming/incoming.h"

namespace qv::shell {

inline constexpr std::chrono::seconds WATCH_POLL_INTERVAL{4};
inline constexpr std::string_view WATCH_FOLDER_FILE = "watch-folder.txt";
inline constexpr std::string_view WATCH_SOURCE = "watch";
inline constexpr std::string_view CHOOSE_EXISTING_FOLDER = "Choose an existing folder.";

struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t seconds = 0;  // modification time since the epoch
  std::uint32_t nanos = 0;
  bool operator==(const FileStamp&) const = default;
};

struct WatchEntry {
  std::string path;  // the folder joined with the entry's name
  FileStamp stamp;
};

class Watch {
 public:
  Watch() = default;
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

 private:
  friend void setWatchFolder(Watch&, std::optional<std::string>);
  friend std::optional<std::string> watchedFolder(Watch&);
  friend std::vector<std::string> pollWatchFolder(Watch&);
  friend void setWatchFolderFile(Watch&, std::optional<std::string>);

  // Keys of both maps are in pathKey form, so paths compare as paths.
  std::mutex seenLock_;
  std::map<std::string, FileStamp> seen_;
  std::mutex pendingLock_;
  std::map<std::string, std::uint64_t> pending_;
  std::mutex folderLock_;
  std::optional<std::string> folder_;
  std::mutex folderFileLock_;
  std::optional<std::string> folderFile_;
};

// The folder's regular files with an EDI extension, not recursively, in the
// order the system lists them. Symbolic links, sub-folders and other kinds of
// entry are skipped, as are entries whose metadata cannot be read. A folder
// that cannot be read lists as empty.
std::vector<WatchEntry> listWatchFolder(const std::string& folder);

// Replaces the watched folder (none: stop watching) and resets the maps; every
// file now in the new folder counts as handled. Persists the choice when the
// file's path is known: writes the folder's text, or deletes the file.
void setWatchFolder(Watch& watch, std::optional<std::string> folder);

// Where the choice is persisted (none: it is not).
void setWatchFolderFile(Watch& watch, std::optional<std::string> path);

// The watched folder, or none.
std::optional<std::string> watchedFolder(Watch& watch);

// The reply of watch_get: the folder as JSON text, or null.
std::string watchGet(Watch& watch);

// watch_set: null or "" stops watching (reply null); an absolute path of an
// existing directory (symbolic links followed) is watched under its canonical
// path (reply: that path as JSON text). Anything else fails with
// CHOOSE_EXISTING_FOLDER and changes nothing.
struct WatchSetOutcome {
  bool ok = false;
  std::string text;  // the JSON reply when ok, else the error text
};
WatchSetOutcome watchSet(Watch& watch, const std::optional<std::string>& path);

// Restores the previous run's choice: `folder_file` becomes the file in
// `dataDirectory`; when the file's UTF-8 text, trimmed, names an existing
// directory, it is watched again (and the file rewritten). Without a data
// directory nothing is restored.
void restoreWatchFolder(Watch& watch, const std::optional<std::string>& dataDirectory);

// One poll of the watched folder: returns the files to queue, in listing
// order, after recording them as handled. A file is queued when its stamp
// differs from the handled one (or it has none), the previous poll saw it with
// the same non-zero size, and its first bytes look like EDI.
std::vector<std::string> pollWatchFolder(Watch& watch);

// The watch thread: sleeps WATCH_POLL_INTERVAL, polls and queues what the poll
// found with source "watch", for ever.
[[noreturn]] void watchLoop(Watch& watch, Incoming& incoming, EventSink& events);

}  // namespace qv::shell
