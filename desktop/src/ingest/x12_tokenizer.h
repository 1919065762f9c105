// X12 separators, segment tokenizing and the element helpers every X12 parser shares.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "js_compat.h"

namespace qv {

// A defect that rejects a whole file (not X12, no transaction set, wrong type).
class X12FatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kNotX12Message =
    "This file does not look like X12 EDI (no ISA/GS/ST header found).";
inline constexpr const char* kNoStMessage = "No ST transaction set found in file.";

// The separators of one file, each one character. A segment terminator of "\n"
// means segments end at a line break (LF or CR LF).
struct X12Delimiters {
  std::string element = "*";
  std::string component = ":";
  std::string segment = "~";
  std::optional<std::string> repetition = std::string("^");
};

X12Delimiters defaultDelimiters();

struct DetectedDelimiters {
  X12Delimiters delimiters;
  bool hasIsa = false;
};

DetectedDelimiters detectDelimiters(std::string_view text);

// One kept segment, stored compactly: 8 bytes that locate its text in the file.
// Elements are found by scanning that text; only segments with many elements
// keep a table of where each element starts. The identifier is an index into
// the file's table of distinct identifiers, and the length is held in 16 bits:
// the rare segment past either limit keeps its value in a side table instead.
struct X12Segment {
  std::uint32_t rawBegin = 0;     // byte offset of the trimmed segment text
  std::uint16_t length = 0;       // its length in bytes, or kLongSegment
  std::uint8_t idIndex = 0;       // position in the file's identifiers, or kOtherId
  std::uint8_t elementCount = 0;  // elements including the identifier, or kManyElements
};

// Segments with more elements than this keep an element table.
inline constexpr std::size_t kScannedElements = 16;
inline constexpr std::uint8_t kManyElements = 0xFF;
// Segments at least this long keep their end in a side table.
inline constexpr std::uint16_t kLongSegment = 0xFFFF;
// Identifiers past the first 255 distinct ones of a file are kept per segment.
inline constexpr std::uint8_t kOtherId = 0xFF;

// An upper-cased segment identifier: 2 or 3 characters, NUL-padded, and the
// same characters as one number (the first in the low byte), for quick tests.
struct SegmentId {
  char text[3] = {0, 0, 0};
  std::uint8_t size = 0;
  std::uint32_t code = 0;

  std::string_view view() const noexcept { return {text, size}; }
};

class TokenizedX12;

// A handle on one kept segment of a tokenized file; an empty handle stands for
// "no segment" and reads as an empty segment.
struct SegmentRef {
  const TokenizedX12* doc = nullptr;
  std::uint32_t index = 0;

  bool valid() const noexcept { return doc != nullptr; }
  inline std::string_view id() const noexcept;
  // Number of elements, the identifier included (CLP03 is element 3).
  inline std::size_t size() const noexcept;
  // Element n exactly as written (element 0 is the upper-cased identifier).
  std::string_view element(std::size_t n) const noexcept;
  // The segment text without its terminator.
  inline std::string_view raw() const noexcept;
  // Calls f(n, element) for every element in order, in one pass over the text.
  template <class F>
  void forEachElement(F&& f) const;

 private:
  std::size_t manySize() const noexcept;
};

class TokenizedX12 {
 public:
  X12Delimiters delimiters;
  bool hasIsa = false;
  std::vector<X12Segment> segments;

  std::string_view text() const noexcept { return text_ ? std::string_view(*text_) : std::string_view(); }
  std::shared_ptr<const std::string> sharedText() const noexcept { return text_; }
  std::size_t size() const noexcept { return segments.size(); }
  SegmentRef at(std::size_t index) const noexcept { return {this, static_cast<std::uint32_t>(index)}; }
  // The upper-cased identifier of segment `index`.
  const SegmentId& idOf(std::size_t index) const noexcept {
    const X12Segment& s = segments[index];
    return s.idIndex != kOtherId ? ids_[s.idIndex] : otherId(static_cast<std::uint32_t>(index));
  }
  // The text of segment `index` without its terminator.
  std::string_view rawOf(std::size_t index) const noexcept {
    const X12Segment& s = segments[index];
    const std::size_t length = s.length != kLongSegment ? s.length : longLength(static_cast<std::uint32_t>(index));
    return text().substr(s.rawBegin, length);
  }
  // Heap bytes held besides the text (for the memory figures of the benchmarks).
  std::size_t footprint() const noexcept;

