#pragma once
// What the teaching hints add to the picture, as plain data (no graphics API): the glow behind
// the walls control while it pulses, and the view that frames a unit drawn on a card.
#include <vector>

#include "app/render/DrawList.h"
#include "app/render/UiList.h"
#include "platform/Math.h"
#include "platform/RectTransform.h"

namespace app::render {

/// The glow of the walls control (game::WallsPulse), behind the control: nothing while it is
/// off or the control is not on screen. Drawn before the UI so the control stands on it; `unit`
/// is the HUD's scale (UiUnit).
void CollectWallsPulse(float unit, std::vector<UiCommand>& ui);

/// The camera that shows `unit` (its solids, as CollectObject gives them) whole inside `rect` of
/// the screen: from in front of it (its `forward`), turned `yaw` degrees about the up axis and
/// looking down `pitch` degrees, as near as the rectangle allows. The viewport is `rect`.
CameraView PictureView(const DrawList& unit, const engine::ScreenRect& rect, engine::Vec3 forward, float yaw,
                       float pitch);

}  // namespace app::render
