// Builds zip archives in memory for the tests: stored or deflated entries,
// central directory and end record, with a declared size that may lie.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ingest/deflate_codec.h"

namespace qv::test {

struct ZipFixtureEntry {
  ZipFixtureEntry(std::string name, std::string data, std::uint16_t method = 8,
                  std::optional<std::uint32_t> declaredSize = std::nullopt, std::uint16_t flags = 0x800)
      : name(std::move(name)), data(std::move(data)), method(method), declaredSize(declaredSize), flags(flags) {}

  std::string name;
  std::string data;
  std::uint16_t method;  // 0 stored, 8 deflated, anything else as written
  std::optional<std::uint32_t> declaredSize;  // the uncompressed size the directory claims
  std::uint16_t flags;  // 0x800: UTF-8 names; 0x1: encrypted
};

inline void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

inline std::string makeZip(const std::vector<ZipFixtureEntry>& entries) {
  std::string out, directory;
  for (const auto& e : entries) {
    const auto* raw = reinterpret_cast<const Bytef*>(e.data.data());
    const auto crc = static_cast<std::uint32_t>(crc32(0, raw, static_cast<uInt>(e.data.size())));
    std::string stored = e.data;
    if (e.method == 8) {
      const auto packed = deflateRaw(bytesOf(e.data));
      stored.assign(packed.begin(), packed.end());
    }
    const auto size = e.declaredSize.value_or(static_cast<std::uint32_t>(e.data.size()));
    const auto offset = static_cast<std::uint32_t>(out.size());
    std::string header;
    put16(header, 20);
    put16(header, e.flags);
    put16(header, e.method);
    put32(header, 0);  // time and date
    put32(header, crc);
    put32(header, static_cast<std::uint32_t>(stored.size()));
    put32(header, size);
    put16(header, static_cast<std::uint32_t>(e.name.size()));
    put16(header, 0);  // extra
    put32(out, 0x04034b50);
    out += header + e.name + stored;
    put32(directory, 0x02014b50);
    put16(directory, 20);
    directory += header;
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory += e.name;
  }
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directoryOffset);
  put16(out, 0);
  return out;
}

}  // namespace qv::test
