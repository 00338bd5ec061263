/*
 * Works out each frame how brightly the walls control glows. Start decides once whether the chosen
 * level is listed, and Update then combines that with the panel, the control and two preferences
 * to write `strength`. A press reaches Update only through the stored preference, so it ends the
 * glow for later scenes too.
 */
#include "feel/WallsPulse.h"

#include <algorithm>
#include <cmath>

#include "feel/Settings.h"
#include "flow/LevelManager.h"
#include "platform/Engine.h"
#include "platform/Trig.h"

namespace game {

engine::Ref<WallsPulse> WallsPulse::instance;

void WallsPulse::Describe(engine::TypeBuilder<WallsPulse>& t) {
  t.Field("button", &WallsPulse::button)
      .Field("gameplayPanel", &WallsPulse::gameplayPanel)
      .Field("levels", &WallsPulse::levels)
      .Field("period", &WallsPulse::period)
      .Field("strength", &WallsPulse::strength);
}

void WallsPulse::Awake() {
  instance = this;
  FeelEvents::buttonPress.Subscribe(*this, &WallsPulse::OnButtonPress);
  listening_ = true;
}

void WallsPulse::OnDestroy() {
  if (listening_) FeelEvents::buttonPress.Unsubscribe(*this, &WallsPulse::OnButtonPress);
  listening_ = false;
}

// The level rotation chose on creation; the level stays for the whole scene.
void WallsPulse::Start() {
  const LevelManager* manager = LevelManager::Instance.Get();
  const engine::GameObject* level = manager ? manager->currentLevel.levelData.Get() : nullptr;
  // The null check on `level` matters: without it an empty entry in `levels` would match a missing
  // level.
  useful_ = level && std::any_of(levels.begin(), levels.end(), [&](const auto& l) { return l.Get() == level; });
}

// Presses of every button arrive here, so others are filtered out. The press counts in any level,
// listed or not, and is written only while the setting still reads false.
void WallsPulse::OnButtonPress(const engine::ButtonPressEvent& e) {
  const engine::GameObject* walls = button.Get();
  if (!walls || e.button.Get() != walls) return;
  engine::Preferences& prefs = engine::Engine::Current().Prefs();
  if (!ReadSetting(prefs, settings::kWallsPressed)) prefs.SetInt(settings::kWallsPressed.key, 1);
}

// With a period of 1.2, 0 seconds gives 0.25, 0.6 gives 1 and 1.2 starts again at 0.25. A period
// not above zero gives a steady 1, which also avoids dividing by zero.
float WallsPulse::PulseAt(double seconds, float period) {
  if (!(period > 0)) return 1;
  const double phase = std::fmod(std::max(seconds, 0.0), static_cast<double>(period)) / period;
  const double wave = 0.5 - 0.5 * engine::CosD(phase * 2 * 3.14159265358979);
  return static_cast<float>(0.25 + 0.75 * wave);
}

void WallsPulse::Update() {
  float glow = 0;
  if (useful_) {
    const engine::GameObject* panel = gameplayPanel.Get();
    const engine::GameObject* walls = button.Get();
    engine::Engine& eng = engine::Engine::Current();
    if (panel && panel->ActiveInHierarchy() && walls && walls->ActiveInHierarchy() &&
        !ReadSetting(eng.Prefs(), settings::kWallsPressed) && ReadSetting(eng.Prefs(), settings::kHints))
      glow = PulseAt(eng.Time(), period);
  }
  // Written even when nothing glows, so the last pulse does not linger once a condition fails.
  strength = glow;
}

}  // namespace game
