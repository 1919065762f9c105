// Replacing a file's content: the temporary file's name fits the folder
// whatever the file's name; what a killed save leaves behind is removed by the
// next save to that folder, and nothing that a running save holds.
#include "lib/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/utf8.h"
#include "temp_dir.h"

namespace qv::shell {
namespace {

using testing::readFile;
using testing::TempDir;

void write(const std::string& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// Sets the file's modification time back, as if written a minute ago.
void age(const std::string& path) {
  const timespec times[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(ReplaceFileContent, RemovesWhatAKilledSaveLeftAndNothingElse) {
  TempDir dir;
  // A save killed while writing: its process held the temporary file's lock.
  const std::string killed = dir / ".report.xlsx.tmp-k1lled00";
  // The child says over a pipe when it holds the lock: until then a save could
  // take its file for one nobody holds.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    const int fd = ::open(killed.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(fd, "half", 4) != 4) ::_exit(1);
    if (::write(ready[1], "l", 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char locked = 0;
  ssize_t got;
  while ((got = ::read(ready[0], &locked, 1)) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  // Nothing read: the child failed before it held the lock.
  ASSERT_EQ(got, 1) << "the child could not lock " << killed;
  age(killed);

  // Files of other patterns, a fresh temporary file, and one a running save holds.
  for (const char* name : {"report.tmp-abcd1234", ".report.tmp-ABCD1234", ".report.tmp-abc", "notes.txt"}) {
    write(dir / name, "keep");
    age(dir / name);
  }
  write(dir / ".fresh.csv.tmp-fresh000", "keep");
  write(dir / ".held.csv.tmp-held0000", "keep");
  age(dir / ".held.csv.tmp-held0000");
  const int held = ::open((dir / ".held.csv.tmp-held0000").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  // While the killed save's process lives, its file is left alone.
  ASSERT_EQ(replaceFileContent(dir / "a.csv", "one"), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(killed));

  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(replaceFileContent(dir / "a.csv", "two"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(killed));
  EXPECT_EQ(readFile(dir / "a.csv"), "two");
  for (const char* name : {"report.tmp-abcd1234", ".report.tmp-ABCD1234", ".report.tmp-abc", "notes.txt",
                           ".fresh.csv.tmp-fresh000", ".held.csv.tmp-held0000"})
    EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  ::close(held);

  // Once released and old, the held one goes too; the save's own leaves nothing.
  ASSERT_EQ(replaceFileContent(dir / "b.csv", "three"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(dir / ".held.csv.tmp-held0000"));
  std::size_t temporaries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    temporaries += entry.path().filename().string().find(".tmp-") != std::string::npos;
  EXPECT_EQ(temporaries, 4u);  // the three of other patterns and the fresh one
}

TEST(TemporaryFileName, FitsInTheLongestNameCutOnACharacterBoundary) {
  const std::string longest(255, 'n');
  // "é" is two bytes: a cut in its middle goes back to its first byte.
  std::string accented;
  while (accented.size() < 254) accented += "\xC3\xA9";
  struct Case {
    std::string name;
    std::size_t max;
    std::string expected;
  };
  const Case cases[] = {
      {"report.csv", 255, ".report.csv.tmp-abcd1234"},
      // 241 bytes of the name and the 14 of the frame make 255: nothing cut.
      {longest.substr(0, 241), 255, "." + longest.substr(0, 241) + ".tmp-abcd1234"},
      {longest.substr(0, 242), 255, "." + longest.substr(0, 241) + ".tmp-abcd1234"},
      {longest, 255, "." + longest.substr(0, 241) + ".tmp-abcd1234"},
      // A folder whose names are shorter (eCryptfs takes 143 bytes).
      {longest.substr(0, 143), 143, "." + longest.substr(0, 129) + ".tmp-abcd1234"},
      // 241 bytes would end inside the 121st "é": 240 are kept.
      {accented, 255, "." + accented.substr(0, 240) + ".tmp-abcd1234"},
      // However small the limit, something of the name stays, so the pattern holds.
      {"report.csv", 10, ".r.tmp-abcd1234"},
  };
  for (const Case& c : cases) {
    const std::string temporary = temporaryFileName(c.name, "abcd1234", c.max);
    EXPECT_EQ(temporary, c.expected) << c.name.size() << " bytes within " << c.max;
    EXPECT_TRUE(isValidUtf8(temporary)) << temporary;
    EXPECT_TRUE(isTemporaryFileName(temporary)) << temporary;
  }
}

TEST(ReplaceFileContent, SavesUnderTheLongestNameAndClearsWhatAKilledSaveOfItLeft) {
  TempDir dir;
  const std::string name = std::string(251, 'q') + ".csv";
  ASSERT_EQ(name.size(), 255u);
  // A killed save of the same file: its temporary name was cut to fit.
  const std::string killed = dir / temporaryFileName(name, "k1lled00", 255);
  write(killed, "half");
  age(killed);

  ASSERT_EQ(replaceFileContent(dir / name, "Claim,Paid\r\n"), std::nullopt);
  EXPECT_EQ(readFile(dir / name), "Claim,Paid\r\n");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{name});
}

}  // namespace
}  // namespace qv::shell
