#include "platform/Engine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Analytics.h"
#include "platform/Animation.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/SceneFile.h"
#include "platform/Scheduler.h"
#include "platform/Tween.h"

namespace engine {
namespace {

/// Why a scene that has no file cannot load, with the scenes there are, so that a typo shows its
/// correction. Errors of the folder itself come back as codes: this never throws but SceneError.
[[noreturn]] void RefuseMissingScene(const std::string& name, const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    throw SceneError("no scene \"" + name + "\": there is no folder " + folder.string() + " to hold scenes");
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& file = it->path();
    std::error_code kind;
    if (file.extension() == ".json" && IsValidSceneName(file.stem().string()) && it->is_regular_file(kind))
      names.push_back(file.stem().string());
  }
  std::sort(names.begin(), names.end());
  std::string known;
  for (const std::string& n : names) known += (known.empty() ? "" : ", ") + n;
  throw SceneError("no scene \"" + name + "\" in " + folder.string() +
                   (known.empty() ? std::string(" (it holds no scenes)") : " (the scenes there: " + known + ")"));
}
}

Engine::Engine(EngineDef def)
    : def_(std::move(def)),
      documents_(std::make_unique<DocumentCache>()),
      scheduler_(std::make_unique<Scheduler>()),
      tweens_(std::make_unique<Tweens>()),
      physics_(std::make_unique<Physics>()),
      navigation_(std::make_unique<NavigationSystem>()),
      animation_(std::make_unique<AnimationSystem>()),
      random_(def_.seed) {
  if (!(def_.fixedDeltaTime >= kMinFrameTime && def_.fixedDeltaTime <= kMaxFrameTime))
    throw std::invalid_argument("the frame time must lie between 0.000001 and 1 seconds");
  previous_ = TryCurrent();
  SetRunning(this);
  engine::Time::Hand(Clock());
  Input::Hand(input_);
  try {
    animation_->SetAssetsFolder(def_.assetsFolder);
    prefs_ = std::make_unique<Preferences>(def_.prefsFolder.empty() ? DefaultPreferencesFolder() : def_.prefsFolder,
                                           def_.prefsFiles ? def_.prefsFiles : SystemStoreFiles(), def_.prefsWrites);
    scheduler_->SetNow(0);
    analytics_ = std::make_unique<Analytics>(*this);
    AddFrameHook(analytics_.get());
    screenSize = {ScreenSetting("screenWidth", screenSize.x), ScreenSetting("screenHeight", screenSize.y)};
  } catch (...) {
    // An engine that never finished must not stay the running one: nothing may reach it once its
    // members are gone.
    HandBack();
    throw;
  }
}

float Engine::ScreenSetting(const std::string& name, float fallback) const {
  const std::string text = Setting(name);
  if (text.empty()) return fallback;
  try {
    const float v = std::stof(text);
    // stof stops at the first character that does not belong to a number, so "1080px" counts as
    // 1080; NaN and infinity fail the range.
    if (v >= 1 && v <= 100000) return v;
  } catch (const std::exception&) {
  }
  Log::Warning("setting " + name + " \"" + text + "\" is not a screen size in pixels; keeping " + std::to_string(static_cast<int>(fallback)));
  return fallback;
}

Engine::~Engine() {
  if (scene_) ReplaceScene(nullptr);
  prefs_->Flush();
  RemoveFrameHook(analytics_.get());
  HandBack();
}

void Engine::HandBack() {
  SetRunning(previous_);
  // The engine before this one runs on: its clock and input are what components read again.
  engine::Time::Hand(previous_ ? previous_->Clock() : FrameClock{});
  if (previous_) {
    Input::Hand(previous_->input_);
  } else {
    Input::HandNothing();
  }
}

Engine& Engine::Current() {
  Engine* running = TryCurrent();
  if (!running) throw std::logic_error("no engine is running");
  return *running;
}
// The engine is the only host of scenes, so the running host is the running engine.
Engine* Engine::TryCurrent() { return static_cast<Engine*>(Running()); }

