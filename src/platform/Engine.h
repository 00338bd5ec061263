#pragma once
// The engine: owns the active scene and every service, and runs the frame loop. One engine runs
// at a time (the tests make one per test). The game's components reach it through
// Engine::Current(); the engine layer below it never does: the scene graph tells the engine of its
// changes through SceneHost, the systems are handed their scene and frame time by Step, and the
// static helpers (Time, Input) read the clock each frame hands them and the input it latches.
// platform/Layering.h lists the layers of this folder.
//
// One frame, in this order (Step):
//   1. game time advances by the frame time (fixed in the headless runner and the tests);
//   2. input for this frame is latched from the input source;
//   3. UI events: presses call their bound operation (the UI layer hooks in here);
//   4. Start for components that have not started yet (active and enabled);
//   5. physics: bodies move, trigger entries are found and OnTriggerEnter is called on both objects;
//   6. Update of every active, enabled, started component, in creation order;
//   7. due delayed calls and timed sequences run; tweens advance and complete;
//   8. navigation agents move, then animation state machines advance and fire clip events;
//      then the late frame hooks run (tracking-authorization answers of the analytics client
//      arrive there, on the frame after their request);
//   9. end of frame: deferred destruction, then the preferences store hands this frame's changes
//      to its writer thread (one durable write, off the frame), then a pending scene switch (the
//      old scene is destroyed and its changes are on disk before the new scene's components are
//      created).
//
// After each presented frame the after-present hooks look at it (the replay recorder and its
// checks); a Step called on its own (headless play, `battle run`) is a presented frame too.
//
// A paused frame (the player's pause) runs only 2, 3 and 9: game time and the frame count stand
// still, and nothing starts, moves, updates, waits out or animates, while the controls still
// answer. A presented frame (PresentFrame, what the front ends show) is one or two whole steps:
// the player's 2x speed never makes a step longer.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/FrameHook.h"
#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/SceneHost.h"
#include "platform/Time.h"

namespace engine {

class Scene;
class GameObject;
class Component;
class Analytics;
class DocumentCache;
class Scheduler;
class Tweens;
class Physics;
class NavigationSystem;
class AnimationSystem;
struct TriggerContact;

/// Settings of an engine; the defaults are the documented ones.
struct EngineDef {
  std::filesystem::path assetsFolder = "assets";  ///< scenes live in <assets>/scenes/<Name>.json
  std::filesystem::path prefsFolder;              ///< empty: DefaultPreferencesFolder()
  std::shared_ptr<StoreFiles> prefsFiles;         ///< empty: the operating system's files
  /// The store writes on its own thread, so the frame never waits for the disk; a test that stands
  /// between the store and the disk step by step asks for Synchronous.
  StoreWrites prefsWrites = StoreWrites::Background;
  double fixedDeltaTime = 0.02;                   ///< seconds per Step() [Engine::kMinFrameTime, kMaxFrameTime]
  uint64_t seed = 1;
  std::string platform = "Linux";  ///< "Android", "iOS", "Linux", "Web"...
  std::map<std::string, std::string> settings;  ///< further named settings of the platform layer
};

class Engine final : public SceneHost {
 public:
  /// The frame times the game clock (whole nanoseconds) keeps exact enough to run on, seconds.
  static constexpr double kMinFrameTime = 1e-6;
  static constexpr double kMaxFrameTime = 1.0;

