#pragma once
// What a scene tells whoever runs it, and the services its platform components ask of that runner.
// The scene graph (GameObject, Component, Scene) calls these at the moment a change happens; the
// engine implements them. The scene graph thus never needs the engine's header, and a change to
// the engine does not rebuild it.
namespace engine {

class Component;
class GameObject;
class Physics;
class NavigationSystem;
class AnimationSystem;
class Random;

class SceneHost {
 public:
  // ---- lifecycle: a scene object changed; the host wakes, enables, disables or queues
  virtual void ComponentAdded(Component& c) = 0;
  virtual void ActivationChanged(GameObject& g, bool nowActive) = 0;
  virtual void EnabledChanged(Component& c) = 0;
  /// Queues the object for destruction at the end of the frame.
  virtual void RequestDestroy(GameObject& g) = 0;
  /// Wakes a freshly built tree: Awake then OnEnable on every component of its active objects.
  virtual void AwakeTree(GameObject& root) = 0;

  // ---- the systems platform components register with
  virtual Physics& GetPhysics() = 0;
  virtual NavigationSystem& GetNavigation() = 0;
  virtual AnimationSystem& GetAnimation() = 0;
  virtual Random& GetRandom() = 0;

  /// The host of scenes that no host runs yet (a scene built by a tool or a test before it is
  /// handed over): the newest host alive, or nullptr when none is.
  static SceneHost* Running() { return running_; }

 protected:
  SceneHost() = default;
  ~SceneHost() = default;
  SceneHost(const SceneHost&) = delete;
  SceneHost& operator=(const SceneHost&) = delete;
  /// A host makes itself the running one while it lives and puts back the one before it.
  static void SetRunning(SceneHost* host) { running_ = host; }

 private:
  static inline SceneHost* running_ = nullptr;
};

}  // namespace engine
