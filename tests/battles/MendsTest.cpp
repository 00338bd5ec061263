// Faults a player saw in the real battle, and what holds now: celebrations play, the enemy's
// archers and throwers hurt troops, a fighter whose target falls stops where it stands, the
// shop never covers the end screens, and a lost battle stays lost.
#include <filesystem>
#include <fstream>

#include "app/Scenario.h"
#include "battle/GameManager.h"
#include "combat/HealthSystem.h"
#include "combat/PlayerForce.h"
#include "deploy/CubeController.h"
#include "flow/FeelEvents.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "flow/UIManager.h"
#include "platform/Animation.h"
#include "platform/Camera.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "ranged/PlayerTargetRange.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;

std::filesystem::path GameAssets() { return BATTLE_DEFAULT_ASSETS; }

engine::Json ReadJson(const std::filesystem::path& file) {
  std::ifstream in(file);
  return engine::Json::parse(in);
}

class MendsTest : public EngineTest {
 protected:
  /// The battle scene at the stored level counter, its army asleep until the tap to play.
  engine::Scene& Battle(int32_t counter = 0) {
    engine::EngineDef def;
    def.assetsFolder = GameAssets();
    def.platform = "Android";
    MakeEngine(def);
    Eng().Prefs().SetInt("LevelNumber", counter);
    Eng().LoadScene("Battle");
    Eng().Step();
    return Eng().ActiveScene();
  }
  void TapToPlay() {
    Eng().ActiveScene().FindByName("UIManager")->SendMessage("TapToPlay");
    Eng().Step();
  }
  engine::GameObject& Army() {
    engine::GameObject* level = game::LevelManager::Instance.Get()->currentLevel.levelData.Get();
    return *level->Find("Enemies");
  }
  engine::GameObject& Troop(engine::GameObject* tmpl, engine::Vec3 at) {
    engine::GameObject& troop = Eng().ActiveScene().Instantiate(*tmpl, at, engine::Identity());
    game::GameManager::instance.Get()->targetsForEnemy.Add(&troop);
    return troop;
  }
};

// Every controller the battle uses: a unit told to "win", whatever else it was doing, stays in
// its Win state (the Idle transition used to take over the next frame, and back, for ever).
TEST_F(MendsTest, EveryControllerHoldsItsWinState) {
  engine::EngineDef def;
  def.assetsFolder = GameAssets();
  MakeEngine(def);
  engine::Json objects = engine::Json::array();
  std::vector<std::string> names;
  for (const auto& f : std::filesystem::directory_iterator(GameAssets() / "animators")) {
    const engine::Json c = ReadJson(f.path());
    bool hasWin = false;
    for (const auto& s : c["layers"][0]["states"]) hasWin = hasWin || s["name"] == "Win";
    if (!hasWin) continue;
    names.push_back(f.path().stem().string());
    objects.push_back({{"name", names.back()}, {"components", {{{"type", "Animator"}, {"controller", names.back()}}}}});
  }
  ASSERT_GE(names.size(), 10u);
  LoadJson(engine::Json{{"objects", objects}}.dump());
  for (const char* busy : {"run", "attack", "attack1", "ride", "Horserun"}) {
    SCOPED_TRACE(busy);
    for (const auto& n : names) {
      auto& a = Comp<engine::Animator>(n);
      a.SetBool(busy, true);
      a.SetBool("win", false);
    }
    Eng().RunFrames(5);
    for (const auto& n : names) Comp<engine::Animator>(n).SetBool("win", true);
    Eng().Step();
    for (int frame = 0; frame < 60; ++frame) {
      for (const auto& n : names) ASSERT_EQ(Comp<engine::Animator>(n).currentStates[0], "Win") << n << " at frame " << frame;
      Eng().Step();
    }
    for (const auto& n : names) Comp<engine::Animator>(n).SetBool(busy, false);
  }
}

struct ProjectileHits : engine::Object {
  std::vector<engine::Ref<engine::GameObject>> hits;
  ProjectileHits() { game::FeelEvents::projectileLand.Subscribe(*this, &ProjectileHits::OnLand); }
  ~ProjectileHits() override { game::FeelEvents::projectileLand.Unsubscribe(*this, &ProjectileHits::OnLand); }
  void OnLand(const game::ProjectileLandEvent& e) { hits.push_back(e.hit); }
};

