#include "search_text.h"

#include "../ingest/js_compat.h"

namespace qv {

void SearchTexts::clear() {
  text_.clear();
  ends_.clear();
}

void SearchTexts::reserve(std::size_t rows, std::size_t bytes) {
  ends_.reserve(rows);
  text_.reserve(bytes);
}

void SearchTexts::beginRow() {
  rowEmpty_ = true;
}

void SearchTexts::add(std::string_view part) {
  appendLower(rowEmpty_ ? std::string_view() : std::string_view(" "), part);
  rowEmpty_ = false;
}

void SearchTexts::appendLower(std::string_view before, std::string_view part) {
  text_.append(before);
  // Most texts are ASCII: lower-case them in place without a temporary.
  bool ascii = true;
  for (const char c : part)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) {
    for (const char c : part) text_.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  } else {
    text_ += jsToLower(part);
  }
}

void SearchTexts::endRow() {
  ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

}  // namespace qv
