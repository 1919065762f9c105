// Optional values in the room of the value alone, for records an analysis
// keeps by the hundred thousand: std::optional adds a flag and its padding
// (an optional amount takes 16 bytes instead of 8, an optional text 12 instead
// of 8 in WebAssembly). Each reads as std::optional does where the analysis's
// readers use it: has_value, operator bool, operator*, value_or, comparison
// with a value or std::nullopt, and conversion to the std::optional.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// An optional number whose smallest value stands for "none": for amounts and
// day counts, which never come near it (amounts stay within ±kMaxCents).
template <class T>
class OptionalNumber {
 public:
  constexpr OptionalNumber() noexcept = default;
  constexpr OptionalNumber(std::nullopt_t) noexcept {}
  constexpr OptionalNumber(T value) noexcept : value_(value) {}
  constexpr OptionalNumber(const std::optional<T>& value) noexcept : value_(value ? *value : kNone) {}

  constexpr bool has_value() const noexcept { return value_ != kNone; }
  constexpr explicit operator bool() const noexcept { return has_value(); }
  constexpr T operator*() const noexcept { return value_; }
  constexpr T value_or(T fallback) const noexcept { return has_value() ? value_ : fallback; }
  constexpr operator std::optional<T>() const noexcept { return has_value() ? std::optional<T>(value_) : std::nullopt; }
  constexpr std::optional<T> get() const noexcept { return *this; }

  friend constexpr bool operator==(const OptionalNumber& a, const OptionalNumber& b) noexcept {
    return a.value_ == b.value_;
  }
  friend constexpr bool operator==(const OptionalNumber& a, T b) noexcept { return a.has_value() && a.value_ == b; }
  friend constexpr bool operator==(const OptionalNumber& a, std::nullopt_t) noexcept { return !a.has_value(); }

 private:
  static constexpr T kNone = std::numeric_limits<T>::min();
  T value_ = kNone;
};

// An optional text as a view alone: a null data pointer stands for "none", and
// an empty text that is there points at a static empty text instead, so the two
// stay apart.
class OptionalText {
 public:
  constexpr OptionalText() noexcept = default;
  constexpr OptionalText(std::nullopt_t) noexcept {}
  constexpr OptionalText(std::string_view text) noexcept
      : data_(text.data() ? text.data() : ""), size_(text.size()) {}
  OptionalText(const std::string& text) noexcept : OptionalText(std::string_view(text)) {}
  constexpr OptionalText(const std::optional<std::string_view>& text) noexcept
      : OptionalText(text ? OptionalText(*text) : OptionalText()) {}

  constexpr bool has_value() const noexcept { return data_ != nullptr; }
  constexpr explicit operator bool() const noexcept { return has_value(); }
  constexpr std::string_view operator*() const noexcept { return {data_ ? data_ : "", size_}; }
  constexpr std::string_view value_or(std::string_view fallback) const noexcept {
    return has_value() ? **this : fallback;
  }
  constexpr operator std::optional<std::string_view>() const noexcept {
    return has_value() ? std::optional<std::string_view>(**this) : std::nullopt;
  }
  constexpr std::optional<std::string_view> get() const noexcept { return *this; }

  friend constexpr bool operator==(const OptionalText& a, const OptionalText& b) noexcept {
    return a.has_value() == b.has_value() && *a == *b;
  }
  friend constexpr bool operator==(const OptionalText& a, std::string_view b) noexcept {
    return a.has_value() && *a == b;
  }
  friend constexpr bool operator==(const OptionalText& a, std::nullopt_t) noexcept { return !a.has_value(); }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace qv
