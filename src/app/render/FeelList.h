#pragma once
// What the feedback layer noticed, as drawing commands beside the battle's own: health bars over
// hurt units, floating damage numbers, the "+10" of each paid death flying to the cash label (UI
// commands in screen pixels, origin bottom left), and puffs of dust, smoke and stone in the world
// (particles). Plain data, no graphics API.
#include <vector>

#include <glm/mat4x4.hpp>

#include "app/render/DrawList.h"
#include "app/render/UiList.h"
#include "platform/Math.h"

namespace engine {
class Scene;
}
namespace game {
class Feedback;
}

namespace app::render {

/// `viewProjection` is the camera's (world to clip), `screen` the viewport in pixels, `uiScale`
/// the canvas's scale factor (so text and bars grow with the HUD), `cashTarget` where the "+10"
/// fly to (the cash label's centre, pixels). Bars and damage numbers take the side colours of
/// `palette`, matching the units' own. With `reduceMotion` nothing flies and nothing flashes: no
/// damage numbers, no "+10", bars keep their colour when hit, and the puffs keep a quarter of
/// their particles. The numbers are drawn `textScale` times their size (the player's text size).
void CollectFeel(const game::Feedback& feedback, const glm::mat4& viewProjection, engine::Vec2 screen, float uiScale,
                 engine::Vec2 cashTarget, float now, std::vector<UiCommand>& ui, DrawList& world,
                 Palette palette = Palette::Standard, bool reduceMotion = false, float textScale = 1);

/// The numbers of the attempt on the end screen that shows (enemies defeated, troops lost, cash
/// earned, time), between its title and its first button so they never cover a control; none
/// while the shop is open above it. The cash earned counts up from 0 as the screen shows. At a
/// larger text size (`textScale`) the lines grow as far as the room between title and button allows.
void CollectEndNumbers(const game::Feedback& feedback, const engine::Scene& scene, engine::Vec2 screen, float now,
                       std::vector<UiCommand>& ui, float textScale = 1);

/// Where the cash label is on this screen (its centre), else the top right corner.
engine::Vec2 CashTarget(const engine::Scene& scene, engine::Vec2 screen);

}  // namespace app::render
