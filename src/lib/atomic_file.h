// Replacing a file's content without ever leaving it half written: the bytes go
// to a temporary file beside it, which is then renamed into place. A failed
// write leaves whatever was there before untouched. A temporary file that a
// killed save left behind is removed by the next save to the same folder.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::shell {

// Writes `bytes` as the whole content of `path`. A path that is a symbolic link
// replaces the link's target; an existing file keeps its permission bits, a
// new one gets `newFileMode` less the process's file-creation mask. Returns
// nothing on success, else the error number.
// A temporary file unchanged for this long, with no save holding it, is stale.
inline constexpr std::chrono::seconds kStaleTemporaryAge{10};

std::optional<int> replaceFileContent(const std::string& path, std::string_view bytes, mode_t newFileMode = 0666);

// The name of a save's temporary file beside the file `name`: "." + the name +
// ".tmp-" + `suffix`, the part taken from the name cut (on a UTF-8 character's
// boundary, at least one byte kept) so that the whole fits in `maxBytes`, the
// folder's longest name: a name that fits there always has a temporary file.
std::string temporaryFileName(std::string_view name, std::string_view suffix, std::size_t maxBytes);

// Whether a name is one temporaryFileName gives (with a suffix of eight
// lower-case letters or digits), whatever was cut from it.
bool isTemporaryFileName(std::string_view name);

// The same, the content given as pieces written one after another.
std::optional<int> replaceFileContent(const std::string& path, const std::vector<std::string>& pieces,
                                      mode_t newFileMode = 0666);

}  // namespace qv::shell
