#pragma once
// How a level's ground and sky look: the pattern its ground is drawn with, the colours beside the
// ground's own (a second shade for the pattern, the road's, the sky's), and the road from the
// army to the gate as a line of points on the ground, shaped round the level's scenery. It sits
// on the ground object; the renderer reads it and nothing else does (the battle never sees it).
#include <array>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace game {

enum class GroundPattern : int32_t { Tiles = 0, Grass, Earth, Sand, Snow, Stone };

class GroundStyle : public engine::Component {
 public:
  /// The most road points the renderer draws; the content writes no more.
  static constexpr size_t kMaxRoadPoints = 8;

  GroundPattern pattern = GroundPattern::Tiles;
  engine::Color accent{0.30f, 0.50f, 0.22f, 1};     ///< the pattern's second shade (the ground's look has the first)
  engine::Color roadColor{0.62f, 0.52f, 0.38f, 1};
  engine::Color skyTop{0.36f, 0.58f, 0.88f, 1};
  engine::Color skyHorizon{0.62f, 0.80f, 0.95f, 1};  ///< also the haze the far ground fades into
  float roadWidth = 5.2f;                             ///< metres [> 0]
  /// The road's middle line, x and z in the ground object's own space, army end to gate end;
  /// fewer than two points: no road. [at most kMaxRoadPoints]
  std::vector<engine::Vec2> road;

  static void Describe(engine::TypeBuilder<GroundStyle>& t);
};

}  // namespace game

template <>
struct engine::EnumNames<game::GroundPattern> {
  static constexpr std::array<std::string_view, 6> names{"Tiles", "Grass", "Earth", "Sand", "Snow", "Stone"};
};
