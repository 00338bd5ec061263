#pragma once
// The reports of a level's life sent to the analytics service: start, fail and completion, each
// naming "World1" and "Level" plus the stored level counter plus one, and two kinds of ad reports.
// A static class: it holds nothing and only shapes what the analytics client receives.
#include <cstdint>
#include <string>

namespace game {

class AnalyticsManager {
 public:
  AnalyticsManager() = delete;

  static constexpr const char* kWorld = "World1";
  static constexpr const char* kAdNetwork = "MAX";

  static void LogLevelStartEvent();
  static void LogLevelFailEvent();
  static void LogLevelCompleteEvent();
  static void LogRewardedAdEvent(const std::string& placement);
  static void LogInterAdEvent(const std::string& placement);

  /// "Level" followed by the stored counter plus one ("Level1" for an empty store).
  static std::string LevelName();
  /// "Level" followed by counter + 1, without overflow at the top of the counter's range.
  static std::string LevelName(int32_t counter);
};

}  // namespace game
