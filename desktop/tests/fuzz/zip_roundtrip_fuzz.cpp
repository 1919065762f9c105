// libFuzzer target: arbitrary parts through the zip writer and back through the
// engine's zip reader must come back whole, in order, under their names. The
// input is cut into parts (a byte of name length, the name, two bytes of data
// length, the data); its first byte picks whole writes or the streaming
// builder with the parts written side by side in pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "exports/zip_writer.h"
#include "ingest/decode_bytes.h"
#include "ingest/zip_reader.h"

namespace {

std::vector<qv::ZipPart> partsOf(const std::uint8_t* data, std::size_t size) {
  std::vector<qv::ZipPart> parts;
  std::size_t at = 0;
  while (at < size && parts.size() < 64) {
    const std::size_t declared = data[at++];
    const std::size_t nameLength = std::min<std::size_t>(declared, size - at);
    std::string name(reinterpret_cast<const char*>(data + at), nameLength);
    at += nameLength;
    std::size_t dataLength = 0;
    if (at + 2 <= size) {
      dataLength = std::min<std::size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
      at += 2;
    }
    parts.push_back({std::move(name), std::string(reinterpret_cast<const char*>(data + at), dataLength)});
    at += dataLength;
  }
  return parts;
}

std::string writeInPieces(const std::vector<qv::ZipPart>& parts) {
  qv::ZipBuilder zip;
  std::vector<qv::ZipBuilder::Entry> entries;
  for (const auto& part : parts) entries.push_back(zip.open(part.name));
  // Round-robin pieces of 1 to 7 bytes, so every entry is open while the others are written.
  std::vector<std::size_t> written(parts.size(), 0);
  for (bool more = true; more;) {
    more = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::size_t piece = std::min<std::size_t>(1 + (i + written[i]) % 7, parts[i].data.size() - written[i]);
      zip.write(entries[i], std::string_view(parts[i].data).substr(written[i], piece));
      written[i] += piece;
      more = more || written[i] < parts[i].data.size();
    }
  }
  for (const auto entry : entries) zip.close(entry);
  return zip.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool pieces = data[0] & 1;
  const auto parts = partsOf(data + 1, size - 1);
  const std::string archive = pieces ? writeInPieces(parts) : qv::writeZip(parts);
  const qv::ZipArchive zip(qv::bytesOf(archive));
  if (zip.entries().size() != parts.size()) std::abort();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto& entry = zip.entries()[i];
    // Names are stored as UTF-8 and read as a lenient decoder reads them.
    if (entry.name != qv::decodeUtf8Lenient(qv::bytesOf(parts[i].name))) std::abort();
    if (entry.uncompressedSize != parts[i].data.size()) std::abort();
    const auto back = zip.read(entry, parts[i].data.size());
    if (std::string(back.begin(), back.end()) != parts[i].data) std::abort();
  }
  return 0;
}
