/*
 * Runs the battle's manager in a small scene and checks its wallet, its two target lists, the end
 * of a level and the finish line. The tests load the scene through the fixture, change objects or
 * fields directly, and read back names, label text, animator flags, log lines or the game
 * controller's state. Destroyed objects go at the end of a frame and their list entries on the
 * next, so the number of steps before a check matters.
 */
#include "battle/GameManager.h"

#include "TestSupport.h"
#include "flow/GameController.h"
#include "platform/Animation.h"

namespace {
using namespace testing_support;
using game::GameManager;

class GameManagerTest : public EngineTest {
 protected:
  // The first step lets the scene start up; its messages are then cleared, so a test sees only the
  // log lines that come after.
  void Load() {
    LoadFile("Manager");
    Eng().Step();
    log_.Clear();
  }
  GameManager& Gm() { return Comp<GameManager>("GameManager"); }
  std::vector<std::string> Names(const game::TargetRegistry& r) {
    std::vector<std::string> out;
    for (const auto& e : r) out.push_back(e ? e->name : "<none>");
    return out;
  }
  std::string Label() { return Comp<engine::Text>("Canvas/CashPanel/PlayerCash").text; }
};

TEST_F(GameManagerTest, WalletLoadsSavesAndLabels) {
  struct Case {
    std::optional<int32_t> stored;
    int32_t expected;
    const char* label;
  };
  std::vector<std::unique_ptr<TempDir>> folders;  // each case starts from its own store
  for (const Case& c : std::vector<Case>{{std::nullopt, 300000, "$300000"}, {42, 42, "$42"}, {-7, -7, "$-7"}}) {
    SCOPED_TRACE(c.label);
    folders.push_back(std::make_unique<TempDir>());
    engine::EngineDef def;
    def.prefsFolder = folders.back()->path;
    MakeEngine(def);
    // Must come before Load, so that the manager finds it when it starts. With nothing stored the
    // cash is 300000; a stored -7 is kept, not raised to 0.
    if (c.stored) Eng().Prefs().SetInt("PlayerCash", *c.stored);
    Load();
    EXPECT_EQ(Gm().currentCash, c.expected);
    EXPECT_EQ(Label(), c.label);
  }
  Gm().currentCash += 10;
  Gm().SaveCash();
  EXPECT_EQ(Eng().Prefs().GetInt("PlayerCash"), -7 + 10);
  EXPECT_EQ(Label(), "$3");
  engine_.reset();  // before the folders go
}

TEST_F(GameManagerTest, PurgeDropsDestroyedEntriesAndKeepsOrder) {
  Load();
  // E2 and E3 are neighbours in the list, so a purge that skipped an entry after removing one
  // would leave E3 behind.
  engine::Destroy(&Obj("E2"));
  engine::Destroy(&Obj("E3"));
  engine::Destroy(&Obj("Gone"));
  Eng().Step();  // destroyed at the end of this frame
  Eng().Step();  // purged on the next
  EXPECT_EQ(Names(Gm().targetsForPlayer), (std::vector<std::string>{"E1", "E4"}));
  EXPECT_EQ(Names(Gm().targetsForEnemy), (std::vector<std::string>{"Horse", "Footman"}));
}

TEST_F(GameManagerTest, LostBattleStopsThePurgeOfTroopsOnly) {
  Load();
  Gm().levelFail = true;
  engine::Destroy(&Obj("Gone"));
  engine::Destroy(&Obj("E4"));
  Eng().RunFrames(2);
  // The dead troop still holds its place here, while E4 has left the other list within the same
  // two frames.
  EXPECT_EQ(Names(Gm().targetsForEnemy), (std::vector<std::string>{"Horse", "Footman", "<none>"}));
  EXPECT_EQ(Names(Gm().targetsForPlayer), (std::vector<std::string>{"E1", "E2", "E3"}));
}

TEST_F(GameManagerTest, CallLevelCompleteCheersHidesButtonsAndRequestsComplete) {
  Load();
  engine::Destroy(&Obj("Gone"));
  Eng().Step();
  // "Gone" is still listed (dead) until the purge; it must be skipped.
  Gm().targetsForEnemy.Add(nullptr);
  Gm().CallLevelComplete();
  // A mounted unit cheers through its rider's animator and the horse's own flag stays unset; the
  // footman uses his own animator.
  EXPECT_TRUE(Comp<engine::Animator>("Horse/Rider").GetBool("win"));
  EXPECT_FALSE(Comp<engine::Animator>("Horse").GetBool("win"));
  EXPECT_TRUE(Comp<engine::Animator>("Footman").GetBool("win"));
  EXPECT_EQ(Obj("Canvas/ActionButtonsPanel").LocalScale(), engine::Vec3(0, 0, 0));
  EXPECT_TRUE(Obj("Canvas/CashPanel").ActiveSelf());
  EXPECT_EQ(Comp<game::GameController>("GameController").State(), game::GameState::Complete);
}

TEST_F(GameManagerTest, EmptyRegistryStillCompletes) {
  Load();
  Gm().targetsForEnemy.Clear();
  Gm().CallLevelComplete();
  EXPECT_EQ(Comp<game::GameController>("GameController").State(), game::GameState::Complete);
}

TEST_F(GameManagerTest, FinishLineSpeaksOnlyForEnemies) {
  Load();
  Obj("Footman").SetPosition({0, 0, 10});
  Eng().Step();
  EXPECT_EQ(log_.Count(" YOU LOSE, TRY AGAIN"), 0);
  Obj("E1").SetPosition({3, 0, 10});
  Eng().Step();
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{" YOU LOSE, TRY AGAIN"});
  EXPECT_EQ(Comp<game::GameController>("GameController").State(), game::GameState::Home);  // it decides nothing
}

}  // namespace
