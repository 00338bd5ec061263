#pragma once
// Problems of the preferences store, told to the player once each as they happen: the command
// line prints them on stderr, the window and the phone page show the latest as a notice. A run
// whose last save failed (its latest changes are not on disk) ends with a failing status.
#include <cstddef>
#include <string>
#include <vector>

namespace engine {
class Preferences;
}

namespace app {

class StoreNotice {
 public:
  /// The problems the store reported since the last call.
  std::vector<std::string> Fresh(const engine::Preferences& prefs);
  /// One short line a screen shows (empty while all is well): what happened to the progress.
  const std::string& Shown() const { return shown_; }
  /// The latest problem as the store told it (file, reason), for a screen with room for it.
  const std::string& Detail() const { return detail_; }
  /// The closing line when the run's latest changes are not on disk, with the reason ("" when all
  /// is saved); call after the last flush and its wait.
  static std::string UnsavedLine(const engine::Preferences& prefs);

 private:
  size_t told_ = 0;
  std::string shown_;
  std::string detail_;
};

}  // namespace app
