/*
 * Gives each new object a registry slot and takes it back on destruction, reusing freed indices
 * under a new generation so that old ids stop resolving.
 */
#include "platform/Object.h"

namespace engine {

struct ObjectRegistryAccess {
  static void Publish(const Object::Slot* slots, size_t count) {
    Object::slots_ = slots;
    Object::slotCount_ = count;
  }
};

namespace {
using Slot = Object::Slot;
struct Registry {
  std::vector<Slot> slots{Slot{}};  // slot 0 stays empty: it is "none"
  std::vector<uint32_t> free;
  size_t live = 0;
  uint64_t destroyed = 0;
};
Registry& Reg() {
  static Registry registry;
  return registry;
}
}  // namespace

Object::Object() {
  Registry& r = Reg();
  uint32_t index;
  if (!r.free.empty()) {
    index = r.free.back();
    r.free.pop_back();
  } else {
    index = static_cast<uint32_t>(r.slots.size());
    r.slots.push_back(Slot{});
    // push_back may have moved the array, and the inline Resolve would go on reading the old one.
    ObjectRegistryAccess::Publish(r.slots.data(), r.slots.size());
  }
  r.slots[index].object = this;
  id_ = ObjectId{index, r.slots[index].generation};
  ++r.live;
}

Object::~Object() {
  Registry& r = Reg();
  Slot& s = r.slots[id_.index];
  s.object = nullptr;
  ++s.generation;
  // A wrapped generation skips 0, which is what a default ObjectId carries.
  if (s.generation == 0) s.generation = 1;
  r.free.push_back(id_.index);
  --r.live;
  ++r.destroyed;
}

size_t Object::LiveCount() { return Reg().live; }
uint64_t Object::DestroyedCount() { return Reg().destroyed; }

}  // namespace engine