// Every shipped enemy that shoots or throws, alone against a troop in its way: its arrows or
// stones reach the troop and hurt it (the mounted archers' release used to be dropped, and the
// foot throwers only ever struck).
TEST_F(MendsTest, EveryEnemyArcherAndThrowerHurtsTroops) {
  const engine::Json enemies = ReadJson(GameAssets() / "templates" / "enemies.json");
  std::vector<std::string> shooters;
  for (const auto& t : enemies["templates"])
    for (const auto& c : t["components"])
      if (c["type"] == "EnemyAi" && (c.value("ArcherThrower", false) || c.value("CurrentEnemyType", "") == "Archer_Enemy"))
        shooters.push_back(t["name"]);
  ASSERT_GE(shooters.size(), 2u);
  for (const std::string& name : shooters) {
    SCOPED_TRACE(name);
    engine::Scene& scene = Battle();
    for (size_t i = 0; i < Army().ChildCount(); ++i) engine::Destroy(Army().Child(i));
    Eng().Step();
    scene.Instantiate(*scene.Template(name), {0, 0, 24}, engine::FromEuler({0, 180, 0}), &Army());
    // A troop that holds its ground and does not fight back: only the enemy's shots can hurt it.
    engine::GameObject& troop = Troop(game::GameManager::instance.Get()->MelleAttackChar.Get(), {0, 0, 6});
    troop.GetComponent<game::PlayerTargetRange>()->SetEnabled(false);
    auto* health = troop.GetComponent<game::HealthSystem>();
    health->Health = 100000;
    ProjectileHits shots;
    TapToPlay();
    Eng().RunFor(25);
    int onTroop = 0;
    for (const auto& h : shots.hits) onTroop += h.Get() == &troop;
    EXPECT_GT(onTroop, 0) << shots.hits.size() << " projectiles landed";
    EXPECT_LT(health->Health, 100000);
  }
}

// A fighter chasing its target stops where it stands when the target falls, instead of walking on
// to the fallen enemy's spot in its idle pose; the won battle's celebration then holds.
TEST_F(MendsTest, AFighterWhoseTargetFallsStopsWhereItStands) {
  Battle();
  auto* manager = game::GameManager::instance.Get();
  engine::GameObject& troop = Troop(manager->MelleAttackChar.Get(), {0, 0, -4});
  TapToPlay();
  auto* record = troop.GetComponent<game::PlayerForce>();
  auto* agent = troop.GetComponent<engine::NavMeshAgent>();
  engine::GameObject* target = nullptr;
  for (int i = 0; i < 3000 && !target; ++i) {
    Eng().Step();
    engine::GameObject* t = record->enemy.Get();
    if (t && record->CanAttack && glm::length(agent->velocity) > 0.5f && glm::length(t->Position() - troop.Position()) > 3)
      target = t;
  }
  ASSERT_NE(target, nullptr) << "the troop never ran at an enemy";
  // The whole army falls at once, its target with it.
  engine::GameObject& army = Army();
  for (size_t i = 0; i < army.ChildCount(); ++i) engine::Destroy(army.Child(i));
  Eng().Step();
  const engine::Vec3 stopped = troop.Position();
  Eng().RunFor(2.7);
  EXPECT_LT(glm::length(troop.Position() - stopped), 0.3f) << "it walked on to where its target fell";
  EXPECT_LT(glm::length(agent->destination - stopped), 0.3f);
  auto* anim = troop.GetComponent<engine::Animator>();
  for (int frame = 0; frame < 30; ++frame, Eng().Step()) ASSERT_EQ(anim->currentStates[0], "Win") << frame;
}

