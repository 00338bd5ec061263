#pragma once
// A scene object: name, tag, layer, active flag, a transform in a parent/child hierarchy, and the
// components attached to it. The object owns its children and its components.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/OwnedList.h"
#include "platform/SharedName.h"

namespace engine {

class Scene;
class SceneHost;

class GameObject final : public Object {
 public:
  GameObject(std::string name, Scene* scene);
  ~GameObject() override;

  // (name, tag and layer are declared at the end: what every frame reads of every object, its
  // place in the hierarchy, its transform and its flags, comes first, in as few cache lines.)

  Scene* OwnerScene() const { return scene_; }
  /// Who runs the object's scene (see Scene::Host); nullptr when no engine is alive.
  SceneHost* Host() const;
  /// Templates are stored object trees that are cloned; they never run.
  bool IsTemplate() const { return isTemplate_; }
  /// Destroy() was called on it or an ancestor this frame; it goes at the end of the frame.
  bool IsDestroyPending() const;

  // Hierarchy.
  GameObject* Parent() const { return parent_; }
  size_t ChildCount() const { return children_.size(); }
  /// Child by index, or nullptr when the index is out of range.
  GameObject* Child(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  /// Moves this object under `parent` (nullptr: to the scene's roots), keeping its world pose when asked.
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  /// Path from the scene root: "Canvas/Panel/Button".
  std::string Path() const;
  /// Descendant by a relative path of names ("Rider/Bow"); nullptr when absent.
  GameObject* Find(std::string_view relativePath) const;
  GameObject* Root();

  // Activation.
  bool ActiveSelf() const { return activeSelf_; }
  /// It and every ancestor are active, and it is not part of a template (kept up to date, not walked).
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Transform. Local values are relative to the parent; world values are composed when first
  // read after a change of this object or an ancestor, and kept until the next change.
  Vec3 LocalPosition() const { return localPosition_; }
  Quat LocalRotation() const { return localRotation_; }
  Vec3 LocalScale() const { return localScale_; }
  Vec3 LocalEulerAngles() const;
  void SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    TouchPosition();
  }
  void SetLocalRotation(Quat q) {
    localRotation_ = q;
    TouchShape();
  }
  void SetLocalEulerAngles(Vec3 degrees);
  void SetLocalScale(Vec3 s) {
    localScale_ = s;
    TouchShape();
  }
  Vec3 Position() const;
  Quat Rotation() const;
  Vec3 EulerAngles() const;
  Vec3 LossyScale() const;
  void SetPosition(Vec3 world);
  void SetRotation(Quat world);
  void SetPositionAndRotation(Vec3 world, Quat rotation);
  Vec3 Forward() const { return engine::Forward(Rotation()); }
  /// Turns the forward axis towards a world point, with world up as up.
  void LookAt(Vec3 worldPoint);
  /// Rotates about the object's own axes by Euler degrees.
  void Rotate(Vec3 degrees);
  /// Moves on whenever any transform or parent changes anywhere, so a cache of world positions
  /// (the closest-target scans) knows whether it may still be read. Never goes back.
  static uint64_t TransformEpoch() { return transformEpoch_; }
  /// Like TransformEpoch, but moves on only when the world position of an object that a cache
  /// declared it reads (WatchPosition) may have changed: its own position, or the position,
  /// rotation or scale of one of its ancestors, or its place in the hierarchy. Never goes back.
  static uint64_t PositionEpoch() { return positionEpoch_; }
  /// Declares that a cache reads this object's world position (sticky: never undone).
  void WatchPosition() const;
  /// Moves on whenever an object is put under another parent. With the registry's counts of
  /// objects made and destroyed, a cache of the hierarchy knows whether it may still hold.
  static uint64_t ParentEpoch() { return parentEpoch_; }
  /// Starts loading what reading and writing the transform reads of this object (a hint; it
  /// reads nothing early).
  void PrefetchTransform() const {
    __builtin_prefetch(&parent_);
    __builtin_prefetch(&worldScale_);
  }

  // Components.
  const OwnedList<Component>& Components() const { return components_; }
  Component& AddComponent(const TypeInfo& type);
  template <class T>
  T& AddComponent();
  template <class T>
  T* GetComponent() const;
  /// The first T on this object or, failing that, on its nearest ancestor that has one.
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  Component* GetComponent(const TypeInfo& type) const;
  /// `dynamic_cast<T*>(c)`, asked once per component type and remembered.
  template <class T>
  static T* As(Component* c);
  template <class T>
  static const T* As(const Component* c) {
    return As<T>(const_cast<Component*>(c));  // reads only
  }

  /// Calls the operation by name on every component that declares it. Returns how many did.
  int SendMessage(std::string_view operation);

