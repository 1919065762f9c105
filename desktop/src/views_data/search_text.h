// The lower-cased texts that a view's search box is matched against, one per
// row, kept in one buffer. A search text is contained in a row's text, both
// lower-cased as JavaScript's toLowerCase does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../analysis/text_arena.h"
#include "../analysis/text_table.h"

namespace qv {

// Appends the part lower-cased as JavaScript's toLowerCase does.
void appendLowered(std::string& out, std::string_view part);

// Appends a blank, then the parts lower-cased and joined by blanks.
template <class Parts>
void appendJoinedLowered(std::string& out, const Parts& parts) {
  out += ' ';
  bool first = true;
  for (const std::string_view part : parts) {
    if (!first) out += ' ';
    appendLowered(out, part);
    first = false;
  }
}

class SearchTexts {
 public:
  void clear() noexcept;
  void reserve(std::size_t rows, std::size_t bytes);
  // Gives back the room beyond the texts made.
  void shrinkToFit();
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

// Search texts whose rows each join a part of their own (the head) and, after a
// blank, a tail that many rows share: each distinct tail is kept once, and a
// search decides each tail once, whatever the number of rows that hold it.
// Rows and needles are lower-cased as in SearchTexts.
class SharedTailTexts {
 public:
  void clear();
  // Room for `rows` rows whose heads take `headBytes` bytes together.
  void reserve(std::size_t rows, std::size_t headBytes);
  void beginRow();
  // Adds a part to the row's head, after a blank unless it is the head's first.
  // The parts of the head come before those of the tail.
  void addHead(std::string_view part) { heads_.add(part); }
  // Adds a part to the row's tail, after a blank.
  void addTail(std::string_view part);
  // Adds parts joined by blanks to the row's tail, as one part.
  template <class Parts>
  void addTailJoined(const Parts& parts) {
    appendJoinedLowered(tail_, parts);
  }
  void endRow();
  // Gives back the room beyond the rows made.
  void shrinkToFit();

  std::size_t size() const noexcept { return tailOf_.size(); }
  std::size_t distinctTails() const noexcept { return tails_.size(); }
  // Row i's whole text: its head, then its tail.
  std::string row(std::size_t i) const;

  // One needle's search over the rows: exactly the rows whose whole text
  // contains it, also where it runs from the end of the head into the tail.
  class Search {
   public:
    Search(const SharedTailTexts& texts, std::string_view needle);
    bool contains(std::size_t i) const;

   private:
    const SharedTailTexts& texts_;
    std::string_view needle_;
    // Where the needle has a blank: where it may leave a head for a tail,
    // which always starts with its blank.
    std::vector<std::size_t> blanks_;
    // Per distinct tail: 0 not decided yet, 1 the needle is not in it, 2 it is.
    mutable std::vector<std::uint8_t> inTail_;
  };

 private:
  std::string_view tail(std::size_t i) const noexcept { return tails_.entries()[tailOf_[i]].key; }

  SearchTexts heads_;
  std::vector<std::uint32_t> tailOf_;  // per row: its tail among the distinct ones
  TextArena tailText_;
  TextTable<std::uint32_t> tails_;  // the distinct tails, in first-seen order
  std::string tail_;                // the tail of the row being made
};

// Search texts for rows made of three pieces one after the other: a head kept
// here, a middle that many rows share, kept once, and a tail that the caller
// holds. A tail is read in place, lower-cased as it is read, when lower-casing
// it byte by byte gives what JavaScript gives; else it is kept here lower-cased.
// The caller gives each row's tail again when searching, as the same text it
// gave when adding the row.
class SplitSearchTexts {
 public:
  void clear();
  void reserve(std::size_t rows, std::size_t headBytes);
  void beginRow() { middle_.clear(); }
  // Adds a part to the row's middle, after a blank.
  void addMiddle(std::string_view part);
  // Adds parts joined by blanks to the row's middle, as one part.
  template <class Parts>
  void addMiddleJoined(const Parts& parts) {
    appendJoinedLowered(middle_, parts);
  }
  // Ends the row with its head and tail; a blank follows the middle. A tail
  // that does not stay as it is while the rows live (`lasting` false) is kept here.
  void endRow(std::string_view head, std::string_view tail, bool tailLasting);
  // Gives back the room beyond the rows made.
  void shrinkToFit();

  std::size_t size() const noexcept { return middleOf_.size(); }
  std::size_t distinctMiddles() const noexcept { return middles_.size(); }
  // Row i's whole text, lower-cased.
  std::string row(std::size_t i, std::string_view tail) const;

  // One needle's search over the rows: exactly the rows whose whole text
  // contains it, also where it runs from one piece into the next.
  class Search {
   public:
    Search(const SplitSearchTexts& texts, std::string_view needle);
    bool contains(std::size_t i, std::string_view tail) const;

   private:
    const SplitSearchTexts& texts_;
    std::string_view needle_;
    // Where the needle may leave the head for the middle (which starts with a
    // blank: the needle's blanks) and the middle for the tail (after its blanks).
    std::vector<std::size_t> intoMiddle_;
    std::vector<std::size_t> intoTail_;
    // Per distinct middle: 0 not decided yet, 1 the needle is not in it, 2 it is.
    mutable std::vector<std::uint8_t> inMiddle_;
  };

 private:
  std::string_view tail(std::size_t i, std::string_view given) const noexcept;

  SearchTexts heads_;
  std::vector<std::uint32_t> middleOf_;  // per row: its middle among the distinct ones
  TextArena middleText_;
  TextTable<std::uint32_t> middles_;  // the distinct middles, in first-seen order
  std::string middle_;                // the middle of the row being made
  // The tails kept here, lower-cased, and per row which one is its own (none:
  // read the caller's); empty while no row has one.
  SearchTexts tails_;
  std::vector<std::uint32_t> tailCopy_;
};

}  // namespace qv
