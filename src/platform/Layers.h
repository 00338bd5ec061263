#pragma once
// The named physics layers of objects and masks (kept apart from the physics so the scene file
// reader can name them without it).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

/// Named layers 0..31. "Default" is 0; other names get the next free index when first named.
class Layers {
 public:
  static int NameToLayer(std::string_view name);  ///< -1 when all 32 are taken
  static std::string LayerToName(int layer);
  static uint32_t GetMask(std::initializer_list<std::string_view> names);
};

}  // namespace engine
