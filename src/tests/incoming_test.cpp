/*
 * Tests the queue of incoming files. pushIncoming checks each path, queues one record per accepted
 * path and emits one event for each batch that added something. takeIncoming and takeIncomingFiles
 * drain the queue, as JSON text or as records. Each queuing lets readIncoming read that path once,
 * matched through pathKey, and a successful read lets rereadIncoming read it again for as long as
 * the file is unchanged. The fixture gives each test its own TempDir, Incoming state and
 * RecordingSink, and the tests that loop build a fresh state per case, so no queue or allow-list
 * entry carries over.
 */
#include "incoming/incoming.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "temp_dir.h"

namespace qv::shell {
namespace {

using testing::TempDir;

// Counts emitted events and checks each one names the incoming event. The counter is atomic
// because ABatchIsAtomicTowardsTake pushes from four threads at once.
class RecordingSink : public EventSink {
 public:
  void emit(std::string_view event) override {
    EXPECT_EQ(event, INCOMING_EVENT);
    ++count;
  }
  std::atomic<int> count{0};
};

// Resolves links and dot segments so expected paths match what the queue stores.
// std::filesystem::canonical throws for a path that does not exist, so call this only on existing
// files.
std::string canonical(const std::string& path) { return std::filesystem::canonical(path).string(); }

// A scratch folder, an empty queue and the events it emitted.
class IncomingTest : public ::testing::Test {
 protected:
  // Forwards to pushIncoming with the fixture's state and sink. The source defaults to "open", and
  // tests pass "watch" to tell batches apart in the records.
  void push(std::vector<std::string> paths, std::string_view source = "open") {
    pushIncoming(state, events, std::move(paths), source);
  }

  TempDir dir;
  Incoming state;
  RecordingSink events;
};

// Gives the file exactly `size` bytes by setting its length instead of writing data, so the size
// limit can be reached cheaply. A failed ASSERT here returns only from this helper, not from the
// test.
void makeSparse(const std::string& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

// Two pushes give two events. The JSON keeps batches in push order and paths in the order given (b
// before a). Each name is the last path component, with its space kept.
TEST_F(IncomingTest, BatchesKeepTheirOrderAndTheQueueEmptiesOnTake) {
  const std::string a = dir.write("b/a.835", "A");
  const std::string b = dir.write("b/c d.837", "B");
  const std::string c = dir.write("z.999", "C");
  push({b, a});
  push({c}, "watch");
  EXPECT_EQ(events.count, 2);
  EXPECT_EQ(takeIncoming(state),
            "[{\"path\":\"" + canonical(b) + "\",\"name\":\"c d.837\",\"source\":\"open\"}," +
                "{\"path\":\"" + canonical(a) + "\",\"name\":\"a.835\",\"source\":\"open\"}," +
                "{\"path\":\"" + canonical(c) + "\",\"name\":\"z.999\",\"source\":\"watch\"}]");
  // The first take emptied the queue.
  EXPECT_EQ(takeIncoming(state), "[]");
  // Taking the queue leaves the paths readable.
  EXPECT_TRUE(readIncoming(state, a).ok);
}

TEST_F(IncomingTest, SkipsWhatIsNotARegularFileOfAcceptableSize) {
  const std::string exact = dir / "exact.835";
  const std::string over = dir / "over.835";
  // A file of exactly MAX_INCOMING_FILE_SIZE bytes is accepted and one byte more is refused, so
  // the bound is inclusive.
  makeSparse(exact, static_cast<off_t>(MAX_INCOMING_FILE_SIZE));
  makeSparse(over, static_cast<off_t>(MAX_INCOMING_FILE_SIZE + 1));
  const std::string fifo = dir / "pipe.835";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A link to a folder must be refused like the folder itself.
  std::filesystem::create_directory_symlink(dir.path(), dir / "folder-link");

  // A path with a NUL byte names no file, not the file named by its prefix.
  push({dir / "missing.835", dir.path().string(), fifo, dir / "folder-link", exact + std::string("\0.txt", 5)});
  // None of the five paths is accepted, so no event is emitted: an event only follows a batch that
  // queued something.
  EXPECT_EQ(events.count, 0);
  EXPECT_EQ(takeIncomingFiles(state).size(), 0u);

  // `over` is skipped and `exact` is queued, which gives one event for the batch.
  push({over, exact});
  EXPECT_EQ(events.count, 1);
  const auto files = takeIncomingFiles(state);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "exact.835");
}

// 498 records, then the second batch: the first `file` makes 499, `missing` is rejected, the next
// `file` makes 500 = MAX_QUEUED_FILES, and the remaining three are dropped.
TEST_F(IncomingTest, StopsAtFiveHundredQueuedRecords) {
  const std::string file = dir.write("one.835", "x");
  push(std::vector<std::string>(498, file), "watch");
  EXPECT_EQ(events.count, 1);
  // Two fit; a rejected path in between does not count.
  push({file, dir / "missing", file, file, file, file}, "open");
  EXPECT_EQ(events.count, 2);
  // A full queue takes nothing more, so no event follows.
  push({file});
  EXPECT_EQ(events.count, 2);
  const auto files = takeIncomingFiles(state);
  ASSERT_EQ(files.size(), MAX_QUEUED_FILES);
  // Index 497 is the last record from the watch batch, and 498 is the first one from the open
  // batch.
  EXPECT_EQ(files[497].source, "watch");
  EXPECT_EQ(files[498].source, "open");
}

// The record stores the canonical target path and the target's name, not the link's name
// "link.txt".
TEST_F(IncomingTest, SymbolicLinksAreQueuedUnderTheirTarget) {
  const std::string target = dir.write("real/remit.835", "ST*835");
  std::filesystem::create_symlink(target, dir / "link.txt");
  push({dir / "link.txt"});
  const auto files = takeIncomingFiles(state);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].path, canonical(target));
  EXPECT_EQ(files[0].name, "remit.835");
}

