#pragma once
// The state dump: every scene object in hierarchy order with its path, tag, layer, active flags,
// world position and every component's fields by name, plus game time, frame and scene name.
#include <string>
#include <vector>

#include "platform/TypeInfo.h"

namespace engine {
class Engine;
/// `paths`: when not empty, only objects at these paths or below them are listed.
Json DumpState(Engine& engine, const std::vector<std::string>& paths = {});
}  // namespace engine
