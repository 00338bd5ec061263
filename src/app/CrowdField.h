#pragma once
// A crowd on the battle field: the battle scene's level army replaced by N units, half on each
// side in two blocks facing each other across a line, troops cloned from the battle manager's
// templates and listed as placement lists them, enemies cloned from the scene's enemy templates
// into the level's army (which the tap to play wakes). The benchmarks measure on it and the
// page's warm-up plays it.
#include <cstddef>

#include "platform/Math.h"

namespace engine {
class Engine;
}

namespace app {

inline constexpr float kCrowdFieldWidth = 36;  // the level's ground is 40 m wide; a margin to its edges
inline constexpr float kCrowdLineZ = 16;       // the armies face each other across this line
inline constexpr float kCrowdGap = 3;          // half the distance between the front ranks: in sensor range

/// Where unit `i` of a side stands in a crowd of `units`: a grid whose spacing fits one side's
/// half of the units in a block as wide as the field.
engine::Vec3 CrowdSlot(size_t units, size_t i, bool enemySide);

/// Puts a crowd of `units` on the engine's battle scene (loaded, its first frame played): the
/// level's army goes (one step lets it), the crowd takes its place. Throws std::runtime_error
/// naming what the scene lacks.
void PopulateCrowd(engine::Engine& engine, size_t units);

}  // namespace app
