#pragma once
// What the app's tests share: the shipped assets folder, and the options of a session that plays
// the shipped scenes with its store in a folder of the test's own.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "GameModule.h"
#include "app/Session.h"
#include "platform/Math.h"
#include "platform/Preferences.h"

namespace testing_support {

inline std::filesystem::path ShippedAssets() {
  return std::filesystem::path(BATTLE_TEST_ASSETS) / ".." / ".." / "assets";
}

inline app::SessionOptions ShippedSessionOptions(const std::filesystem::path& prefs) {
  app::SessionOptions o;
  o.engine.assetsFolder = ShippedAssets();
  o.engine.prefsFolder = prefs;
  return o;
}

/// The shipped battle on a screen of `screen`, at `level` (1 for the first), its first two frames
/// played: the home screen, every component started.
inline std::unique_ptr<app::Session> ShippedBattle(const std::filesystem::path& prefs, int32_t level, engine::Vec2 screen) {
  game::RegisterGameTypes();
  auto s = std::make_unique<app::Session>(ShippedSessionOptions(prefs));
  s->Engine().Prefs().SetInt("LevelNumber", level - 1);
  s->SetScreen(screen);
  std::string error;
  if (!s->Load(error)) throw std::runtime_error(error);
  for (int i = 0; i < 2; ++i) s->Frame(0.02);
  return s;
}

}  // namespace testing_support
