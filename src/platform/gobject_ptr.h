// One owned reference to a GObject, for a reference that outlives the scope
// that took it (a member, or a reply finished later). References that end
// with their scope use GLib's own g_autoptr instead.
//
// How the reference was obtained is said where it is taken:
//   GObjectPtr<T>::adopt(object)  takes over the reference the caller holds (what
//                                 a *_new function returns); a floating reference
//                                 is sunk, so the pointer holds a full one;
//   GObjectPtr<T>::retain(object) adds a reference of its own to an object that
//                                 someone else owns (what a getter returns).
// A copy holds a reference of its own; the last holder drops the object. Moving
// hands the reference over without touching the count.
#pragma once

#include <glib-object.h>

#include <utility>

namespace qv::shell {

template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;

  static GObjectPtr adopt(T* object) {
    if (object != nullptr && g_object_is_floating(object)) g_object_ref_sink(object);
    return GObjectPtr(object);
  }

  static GObjectPtr retain(T* object) {
    if (object != nullptr) g_object_ref(object);
    return GObjectPtr(object);
  }

  GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
    if (object_ != nullptr) g_object_ref(object_);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectPtr() { reset(); }

  // Drops the reference now.
  void reset() {
    if (T* object = std::exchange(object_, nullptr)) g_object_unref(object);
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit GObjectPtr(T* object) : object_(object) {}

  T* object_ = nullptr;
};

}  // namespace qv::shell