  /// Throws std::invalid_argument for a fixed frame time outside [kMinFrameTime, kMaxFrameTime].
  explicit Engine(EngineDef def = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static Engine* TryCurrent();

  // ---- scenes
  /// Loads a scene now, replacing the current one. Throws SceneError for a bad file, leaving the
  /// current scene as it was.
  void LoadScene(const std::string& name);
  /// Replaces the current scene with one built elsewhere (tests, tools); it wakes at once.
  void SetScene(std::unique_ptr<Scene> scene);
  /// Begins loading in the background: the switch happens at the end of this frame.
  void LoadSceneAsync(const std::string& name);
  Scene& ActiveScene();
  bool HasScene() const { return scene_ != nullptr; }
  std::string ActiveSceneName() const;
  /// How many scenes were loaded so far (a reload counts): tells one attempt from the next.
  int64_t SceneLoads() const { return sceneLoads_; }

  // ---- frames
  void Step();  ///< one frame of the fixed frame time
  void Step(double dt);
  /// The times of the coming presented frames, one per PresentFrame() without an argument, then
  /// the fixed time again (a replay of a window's real-time frames). Each is > 0 and finite, else
  /// the fixed time.
  void QueueFrameTimes(std::vector<double> seconds);
  /// The previous presented frame: the time it was given (paused or not) and the input its first
  /// step latched.
  double PresentedSeconds() const { return presentedSeconds_; }
  const InputState& PresentedInput() const { return presentedInput_; }
  void RunFrames(int64_t frames);
  /// Runs frames until at least `seconds` of game time have passed (or the game is paused).
  void RunFor(double seconds);

  // ---- the player's pause and speed (beside the game's rules: left alone, nothing changes)
  /// Paused: every Step is a paused frame (see the top of this file). A scene load ends the pause.
  void SetPaused(bool paused) { paused_ = paused; }
  bool Paused() const { return paused_; }
  /// Whole steps per presented frame, 1 or 2 (anything else is taken as the nearer of the two).
  void SetStepsPerFrame(int steps) { stepsPerFrame_ = steps >= 2 ? 2 : 1; }
  int StepsPerFrame() const { return stepsPerFrame_; }
  /// One presented frame: StepsPerFrame() steps of `dt` each, or one paused frame.
  void PresentFrame(double dt);
  void PresentFrame();  ///< of the next queued frame time, else the fixed one

  double Time() const { return time_; }
  float DeltaTime() const { return deltaTime_; }
  int64_t FrameCount() const { return frame_; }
  /// The application's frame-rate target (-1: as fast as the front end goes). Headless runs ignore it.
  int targetFrameRate = -1;
  /// Pixels of the screen (or window); front ends keep it current, settings "screenWidth" and
  /// "screenHeight" set it at start. Cameras and the UI layout read it through Screen.
  Vec2 screenSize{1080, 1920};

  // ---- services
  Preferences& Prefs() { return *prefs_; }
  // (each in a header of its own: platform/Scheduler.h, Tween.h, Physics.h, Navigation.h, Animation.h)
  Scheduler& GetScheduler() { return *scheduler_; }
  Tweens& GetTweens() { return *tweens_; }
  Physics& GetPhysics() override { return *physics_; }
  NavigationSystem& GetNavigation() override { return *navigation_; }
  AnimationSystem& GetAnimation() override { return *animation_; }
  Random& GetRandom() override { return random_; }
  /// The analytics client; one per engine, so events of one run never reach another.
  Analytics& GetAnalytics() { return *analytics_; }
  InputSource& GetInputSource() { return inputSource_; }
  const InputState& CurrentInput() const { return input_; }
  const EngineDef& Def() const { return def_; }
  const std::string& Platform() const { return def_.platform; }
  /// A named setting, or `fallback` when it is not set.
  std::string Setting(const std::string& name, const std::string& fallback = {}) const;
  void AddFrameHook(FrameHook* hook);
  void RemoveFrameHook(FrameHook* hook);

  // ---- lifecycle, called by scene objects through the scene's host
  void ComponentAdded(Component& c) override;
  void ActivationChanged(GameObject& g, bool nowActive) override;
  void EnabledChanged(Component& c) override;
  void RequestDestroy(GameObject& g) override;
  /// Wakes a freshly built tree: Awake then OnEnable on every component of its active objects.
  void AwakeTree(GameObject& root) override;

 private:
  void HandBack();          // the engine made before this one runs again
  void RunStep(double dt);  // one step that is not paused
  void RunFrame();          // its phases 3 to 9
  void AwakeComponent(Component& c);
  void DestroyPending();
  void DestroyNow(GameObject& g);
  void CallOnDestroy(GameObject& g);
  void SwitchScene();
  void ReplaceScene(std::unique_ptr<Scene> next);
  void DispatchTriggers();
  void PausedStep();
  float ScreenSetting(const std::string& name, float fallback) const;
  FrameClock Clock() const { return {time_, deltaTime_, frame_}; }

  EngineDef def_;
  std::unique_ptr<Preferences> prefs_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<DocumentCache> documents_;  // scene and template files parsed by earlier loads
  std::string pendingScene_;
  bool hasPendingScene_ = false;
  // Awoken components, each list in creation order: those that have not started yet, and those
  // that may have an Update to call (a component leaves when it turns out to have none, or dies).
  std::vector<Ref<Component>> toStart_;
  std::vector<Ref<Component>> updaters_;
  // Places in updaters_ where this frame's update loop met a dead entry or one with no Update, in order.
  std::vector<uint32_t> dropUpdaters_;
  std::vector<Ref<GameObject>> destroyQueue_;
  std::vector<FrameHook*> hooks_;
  // The systems are held, not embedded, so that this header needs only their names.
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<Tweens> tweens_;
  std::unique_ptr<Physics> physics_;
  // The trigger delivery's working lists, kept from frame to frame (taken out while in use).
  std::vector<TriggerContact> triggerContacts_;
  std::vector<Ref<Component>> triggerReceivers_;
  std::unique_ptr<NavigationSystem> navigation_;
  std::unique_ptr<AnimationSystem> animation_;
  Random random_;
  InputSource inputSource_;
  InputState input_;
  int64_t frame_ = 0;
  bool paused_ = false;
  int stepsPerFrame_ = 1;
  int64_t sceneLoads_ = 0;
  int64_t timeTicks_ = 0;  // game time in nanoseconds: sums of fixed steps stay exact
  double time_ = 0;
  float deltaTime_ = 0;
  double presentedSeconds_ = 0;
  InputState presentedInput_;
  bool presenting_ = false;
  std::vector<double> queuedFrameTimes_;
  size_t nextQueuedFrame_ = 0;
  Engine* previous_ = nullptr;
  std::unique_ptr<Analytics> analytics_;
};

}  // namespace engine
