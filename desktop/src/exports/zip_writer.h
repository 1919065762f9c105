// Writing zip archives (the container of the XLSX and DOCX packages): every
// entry deflated at level 6, no directory entries, fixed time stamps so the
// same parts always give the same archive on one build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct ZipPart {
  std::string name;
  std::string data;

  friend bool operator==(const ZipPart&, const ZipPart&) = default;
};

// The bytes of a zip archive holding the parts in the given order, under exactly
// those names (no directory entries), each deflated at level 6.
std::string writeZip(const std::vector<ZipPart>& parts);

// An entry whose data was deflated elsewhere (the page deflates a workbook's
// parts beside the engine): its name, the CRC-32 and size of its data, and the
// size of its deflated form.
struct DeflatedEntry {
  std::string name;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  std::uint64_t compressedSize = 0;
};

// The headers of an archive of such entries: each entry's local header (its
// deflated data follows it), then the central directory with the end record
// (after the last entry's data). Raises std::length_error when the archive
// would need the zip64 extensions.
struct ZipFrame {
  std::vector<std::string> localHeaders;
  std::string directory;
};
ZipFrame zipFrame(const std::vector<DeflatedEntry>& entries);

// An archive whose entries are written in pieces and compressed as they are
// written, so a large part is never held whole. Several entries may be open at
// once; they stand in the archive in the order they were opened. Raises
// std::length_error when the archive would need the zip64 extensions (an entry
// or the archive of 4 GiB or more, 65,535 entries or more).
class ZipBuilder {
 public:
  using Entry = std::size_t;

  ZipBuilder();
  ~ZipBuilder();
  ZipBuilder(const ZipBuilder&) = delete;
  ZipBuilder& operator=(const ZipBuilder&) = delete;

  Entry open(std::string name);
  void write(Entry entry, std::string_view data);
  void close(Entry entry);
  // The archive's bytes; every entry must have been closed.
  std::string finish();

 private:
  struct State;
  std::vector<std::unique_ptr<State>> entries_;
};

}  // namespace qv
