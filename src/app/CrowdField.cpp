/*
 * Computes grid positions for two facing armies and fills the loaded battle scene with them.
 * PopulateCrowd clears the level's army, steps the engine once, then clones templates in a
 * repeating order and asks CrowdSlot for each position. Troops are also listed in the manager's
 * targets, while enemies become children of the level's army object.
 */
#include "app/CrowdField.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>

#include "battle/GameManager.h"
#include "flow/LevelManager.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace app {

engine::Vec3 CrowdSlot(size_t units, size_t i, bool enemySide) {
  const float perSide = static_cast<float>(units / 2);
  // Above the clamps a block is about 36 wide and 20 deep: 2000 units give 1000 a side, spacing
  // sqrt(720/1000) = 0.85 and 42 columns. Under 180 a side the spacing stays at 2, over 2880 at
  // 0.5, and then only the depth changes.
  const float s = std::clamp(std::sqrt(kCrowdFieldWidth * 20 / std::max(1.0f, perSide)), 0.5f, 2.0f);
  const size_t cols = std::max<size_t>(1, static_cast<size_t>(kCrowdFieldWidth / s));
  const size_t row = i / cols, col = i % cols;
  // Centres the row on x = 0: with 18 columns at spacing 2, x runs from -17 to 17.
  const float x = (static_cast<float>(col) - static_cast<float>(cols - 1) / 2) * s;
  const float depth = kCrowdGap + static_cast<float>(row) * s;
  return {x, 0, enemySide ? kCrowdLineZ + depth : kCrowdLineZ - depth};
}

void PopulateCrowd(engine::Engine& engine, size_t units) {
  engine::Scene& scene = engine.ActiveScene();
  // Far larger than any level on purpose: tens of thousands of units of a dozen objects each.
  scene.SetObjectLimit(std::max(scene.ObjectLimit(), size_t{64} * units + scene.ObjectCount()));
  game::GameManager* gm = game::GameManager::instance.Get();
  game::LevelManager* levels = game::LevelManager::Instance.Get();
  engine::GameObject* level = levels ? levels->currentLevel.levelData.Get() : nullptr;
  engine::GameObject* army = level ? level->Find("Enemies") : nullptr;
  if (!gm || !army) throw std::runtime_error("the battle scene has no manager or no level army");
  // The level's own army goes; the crowd takes its place.
  for (size_t i = 0; i < army->ChildCount(); ++i) engine::Destroy(army->Child(i));
  // The loop above walks children by index, so removal has to wait for this step, which must come
  // before new enemies join the same parent.
  engine.Step();
  const engine::GameObject* troops[] = {
      gm->MelleAttackChar.Get(),    gm->PanelForceChar.Get(),    gm->EquippedForceChar.Get(),
      gm->MelleAttackChar_L2.Get(), gm->PanelForceChar_L2.Get(), gm->EquippedForceChar_L2.Get(),
      gm->MelleAttackChar_L3.Get(), gm->PanelForceChar_L3.Get(), gm->EquippedForceChar_L3.Get()};
  // The mix of the last level: mostly foot soldiers, some riders, archers and throwers.
  const char* enemies[] = {"EnemySoldier", "EnemySoldier", "EnemySoldier", "EnemyHorseman",
                           "EnemySoldier", "EnemyHorseArcher", "EnemySoldier", "EnemyThrower"};
  // An odd unit goes to the enemy: 7 units make 3 troops and 4 enemies.
  const size_t perSide = units / 2;
  for (size_t i = 0; i < perSide; ++i) {
    const engine::GameObject* t = troops[i % std::size(troops)];
    if (!t) throw std::runtime_error("the battle manager has no troop template " + std::to_string(i % std::size(troops)));
    gm->targetsForEnemy.Add(&scene.Instantiate(*t, CrowdSlot(units, i, false), engine::Identity()));
  }
  const engine::Quat facing = engine::FromEuler({0, 180, 0});
  for (size_t i = 0; i < units - perSide; ++i) {
    const char* name = enemies[i % std::size(enemies)];
    const engine::GameObject* t = scene.Template(name);
    if (!t) throw std::runtime_error(std::string("the battle scene has no enemy template ") + name);
    scene.Instantiate(*t, CrowdSlot(units, i, true), facing, army);
  }
}

}  // namespace app
