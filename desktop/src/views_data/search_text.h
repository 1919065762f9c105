// The lower-cased texts that a view's search box is matched against, one per
// row, kept in one buffer. A search text is contained in a row's text, both
// lower-cased as JavaScript's toLowerCase does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class SearchTexts {
 public:
  void clear();
  void reserve(std::size_t rows, std::size_t bytes);
  // Starts the next row's text; its parts are added lower-cased.
  void beginRow();
  // Adds a part, lower-cased, with a blank before it unless it is the row's first.
  void add(std::string_view part);
  // Adds parts joined by blanks, as one part.
  template <class Parts>
  void addJoined(const Parts& parts) {
    bool first = true;
    for (const std::string_view part : parts) {
      if (first) add(part);
      else appendLower(" ", part);
      first = false;
    }
    if (first) add({});
  }
  void endRow();

  std::size_t size() const noexcept { return ends_.size(); }
  std::string_view row(std::size_t i) const noexcept {
    const std::uint32_t from = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(from, ends_[i] - from);
  }
  // True when the (already lower-cased) needle occurs in row i.
  bool contains(std::size_t i, std::string_view needle) const noexcept { return row(i).find(needle) != npos; }

 private:
  static constexpr std::size_t npos = std::string_view::npos;
  void appendLower(std::string_view before, std::string_view part);

  std::string text_;
  std::vector<std::uint32_t> ends_;
  bool rowEmpty_ = true;
};

}  // namespace qv
