#include "deploy/CubeController.h"

#include <cmath>

#include "battle/GameManager.h"
#include "battle/TroopKinds.h"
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
  // Replaces whatever value the described layerMask field held; areaMask is left as it was set.
  layerMask.value = engine::Layers::GetMask({"GD", "Enemy"});
}

// Without a current event system it falls back to a UI raycast at the pointer, and without a scene
// it answers false.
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
  bool wall = false;  // walls keep their own gap while a wall kind is chosen
  for (const TroopKind& kind : kTroopKinds) wall = wall || (kind.placing == Placing::Wall && manager->*kind.selected);
  const float radius = wall ? hurdleGap : PlayerGap;
  if (e.GetPhysics().CheckSphere(hit->point, radius, areaMask.value)) return;
  SpawnTheChar(hit->point);
}

void CubeController::SpawnTheChar(engine::Vec3 hit) {
  GameManager* manager = GameManager::instance.Get();
  // Once the gate has broken the field is the enemy's: a touch places nothing (and the selection
  // still set from before the loss must not let it), until the scene is loaded again.
  if (!manager || manager->levelFail) return;
  // Normally one kind is selected; were several, each would place at the point from its own bar.
  for (const TroopKind& kind : kTroopKinds) {
    if (!(manager->*kind.selected)) continue;
    if (kind.placing == Placing::Wall) PlaceHurdle(*manager, kind, hit);
    else PlaceTroop(*manager, kind, hit);
  }
}

void CubeController::PlaceTroop(GameManager& manager, const TroopKind& kind, engine::Vec3 at) {
  RestoreButtonHealth* bar = BarOf(manager.*kind.bar);
  if (!bar || !bar->Spend()) return;
  // Paid before the template is chosen: a level without a template keeps the energy spent.
  engine::GameObject* prefab = TemplateAt(manager, kind, bar->CurrentLevel);
  if (!prefab) return;
  engine::GameObject* troop = engine::Engine::Current().ActiveScene().TryInstantiate(*prefab, at, engine::Identity());
  if (!troop) return;  // the scene is full: the energy stays spent, as for a missing template
  SpawnedGo.emplace_back(troop);
  manager.targetsForEnemy.Add(troop);
  FeelEvents::placement.Invoke(PlacementEvent{kind.kind, at, troop});
}

void CubeController::PlaceHurdle(GameManager& manager, const TroopKind& kind, engine::Vec3 at) {
  engine::Engine& e = engine::Engine::Current();
  engine::Vec3 p = at;
  // Re-aim the chain before paying, so an empty bar still turns the newest hurdle to the finger.
  if (engine::GameObject* last = lastSpawnedObject.Get(); last && hurdleCount >= 2) {
    p.y = last->Position().y;
    const engine::Vec3 d = p - last->Position();
    if (d.x * d.x + d.z * d.z > 1e-12f) last->LookAt(p);  // on the spot there is no direction to face
    e.GetTweens().MoveY(*last, 0.5f, 0.01f);
  }
  RestoreButtonHealth* bar = BarOf(manager.*kind.bar);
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
  FeelEvents::placement.Invoke(PlacementEvent{kind.kind, p, &hurdle});
}

}  // namespace game
