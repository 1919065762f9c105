#include "incoming/watch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "temp_dir.h"

namespace qv::shell {
namespace {

using testing::readFile;
using testing::TempDir;

const std::string kRemit = "ISA*00~GS*HP~ST*835*0001~SE*2*0001~";

// Sets a file's modification time to `seconds` past the epoch.
void touch(const std::string& path, long seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A watched folder inside a scratch folder, with watch-folder.txt beside it.
class WatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder());
    setWatchFolderFile(watch, file());
  }
  std::string folder() const { return std::filesystem::canonical(dir.path()).string() + "/in"; }
  std::string file() const { return dir / "data/watch-folder.txt"; }
  std::string put(const std::string& name, const std::string& bytes) { return dir.write("in/" + name, bytes); }
  std::vector<std::string> poll() { return pollWatchFolder(watch); }

  TempDir dir;
  Watch watch;
};

TEST_F(WatchTest, FilesPresentWhenChosenAreHandledAndANewFileArrivesOnceStable) {
  for (int i = 0; i < 20; ++i) put("old" + std::to_string(i) + ".835", kRemit);
  setWatchFolder(watch, folder());
  EXPECT_TRUE(poll().empty());

  const std::string fresh = put("new.835", kRemit);
  EXPECT_TRUE(poll().empty());  // seen once: pending
  EXPECT_EQ(poll(), std::vector<std::string>{fresh});
  EXPECT_TRUE(poll().empty());  // handled
}

TEST_F(WatchTest, WaitsUntilTwoPollsSeeTheSameNonZeroSize) {
  setWatchFolder(watch, folder());
  const std::string growing = put("growing.835", "ST*835");
  const std::string empty = put("empty.835", "");
  EXPECT_TRUE(poll().empty());
  put("growing.835", "ST*835*0001~");
  EXPECT_TRUE(poll().empty());
  EXPECT_EQ(poll(), std::vector<std::string>{growing});
  // An empty file never counts as stable, however long it stays so.
  EXPECT_TRUE(poll().empty());
  put("empty.835", kRemit);
  EXPECT_TRUE(poll().empty());
  EXPECT_EQ(poll(), std::vector<std::string>{empty});
}

TEST_F(WatchTest, OnlyRegularEdiFilesDirectlyInTheFolderWithEdiContent) {
  setWatchFolder(watch, folder());
  put("notes.csv", kRemit);
  put("sub/remit.835", kRemit);
  const std::string target = dir.write("elsewhere/remit.835", kRemit);
  std::filesystem::create_symlink(target, folder() + "/link.835");
  ASSERT_EQ(::mkfifo((folder() + "/pipe.835").c_str(), 0600), 0);
  const std::string text = put("notes.txt", "no transaction here");
  poll();
  EXPECT_TRUE(poll().empty());

  // The text file was handled without being queued; rewritten with an 835 it is.
  put("notes.txt", kRemit);
  EXPECT_TRUE(poll().empty());
  EXPECT_EQ(poll(), std::vector<std::string>{text});
}

TEST_F(WatchTest, AHandledFileThatIsRewrittenOrTouchedArrivesAgain) {
  setWatchFolder(watch, folder());
  const std::string remit = put("a.835", kRemit);
  touch(remit, 1'000'000);
  poll();
  ASSERT_EQ(poll(), std::vector<std::string>{remit});
  touch(remit, 2'000'000);  // same size, new time
  EXPECT_TRUE(poll().empty());
  EXPECT_EQ(poll(), std::vector<std::string>{remit});
}

TEST_F(WatchTest, ChoosingTheFolderAgainHandlesAFileStillWaiting) {
  setWatchFolder(watch, folder());
  put("waiting.835", kRemit);
  EXPECT_TRUE(poll().empty());
  setWatchFolder(watch, folder());
  EXPECT_TRUE(poll().empty());
  EXPECT_TRUE(poll().empty());
}

