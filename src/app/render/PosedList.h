#pragma once
// Units drawn whole: every part of a unit in one mesh of its kind, posed in the vertex shader.
//
// A unit (an object with an animator, its looks on objects that keep their places under it) is
// drawn as one instance: its world matrix, how bright it is flashing, and its parts' motions in
// its animator's pose. A horse's rider, which has an animator of its own and turns on the saddle
// as it aims, is a unit of its own. The kind's mesh holds every part's vertices in the unit's
// space, each with what moves it: the channel of its role and phase, the point and axis a leg or
// a weapon turns about, and the direction a body bobs along. The motions are PoseTransform's, so
// a posed unit looks as its parts drawn one by one do. Two units with the same looks in the same
// places share a kind.
//
// Plain data and arithmetic, no graphics API: the collector builds kinds and instances, the GL
// renderer uploads and draws them, and tests expand an instance into its parts here on the CPU.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "app/render/DrawList.h"
#include "platform/Look.h"
#include "platform/Math.h"

namespace app::render {

/// A unit's looks as the collector found them: its objects in the scene's order, each with its
/// place under its parent and its looks. Two units that read the same share a kind.
struct PosedShape {
  struct Node {
    int32_t parent = -1;  ///< within the shape; -1 for the unit's own object
    engine::Vec3 position{0, 0, 0};  ///< local to the parent (the unit's own object: none)
    engine::Quat rotation{1, 0, 0, 0};
    engine::Vec3 scale{1, 1, 1};
    uint8_t slot = 0;  ///< which of the instance's poses moves its looks (the collector gives every unit one: 0)
    uint32_t firstLook = 0, lookCount = 0;
    bool operator==(const Node&) const = default;
  };
  struct Part {
    engine::LookShape shape = engine::LookShape::Box;
    engine::Vec3 size{1, 1, 1}, offset{0, 0, 0};
    engine::Color color;
    engine::PoseRole pose = engine::PoseRole::None;
    float phase = 0;
    bool castShadow = true;
    bool operator==(const Part&) const = default;
  };
  std::vector<Node> nodes;
  std::vector<Part> looks;
  Palette palette = Palette::Standard;
  bool operator==(const PosedShape&) const = default;
  size_t Hash() const;
};

/// A look's part as a posed kind holds it: its mesh, its rest matrix in the unit's space (unit
/// mesh to unit space, unposed) and what moves it.
struct PosedPart {
  Mesh mesh = Mesh::Box;
  glm::mat4 rest{1.0f};
  engine::PoseRole role = engine::PoseRole::None;
  float phase = 0;
  uint8_t slot = 0;
  int32_t channel = -1;      ///< the kind's channel that moves it (-1: it stays as it is)
  glm::vec3 pivot{0, 0, 0};  ///< the point a turn goes about, in the unit's space
  glm::vec3 axis{1, 0, 0};   ///< the axis of a turn (unit length; a mirrored part's points the other way)
  glm::vec3 lift{0, 1, 0};   ///< the part's own up in the unit's space, as long as its scale: a bob's direction
  engine::Color color;       ///< in the kind's palette
};

/// A vertex of a kind's mesh: where it is in the unit's space unposed, its normal there, its
/// colour, and its part's motion (pivot, axis, lift; its channel, or -1, and slot in `part`).
struct PosedVertex {
  glm::vec3 pos, normal;
  glm::vec4 color;
  glm::vec3 pivot, axis, lift;
  glm::vec3 part;  ///< channel (-1: none), slot, 0
};

struct PosedMesh {
  std::vector<PosedVertex> vertices;
  std::vector<uint32_t> indices;  ///< three a triangle, every one wound as the unit meshes are
};

/// A blob shadow a kind casts, in the unit's space: the look's centre and its footprint's two sides.
struct PosedShadow {
  glm::vec3 centre, sideX, sideZ;
};

struct PosedKind {
  /// What moves its parts: each role, phase and slot its moving parts have, once. An instance
  /// carries each channel's motion, worked out on the CPU once a unit (ChannelMotion), so a
  /// vertex only picks its part's.
  struct Channel {
    engine::PoseRole role = engine::PoseRole::None;
    float phase = 0;
    uint8_t slot = 0;
  };
  static constexpr size_t kMostChannels = 8;
  std::vector<Channel> channels;
  PosedShape shape;
  std::vector<PosedPart> parts;  ///< in the order the per-part collection lists them
  PosedMesh mesh;  ///< from the unit meshes
  PosedMesh far;   ///< from their cheaper forms (FarMesh), for units small on the screen
  /// From their least forms (LeastMesh), without the parts much smaller than `roundSide`
  /// (kLeastDropShare of it: crests, buckles), for units a few pixels tall.
  PosedMesh least;
  static constexpr float kLeastDropShare = 0.35f;
  std::vector<PosedShadow> shadows;
  /// The middle of its round parts' largest sides (0 without any), in the unit's space: a unit is
  /// drawn far when a part that size is small for its distance, as a part drawn alone would be.
  float roundSide = 0;
};

/// The kinds one collector has built, never changed once built (the renderer uploads each once).
struct PosedKinds {
  std::vector<PosedKind> kinds;
};

/// The kind of `shape`, or none where its objects are not all turned and scaled alike on every
/// axis (a squashed object under a turned one, whose parts a turn would skew).
std::optional<PosedKind> BuildPosedKind(const PosedShape& shape);

/// How far a part of `role` turns (radians, about its axis) and rises (times its lift) in `pose`:
/// PoseTransform's motions, as the vertex shader works them out.
struct PoseMotion {
  float angle = 0, rise = 0;
};
PoseMotion MotionOf(engine::PoseRole role, const PoseState& pose, float phase);
/// A channel's motion as an instance carries it to the vertex shader: a turn as its sine and
/// cosine, a rise as the rise and 2 (no cosine is above 1).
glm::vec2 ChannelMotion(const PoseMotion& m);
/// The motion of `part` in `pose` as a matrix of the unit's space, as the vertex shader applies it.
glm::mat4 PosedMotion(const PosedPart& part, const PoseState& pose);
/// The world matrices of an instance's parts (unit mesh to world), in the kind's order: the
/// shader's arithmetic done on the CPU, for tests.
void ExpandPosed(const PosedKind& kind, const PosedInstance& instance, std::vector<std::pair<Mesh, glm::mat4>>& out);

}  // namespace app::render
