/*
 * Keeps one node of the scene tree: its place under a parent, its transform, its active state and
 * its components. Transform setters change local values and mark the subtree dirty at once, while
 * world values are composed only when read, from the topmost dirty ancestor down. The active flag
 * works the other way round: a change is pushed down immediately, so reading it costs nothing.
 * Effective activation changes, new components and destroy requests are passed to the SceneHost,
 * if there is one.
 */
#include "platform/GameObject.h"

#include "platform/Scene.h"
#include "platform/SceneHost.h"

namespace engine {

static_assert(alignof(GameObject) <= Object::kPoolAlignment, "scene objects come from the object pools");

GameObject::GameObject(std::string n, Scene* scene) : scene_(scene), name(std::move(n)) {}

// A function-local static is built on first use, so the default value of `tag` is ready however
// early an object is constructed.
const SharedName& GameObject::UntaggedTag() {
  static const SharedName untagged("Untagged");
  return untagged;
}

// An object without a scene falls back to the running host.
SceneHost* GameObject::Host() const { return scene_ ? scene_->Host() : SceneHost::Running(); }

GameObject::~GameObject() {
  // Children first, then our own components, so nothing outlives what it belongs to.
  children_.clear();
  components_.clear();
  // The children have already taken themselves off the count when they were cleared above.
  if (scene_) --scene_->objects_;
}

// Asks the ancestors on each call, so an object under a destroyed parent answers true even if its
// own flag is unset.
bool GameObject::IsDestroyPending() const {
  for (const GameObject* g = this; g; g = g->parent_)
    if (g->destroyPending_) return true;
  return false;
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  for (GameObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // Counted only after both early returns, so a refused or pointless call does not invalidate
  // hierarchy caches.
  ++parentEpoch_;
  // World pose and active state must be read before Detach, while the old ancestors still
  // determine them.
  const Vec3 pos = Position();
  const Quat rot = Rotation();
  const Vec3 scale = LossyScale();
  const bool wasActive = ActiveInHierarchy();
  std::unique_ptr<GameObject> self = scene_->Detach(*this);
  scene_->Attach(std::move(self), parent);
  if (worldPositionStays) {
    SetPositionAndRotation(pos, rot);
    const Vec3 ps = parent ? parent->LossyScale() : Vec3(1);
    // World scale 6 under a parent scale of 2 becomes local 3. An axis where the parent's scale is
    // zero keeps the world number, avoiding a division by zero.
    localScale_ = Vec3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                       ps.z != 0 ? scale.z / ps.z : scale.z);
    MarkWorldDirty();
  }
  const bool nowActive = ActiveInHierarchy();
  if (wasActive != nowActive)
    if (SceneHost* h = Host()) h->ActivationChanged(*this, nowActive);
}

std::string GameObject::Path() const {
  if (!parent_) return name;
  return parent_->Path() + "/" + name;
}

// An empty path returns this object. Among children of equal name the first wins, and there is no
// backtracking if the rest of the path is absent under it.
GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    const GameObject* next = nullptr;
    for (const auto& c : at->children_)
      if (c->name == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    at = next;
  }
  return const_cast<GameObject*>(at);
}

GameObject* GameObject::Root() {
  GameObject* g = this;
  while (g->parent_) g = g->parent_;
  return g;
}

// Reads the parent's cached flag, so the parent must be refreshed first; the recursion keeps that
// order.
void GameObject::RefreshActive() {
  const bool now = activeSelf_ && !isTemplate_ && (!parent_ || parent_->activeInHierarchy_);
  if (now == activeInHierarchy_) return;  // then nothing below changes either
  activeInHierarchy_ = now;
  for (const auto& child : children_) child->RefreshActive();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  const bool parentActive = !parent_ || parent_->ActiveInHierarchy();
  activeSelf_ = active;
  RefreshActive();
  // Under an inactive parent only the object's own flag changes, not its effective state, so the
  // host is not told.
  if (parentActive && !isTemplate_)
    if (SceneHost* h = Host()) h->ActivationChanged(*this, active);
}

void GameObject::WatchPosition() const {
  watch_ |= kWatchSelf;
  for (const GameObject* g = parent_; g; g = g->parent_) g->watch_ |= kWatchBelow;
}

Vec3 GameObject::LocalEulerAngles() const { return ToEuler(localRotation_); }
void GameObject::SetLocalEulerAngles(Vec3 degrees) {
  localRotation_ = FromEuler(degrees);
  TouchShape();
}

