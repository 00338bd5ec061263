/*
 * Reads settings and the language choice from the preferences and falls back to a default when the
 * stored value is missing or invalid. The two Invalid functions hold the validity rules, and the
 * two Read functions rely on them. Nothing here writes to the store, so a bad value stays there to
 * be reported.
 */
#include "feel/Settings.h"

#include <cctype>
#include <iterator>
#include <string>

#include "platform/Preferences.h"

namespace game {

std::optional<int32_t> InvalidSetting(const engine::Preferences& prefs, const SettingKey& key) {
  if (!prefs.HasKey(key.key)) return std::nullopt;
  const int32_t v = prefs.GetInt(key.key, key.fallback);
  // A step of 1 or less skips the remainder, which also avoids dividing by zero. For the text
  // size, 125 passes, but 110 leaves (110 - 100) % 25 = 10 and is invalid.
  if (v >= key.min && v <= key.max && (key.step <= 1 || (v - key.min) % key.step == 0)) return std::nullopt;
  return v;
}

int32_t ReadSetting(const engine::Preferences& prefs, const SettingKey& key) {
  if (InvalidSetting(prefs, key)) return key.fallback;
  return prefs.GetInt(key.key, key.fallback);
}

std::optional<int32_t> LanguageIndex(std::string_view code) {
  for (size_t i = 0; i < std::size(settings::kLanguages); ++i)
    if (code == settings::kLanguages[i].code) return static_cast<int32_t>(i);
  return std::nullopt;
}

std::string LanguageCodes() {
  std::string out;
  for (const Language& l : settings::kLanguages) out += (out.empty() ? "" : ", ") + std::string(l.code);
  return out;
}

int32_t MatchLocale(std::string_view locale) {
  // The language part: up to the first '-', '_', '.' or '@', in lower case.
  std::string lang;
  for (size_t i = 0; i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])); ++i)
    lang.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(locale[i]))));
  // The dereference relies on "zh-Hans" being in kLanguages, as the next line does on "pt-BR";
  // change the codes together.
  if (lang == "zh") return *LanguageIndex("zh-Hans");
  if (lang == "pt") return *LanguageIndex("pt-BR");  // the one Portuguese there is
  if (const auto found = LanguageIndex(lang); found && lang.size() == 2) return *found;
  return 0;
}

std::optional<int32_t> InvalidLanguage(const engine::Preferences& prefs) {
  if (!prefs.HasKey(settings::kLanguageKey)) return std::nullopt;
  const int32_t v = prefs.GetInt(settings::kLanguageKey, 0);
  if (v >= 0 && static_cast<size_t>(v) < std::size(settings::kLanguages)) return std::nullopt;
  return v;
}

int32_t ReadLanguage(const engine::Preferences& prefs, std::string_view platform) {
  // The key's presence is tested first because a stored 0 is a real choice, English, and must win
  // over the platform's language.
  if (prefs.HasKey(settings::kLanguageKey) && !InvalidLanguage(prefs)) return prefs.GetInt(settings::kLanguageKey, 0);
  return LanguageIndex(platform).value_or(0);
}

}  // namespace game
