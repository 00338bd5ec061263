/*
 * Shapes level and ad reports for the analytics client. Level reports read the stored counter at
 * the moment of the call, while ad reports pass their placement through unchanged.
 */
#include "flow/AnalyticsManager.h"

#include "flow/LevelManager.h"
#include "platform/Analytics.h"

namespace game {

// Widening comes before the addition, so a counter of 2147483647 gives "Level2147483648".
std::string AnalyticsManager::LevelName(int32_t counter) {
  return "Level" + std::to_string(static_cast<int64_t>(counter) + 1);
}

std::string AnalyticsManager::LevelName() {
  // The level rotation owns the key; a scene without one still reports, under the usual key.
  const LevelManager* levels = LevelManager::Instance.Get();
  const std::string key = levels ? levels->levelsId : std::string(LevelManager::kDefaultLevelsId);
  // This is the running counter, not the index of the level played: with three levels, counter 4
  // plays index 1 but reports "Level5".
  return LevelName(LevelManager::StoredCounter(key));
}

void AnalyticsManager::LogLevelStartEvent() {
  engine::Analytics::Current().AddProgressionEvent(engine::ProgressionStatus::Start, kWorld, LevelName());
}

void AnalyticsManager::LogLevelFailEvent() {
  engine::Analytics::Current().AddProgressionEvent(engine::ProgressionStatus::Fail, kWorld, LevelName());
}

// Must run before LevelManager::OnLevelComplete raises the counter, or the win is reported under
// the next level's name.
void AnalyticsManager::LogLevelCompleteEvent() {
  engine::Analytics::Current().AddProgressionEvent(engine::ProgressionStatus::Complete, kWorld, LevelName());
}

void AnalyticsManager::LogRewardedAdEvent(const std::string& placement) {
  engine::Analytics::Current().AddAdEvent(engine::AdAction::RewardReceived, engine::AdType::RewardedVideo, kAdNetwork, placement);
}

void AnalyticsManager::LogInterAdEvent(const std::string& placement) {
  engine::Analytics::Current().AddAdEvent(engine::AdAction::Show, engine::AdType::Interstitial, kAdNetwork, placement);
}

}  // namespace game
