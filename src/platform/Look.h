#pragma once
// How an object looks: a simple solid (box, sphere, capsule, cylinder, cone) with a size, an
// offset and a colour. Units, hurdles, scenery and projectiles are built from a few of these on
// their own objects and children. A pose role tells the renderer which part moves with the
// nearest animation (legs swing while running, weapons swing while attacking, bodies bob).
#include <array>
#include <string_view>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace engine {

enum class LookShape : int32_t { Box = 0, Sphere = 1, Capsule = 2, Cylinder = 3, Cone = 4 };
enum class PoseRole : int32_t { None = 0, Body = 1, Leg = 2, Weapon = 3, Head = 4 };

class Look : public Component {
 public:
  LookShape shape = LookShape::Box;
  Vec3 size{1, 1, 1};      ///< world units before the object's scale
  Vec3 offset{0, 0, 0};    ///< from the object's origin, in its local space
  Color color{0.8f, 0.8f, 0.8f, 1};
  PoseRole pose = PoseRole::None;
  float phase = 0;         ///< seconds added to the pose clock, so legs and arms alternate
  bool castShadow = true;
  static void Describe(TypeBuilder<Look>& t) {
    t.Field("shape", &Look::shape)
        .Field("size", &Look::size)
        .Field("offset", &Look::offset)
        .Field("color", &Look::color)
        .Field("pose", &Look::pose)
        .Field("phase", &Look::phase)
        .Field("castShadow", &Look::castShadow);
  }
};

}  // namespace engine

template <>
struct engine::EnumNames<engine::LookShape> {
  static constexpr std::array<std::string_view, 5> names{"Box", "Sphere", "Capsule", "Cylinder", "Cone"};
};
template <>
struct engine::EnumNames<engine::PoseRole> {
  static constexpr std::array<std::string_view, 5> names{"None", "Body", "Leg", "Weapon", "Head"};
};
