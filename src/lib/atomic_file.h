// Replacing a file's content without ever leaving it half written: the bytes go
// to a temporary file beside it, which is then renamed into place. A failed
// write leaves whatever was there before untouched. A temporary file that a
// killed save left behind is removed by the next save to the same folder.
#pragma once

#include <sys/types.h>

#include <chrono>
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

// The same, the content given as pieces written one after another.
std::optional<int> replaceFileContent(const std::string& path, const std::vector<std::string>& pieces,
                                      mode_t newFileMode = 0666);

}  // namespace qv::shell
