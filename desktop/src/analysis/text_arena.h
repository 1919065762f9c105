// Storage for the texts and short lists of texts an analysis makes (ids, keys,
// reasons, cited codes). Copies land one after the other in large blocks that
// never move, so a view of one stays valid while the arena lives, also after
// the arena itself has moved. Nothing is freed on its own: the arena frees
// everything at once. Compared with a std::string per text this costs no
// allocation per text and keeps the texts of one run close together in memory.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qv {

class TextArena {
 public:
  TextArena() = default;
  TextArena(TextArena&&) noexcept = default;
  TextArena& operator=(TextArena&&) noexcept = default;
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;

  // A copy of the text.
  std::string_view add(std::string_view text);
  // The pieces copied one after the other, as one text.
  std::string_view join(std::initializer_list<std::string_view> pieces);
  // A copy of the list; the texts it names are not copied.
  std::span<const std::string_view> addList(std::span<const std::string_view> list);
  // A copy of a small record of views (nothing to destroy), kept with the texts.
  template <class T>
  const T* addRecord(const T& record) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    return new (allocate(sizeof(T), alignof(T))) T(record);
  }

 private:
  void* allocate(std::size_t bytes, std::size_t align);

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;
  std::size_t left_ = 0;
};

}  // namespace qv
