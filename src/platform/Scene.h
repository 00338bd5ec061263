#pragma once
// A scene: the root objects of the hierarchy and the templates that are cloned at run time, read
// from a JSON file under assets/scenes (the reader is in SceneFile.cpp). Loading is all or
// nothing: a bad file is refused with a message naming the file, the place in it and what is
// wrong, and nothing of it starts.
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/SceneHost.h"
#include "platform/TypeInfo.h"

namespace engine {

struct SceneError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class DocumentCache;

class Scene {
 public:
  explicit Scene(std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }

  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }
  /// An object by path from the roots ("Canvas/Panel/Button"); nullptr when there is none.
  GameObject* Find(std::string_view path) const;
  /// The first object in hierarchy order with this name, at any depth.
  GameObject* FindByName(std::string_view name) const;
  /// The first active object in hierarchy order carrying the tag; nullptr when none does.
  GameObject* FindWithTag(std::string_view tag) const;
  /// Every object, depth first in hierarchy order.
  void ForEach(const std::function<void(GameObject&)>& visit) const;

  GameObject& CreateTemplate(std::string name);
  GameObject* Template(std::string_view name) const;
  const std::vector<std::unique_ptr<GameObject>>& Templates() const { return templates_; }

  /// The most objects (templates and everything under them included) one scene holds unless a
  /// tool raises it (SetObjectLimit). A clone that would pass it is refused, so content that
  /// clones itself cannot exhaust memory.
  static constexpr size_t kMaxObjects = 100000;
  /// The most clones one call of a spawning component makes.
  static constexpr int32_t kMaxClonesPerCall = 10000;
  /// How deep objects may nest in a scene or template file.
  static constexpr int kMaxDepth = 256;
  /// Live objects of the scene, templates included.
  size_t ObjectCount() const { return objects_; }
  /// The most objects this scene holds: kMaxObjects, unless a tool that builds far larger
  /// battles on purpose (the benchmarks) raises it. [Limit: >= 1]
  size_t ObjectLimit() const { return objectLimit_; }
  void SetObjectLimit(size_t limit) { objectLimit_ = limit > 0 ? limit : 1; }

  /// Clones an object tree (a template or a scene object) at a world position and rotation:
  /// every component's fields are copied and references inside the tree point into the clone.
  /// nullptr when the clone would take the scene past its object limit (said once per scene in a
  /// warning line); the game goes on without it.
  GameObject* TryInstantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent = nullptr);
  GameObject* TryInstantiate(const GameObject& original);
  /// As TryInstantiate, for tools and tests that need the clone: throws std::length_error when refused.
  GameObject& Instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent = nullptr);
  GameObject& Instantiate(const GameObject& original);

  /// Reads a scene file (see SceneFile.h); templates named in it are read from `assetsFolder`. Throws SceneError.
  /// With a cache, files parsed before and unchanged since are taken from it, and the files of a
  /// scene that loaded are kept in it.
  static std::unique_ptr<Scene> Load(const std::filesystem::path& file, std::string name,
                                     const std::filesystem::path& assetsFolder, DocumentCache* cache = nullptr);
  /// Reads a scene from JSON text (`origin` names it in messages).
  static std::unique_ptr<Scene> Parse(std::string_view text, std::string name, const std::string& origin,
                                      const std::filesystem::path& assetsFolder);

  /// While true, added components are not woken (the loader wakes the whole scene at once).
  bool building = false;

  /// Who runs this scene and hears of its changes: the engine that holds it, or, before one
  /// takes it, the running host (SceneHost::Running); nullptr when no engine is alive.
  SceneHost* Host() const { return host_ ? host_ : SceneHost::Running(); }

 private:
  friend class GameObject;
  friend class Engine;
  std::unique_ptr<GameObject> Detach(GameObject& g);
  void Attach(std::unique_ptr<GameObject> g, GameObject* parent);

  std::string name_;
  size_t objects_ = 0;
  size_t objectLimit_ = kMaxObjects;
  bool toldFull_ = false;
  SceneHost* host_ = nullptr;  // set by the engine that holds the scene, which outlives it there
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<std::unique_ptr<GameObject>> templates_;
};

/// Whether a scene name is safe to turn into a file name (letters, digits, '_' and '-').
bool IsValidSceneName(std::string_view name);

}  // namespace engine
