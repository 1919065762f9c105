// The one road by which files found by the native side reach the page: every
// source hands a batch of paths to pushIncoming, which queues the acceptable
// ones and lists their canonical paths as readable; the page takes the queue
// (takeIncoming) and reads each file once per queuing (readIncoming). A file
// the page has read may be read again, unchanged, for as long as the session
// lasts (rereadIncoming): the page takes its files in again after its engine
// had to be replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace qv::shell {

inline constexpr std::size_t MAX_QUEUED_FILES = 500;
inline constexpr std::uint64_t MAX_INCOMING_FILE_SIZE = 209'715'200;  // 200 MiB

// The most files the page may read again: a session that opened more forgets
// the oldest it read. Ten thousand paths are about a megabyte, and twenty of
// the fullest batches the queue hands over.
inline constexpr std::size_t MAX_REREADABLE_FILES = 10'000;

inline constexpr std::string_view INCOMING_EVENT = "quorvane://incoming";

// What tells a file apart from the same path holding other bytes: the file
// itself (device and inode), its size and the time of its last change.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;

  bool operator==(const FileIdentity&) const = default;
};

// One queued file: the text by which the page names it (incomingPathText of
// its canonical path), its file name as UTF-8 text and where it came from
// ("open" or "watch").
struct IncomingFile {
  std::string path;
  std::string name;
  std::string source;

  bool operator==(const IncomingFile&) const = default;
};

// Where events for the page go. emit may be called from any thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event) = 0;
};

// The queue and the allow-list, each behind its own lock. Lock order: queued
// before allowed; nothing that holds either takes any other lock.
class Incoming {
 public:
  Incoming() = default;
  Incoming(const Incoming&) = delete;
  Incoming& operator=(const Incoming&) = delete;

 private:
  friend void pushIncoming(Incoming&, EventSink&, std::vector<std::string>, std::string_view);
  friend std::vector<IncomingFile> takeIncomingFiles(Incoming&);
  friend struct ReadOutcome readIncoming(Incoming&, std::string_view, std::uint64_t);
  friend struct ReadOutcome rereadIncoming(Incoming&, std::string_view, std::uint64_t);

  std::mutex queuedLock_;
  std::vector<IncomingFile> queued_;
  std::mutex allowedLock_;
  // Reads left per listed file, keyed by its path's bytes in pathKey form: one
  // more for each time the file is queued, one less for each read.
  std::unordered_set<std::string> allowed_;
  // The files read, by the same keys, with what they were when read; the
  // order in which they were first read, to forget the oldest past the bound.
  std::mutex readLock_;
  std::unordered_map<std::string, FileIdentity> read_;
  std::deque<std::string> readOrder_;
};

// Queues each acceptable path of the batch (an existing regular file, symbolic
// links followed, of at most MAX_INCOMING_FILE_SIZE bytes) until the queue holds
// MAX_QUEUED_FILES records, allows its canonical path one more read, and emits
// INCOMING_EVENT once when anything was queued. Rejected paths are dropped
// silently. Safe to call from any thread.
void pushIncoming(Incoming& state, EventSink& events, std::vector<std::string> paths, std::string_view source);

// Empties the queue and returns its records, oldest first. The allow-list stays.
std::vector<IncomingFile> takeIncomingFiles(Incoming& state);

// The records as the JSON array the page receives: objects with exactly the
// keys path, name and source, in that order.
std::string incomingFilesJson(const std::vector<IncomingFile>& files);

// takeIncoming: takes the queue and returns its JSON text ("[]" when empty).
std::string takeIncoming(Incoming& state);

// The result of readIncoming: the file's bytes, or an error text.
struct ReadOutcome {
  bool ok = false;
  std::string bytes;  // the file's bytes when ok, else the error text
};

// Reads a queued file named by the page's path text (a record's `path`): one
// read of the file's allowance is used up before the read, so a failed read
// uses it up too. A file never queued (or read as often as it was queued)
// fails with "not allowed" without touching the file. The file is opened
// without following symbolic links, without blocking, only when it is still a
// regular file, and never read beyond `limit` bytes.
ReadOutcome readIncoming(Incoming& state, std::string_view path, std::uint64_t limit = MAX_INCOMING_FILE_SIZE);

// Reads again a file that readIncoming has read in this session (one of the
// last MAX_REREADABLE_FILES), named by the same path text and found by the
// same lookup, as often as asked, opened the same way. Any other path fails
// with "not allowed" without touching the file; a file that is no longer the
// one read (replaced, or changed since) fails with "changed since it was
// opened", a missing one with the system's error text.
ReadOutcome rereadIncoming(Incoming& state, std::string_view path, std::uint64_t limit = MAX_INCOMING_FILE_SIZE);

// The text by which the page names a queued file, its record's `path`. A path
// is bytes to the system, while every record is UTF-8 text: a path that is
// UTF-8 is its own text; any other gets its UTF-8 form (each ill-formed
// sequence as U+FFFD), a NUL character, which no path holds, and the path's
// bytes in lower-case hexadecimal, so that two paths never share a text and
// the page's text leads back to exactly these bytes.
std::string incomingPathText(std::string_view path);

// The file a page's path text names (the inverse of incomingPathText), in
// pathKey form: the form the allow-list keeps and the one that is opened.
// Nothing for a text that incomingPathText never gives. Every command that
// reads a file by the page's text finds the file through this lookup.
std::optional<std::string> incomingFilePath(std::string_view text);

// The form in which the allow-list compares paths: repeated "/" count as one, a
// "." component other than the first is dropped and a trailing "/" is ignored;
// everything else stays byte for byte.
std::string pathKey(std::string_view path);

// The path resolved to an absolute one without symbolic links, "." or ".."
// components; the path unchanged when that fails.
std::string canonicalPath(const std::string& path);

// The folder's path joined with a name, with one "/" between them.
std::string joinPath(std::string_view folder, std::string_view name);

// The operating system's text for an error number, as the page sees it:
// "No such file or directory (os error 2)".
std::string osErrorText(int error);

}  // namespace qv::shell
