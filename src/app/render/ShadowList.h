#pragma once
// The sun's shadows as plain data: whether a frame draws them soft, from a depth map seen from the
// sun, or as the blob discs under each object, and the box of the world that depth map covers.
// Worked out without any graphics API, so it is testable headless; the GL renderer only follows it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace app::render {

struct CameraView;

/// How the renderer shades what stands in the sun. `Auto` draws soft shadows where the renderer
/// can afford them (AffordsSoftShadows) and the blob discs elsewhere; `Soft` and `Blobs` force one
/// (tests, benchmarks, a picture drawn once). Soft shadows that cannot be drawn at all (no depth
/// map on this context) always fall back to the blobs.
enum class ShadowMode : int32_t { Auto = 0, Soft, Blobs };

/// The most solids a frame may hold for `Auto` to draw soft shadows: every solid is drawn once
/// more into the sun's depth map, so a crowd's frame (a big wave of the Horde) keeps the blobs.
/// Once the blobs are drawn, soft shadows come back only under kSoftShadowsAgain, so a crowd about
/// the limit does not switch between the two from frame to frame.
inline constexpr size_t kSoftShadowSolids = 6000;
inline constexpr size_t kSoftShadowsAgain = 5000;

/// Whether `Auto` draws soft shadows for a frame of `solids` solids on this renderer, after a
/// frame drawn with them (`softBefore`) or without. A renderer that runs on the processor (Mesa's
/// llvmpipe, SwiftShader) pays for every pixel and texel itself and keeps the blobs; a picture
/// drawn once can still ask for `Soft`.
bool AffordsSoftShadows(size_t solids, bool softwareRenderer, bool softBefore = true);

/// Whether a frame is drawn with soft shadows: `mode` as the front end set it, the frame's solids,
/// the renderer, whether this context has a depth map to draw them with, and whether the frame
/// before had them.
bool SoftShadowsFor(ShadowMode mode, size_t solids, bool softwareRenderer, bool depthMapReady, bool softBefore = true);

/// The box of the world the sun's depth map covers this frame: seen along the sun's rays, the part
/// of the ground the camera sees (and what stands on it up to a unit's height) within `reach` of
/// the eye, squared to whole steps and snapped to whole texels, so that the shadows' edges do not
/// crawl while the view eases.
struct SunBox {
  bool valid = false;      ///< false when the view sees none of the ground within reach
  glm::mat4 view{1.0f};    ///< world to the sun's view (looking along the sun's rays)
  glm::mat4 projection{1.0f};
  glm::vec2 origin{0, 0};  ///< the box's corner in the sun's view, metres, on the texel grid
  glm::vec2 size{0, 0};    ///< metres across, a whole number of steps
  glm::vec2 texel{0, 0};   ///< metres a texel of the depth map covers, across and up
  float nearDepth = 0, farDepth = 0;  ///< along the sun's rays
  float reach = 0;         ///< how far from the eye shadows are drawn (they fade out towards it)

  glm::mat4 ViewProjection() const { return projection * view; }
  /// World to depth-map coordinates: x, y and depth each from 0 to 1 inside the box.
  glm::mat4 MapMatrix() const;
};

/// What a SunBox fits: the depth map's texels a side, the reach, how high above the ground the
/// shadows that fall on solids must be kept, and how far towards the sun casters may stand.
struct SunFit {
  int32_t texels = 1024;
  float reach = 90.0f;
  float standing = 3.0f;   ///< metres above the ground that still receive shadows
  float casters = 40.0f;   ///< metres above the slab, towards the sun, that still cast
  float step = 4.0f;       ///< the box grows and shrinks in whole steps of this many metres
};

/// The corners of what `view` sees of the slab from `groundY` to `groundY + fit.standing`, within
/// `fit.reach` of the eye (none when it sees none of it).
std::vector<glm::vec3> SeenSlab(const CameraView& view, float groundY, const SunFit& fit = {});

/// The sun's box for this frame. `towardSun` points at the sun (unit length or not); `previous`,
/// when valid, is last frame's box: its size is kept while the view still fits in it and fills
/// enough of it, so the texels stay where they were.
SunBox FitSunBox(const CameraView& view, float groundY, glm::vec3 towardSun, const SunBox& previous,
                 const SunFit& fit = {});

}  // namespace app::render