std::string Engine::Setting(const std::string& name, const std::string& fallback) const {
  auto it = def_.settings.find(name);
  return it == def_.settings.end() ? fallback : it->second;
}

// ---- scenes -------------------------------------------------------------------------------------

Scene& Engine::ActiveScene() {
  if (!scene_) throw std::logic_error("no scene is loaded");
  return *scene_;
}

std::string Engine::ActiveSceneName() const { return scene_ ? scene_->Name() : std::string(); }

void Engine::LoadScene(const std::string& name) {
  if (!IsValidSceneName(name))
    throw SceneError("scene name \"" + name + "\" is not valid (letters, digits, '_' and '-' only)");
  const auto file = def_.assetsFolder / "scenes" / (name + ".json");
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) RefuseMissingScene(name, file.parent_path());
  std::unique_ptr<Scene> next = Scene::Load(file, name, def_.assetsFolder, documents_.get());  // throws before anything changes
  ReplaceScene(std::move(next));
}

void Engine::SetScene(std::unique_ptr<Scene> scene) { ReplaceScene(std::move(scene)); }

void Engine::LoadSceneAsync(const std::string& name) {
  // A second request before the switch replaces the first. The name is not checked until
  // SwitchScene, so a bad one shows up as a logged error, not as an exception here.
  pendingScene_ = name;
  hasPendingScene_ = true;
}

void Engine::ReplaceScene(std::unique_ptr<Scene> next) {
  if (scene_) {
    // The old scene goes completely (its components' OnDestroy included) before the new one wakes.
    scene_->building = true;
    for (const auto& root : scene_->Roots()) CallOnDestroy(*root);
    for (FrameHook* h : hooks_) h->SceneUnloaded();
    scene_.reset();
    toStart_.clear();
    updaters_.clear();
    dropUpdaters_.clear();
    destroyQueue_.clear();
    scheduler_->Purge();
    navigation_->Clear();
    animation_->Clear();
    tweens_->Advance(0);  // drops tweens whose targets went with the scene
    prefs_->Flush();     // what the old scene changed is on disk before the next one starts
    prefs_->WaitForWrites();
  }
  scene_ = std::move(next);
  paused_ = false;  // a new attempt starts running, whatever paused the old one
  if (!scene_) return;
  scene_->host_ = this;
  ++sceneLoads_;
  scene_->building = false;
  for (size_t i = 0; i < scene_->Roots().size(); ++i) AwakeTree(*scene_->Roots()[i]);
}

void Engine::SwitchScene() {
  // Cleared before loading, so a failed load is not retried every frame and an Awake in the new
  // scene can ask for another switch. The name is copied because such a request overwrites
  // pendingScene_.
  hasPendingScene_ = false;
  const std::string name = pendingScene_;
  try {
    LoadScene(name);
  } catch (const SceneError& e) {
    Log::Error(std::string("scene \"") + name + "\" was not loaded: " + e.what());
  }
}

// ---- lifecycle ----------------------------------------------------------------------------------

void Engine::AwakeComponent(Component& c) {
  if (c.awoken_) return;
  // Set before the call, so nothing Awake does can wake the component a second time.
  c.awoken_ = true;
  toStart_.emplace_back(&c);
  updaters_.emplace_back(&c);
  Ref<Component> alive(&c);
  // Awake runs for a disabled component as well; OnEnable is what waits for the enabled flag.
  c.Awake();
  // Awake may have destroyed or disabled the component, or toggled it so that EnabledChanged
  // already delivered OnEnable.
  if (alive && c.enabled_ && c.Owner().ActiveInHierarchy() && !c.enableCalled_) {
    c.enableCalled_ = true;
    c.OnEnable();
  }
}

