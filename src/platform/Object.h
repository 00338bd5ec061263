#pragma once
// Every scene object and component is an Object with a slot in one registry. References between
// them are Ref<T>: a slot index plus a generation. When an object is really destroyed its slot's
// generation moves on, so every Ref to it reads as none from then on: references never dangle.
// The objects themselves are carved from pools of same-sized blocks (see operator new below).
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace engine {

struct ObjectId {
  uint32_t index = 0;  ///< 0 is "none".
  uint32_t generation = 0;
  friend bool operator==(const ObjectId&, const ObjectId&) = default;
  explicit operator bool() const { return index != 0; }
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ObjectId Id() const { return id_; }

  /// Every object and component of a scene comes from a pool: blocks of one size, carved from
  /// large runs and reused last freed first, so a crowd of tens of thousands of small objects
  /// pays no allocator header or rounding each. Sizes above the pools' largest go to the heap.
  /// What keeps a reference from dangling is the registry's generation, never the address.
  /// (Built for the address sanitizer, every object is its own heap allocation, so a use after
  /// destruction is still caught.) Pool blocks are aligned to kPoolAlignment: a type that needs
  /// more must say so with alignas beyond 16 (it then goes to the heap's aligned allocation);
  /// component types and GameObject are checked where they are declared or registered.
  static constexpr std::size_t kPoolAlignment = 8;
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;
  static void* operator new(std::size_t size, std::align_val_t alignment);
  static void operator delete(void* block, std::size_t size, std::align_val_t alignment) noexcept;
  /// Blocks of `size` bytes the pools hold, in use or free (for the pool's tests).
  static size_t PooledBlocks(std::size_t size);

  /// The live object with this id, or nullptr when it was destroyed (or the id is none).
  /// Inline: every checked reference goes through it, many thousand times a frame.
  static Object* Resolve(ObjectId id) {
    if (id.index == 0 || id.index >= slotCount_) return nullptr;
    const Slot& s = slots_[id.index];
    return s.generation == id.generation ? s.object : nullptr;
  }
  /// Asks the processor to start loading this id's slot; a long pass over references issues it
  /// a few entries ahead so the loads overlap instead of waiting one after another.
  static void PrefetchSlot(ObjectId id) {
    if (id.index < slotCount_) __builtin_prefetch(&slots_[id.index]);
  }
  /// Live objects in the registry (for leak checks in tests).
  static size_t LiveCount();
  /// How many objects were ever destroyed; a cache of live references compares it to know
  /// whether every reference it checked is still alive.
  static uint64_t DestroyedCount();

  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
  };

 private:
  ObjectId id_;
  // A view of the registry's slots, kept current by the registry whenever they move.
  static inline const Slot* slots_ = nullptr;
  static inline size_t slotCount_ = 0;
  friend struct ObjectRegistryAccess;
};

/// A non-owning, checked reference. A Ref to a destroyed object compares equal to none.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : id_(object ? object->Id() : ObjectId{}) {}

  T* Get() const { return static_cast<T*>(Object::Resolve(id_)); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  ObjectId Id() const { return id_; }
  /// Whether this Ref was ever set, dead or alive (the registries hold such entries until purged).
  bool IsSet() const { return static_cast<bool>(id_); }

  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) {
    // Two dead references are both "none" and so equal, whatever they once named.
    T* pa = a.Get();
    T* pb = b.Get();
    return pa == pb;
  }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  ObjectId id_;
};

}  // namespace engine
