#pragma once
// A whole frame's picture as plain data, collected from the engine and the feedback layer without
// any graphics API: the world's draw list seen through the main camera, the ground and sky, the
// UI commands in drawing order (the feedback's numbers, the HUD, the end screen's numbers, the
// front end's notice) and the units drawn on cards with their own views. The GL renderer only
// uploads and draws this; reading the engine never changes it.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "app/render/DrawList.h"
#include "app/render/UiList.h"
#include "platform/Math.h"

namespace engine {
class Engine;
}
namespace game {
class Feedback;
}

namespace app::render {

/// A unit drawn from its own looks inside a UI rectangle (a card's picture).
struct Picture {
  size_t command = 0;  ///< the Model command of the frame's UI it fills
  CameraView view;     ///< its viewport is the command's rectangle
  DrawList list;
};

struct Frame {
  engine::Vec2 screen{1, 1};  ///< pixels
  /// Whether the main camera sees the world this frame (`view` and `list` then hold it).
  bool world = false;
  CameraView view;
  glm::vec3 light{0, 1, 0};  ///< towards the sun, unit length
  /// Where the sky shows from, up to the top of the view (-1 its bottom, 1 its top, as GL's
  /// clip space has it): just under the horizon; 1 or more when the view looks down below it.
  float skyFrom = -1;
  DrawList list;             ///< the world's solids, ground, shadows and particles; its look is the sky's too
  std::vector<UiCommand> ui;
  std::vector<Picture> pictures;  ///< in the order of their commands
  /// What collecting the world keeps for the next frame (collect into the same Frame each frame).
  SceneCache cache;
  UiCache uiCache;  ///< and the UI (the canvases it found)
  /// Whether the world's units are drawn whole, posed in the vertex shader (SceneCache::SetPosed);
  /// off, every part of every unit is an instance of its own, as before.
  bool posedUnits = true;
};

/// Collects the frame of the engine's active scene on a screen of `screen` pixels (the engine's
/// screen size should already be this, so the UI is laid out as the game sees it). `feedback`,
/// when given, adds what it noticed (hit flashes, health bars, numbers, puffs); `notice`, when not
/// empty, is a line over the HUD's top row (the front end's, e.g. that progress cannot be saved).
void CollectFrame(engine::Engine& engine, engine::Vec2 screen, const game::Feedback* feedback,
                  const std::string& notice, Frame& out);

/// Where the horizon of a view with no roll is, from the bottom of the view (-1) to its top (1),
/// a little lowered so the sky's haze meets the ground's; above 1 when the view looks down past
/// it, -1 when it looks up past it.
float SkyFrom(const CameraView& view);

/// The notice band: a dark red strip across the screen just under the HUD's top row, one line of
/// text; `textScale` times as tall at a larger text size.
void AddNotice(std::vector<UiCommand>& commands, const std::string& words, engine::Vec2 screen, float textScale = 1);

}  // namespace app::render
