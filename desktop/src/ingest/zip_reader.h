// Reading zip archives: the central directory, stored and deflated entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decode_bytes.h"
#include "deflate_codec.h"

namespace qv {

struct ZipEntryInfo {
  std::string name;  // the entry's path inside the archive
  std::uint16_t flags = 0;
  std::uint16_t method = 0;  // 0 stored, 8 deflated
  std::uint64_t compressedSize = 0;
  std::uint64_t uncompressedSize = 0;  // as the directory declares it
  std::uint64_t localHeaderOffset = 0;
};

// An archive opened from its bytes (which must outlive it). Opening reads the
// central directory only; entries are inflated one at a time on request.
class ZipArchive {
 public:
  // Raises ZipError("invalid zip data") when the directory cannot be read.
  explicit ZipArchive(ByteView bytes);

  const std::vector<ZipEntryInfo>& entries() const noexcept { return entries_; }

  // The entry's uncompressed bytes. Raises InflateLimitError when the size the
  // entry declares exceeds `limit`, ZipEntrySizeError as soon as its bytes pass
  // the size it declares (nothing beyond that is inflated), ZipError for a
  // damaged, encrypted or unsupported entry.
  std::vector<std::uint8_t> read(const ZipEntryInfo& entry, std::size_t limit) const;

 private:
  ByteView bytes_;
  std::vector<ZipEntryInfo> entries_;
};

}  // namespace qv
