#include "platform/Object.h"

#include <memory>
#include <new>

// The address sanitizer watches each heap allocation on its own: under it the pools stand aside.
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_OBJECT_POOLS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_OBJECT_POOLS 0
#endif
#endif
#ifndef ENGINE_OBJECT_POOLS
#define ENGINE_OBJECT_POOLS 1
#endif

namespace engine {

struct ObjectRegistryAccess {
  static void Publish(const Object::Slot* slots, size_t count) {
    Object::slots_ = slots;
    Object::slotCount_ = count;
  }
};

namespace {
using Slot = Object::Slot;

// Free blocks of one size, linked through their first bytes, carved from runs of kRunBytes.
// Sizes are rounded up to kGrain; every block is aligned to kGrain (the objects' alignment: an
// over-aligned type goes to the heap's aligned operator new, below).
class BlockPools {
 public:
  static constexpr std::size_t kGrain = Object::kPoolAlignment;
  static constexpr std::size_t kLargest = 1024;  // larger objects are few: the heap's own
  static constexpr std::size_t kRunBytes = 64 * 1024;

  static bool Pooled(std::size_t size) { return ENGINE_OBJECT_POOLS && size > 0 && size <= kLargest; }
  void* Take(std::size_t size) {
    Pool& p = pools_[Class(size)];
    if (!p.free) Grow(p, Class(size) * kGrain);
    Free* b = p.free;
    p.free = b->next;
    return b;
  }
  void Give(void* block, std::size_t size) noexcept {
    Pool& p = pools_[Class(size)];
    Free* b = static_cast<Free*>(block);
    b->next = p.free;
    p.free = b;
  }
  std::size_t Blocks(std::size_t size) const { return Pooled(size) ? pools_[Class(size)].blocks : 0; }

 private:
  struct Free {
    Free* next;
  };
  struct Pool {
    Free* free = nullptr;
    std::size_t blocks = 0;
  };
  static std::size_t Class(std::size_t size) { return (size + kGrain - 1) / kGrain; }
  void Grow(Pool& p, std::size_t blockSize) {
    const std::size_t count = kRunBytes / blockSize;
    runs_.push_back(std::make_unique<std::byte[]>(count * blockSize));
    std::byte* run = runs_.back().get();
    // Linked so that the run is handed out from its start, in address order.
    for (std::size_t i = count; i-- > 0;) {
      Free* b = reinterpret_cast<Free*>(run + i * blockSize);
      b->next = p.free;
      p.free = b;
    }
    p.blocks += count;
  }
  Pool pools_[kLargest / kGrain + 1];
  std::vector<std::unique_ptr<std::byte[]>> runs_;
};

struct Registry {
  std::vector<Slot> slots{Slot{}};  // slot 0 stays empty: it is "none"
  std::vector<uint32_t> free;
  size_t live = 0;
  uint64_t destroyed = 0;
  BlockPools pools;  // in the registry, so the blocks live exactly as long as it does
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

void* Object::operator new(std::size_t size) {
  if (BlockPools::Pooled(size)) return Reg().pools.Take(size);
  return ::operator new(size);
}

void Object::operator delete(void* block, std::size_t size) noexcept {
  if (!block) return;
  if (BlockPools::Pooled(size))
    Reg().pools.Give(block, size);
  else
    ::operator delete(block);  // (unsized: not every compiler declares the sized one by default)
}

void* Object::operator new(std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }

void Object::operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept {
  ::operator delete(block, alignment);
}

size_t Object::PooledBlocks(std::size_t size) { return Reg().pools.Blocks(size); }

size_t Object::LiveCount() { return Reg().live; }
uint64_t Object::DestroyedCount() { return Reg().destroyed; }

}  // namespace engine