void Engine::AwakeTree(GameObject& root) {
  // An inactive object is left asleep; ActivationChanged comes back here when it is switched on.
  if (!root.ActiveInHierarchy() || root.IsTemplate()) return;
  Ref<GameObject> alive(&root);
  // Copy the component list: Awake may add components.
  std::vector<Ref<Component>> comps;
  for (const auto& c : root.Components()) comps.emplace_back(c.get());
  for (auto& r : comps)
    if (Component* c = r.Get()) {
      if (!c->awoken_) {
        AwakeComponent(*c);
      } else if (c->enabled_ && !c->enableCalled_ && c->Owner().ActiveInHierarchy()) {
        // Woken in an earlier activation, so coming back gets OnEnable without another Awake.
        c->enableCalled_ = true;
        c->OnEnable();
      }
    }
  if (!alive) return;
  for (size_t i = 0; i < root.ChildCount(); ++i)
    if (GameObject* child = root.Child(i)) AwakeTree(*child);
}

void Engine::ComponentAdded(Component& c) {
  if (c.Owner().ActiveInHierarchy()) AwakeComponent(c);
}


void Engine::ActivationChanged(GameObject& g, bool nowActive) {
  // Changes during building are dropped because ReplaceScene wakes the finished tree as a whole.
  if (!scene_ || scene_->building || g.OwnerScene() != scene_.get()) return;
  if (nowActive) {
    AwakeTree(g);
  } else {
    std::vector<GameObject*> stack{&g};
    while (!stack.empty()) {
      GameObject* at = stack.back();
      stack.pop_back();
      for (const auto& c : at->Components())
        if (c->enableCalled_) {
          c->enableCalled_ = false;
          c->OnDisable();
        }
      // A child that is itself switched off was already inactive in the hierarchy, so its subtree
      // is left out.
      for (size_t i = 0; i < at->ChildCount(); ++i)
        if (GameObject* child = at->Child(i); child && child->ActiveSelf()) stack.push_back(child);
    }
  }
}

void Engine::EnabledChanged(Component& c) {
  if (!c.awoken_) {
    if (c.enabled_ && c.Owner().ActiveInHierarchy() && scene_ && !scene_->building && !c.Owner().IsTemplate())
      AwakeComponent(c);
    return;
  }
  if (c.enabled_ && !c.enableCalled_ && c.Owner().ActiveInHierarchy()) {
    c.enableCalled_ = true;
    c.OnEnable();
  } else if (!c.enabled_ && c.enableCalled_) {
    c.enableCalled_ = false;
    c.OnDisable();
  }
}

void Engine::RequestDestroy(GameObject& g) {
  if (g.destroyPending_) return;
  // The object stays usable until DestroyPending; the flag keeps repeated requests from queueing
  // it twice.
  g.destroyPending_ = true;
  destroyQueue_.emplace_back(&g);
}

