#pragma once
// One running game for a front end with a screen: the engine, its scene, the frame in real
// time, and raw input in screen pixels. The window, the display-less shot and the browser all
// drive the game through this, so none of them reaches into game code, and the game never
// learns which front end runs it.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/Math.h"

namespace engine {
class AudioMixer;
}
namespace game {
class Feedback;
class SoundFeel;
class ViewRig;
}

namespace app {

/// Where the game is, as a front end shows it: no state controller (no scene yet, or a scene
/// without one), the home screen, the battle, or one of the two end screens.
enum class GamePhase { None, Home, Gameplay, Complete, Fail };
/// The phase of the engine's active scene, read from its game state controller.
GamePhase PhaseOf(engine::Engine& engine);

struct SessionOptions {
  std::string scene = "Battle";
  std::string fallbackScene = "Showcase";  ///< played when `scene` has no file
  engine::EngineDef engine;                ///< folders, platform, seed, frame time, settings
};

/// The engine setting in which a front end passes the platform's language: the code of one of the
/// game's languages, drawn while the player has chosen none (English when it is not given).
inline constexpr const char* kLanguageSetting = "language";
/// The game's language a platform's locale asks for, as its code: a browser's tag ("pt-BR",
/// "zh-CN") or a POSIX locale ("de_DE.UTF-8"); "en" for any other ("C", "ko-KR", "").
std::string LanguageForLocale(std::string_view locale);
/// The desktop's language: the first of LC_ALL, LC_MESSAGES and LANG that is set, as above.
std::string DesktopLanguage();
/// "" when `code` is one of the game's languages' codes, else why not, listing them.
std::string LanguageProblem(std::string_view code);
/// The codes of the game's languages, comma separated ("en, es, ...").
std::string LanguageCodes();

/// The scene to play: `scene` when its file exists, else the fallback when that exists, else `scene`
/// (so the load reports the missing file).
std::string ResolveScene(const SessionOptions& options);

class Session {
 public:
  explicit Session(SessionOptions options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// Loads the scene; false with the reason in `error` when the file is missing or bad.
  bool Load(std::string& error);
  engine::Engine& Engine() { return *engine_; }
  /// The battle's sound mix, on the null output until the front end gives it a device.
  engine::AudioMixer& Mixer();
  /// The front end's own pause of the sound (a hidden page): the mix stops and resumes in place.
  void SetSoundPaused(bool paused);
  /// Sounds started since the session began (the page's state hook).
  int64_t SoundsStarted() const;
  /// The phone's buzz for a number of milliseconds, where the front end has one.
  void SetVibration(std::function<void(int32_t milliseconds)> vibrate);
  /// Turns the stored sound setting over (the window's M key); returns whether sound is now on.
  bool ToggleSound();
  /// Stores one of the player's settings by the short name a front end gives it ("sound",
  /// "music", "volume" in percent, "vibration"), unless that value is stored already. False, with
  /// the reason in `problem`, for an unknown name or a value outside the setting's range.
  bool SetSetting(std::string_view name, int32_t value, std::string& problem);
  /// The platform's reduced-motion preference: while the player has stored no choice of their
  /// own, a platform that asks for reduced motion turns "Settings.ReduceMotion" on (stored, so
  /// the settings panel shows it and can turn it off again). Returns whether it was stored.
  bool OfferReduceMotion(bool platformReduces);
  /// What the renderer shows beside the battle (health bars, hits, falls), read after every frame.
  const game::Feedback& Feedback() const { return *feedback_; }
  /// The view that follows the fight (idle where the engine's setting "view" is not "follow").
  const game::ViewRig& View() const { return *view_; }
  const std::string& SceneName() const { return sceneName_; }
  /// The game's phase now (see PhaseOf).
  GamePhase Phase() { return PhaseOf(*engine_); }
  /// A level is being played: the battle is on screen and not paused (the home screen, the end
  /// screens and the pause panel let a phone's screen dim).
  bool BattleRunning() { return !engine_->Paused() && Phase() == GamePhase::Gameplay; }

  /// The front end's screen in pixels; cameras and the UI lay out for it from the next frame.
  void SetScreen(engine::Vec2 pixels);
  /// One presented frame of `seconds` of real time (at most 0.1 s, so a stall never jumps the
  /// battle ahead): one step, two at the player's 2x speed, none of game time while paused.
  /// The frame time is held steady while game time stays within kDriftSeconds of real time, and
  /// otherwise taken on a 0.1 ms grid: a display's jitter does not show, and a recording of the
  /// frame times stays small.
  void Frame(double seconds);
  /// Whether a display frame that comes `elapsed` seconds after the last one shown should be shown,
  /// honouring the game's frame-rate target where the display runs faster: a frame is due once
  /// most of its share of a second has passed (a display at the target's own rate skips none).
  bool FrameDue(double elapsed) const;
  /// Pauses the battle and shows the pause panel, as the pause button does (the page does this
  /// when it is hidden); false when nothing was paused (no battle on screen).
  bool Pause();
  /// Presses the home screen's tap-to-play, as a player would; false when the scene has no UIManager.
  bool TapToPlay();

  // Raw input, screen pixels with the origin at the bottom left. Events wait for the frame that
  // can show them as one scenario step (a press after an unseen release, a key beside a finger
  // event, a second key go to the next frame), so every frame can be replayed as it was played.
  void PointerDown(engine::Vec2 p);
  void PointerMove(engine::Vec2 p);
  void PointerUp(engine::Vec2 p);
  void Key(int32_t code);
  /// Whether the finger is down once every waiting event has reached the game.
  bool FingerDown() const;

  /// Called after every frame (an automatic player hooks in here).
  std::function<void(engine::Engine&)> everyFrame;
  /// Told of every operation the session calls between frames (tap to play, pause), with the
  /// object's path: a replay recorder writes them as `call` steps.
  std::function<void(const std::string& object, const std::string& op)> called;
  /// Told of every preference the session writes between frames (the sound key), for the same.
  std::function<void(const std::string& key, int32_t value)> stored;

  static constexpr double kMaxFrameSeconds = 0.1;
  static constexpr double kDriftSeconds = 0.004;

 private:
  struct RawEvent {
    enum class Kind { Down, Move, Up, Key } kind;
    engine::Vec2 at{0, 0};
    int32_t key = 0;
  };
  void ApplyInput();  // feeds this frame's share of the waiting events to the engine
  std::deque<RawEvent> pending_;
  double lag_ = 0;   // real time not yet played
  double step_ = 0;  // the previous frame's step
  SessionOptions options_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<game::SoundFeel> sound_;  // after the engine: it goes first
  std::unique_ptr<game::ViewRig> view_;     // likewise
  std::string sceneName_;
  std::unique_ptr<game::Feedback> feedback_;  // made before the engine and the sound, gone before them
  double fpsSeconds_ = 0;  // real time and frames since the frame-rate display was last written
  int fpsFrames_ = 0;
};

/// Plays fixed frames of `dt` up to a moment of the battle: "clash" (the first hit on a troop or
/// an enemy) or "end" (the end screen is up). False when it has not come after kMomentLimit s.
inline constexpr double kMomentLimit = 600;
bool PlayToMoment(Session& session, const std::string& moment, double dt);

/// A read-only summary of the battle for tests and the page's state hook: game state, placed
/// troops, each energy bar, cash, the stored level and where each visible button is on screen.
nlohmann::json BattleState(engine::Engine& engine);

}  // namespace app
