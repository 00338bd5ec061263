#pragma once
// A frame of the game rendered to a PNG without any display: an OpenGL ES 3 context on EGL's
// surfaceless platform draws into a framebuffer object. The battle runs headless with fixed
// frames from tap to play up to the asked time, so the same command gives the same picture.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Session.h"
#include "app/render/ShadowList.h"

namespace app {

struct ShotOptions {
  SessionOptions session;
  std::filesystem::path out;
  int32_t level = 0;     ///< 1 and up: play this level (stored before the scene loads); 0: as stored
  double at = 3;         ///< seconds of game time after tap to play
  /// "" draws at `at`; "clash" at the first hit of the battle, "end" once the end screen shows
  /// (both fail when the battle has not come that far after kMomentLimit seconds); "home" the
  /// home screen `at` seconds after the first frame, without tapping to play.
  std::string moment;
  /// Controls pressed through the UI once the moment is there, in this order (names or paths),
  /// each followed by kPressSettle seconds of frames; nobody else plays from then on.
  std::vector<std::string> presses;
  double after = 0;  ///< seconds of frames after the moment and the presses, before the picture
  std::filesystem::path boxes;  ///< when set: the screen boxes of the drawn frame, as JSON
  int32_t width = 720;
  int32_t height = 1280;
  /// The sun's shadows: soft, as the picture is drawn once and can afford them, unless asked.
  render::ShadowMode shadows = render::ShadowMode::Soft;
  /// Called after every frame, e.g. by an automatic player.
  std::function<void(engine::Engine&)> everyFrame;
};

/// Seconds of frames after each press of `presses` (a shop entry shows its level 0.2 s after the
/// panel first opens).
constexpr double kPressSettle = 0.3;

/// Renders and writes the PNG; returns the process exit status (0 written, 1 no GL, 2 bad input,
/// a press among them that cannot be made).
int RunShot(const ShotOptions& options);

}  // namespace app
