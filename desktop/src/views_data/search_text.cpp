#include "search_text.h"

#include <array>
#include <cstring>
#include <string>

#include "../ingest/js_compat.h"

namespace qv {

namespace {

// ASCII letters lower-cased; every other byte as it is.
struct LowerTable {
  std::array<unsigned char, 256> lower{};
  constexpr LowerTable() {
    for (int c = 0; c < 256; ++c) lower[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
};
constexpr LowerTable kLower;

}  // namespace

void SearchTexts::clear() noexcept {
  size_ = 0;
  ends_.clear();
}

void SearchTexts::reserve(std::size_t rows, std::size_t bytes) {
  ends_.reserve(rows);
  // Exactly what was asked: the texts of a large analysis take tens of
  // megabytes, which a power of two could nearly double.
  if (size_ + bytes > capacity_) resize(size_ + bytes);
}

void SearchTexts::resize(std::size_t capacity) {
  std::unique_ptr<char[]> grown(new char[capacity]);  // left unset: every byte is written before it is read
  if (size_) std::memcpy(grown.get(), text_.get(), size_);
  text_ = std::move(grown);
  capacity_ = capacity;
}

char* SearchTexts::room(std::size_t more) {
  if (size_ + more > capacity_) {
    std::size_t capacity = capacity_ ? capacity_ : 4096;
    while (capacity < size_ + more) capacity *= 2;
    resize(capacity);
  }
  return text_.get() + size_;
}

void SearchTexts::add(std::string_view part) {
  appendLower(!rowEmpty_, part);
  rowEmpty_ = false;
}

void SearchTexts::appendLower(bool blank, std::string_view part) {
  char* out = room(part.size() + 1);
  if (blank) *out++ = ' ';
  // Most texts are ASCII: copy them lower-cased through the table.
  unsigned char high = 0;
  for (const char c : part) {
    const auto b = static_cast<unsigned char>(c);
    high |= b;
    *out++ = static_cast<char>(kLower.lower[b]);
  }
  if (high < 0x80) {
    size_ = static_cast<std::size_t>(out - text_.get());
    return;
  }
  const std::string lower = jsToLower(part);
  out = room(lower.size() + 1);
  if (blank) *out++ = ' ';
  std::memcpy(out, lower.data(), lower.size());
  size_ = static_cast<std::size_t>(out + lower.size() - text_.get());
}

}  // namespace qv
