/*
 * Keeps a scene's live trees and its template trees in two owning lists, and searches, moves and
 * copies them. Detach and Attach hand ownership from one list to another when a parent changes.
 * Cloning takes two passes that share a CloneMap: the first builds objects and components and
 * records which copy stands for which source, the second copies the fields with that map at hand.
 */
#include "platform/Scene.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/Log.h"
#include "platform/SceneFile.h"
#include "platform/TypeInfo.h"

namespace engine {

// A name of 128 bytes passes, one of 129 fails. The cast matters because isalnum is undefined for
// the negative values a plain char may hold.
bool IsValidSceneName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; });
}

Scene::Scene(std::string name) : name_(std::move(name)) {}
Scene::~Scene() {
  // Cleared by hand so that roots go before templates; in the implicit order templates_, declared
  // last, would go first.
  roots_.clear();
  templates_.clear();
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  auto g = std::make_unique<GameObject>(std::move(name), this);
  ++objects_;
  GameObject& ref = *g;
  // A child joins its parent's side, live or template. Detach and Attach read this flag to choose
  // the list of a parentless object.
  if (parent) ref.isTemplate_ = parent->isTemplate_;
  Attach(std::move(g), parent);
  return ref;
}

// The caller receives sole ownership. g must be in the list that its parent or, without one, its
// template flag points to.
std::unique_ptr<GameObject> Scene::Detach(GameObject& g) {
  auto take = [&g](auto& list) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &g; });
    std::unique_ptr<GameObject> owned = std::move(*it);
    list.erase(it);
    return owned;
  };
  std::unique_ptr<GameObject> owned = g.parent_ ? take(g.parent_->children_) : take(g.isTemplate_ ? templates_ : roots_);
  g.parent_ = nullptr;
  g.MarkWorldDirty();
  return owned;
}

void Scene::Attach(std::unique_ptr<GameObject> g, GameObject* parent) {
  // A new parent moves the object in the world. Position caches only care when it, or something
  // under it, is watched: a fresh clone never is, and every watched object's ancestors are marked.
  GameObject::TouchTransform();
  if (g->watch_ != 0) ++GameObject::positionEpoch_;
  g->parent_ = parent;
  g->RefreshActive();
  g->MarkWorldDirty();
  if (parent)
    parent->children_.push_back(std::move(g));
  else if (g->isTemplate_)
    templates_.push_back(std::move(g));
  else
    roots_.push_back(std::move(g));
}

// Follows only the first root whose name matches, without trying a later root of the same name.
// For "Canvas/Panel" the root is "Canvas" and "Panel" goes to its own Find.
GameObject* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const auto& r : roots_)
    if (r->name == first) return slash == std::string_view::npos ? r.get() : r->Find(path.substr(slash + 1));
  return nullptr;
}

namespace {
GameObject* FindIn(const std::vector<std::unique_ptr<GameObject>>& list, const std::function<bool(const GameObject&)>& pred) {
  // Depth first, each object before its children and the children in order; one stack for the
  // whole walk (children_ is private: through the public accessors).
  std::vector<GameObject*> stack;
  for (const auto& g : list) {
    stack.push_back(g.get());
    while (!stack.empty()) {
      GameObject* at = stack.back();
      stack.pop_back();
      if (pred(*at)) return at;
      // Pushed last to first because the stack pops from the back: with children A and B, A and
      // everything under it is tested before B.
      for (size_t k = at->ChildCount(); k-- > 0;) stack.push_back(at->Child(k));
    }
  }
  return nullptr;
}
void Visit(GameObject& g, const std::function<void(GameObject&)>& visit) {
  visit(g);
  for (size_t i = 0; i < g.ChildCount(); ++i)
    if (GameObject* c = g.Child(i)) Visit(*c, visit);
}
}  // namespace

// Unlike FindWithTag, this also matches inactive objects and those waiting to be destroyed.
GameObject* Scene::FindByName(std::string_view name) const {
  return FindIn(roots_, [&](const GameObject& g) { return g.name == name; });
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  return FindIn(roots_, [&](const GameObject& g) { return g.tag == tag && g.ActiveInHierarchy() && !g.IsDestroyPending(); });
}

void Scene::ForEach(const std::function<void(GameObject&)>& visit) const {
  // Index loop: a visitor may add roots; those are visited too, removed ones are not touched.
  for (size_t i = 0; i < roots_.size(); ++i) Visit(*roots_[i], visit);
}

GameObject& Scene::CreateTemplate(std::string name) {
  auto g = std::make_unique<GameObject>(std::move(name), this);
  ++objects_;
  g->isTemplate_ = true;
  g->activeInHierarchy_ = false;
  GameObject& ref = *g;
  templates_.push_back(std::move(g));
  return ref;
}

GameObject* Scene::Template(std::string_view name) const {
  for (const auto& t : templates_)
    if (t->name == name) return t.get();
  return nullptr;
}

