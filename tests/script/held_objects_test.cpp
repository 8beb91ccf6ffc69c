// What the engine keeps for the objects and blocks scripts hold, by the hundred and let go in any order:
// a handle or a wrapper stays found for what is still held, and what went is found no more.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "script/comp_wrapper.h"
#include "script/handle_table.h"
#include "test_classes.h"

using namespace script;
using scripttest::TWidget;

namespace {

constexpr int kHeld = 300;

TEST(HeldObjects, HandlesOfBlocksAndObjectsLetGoInAnyOrder) {
  THandleTable table;
  std::vector<void*> blocks;
  std::vector<int32_t> handles;
  for (int i = 0; i < kHeld; ++i) {
    blocks.push_back(std::malloc(8));
    handles.push_back(table.HandleOf(THandleKind::hkMemory, blocks.back(), 8));
  }
  for (int i = 0; i < kHeld; ++i) {
    EXPECT_EQ(table.HandleOf(THandleKind::hkMemory, blocks[i]), handles[i]);  // the same block, the same handle
    EXPECT_EQ(table.Lookup(handles[i], THandleKind::hkMemory), blocks[i]);
    EXPECT_EQ(table.Lookup(handles[i], THandleKind::hkText), nullptr);  // known for another kind only
  }
  // the same address as another kind is another entry
  const int32_t asText = table.HandleOf(THandleKind::hkText, blocks[0]);
  EXPECT_NE(asText, handles[0]);
  // every third block by handle, every third by address
  for (int i = 0; i < kHeld; i += 3) table.Remove(handles[i]);
  for (int i = 1; i < kHeld; i += 3) table.RemovePointer(THandleKind::hkMemory, blocks[i]);
  for (int i = 0; i < kHeld; ++i) {
    const bool held = i % 3 == 2;
    EXPECT_EQ(table.Lookup(handles[i], THandleKind::hkMemory), held ? blocks[i] : nullptr) << i;
    EXPECT_EQ(table.SizeOf(handles[i]), held ? 8u : 0u) << i;
  }
  EXPECT_EQ(table.Lookup(asText, THandleKind::hkText), blocks[0]);
  // a block held again gets a handle of its own, not the one that was let go
  const int32_t again = table.HandleOf(THandleKind::hkMemory, blocks[0], 8);
  EXPECT_NE(again, handles[0]);
  EXPECT_EQ(table.Lookup(again, THandleKind::hkMemory), blocks[0]);
  EXPECT_EQ(table.Lookup(handles[0], THandleKind::hkMemory), nullptr);
  table.Clear();  // frees the blocks still held
  EXPECT_EQ(table.Lookup(handles[2], THandleKind::hkMemory), nullptr);

  // an object's handle goes with the object
  std::vector<std::unique_ptr<TWidget>> objects;
  std::vector<int32_t> objectHandles;
  for (int i = 0; i < kHeld; ++i) {
    objects.push_back(std::make_unique<TWidget>());
    objectHandles.push_back(table.HandleOf(THandleKind::hkObject, objects.back().get()));
  }
  for (int i = 0; i < kHeld; i += 2) objects[i].reset();
  for (int i = 0; i < kHeld; ++i)
    EXPECT_EQ(table.LookupObject(objectHandles[i]), objects[i].get()) << i;
  table.Clear();
}

TEST(HeldObjects, WrappersOfObjectsThatGoInAnyOrder) {
  std::vector<std::unique_ptr<TWidget>> objects;
  std::vector<IPtr<IDispatch>> held;
  for (int i = 0; i < kHeld; ++i) {
    objects.push_back(std::make_unique<TWidget>());
    held.push_back(ObjectToDispatch(objects.back().get()));
  }
  // first most of the early ones, then a scattering: the engine's lists close their gaps meanwhile
  auto letGo = [&](int i) {
    held[i].Reset();
    objects[i].reset();
  };
  for (int i = 0; i < kHeld / 2; ++i)
    if (i % 5) letGo(i);
  for (int i = kHeld / 2; i < kHeld; i += 3) letGo(i);
  for (int i = 0; i < kHeld; ++i) {
    if (!objects[i]) continue;
    SCOPED_TRACE(i);
    EXPECT_EQ(DispatchToObject(held[i].Get()), objects[i].get());
    EXPECT_EQ(ObjectToDispatch(objects[i].get()).Get(), held[i].Get());  // the object keeps its wrapper
    EXPECT_FALSE(ScriptOwnsObject(objects[i].get()));
  }
  // objects made anew, perhaps at the addresses of those that went, get wrappers of their own
  for (int i = 0; i < kHeld; ++i) {
    if (objects[i]) continue;
    objects[i] = std::make_unique<TWidget>();
    held[i] = ObjectToDispatch(objects[i].get());
  }
  for (int i = 0; i < kHeld; ++i) EXPECT_EQ(DispatchToObject(held[i].Get()), objects[i].get()) << i;
  held.clear();
  objects.clear();
}

}  // namespace