TEST_F(WatchTest, ADeletedFolderListsAsEmptyAndComesBack) {
  setWatchFolder(watch, folder());
  std::filesystem::remove_all(folder());
  EXPECT_TRUE(poll().empty());
  EXPECT_EQ(watchGet(watch), nlohmann::json(folder()).dump());
  std::filesystem::create_directories(folder());
  const std::string remit = put("back.835", kRemit);
  poll();
  EXPECT_EQ(poll(), std::vector<std::string>{remit});
}

TEST_F(WatchTest, WatchSetRepliesAndPersists) {
  const std::string regular = dir.write("plain.835", kRemit);
  std::filesystem::create_directory_symlink(folder(), dir / "link");
  const struct {
    std::optional<std::string> path;
    bool ok;
    std::string reply;
  } refused[] = {
      {"in", false, "Choose an existing folder."},
      {regular, false, "Choose an existing folder."},
      {dir / "missing", false, "Choose an existing folder."},
      // A NUL byte ends no path: the text names no folder, not its prefix.
      {folder() + std::string("\0/elsewhere", 11), false, "Choose an existing folder."},
  };
  for (const auto& c : refused) {
    const WatchSetOutcome outcome = watchSet(watch, c.path);
    EXPECT_FALSE(outcome.ok) << *c.path;
    EXPECT_EQ(outcome.text, c.reply);
  }
  EXPECT_EQ(watchGet(watch), "null");
  EXPECT_FALSE(std::filesystem::exists(file()));

  // Through a link: the resolved folder is watched, replied and stored as is.
  const WatchSetOutcome set = watchSet(watch, dir / "link");
  ASSERT_TRUE(set.ok);
  EXPECT_EQ(set.text, nlohmann::json(folder()).dump());
  EXPECT_EQ(watchGet(watch), set.text);
  EXPECT_EQ(readFile(file()), folder());

  for (const std::optional<std::string>& stop : {std::optional<std::string>(), std::optional<std::string>("")}) {
    ASSERT_TRUE(watchSet(watch, dir / "link").ok);
    const WatchSetOutcome stopped = watchSet(watch, stop);
    EXPECT_TRUE(stopped.ok);
    EXPECT_EQ(stopped.text, "null");
    EXPECT_EQ(watchGet(watch), "null");
    EXPECT_FALSE(std::filesystem::exists(file()));
  }
}

TEST(WatchRestore, ThePreviousRunsFolderIsWatchedAgain) {
  TempDir dir;
  const std::string folder = std::filesystem::canonical(dir.path()).string();
  const std::string data = dir / "data";
  const std::string file = dir / "data/watch-folder.txt";
  const std::string present = dir.write("before.835", kRemit);

  // Line end trimmed, the folder restored, the file rewritten without it, and
  // the files already there handled.
  dir.write("data/watch-folder.txt", "  " + folder + "\n");
  Watch watch;
  restoreWatchFolder(watch, data);
  EXPECT_EQ(watchedFolder(watch), folder);
  EXPECT_EQ(readFile(file), folder);
  pollWatchFolder(watch);
  EXPECT_TRUE(pollWatchFolder(watch).empty());

  // A folder that no longer exists: nothing watched, the file left alone, and
  // stopping later deletes it.
  dir.write("data/watch-folder.txt", folder + "/gone");
  Watch gone;
  restoreWatchFolder(gone, data);
  EXPECT_EQ(watchedFolder(gone), std::nullopt);
  EXPECT_EQ(readFile(file), folder + "/gone");
  ASSERT_TRUE(watchSet(gone, std::nullopt).ok);
  EXPECT_FALSE(std::filesystem::exists(file));

  // Not UTF-8: nothing restored, but later choices are persisted.
  dir.write("data/watch-folder.txt", folder + "\xff");
  Watch invalid;
  restoreWatchFolder(invalid, data);
  EXPECT_EQ(watchedFolder(invalid), std::nullopt);
  ASSERT_TRUE(watchSet(invalid, folder).ok);
  EXPECT_EQ(readFile(file), folder);

  // Without a data folder nothing is persisted.
  Watch unpersisted;
  restoreWatchFolder(unpersisted, std::nullopt);
  ASSERT_TRUE(watchSet(unpersisted, std::nullopt).ok);
  EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace qv::shell