// A second push of the same path adds no second read, but pushing again after the read restores
// one.
TEST_F(IncomingTest, EachQueuingAllowsOneRead) {
  const std::string file = dir.write("a.835", "ISA*00");
  // A file named twice is two records and one allow-list entry: read once.
  push({file, file});
  EXPECT_EQ(takeIncomingFiles(state).size(), 2u);
  const ReadOutcome first = readIncoming(state, file);
  EXPECT_TRUE(first.ok);
  EXPECT_EQ(first.bytes, "ISA*00");
  EXPECT_EQ(readIncoming(state, file).bytes, "not allowed");
  push({file});
  EXPECT_TRUE(readIncoming(state, file).ok);
}

// Each byte that is not UTF-8 appears as U+FFFD in the name, so both records show the same name.
// Their path texts still differ, and each one reads back its own file.
TEST_F(IncomingTest, ANameThatIsNotUtf8IsShownWithReplacementsAndReadByItsBytes) {
  // Two names that differ only in bytes that are not UTF-8 look alike as text.
  const std::string first = dir.write("in/bad-\xFF\xFE.835", "first");
  const std::string second = dir.write("in/bad-\xFE\xFF.835", "second");
  push({first, second});
  const auto files = takeIncomingFiles(state);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "bad-\uFFFD\uFFFD.835");
  EXPECT_EQ(files[1].name, files[0].name);
  EXPECT_NE(files[0].path, files[1].path);
  // The records travel as JSON, and the page hands their path back as it came.
  const nlohmann::json records = nlohmann::json::parse(incomingFilesJson(files));
  const std::string firstText = records[0]["path"];
  EXPECT_EQ(readIncoming(state, records[1]["path"].get<std::string>()).bytes, "second");
  EXPECT_EQ(readIncoming(state, firstText).bytes, "first");
  EXPECT_EQ(readIncoming(state, firstText).bytes, "not allowed");

  // Only the text the shell handed out names the file: not its look-alike
  // text, nor the bytes written in any other way.
  push({first});
  // In this test the path text is a lossy prefix, a NUL, then a suffix. The variants are the
  // prefix alone, the suffix uppercased, one character appended, two removed, and the prefix with
  // a bare NUL. Each must be refused, and a refusal must not use up the entry, which the final
  // read checks.
  const std::string lossy = firstText.substr(0, firstText.find('\0'));
  const std::string upper = lossy + '\0' + [&] {
    std::string hex = firstText.substr(firstText.find('\0') + 1);
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
  }();
  for (const std::string& text : {lossy, upper, firstText + "0", firstText.substr(0, firstText.size() - 2),
                                  lossy + std::string(1, '\0')}) {
    EXPECT_EQ(readIncoming(state, text).bytes, "not allowed") << text;
  }
  EXPECT_EQ(readIncoming(state, firstText).bytes, "first");
}

