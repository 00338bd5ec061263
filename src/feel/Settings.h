#pragma once
// The player's settings: integers in the preferences store under keys of our own, written at once
// like every other key. The sound layer, the renderer and the controls read them through this one
// table, so a key, its default and its range are written down once.
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {
class Preferences;
}

namespace game {

struct SettingKey {
  const char* key;
  int32_t fallback;  ///< the value while nothing valid is stored
  int32_t min;
  int32_t max;
  int32_t step = 1;  ///< the valid values are min, min + step, ... up to max
};

namespace settings {
inline constexpr SettingKey kSound{"Settings.Sound", 1, 0, 1};
inline constexpr SettingKey kSoundVolume{"Settings.SoundVolume", 80, 0, 100};  ///< percent
inline constexpr SettingKey kMusic{"Settings.Music", 1, 0, 1};
inline constexpr SettingKey kVibration{"Settings.Vibration", 1, 0, 1};
inline constexpr SettingKey kColourBlind{"Settings.ColourBlind", 0, 0, 1};  ///< the colour-blind-safe palette
inline constexpr SettingKey kShowFps{"Settings.ShowFps", 0, 0, 1};          ///< the frame-rate display
inline constexpr SettingKey kSpeed{"Settings.Speed", 1, 1, 2};              ///< steps per presented frame
inline constexpr SettingKey kOnboardingPlaced{"Onboarding.Placed", 0, 0, 1};  ///< the first placement ever was made
/// The hints: the pointing hand, the cards of new enemies on the home screen, the walls pulse.
inline constexpr SettingKey kHints{"Settings.Hints", 1, 0, 1};
inline constexpr SettingKey kWallsPressed{"Onboarding.WallsPressed", 0, 0, 1};  ///< the walls control was pressed once
/// The short shake of the view at the gate's shatter and a boss's blows (off for the motion-sick).
inline constexpr SettingKey kScreenShake{"Settings.ScreenShake", 1, 0, 1};
/// Reduced motion: no shake, no hit flashes, no flying numbers and a quarter of the particles.
/// Only the drawing changes; the battle is the same battle.
inline constexpr SettingKey kReduceMotion{"Settings.ReduceMotion", 0, 0, 1};
/// The action row and the controls beside it mirrored left-right, for the left thumb.
inline constexpr SettingKey kLeftHanded{"Settings.LeftHanded", 0, 0, 1};
/// The size every text is drawn at, in percent of its authored size: 100, 125 or 150.
inline constexpr SettingKey kTextSize{"Settings.TextSize", 100, 100, 150, 25};
inline constexpr SettingKey kAll[] = {kSound,        kSoundVolume,  kMusic,        kVibration,
                                      kColourBlind,  kShowFps,      kSpeed,        kOnboardingPlaced,
                                      kHints,        kWallsPressed, kScreenShake,  kReduceMotion,
                                      kLeftHanded,   kTextSize};
}  // namespace settings

/// The stored value, or the key's default when nothing is stored or the stored value is not one
/// of the key's values (a damaged or hand-edited store; the stored value is left as it is).
int32_t ReadSetting(const engine::Preferences& prefs, const SettingKey& key);
/// The stored value when it is present and not one of the key's values, for reporting.
std::optional<int32_t> InvalidSetting(const engine::Preferences& prefs, const SettingKey& key);

}  // namespace game
