// The embedded front end: every file of the front end's build output, stored
// Brotli-compressed under its path with a leading "/", with the SHA-256 hash
// sources of the script files and of each page's inline scripts. Built with the
// executable and read-only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::config {

struct AssetEntry {
  std::string path;        // "/index.html"
  std::size_t offset = 0;  // of the compressed bytes in the blob
  std::size_t storedSize = 0;
  std::size_t size = 0;  // decompressed
};

using PageScriptHashes = std::vector<std::pair<std::string, std::vector<std::string>>>;

class AssetTable {
 public:
  AssetTable(std::string_view blob, std::vector<AssetEntry> entries, std::vector<std::string> fileScriptHashes,
             PageScriptHashes inlineScriptHashes);

  const std::vector<AssetEntry>& entries() const noexcept { return entries_; }
  const AssetEntry* find(std::string_view path) const noexcept;
  // The decompressed bytes of the file at `path`, or nothing when there is none.
  // Throws std::runtime_error when the stored stream is damaged.
  std::optional<std::string> get(std::string_view path) const;
  // The stored (compressed) bytes of an entry.
  std::string_view stored(const AssetEntry& entry) const noexcept;

  // The script hash sources that a page's policy lists: those of the script
  // files, then those of the page's own inline scripts.
  std::vector<std::string> scriptHashes(std::string_view page) const;
  const std::vector<std::string>& fileScriptHashes() const noexcept { return fileScriptHashes_; }
  const PageScriptHashes& inlineScriptHashes() const noexcept { return inlineScriptHashes_; }

 private:
  std::string_view blob_;
  std::vector<AssetEntry> entries_;  // sorted by path
  std::vector<std::string> fileScriptHashes_;
  PageScriptHashes inlineScriptHashes_;
};

// The content type served for a path, by its extension.
std::string_view contentTypeFor(std::string_view path);
bool isHtmlPage(std::string_view path);

// Brotli, as the table stores its files.
std::string brotliDecompress(std::string_view stored, std::size_t size);

}  // namespace qv::config
