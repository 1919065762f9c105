/*
 * Checks how file paths arrive from outside the dialogs. `commandLineFiles` keeps the arguments
 * that name existing regular files. `secondInstanceFiles` does the same for a second launch,
 * resolving relative names against that launch's folder. `fileUrlToPath` and `openedFilePaths`
 * turn local `file:` URLs into paths and drop the rest.
 */
#include "incoming/file_sources.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

namespace qv::shell {
namespace {

using testing::TempDir;

TEST(CommandLineFiles, KeepsExistingRegularFilesInOrder) {
  TempDir dir;
  const std::string remit = dir.write("remit.835", "ST*835");
  const std::string claims = dir.write("claims.837", "ST*837");
  // A name is bytes: one that is not UTF-8 is kept byte for byte.
  const std::string bytes = dir.write("bad-\xFF\xFE.835", "ST*835");
  std::filesystem::create_symlink(remit, dir / "link.835");
  std::filesystem::create_directory_symlink(dir.path(), dir / "folder-link");
  // The first argument is skipped as the program. Anything starting with "-" is skipped, including
  // "-" joined to a real path, and so are a missing file, a directory, an empty string and a link
  // to a folder. A link to a file is kept under the link's own path, and a name that is not UTF-8
  // is kept as is.
  const std::vector<std::string> arguments = {
      "quorvane-desktop", "--verbose", claims, dir / "missing.835", dir.path().string(), "",
      "-" + remit,        remit,       bytes,  dir / "link.835",    dir / "folder-link"};
  EXPECT_EQ(commandLineFiles(arguments), (std::vector<std::string>{claims, remit, bytes, dir / "link.835"}));
  EXPECT_TRUE(commandLineFiles({"quorvane-desktop"}).empty());
}

TEST(SecondInstanceFiles, RelativeNamesResolveAgainstTheSecondLaunchsDirectory) {
  TempDir launch;
  TempDir elsewhere;
  launch.write("third.835", "ST*835");
  launch.write("\xFF\xFE.835", "ST*835");
  elsewhere.write("other.835", "ST*835");
  const std::string cwd = launch.path().string();
  // This process runs elsewhere: a name that exists only there is not taken.
  const std::filesystem::path before = std::filesystem::current_path();
  // The process moves into `elsewhere`, so resolving against its own working folder would wrongly
  // pick up other.835. The original working folder is restored right after the call.
  std::filesystem::current_path(elsewhere.path());
  const auto files = secondInstanceFiles({"quorvane-desktop", "third.835", "other.835", "-x", "\xFF\xFE.835"}, cwd);
  std::filesystem::current_path(before);
  // Names are joined to `cwd` as text, and "-x" is skipped like any option.
  EXPECT_EQ(files, (std::vector<std::string>{cwd + "/third.835", cwd + "/\xFF\xFE.835"}));
  EXPECT_TRUE(secondInstanceFiles({"quorvane-desktop"}, cwd).empty());
}

TEST(FileUrlToPath, ConvertsLocalFileUrls) {
  const struct {
    const char* url;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///home/biller/ERA%200412.835", "/home/biller/ERA 0412.835"},
      {"file://localhost/tmp/a.835", "/tmp/a.835"},
      {"FILE:///tmp/%E2%80%94.835", "/tmp/\xE2\x80\x94.835"},
      {"file:/tmp/a.835", "/tmp/a.835"},
      {"file:///tmp/a.835?x=1#y", "/tmp/a.835"},
      {"file://server/share/a.835", std::nullopt},
      {"https://example.com/a.835", std::nullopt},
      {"trash:///a.835", std::nullopt},
      {"mailto:someone@example.com", std::nullopt},
      {"file://localhost", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(fileUrlToPath(c.url), c.path) << c.url;
  // Web URLs, even ones on localhost, give no paths.
  EXPECT_TRUE(openedFilePaths({"https://example.com/a.835", "http://localhost:8080/x"}).empty());
}

}  // namespace
}  // namespace qv::shell
