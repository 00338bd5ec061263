#pragma once
// Draws a collected frame (FrameList.h) with OpenGL ES 3 / WebGL2: the sky, the battlefield
// through its view (lit solids, the patterned ground, the sun's soft shadows or blob shadows,
// particles) and then the screen-space UI with text and the cards' units. It only uploads and
// draws what the frame holds: what to draw is decided in the collecting (and whether the shadows
// are soft, in ShadowList.h). The caller owns the GL context and keeps it current.
#include <memory>
#include <string>

#include "app/render/ShadowList.h"
#include "platform/Math.h"

namespace app::render {

struct Frame;
struct FontSources;

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// Builds shaders, meshes and the font atlas. False, with a message in `error`, on failure;
  /// a missing font only leaves text out (and says so in `error`, returning true).
  bool Init(const std::string& fontPath, std::string& error);
  /// The same with the game's fonts (FindFonts): every language's glyphs in the atlas.
  bool Init(const FontSources& fonts, std::string& error);
  /// Draws every frame with `samples` samples a pixel (smooth edges) into a target of its own and
  /// copies it out, where the context offers that many; 1 (the default) draws straight.
  void SetSamples(int samples);
  /// Also draws the far sides of solids, which are always hidden: slower, and the same picture
  /// (the renderer's tests compare the two).
  void DrawBackFaces(bool on);
  /// How the sun's shadows are drawn (ShadowList.h): soft where this renderer affords them (the
  /// default), or always soft, or always the blobs. Soft shadows the context cannot draw are blobs.
  void SetShadows(ShadowMode mode);
  /// The sun's depth map's texels a side (1024 unless set); a size the context refuses leaves the
  /// blobs. For tests and benchmarks.
  void SetShadowMapTexels(int texels);
  /// Whether the last frame's world was drawn with soft shadows (else with the blobs).
  bool DrewSoftShadows() const;
  /// Draws round solids small on the screen, and units drawn whole far away, in their cheaper
  /// forms (FarMesh; the default); off, every solid in its full form (the tests compare the ways
  /// of drawing units without the two choosing their forms differently).
  void DrawFarForms(bool on);
  /// Draws units drawn whole a few pixels tall in their least form (PosedKind::least: boxes for
  /// round parts, the smallest parts and the undersides left out; with the far forms on); off (the
  /// default: on the software rasteriser it saved no measurable time), they take the far form as
  /// units further in do.
  void DrawLeastForms(bool on);
  /// Leaves out the see-through draws of hidden enemies drawn whole that nothing but enemies can
  /// cover (CullList.h; the default); off, every enemy drawn whole is drawn see-through. The
  /// picture is the same either way.
  void CullSeeThrough(bool on);
  /// How many enemies drawn whole the last frame drew see-through.
  size_t SeeThroughDrawn() const;
  /// Whether this context's renderer runs on the CPU (Mesa's llvmpipe, SwiftShader): there
  /// multisampling costs more than it gives.
  static bool SoftwareRenderer(const std::string& rendererName);
  static std::string RendererName();
  /// One frame into the bound framebuffer of `framebuffer` pixels (the size the frame was
  /// collected for).
  void Render(const Frame& frame, engine::Vec2 framebuffer);

 private:
  void RenderInto(const Frame& frame, engine::Vec2 screen);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace app::render
