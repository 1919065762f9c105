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

void SearchTexts::shrinkToFit() {
  if (capacity_ > size_) resize(size_);
  ends_.shrink_to_fit();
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

void SharedTailTexts::clear() {
  heads_.clear();
  tailOf_.clear();
  tailText_ = TextArena();
  tails_ = TextTable<std::uint32_t>();
}

void SharedTailTexts::reserve(std::size_t rows, std::size_t headBytes) {
  heads_.reserve(rows, headBytes);
  tailOf_.reserve(rows);
}

void SharedTailTexts::beginRow() {
  heads_.beginRow();
  tail_.clear();
}

void SharedTailTexts::addTail(std::string_view part) {
  tail_ += ' ';
  appendLowered(part);
}

void SharedTailTexts::appendLowered(std::string_view part) {
  const std::size_t at = tail_.size();
  tail_.resize(at + part.size());
  char* out = tail_.data() + at;
  unsigned char high = 0;
  for (const char c : part) {
    const auto b = static_cast<unsigned char>(c);
    high |= b;
    *out++ = static_cast<char>(kLower.lower[b]);
  }
  if (high < 0x80) return;
  tail_.resize(at);
  tail_ += jsToLower(part);
}

void SharedTailTexts::endRow() {
  heads_.endRow();
  const std::uint32_t* seen = tails_.find(tail_);
  if (seen) {
    tailOf_.push_back(*seen);
    return;
  }
  const auto index = static_cast<std::uint32_t>(tails_.size());
  tails_.insert(tailText_.add(tail_), index);
  tailOf_.push_back(index);
}

void SharedTailTexts::shrinkToFit() {
  heads_.shrinkToFit();
  tailOf_.shrink_to_fit();
}

std::string SharedTailTexts::row(std::size_t i) const {
  std::string out(heads_.row(i));
  out += tail(i);
  return out;
}

SharedTailTexts::Search::Search(const SharedTailTexts& texts, std::string_view needle)
    : texts_(texts), needle_(needle), inTail_(texts.tails_.size(), 0) {
  for (std::size_t at = 1; at < needle.size(); ++at)
    if (needle[at] == ' ') blanks_.push_back(at);
}

bool SharedTailTexts::Search::contains(std::size_t i) const {
  const std::uint32_t t = texts_.tailOf_[i];
  const std::string_view tail = texts_.tails_.entries()[t].key;
  std::uint8_t& inTail = inTail_[t];
  if (!inTail) inTail = tail.find(needle_) == std::string_view::npos ? 1 : 2;
  if (inTail == 2) return true;
  const std::string_view head = texts_.heads_.row(i);
  if (head.find(needle_) != std::string_view::npos) return true;
  // The needle from the end of the head into the tail: its part up to one of
  // its blanks ends the head, and the rest, from that blank, starts the tail.
  for (const std::size_t at : blanks_) {
    if (at > head.size()) break;
    if (head.ends_with(needle_.substr(0, at)) && tail.starts_with(needle_.substr(at))) return true;
  }
  return false;
}

}  // namespace qv
