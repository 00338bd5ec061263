#pragma once
// A behaviour attached to a scene object. The engine calls its hooks: Awake when it is created
// (or first activated), Start before its first Update, Update every frame while it is active and
// enabled, OnTriggerEnter when a body enters one of its object's trigger volumes, OnDestroy when
// its object goes away. Fields and operations by name come from its TypeInfo.
#include <cstdint>
#include <vector>

#include "platform/Object.h"

namespace engine {

class GameObject;
class Collider;
struct TypeInfo;

class Component : public Object {
 public:
  ~Component() override;

  GameObject& Owner() const { return *owner_; }
  const TypeInfo& Type() const;

  bool IsEnabled() const { return enabled_; }
  /// Enables or disables the component; OnEnable / OnDisable follow when its object is active.
  void SetEnabled(bool enabled);
  /// Enabled, and its object active in the hierarchy (inline, with GameObject: the physics, the
  /// animation and the navigation ask it of every component they hold, every frame).
  bool IsActiveAndEnabled() const;
  /// Starts loading what IsActiveAndEnabled reads of the owner (a hint; reads nothing early).
  void PrefetchOwner() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base does nothing and says so: the frame loop stops calling a component that does not
  // override it (most components of a unit only draw or collide).
  virtual void Update() { updates_ = false; }
  virtual void OnDisable() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnDestroy() {}

  // Engine bookkeeping, read by the frame loop.
  bool HasAwoken() const { return awoken_; }
  bool HasStarted() const { return started_; }

 private:
  friend class GameObject;
  friend class Engine;
  friend class Scene;
  GameObject* owner_ = nullptr;  // the object owns this component and outlives it
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool updates_ = true;  // false once the base Update ran: there is nothing to call
  bool enableCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
  // 1 + the registered type's index (0: not yet attached). An index beside the flags, not a
  // pointer: it keeps every component 8 bytes smaller (a unit has a score of them).
  uint16_t type_ = 0;
  template <class T>
  friend class Registrations;
  uint32_t listedAt_ = 0;  // 1 + its place in the one system list that holds it (0: none); checked before use
};

/// The components of one kind a system serves, in the order they registered. Adding one already
/// listed does nothing and adding appends; removing leaves a hole, and Compact closes the holes
/// (and drops the dead) keeping the order, so the live entries are always those of a list that
/// was searched and erased on every change, but each change costs the same however long the list
/// is (a crowd of thousands enables and disables hundreds of components a frame). Each component
/// remembers its place; a place is trusted only when the entry there names that component.
template <class T>
class Registrations {
 public:
  /// False when it was listed already.
  bool Add(T& item) {
    if (Find(item)) return false;
    item.listedAt_ = static_cast<uint32_t>(list_.size() + 1);
    list_.emplace_back(&item);
    return true;
  }
  void Remove(T& item) {
    Ref<T>* at = Find(item);
    if (!at) return;
    *at = Ref<T>();
    item.listedAt_ = 0;
    ++holes_;
  }
  /// Drops the holes and the dead, keeping the order. Only what moves is touched: a list with
  /// nothing to drop reads its handles and none of its components.
  void Compact() {
    size_t out = 0;
    for (size_t i = 0; i < list_.size(); ++i) {
      T* item = list_[i].Get();
      if (!item) continue;
      if (out != i) {
        item->listedAt_ = static_cast<uint32_t>(out + 1);
        list_[out] = list_[i];
      }
      ++out;
    }
    list_.resize(out);
    holes_ = 0;
  }
  void Clear() {
    for (const Ref<T>& r : list_)
      if (T* item = r.Get()) item->listedAt_ = 0;
    list_.clear();
    holes_ = 0;
  }
  /// The list with its holes (entries that read as none) until the next Compact.
  const std::vector<Ref<T>>& Entries() const { return list_; }
  size_t size() const { return list_.size(); }
  bool empty() const { return list_.empty(); }
  auto begin() const { return list_.begin(); }
  auto end() const { return list_.end(); }
  const Ref<T>& operator[](size_t i) const { return list_[i]; }
  /// Listed and not removed since (dead ones included until Compact).
  size_t Listed() const { return list_.size() - holes_; }

 private:
  Ref<T>* Find(const T& item) {
    const size_t at = item.listedAt_;
    if (at == 0 || at > list_.size()) return nullptr;
    Ref<T>& r = list_[at - 1];
    return r.Id() == item.Id() ? &r : nullptr;
  }
  std::vector<Ref<T>> list_;
  size_t holes_ = 0;
};

}  // namespace engine
