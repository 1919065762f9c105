#include "zip_writer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "../ingest/crc32.h"
#include "../ingest/deflate_codec.h"

namespace qv {

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint16_t kVersion = 20;       // deflate
constexpr std::uint16_t kUtf8Names = 0x800;  // general purpose flag bit 11
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kDosTime = 0;        // 00:00:00
constexpr std::uint16_t kDosDate = 0x21;     // 1980-01-01

// Compressed output is kept in pieces (doubling from 4 KiB up to this size), so
// that growing it never copies what was already written.
constexpr std::size_t kPieceSize = 256 * 1024;

void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, std::uint64_t v) {
  put16(out, static_cast<std::uint32_t>(v & 0xFFFF));
  put16(out, static_cast<std::uint32_t>((v >> 16) & 0xFFFF));
}

[[noreturn]] void tooLarge() { throw std::length_error("the archive is too large for a zip file without zip64"); }

std::uint32_t fits32(std::uint64_t v) {
  if (v >= 0xFFFFFFFFu) tooLarge();
  return static_cast<std::uint32_t>(v);
}

}  // namespace

struct ZipBuilder::State {
  DeflatedEntry info;
  std::vector<std::string> pieces;
  std::unique_ptr<DeflateStream> deflater;
  bool closed = false;

  explicit State(std::string entryName) {
    info.name = std::move(entryName);
    deflater = std::make_unique<DeflateStream>([this](ByteView compressed) { keep(compressed); });
  }

  void keep(ByteView compressed) {
    info.compressedSize += compressed.size();
    const auto* data = reinterpret_cast<const char*>(compressed.data());
    std::size_t left = compressed.size();
    while (left > 0) {
      if (pieces.empty() || pieces.back().size() == pieces.back().capacity()) {
        const std::size_t room = pieces.empty() ? 4096 : std::min(kPieceSize, 2 * pieces.back().capacity());
        pieces.emplace_back();
        pieces.back().reserve(room);
      }
      std::string& piece = pieces.back();
      const std::size_t n = std::min(left, piece.capacity() - piece.size());
      piece.append(data, n);
      data += n;
      left -= n;
    }
  }
};

namespace {

// The fixed part shared by the local header (from the version on) and the
// directory entry.
void putCommon(std::string& out, const DeflatedEntry& e) {
  put16(out, kVersion);
  put16(out, kUtf8Names);
  put16(out, kDeflated);
  put16(out, kDosTime);
  put16(out, kDosDate);
  put32(out, e.crc);
  put32(out, fits32(e.compressedSize));
  put32(out, fits32(e.size));
  if (e.name.size() > 0xFFFF) throw std::length_error("a zip entry name is longer than 65,535 bytes");
  put16(out, static_cast<std::uint32_t>(e.name.size()));
  put16(out, 0);  // extra field length
}

}  // namespace

ZipFrame zipFrame(const std::vector<DeflatedEntry>& entries) {
  if (entries.size() >= 0xFFFF) tooLarge();
  ZipFrame frame;
  std::vector<std::uint32_t> offsets;
  std::uint64_t at = 0;
  for (const DeflatedEntry& e : entries) {
    offsets.push_back(fits32(at));
    std::string& header = frame.localHeaders.emplace_back();
    put32(header, kLocalHeader);
    putCommon(header, e);
    header += e.name;
    at += header.size() + e.compressedSize;
  }
  const std::uint32_t directoryOffset = fits32(at);
  std::string& out = frame.directory;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const DeflatedEntry& e = entries[i];
    put32(out, kDirectoryEntry);
    put16(out, kVersion);  // made by: MS-DOS attributes, version 2.0
    putCommon(out, e);
    put16(out, 0);  // comment length
    put16(out, 0);  // disk number
    put16(out, 0);  // internal attributes
    put32(out, 0);  // external attributes
    put32(out, offsets[i]);
    out += e.name;
  }
  const std::uint32_t directorySize = static_cast<std::uint32_t>(out.size());
  put32(out, kEndOfDirectory);
  put16(out, 0);  // this disk
  put16(out, 0);  // the directory's disk
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, directorySize);
  put32(out, directoryOffset);
  put16(out, 0);  // comment length
  fits32(at + out.size());
  return frame;
}

ZipBuilder::ZipBuilder() = default;
ZipBuilder::~ZipBuilder() = default;

ZipBuilder::Entry ZipBuilder::open(std::string name) {
  if (entries_.size() >= 0xFFFF) tooLarge();
  entries_.push_back(std::make_unique<State>(std::move(name)));
  return entries_.size() - 1;
}

void ZipBuilder::write(Entry entry, std::string_view data) {
  State& e = *entries_.at(entry);
  if (e.closed) throw std::logic_error("zip entry already closed");
  const ByteView bytes = bytesOf(data);
  e.info.crc = crc32Update(e.info.crc, bytes);
  e.info.size += bytes.size();
  e.deflater->write(bytes);
}

void ZipBuilder::close(Entry entry) {
  State& e = *entries_.at(entry);
  if (e.closed) return;
  e.deflater->finish();
  e.deflater.reset();
  e.closed = true;
}

std::string ZipBuilder::finish() {
  std::vector<DeflatedEntry> infos;
  infos.reserve(entries_.size());
  for (const auto& e : entries_) {
    if (!e->closed) throw std::logic_error("zip entry " + e->info.name + " is still open");
    infos.push_back(e->info);
  }
  const ZipFrame frame = zipFrame(infos);
  std::uint64_t total = frame.directory.size();
  for (std::size_t i = 0; i < infos.size(); ++i) total += frame.localHeaders[i].size() + infos[i].compressedSize;
  std::string out;
  out.reserve(static_cast<std::size_t>(total));
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    out += frame.localHeaders[i];
    // Each piece is released once copied: the archive is held once, not twice.
    for (std::string& piece : entries_[i]->pieces) {
      out += piece;
      std::string().swap(piece);
    }
  }
  out += frame.directory;
  entries_.clear();
  return out;
}

std::string writeZip(const std::vector<ZipPart>& parts) {
  ZipBuilder zip;
  for (const ZipPart& part : parts) {
    const auto entry = zip.open(part.name);
    zip.write(entry, part.data);
    zip.close(entry);
  }
  return zip.finish();
}

}  // namespace qv
