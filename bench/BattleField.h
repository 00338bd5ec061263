#pragma once
// The battle field of the benchmarks (and of the tests that hold a rule in a crowd): the battle
// scene with N units on the field, half on each side, troops cloned from the battle manager's
// templates and listed as placement lists them, enemies cloned from the scene's enemy templates
// into the level's army, which the tap to play wakes. IntoContact() plays it on, untimed, until
// the armies have traded their first hundred blows.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "battle/GameManager.h"
#include "GameModule.h"
#include "flow/FeelEvents.h"
#include "flow/LevelManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ScratchFolder.h"
#include "platform/RectTransform.h"

namespace bench_support {

constexpr float kFieldWidth = 36;  // the level's ground is 40 m wide; keep a margin to its edges
constexpr float kLineZ = 16;       // the armies face each other across this line
constexpr float kGap = 3;          // half the distance between the front ranks: in sensor range

/// Counts the battle's hits on living combatants as the game tells them to its listeners.
struct HitCounter : engine::Object {
  uint64_t hits = 0;
  HitCounter() { game::FeelEvents::hit.Subscribe(*this, &HitCounter::OnHit); }
  ~HitCounter() override { game::FeelEvents::hit.Unsubscribe(*this, &HitCounter::OnHit); }
  void OnHit(const game::HitEvent&) { ++hits; }
};

struct BattleFixture {
  engine::ScratchFolder prefs{"battle-bench"};  // one of its own: several runs may share the machine
  std::unique_ptr<engine::Engine> engine;
  size_t units = 0;
  std::unique_ptr<HitCounter> counter;  // from the first IntoContact() on
  int64_t warmUpFrames = 0;             // the frames IntoContact() played

  /// `files`: where the store's file lives (empty: the disk, in the scratch folder); `writes`: how
  /// the store writes (the desktop's thread by default).
  explicit BattleFixture(size_t total, std::shared_ptr<engine::StoreFiles> files = nullptr,
                         engine::StoreWrites writes = engine::StoreWrites::Background)
      : units(total) {
    game::RegisterGameTypes();
    engine::Log::SetEcho(false);
    engine::EngineDef def;
    def.assetsFolder = BATTLE_DEFAULT_ASSETS;
    def.prefsFolder = prefs.path;
    def.platform = "Android";
    def.prefsFiles = std::move(files);
    def.prefsWrites = writes;
    engine = std::make_unique<engine::Engine>(def);
    engine->LoadScene("Battle");
    engine->Step();  // the home screen's first frame: every component has started
    Populate();
    // The tap to play: the state changes and the level's army wakes on the next frame.
    engine::GameObject* ui = engine->ActiveScene().FindByName("UIManager");
    if (ui) ui->SendMessage("TapToPlay");
    for (int i = 0; i < 3; ++i) engine->Step();  // the armies wake, start and plan their first paths
  }

  ~BattleFixture() {
    engine.reset();
  }

  /// Grid spacing that fits one side's half of the units in a block as wide as the field.
  float Spacing() const {
    const float perSide = static_cast<float>(units / 2);
    return std::clamp(std::sqrt(kFieldWidth * 20 / std::max(1.0f, perSide)), 0.5f, 2.0f);
  }

  engine::Vec3 Slot(size_t i, bool enemySide) const {
    const float s = Spacing();
    const size_t cols = std::max<size_t>(1, static_cast<size_t>(kFieldWidth / s));
    const size_t row = i / cols, col = i % cols;
    const float x = (static_cast<float>(col) - static_cast<float>(cols - 1) / 2) * s;
    const float depth = kGap + static_cast<float>(row) * s;
    return {x, 0, enemySide ? kLineZ + depth : kLineZ - depth};
  }

