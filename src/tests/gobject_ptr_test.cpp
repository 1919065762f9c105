#include "platform/gobject_ptr.h"

#include <gtest/gtest.h>

#include <utility>

namespace qv::shell {
namespace {

guint references(gpointer object) { return g_atomic_int_get(&G_OBJECT(object)->ref_count); }

// Watches whether the object is still alive.
struct Alive {
  explicit Alive(gpointer object) : object(object) { g_object_add_weak_pointer(G_OBJECT(object), &this->object); }
  gpointer object;
};

TEST(GObjectPtr, AdoptedAndRetainedReferencesAreDroppedOnceEach) {
  auto owner = GObjectPtr<GObject>::adopt(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
  Alive alive(owner.get());
  EXPECT_EQ(references(owner.get()), 1u);  // adopting adds nothing
  {
    auto other = GObjectPtr<GObject>::retain(owner.get());
    GObjectPtr<GObject> copy = other;
    EXPECT_EQ(references(owner.get()), 3u);
    GObjectPtr<GObject> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(references(owner.get()), 3u);
    moved = other;  // the same object: one reference dropped, one taken
    EXPECT_EQ(references(owner.get()), 3u);
  }
  EXPECT_EQ(references(owner.get()), 1u);
  owner.reset();
  EXPECT_FALSE(owner);
  EXPECT_EQ(alive.object, nullptr);
}

TEST(GObjectPtr, AFloatingReferenceIsSunkWhenAdopted) {
  auto owner = GObjectPtr<GInitiallyUnowned>::adopt(
      static_cast<GInitiallyUnowned*>(g_object_new(G_TYPE_INITIALLY_UNOWNED, nullptr)));
  Alive alive(owner.get());
  EXPECT_FALSE(g_object_is_floating(owner.get()));
  EXPECT_EQ(references(owner.get()), 1u);
  // Whoever would sink it later takes a reference of its own instead of ours.
  g_object_ref_sink(owner.get());
  g_object_unref(owner.get());
  ASSERT_NE(alive.object, nullptr);
  owner = {};
  EXPECT_EQ(alive.object, nullptr);
}

TEST(GObjectPtr, NothingHeldIsNothingDropped) {
  GObjectPtr<GObject> empty = GObjectPtr<GObject>::retain(nullptr);
  EXPECT_FALSE(empty);
  GObjectPtr<GObject> copy = empty;
  copy.reset();
  EXPECT_EQ(empty.get(), nullptr);
}

}  // namespace
}  // namespace qv::shell
