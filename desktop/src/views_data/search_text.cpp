#include "search_text.h"

#include <array>
#include <bit>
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

constexpr std::uint32_t kNoCopy = 0xFFFFFFFFu;

// True when lower-casing the text byte by byte (ASCII letters) gives what
// JavaScript's toLowerCase gives.
bool lowersByByte(std::string_view text) {
  unsigned char high = 0;
  for (const char c : text) high |= static_cast<unsigned char>(c);
  if (high < 0x80) return true;
  std::string bytewise(text);
  for (char& c : bytewise) c = static_cast<char>(kLower.lower[static_cast<unsigned char>(c)]);
  return jsToLower(text) == bytewise;
}

// True when the (lower-cased) needle occurs in the text lower-cased byte by
// byte. Eight bytes at a time: each is lower-cased and compared with the
// needle's first byte at once, and only where one may match is the rest read.
bool containsLowered(std::string_view text, std::string_view needle) noexcept {
  const std::size_t size = needle.size();
  if (size > text.size()) return false;
  const char* const from = text.data();
  const auto matchesAt = [&](std::size_t at) {
    for (std::size_t k = 0; k < size; ++k)
      if (kLower.lower[static_cast<unsigned char>(from[at + k])] != static_cast<unsigned char>(needle[k])) return false;
    return true;
  };
  static_assert(std::endian::native == std::endian::little, "the first byte read is the word's lowest");
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const std::uint64_t first = kOnes * static_cast<unsigned char>(needle[0]);
  const std::size_t starts = text.size() - size + 1;  // the places the needle may start
  std::size_t at = 0;
  for (; at + 8 <= starts; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, from + at, 8);
    // ASCII capitals: bytes without the high bit from 'A' to 'Z' (no byte
    // carries into the next: each sum stays below 0x100).
    const std::uint64_t low = word & ~kHighs;
    const std::uint64_t fromA = low + kOnes * (0x80 - 'A');
    const std::uint64_t pastZ = low + kOnes * (0x80 - 'Z' - 1);
    const std::uint64_t capitals = fromA & ~pastZ & ~word & kHighs;
    const std::uint64_t diff = (word | (capitals >> 2)) ^ first;
    // A byte of diff is zero where the needle's first byte is; a byte above
    // one may show as zero too, which matchesAt then turns down.
    for (std::uint64_t zero = (diff - kOnes) & ~diff & kHighs; zero; zero &= zero - 1)
      if (matchesAt(at + static_cast<std::size_t>(std::countr_zero(zero)) / 8)) return true;
  }
  for (; at < starts; ++at)
    if (matchesAt(at)) return true;
  return false;
}

// True when the needle occurs at `at` in the pieces one after the other, each
// lower-cased byte by byte.
bool occursAt(const std::array<std::string_view, 3>& pieces, std::size_t at, std::string_view needle) noexcept {
  std::size_t p = 0;
  while (p < pieces.size() && at >= pieces[p].size()) at -= pieces[p++].size();
  for (const char wanted : needle) {
    while (p < pieces.size() && at == pieces[p].size()) {
      ++p;
      at = 0;
    }
    if (p == pieces.size() || kLower.lower[static_cast<unsigned char>(pieces[p][at])] != static_cast<unsigned char>(wanted))
      return false;
    ++at;
  }
  return true;
}

}  // namespace

void appendLowered(std::string& out, std::string_view part) {
  const std::size_t at = out.size();
  out.resize(at + part.size());
  char* to = out.data() + at;
  unsigned char high = 0;
  for (const char c : part) {
    const auto b = static_cast<unsigned char>(c);
    high |= b;
    *to++ = static_cast<char>(kLower.lower[b]);
  }
  if (high < 0x80) return;
  out.resize(at);
  out += jsToLower(part);
}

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
  char* out = room(part.size() + (blank ? 1 : 0));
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
  out = room(lower.size() + (blank ? 1 : 0));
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
  appendLowered(tail_, part);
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

