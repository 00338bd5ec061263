#pragma once
// What the battlefield looks like this frame, as plain data: solids by mesh with their world
// matrices and colours, blob shadows, particles and the ground. Built from the scene without
// touching any graphics API, so it is testable headless and the GL renderer only uploads it.
// Reading the scene never changes it.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/Look.h"
#include "platform/Math.h"

namespace engine {
class Animator;
class Camera;
class GameObject;
class Scene;
}  // namespace engine

namespace app::render {

/// Unit meshes: box and sphere fill [-0.5, 0.5]^3; cylinder and cone stand on the y axis from
/// -0.5 to 0.5 with radius 0.5; the disc lies flat (y = 0) with radius 0.5.
enum class Mesh : int32_t { Box = 0, Sphere, Cylinder, Cone, Disc };
inline constexpr size_t kMeshCount = 5;

struct Instance {
  glm::mat4 model{1.0f};
  engine::Color color;
};

struct DrawList {
  std::array<std::vector<Instance>, kMeshCount> solids;
  std::vector<Instance> ground;     ///< boxes drawn with the ground's checker shading
  std::vector<Instance> shadows;    ///< discs on the ground under objects that cast a shadow
  std::vector<Instance> particles;  ///< boxes with fading alpha, drawn after the solids
  float groundY = 0;                ///< top of the ground the shadows lie on
  size_t SolidCount() const;
  void Clear();
};

/// What a unit is doing, as far as its look goes.
enum class PoseKind : int32_t { Idle = 0, Run, Attack, Win };
struct PoseState {
  PoseKind kind = PoseKind::Idle;
  float time = 0;  ///< seconds into the pose (the state's clip time, else the game time)
};

/// The pose of an animator: its base layer's current state by name ("Run"/"Ride" run,
/// "Attack"/"Shoot"/"Throw" attack, "Win" cheers), or, without a controller, its bool parameters.
PoseState PoseOf(const engine::Animator* animator, float now);
/// The extra local transform of a look's part in a pose, applied before its size.
glm::mat4 PoseTransform(engine::PoseRole role, const PoseState& pose, float phase, engine::Vec3 size);
/// Local matrices (unit mesh to the look's local space) for one look's shape; a capsule is three.
void ShapeParts(const engine::Look& look, std::vector<std::pair<Mesh, glm::mat4>>& out);

/// The object's world matrix from its position, rotation and lossy scale.
glm::mat4 WorldMatrix(const engine::GameObject& g);

/// How bright an object is drawn beyond its colours: 0 as authored, 1 white (a unit just hit).
/// Read for every object with looks below it; none means 0 everywhere.
using FlashOf = std::function<float(const engine::GameObject&)>;

/// Collects every visible solid of the scene (objects under a canvas are UI, not world).
void CollectScene(const engine::Scene& scene, float now, DrawList& out, const FlashOf& flash = {});
/// Collects one object and everything under it (no ground, no shadows), as the scene would draw it.
void CollectObject(const engine::GameObject& object, float now, DrawList& out);

struct CameraView {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  engine::Vec2 viewportOrigin{0, 0};  ///< pixels
  engine::Vec2 viewportSize{1, 1};
  engine::Vec3 position{0, 0, 0};
};
/// The GL matrices of a camera on a screen of this size (the world is left-handed, with the
/// camera looking along its +z; GL looks along -z, so the view flips z).
CameraView ViewOf(const engine::Camera& camera, engine::Vec2 screen);

}  // namespace app::render
