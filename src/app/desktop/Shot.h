#pragma once
// A frame of the game rendered to a PNG without any display: an OpenGL ES 3 context on EGL's
// surfaceless platform draws into a framebuffer object. The battle runs headless with fixed
// frames from tap to play up to the asked time, so the same command gives the same picture.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "app/Session.h"

namespace app {

struct ShotOptions {
  SessionOptions session;
  std::filesystem::path out;
  int32_t level = 0;     ///< 1 and up: play this level (stored before the scene loads); 0: as stored
  double at = 3;         ///< seconds of game time after tap to play
  /// "" draws at `at`; "clash" at the first hit of the battle, "end" once the end screen shows
  /// (both fail when the battle has not come that far after kMomentLimit seconds); "home" the
  /// home screen `at` seconds after the first frame, with no tap to play.
  std::string moment;
  std::filesystem::path boxes;  ///< when set: the screen boxes of the drawn frame, as JSON
  int32_t width = 720;
  int32_t height = 1280;
  /// Called after every frame, e.g. by an automatic player.
  std::function<void(engine::Engine&)> everyFrame;
};

/// Renders and writes the PNG; returns the process exit status (0 written, 1 no GL, 2 bad input).
int RunShot(const ShotOptions& options);

}  // namespace app