  void Populate() {
    engine::Scene& scene = engine->ActiveScene();
    // Far larger than any level on purpose: tens of thousands of units of a dozen objects each.
    scene.SetObjectLimit(std::max(scene.ObjectLimit(), size_t{64} * units + scene.ObjectCount()));
    game::GameManager* gm = game::GameManager::instance.Get();
    game::LevelManager* levels = game::LevelManager::Instance.Get();
    engine::GameObject* level = levels ? levels->currentLevel.levelData.Get() : nullptr;
    engine::GameObject* army = level ? level->Find("Enemies") : nullptr;
    if (!gm || !army) throw std::runtime_error("the battle scene has no manager or no level army");
    // The level's own army goes; the benchmark's takes its place.
    for (size_t i = 0; i < army->ChildCount(); ++i) engine::Destroy(army->Child(i));
    engine->Step();
    const engine::GameObject* troopTemplates[] = {
        gm->MelleAttackChar.Get(),   gm->PanelForceChar.Get(),    gm->EquippedForceChar.Get(),
        gm->MelleAttackChar_L2.Get(), gm->PanelForceChar_L2.Get(), gm->EquippedForceChar_L2.Get(),
        gm->MelleAttackChar_L3.Get(), gm->PanelForceChar_L3.Get(), gm->EquippedForceChar_L3.Get()};
    // The mix of the last level: mostly foot soldiers, some riders, archers and throwers.
    const char* enemyMix[] = {"EnemySoldier", "EnemySoldier", "EnemySoldier", "EnemyHorseman",
                              "EnemySoldier", "EnemyHorseArcher", "EnemySoldier", "EnemyThrower"};
    const size_t perSide = units / 2;
    for (size_t i = 0; i < perSide; ++i) {
      const engine::GameObject* t = troopTemplates[i % 9];
      if (!t) throw std::runtime_error("a troop template is missing");
      engine::GameObject& troop = scene.Instantiate(*t, Slot(i, false), engine::Identity());
      gm->targetsForEnemy.Add(&troop);
    }
    const engine::Quat facing = engine::FromEuler({0, 180, 0});
    for (size_t i = 0; i < units - perSide; ++i) {
      const engine::GameObject* t = scene.Template(enemyMix[i % 8]);
      if (!t) throw std::runtime_error(std::string("the enemy template ") + enemyMix[i % 8] + " is missing");
      scene.Instantiate(*t, Slot(i, true), facing, army);
    }
  }

  /// A digest of the battle: every world position off the canvas; equal digests, the same battle.
  double Digest() const {
    uint64_t h = 1469598103934665603ull;
    engine->ActiveScene().ForEach([&](engine::GameObject& g) {
      if (engine::CanvasOf(g)) return;  // the screen's controls and labels are not the battle
      const engine::Vec3 p = g.Position();
      for (float v : {p.x, p.y, p.z}) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
      }
    });
    return static_cast<double>(h >> 12);
  }

  size_t Alive() const { return Troops() + Enemies(); }
  /// Units standing on each side (the troops are the enemies' targets and the other way round).
  size_t Troops() const {
    game::GameManager* gm = game::GameManager::instance.Get();
    return gm ? gm->targetsForEnemy.size() : 0;
  }
  size_t Enemies() const {
    game::GameManager* gm = game::GameManager::instance.Get();
    return gm ? gm->targetsForPlayer.size() : 0;
  }
  uint64_t Hits() const { return counter ? counter->hits : 0; }

  /// Plays frames until the battle has dealt `hits` hits in all (the armies are in contact), at
  /// most `maxFrames` of them; throws when the hits never come.
  void IntoContact(uint64_t hits = 100, int64_t maxFrames = 5000) {
    if (!counter) counter = std::make_unique<HitCounter>();
    for (; counter->hits < hits; ++warmUpFrames) {
      if (warmUpFrames >= maxFrames)
        throw std::runtime_error("the armies dealt " + std::to_string(counter->hits) + " hits in " +
                                 std::to_string(maxFrames) + " frames, not " + std::to_string(hits));
      engine->Step();
    }
  }
};

}  // namespace bench_support
