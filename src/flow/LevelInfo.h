#pragma once
// One level of the battle scene: the root of its objects and the two marks the player object and
// the camera are moved to when it is chosen. A value record, copied by value.
#include <tuple>

#include "platform/GameObject.h"
#include "platform/TypeInfo.h"

namespace game {

struct LevelInfo {
  engine::Ref<engine::GameObject> levelData;       ///< activated when the level is chosen
  engine::Ref<engine::GameObject> playerSpawn;     ///< pose given to the player object
  engine::Ref<engine::GameObject> cameraPosition;  ///< pose given to the camera

  static constexpr auto Fields() {
    return std::make_tuple(engine::Member("levelData", &LevelInfo::levelData),
                           engine::Member("playerSpawn", &LevelInfo::playerSpawn),
                           engine::Member("cameraPosition", &LevelInfo::cameraPosition));
  }
};

}  // namespace game
