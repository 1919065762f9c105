#include "text_arena.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace qv {

namespace {

// Large enough that a run's texts take few blocks, small enough that a small
// analysis does not hold much it never uses.
constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

void* TextArena::allocate(std::size_t bytes, std::size_t align) {
  const std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(next_) % align) % align;
  if (bytes == 0) return next_;
  if (next_ && pad + bytes <= left_) {
    std::byte* at = next_ + pad;
    next_ = at + bytes;
    left_ -= pad + bytes;
    return at;
  }
  // A piece larger than a quarter block gets a block of its own, so the
  // current block keeps its room.
  if (bytes > kBlockBytes / 4) {
    blocks_.emplace_back(new std::byte[bytes]);
    return blocks_.back().get();
  }
  blocks_.emplace_back(new std::byte[kBlockBytes]);
  std::byte* at = blocks_.back().get();  // new[] is aligned for every fundamental type
  next_ = at + bytes;
  left_ = kBlockBytes - bytes;
  return at;
}

std::string_view TextArena::add(std::string_view text) {
  if (text.empty()) return {};
  char* at = static_cast<char*>(allocate(text.size(), 1));
  std::memcpy(at, text.data(), text.size());
  return {at, text.size()};
}

std::string_view TextArena::join(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  if (size == 0) return {};
  char* at = static_cast<char*>(allocate(size, 1));
  std::size_t filled = 0;
  for (const std::string_view piece : pieces) {
    std::memcpy(at + filled, piece.data(), piece.size());
    filled += piece.size();
  }
  return {at, size};
}

std::span<const std::string_view> TextArena::addList(std::span<const std::string_view> list) {
  if (list.empty()) return {};
  auto* at = static_cast<std::string_view*>(allocate(list.size_bytes(), alignof(std::string_view)));
  for (std::size_t i = 0; i < list.size(); ++i) new (at + i) std::string_view(list[i]);
  return {at, list.size()};
}

}  // namespace qv
