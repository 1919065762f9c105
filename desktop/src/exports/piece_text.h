// Text written in pieces: a writer appends to `text()` and calls `rowDone()`
// after each row; once a piece's worth waits, it is handed to the receiver and
// the text starts again, so a large export is never held whole. Without a
// receiver everything stays in the text, which `take()` gives.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

class PieceText {
 public:
  using Receiver = std::function<void(std::string_view)>;
  static constexpr std::size_t kPieceSize = 1 << 20;

  PieceText() = default;
  explicit PieceText(Receiver receiver) : receiver_(std::move(receiver)) { text_.reserve(kPieceSize + (64 << 10)); }

  std::string& text() noexcept { return text_; }
  void rowDone() {
    if (receiver_ && text_.size() >= kPieceSize) {
      receiver_(text_);
      text_.clear();
    }
  }
  // What was not handed on.
  std::string take() { return std::move(text_); }

 private:
  Receiver receiver_;
  std::string text_;
};

}  // namespace qv
