#include "feel/Settings.h"

#include "platform/Preferences.h"

namespace game {

std::optional<int32_t> InvalidSetting(const engine::Preferences& prefs, const SettingKey& key) {
  if (!prefs.HasKey(key.key)) return std::nullopt;
  const int32_t v = prefs.GetInt(key.key, key.fallback);
  if (v >= key.min && v <= key.max && (key.step <= 1 || (v - key.min) % key.step == 0)) return std::nullopt;
  return v;
}

int32_t ReadSetting(const engine::Preferences& prefs, const SettingKey& key) {
  if (InvalidSetting(prefs, key)) return key.fallback;
  return prefs.GetInt(key.key, key.fallback);
}

}  // namespace game
