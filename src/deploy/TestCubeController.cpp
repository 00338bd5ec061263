/*
 * Measures a held drag: the press stores its screen position, and while the button stays down each
 * frame splits the distance from it into steps and a remainder. A frame without a main camera, or
 * whose pointer ray hits nothing on the masked layers, leaves the last measurement standing.
 */
#include "deploy/TestCubeController.h"

#include <cmath>
#include <limits>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"

namespace game {

engine::Ref<TestCubeController> TestCubeController::instance;

void TestCubeController::Describe(engine::TypeBuilder<TestCubeController>& t) {
  t.Field("areaMask", &TestCubeController::areaMask)
      .Field("gap", &TestCubeController::gap)
      .Field("pressPosition", &TestCubeController::pressPosition)
      .Field("dragSteps", &TestCubeController::dragSteps)
      .Field("dragRemainder", &TestCubeController::dragRemainder)
      .Field("layerMask", &TestCubeController::layerMask);
}

void TestCubeController::Awake() { instance = this; }

void TestCubeController::Start() {
  engine::Engine::Current().targetFrameRate = 300;
  layerMask.value = engine::Layers::GetMask({"GD", "Enemy"});
}

void TestCubeController::Update() {
  if (engine::Input::GetMouseButtonDown()) pressPosition = engine::Input::MousePosition();
  if (!engine::Input::GetMouseButton()) return;
  engine::Log::Info("t1");
  engine::Camera* camera = engine::Camera::main.Get();
  if (!camera) return;
  const engine::Ray ray = camera->ScreenPointToRay(engine::Input::MousePosition());
  if (!engine::Engine::Current().GetPhysics().Raycast(ray.origin, ray.direction, layerMask.value)) return;
  // The measurement of an unfinished drag placement: kept for whoever builds on it, used by nothing.
  const float distance = glm::length(engine::Input::MousePosition() - pressPosition);
  // Written as a negation so that NaN leaves here along with zero and negative values.
  if (!(gap > 0)) return;
  const float steps = std::floor(distance / gap);
  // Casting a float beyond the int32_t range is undefined, so such a count becomes 0. A 130 pixel
  // drag with a gap of 50 gives 2 steps and a remainder of 30.
  dragSteps = steps < static_cast<float>(std::numeric_limits<int32_t>::max()) ? static_cast<int32_t>(steps) : 0;
  dragRemainder = std::fmod(distance, gap);
}

}  // namespace game