// ---- cloning ----------------------------------------------------------------------------------
namespace {
struct ClonePair {
  const Component* source;
  Component* clone;
};

GameObject& CloneTree(Scene& scene, const GameObject& src, GameObject* parent, CloneMap& map,
                      std::vector<ClonePair>& pairs);

// The components and children of `src`, copied onto `dst` (fields come later, once every object
// of the tree exists, so references inside it can be remapped).
void CloneContents(Scene& scene, const GameObject& src, GameObject& dst, CloneMap& map, std::vector<ClonePair>& pairs) {
  map.map[src.Id().index] = &dst;
  for (const auto& c : src.Components()) {
    Component& copy = dst.AddComponent(c->Type());
    if (!c->IsEnabled()) copy.SetEnabled(false);
    map.map[c->Id().index] = &copy;
    pairs.push_back({c.get(), &copy});
  }
  for (size_t i = 0; i < src.ChildCount(); ++i) CloneTree(scene, *src.Child(i), &dst, map, pairs);
}

GameObject& CloneTree(Scene& scene, const GameObject& src, GameObject* parent, CloneMap& map,
                      std::vector<ClonePair>& pairs) {
  // The template flag comes from the parent, not from src, so a template cloned without a parent
  // lands among the live roots.
  GameObject& g = scene.CreateObject(std::string(), parent);
  g.name = src.name;  // the same text, shared
  g.tag = src.tag;
  g.layer = src.layer;
  g.SetLocalPosition(src.LocalPosition());
  g.SetLocalRotation(src.LocalRotation());
  g.SetLocalScale(src.LocalScale());
  if (!src.ActiveSelf()) g.SetActive(false);
  CloneContents(scene, src, g, map, pairs);
  return g;
}

void CopyFields(const std::vector<ClonePair>& pairs, const CloneMap& map) {
  for (const ClonePair& p : pairs)
    for (const FieldInfo& f : p.source->Type().fields) f.copy(*p.clone, *p.source, map);
}

}  // namespace

// A tag of "Untagged" or a layer of 0 counts as not set: with a template tagged "Enemy" on layer
// 8, an untagged target on layer 3 becomes "Enemy" and stays on 3. The object limit is not checked
// here; that is left to the caller.
void CloneInto(const GameObject& original, GameObject& target) {
  CloneMap map;
  std::vector<ClonePair> pairs;
  if (target.tag == "Untagged") target.tag = original.tag;
  if (target.layer == 0) target.layer = original.layer;
  CloneContents(*target.OwnerScene(), original, target, map, pairs);
  CopyFields(pairs, map);
}

GameObject* Scene::TryInstantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent) {
  size_t size = 0;
  std::vector<const GameObject*> stack{&original};
  // Counting stops as soon as the limit is passed, so a huge tree is not walked in full. With
  // 99998 objects and a limit of 100000, a tree of two fits and a tree of three is refused before
  // anything is created.
  while (!stack.empty() && objects_ + size <= objectLimit_) {
    const GameObject* at = stack.back();
    stack.pop_back();
    ++size;
    for (size_t i = 0; i < at->ChildCount(); ++i) stack.push_back(at->Child(i));
  }
  if (objects_ + size > objectLimit_) {
    if (!toldFull_)
      Log::Warning("scene \"" + name_ + "\" holds " + std::to_string(objects_) + " objects, the most it may hold is " +
                   std::to_string(objectLimit_) + ": clones of \"" + original.name + "\" and any other are refused");
    toldFull_ = true;
    return nullptr;
  }
  // The old value is put back afterwards, so a clone made while the scene is still building is not
  // woken here.
  const bool wasBuilding = building;
  building = true;  // wake the clone only once every field is copied
  CloneMap map;
  std::vector<ClonePair> pairs;
  GameObject& root = CloneTree(*this, original, parent, map, pairs);
  root.name = original.name + "(Clone)";
  CopyFields(pairs, map);
  // CloneTree copied the source's local placement; this replaces position and rotation with world
  // values once the parent is attached, and leaves the copied scale.
  root.SetPositionAndRotation(position, rotation);
  building = wasBuilding;
  if (!building)
    if (SceneHost* h = Host()) h->AwakeTree(root);
  return &root;
}

// No parent is passed, so a clone of a nested object becomes a root at the same world position and
// rotation.
GameObject* Scene::TryInstantiate(const GameObject& original) {
  return TryInstantiate(original, original.Position(), original.Rotation());
}

GameObject& Scene::Instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent) {
  GameObject* clone = TryInstantiate(original, position, rotation, parent);
  if (!clone) throw std::length_error("scene \"" + name_ + "\" is full");
  return *clone;
}

GameObject& Scene::Instantiate(const GameObject& original) {
  return Instantiate(original, original.Position(), original.Rotation());
}

}  // namespace engine
