// The lower-cased texts that a view's search box is matched against, one per
// row, kept in one buffer. A search text is contained in a row's text, both
// lower-cased as JavaScript's toLowerCase does.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qv {

class SearchTexts {
 public:
  void clear() noexcept;
  void reserve(std::size_t rows, std::size_t bytes);
  // Starts the next row's text; its parts are added lower-cased.
  void beginRow() noexcept { rowEmpty_ = true; }
  // Adds a part, lower-cased, with a blank before it unless it is the row's first.
  void add(std::string_view part);
  // Adds parts joined by blanks, as one part.
  template <class Parts>
  void addJoined(const Parts& parts) {
    bool first = true;
    for (const std::string_view part : parts) {
      if (first) add(part);
      else appendLower(true, part);
      first = false;
    }
    if (first) add({});
  }
  void endRow() { ends_.push_back(static_cast<std::uint32_t>(size_)); }

  std::size_t size() const noexcept { return ends_.size(); }
  std::string_view row(std::size_t i) const noexcept {
    const std::uint32_t from = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_.get() + from, ends_[i] - from);
  }
  // True when the (already lower-cased) needle occurs in row i.
  bool contains(std::size_t i, std::string_view needle) const noexcept {
    return row(i).find(needle) != std::string_view::npos;
  }

 private:
  void appendLower(bool blank, std::string_view part);
  // Room for `more` bytes after the text.
  char* room(std::size_t more);
  void resize(std::size_t capacity);

  // The texts one after the other; a plain buffer, so that appending writes
  // each byte once (a std::string would clear what it grows by first).
  std::unique_ptr<char[]> text_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::vector<std::uint32_t> ends_;
  bool rowEmpty_ = true;
};

}  // namespace qv
