/*
 * Builds the open-files and import-folder dialog requests and turns their answers into files
 * queued through pushIncoming. scanFolder appends to the caller's list and recurses into itself,
 * so the SCAN_MAX_FILES cap is checked at every entry and holds across all levels.
 * importFolderWorker runs the scan from level 0 and queues what it found with the same source as
 * the open dialog.
 */
#include "incoming/file_dialogs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "incoming/edi_detection.h"
#include "incoming/file_sources.h"
#include "lib/utf8.h"

namespace qv::shell {

FileDialogRequest openFilesDialogRequest() {
  FileDialogRequest request;
  request.kind = FileDialogRequest::Kind::Open;
  request.title = std::string(OPEN_DIALOG_TITLE);
  request.filter = FileFilter{std::string(OPEN_DIALOG_FILTER),
                              std::vector<std::string>(OPEN_DIALOG_EXTENSIONS.begin(), OPEN_DIALOG_EXTENSIONS.end())};
  request.multiple = true;
  return request;
}

FileDialogRequest importFolderDialogRequest() {
  FileDialogRequest request;
  request.kind = FileDialogRequest::Kind::Folder;
  request.title = std::string(IMPORT_FOLDER_TITLE);
  return request;
}

void scanFolder(const std::string& folder, int depth, std::vector<std::string>& list) {
  // The chosen folder is depth 0, so folders down to depth 4 are read. list.size() >
  // SCAN_MAX_FILES - 1 means the list is already full.
  if (depth > SCAN_MAX_DEPTH || list.size() > SCAN_MAX_FILES - 1) return;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  // All names are read before recursing and the directory is closed first, so only one directory
  // handle is open at a time, whatever the depth.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  // std::string compares by unsigned bytes, so "B" sorts before "a".
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (list.size() >= SCAN_MAX_FILES) return;
    if (name.empty() || name.front() == '.') continue;  // hidden, and "." and ".."
    std::string path = joinPath(folder, name);
    struct stat info {};
    // lstat does not follow links, so a symbolic link is neither a directory nor a regular file
    // here and is skipped; the walk cannot loop through a linked folder. An entry that vanished
    // since it was listed is also skipped.
    if (::lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      scanFolder(path, depth + 1, list);
      continue;
    }
    if (!S_ISREG(info.st_mode) || info.st_size < 1 ||
        static_cast<std::uint64_t>(info.st_size) > MAX_INCOMING_FILE_SIZE) {
      continue;
    }
    // A CSV name is taken without reading the file. The cheap extension test runs first, so only a
    // file with an EDI name is opened for the content test.
    if (fileExtension(name) == "csv" || (hasEdiExtension(name) && looksLikeEdi(path.c_str()))) {
      list.push_back(std::move(path));
    }
  }
}

std::vector<std::string> importFolderFiles(const std::string& folder) {
  std::vector<std::string> list;
  scanFolder(folder, 0, list);
  return list;
}

void onFilesPicked(const FileDialogAnswer& answer, Incoming& incoming, EventSink& events) {
  if (!answer) return;
  std::vector<std::string> paths;
  // An entry starting with '/' is taken as a path. Anything else must convert as a local file URL,
  // so empty or relative entries are dropped.
  for (const std::string& entry : *answer) {
    // The dialog hands over paths; an entry given as a URL counts only when it
    // names a local file.
    if (!entry.empty() && entry.front() == '/') {
      paths.push_back(entry);
    } else if (auto path = fileUrlToPath(entry)) {
      paths.push_back(std::move(*path));
    }
  }
  // Nothing is queued when no entry was usable.
  if (!paths.empty()) pushIncoming(incoming, events, std::move(paths), OPEN_SOURCE);
}

void importFolderWorker(const std::string& folder, Incoming& incoming, EventSink& events) {
  std::vector<std::string> found = importFolderFiles(folder);
  if (!found.empty()) pushIncoming(incoming, events, std::move(found), OPEN_SOURCE);
}

}  // namespace qv::shell
