// X12 separators, segment tokenizing and the element helpers every X12 parser shares.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// One kept segment, stored compactly: its element texts are slices of the file text.
struct X12Segment {
  std::uint32_t rawBegin = 0;      // byte offset of the trimmed segment text
  std::uint32_t rawEnd = 0;        // one past its last byte
  std::uint32_t firstElement = 0;  // position of its first element in the element table
  std::uint32_t elementCount = 0;  // elements including the identifier
  char id[4] = {0, 0, 0, 0};       // upper-cased identifier, 2 or 3 characters
};

class TokenizedX12;

// A handle on one kept segment of a tokenized file; an empty handle stands for
// "no segment" and reads as an empty segment.
struct SegmentRef {
  const TokenizedX12* doc = nullptr;
  std::uint32_t index = 0;

  bool valid() const noexcept { return doc != nullptr; }
  std::string_view id() const noexcept;
  // Number of elements, the identifier included (CLP03 is element 3).
  std::size_t size() const noexcept;
  // Element n exactly as written (element 0 is the upper-cased identifier).
  std::string_view element(std::size_t n) const noexcept;
  // The segment text without its terminator.
  std::string_view raw() const noexcept;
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

 private:
  friend struct SegmentRef;
  friend TokenizedX12 tokenizeX12(std::shared_ptr<const std::string> text);
  std::shared_ptr<const std::string> text_;
  std::vector<std::uint32_t> elementStarts_;
  std::uint32_t elementSeparatorLength_ = 1;
};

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

}  // namespace qv
