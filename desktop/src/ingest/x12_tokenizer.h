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

// One kept segment, stored compactly: 12 bytes that locate its text in the file.
// Elements are found by scanning that text; only segments with many elements
// keep a table of where each element starts.
struct X12Segment {
  std::uint32_t rawBegin = 0;    // byte offset of the trimmed segment text
  std::uint32_t rawEnd = 0;      // one past its last byte
  char id[3] = {0, 0, 0};        // upper-cased identifier, 2 or 3 characters
  std::uint8_t elementCount = 0; // elements including the identifier, or kManyElements
};

// Segments with more elements than this keep an element table.
inline constexpr std::size_t kScannedElements = 16;
inline constexpr std::uint8_t kManyElements = 0xFF;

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
  // Start of element n >= 1 (scanning from the segment's start) and its end.
  std::string_view scanElement(const X12Segment& s, std::size_t n) const noexcept;

  std::shared_ptr<const std::string> text_;
  std::vector<ElementTable> tables_;
  std::vector<std::uint32_t> elementStarts_;
};

std::string_view SegmentRef::id() const noexcept {
  if (!doc) return {};
  const X12Segment& s = doc->segments[index];
  return std::string_view(s.id, s.id[2] ? 3 : 2);
}

std::size_t SegmentRef::size() const noexcept {
  if (!doc) return 0;
  const X12Segment& s = doc->segments[index];
  return s.elementCount != kManyElements ? s.elementCount : manySize();
}

std::string_view SegmentRef::raw() const noexcept {
  if (!doc) return {};
  const X12Segment& s = doc->segments[index];
  return doc->text().substr(s.rawBegin, s.rawEnd - s.rawBegin);
}

template <class F>
void SegmentRef::forEachElement(F&& f) const {
  if (!doc) return;
  const std::size_t n = size();
  if (n == 0) return;
  f(std::size_t{0}, id());
  const X12Segment& s = doc->segments[index];
  const std::string_view raw = doc->text().substr(s.rawBegin, s.rawEnd - s.rawBegin);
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