// The last troop falls, and then the last enemy (an arrow still in the air, a troop and its foe
// falling together): the field is clear and the level is won. Only a standing troop used to
// look, so the battle went on for ever with nobody on it.
TEST_F(MendsTest, TheLevelIsWonWhenTheLastEnemyFallsAfterTheLastTroop) {
  Battle();
  auto* manager = game::GameManager::instance.Get();
  TapToPlay();
  Eng().RunFor(0.5);
  ASSERT_FALSE(manager->targetsForPlayer.empty()) << "the army was never listed";
  engine::GameObject& troop = Troop(manager->MelleAttackChar.Get(), {0, 0, -4});
  Eng().RunFor(0.5);
  ASSERT_FALSE(manager->levelComplete);
  manager->targetsForEnemy.Remove(&troop);
  engine::Destroy(&troop);
  Eng().Step();
  engine::GameObject& army = Army();
  for (size_t i = 0; i < army.ChildCount(); ++i) engine::Destroy(army.Child(i));
  auto* controller = Eng().ActiveScene().FindByName("GameController")->GetComponent<game::GameController>();
  for (int frame = 0; frame < 10 && controller->State() != game::GameState::Complete; ++frame) Eng().Step();
  EXPECT_EQ(controller->State(), game::GameState::Complete) << "nobody saw the field clear";
  EXPECT_TRUE(manager->levelComplete);
}

// A drag with walls selected lays one wall across the field, facing the enemy, and every hurdle
// of it stands on the ground (the planks used to stand edge-on in a comb, the middle ones floating).
TEST_F(MendsTest, ADragLaysAWallOfHurdlesOnTheGround) {
  engine::Scene& scene = Battle();
  TapToPlay();
  game::GameManager::instance.Get()->HurdleButton();
  const float ground = game::LevelManager::Instance.Get()->currentLevel.levelData.Get()->Find("Ground")->Position().y;
  const engine::Camera& camera = *engine::Camera::main.Get();
  auto screen = [&](float x) {
    const engine::Vec3 s = camera.WorldToScreenPoint({x, ground, 2});
    return engine::Vec2(s.x, s.y);
  };
  engine::InputSource& input = Eng().GetInputSource();
  input.PointerDown(screen(-6));
  Eng().Step();
  for (int i = 1; i <= 60; ++i) {
    input.PointerMove(screen(-6 + 12.0f * static_cast<float>(i) / 60));
    Eng().Step();
  }
  input.PointerUp(screen(6));
  Eng().RunFrames(10);
  std::vector<engine::GameObject*> wall;
  scene.ForEach([&](engine::GameObject& g) {
    if (g.tag == "Hurdle" && g.ActiveInHierarchy()) wall.push_back(&g);
  });
  ASSERT_GE(wall.size(), 4u);
  std::sort(wall.begin(), wall.end(), [](auto* a, auto* b) { return a->Position().x < b->Position().x; });
  for (size_t i = 0; i < wall.size(); ++i) {
    SCOPED_TRACE(i);
    const engine::GameObject& h = *wall[i];
    EXPECT_NEAR(h.Position().y, ground, 1e-3f) << "off the ground";
    // The hurdle's length runs along its forward axis: across the field, so its face meets the enemy.
    const engine::Vec3 along = h.Rotation() * engine::Vec3(0, 0, 1);
    EXPECT_GT(std::fabs(along.x), 0.9f) << "edge-on to the enemy";
    const float length = h.GetComponent<engine::BoxCollider>()->size.z;
    if (i > 0) {
      EXPECT_LE(h.Position().x - wall[i - 1]->Position().x, length) << "a gap in the wall";
    }
  }
}

// The shop open when the level ends closes, so the end screen's button can be pressed.
TEST_F(MendsTest, TheShopClosesWhenTheLevelEnds) {
  for (const std::string end : {"Complete", "Fail"}) {
    SCOPED_TRACE(end);
    const std::string button = end == "Complete" ? "NextLevelButton" : "RetryButton";
    const std::string finish = (end == "Complete" ? R"({"call": {"object": "GameManager", "op": "CallLevelComplete"}}, {"wait": 1.1})"
                                                  : R"({"until": "Fail", "timeout": 90}, {"wait": 1.6})") +
                               std::string(R"(, {"dump": {"label": "end", "paths": ["Canvas/UpgradePanel"]}}, {"press": ")") +
                               button + R"("})";
    TempDir fresh;
    app::RunOptions o;
    o.assetsFolder = GameAssets();
    o.prefsFolder = fresh.path;
    const engine::Json r = app::RunScenario(
        app::ParseScenario(R"({"scene": "Battle", "steps": [{"frames": 2}, {"press": "TapToPlayButton"},
          {"press": "UpgradeButton"}, )" + finish + R"(, {"frames": 2}, {"dump": {"label": "next", "paths": ["Canvas/HomePanel"]}}]})",
                           "shop.json"),
        o);
    EXPECT_FALSE(r["dumps"][0]["state"]["objects"][0]["activeSelf"].get<bool>()) << "the shop is still open";
    EXPECT_TRUE(r["dumps"][1]["state"]["objects"][0]["activeSelf"].get<bool>()) << "the end screen's button reloads";
  }
}

