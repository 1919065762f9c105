// Build-time side of the embedded front end: reads the front end's build
// output, compresses every file with Brotli, computes the hash sources of the
// script files and of each page's inline scripts, and writes the C++ source
// that compiles the table into the executable.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "asset_table.h"
#include "policy.h"

namespace qv::config {

struct EmbeddedBundle {
  std::string blob;  // the compressed files, one after another
  std::vector<AssetEntry> entries;
  std::vector<std::string> fileScriptHashes;
  PageScriptHashes inlineScriptHashes;

  AssetTable table() const { return AssetTable(blob, entries, fileScriptHashes, inlineScriptHashes); }
};

// The bodies of a page's inline scripts (script elements with a body and no
// src attribute), exactly as they stand between the tags, in document order.
std::vector<std::string> inlineScripts(std::string_view html);

// Every regular file under `root`, keyed by its path relative to `root` with a
// leading "/", in path order. Throws when the folder holds no file.
EmbeddedBundle embedDirectory(const std::filesystem::path& root, int quality = 11);

// The C++ source that defines embeddedAssets() and embeddedPolicy() (see
// embedded.h); the compressed bytes are included from `blobPath`.
std::string generatedSource(const EmbeddedBundle& bundle, const PolicyDirectives& policy,
                            const std::filesystem::path& blobPath);

}  // namespace qv::config