// A fresh state per case is needed because a successful read uses up the single entry. Doubled
// slashes, a trailing slash and "." match. ".." is not resolved, letter case matters, and another
// name never matches.
TEST(Incoming, AllowListComparesPathsAsPaths) {
  TempDir dir;
  const std::string file = canonical(dir.write("sub/a.835", "A"));
  const std::string folder = canonical(dir.path().string());
  const struct {
    std::string asked;
    bool allowed;
  } cases[] = {
      {folder + "//sub/a.835", true},
      {folder + "/sub/a.835/", true},
      {folder + "/./sub/a.835", true},
      {folder + "/sub/../sub/a.835", false},
      {folder + "/SUB/a.835", false},
      {folder + "/sub/b.835", false},
  };
  for (const auto& c : cases) {
    Incoming state;
    RecordingSink events;
    pushIncoming(state, events, {file}, "open");
    const ReadOutcome outcome = readIncoming(state, c.asked);
    EXPECT_EQ(outcome.ok, c.allowed) << c.asked << ": " << outcome.bytes;
    if (!c.allowed) {
      EXPECT_EQ(outcome.bytes, "not allowed");
    }
  }
}

// Repeated slashes collapse, "." segments and trailing slashes drop, and ".." is kept as written.
// A leading "./" survives, "//" becomes "/", and "." and "" stay as they are.
TEST(Incoming, PathKeys) {
  const struct {
    const char* path;
    const char* key;
  } cases[] = {
      {"/a//b/", "/a/b"}, {"/a/./b", "/a/b"}, {"./a/./b", "./a/b"}, {"a/.", "a"},
      {"//", "/"},        {"/a/../b", "/a/../b"}, {".", "."},        {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pathKey(c.path), c.key) << c.path;
}

// The error text has the form "<system message> (os error N)". A failed read still uses up the
// entry.
TEST_F(IncomingTest, AFailedReadGivesTheSystemsTextAndUsesTheEntryUp) {
  const std::string file = dir.write("gone.835", "x");
  push({file});
  std::filesystem::remove(file);
  EXPECT_EQ(readIncoming(state, file).bytes, "No such file or directory (os error 2)");
  EXPECT_EQ(readIncoming(state, file).bytes, "not allowed");
}

// Queuing does not check whether the file can be read. The permission error only appears when it
// is read.
TEST_F(IncomingTest, AFileItsUserMayNotReadIsQueuedAndFailsWhenRead) {
  // The superuser reads any file: this needs another user.
  if (::geteuid() == 0) GTEST_SKIP() << "running as root, who may read a file of mode 000";
  const std::string locked = dir.write("noperm.835", "x");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  push({locked});
  EXPECT_EQ(takeIncomingFiles(state).size(), 1u);
  EXPECT_EQ(readIncoming(state, locked).bytes, "Permission denied (os error 13)");
}

// Each block uses its own state, so one swap cannot affect the next.
TEST(Incoming, ReadRefusesWhatWasSwappedInAfterQueuing) {
  TempDir dir;
  const std::string secret = dir.write("secret.txt", "private");
  const std::string file = dir.write("queued.835", "ST*835");
  {
    // A symbolic link in place of the queued file is not followed.
    Incoming state;
    RecordingSink events;
    pushIncoming(state, events, {file}, "open");
    std::filesystem::remove(file);
    std::filesystem::create_symlink(secret, file);
    const ReadOutcome outcome = readIncoming(state, file);
    EXPECT_FALSE(outcome.ok);
    // The read must fail with os error 40 instead of returning the linked file's "private" bytes.
    EXPECT_NE(outcome.bytes.find("os error 40"), std::string::npos) << outcome.bytes;
    std::filesystem::remove(file);
  }
  {
    // A symbolic link in place of a folder on the way is not followed either.
    const std::string nested = canonical(dir.write("real/inner.835", "ST*835"));
    Incoming state;
    RecordingSink events;
    pushIncoming(state, events, {nested}, "open");
    // After this the queued canonical path passes through a link to another folder, whose
    // inner.835 holds different bytes.
    std::filesystem::rename(dir / "real", dir / "moved");
    dir.write("elsewhere/inner.835", "private");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "real");
    const ReadOutcome outcome = readIncoming(state, nested);
    EXPECT_FALSE(outcome.ok) << outcome.bytes;
  }
  {
    // A FIFO is refused at once instead of blocking the reader.
    const std::string pipe = dir.write("pipe.835", "x");
    Incoming state;
    RecordingSink events;
    pushIncoming(state, events, {pipe}, "open");
    std::filesystem::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const ReadOutcome outcome = readIncoming(state, pipe);
    EXPECT_FALSE(outcome.ok);
    // Refused with this fixed text, and without waiting for a writer on the FIFO.
    EXPECT_EQ(outcome.bytes, "not a regular file");
  }
}

