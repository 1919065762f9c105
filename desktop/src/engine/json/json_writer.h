// A streaming JSON writer: records are written straight into one text buffer,
// with keys and values in the order the caller gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class JsonWriter {
 public:
  JsonWriter() { out_.reserve(256); }

  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  JsonWriter& key(std::string_view name);

  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
  JsonWriter& value(bool flag);
  JsonWriter& value(std::int64_t number);
  JsonWriter& value(int number) { return value(static_cast<std::int64_t>(number)); }
  JsonWriter& value(std::uint32_t number) { return value(static_cast<std::int64_t>(number)); }
  JsonWriter& value(std::size_t number) { return value(static_cast<std::int64_t>(number)); }
  JsonWriter& value(double number);
  JsonWriter& null();
  // Inserts already serialised JSON as one value.
  JsonWriter& rawValue(std::string_view json);

  // key + value in one call.
  template <class T>
  JsonWriter& field(std::string_view name, const T& v) {
    key(name);
    return value(v);
  }
  // key + value, or key + null when the optional (std::optional or a compact
  // one of the same interface, such as OptionalNumber) is empty.
  template <class Optional>
  JsonWriter& nullableField(std::string_view name, const Optional& v) {
    key(name);
    return v ? value(*v) : null();
  }
  // key + value only when the optional holds one (absent values are omitted).
  template <class T>
  JsonWriter& optionalField(std::string_view name, const std::optional<T>& v) {
    if (v) field(name, *v);
    return *this;
  }
  JsonWriter& stringArray(std::string_view name, const std::vector<std::string>& items);

  const std::string& str() const noexcept { return out_; }
  std::string take() noexcept { return std::move(out_); }
  void reserve(std::size_t n) { out_.reserve(n); }

 private:
  void separate();
  std::string out_;
  std::vector<bool> first_;  // one flag per open container: no member written yet
  bool afterKey_ = false;
};

// Appends `text` to `out` as a quoted JSON string.
void appendJsonString(std::string& out, std::string_view text);

// `text` as a quoted JSON string.
inline std::string jsonString(std::string_view text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

}  // namespace qv
