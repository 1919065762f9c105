/*
 * Checks the two tests for incoming EDI. `hasEdiExtension` judges only the last name in a path,
 * ignoring case. `looksLikeEdi` reads the start of a real file and accepts a zip signature or an
 * ST segment for 835, 837, 277 or 999 with a `*`, `|` or `^` separator. It gives false for
 * anything it cannot or should not open.
 */
#include "incoming/edi_detection.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <string>

#include "temp_dir.h"

namespace qv::shell {
namespace {

using testing::TempDir;

// ".835" and "claims." fail because the name has no stem or no extension. "dir.835/notes.csv"
// fails because only the last name counts, and "x.8355" must match the whole extension. A trailing
// slash, as in "x.835/", still passes.
TEST(HasEdiExtension, NamesFromTheListPassWhateverTheirCase) {
  const struct {
    const char* path;
    bool expected;
  } cases[] = {
      {"ERA0412.835", true},      {"/in/batch.ZIP", true},  {"a.tar.x12", true},  {"remit.Era", true},
      {"dir.835/notes.csv", false}, {"README", false},      {".835", false},      {"claims.", false},
      {"/in/", false},            {"", false},              {"x.8355", false},    {"x.835/", true},
  };
  for (const auto& c : cases) EXPECT_EQ(hasEdiExtension(c.path), c.expected) << c.path;
}

// "ST~835~" fails because `~` is not accepted as the separator. Lowercase "st" and transaction 834
// fail too, and a zip signature needs all four bytes.
TEST(LooksLikeEdi, RecognisesZipsAndTransactionHeaders) {
  const std::string filler(100, 'x');
  const struct {
    std::string bytes;
    bool expected;
  } cases[] = {
      {std::string("PK\x03\x04", 4) + "anything", true},
      {std::string("PK\x03", 3), false},
      {"ISA*00~GS*HP~ST*835*0001~", true},
      {"ST|277|1~", true},
      {"ST^999^1~", true},
      {"ST~835~", false},
      {"st*835*1~", false},
      {"ST*834*1~", false},
      {"", false},
      // Invalid UTF-8 before the header changes nothing.
      {std::string("\xff\xfe\xc3(", 4) + filler + "ST*837*1~", true},
  };
  // Every case gets its own file, named from a counter, so no case overwrites another.
  TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = dir.write("f" + std::to_string(n++), c.bytes);
    EXPECT_EQ(looksLikeEdi(path.c_str()), c.expected) << c.bytes;
  }
}

TEST(LooksLikeEdi, ReadsOnlyTheFirst4096Bytes) {
  TempDir dir;
  // "ST*835" complete within the first 4096 bytes.
  const std::string inside = dir.write("inside", std::string(4090, ' ') + "ST*835");
  // Starting at byte 4095 (zero-based 4094 is the last whole position), cut by the limit.
  const std::string cut = dir.write("cut", std::string(4095, ' ') + "ST*835");
  EXPECT_TRUE(looksLikeEdi(inside.c_str()));
  EXPECT_FALSE(looksLikeEdi(cut.c_str()));
}

TEST(LooksLikeEdi, FilesThatCannotBeReadGiveFalse) {
  TempDir dir;
  EXPECT_FALSE(looksLikeEdi((dir / "missing.835").c_str()));
  // A directory path and a missing file both read as false.
  EXPECT_FALSE(looksLikeEdi(dir.path().c_str()));
  // A pipe is not waited on, and a link (even to a good file) is not followed.
  const std::string fifo = dir / "pipe.835";
  // If the FIFO were opened for a blocking read with no writer, the call would hang. Reading false
  // shows the pipe is not opened that way.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(looksLikeEdi(fifo.c_str()));
  const std::string remit = dir.write("remit.835", "ST*835*1~");
  std::filesystem::create_symlink(remit, dir / "link.835");
  EXPECT_TRUE(looksLikeEdi(remit.c_str()));
  // The link points at a file that passes, so the false result comes from refusing the link
  // itself.
  EXPECT_FALSE(looksLikeEdi((dir / "link.835").c_str()));
}

}  // namespace
}  // namespace qv::shell