// The third argument is the byte limit. After the file grows to 2048 bytes, a limit of 1024 fails
// with os error 27 and uses up the entry, so the path is pushed again. A limit equal to the size
// succeeds.
TEST_F(IncomingTest, ReadNeverGoesBeyondTheLimit) {
  const std::string file = dir.write("grows.835", "small");
  push({file});
  push({file});
  dir.write("grows.835", std::string(2048, 'x'));
  EXPECT_EQ(readIncoming(state, file, 1024).bytes, "File too large (os error 27)");
  push({file});
  EXPECT_EQ(readIncoming(state, file, 2048).bytes.size(), 2048u);
}

// The re-read rules: only a file read successfully can be re-read, re-reading never uses up an
// entry, and a file that changed or vanished is refused.
TEST_F(IncomingTest, OnlyAFileReadBeforeIsReadAgainAndOnlyWhileUnchanged) {
  const std::string read = dir.write("read.835", "ST*835");
  const std::string queued = dir.write("queued.835", "queued");
  const std::string failed = dir.write("failed.835", "x");
  const std::string changed = dir.write("changed.835", "before");
  const std::string gone = dir.write("gone.835", "here");
  push({read, queued, failed, changed, gone});
  for (const std::string& file : {read, changed, gone}) ASSERT_TRUE(readIncoming(state, file).ok);
  std::filesystem::remove(failed);
  EXPECT_FALSE(readIncoming(state, failed).ok);

  // As often as asked, under any spelling the allow-list takes for the path.
  EXPECT_EQ(rereadIncoming(state, read).bytes, "ST*835");
  // A trailing slash on the canonical path is another spelling that still matches.
  EXPECT_EQ(rereadIncoming(state, canonical(read) + "/").bytes, "ST*835");
  // Queued but never read, read without success, or never handed over at all.
  dir.write("failed.835", "x");
  for (const std::string& file : {queued, failed, dir.write("other.835", "y")}) {
    EXPECT_EQ(rereadIncoming(state, file).bytes, "not allowed") << file;
  }
  // The refused re-read of `queued` left its queued read unused.
  EXPECT_TRUE(readIncoming(state, queued).ok);  // the re-read did not use up the queuing

  // Written since (same size, so only the time tells), replaced, removed.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
  dir.write("changed.835", "after!");
  ASSERT_EQ(::utimensat(AT_FDCWD, changed.c_str(), times, 0), 0);
  EXPECT_EQ(rereadIncoming(state, changed).bytes, "changed since it was opened");
  std::filesystem::remove(read);
  dir.write("read.835", "ST*835");
  // Removing the file and writing the same bytes again still counts as changed.
  EXPECT_EQ(rereadIncoming(state, read).bytes, "changed since it was opened");
  std::filesystem::remove(gone);
  EXPECT_EQ(rereadIncoming(state, gone).bytes, "No such file or directory (os error 2)");

  // A path that is not UTF-8 is read again by its record's text, and by nothing that looks like it.
  const std::string odd = dir.write("odd-\xFF.835", "odd");
  push({odd});
  // The last record is the one just pushed, and its path text is the only accepted name for the
  // file.
  const std::string text = takeIncomingFiles(state).back().path;
  ASSERT_TRUE(readIncoming(state, text).ok);
  EXPECT_EQ(rereadIncoming(state, text).bytes, "odd");
  EXPECT_EQ(rereadIncoming(state, text.substr(0, text.find('\0'))).bytes, "not allowed");
}