void SplitSearchTexts::clear() {
  heads_.clear();
  middleOf_.clear();
  middleText_ = TextArena();
  middles_ = TextTable<std::uint32_t>();
  tails_.clear();
  tailCopy_.clear();
}

void SplitSearchTexts::reserve(std::size_t rows, std::size_t headBytes) {
  heads_.reserve(rows, headBytes);
  middleOf_.reserve(rows);
}

void SplitSearchTexts::addMiddle(std::string_view part) {
  middle_ += ' ';
  appendLowered(middle_, part);
}

void SplitSearchTexts::endRow(std::string_view head, std::string_view tail, bool tailLasting) {
  heads_.beginRow();
  heads_.add(head);
  heads_.endRow();
  middle_ += ' ';
  const std::uint32_t* seen = middles_.find(middle_);
  const std::uint32_t middle = seen ? *seen : static_cast<std::uint32_t>(middles_.size());
  if (!seen) middles_.insert(middleText_.add(middle_), middle);
  if (tailLasting && lowersByByte(tail)) {
    if (!tailCopy_.empty()) tailCopy_.push_back(kNoCopy);
  } else {
    // The first copy: every row before reads its own tail.
    if (tailCopy_.empty()) tailCopy_.assign(middleOf_.size(), kNoCopy);
    tails_.beginRow();
    tails_.add(tail);
    tails_.endRow();
    tailCopy_.push_back(static_cast<std::uint32_t>(tails_.size() - 1));
  }
  middleOf_.push_back(middle);
}

void SplitSearchTexts::shrinkToFit() {
  heads_.shrinkToFit();
  middleOf_.shrink_to_fit();
  tails_.shrinkToFit();
  tailCopy_.shrink_to_fit();
}

std::string_view SplitSearchTexts::tail(std::size_t i, std::string_view given) const noexcept {
  return tailCopy_.empty() || tailCopy_[i] == kNoCopy ? given : tails_.row(tailCopy_[i]);
}

std::string SplitSearchTexts::row(std::size_t i, std::string_view given) const {
  std::string out(heads_.row(i));
  out += middles_.entries()[middleOf_[i]].key;
  appendLowered(out, tail(i, given));
  return out;
}

SplitSearchTexts::Search::Search(const SplitSearchTexts& texts, std::string_view needle)
    : texts_(texts), needle_(needle), inMiddle_(texts.middles_.size(), 0) {
  for (std::size_t at = 1; at < needle.size(); ++at) {
    if (needle[at] == ' ') intoMiddle_.push_back(at);
    if (needle[at - 1] == ' ') intoTail_.push_back(at);
  }
}

bool SplitSearchTexts::Search::contains(std::size_t i, std::string_view givenTail) const {
  if (needle_.empty()) return true;
  // The pieces kept here first: the caller's tail is read only when they do not tell.
  const std::string_view head = texts_.heads_.row(i);
  if (head.find(needle_) != std::string_view::npos) return true;
  const std::uint32_t m = texts_.middleOf_[i];
  const std::string_view middle = texts_.middles_.entries()[m].key;
  std::uint8_t& inMiddle = inMiddle_[m];
  if (!inMiddle) inMiddle = middle.find(needle_) == std::string_view::npos ? 1 : 2;
  if (inMiddle == 2) return true;
  const std::array<std::string_view, 3> pieces = {head, middle, texts_.tail(i, givenTail)};
  if (containsLowered(pieces[2], needle_)) return true;
  // The needle across a boundary: `at` of its bytes before it. The middle
  // starts and ends with a blank, so only these places can hold it.
  const std::size_t total = head.size() + middle.size() + pieces[2].size();
  const auto across = [&](std::size_t boundary, const std::vector<std::size_t>& splits) {
    for (const std::size_t at : splits) {
      if (at > boundary) break;
      if (boundary - at + needle_.size() <= total && occursAt(pieces, boundary - at, needle_)) return true;
    }
    return false;
  };
  return across(head.size(), intoMiddle_) || across(head.size() + middle.size(), intoTail_);
}

}  // namespace qv