// World values are composed parent by parent from the root down: each object's cached values are
// exactly the intermediate values of composing the whole chain, so the results are the same to
// the bit as a walk from the root on every call.
namespace {
constexpr size_t kChainCap = 32;
}  // namespace

// The parent's world values must already be current. With the parent at x 10, scale 2 and
// unrotated, local x 3 gives world x 16.
void GameObject::ComposeFromParent() const {
  if (!parent_) {
    worldPosition_ = localPosition_;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  } else {
    const GameObject& p = *parent_;
    worldPosition_ = p.worldPosition_ + p.worldRotation_ * (p.worldScale_ * localPosition_);
    worldRotation_ = p.worldRotation_ * localRotation_;
    worldScale_ = p.worldScale_ * localScale_;
    // This child is now clean, so the parent's next marking has to visit its children again.
    p.childrenDirty_ = false;
  }
  worldDirty_ = false;
}

void GameObject::EnsureWorld() const {
  if (!worldDirty_) return;
  const GameObject* chain[kChainCap];
  size_t n = 0;
  const GameObject* g = this;
  // Gathers dirty objects upwards, then composes them in reverse. With 40 dirty levels, the lowest
  // 32 fill the buffer and the recursion handles the 8 above first.
  for (; g && g->worldDirty_ && n < kChainCap; g = g->parent_) chain[n++] = g;
  if (g) g->EnsureWorld();  // a clean ancestor returns at once; a chain deeper than the buffer goes on above
  while (n-- > 0) chain[n]->ComposeFromParent();
}

Vec3 GameObject::Position() const {
  // A root's local values are its world values, so the cache is bypassed.
  if (!parent_) return localPosition_;
  EnsureWorld();
  return worldPosition_;
}

Quat GameObject::Rotation() const {
  if (!parent_) return localRotation_;
  EnsureWorld();
  return worldRotation_;
}

Vec3 GameObject::EulerAngles() const { return ToEuler(Rotation()); }

Vec3 GameObject::LossyScale() const {
  if (!parent_) return localScale_;
  EnsureWorld();
  return worldScale_;
}

void GameObject::SetPosition(Vec3 world) {
  TouchPosition();
  if (!parent_) {
    localPosition_ = world;
    return;
  }
  const Vec3 s = parent_->LossyScale();
  const Vec3 local = glm::inverse(parent_->Rotation()) * (world - parent_->Position());
  // Undoes ComposeFromParent: world x 16 under a parent at x 10 with scale 2 gives local 3.
  localPosition_ = Vec3(s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0);
}

void GameObject::SetRotation(Quat world) {
  TouchShape();
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * world) : glm::normalize(world);
}

void GameObject::SetPositionAndRotation(Vec3 world, Quat rotation) {
  SetPosition(world);
  SetRotation(rotation);
}

void GameObject::LookAt(Vec3 worldPoint) { SetRotation(LookRotation(worldPoint - Position())); }

void GameObject::Rotate(Vec3 degrees) {
  localRotation_ = glm::normalize(localRotation_ * FromEuler(degrees));
  TouchShape();
}

Component& GameObject::AddComponent(const TypeInfo& type) {
  std::unique_ptr<Component> c = type.create();
  c->owner_ = this;
  // Zero is kept for "no registered type": index 4 is stored as 5, and As() subtracts the one
  // again.
  c->type_ = static_cast<uint16_t>(type.index + 1);  // registered types only (TypeRegistry::Add checks the count)
  Component& ref = *c;
  components_.push_back(std::move(c));
  if (!isTemplate_ && (!scene_ || !scene_->building))
    if (SceneHost* h = Host()) h->ComponentAdded(ref);
  return ref;
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
  for (const auto& c : components_)
    if (&c->Type() == &type) return c.get();
  return nullptr;
}

int GameObject::SendMessage(std::string_view operation) {
  // Copy the list: an operation may add components to this object.
  std::vector<Ref<Component>> targets;
  for (const auto& c : components_) targets.emplace_back(c.get());
  int called = 0;
  for (const auto& r : targets) {
    Component* c = r.Get();
    if (!c) continue;
    if (const OpInfo* op = c->Type().FindOp(operation)) {
      op->call(*c);
      ++called;
    }
  }
  return called;
}

void Destroy(GameObject* object) {
  if (!object || object->IsTemplate()) return;
  if (SceneHost* h = object->Host()) h->RequestDestroy(*object);
}

}  // namespace engine