TEST_F(IncomingTest, ReadAgainNeverFollowsALinkSwappedIn) {
  const std::string secret = dir.write("secret.txt", "private");
  const std::string file = dir.write("a.835", "ST*835");
  push({file});
  ASSERT_TRUE(readIncoming(state, file).ok);
  std::filesystem::remove(file);
  std::filesystem::create_symlink(secret, file);
  const ReadOutcome outcome = rereadIncoming(state, file);
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.bytes.find("os error 40"), std::string::npos) << outcome.bytes;
}

// The test needs MAX_REREADABLE_FILES + 1 distinct paths. Hard links give each path the same
// content with a single write. They are pushed in chunks of MAX_QUEUED_FILES so the queue never
// drops any, and each one is read.
TEST_F(IncomingTest, ForgetsTheOldestFilesReadPastTheBound) {
  std::vector<std::string> files;
  for (std::size_t i = 0; i <= MAX_REREADABLE_FILES; ++i) files.push_back(dir / ("f" + std::to_string(i) + ".835"));
  dir.write("f0.835", "first");
  for (std::size_t i = 1; i < files.size(); ++i) std::filesystem::create_hard_link(files[0], files[i]);
  for (std::size_t at = 0; at < files.size(); at += MAX_QUEUED_FILES) {
    push(std::vector<std::string>(files.begin() + at, files.begin() + std::min(files.size(), at + MAX_QUEUED_FILES)));
    for (const IncomingFile& queued : takeIncomingFiles(state)) ASSERT_TRUE(readIncoming(state, queued.path).ok);
  }
  // One path past the bound, the oldest read (files[0]) is forgotten, while the second and the
  // newest stay rereadable.
  EXPECT_EQ(rereadIncoming(state, files.front()).bytes, "not allowed");
  EXPECT_EQ(rereadIncoming(state, files[1]).bytes, "first");
  EXPECT_EQ(rereadIncoming(state, files.back()).bytes, "first");
}

// 4 writers × 50 pushes × 2 paths = 400 records, under the 500-record bound, so none are dropped
// even if the reader lags. The pairs must come out unsplit. `seen` is touched only by the reader
// until it is joined.
TEST_F(IncomingTest, ABatchIsAtomicTowardsTake) {
  const std::string first = dir.write("first.835", "1");
  const std::string second = dir.write("second.835", "2");
  std::atomic<bool> done{false};
  std::vector<IncomingFile> seen;
  std::thread reader([&] {
    while (!done) {
      auto taken = takeIncomingFiles(state);
      seen.insert(seen.end(), taken.begin(), taken.end());
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&] {
      for (int i = 0; i < 50; ++i) push({first, second});
    });
  }
  for (auto& writer : writers) writer.join();
  done = true;
  reader.join();
  auto rest = takeIncomingFiles(state);
  seen.insert(seen.end(), rest.begin(), rest.end());
  ASSERT_EQ(seen.size(), 400u);
  for (std::size_t i = 0; i < seen.size(); i += 2) {
    EXPECT_EQ(seen[i].name, "first.835");
    EXPECT_EQ(seen[i + 1].name, "second.835");
  }
}

}  // namespace
}  // namespace qv::shell
