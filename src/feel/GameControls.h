#pragma once
// The controls players expect beside the battle itself: pause (the in-battle pause button, P or
// Escape), the 1x / 2x speed, and the settings panel that writes the player's settings. They
// stop and speed up game time as a whole (the engine's pause and steps per presented frame) and
// never touch a rule of the battle: left alone, the battle is the same, step for step.
//
// The pause panel offers resume, restart (the scene's own reload) and the settings; a scene load
// ends the pause. The keys answer in paused frames too, so they are read in the UI phase. When the
// level ends, the shop closes, so nothing covers the end screens' controls.
#include <cstdint>

#include "flow/FeelEvents.h"
#include "feel/HandMirror.h"
#include "feel/Settings.h"
#include "platform/Component.h"
#include "platform/FrameHook.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"
#include "platform/UI.h"

namespace game {

class GameControls : public engine::Component, public engine::FrameHook {
 public:
  static constexpr int32_t kVolumeStep = 10;  ///< percent per press of the volume buttons

  engine::Ref<engine::GameObject> pauseButton;    ///< on the in-battle screen: pausing needs it shown
  engine::Ref<engine::GameObject> pausePanel;
  engine::Ref<engine::GameObject> settingsPanel;
  engine::Ref<engine::GameObject> fpsLabel;       ///< shown while the frame-rate display is on
  engine::Ref<engine::Text> speedLabel;           ///< on the speed button: "1x" or "2x"
  // One label per row of the settings panel.
  engine::Ref<engine::Text> soundText;
  engine::Ref<engine::Text> volumeText;
  engine::Ref<engine::Text> musicText;
  engine::Ref<engine::Text> vibrationText;
  engine::Ref<engine::Text> colourBlindText;
  engine::Ref<engine::Text> showFpsText;
  engine::Ref<engine::Text> speedText;
  engine::Ref<engine::Text> hintsText;
  engine::Ref<engine::Text> screenShakeText;
  engine::Ref<engine::Text> reduceMotionText;
  engine::Ref<engine::Text> leftHandedText;
  engine::Ref<engine::Text> textSizeText;
  engine::Ref<engine::Text> languageText;  ///< "LANGUAGE: " and the chosen language's English name
  engine::Ref<HandMirror> handMirror;  ///< lays the row out again when the hand changes

  static void Describe(engine::TypeBuilder<GameControls>& t);
  void Awake() override;
  void OnDestroy() override;
  void BeforeStart() override;
  void OnStateChange(const StateChangeEvent& e);

  void Pause();  ///< only while the in-battle screen shows its pause button
  void Resume();
  void TogglePause();
  void OpenSettings();
  void CloseSettings();
  void ToggleSpeed();
  void ToggleSound();
  void VolumeDown();
  void VolumeUp();
  void ToggleMusic();
  void ToggleVibration();
  void ToggleColourBlind();
  void ToggleShowFps();
  void ToggleHints();  ///< "Settings.Hints"; on again, the first-run hints show again until answered
  void ToggleScreenShake();  ///< "Settings.ScreenShake": the view's shake at the gate and a boss's blows
  void ToggleReduceMotion();  ///< "Settings.ReduceMotion": no shake, flashes or flying numbers, fewer particles
  void ToggleLeftHanded();    ///< "Settings.LeftHanded": the action row and its neighbours mirrored
  void CycleTextSize();       ///< "Settings.TextSize": 100, 125, 150 % and round again; drawn so at once
  /// "Settings.Language": the next language of the list (after the last, the first). The drawn
  /// text changes from the next frame; the texts themselves stay English.
  void CycleLanguage();

 private:
  void Write(const SettingKey& key, int32_t value);
  void Flip(const SettingKey& key) { Write(key, Read(key) ? 0 : 1); }
  int32_t Read(const SettingKey& key) const;
  int32_t Language() const;
  void Refresh();
  bool hooked_ = false;
};

}  // namespace game
