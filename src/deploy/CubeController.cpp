#include "deploy/CubeController.h"

#include <cmath>

#include "battle/GameManager.h"
#include "deploy/HurdlesManager.h"
#include "deploy/RestoreButtonHealth.h"
#include "flow/FeelEvents.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/EventSystem.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Tween.h"

namespace game {

engine::Ref<CubeController> CubeController::instance;

void CubeController::Describe(engine::TypeBuilder<CubeController>& t) {
  t.Field("layerMask", &CubeController::layerMask)
      .Field("areaMask", &CubeController::areaMask)
      .Field("SpawnedGo", &CubeController::SpawnedGo)
      .Field("lastSpawnedObject", &CubeController::lastSpawnedObject)
      .Field("ScndlastSpawnedObject", &CubeController::ScndlastSpawnedObject)
      .Field("hurdleCount", &CubeController::hurdleCount)
      .Field("hurdleGap", &CubeController::hurdleGap)
      .Field("PlayerGap", &CubeController::PlayerGap);
}

void CubeController::Awake() { instance = this; }

void CubeController::Start() {
  engine::Engine::Current().targetFrameRate = 300;
  layerMask.value = engine::Layers::GetMask({"GD", "Enemy"});
}

bool CubeController::IsPointerOverUIObject() const {
  if (engine::EventSystem* es = engine::EventSystem::current.Get()) return es->IsPointerOverGameObject();
  engine::Engine& e = engine::Engine::Current();
  return e.HasScene() && !engine::RaycastAllUI(e.ActiveScene(), engine::Input::MousePosition()).empty();
}

void CubeController::Update() {
  if (engine::Input::GetMouseButtonUp()) {
    lastSpawnedObject = nullptr;  // the hurdle chain ends with the press
    hurdleCount = 0;
  }
  if (!engine::Input::GetMouseButton()) return;
  engine::Log::Info("t1");
  engine::Camera* camera = engine::Camera::main.Get();
  GameManager* manager = GameManager::instance.Get();
  if (!camera || !manager) return;
  engine::Engine& e = engine::Engine::Current();
  const engine::Ray ray = camera->ScreenPointToRay(engine::Input::MousePosition());
  const auto hit = e.GetPhysics().Raycast(ray.origin, ray.direction, layerMask.value);
  if (!hit) return;
  if (IsPointerOverUIObject()) return;  // a press on the UI never places anything
  const float radius = manager->HurdlesBool ? hurdleGap : PlayerGap;
  if (e.GetPhysics().CheckSphere(hit->point, radius, areaMask.value)) return;
  SpawnTheChar(hit->point);
}

engine::GameObject* CubeController::TroopTemplate(const GameManager& m, PlacementKind kind, int32_t level) {
  // Melee and equipped troops change template every second level; the ranged kind has three
  // templates for levels 1 to 3 and keeps its strongest one from level 4 on.
  switch (kind) {
    case PlacementKind::Melee:
      if (level == 1 || level == 2) return m.MelleAttackChar.Get();
      if (level == 3 || level == 4) return m.MelleAttackChar_L2.Get();
      if (level == 5 || level == 6) return m.MelleAttackChar_L3.Get();
      return nullptr;
    case PlacementKind::Ranged:
      if (level == 1) return m.PanelForceChar.Get();
      if (level == 2) return m.PanelForceChar_L2.Get();
      if (level >= 3 && level <= 6) return m.PanelForceChar_L3.Get();
      return nullptr;
    case PlacementKind::Equipped:
      if (level == 1 || level == 2) return m.EquippedForceChar.Get();
      if (level == 3 || level == 4) return m.EquippedForceChar_L2.Get();
      if (level == 5 || level == 6) return m.EquippedForceChar_L3.Get();
      return nullptr;
  }
  return nullptr;
}

namespace {
PlacedKind FeelKindOf(PlacementKind kind) {
  switch (kind) {
    case PlacementKind::Melee: return PlacedKind::Melee;
    case PlacementKind::Ranged: return PlacedKind::Ranged;
    case PlacementKind::Equipped: return PlacedKind::Equipped;
  }
  return PlacedKind::Melee;
}
}  // namespace

void CubeController::SpawnTheChar(engine::Vec3 hit) {
  GameManager* manager = GameManager::instance.Get();
  if (!manager) return;
  const engine::Vec3 p = hit;
  if (manager->MelleAttackCharBool) PlaceTroop(*manager, PlacementKind::Melee, BarOf(manager->MeeleButton), p);
  if (manager->PanelForceCharBool) PlaceTroop(*manager, PlacementKind::Ranged, BarOf(manager->ArrowsButton), p);
  if (manager->EquippedForceCharBool) PlaceTroop(*manager, PlacementKind::Equipped, BarOf(manager->ArrowsButton), p);
  if (manager->HurdlesBool) PlaceHurdle(*manager, p);
}

void CubeController::PlaceTroop(GameManager& manager, PlacementKind kind, RestoreButtonHealth* bar, engine::Vec3 at) {
  if (!bar || !bar->Spend()) return;
  // Paid before the template is chosen: a level without a template keeps the energy spent.
  engine::GameObject* prefab = TroopTemplate(manager, kind, bar->CurrentLevel);
  if (!prefab) return;
  engine::GameObject* troop = engine::Engine::Current().ActiveScene().TryInstantiate(*prefab, at, engine::Identity());
  if (!troop) return;  // the scene is full: the energy stays spent, as for a missing template
  SpawnedGo.emplace_back(troop);
  manager.targetsForEnemy.Add(troop);
  FeelEvents::placement.Invoke(PlacementEvent{FeelKindOf(kind), at, troop});
}

void CubeController::PlaceHurdle(GameManager& manager, engine::Vec3 at) {
  engine::Engine& e = engine::Engine::Current();
  engine::Vec3 p = at;
  // Re-aim the chain before paying, so an empty bar still turns the newest hurdle to the finger.
  if (engine::GameObject* last = lastSpawnedObject.Get(); last && hurdleCount >= 2) {
    p.y = last->Position().y;
    const engine::Vec3 d = p - last->Position();
    if (d.x * d.x + d.z * d.z > 1e-12f) last->LookAt(p);  // on the spot there is no direction to face
    e.GetTweens().MoveY(*last, 0.5f, 0.01f);
  }
  RestoreButtonHealth* bar = BarOf(manager.ObstacleButton);
  if (!bar || !bar->Spend()) return;
  HurdlesManager* hurdles = HurdlesManager::instance.Get();
  engine::GameObject* prefab = hurdles ? hurdles->TemplateForLevel(bar->CurrentLevel) : nullptr;
  if (!prefab) return;  // the energy stays spent and the chain is unchanged
  engine::GameObject* made = e.ActiveScene().TryInstantiate(*prefab, p, engine::Identity());
  if (!made) return;  // the scene is full
  engine::GameObject& hurdle = *made;
  SpawnedGo.emplace_back(&hurdle);
  ScndlastSpawnedObject = lastSpawnedObject;
  lastSpawnedObject = &hurdle;
  if (engine::GameObject* previous = ScndlastSpawnedObject.Get()) hurdle.Rotate({0, previous->EulerAngles().y, 0});
  if (hurdleCount == 0) hurdle.Rotate({0, 90, 0});
  ++hurdleCount;
  FeelEvents::placement.Invoke(PlacementEvent{PlacedKind::Hurdle, p, &hurdle});
}

}  // namespace game
