#pragma once
// The player's settings: integers in the preferences store under keys of our own, written at once
// like every other key. The sound layer, the renderer and the controls read them through this one
// table, so a key, its default and its range are written down once.
#include <cstdint>
#include <optional>
#include <string>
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

/// A language the drawn text can be in: its code (the name of its table of strings,
/// assets/lang/<code>.json) and its English name in capitals, as the settings row says it.
struct Language {
  const char* code;
  const char* english;
};

namespace settings {
/// The languages in the order the settings row cycles through them. "Settings.Language" stores a
/// language's place in this list, so a language keeps its place: a new one goes at the end.
inline constexpr Language kLanguages[] = {{"en", "ENGLISH"}, {"es", "SPANISH"},  {"pt-BR", "PORTUGUESE (BRAZIL)"},
                                          {"fr", "FRENCH"},  {"de", "GERMAN"},   {"ru", "RUSSIAN"},
                                          {"ja", "JAPANESE"}, {"zh-Hans", "CHINESE (SIMPLIFIED)"}};
/// Which language the player chose; while nothing valid is stored, the platform's (see DefaultLanguage).
inline constexpr const char* kLanguageKey = "Settings.Language";
/// The engine setting in which a front end passes the platform's language (a code of kLanguages).
inline constexpr const char* kPlatformLanguageSetting = "language";
}  // namespace settings

/// The language with this code (exactly as listed), or none.
std::optional<int32_t> LanguageIndex(std::string_view code);
/// The codes, comma separated ("en, es, ..."), for messages that list them.
std::string LanguageCodes();
/// The language of the list that a platform's locale asks for: a browser's tag ("pt-BR", "zh-CN")
/// or a POSIX locale ("de_DE.UTF-8"); English for anything else ("C", "POSIX", "", "ko-KR").
/// Chinese of any region is the simplified one, the only Chinese there is.
int32_t MatchLocale(std::string_view locale);
/// The language drawn: the stored choice when it is one of the list, else `platform`'s (a code of
/// the list; English when it is none).
int32_t ReadLanguage(const engine::Preferences& prefs, std::string_view platform);
/// The stored value when it is present and names no language, for reporting.
std::optional<int32_t> InvalidLanguage(const engine::Preferences& prefs);

/// The stored value, or the key's default when nothing is stored or the stored value is not one
/// of the key's values (a damaged or hand-edited store; the stored value is left as it is).
int32_t ReadSetting(const engine::Preferences& prefs, const SettingKey& key);
/// The stored value when it is present and not one of the key's values, for reporting.
std::optional<int32_t> InvalidSetting(const engine::Preferences& prefs, const SettingKey& key);

}  // namespace game
