/*
 * Turns state events into panel switches and level reports. Awake subscribes one handler to each
 * of the four events; Home and Gameplay switch panels at once, while the two end states report
 * first and switch after a scheduled wait. The way back runs through TapToPlay, which requests
 * Gameplay and so reaches this component's own Gameplay handler through the controller.
 */
#include "flow/UIManager.h"

#include "flow/AnalyticsManager.h"
#include "flow/GameController.h"
#include "platform/Engine.h"
#include "platform/Scheduler.h"

namespace game {

engine::Ref<UIManager> UIManager::instance;
engine::Slot<> UIManager::tappedToPlay;

void UIManager::Describe(engine::TypeBuilder<UIManager>& t) {
  t.Field("homePanel", &UIManager::homePanel)
      .Field("gamplayPanel", &UIManager::gamplayPanel)
      .Field("competePanel", &UIManager::competePanel)
      .Field("levelFailPanel", &UIManager::levelFailPanel)
      .Field("levelNoText", &UIManager::levelNoText)
      .Op("Home", &UIManager::Home)
      .Op("Gameplay", &UIManager::Gameplay)
      .Op("OnLevelComplete", &UIManager::OnLevelComplete)
      .Op("LevelFail", &UIManager::LevelFail)
      .Op("TapToPlay", &UIManager::TapToPlay);
}

void UIManager::Awake() {
  instance = this;
  // Subscribed in Awake because the controller requests Home in its Start; a later subscription
  // could miss it and leave the panels as the scene set them.
  GameController::onLevelComplete().Subscribe(*this, &UIManager::OnLevelComplete);
  GameController::onGameplay().Subscribe(*this, &UIManager::Gameplay);
  GameController::onLevelFail().Subscribe(*this, &UIManager::LevelFail);
  GameController::onHome().Subscribe(*this, &UIManager::Home);
}

// Once per scene load, before the player taps to play.
void UIManager::Start() { AnalyticsManager::LogLevelStartEvent(); }

// Sets all four panels on every call, so whichever was showing before is switched off without
// being tracked. The argument order is gameplay, home, complete, fail.
void UIManager::ActivePanel(bool gameplay, bool home, bool complete, bool fail) {
  // A panel missing from the scene is skipped: a set-up slip must not take the game down.
  if (engine::GameObject* p = gamplayPanel.Get()) p->SetActive(gameplay);
  if (engine::GameObject* p = homePanel.Get()) p->SetActive(home);
  if (engine::GameObject* p = competePanel.Get()) p->SetActive(complete);
  if (engine::GameObject* p = levelFailPanel.Get()) p->SetActive(fail);
}

void UIManager::Home() { ActivePanel(false, true, false, false); }

void UIManager::Gameplay() {
  // The stored counter plus one, not the level index: the label keeps counting past the last level.
  const int64_t shown = static_cast<int64_t>(engine::Engine::Current().Prefs().GetInt(kLevelKey, 0)) + 1;
  if (engine::Text* label = levelNoText.Get()) label->text = "Level " + std::to_string(shown);
  ActivePanel(true, false, false, false);
}

void UIManager::OnLevelComplete() {
  AnalyticsManager::LogLevelCompleteEvent();
  DelayInComplete();
}

void UIManager::LevelFail() {
  AnalyticsManager::LogLevelFailEvent();
  DelayInFail();
}

// No panel changes until the wait ends, so the battle panel stays up for that second.
void UIManager::DelayInComplete() {
  engine::Engine::Current().GetScheduler().Start(
      *this, engine::Sequence().Wait(kCompleteDelay).Then([this] { ActivePanel(false, false, true, false); }));
}

void UIManager::DelayInFail() {
  engine::Engine::Current().GetScheduler().Start(
      *this, engine::Sequence().Wait(kFailDelay).Then([this] { ActivePanel(false, false, false, true); }));
}

void UIManager::TapToPlay() {
  // The state comes first, so the Gameplay handlers have run and the battle panel is up when the
  // battle is told to start.
  GameController::changeGameState.Invoke(GameState::Gameplay);
  tappedToPlay.Invoke();
}

}  // namespace game
