/*
 * Turns button presses and the keys read in BeforeStart into stored settings and into the engine's
 * pause state and steps per frame. A settings button ends in a write to the preferences followed
 * by Refresh, which builds the label texts from what is stored, so no second copy of a setting is
 * held here. Awake applies the stored speed, adds the frame hook and subscribes to state changes;
 * OnDestroy takes these back. Whether the game is paused is likewise asked of the engine, not
 * remembered.
 */
#include "feel/GameControls.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "battle/GameManager.h"
#include "flow/GameController.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"

namespace game {
namespace {

// A reference that yields null is skipped, so one absent label does not stop Refresh from filling
// the others.
void SetLabel(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (engine::Text* t = label.Get()) t->text = text;
}

std::string OnOff(int32_t v) { return v ? "ON" : "OFF"; }

}  // namespace

void GameControls::Describe(engine::TypeBuilder<GameControls>& t) {
  t.Field("pauseButton", &GameControls::pauseButton)
      .Field("pausePanel", &GameControls::pausePanel)
      .Field("settingsPanel", &GameControls::settingsPanel)
      .Field("fpsLabel", &GameControls::fpsLabel)
      .Field("speedLabel", &GameControls::speedLabel)
      .Field("soundText", &GameControls::soundText)
      .Field("volumeText", &GameControls::volumeText)
      .Field("musicText", &GameControls::musicText)
      .Field("vibrationText", &GameControls::vibrationText)
      .Field("colourBlindText", &GameControls::colourBlindText)
      .Field("showFpsText", &GameControls::showFpsText)
      .Field("speedText", &GameControls::speedText)
      .Field("hintsText", &GameControls::hintsText)
      .Field("screenShakeText", &GameControls::screenShakeText)
      .Field("reduceMotionText", &GameControls::reduceMotionText)
      .Field("leftHandedText", &GameControls::leftHandedText)
      .Field("textSizeText", &GameControls::textSizeText)
      .Field("languageText", &GameControls::languageText)
      .Field("handMirror", &GameControls::handMirror)
      .Op("Pause", &GameControls::Pause)
      .Op("Resume", &GameControls::Resume)
      .Op("TogglePause", &GameControls::TogglePause)
      .Op("OpenSettings", &GameControls::OpenSettings)
      .Op("CloseSettings", &GameControls::CloseSettings)
      .Op("ToggleSpeed", &GameControls::ToggleSpeed)
      .Op("ToggleSound", &GameControls::ToggleSound)
      .Op("VolumeDown", &GameControls::VolumeDown)
      .Op("VolumeUp", &GameControls::VolumeUp)
      .Op("ToggleMusic", &GameControls::ToggleMusic)
      .Op("ToggleVibration", &GameControls::ToggleVibration)
      .Op("ToggleColourBlind", &GameControls::ToggleColourBlind)
      .Op("ToggleShowFps", &GameControls::ToggleShowFps)
      .Op("ToggleHints", &GameControls::ToggleHints)
      .Op("ToggleScreenShake", &GameControls::ToggleScreenShake)
      .Op("ToggleReduceMotion", &GameControls::ToggleReduceMotion)
      .Op("ToggleLeftHanded", &GameControls::ToggleLeftHanded)
      .Op("CycleTextSize", &GameControls::CycleTextSize)
      .Op("CycleLanguage", &GameControls::CycleLanguage);
}

void GameControls::Awake() {
  engine::Engine& eng = engine::Engine::Current();
  // A stored value out of range is reported once and played as the default; it stays stored as
  // it is until the player changes that setting.
  for (const SettingKey& key : settings::kAll)
    if (const auto bad = InvalidSetting(eng.Prefs(), key))
      engine::Log::Warning(std::string("setting ") + key.key + " holds " + std::to_string(*bad) + ", outside " +
                           std::to_string(key.min) + ".." + std::to_string(key.max) +
                           (key.step > 1 ? " in steps of " + std::to_string(key.step) : std::string()) + "; using " +
                           std::to_string(key.fallback));
  // An empty platform language is passed over without a warning; only a code that LanguageIndex
  // does not find is reported.
  if (const std::string platform = eng.Setting(settings::kPlatformLanguageSetting);
      !platform.empty() && !LanguageIndex(platform))
    engine::Log::Warning(std::string("the platform's language \"") + platform + "\" (setting \"" +
                         settings::kPlatformLanguageSetting + "\") is none of the game's languages (" + LanguageCodes() +
                         "); using en");
  // The name printed comes from Language(), the same call Refresh uses, so the warning and the
  // settings row agree on the language in use.
  if (const auto bad = InvalidLanguage(eng.Prefs()))
    engine::Log::Warning(std::string("setting ") + settings::kLanguageKey + " holds " + std::to_string(*bad) +
                         ", no language (0.." + std::to_string(std::size(settings::kLanguages) - 1) + "); using " +
                         settings::kLanguages[static_cast<size_t>(Language())].code);
  // The engine has to be given the stored speed here, because OnDestroy leaves it at 1 step per
  // frame.
  eng.SetStepsPerFrame(Read(settings::kSpeed));
  eng.AddFrameHook(this);
  hooked_ = true;
  FeelEvents::stateChange.Subscribe(*this, &GameControls::OnStateChange);
  Refresh();
}

void GameControls::OnDestroy() {
  engine::Engine& eng = engine::Engine::Current();
  // hooked_ becomes true only once Awake has added the hook, so a component destroyed before that
  // removes nothing.
  if (hooked_) eng.RemoveFrameHook(this);
  hooked_ = false;
  FeelEvents::stateChange.Unsubscribe(*this, &GameControls::OnStateChange);
  // Whatever comes next starts at its own speed and unpaused (the next battle reads the setting).
  eng.SetStepsPerFrame(1);
  eng.SetPaused(false);
}

// The hook stays registered from Awake to OnDestroy even while the component is disabled, so the
// enabled check has to be made here. P and Escape pressed in the same frame count as one press.
void GameControls::BeforeStart() {
  if (!IsActiveAndEnabled()) return;
  using engine::Input;
  if (!Input::GetKeyDown('p') && !Input::GetKeyDown(engine::KeyCode::Escape)) return;
  // An open settings panel takes the key first, and closing it leaves the pause alone. With the
  // game paused and the settings open, the first press closes the settings and the second resumes.
  engine::GameObject* settings = settingsPanel.Get();
  if (settings && settings->ActiveSelf()) CloseSettings();
  else TogglePause();
}

// States other than Complete and Fail leave the shop as it is. The manager and its panel may each
// be null, and then nothing is closed.
void GameControls::OnStateChange(const StateChangeEvent& e) {
  if (e.state != GameState::Complete && e.state != GameState::Fail) return;
  const GameManager* manager = GameManager::instance.Get();
  if (engine::GameObject* shop = manager ? manager->UpgradePanel.Get() : nullptr) shop->SetActive(false);
}

// The preferences are read at each call, so a value changed elsewhere is picked up by the next
// Refresh.
int32_t GameControls::Read(const SettingKey& key) const { return ReadSetting(engine::Engine::Current().Prefs(), key); }

// The result is used unchecked as an index into settings::kLanguages, so it must always lie within
// that list.
int32_t GameControls::Language() const {
  engine::Engine& eng = engine::Engine::Current();
  return ReadLanguage(eng.Prefs(), eng.Setting(settings::kPlatformLanguageSetting));
}

// Callers may pass a value beyond the range: the clamp stores the nearest limit, which is why the
// volume buttons do no check of their own. Only the preference and the labels change here; a
// setting that also lives elsewhere, such as the speed or the mirrored layout, must be applied by
// the caller afterwards.
void GameControls::Write(const SettingKey& key, int32_t value) {
  engine::Engine::Current().Prefs().SetInt(key.key, std::clamp(value, key.min, key.max));
  Refresh();
}

void GameControls::Refresh() {
  const int32_t speed = Read(settings::kSpeed);
  SetLabel(speedLabel, std::to_string(speed) + "x");
  SetLabel(speedText, "SPEED: " + std::to_string(speed) + "x");
  SetLabel(soundText, "SOUND: " + OnOff(Read(settings::kSound)));
  SetLabel(volumeText, "VOLUME: " + std::to_string(Read(settings::kSoundVolume)));
  SetLabel(musicText, "MUSIC: " + OnOff(Read(settings::kMusic)));
  SetLabel(vibrationText, "VIBRATION: " + OnOff(Read(settings::kVibration)));
  SetLabel(colourBlindText, "COLOUR-BLIND COLOURS: " + OnOff(Read(settings::kColourBlind)));
  SetLabel(showFpsText, "FRAME RATE: " + OnOff(Read(settings::kShowFps)));
  SetLabel(hintsText, "HINTS: " + OnOff(Read(settings::kHints)));
  SetLabel(screenShakeText, "SCREEN SHAKE: " + OnOff(Read(settings::kScreenShake)));
  SetLabel(reduceMotionText, "REDUCE MOTION: " + OnOff(Read(settings::kReduceMotion)));
  SetLabel(leftHandedText, "LEFT-HANDED: " + OnOff(Read(settings::kLeftHanded)));
  SetLabel(textSizeText, "TEXT SIZE: " + std::to_string(Read(settings::kTextSize)) + "%");
  SetLabel(languageText, std::string("LANGUAGE: ") + settings::kLanguages[static_cast<size_t>(Language())].english);
  if (engine::GameObject* fps = fpsLabel.Get()) fps->SetActive(Read(settings::kShowFps) != 0);
}

void GameControls::Pause() {
  engine::GameObject* button = pauseButton.Get();
  // A hidden parent screen also makes this check fail, so the pause keys do nothing there.
  if (!button || !button->ActiveInHierarchy()) return;  // the battle is not on screen
  engine::Engine::Current().SetPaused(true);
  if (engine::GameObject* panel = pausePanel.Get()) panel->SetActive(true);
}

// Both panels close and the pause ends whatever the state was, so resuming with the settings still
// open leaves no panel behind.
void GameControls::Resume() {
  if (engine::GameObject* panel = settingsPanel.Get()) panel->SetActive(false);
  if (engine::GameObject* panel = pausePanel.Get()) panel->SetActive(false);
  engine::Engine::Current().SetPaused(false);
}

// The decision rests on the engine's own pause state, not on which panel is visible.
void GameControls::TogglePause() {
  if (engine::Engine::Current().Paused()) Resume();
  else Pause();
}

void GameControls::OpenSettings() {
  // The labels are rebuilt before the panel appears, so it never opens on texts older than the
  // stored values.
  Refresh();
  if (engine::GameObject* panel = settingsPanel.Get()) panel->SetActive(true);
}

void GameControls::CloseSettings() {
  if (engine::GameObject* panel = settingsPanel.Get()) panel->SetActive(false);
}

// A speed of 2 goes to 1 and any other value goes to 2. The engine is then given the value read
// back from the preferences, since Write alone does not change the running speed.
void GameControls::ToggleSpeed() {
  Write(settings::kSpeed, Read(settings::kSpeed) == 2 ? 1 : 2);
  engine::Engine::Current().SetStepsPerFrame(Read(settings::kSpeed));
}

void GameControls::ToggleSound() { Flip(settings::kSound); }
void GameControls::VolumeDown() { Write(settings::kSoundVolume, Read(settings::kSoundVolume) - kVolumeStep); }
void GameControls::VolumeUp() { Write(settings::kSoundVolume, Read(settings::kSoundVolume) + kVolumeStep); }
void GameControls::ToggleMusic() { Flip(settings::kMusic); }
void GameControls::ToggleVibration() { Flip(settings::kVibration); }
void GameControls::ToggleColourBlind() { Flip(settings::kColourBlind); }
void GameControls::ToggleShowFps() { Flip(settings::kShowFps); }
void GameControls::ToggleScreenShake() { Flip(settings::kScreenShake); }
void GameControls::ToggleReduceMotion() { Flip(settings::kReduceMotion); }
// The wrap must happen before Write, whose clamp would otherwise hold the size at its maximum.
// With sizes 100 to 150 in steps of 25, 125 gives 150, and 150 gives 175, which is past the
// maximum and becomes 100.
void GameControls::CycleTextSize() {
  const SettingKey& key = settings::kTextSize;
  const int32_t next = Read(key) + key.step;
  Write(key, next > key.max ? key.min : next);
}
// The setting is flipped first because HandMirror::Apply reads the stored value; in the other
// order it would see the old hand and do nothing.
void GameControls::ToggleLeftHanded() {
  Flip(settings::kLeftHanded);
  if (HandMirror* mirror = handMirror.Get()) mirror->Apply();
}
// Counting starts from the language in use, not from the raw stored number, so an invalid stored
// value still leads to a valid next one. The value bypasses Write, so Refresh is called here.
void GameControls::CycleLanguage() {
  const auto next = static_cast<int32_t>((static_cast<size_t>(Language()) + 1) % std::size(settings::kLanguages));
  engine::Engine::Current().Prefs().SetInt(settings::kLanguageKey, next);
  Refresh();
}

// Off, every hint goes (the first-run hand is marked as done); on again, the first-run hints
// show again until they are answered: the hand until the next placement, the walls pulse until
// the walls control is pressed.
void GameControls::ToggleHints() {
  // The walls flag is cleared when hints come on and left untouched when they go off, while the
  // placement flag is written both ways. Write comes last and brings the labels up to date.
  const int32_t on = Read(settings::kHints) ? 0 : 1;
  engine::Preferences& prefs = engine::Engine::Current().Prefs();
  prefs.SetInt(settings::kOnboardingPlaced.key, on ? 0 : 1);
  if (on) prefs.SetInt(settings::kWallsPressed.key, 0);
  Write(settings::kHints, on);
}

}  // namespace game
