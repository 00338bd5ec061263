#pragma once
// What the app's tests share: the shipped assets folder, and the options of a session that plays
// the shipped scenes with its store in a folder of the test's own.
#include <filesystem>

#include "app/Session.h"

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

}  // namespace testing_support
