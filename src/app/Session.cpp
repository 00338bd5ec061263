/*
 * Drives one engine for a front end. Raw input waits in a queue; Frame turns real time into a game
 * step, feeds in the share of input that fits, presents the frame, then lets the feedback and the
 * everyFrame hook see the result. Changes made between frames go through the preferences or a
 * message to a game object, and are reported through `stored` or `called` so a recorder can repeat
 * them. The free functions match languages and scenes and read the battle's state from the game's
 * controllers.
 */
#include "app/Session.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "battle/GameManager.h"
#include "deploy/CubeController.h"
#include "deploy/RestoreButtonHealth.h"
#include "feel/Feedback.h"
#include "feel/Settings.h"
#include "feel/SoundFeel.h"
#include "feel/ViewRig.h"
#include "flow/GameController.h"
#include "flow/UIManager.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/RectTransform.h"
#include "platform/UI.h"
#include "platform/Scene.h"

namespace app {

// The header spells the setting's name itself, so front ends need no game header. Comparing as
// string_view compares the text, not the pointers, and a change to one side alone stops the build.
static_assert(std::string_view(kLanguageSetting) == game::settings::kPlatformLanguageSetting);

std::string LanguageForLocale(std::string_view locale) {
  // The match is used directly as an index, so the order of kLanguages must agree with the values
  // MatchLocale returns.
  return game::settings::kLanguages[static_cast<size_t>(game::MatchLocale(locale))].code;
}

std::string DesktopLanguage() {
  // A variable that is set but empty counts as unset. The first one with text decides even when
  // the game lacks its language: LC_ALL=C with LANG=de_DE.UTF-8 gives "en", not German.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(name); v && *v) return LanguageForLocale(v);
  return "en";
}

std::string LanguageProblem(std::string_view code) {
  if (game::LanguageIndex(code)) return {};
  return "\"" + std::string(code) + "\" is none of the game's languages (" + game::LanguageCodes() + ")";
}

std::string LanguageCodes() { return game::LanguageCodes(); }

std::string ResolveScene(const SessionOptions& o) {
  const auto exists = [&](const std::string& name) {
    std::error_code ec;
    // The name is checked before it becomes part of a path, and the error_code overload makes an
    // unreadable folder count as a missing file instead of throwing.
    return engine::IsValidSceneName(name) && std::filesystem::exists(o.engine.assetsFolder / "scenes" / (name + ".json"), ec);
  };
  if (exists(o.scene) || o.fallbackScene.empty() || !exists(o.fallbackScene)) return o.scene;
  return o.fallbackScene;
}

GamePhase PhaseOf(engine::Engine& engine) {
  if (!engine.HasScene()) return GamePhase::None;
  const game::GameController* c = game::GameController::instance.Get();
  if (!c) return GamePhase::None;
  // No default label, so a compiler that checks enum switches can point out a state added later;
  // the return below catches values outside the enum.
  switch (c->State()) {
    case game::GameState::Home: return GamePhase::Home;
    case game::GameState::Gameplay: return GamePhase::Gameplay;
    case game::GameState::Complete: return GamePhase::Complete;
    case game::GameState::Fail: return GamePhase::Fail;
  }
  return GamePhase::None;  // a state no front end knows how to show
}

Session::Session(SessionOptions options)
    : options_(std::move(options)), feedback_(std::make_unique<game::Feedback>()) {
  // A front end with a screen shows the view that follows the fight, unless told otherwise; the
  // setting goes into a recording with the others, so its replay follows the same way.
  options_.engine.settings.try_emplace("view", "follow");
  // The engine gets its settings here, so the view default has to be in place before this line.
  // Sound and view are built on the engine and must be made after it; the order of the members in
  // the header destroys them before it.
  engine_ = std::make_unique<engine::Engine>(options_.engine);
  sound_ = std::make_unique<game::SoundFeel>(*engine_);
  view_ = std::make_unique<game::ViewRig>(*engine_);
}

engine::AudioMixer& Session::Mixer() { return sound_->Mixer(); }
void Session::SetSoundPaused(bool paused) { sound_->SetPaused(paused); }
int64_t Session::SoundsStarted() const { return sound_->StartCount(); }
void Session::SetVibration(std::function<void(int32_t)> vibrate) { sound_->vibrate = std::move(vibrate); }

bool Session::SetSetting(std::string_view name, int32_t value, std::string& problem) {
  static constexpr struct {
    std::string_view name;
    const game::SettingKey& key;
  } kNamed[] = {{"sound", game::settings::kSound},
                {"music", game::settings::kMusic},
                {"volume", game::settings::kSoundVolume},
                {"vibration", game::settings::kVibration}};
  for (const auto& s : kNamed) {
    if (s.name != name) continue;
    if (value < s.key.min || value > s.key.max) {
      // The text is a fragment without a subject: the caller puts the setting's name in front of
      // it.
      problem = "is outside " + std::to_string(s.key.min) + " to " + std::to_string(s.key.max);
      return false;
    }
    // A front end passes its settings at every start: a value already stored is not written again.
    engine::Preferences& prefs = engine_->Prefs();
    // HasKey is needed beside the comparison: for an unset key GetInt returns the default, here
    // `value` itself, which would look as if it were already stored.
    if (!prefs.HasKey(s.key.key) || prefs.GetInt(s.key.key, value) != value) {
      prefs.SetInt(s.key.key, value);
      if (stored) stored(s.key.key, value);
    }
    return true;
  }
  problem = "is no setting (sound, music, volume, vibration)";
  return false;
}

bool Session::OfferReduceMotion(bool platformReduces) {
  engine::Preferences& prefs = engine_->Prefs();
  const game::SettingKey& key = game::settings::kReduceMotion;
  // Only the key's presence counts, so a stored 0 is a choice too and is left alone. A second
  // offer therefore finds the key and returns false.
  if (!platformReduces || prefs.HasKey(key.key)) return false;
  prefs.SetInt(key.key, 1);
  if (stored) stored(key.key, 1);
  return true;
}

bool Session::ToggleSound() {
  engine::Preferences& prefs = engine_->Prefs();
  // Any value but 0 reads as on, and an unset key reads as the setting's default, so the first
  // toggle turns over what the player actually hears.
  const bool on = game::ReadSetting(prefs, game::settings::kSound) == 0;
  prefs.SetInt(game::settings::kSound.key, on ? 1 : 0);
  if (stored) stored(game::settings::kSound.key, on ? 1 : 0);
  return on;
}

// Defined here because the header only forward-declares the game classes, and unique_ptr needs
// their full types to delete them.
Session::~Session() = default;

bool Session::Load(std::string& error) {
  sceneName_ = ResolveScene(options_);
  if (!engine::IsValidSceneName(sceneName_)) {
    error = "not a scene name: " + sceneName_;
    return false;
  }
  // Only SceneError becomes a message for the caller; any other exception passes through.
  // sceneName_ already holds the name that was tried, even when loading fails.
  try {
    engine_->LoadScene(sceneName_);
  } catch (const engine::SceneError& e) {
    error = e.what();
    return false;
  }
  return true;
}

void Session::SetScreen(engine::Vec2 pixels) {
  // At least one pixel each way, so a window reporting 0 x 0 is laid out as 1 x 1.
  engine_->screenSize = {std::max(pixels.x, 1.0f), std::max(pixels.y, 1.0f)};
}

void Session::Frame(double seconds) {
  lag_ += std::clamp(seconds, 1e-4, kMaxFrameSeconds);
  double dt = step_;
  // The last step is repeated while it stays within 4 ms of the time owed. After a step of 0.0167,
  // a frame of 0.0172 s plays 0.0167 again and leaves 0.0005 in lag_; a frame of 0.0333 s is
  // 0.0166 off, so the step becomes 0.0333. The first frame has step_ 0 and always takes this
  // branch.
  if (!(dt > 0) || std::abs(lag_ - dt) > kDriftSeconds) dt = std::clamp(std::round(lag_ * 1e4) / 1e4, 1e-4, kMaxFrameSeconds);
  lag_ = std::clamp(lag_ - dt, -kMaxFrameSeconds, kMaxFrameSeconds);
  step_ = dt;
  // Input goes in before the step so that this frame already reacts to it; the feedback observes
  // afterwards, when the step's results exist.
  ApplyInput();
  engine_->PresentFrame(dt);
  feedback_->Observe(*engine_);
  if (everyFrame) everyFrame(*engine_);
  // The frame-rate display counts presented frames in real time, twice a second.
  fpsSeconds_ += std::max(seconds, 0.0);
  ++fpsFrames_;
  if (fpsSeconds_ < 0.5 || !engine_->HasScene()) return;
  engine::GameObject* label = engine_->ActiveScene().FindByName("FpsLabel");
  engine::Text* text = label && label->ActiveInHierarchy() ? label->GetComponent<engine::Text>() : nullptr;
  // Adding 0.5 before the cast rounds to the nearest whole: 30 frames in 0.51 s are 58.8 and show
  // as 59. The counters restart below even when no label is visible, so a label shown later
  // doesn't average over old frames.
  if (text) text->text = std::to_string(static_cast<int>(fpsFrames_ / fpsSeconds_ + 0.5)) + " FPS";
  fpsSeconds_ = 0;
  fpsFrames_ = 0;
}

bool Session::FrameDue(double elapsed) const {
  const int target = engine_->targetFrameRate;
  // With a target of 30 a frame is due after 0.025 s: a 60 Hz display skips the one at 0.0167 and
  // shows the one at 0.0333. A target of 0 or less means no limit.
  return target <= 0 || elapsed >= 0.75 / target;
}

bool Session::Pause() {
  if (!engine_->HasScene()) return false;
  engine::GameObject* controls = engine_->ActiveScene().Find("Canvas/Controls");
  if (!controls) return false;
  if (controls->SendMessage("Pause") > 0 && called) called("Canvas/Controls", "Pause");
  // Read back from the engine rather than taken from the message, so a Pause that had no effect
  // gives false.
  return engine_->Paused();
}

void Session::ApplyInput() {
  engine::InputSource& in = engine_->GetInputSource();
  bool pointer = false, key = false, pressed = false;
  while (!pending_.empty()) {
    // The event is only looked at here and leaves the queue at the end of the loop, after
    // delivery. Each early return thus keeps it, and everything behind it, in order for the next
    // frame.
    const RawEvent& e = pending_.front();
    if (e.kind == RawEvent::Kind::Key) {
      if (pointer || key || in.ReleasePending()) return;
      in.KeyDown(e.key);
      key = true;
    } else {
      if (key) return;
      if (e.kind == RawEvent::Kind::Down) {
        if (in.ReleasePending()) return;
        in.PointerDown(e.at);
        pressed = true;
      } else if (!in.IsPointerDown()) {
        // a move or release of a finger that is not down says nothing to the game
      } else if (e.kind == RawEvent::Kind::Move) {
        in.PointerMove(e.at);
      } else {
        // A tap inside one frame lifts in the next: at 2x the release would otherwise reach the
        // frame's second step, where no scenario step can put it.
        if (pressed) return;
        in.PointerUp(e.at);
      }
      // Set for ignored moves and releases as well, so a key behind one still waits a frame.
      pointer = true;
    }
    pending_.pop_front();
  }
}

bool PlayToMoment(Session& session, const std::string& moment, double dt) {
  const double start = session.Engine().Time();
  const auto shown = [](const engine::Ref<engine::GameObject>& panel) {
    const engine::GameObject* g = panel.Get();
    return g && g->ActiveInHierarchy();
  };
  // The limit is in game time, not real time. The frame runs before the check, so at least one is
  // always played, and an unknown moment plays to the limit and returns false.
  while (session.Engine().Time() - start < kMomentLimit) {
    session.Frame(dt);
    if (moment == "clash" && session.Feedback().FirstHit()) return true;
    if (moment == "end")
      if (const game::UIManager* ui = game::UIManager::instance.Get(); ui && (shown(ui->competePanel) || shown(ui->levelFailPanel)))
        return true;
  }
  return false;
}

bool Session::TapToPlay() {
  if (!engine_->HasScene()) return false;
  engine::GameObject* ui = engine_->ActiveScene().FindByName("UIManager");
  // A zero count means no component took the message; nothing is reported then, so a recording
  // holds no call without effect.
  if (!ui || ui->SendMessage("TapToPlay") == 0) return false;
  if (called) called(ui->Path(), "TapToPlay");
  return true;
}

void Session::PointerDown(engine::Vec2 p) { pending_.push_back({RawEvent::Kind::Down, p}); }
void Session::PointerMove(engine::Vec2 p) {
  // Only the latest position of a drag matters: a move right after a move replaces it.
  if (!pending_.empty() && pending_.back().kind == RawEvent::Kind::Move)
    pending_.back().at = p;
  else
    pending_.push_back({RawEvent::Kind::Move, p});
}
void Session::PointerUp(engine::Vec2 p) { pending_.push_back({RawEvent::Kind::Up, p}); }
bool Session::FingerDown() const {
  bool down = engine_->GetInputSource().IsPointerDown();
  // Starts from what the engine has seen and replays the queue over it, so the last waiting press
  // or release decides.
  for (const RawEvent& e : pending_) {
    if (e.kind == RawEvent::Kind::Down) down = true;
    if (e.kind == RawEvent::Kind::Up) down = false;
  }
  return down;
}

void Session::Key(int32_t code) { pending_.push_back({RawEvent::Kind::Key, {0, 0}, code}); }

nlohmann::json BattleState(engine::Engine& eng) {
  nlohmann::json j;
  j["scene"] = eng.ActiveSceneName();
  j["time"] = eng.Time();
  j["state"] = nullptr;
  j["bars"] = nlohmann::json::array();
  j["buttons"] = nlohmann::json::object();
  int placed = 0;
  if (eng.HasScene()) {
    eng.ActiveScene().ForEach([&](engine::GameObject& g) {
      if (const auto* gc = g.GetComponent<game::GameController>()) {
        const auto s = static_cast<size_t>(gc->State());
        const auto& names = engine::EnumNames<game::GameState>::names;
        // A state without a name is written as its number in text. "state" stays null when the
        // scene has no controller.
        j["state"] = s < names.size() ? std::string(names[s]) : std::to_string(static_cast<int32_t>(gc->State()));
      }
      if (const auto* button = g.GetComponent<engine::Button>(); button && g.ActiveInHierarchy()) {
        // Where a finger would press it: tests tap the buttons a player sees.
        if (const auto r = engine::ScreenRectOf(g); r && !r->IsEmpty())
          j["buttons"][g.name] = {{"x", r->Center().x}, {"y", r->Center().y},
                                  {"w", r->max.x - r->min.x}, {"h", r->max.y - r->min.y},
                                  {"interactable", button->interactable && button->IsEnabled()}};
      }
      if (const auto* bar = g.GetComponent<game::RestoreButtonHealth>())
        j["bars"].push_back({{"id", bar->UniqueId}, {"object", g.name}, {"value", bar->value},
                             {"total", bar->totalValue}, {"spent", bar->energySpent}, {"level", bar->CurrentLevel}});
    });
  }
  if (const game::CubeController* cc = game::CubeController::instance.Get())
    for (const auto& r : cc->SpawnedGo)
      if (r.IsSet()) ++placed;
  j["placed"] = placed;
  int troops = 0;
  if (const game::GameManager* gm = game::GameManager::instance.Get()) {
    j["cash"] = gm->currentCash;
    for (const auto& r : gm->targetsForEnemy)
      if (r) ++troops;
  } else {
    // Null tells "no battle manager" apart from a balance of 0; "storedCash" below comes from the
    // preferences and reads 0 when unset.
    j["cash"] = nullptr;
  }
  j["troops"] = troops;
  j["storedCash"] = eng.Prefs().GetInt(game::GameManager::kCashKey, 0);
  j["level"] = eng.Prefs().GetInt(game::UIManager::kLevelKey, 0);
  j["screen"] = {eng.screenSize.x, eng.screenSize.y};
  j["paused"] = eng.Paused();
  j["speed"] = eng.StepsPerFrame();
  j["settings"] = nlohmann::json::object();
  for (const game::SettingKey& key : game::settings::kAll) j["settings"][key.key] = game::ReadSetting(eng.Prefs(), key);
  return j;
}

}  // namespace app
