/*
 * Checks the two ways files arrive from dialogs. The folder scan `importFolderFiles` walks
 * depth-first in byte order, is capped at `SCAN_MAX_FILES` and at four levels down, and skips
 * hidden, empty, unsuitable and linked entries. `importFolderWorker` and `onFilesPicked` put what
 * they get into an `Incoming` queue. They emit one event per non-empty batch and none otherwise,
 * and `takeIncomingFiles` drains that queue. The requests for the open and folder dialogs are also
 * pinned.
 */
#include "incoming/file_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

namespace qv::shell {
namespace {

using testing::TempDir;

// This minimal 835 interchange is enough for `looksLikeEdi` to accept it.
const std::string kRemit = "ISA*00~GS*HP~ST*835*0001~SE*2*0001~";

// Counts emitted events without reading them, so tests check only how often one is sent.
class CountingSink : public EventSink {
 public:
  void emit(std::string_view) override { ++count; }
  int count = 0;
};

// The scan's result relative to the scanned folder.
std::vector<std::string> scanned(const TempDir& dir, const std::string& folder = {}) {
  // Dropping `root.size() + 1` characters assumes every returned path starts with `root` exactly
  // as passed, followed by one separator.
  const std::string root = folder.empty() ? dir.path().string() : dir / folder;
  std::vector<std::string> names;
  for (const std::string& path : importFolderFiles(root)) names.push_back(path.substr(root.size() + 1));
  return names;
}

TEST(ScanFolder, DepthFirstInByteOrderOfTheNames) {
  TempDir dir;
  dir.write("a.835", kRemit);
  dir.write("B.835", kRemit);
  dir.write("C/c.835", kRemit);
  // In byte order "B" and "C" come before "a", and the contents of folder C are listed where C
  // itself sorts, before the walk goes on.
  EXPECT_EQ(scanned(dir), (std::vector<std::string>{"B.835", "C/c.835", "a.835"}));
}

TEST(ScanFolder, StopsAtFiveHundredFiles) {
  TempDir dir;
  // The names are written in reverse, so the order of the result cannot come from creation order.
  for (int i = 0; i < 600; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%03d.835", 599 - i);
    dir.write(name, kRemit);
  }
  const std::vector<std::string> names = scanned(dir);
  ASSERT_EQ(names.size(), SCAN_MAX_FILES);
  // The cap keeps the first 500 names in sorted order, which are f000 to f499.
  EXPECT_EQ(names.front(), "f000.835");
  EXPECT_EQ(names.back(), "f499.835");
}

TEST(ScanFolder, ReadsFourLevelsBelowTheChosenFolder) {
  TempDir dir;
  dir.write("four/1/2/3/4/deep.835", kRemit);
  dir.write("five/1/2/3/4/5/deeper.835", kRemit);
  // Four nested folders below the chosen one are read, but a fifth is not.
  EXPECT_EQ(scanned(dir, "four"), std::vector<std::string>{"1/2/3/4/deep.835"});
  EXPECT_TRUE(scanned(dir, "five").empty());
}

TEST(ScanFolder, WhatIsTakenAndWhatIsSkipped) {
  TempDir dir;
  dir.write("in/.hidden/remit.835", kRemit);
  dir.write("in/.x.835", kRemit);
  dir.write("in/empty.835", "");
  dir.write("in/data.csv", "x");
  dir.write("in/DATA2.CSV", "x");
  dir.write("in/notes.txt", "no transaction here");
  dir.write("in/batch.zip", std::string("PK\x03\x04", 4) + "rest");
  dir.write("in/remit.rmt", kRemit);
  dir.write("in/remit.pdf", kRemit);
  const std::string target = dir.write("elsewhere/remit.835", kRemit);
  std::filesystem::create_symlink(target, dir / "in/link.835");
  std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "in/linked-folder");
  // DATA2.CSV and data.csv are taken on their extension although their content is just "x", and
  // remit.rmt is taken although its extension is not .835. remit.pdf is skipped despite holding
  // the same 835 text, and notes.txt is skipped because it has no transaction. The hidden folder,
  // the hidden file, the empty file and both symlinks are skipped too. A folder that does not
  // exist gives an empty result.
  EXPECT_EQ(scanned(dir, "in"), (std::vector<std::string>{"DATA2.CSV", "batch.zip", "data.csv", "remit.rmt"}));
  EXPECT_TRUE(importFolderFiles(dir / "missing").empty());
}

TEST(ImportFolderWorker, QueuesWhatTheScanFoundOrNothing) {
  TempDir dir;
  const std::string remit = dir.write("full/remit.835", kRemit);
  dir.write("useless/readme.md", "x");
  Incoming incoming;
  CountingSink events;
  // A folder with nothing usable queues nothing and emits no event.
  importFolderWorker(dir / "useless", incoming, events);
  EXPECT_EQ(events.count, 0);
  importFolderWorker(dir / "full", incoming, events);
  EXPECT_EQ(events.count, 1);
  const auto files = takeIncomingFiles(incoming);
  ASSERT_EQ(files.size(), 1u);
  // Files found by the folder scan carry the source "open".
  EXPECT_EQ(files[0].source, "open");
}

TEST(OnFilesPicked, QueuesTheChosenFilesInTheirOrder) {
  TempDir dir;
  const std::string a = dir.write("a.835", kRemit);
  const std::string b = dir.write("b c.csv", "x");
  const std::string c = dir.write("c.999", "x");
  Incoming incoming;
  CountingSink events;
  // A dismissed picker (nullopt) queues nothing and emits no event.
  onFilesPicked(std::nullopt, incoming, events);
  EXPECT_EQ(events.count, 0);
  // Local file URLs count as their paths; other URLs are dropped.
  onFilesPicked(std::vector<std::string>{c, "file://" + dir.path().string() + "/b%20c.csv", "https://x/a.835", a},
                incoming, events);
  // The whole batch emits a single event. The https URL is dropped, and the file URL's "%20" is
  // decoded to a space, giving the path of "b c.csv".
  EXPECT_EQ(events.count, 1);
  std::vector<std::string> names;
  for (const IncomingFile& file : takeIncomingFiles(incoming)) names.push_back(file.name);
  // The queued files keep the order in which they were picked, named by their last path component.
  EXPECT_EQ(names, (std::vector<std::string>{"c.999", "b c.csv", "a.835"}));
}

TEST(FileDialogRequests, TitlesAndTheOpenDialogsFilter) {
  const FileDialogRequest open = openFilesDialogRequest();
  EXPECT_EQ(open.kind, FileDialogRequest::Kind::Open);
  EXPECT_EQ(open.title, "Open 835 / 837 / 277CA / 999 / PM CSV files");
  EXPECT_TRUE(open.multiple);
  ASSERT_TRUE(open.filter);
  EXPECT_EQ(open.filter->name, "EDI & Billing Files");
  // The open dialog's extension list is pinned in this order.
  EXPECT_EQ(open.filter->extensions, (std::vector<std::string>{"835", "837", "277", "999", "era", "edi", "x12", "txt",
                                                               "zip", "csv", "dat", "ack", "rsp"}));
  const FileDialogRequest folder = importFolderDialogRequest();
  EXPECT_EQ(folder.kind, FileDialogRequest::Kind::Folder);
  EXPECT_EQ(folder.title, "Import existing 835 / 837 / 277CA / 999 files from a folder");
  EXPECT_FALSE(folder.multiple);
  // The folder dialog picks one folder and has no filter.
  EXPECT_FALSE(folder.filter);
}

}  // namespace
}  // namespace qv::shell
