#pragma once
// A drag-placement prototype kept beside the real placement: while the finger is held it logs
// "t1" and measures the drag from the press in steps of `gap`, but it places nothing.
#include "platform/Component.h"
#include "platform/LayerMask.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace game {

class TestCubeController : public engine::Component {
 public:
  static engine::Ref<TestCubeController> instance;

  engine::LayerMask areaMask;
  float gap = 1;               ///< screen pixels per drag step [> 0]
  engine::Vec2 pressPosition{0, 0};
  int32_t dragSteps = 0;       ///< whole steps of `gap` between the press and the finger
  float dragRemainder = 0;     ///< what is left over after the whole steps

  static void Describe(engine::TypeBuilder<TestCubeController>& t);
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  engine::LayerMask layerMask;
};

}  // namespace game
