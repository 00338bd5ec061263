#pragma once
// Draws the engine's active scene with OpenGL ES 3 / WebGL2: the battlefield through the main
// camera (lit solids, ground, blob shadows, particles) and then the screen-space UI with text.
// It reads the scene and never changes it. The caller owns the GL context and keeps it current.
#include <memory>
#include <string>

#include "platform/Math.h"

namespace engine {
class Engine;
}
namespace game {
class Feedback;
}

namespace app::render {

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// Builds shaders, meshes and the font atlas. False, with a message in `error`, on failure;
  /// a missing font only leaves text out (and says so in `error`, returning true).
  bool Init(const std::string& fontPath, std::string& error);
  /// Draws every frame with `samples` samples a pixel (smooth edges) into a target of its own and
  /// copies it out, where the context offers that many; 1 (the default) draws straight.
  void SetSamples(int samples);
  /// Also draws the far sides of solids, which are always hidden: slower, and the same picture
  /// (the renderer's tests compare the two).
  void DrawBackFaces(bool on);
  /// Whether this context's renderer runs on the CPU (Mesa's llvmpipe, SwiftShader): there
  /// multisampling costs more than it gives.
  static bool SoftwareRenderer(const std::string& rendererName);
  static std::string RendererName();
  /// One frame into the bound framebuffer of `framebuffer` pixels. The engine's screen size
  /// should already be this size, so the UI is laid out as the game sees it.
  /// `feedback`, when given, adds what it noticed (hit flashes, health bars, numbers, puffs).
  void Render(engine::Engine& engine, engine::Vec2 framebuffer, const game::Feedback* feedback = nullptr);

  /// A line drawn over everything along the top of the screen while it is not empty (the front
  /// end's notices, e.g. that progress cannot be saved).
  std::string notice;

 private:
  void RenderInto(engine::Engine& engine, engine::Vec2 screen, const game::Feedback* feedback);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace app::render