void Engine::CallOnDestroy(GameObject& g) {
  for (const auto& c : g.Components()) {
    // OnDisable comes before OnDestroy, and a component that never woke gets neither. Parents are
    // told before their children.
    if (c->enableCalled_) {
      c->enableCalled_ = false;
      c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
  }
  for (size_t i = 0; i < g.ChildCount(); ++i)
    if (GameObject* child = g.Child(i)) CallOnDestroy(*child);
}

void Engine::DestroyNow(GameObject& g) {
  // The hooks run while the object is still attached to its scene; Detach then hands over
  // ownership so that the reset frees it.
  CallOnDestroy(g);
  Scene* s = g.OwnerScene();
  std::unique_ptr<GameObject> owned = s->Detach(g);
  owned.reset();  // every Ref to it and to its components reads as none from here on
}

void Engine::DestroyPending() {
  // OnDestroy may ask for more destruction; keep going until the queue is empty.
  while (!destroyQueue_.empty()) {
    std::vector<Ref<GameObject>> batch;
    batch.swap(destroyQueue_);
    for (auto& r : batch)
      if (GameObject* g = r.Get()) DestroyNow(*g);
  }
  // Drop the dead and those with nothing to call, keeping the order. The update loop lists the
  // places where it met a dead entry or one whose Update turned out to be the empty one, so only
  // those are looked at, and no other component is loaded to be asked. (One that died after the
  // loop goes a frame later; the loop passes over a dead or idle entry either way, so the same
  // Updates run in the same order.)
  if (!dropUpdaters_.empty()) {
    size_t kept = dropUpdaters_.front(), next = 0;
    for (size_t i = kept; i < updaters_.size(); ++i) {
      if (next < dropUpdaters_.size() && dropUpdaters_[next] == i) {
        ++next;
        const Component* c = updaters_[i].Get();
        if (!c || !c->updates_) continue;
      }
      updaters_[kept++] = updaters_[i];
    }
    updaters_.resize(kept);
    dropUpdaters_.clear();
  }
  std::erase_if(toStart_, [](const Ref<Component>& r) {
    const Component* c = r.Get();
    return !c || c->started_;
  });
}

// ---- the frame ----------------------------------------------------------------------------------

void Engine::AddFrameHook(FrameHook* hook) { hooks_.push_back(hook); }
void Engine::RemoveFrameHook(FrameHook* hook) { std::erase(hooks_, hook); }

void Engine::DispatchTriggers() {
  if (!scene_) return;  // a frame hook set no scene: nothing is left to move
  const auto contacts = physics_->Step(*scene_, deltaTime_);
  // Copy: OnTriggerEnter may clone or destroy, and the physics step's buffer is only ours for now.
  // The lists are taken out of the engine while in use and put back after, keeping their room.
  std::vector<TriggerContact> list = std::move(triggerContacts_);
  list.assign(contacts.begin(), contacts.end());
  std::vector<Ref<Component>> comps = std::move(triggerReceivers_);
  auto deliver = [&comps](const Ref<Collider>& self, const Ref<Collider>& other) {
    Collider* s = self.Get();
    if (!s || !other) return;
    comps.clear();  // listed first: a handler may add components to the object
    for (const auto& c : s->Owner().Components()) comps.emplace_back(c.get());
    for (const auto& r : comps) {
      Component* c = r.Get();
      Collider* o = other.Get();
      if (!o) return;
      if (c && c->HasAwoken() && c->IsActiveAndEnabled()) c->OnTriggerEnter(*o);
    }
  };
  for (const auto& contact : list) {
    deliver(contact.a, contact.b);
    deliver(contact.b, contact.a);
  }
  list.clear();
  comps.clear();
  triggerContacts_ = std::move(list);
  triggerReceivers_ = std::move(comps);
}

void Engine::Step() { Step(def_.fixedDeltaTime); }

void Engine::PresentFrame() {
  double dt = def_.fixedDeltaTime;
  if (nextQueuedFrame_ < queuedFrameTimes_.size()) {
    // An unusable queued time still uses up its place, so the later times stay matched to their
    // frames.
    const double queued = queuedFrameTimes_[nextQueuedFrame_++];
    if (queued > 0 && std::isfinite(queued)) dt = queued;
  }
  PresentFrame(dt);
}

void Engine::QueueFrameTimes(std::vector<double> seconds) {
  queuedFrameTimes_ = std::move(seconds);
  nextQueuedFrame_ = 0;
}

void Engine::PausedStep() {
  input_ = inputSource_.Latch();
  if (!scene_) return;
  // Walks a copy, so a hook that adds or removes hooks does not disturb the loop.
  for (FrameHook* h : std::vector<FrameHook*>(hooks_)) h->BeforeStart();
  DestroyPending();
  prefs_->Flush();  // a control pressed while paused (a setting) is written in its frame too
  if (hasPendingScene_) SwitchScene();
}

void Engine::PresentFrame(double dt) {
  // The count is fixed up front, but Step checks the pause itself: if the first of two steps
  // pauses the game, the second is a paused one.
  const int steps = paused_ ? 1 : stepsPerFrame_;
  presenting_ = true;
  for (int i = 0; i < steps; ++i) {
    Step(dt);
    if (i == 0) presentedInput_ = input_;
  }
  presenting_ = false;
  presentedSeconds_ = dt;
  for (FrameHook* h : std::vector<FrameHook*>(hooks_)) h->AfterPresent();
}

void Engine::Step(double dt) {
  if (paused_)
    PausedStep();
  else
    RunStep(dt);
  // PresentFrame does this bookkeeping once for its whole group of steps.
  if (presenting_) return;
  // A step on its own is a presented frame of its own.
  presentedInput_ = input_;
  presentedSeconds_ = dt;
  for (FrameHook* h : std::vector<FrameHook*>(hooks_)) h->AfterPresent();
}

void Engine::RunStep(double dt) {
  if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
  // 1. time
  ++frame_;
  timeTicks_ += std::llround(dt * 1e9);
  time_ = static_cast<double>(timeTicks_) / 1e9;
  deltaTime_ = static_cast<float>(dt);
  Log::SetFrame(frame_);
  engine::Time::Hand(Clock());
  scheduler_->SetNow(time_);
  // 2. input
  input_ = inputSource_.Latch();
  if (scene_)
    RunFrame();
  else
    prefs_->Flush();
}

void Engine::RunFrame() {
  // 3. UI events
  for (FrameHook* h : std::vector<FrameHook*>(hooks_)) h->BeforeStart();
  // 4. Start (a clone made from here on starts next frame)
  const size_t startCount = toStart_.size();
  for (size_t i = 0; i < startCount && i < toStart_.size(); ++i) {
    Component* c = toStart_[i].Get();
    if (c && !c->started_ && c->enabled_ && c->Owner().ActiveInHierarchy()) {
      c->started_ = true;
      c->Start();
    }
  }
  // 5. physics and trigger entries
  DispatchTriggers();
  // 6. Update
  // The components lie all over memory: start loading the slots, the components and their
  // objects' flags a few entries ahead, so a crowd's loads overlap (hints only).
  constexpr size_t kSlotAhead = 16, kComponentAhead = 8, kOwnerAhead = 4;
  const size_t updateCount = updaters_.size();
  for (size_t i = 0; i < updateCount && i < updaters_.size(); ++i) {
    if (i + kSlotAhead < updaters_.size()) Object::PrefetchSlot(updaters_[i + kSlotAhead].Id());
    if (i + kComponentAhead < updaters_.size())
      if (const Component* next = updaters_[i + kComponentAhead].Get()) __builtin_prefetch(next);
    if (i + kOwnerAhead < updaters_.size())
      if (const Component* next = updaters_[i + kOwnerAhead].Get()) next->PrefetchOwner();
    const Ref<Component> entry = updaters_[i];
    Component* c = entry.Get();
    if (!c) dropUpdaters_.push_back(static_cast<uint32_t>(i));
    if (c && c->updates_ && c->started_ && c->enabled_ && c->Owner().ActiveInHierarchy()) {
      c->Update();
      // An Update may even have replaced the scene (and emptied the list): look the component up
      // again. Still listed, it is still at this place.
      if (const Component* after = entry.Get(); after && !after->updates_) dropUpdaters_.push_back(static_cast<uint32_t>(i));
    }
  }
  // 7. delayed calls, sequences, tweens
  scheduler_->Advance(time_);
  tweens_->Advance(deltaTime_);
  // 8. navigation, animation, late services
  if (scene_) {  // an Update may have set no scene; the systems were emptied with the old one then
    navigation_->Step(*scene_, deltaTime_);
    animation_->Step(*scene_, deltaTime_);
  }
  for (FrameHook* h : std::vector<FrameHook*>(hooks_)) h->Late(deltaTime_);
  // 9. end of frame
  DestroyPending();
  prefs_->Flush();  // one durable write for every change of this frame
  if (hasPendingScene_) SwitchScene();
}

void Engine::RunFrames(int64_t frames) {
  for (int64_t i = 0; i < frames; ++i) Step();
}

void Engine::RunFor(double seconds) {
  // The small margin absorbs rounding in the sum: RunFor(1) at 0.02 stops after 50 steps instead
  // of risking a 51st.
  const double end = time_ + seconds - 1e-9;
  while (time_ < end && !paused_) Step();  // paused, game time stands still: waiting would never end
}

}  // namespace engine
