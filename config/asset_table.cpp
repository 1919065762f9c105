/*
 * Indexes a compressed blob by path and serves decompressed files, content types and per-page
 * script hashes. The constructor sorts entries by path and rejects any that reach past the blob,
 * so find can binary-search and stored can slice without overrun. get chains find, stored and
 * brotliDecompress. The blob is only viewed, so its bytes must stay alive as long as the table.
 */
#include "asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <stdexcept>

namespace qv::config {

namespace {

// Takes the text after the last dot of the final segment, case kept: "/x/app.min.js" gives "js",
// "/a.b/c" gives "", "/.htaccess" gives "htaccess".
std::string_view extensionOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

}  // namespace

AssetTable::AssetTable(std::string_view blob, std::vector<AssetEntry> entries, std::vector<std::string> fileScriptHashes,
                       PageScriptHashes inlineScriptHashes)
    : blob_(blob),
      entries_(std::move(entries)),
      fileScriptHashes_(std::move(fileScriptHashes)),
      inlineScriptHashes_(std::move(inlineScriptHashes)) {
  // find relies on this order for lower_bound.
  std::sort(entries_.begin(), entries_.end(), [](const AssetEntry& a, const AssetEntry& b) { return a.path < b.path; });
  for (const AssetEntry& entry : entries_) {
    // Compared against the remaining space so offset plus size cannot overflow: with a 100-byte
    // blob, offset 90 and storedSize 20 fails because 20 exceeds 10.
    if (entry.offset > blob_.size() || entry.storedSize > blob_.size() - entry.offset) {
      throw std::runtime_error("asset " + entry.path + " lies outside the embedded data");
    }
  }
}

const AssetEntry* AssetTable::find(std::string_view path) const noexcept {
  const auto found = std::lower_bound(entries_.begin(), entries_.end(), path,
                                      [](const AssetEntry& entry, std::string_view key) { return entry.path < key; });
  // lower_bound yields the first entry not below the key; the equality test rejects a mere
  // neighbour, and with duplicate paths the first one wins.
  return found != entries_.end() && found->path == path ? &*found : nullptr;
}

std::string_view AssetTable::stored(const AssetEntry& entry) const noexcept {
  return blob_.substr(entry.offset, entry.storedSize);
}

std::optional<std::string> AssetTable::get(std::string_view path) const {
  const AssetEntry* entry = find(path);
  if (entry == nullptr) return std::nullopt;
  return brotliDecompress(stored(*entry), entry->size);
}

std::vector<std::string> AssetTable::scriptHashes(std::string_view page) const {
  // File hashes come first; every pair naming the page appends its hashes, so an unknown page gets
  // only the file hashes.
  std::vector<std::string> hashes = fileScriptHashes_;
  for (const auto& [name, pageHashes] : inlineScriptHashes_) {
    if (name == page) hashes.insert(hashes.end(), pageHashes.begin(), pageHashes.end());
  }
  return hashes;
}

std::string brotliDecompress(std::string_view stored, std::size_t size) {
  std::string out(size, '\0');
  std::size_t decoded = size;
  const BrotliDecoderResult result =
      BrotliDecoderDecompress(stored.size(), reinterpret_cast<const std::uint8_t*>(stored.data()), &decoded,
                              reinterpret_cast<std::uint8_t*>(out.data()));
  // The buffer is exactly the recorded size, so a stream that needs more room or decodes to fewer
  // bytes is treated as damaged.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != size) {
    throw std::runtime_error("damaged embedded asset");
  }
  return out;
}

std::string_view contentTypeFor(std::string_view path) {
  const std::string_view extension = extensionOf(path);
  struct Type {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr Type kTypes[] = {
      {"html", "text/html"},        {"htm", "text/html"},         {"js", "text/javascript"},
      {"mjs", "text/javascript"},   {"css", "text/css"},          {"json", "application/json"},
      {"svg", "image/svg+xml"},     {"png", "image/png"},         {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},       {"gif", "image/gif"},         {"webp", "image/webp"},
      {"ico", "image/x-icon"},      {"wasm", "application/wasm"}, {"woff", "font/woff"},
      {"woff2", "font/woff2"},      {"ttf", "font/ttf"},          {"otf", "font/otf"},
      {"txt", "text/plain"},        {"map", "application/json"}, {"webmanifest", "application/manifest+json"},
  };
  // Exact, case-sensitive match in table order; a missing or unlisted extension falls through to
  // the generic type.
  for (const Type& type : kTypes) {
    if (type.extension == extension) return type.type;
  }
  return "application/octet-stream";
}

bool isHtmlPage(std::string_view path) {
  const std::string_view extension = extensionOf(path);
  // Only lowercase extensions count, so "/INDEX.HTML" is not a page here.
  return extension == "html" || extension == "htm";
}

}  // namespace qv::config
