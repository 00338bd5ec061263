#pragma once
// The battle field of the benchmarks (and of the tests that hold a rule in a crowd): the battle
// scene with a crowd of N units on the field (app/CrowdField.h), which the tap to play wakes.
// IntoContact() plays it on, untimed, until the armies have traded their first hundred blows.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/CrowdField.h"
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

  void Populate() { app::PopulateCrowd(*engine, units); }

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
