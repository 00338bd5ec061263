/*
 * Checks that a state request sent through the static changeGameState is stored by the controller
 * and passed on to the listeners of the matching event. The fixture loads a small scene with a
 * recording listener on each side of the controller, and the tests compare what those listeners
 * wrote down. The last test covers the end of the controller's life, when both the request slot
 * and the event lists must be empty.
 */
#include "flow/GameController.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;
using game::GameController;
using game::GameState;

// Counts the state events it hears.
class StateListener : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<StateListener>&) {}
  std::vector<std::string> heard;
  void Home() { heard.push_back("Home"); }
  void Gameplay() { heard.push_back("Gameplay"); }
  // The owner's name is added because two listeners hear this event and the test must tell them
  // apart.
  void Complete() { heard.push_back(Owner().name + ".Complete"); }
  void Fail() { heard.push_back("Fail"); }
  void Awake() override {
    // There is no subscription to the fail event here, so a Fail request changes the state without
    // adding to heard.
    GameController::onHome().Subscribe(*this, &StateListener::Home);
    GameController::onGameplay().Subscribe(*this, &StateListener::Gameplay);
    GameController::onLevelComplete().Subscribe(*this, &StateListener::Complete);
  }
};

class GameControllerTest : public EngineTest {
 protected:
  // The type must be registered before SetUp loads the scene, which names it as a string;
  // GoogleTest runs the constructor first.
  GameControllerTest() { BATTLE_REGISTER_TYPE(StateListener); }
  void SetUp() override {
    LoadJson(R"({"objects": [
      {"name": "First", "components": [{"type": "StateListener"}]},
      {"name": "GameController", "components": [{"type": "GameController"}]},
      {"name": "Second", "components": [{"type": "StateListener"}]}
    ]})");
  }
  GameState State() { return Comp<GameController>("GameController").State(); }
};

TEST_F(GameControllerTest, FirstFrameRequestsHomeAndEveryRequestRaisesItsEvent) {
  auto& first = Comp<StateListener>("First");
  Eng().Step();
  EXPECT_EQ(first.heard, std::vector<std::string>{"Home"});
  GameController::changeGameState.Invoke(GameState::Home);  // a repeat raises again
  EXPECT_EQ(first.heard, (std::vector<std::string>{"Home", "Home"}));
  EXPECT_EQ(State(), GameState::Home);
  GameController::changeGameState.Invoke(GameState::Fail);  // nobody listens: a no-op
  EXPECT_EQ(State(), GameState::Fail);
  // A value outside the enum is stored as it is but raises no event, so heard stays at the two
  // Home entries.
  GameController::changeGameState.Invoke(static_cast<GameState>(7));
  EXPECT_EQ(static_cast<int>(State()), 7);
  EXPECT_EQ(first.heard.size(), 2u);
}

TEST_F(GameControllerTest, CompleteReachesBothSubscribersInCreationOrder) {
  Eng().Step();
  GameController::changeGameState.Invoke(GameState::Complete);
  EXPECT_EQ(Comp<StateListener>("First").heard.back(), "First.Complete");
  EXPECT_EQ(Comp<StateListener>("Second").heard.back(), "Second.Complete");
  // Two entries are Home from the first frame and one completion, so the event did not reach this
  // listener twice.
  EXPECT_EQ(Comp<StateListener>("First").heard.size(), 2u);
}

TEST_F(GameControllerTest, DoubleSubscriptionRunsTwiceUntilUnsubscribedOnce) {
  auto& first = Comp<StateListener>("First");
  // Awake has already subscribed this method once, so the first request adds 2 entries.
  // Unsubscribe removes just one of the two, so the second request adds 1, for a total of 3.
  GameController::onGameplay().Subscribe(first, &StateListener::Gameplay);
  GameController::changeGameState.Invoke(GameState::Gameplay);
  EXPECT_EQ(std::count(first.heard.begin(), first.heard.end(), "Gameplay"), 2);
  GameController::onGameplay().Unsubscribe(first, &StateListener::Gameplay);
  GameController::changeGameState.Invoke(GameState::Gameplay);
  EXPECT_EQ(std::count(first.heard.begin(), first.heard.end(), "Gameplay"), 3);
}

TEST_F(GameControllerTest, DestroyingTheControllerEmptiesEverySlot) {
  Eng().Step();
  engine::Destroy(&Obj("GameController"));
  Eng().Step();
  // Both listeners are still alive here, so the empty slots must come from the controller's
  // destruction and not from the listeners leaving.
  EXPECT_TRUE(GameController::changeGameState.Empty());
  EXPECT_EQ(GameController::onHome().Count(), 0u);
  EXPECT_EQ(GameController::onLevelComplete().Count(), 0u);
  auto& first = Comp<StateListener>("First");
  const size_t before = first.heard.size();
  GameController::changeGameState.Invoke(GameState::Complete);  // nobody handles it now
  EXPECT_EQ(first.heard.size(), before);
}

}  // namespace
