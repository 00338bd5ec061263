#pragma once
// The one state machine of a level attempt. Nobody calls the controller directly: components
// request a state through the process-wide slot `changeGameState`, and react to states through
// the four events, which only the controller raises.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/Component.h"
#include "platform/Slot.h"
#include "platform/TypeInfo.h"

namespace game {

enum class GameState : int32_t { Home = 0, Gameplay = 1, Complete = 2, Fail = 3 };

/// An event that others may subscribe to and unsubscribe from, but only its owner raises.
class StateEvent {
 public:
  explicit StateEvent(engine::Slot<>& slot) : slot_(slot) {}
  template <class C>
  void Subscribe(C& target, void (C::*handler)()) { slot_.Subscribe(target, handler); }
  template <class C>
  void Unsubscribe(C& target, void (C::*handler)()) { slot_.Unsubscribe(target, handler); }
  size_t Count() const { return slot_.Count(); }

 private:
  engine::Slot<>& slot_;
};

class GameController : public engine::Component {
 public:
  /// Any component invokes this to request a state; the controller's handler is on it.
  static engine::Slot<GameState> changeGameState;
  /// The current scene's controller (none once it is destroyed): front ends and scenarios read
  /// the game state through it instead of searching the scene.
  static engine::Ref<GameController> instance;

  static StateEvent onHome() { return StateEvent(onHome_); }
  static StateEvent onGameplay() { return StateEvent(onGameplay_); }
  static StateEvent onLevelComplete() { return StateEvent(onLevelComplete_); }
  static StateEvent onLevelFail() { return StateEvent(onLevelFail_); }

  static void Describe(engine::TypeBuilder<GameController>& t);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  GameState State() const { return gameState; }

 private:
  void ChangeGameState(GameState state);

  GameState gameState = GameState::Home;  ///< the last state carried out (any value, also outside 0..3)

  static engine::Slot<> onHome_;
  static engine::Slot<> onGameplay_;
  static engine::Slot<> onLevelComplete_;
  static engine::Slot<> onLevelFail_;
};

}  // namespace game

template <>
struct engine::EnumNames<game::GameState> {
  static constexpr std::array<std::string_view, 4> names{"Home", "Gameplay", "Complete", "Fail"};
};