// Nobody holds the army, the gate breaks and the battle is lost. The melee kind stays selected, so
// a touch on the field used to place troops, and a troop that saw the field clear called the win:
// the state went from Fail to Complete and the level counter moved on. Now the loss holds.
TEST_F(MendsTest, ALostBattleStaysLost) {
  Battle(3);
  TapToPlay();
  auto* manager = game::GameManager::instance.Get();
  auto* placer = game::CubeController::instance.Get();
  auto* controller = Eng().ActiveScene().FindByName("GameController")->GetComponent<game::GameController>();
  const std::string level = game::LevelManager::Instance.Get()->currentLevel.levelData.Get()->name;
  manager->MelleSelectedCharacterButton();
  const engine::Camera& camera = *engine::Camera::main.Get();
  const float ground = game::LevelManager::Instance.Get()->currentLevel.levelData.Get()->Find("Ground")->Position().y;
  const engine::Vec3 s = camera.WorldToScreenPoint({0, ground, 2});
  const engine::Vec2 spot(s.x, s.y);
  auto touch = [&] {
    engine::InputSource& input = Eng().GetInputSource();
    input.PointerDown(spot);
    Eng().Step();
    input.PointerUp(spot);
    Eng().Step();
  };
  // The same touch places a troop while the battle is on.
  Eng().RunFor(1);
  touch();
  ASSERT_EQ(placer->SpawnedGo.size(), 1u) << "the touch misses the field";
  for (int frame = 0; frame < 4500 && controller->State() != game::GameState::Fail; ++frame) Eng().Step();
  ASSERT_EQ(controller->State(), game::GameState::Fail) << "the army never broke through";
  ASSERT_TRUE(manager->levelFail);
  ASSERT_TRUE(manager->MelleAttackCharBool) << "the selection no longer survives the loss: the touch below proves nothing";
  const int32_t stored = Eng().Prefs().GetInt("LevelNumber", -1);
  ASSERT_EQ(stored, 3);

  // Touches with a full bar, spread over the time the fail screen takes to come up.
  for (int i = 0; i < 5; ++i) {
    Eng().RunFor(0.3);
    touch();
  }
  EXPECT_EQ(placer->SpawnedGo.size(), 1u) << "a touch placed a troop after the loss";

  // A troop still standing (made directly, as a touch no longer can) and the field cleared under
  // it: its own frame sees no enemy left, and the battle manager's check is off once lost.
  const engine::Ref<engine::GameObject> troop(&Troop(manager->MelleAttackChar.Get(), {0, 0, 6}));
  engine::GameObject& army = Army();
  for (size_t i = 0; i < army.ChildCount(); ++i) engine::Destroy(army.Child(i));
  Eng().RunFor(2);
  ASSERT_TRUE(troop.Get() && troop.Get()->ActiveInHierarchy()) << "no troop was left to look";
  EXPECT_TRUE(manager->targetsForPlayer.empty());
  EXPECT_EQ(controller->State(), game::GameState::Fail);
  EXPECT_FALSE(manager->levelComplete);
  EXPECT_EQ(Eng().Prefs().GetInt("LevelNumber", -1), stored);
  EXPECT_EQ(game::LevelManager::Instance.Get()->currentLevel.levelData.Get()->name, level);
  const game::UIManager* ui = game::UIManager::instance.Get();
  ASSERT_NE(ui, nullptr);
  ASSERT_TRUE(ui->levelFailPanel.Get() && ui->competePanel.Get());
  EXPECT_TRUE(ui->levelFailPanel.Get()->ActiveSelf());
  EXPECT_FALSE(ui->competePanel.Get()->ActiveSelf());
}

}  // namespace
