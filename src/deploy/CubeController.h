#pragma once
// Touch placement: while a finger is held on the battlefield, every frame places one object of
// the kind chosen on the action buttons at the point under the finger, provided no UI element is
// under it, the spot is clear of placed objects (the gap check) and the kind's energy bar can pay.
// The bar's unit level picks the template. Troops are listed as enemy targets at once; hurdles
// placed during one press are lined up into a wall (the hurdle chain).
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/LayerMask.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace game {

class GameManager;
struct TroopKind;

class CubeController : public engine::Component {
 public:
  static engine::Ref<CubeController> instance;

  engine::LayerMask areaMask;  ///< layers of the colliders that occupy a spot
  std::vector<engine::Ref<engine::GameObject>> SpawnedGo;  ///< every placement, in order; never shrinks
  engine::Ref<engine::GameObject> lastSpawnedObject;       ///< newest hurdle of the current press
  engine::Ref<engine::GameObject> ScndlastSpawnedObject;   ///< the hurdle placed before it

  static void Describe(engine::TypeBuilder<CubeController>& t);
  void Awake() override;
  void Start() override;
  void Update() override;

  /// Places objects of every selected kind at the world point `hit`, one section per kind in the
  /// order of the kinds' table (battle/TroopKinds.h). Nothing once the battle is lost.
  void SpawnTheChar(engine::Vec3 hit);
  bool IsPointerOverUIObject() const;

 private:
  void PlaceTroop(GameManager& manager, const TroopKind& kind, engine::Vec3 at);
  void PlaceHurdle(GameManager& manager, const TroopKind& kind, engine::Vec3 at);

  engine::LayerMask layerMask;  // what the finger's ray can hit: "GD" and "Enemy", set on the first frame
  int32_t hurdleCount = 0;      // hurdles placed during the current press
  float hurdleGap = 1;          // gap radius while hurdles are selected [>= 0]
  float PlayerGap = 1;          // gap radius while a troop kind is selected [>= 0]
};

}  // namespace game
