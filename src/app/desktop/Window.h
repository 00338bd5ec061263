#pragma once
// The desktop front end: a GLFW window with an OpenGL ES 3 context. The mouse is the finger
// (left button), the keys the game knows (A, L, Space, Escape) reach it as key presses, and the
// game runs in real time.
#include <cstdint>
#include <functional>
#include <string>

#include "app/Session.h"
#include "app/render/ShadowList.h"

namespace app {

struct WindowOptions {
  SessionOptions session;
  int32_t width = 540;   ///< window size in screen coordinates (a phone held upright)
  int32_t height = 960;
  int64_t frames = -1;   ///< close after this many frames (-1: when the window is closed)
  double seconds = -1;   ///< close after this many seconds of play (-1: when the window is closed)
  bool tapToPlay = false;  ///< start the battle at once instead of showing the home screen
  bool printStats = false; ///< print frame-time figures when the window closes
  std::string screenshot;  ///< with `frames`: write the last frame to this PNG
  std::string record;      ///< write the replay here when the window closes (or the game fails)
  std::string replay;      ///< show this recorded replay instead of playing (P or Escape pause, S 2x)
  /// The sun's shadows: soft where the renderer affords them, or forced soft or blobs.
  render::ShadowMode shadows = render::ShadowMode::Auto;
  /// Called after every frame, e.g. by an automatic player.
  std::function<void(engine::Engine&)> everyFrame;
};

/// Whether a display to open a window on is present ($DISPLAY or $WAYLAND_DISPLAY).
bool DisplayAvailable();

/// Opens the window and plays until it closes; returns the process exit status (1 without a window,
/// or a replay that went another way than its recording). The window always records: an error
/// or a crash writes the replay so far (to `record`, else beside the preferences store) and says where.
int RunWindow(const WindowOptions& options);

}  // namespace app
