/*
 * Carries out state requests: one invoked on `changeGameState` reaches ChangeGameState, which
 * stores it, tells the feel listeners and then raises the matching event. The slots are static and
 * outlive the component, so its destruction empties them.
 */
#include "flow/GameController.h"

#include "flow/FeelEvents.h"

namespace game {

engine::Slot<GameState> GameController::changeGameState;
engine::Ref<GameController> GameController::instance;
engine::Slot<> GameController::onHome_;
engine::Slot<> GameController::onGameplay_;
engine::Slot<> GameController::onLevelComplete_;
engine::Slot<> GameController::onLevelFail_;

void GameController::Describe(engine::TypeBuilder<GameController>& t) { t.Field("gameState", &GameController::gameState); }

void GameController::Awake() {
  instance = this;
  changeGameState.Subscribe(*this, &GameController::ChangeGameState);
}

void GameController::Start() {
  // Requested in Start, not Awake, so that handlers subscribed in Awake, as the UI's are, hear the
  // first Home.
  if (!changeGameState.Empty()) changeGameState.Invoke(GameState::Home);
}

void GameController::OnDestroy() {
  // No subscriber of this attempt may survive into the next one.
  onLevelComplete_.Clear();
  changeGameState.Clear();
  onLevelFail_.Clear();
  onGameplay_.Clear();
  onHome_.Clear();
}

void GameController::ChangeGameState(GameState state) {
  // Stored before anything is raised, so a handler reading State() sees the new state. Requesting
  // the current state again raises its event again.
  gameState = state;
  FeelEvents::stateChange.Invoke(StateChangeEvent{state});
  switch (state) {
    case GameState::Home: onHome_.Invoke(); break;
    case GameState::Gameplay: onGameplay_.Invoke(); break;
    case GameState::Complete: onLevelComplete_.Invoke(); break;
    case GameState::Fail: onLevelFail_.Invoke(); break;
    default: break;  // a value outside the four states is kept and raises nothing
  }
}

}  // namespace game