 private:
  friend class Scene;
  friend class Engine;
  static void TouchTransform() { ++transformEpoch_; }
  // A change of the local position moves this object and everything under it; a change of the
  // rotation or scale moves only what is under it.
  void TouchPosition() {
    ++transformEpoch_;
    if (watch_ != 0) ++positionEpoch_;
    MarkWorldDirty();
  }
  void TouchShape() {
    ++transformEpoch_;
    if (watch_ & kWatchBelow) ++positionEpoch_;
    MarkWorldDirty();
  }
  // A dirty object has only dirty objects under it (one becomes clean only after its parent), so
  // marking stops where it finds one already marked. An object also knows when all its children
  // are marked already (none was read since it marked them), and then marks only itself: a unit
  // moved and turned several times a frame touches none of the objects under it.
  void MarkWorldDirty() {
    if (worldDirty_) return;
    worldDirty_ = true;
    if (childrenDirty_) return;
    for (const auto& child : children_) child->MarkWorldDirty();
    childrenDirty_ = true;
  }
  static constexpr uint8_t kWatchSelf = 1, kWatchBelow = 2;
  /// Brings the cached world values of this object (and of its dirty ancestors) up to date.
  void EnsureWorld() const;
  void ComposeFromParent() const;
  // Process-wide like the object registry: one counter, bumped on the main thread only.
  static inline uint64_t transformEpoch_ = 0;
  static inline uint64_t positionEpoch_ = 0;
  static inline uint64_t parentEpoch_ = 0;
  /// Recomputes the cached active-in-hierarchy flag here and below, from the parent's.
  void RefreshActive();
  void CollectInChildren(std::vector<Component*>& out, const TypeInfo* type, bool includeInactive) const;
  template <class T>
  void CollectTyped(std::vector<T*>& out, bool includeInactive) const;

  GameObject* parent_ = nullptr;  // the parent owns this object and outlives it
  mutable bool worldDirty_ = true;
  mutable bool childrenDirty_ = true;  // every child's worldDirty_ is set (a child made clean clears it)
  bool activeSelf_ = true;
  friend class Component;  // PrefetchOwner
  bool activeInHierarchy_ = true;  // activeSelf_ of it and every ancestor, and not a template
  bool isTemplate_ = false;
  bool destroyPending_ = false;
  mutable uint8_t watch_ = 0;  // kWatchSelf: a cache reads my position; kWatchBelow: a descendant's
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_ = Identity();
  Vec3 localScale_{1, 1, 1};
  // World values, valid while worldDirty_ is false.
  mutable Vec3 worldPosition_{0, 0, 0};
  mutable Quat worldRotation_ = Identity();
  mutable Vec3 worldScale_{1, 1, 1};
  OwnedList<GameObject> children_;
  OwnedList<Component> components_;
  Scene* scene_;

 public:
  // Names and tags read and change as strings; equal texts are kept once (see SharedName).
  SharedName name;
  SharedName tag = UntaggedTag();
  /// The tag of an object that was given none.
  static const SharedName& UntaggedTag();
  int layer = 0;  ///< Index into the named layers of the physics. [0, 31]
};

inline bool Component::IsActiveAndEnabled() const { return enabled_ && owner_ && owner_->ActiveInHierarchy(); }
inline void Component::PrefetchOwner() const {
  if (owner_) __builtin_prefetch(&owner_->activeInHierarchy_);
}

/// Requests destruction of the object (and everything under it) at the end of this frame.
/// A second request in the same frame is harmless.
void Destroy(GameObject* object);

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_)
    if (T* t = As<T>(c.get())) return t;
  return nullptr;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const GameObject* g = this; g; g = g->parent_)
    if (T* t = g->GetComponent<T>()) return t;
  return nullptr;
}

template <class T>
void GameObject::CollectTyped(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeSelf_) return;
  for (const auto& c : components_)
    if (T* t = As<T>(c.get())) out.push_back(t);
  for (const auto& child : children_) child->CollectTyped(out, includeInactive);
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !ActiveInHierarchy()) return out;
  CollectTyped(out, includeInactive);
  return out;
}

}  // namespace engine

#include "platform/TypeInfo.h"

namespace engine {
template <class T>
T* ComponentOf(GameObject* object) {
  return object ? object->GetComponent<T>() : nullptr;
}
template <class T>
T* GameObject::As(Component* c) {
  // The answer depends only on the component's registered type, so the hierarchy walk of the cast
  // runs once per pair of types; GetComponent is asked of every unit every frame.
  if (c->type_ == 0) return dynamic_cast<T*>(c);
  const size_t index = c->type_ - 1u;
#if defined(__EMSCRIPTEN__)
  static std::vector<int8_t> known;  // the browser build runs on one thread and has no thread storage
#else
  thread_local std::vector<int8_t> known;  // by type index: 0 not asked yet, 1 a T, -1 not a T
#endif
  if (index >= known.size()) known.resize(index + 1, 0);
  int8_t& answer = known[index];
  if (answer < 0) return nullptr;
  if constexpr (std::is_base_of_v<Component, T>) {
    if (answer > 0) return static_cast<T*>(c);
  }
  T* t = dynamic_cast<T*>(c);  // an interface beside Component is cast each time it is there
  answer = t ? 1 : -1;
  return t;
}
template <class T>
T& GameObject::AddComponent() {
  return static_cast<T&>(AddComponent(TypeOf<T>()));
}
}  // namespace engine
