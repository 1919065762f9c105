#include "zip_reader.h"

#include "js_compat.h"

namespace qv {

namespace {

constexpr const char* kInvalidData = "invalid zip data";

[[noreturn]] void invalid() { throw ZipError(kInvalidData); }

// Whether `length` bytes from `at` lie inside the archive. Offsets come from the
// archive itself (zip64 ones up to 2^64 - 1), so the sum is never formed.
bool fits(ByteView b, std::uint64_t at, std::uint64_t length) noexcept {
  return at <= b.size() && length <= b.size() - at;
}

std::uint16_t u16(ByteView b, std::uint64_t at) {
  if (!fits(b, at, 2)) invalid();
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t u32(ByteView b, std::uint64_t at) {
  if (!fits(b, at, 4)) invalid();
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint64_t u64(ByteView b, std::uint64_t at) {
  if (!fits(b, at, 8)) invalid();
  return static_cast<std::uint64_t>(u32(b, at)) | (static_cast<std::uint64_t>(u32(b, at + 4)) << 32);
}

constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kZip64EndOfDirectory = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;

// Entry names are UTF-8 when the archive says so (flag bit 11), else one
// character per byte.
std::string entryName(ByteView b, std::uint64_t at, std::uint16_t length, bool utf8) {
  if (!fits(b, at, length)) invalid();
  const ByteView raw = b.subspan(at, length);
  if (utf8) return decodeUtf8Lenient(raw);
  std::string out;
  out.reserve(length);
  for (const std::uint8_t c : raw) appendUtf8(out, c);
  return out;
}

// Reads the zip64 extra field of a directory entry for the values that are
// saturated in the fixed header.
void applyZip64Extra(ByteView b, std::uint64_t at, std::uint16_t length, ZipEntryInfo& e, bool needU,
                     bool needC, bool needO) {
  if (!fits(b, at, length)) invalid();
  const std::uint64_t end = at + length;
  while (end - at >= 4) {
    const std::uint16_t tag = u16(b, at), size = u16(b, at + 2);
    std::uint64_t p = at + 4;
    if (size > end - p) invalid();
    if (tag == 0x0001) {
      if (needU) { e.uncompressedSize = u64(b, p); p += 8; }
      if (needC) { e.compressedSize = u64(b, p); p += 8; }
      if (needO) { e.localHeaderOffset = u64(b, p); }
      if (p - (at + 4) > size) invalid();
      return;
    }
    at = p + size;
  }
  invalid();
}

}  // namespace

ZipArchive::ZipArchive(ByteView bytes) : bytes_(bytes) {
  const ByteView b = bytes;
  if (b.size() < 22) invalid();
  // The end-of-directory record sits within the last 64 KiB + 22 bytes (its comment).
  std::uint64_t eocd = b.size() - 22;
  while (u32(b, eocd) != kEndOfDirectory) {
    if (eocd == 0 || b.size() - eocd > 65557) invalid();
    --eocd;
  }
  std::uint64_t count = u16(b, eocd + 10);
  std::uint64_t offset = u32(b, eocd + 16);
  if (count == 0xFFFF || offset == 0xFFFFFFFF) {
    if (eocd < 20 || u32(b, eocd - 20) != kZip64Locator) invalid();
    const std::uint64_t record = u64(b, eocd - 12);
    if (!fits(b, record, 56) || u32(b, record) != kZip64EndOfDirectory) invalid();
    count = u64(b, record + 32);
    offset = u64(b, record + 48);
  }
  // Each directory entry takes at least 46 bytes: a count beyond that is a lie.
  if (offset > b.size() || count > (b.size() - offset) / 46) invalid();
  entries_.reserve(static_cast<std::size_t>(count));
  std::uint64_t at = offset;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!fits(b, at, 46) || u32(b, at) != kDirectoryEntry) invalid();
    ZipEntryInfo e;
    e.flags = u16(b, at + 8);
    e.method = u16(b, at + 10);
    e.compressedSize = u32(b, at + 20);
    e.uncompressedSize = u32(b, at + 24);
    const std::uint16_t nameLength = u16(b, at + 28), extraLength = u16(b, at + 30), commentLength = u16(b, at + 32);
    e.localHeaderOffset = u32(b, at + 42);
    e.name = entryName(b, at + 46, nameLength, (e.flags & 0x800) != 0);
    const bool needU = e.uncompressedSize == 0xFFFFFFFF, needC = e.compressedSize == 0xFFFFFFFF,
               needO = e.localHeaderOffset == 0xFFFFFFFF;
    if (needU || needC || needO) applyZip64Extra(b, at + 46 + nameLength, extraLength, e, needU, needC, needO);
    entries_.push_back(std::move(e));
    at += 46ull + nameLength + extraLength + commentLength;
  }
}

std::vector<std::uint8_t> ZipArchive::read(const ZipEntryInfo& e, std::size_t limit) const {
  const ByteView b = bytes_;
  const std::uint64_t header = e.localHeaderOffset;
  if (!fits(b, header, 30) || u32(b, header) != kLocalHeader) invalid();
  // Within the archive now, so the sum below cannot wrap.
  const std::uint64_t start = header + 30 + u16(b, header + 26) + u16(b, header + 28);
  if (!fits(b, start, e.compressedSize)) invalid();
  if (e.flags & 0x1) throw ZipError("encrypted entries are not supported");
  if (e.uncompressedSize > limit) throw InflateLimitError();
  // The declared size bounds the output: an entry that holds more is refused
  // once its bytes pass that size, however far its data would expand.
  const auto declared = static_cast<std::size_t>(e.uncompressedSize);
  const ByteView data = b.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(e.compressedSize));
  if (e.method == 0) {
    if (data.size() > declared) throw ZipEntrySizeError();
    return std::vector<std::uint8_t>(data.begin(), data.end());
  }
  if (e.method == 8) {
    try {
      return inflateRaw(data, declared);
    } catch (const InflateLimitError&) {
      throw ZipEntrySizeError();
    }
  }
  throw ZipError("unknown compression type " + std::to_string(e.method));
}

}  // namespace qv