 private:
  friend struct SegmentRef;
  friend TokenizedX12 tokenizeX12(std::shared_ptr<const std::string> text);

  // Where the element table of a segment with many elements starts.
  struct ElementTable {
    std::uint32_t segment;
    std::uint32_t first;  // position in elementStarts_ of its element 1
    std::uint32_t count;  // elements including the identifier
  };
  const ElementTable* table(std::uint32_t segment) const noexcept;
  // Element n >= 1 of segment `index`, found by scanning its text.
  std::string_view scanElement(std::uint32_t index, std::size_t n) const noexcept;
  const SegmentId& otherId(std::uint32_t segment) const noexcept;
  std::size_t longLength(std::uint32_t segment) const noexcept;

  // Side entries of the segments past the compact limits, in segment order.
  struct OtherId {
    std::uint32_t segment;
    SegmentId id;
  };
  struct LongSegment {
    std::uint32_t segment;
    std::uint32_t length;
  };

  std::shared_ptr<const std::string> text_;
  std::vector<SegmentId> ids_;  // the distinct identifiers, at most 255
  std::vector<OtherId> otherIds_;
  std::vector<LongSegment> longSegments_;
  std::vector<ElementTable> tables_;
  std::vector<std::uint32_t> elementStarts_;
};

std::string_view SegmentRef::id() const noexcept {
  if (!doc) return {};
  return doc->idOf(index).view();
}

std::size_t SegmentRef::size() const noexcept {
  if (!doc) return 0;
  const X12Segment& s = doc->segments[index];
  return s.elementCount != kManyElements ? s.elementCount : manySize();
}

std::string_view SegmentRef::raw() const noexcept {
  if (!doc) return {};
  return doc->rawOf(index);
}

template <class F>
void SegmentRef::forEachElement(F&& f) const {
  if (!doc) return;
  const std::size_t n = size();
  if (n == 0) return;
  f(std::size_t{0}, id());
  const std::string_view raw = doc->rawOf(index);
  const std::string_view sep = doc->delimiters.element;
  std::size_t pos = raw.find(sep);
  for (std::size_t i = 1; i < n && pos != std::string_view::npos; ++i) {
    const std::size_t start = pos + sep.size();
    pos = raw.find(sep, start);
    f(i, raw.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
  }
}

// Cuts the text into kept segments; raises X12FatalError when the text is not X12
// or holds no ST segment. The tokenized file keeps the text alive.
TokenizedX12 tokenizeX12(std::shared_ptr<const std::string> text);
TokenizedX12 tokenizeX12(std::string text);

// Element n of the segment, white space trimmed; empty when absent.
std::string_view elementAt(const SegmentRef& segment, std::size_t n) noexcept;

// The ordered separators tried when a composite does not split on its own.
inline constexpr const char* kAltComponentSeparators[4] = {":", ">", "|", "^"};

// Splits on the declared component separator; parts trimmed; "" gives one part.
std::vector<std::string_view> splitComposite(std::string_view text, const X12Delimiters& delimiters);

struct CompositeSplit {
  std::vector<std::string_view> parts;
  std::optional<std::string> mismatch;  // the separator actually used when not the declared one
};

CompositeSplit splitCompositeTolerant(std::string_view text, const X12Delimiters& delimiters);

// The separator that splitCompositeTolerant splits the text on: the declared one
// when it occurs (or the text is empty), else the first alternative that occurs
// (`mismatch` true), else none (empty: the text is one part).
struct CompositeSeparator {
  std::string_view separator;
  bool mismatch = false;
};
CompositeSeparator compositeSeparator(std::string_view text, const X12Delimiters& delimiters) noexcept;

// Calls f(part) for every part of the text split on `separator`, each trimmed;
// an empty separator gives the whole text as one part. Allocates nothing.
template <class F>
void forEachCompositePart(std::string_view text, std::string_view separator, F&& f) {
  if (separator.empty()) {
    f(jsTrim(text));
    return;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t hit = text.find(separator, start);
    if (hit == std::string_view::npos) {
      f(jsTrim(text.substr(start)));
      return;
    }
    f(jsTrim(text.substr(start, hit - start)));
    start = hit + separator.size();
  }
}

}  // namespace qv
