#pragma once
// What the battlefield looks like this frame, as plain data: solids by mesh with their world
// matrices and colours, blob shadows, particles and the ground. Built from the scene without
// touching any graphics API, so it is testable headless and the GL renderer only uploads it.
// Reading the scene never changes it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/Look.h"
#include "platform/Math.h"

namespace engine {
class Animator;
class Camera;
class GameObject;
class Preferences;
class Scene;
}  // namespace engine
namespace game {
class Feedback;
}

namespace app::render {

/// The colours the two sides are drawn in. `Standard` is the content's own (bright blue troops,
/// crimson enemies). `ColourBlind` (the player's "Settings.ColourBlind") draws the troops a deep
/// blue and the enemies orange, far apart in lightness too, so the sides stay apart when red and
/// green (or blue and yellow) look alike. Only drawing changes: the scene is read as it is.
enum class Palette : int32_t { Standard = 0, ColourBlind };

struct SideColours {
  engine::Color troop, troopDark;  ///< the troops' bodies and trims (and their arrows)
  engine::Color enemy, enemyDark;  ///< the enemies'
  engine::Color troopBar, enemyBar;    ///< health bars
  engine::Color troopHurt, enemyHurt;  ///< damage numbers over a hurt troop, a hurt enemy
};
/// The palette the player chose ("Settings.ColourBlind" 1), else the standard one.
Palette PaletteFor(const engine::Preferences& prefs);
/// Whether the player asked for reduced motion ("Settings.ReduceMotion" 1): no hit flashes, no
/// flying numbers, a quarter of the particles (the view's shake is the view rig's to drop).
bool ReduceMotionFor(const engine::Preferences& prefs);
/// How many of `count` particles are drawn: all, or with reduced motion a quarter (at least one
/// of any).
constexpr int32_t ThinnedParticles(int32_t count, bool few) { return few && count > 0 ? (count + 3) / 4 : count; }
/// Standard's troop and enemy colours are the ones tools/make_battle.py gives the models (taken
/// from assets/sides.json when the renderer is built).
const SideColours& SideColoursOf(Palette palette);
/// A look's authored colour as `palette` draws it: the content's side colours become the
/// palette's (alpha kept), every other colour stays as it is.
engine::Color InPalette(engine::Color authored, Palette palette);

/// Unit meshes: box and sphere fill [-0.5, 0.5]^3; cylinder and cone stand on the y axis from
/// -0.5 to 0.5 with radius 0.5; the disc lies flat (y = 0) with radius 0.5.
enum class Mesh : int32_t { Box = 0, Sphere, Cylinder, Cone, Disc };
inline constexpr size_t kMeshCount = 5;

struct Instance {
  glm::mat4 model{1.0f};
  engine::Color color;
};

/// How the ground and the sky are drawn: the level's ground style (game::GroundStyle) as plain
/// data, in world space; scenes without one get the plain tiles under a light blue sky.
struct GroundLook {
  /// The ground's pattern, as game::GroundPattern numbers it: 0 tiles, 1 grass, 2 dry earth,
  /// 3 sand, 4 snow, 5 stone.
  int32_t pattern = 0;
  engine::Color accent{0.30f, 0.50f, 0.22f, 1};  ///< the pattern's second shade
  engine::Color road{0.62f, 0.52f, 0.38f, 1};
  engine::Color skyTop{0.36f, 0.58f, 0.88f, 1};
  engine::Color skyHorizon{0.62f, 0.80f, 0.95f, 1};
  engine::Color shadow{0.05f, 0.08f, 0.05f, 1};  ///< the blob shadows' shade
  float roadHalfWidth = 2.6f;
  /// The road's middle line on the ground (world x, z); none with fewer than two points.
  std::vector<engine::Vec2> roadLine;
  static constexpr size_t kMaxRoadPoints = 8;
};

/// A vertex of the road on the ground: world x, y, z, and where it lies across the road (-1 at its
/// left edge, 1 at its right; the road reaches a little past its edges, where it fades into the
/// ground).
struct RoadVertex {
  float x, y, z, across;
};

/// What a unit is doing, as far as its look goes.
enum class PoseKind : int32_t { Idle = 0, Run, Attack, Win };
struct PoseState {
  PoseKind kind = PoseKind::Idle;
  float time = 0;  ///< seconds into the pose (the state's clip time, else the game time)
};

/// A unit drawn whole, from the mesh of its kind posed in the vertex shader (PosedList.h).
struct PosedInstance {
  glm::mat4 model{1.0f};             ///< the unit's world matrix
  std::array<PoseState, 2> poses{};  ///< the poses its parts take (by their slot; the collector sets both to its animator's)
  std::array<float, 2> glow{};       ///< the flashes of those (0 as authored, 1 white)
  uint32_t kind = 0;                 ///< in `DrawList::kinds`
};
struct PosedKinds;

/// How much of a hidden enemy's tint covers what hides it: enough to show its shape through a rider,
/// little enough that the rider keeps its side's colour.
inline constexpr float kSeeThroughAlpha = 0.28f;

struct DrawList {
  std::array<std::vector<Instance>, kMeshCount> solids;
  std::vector<Instance> ground;     ///< boxes drawn with the ground's pattern
  std::vector<Instance> shadows;    ///< discs on the ground under objects that cast a shadow
  std::vector<Instance> particles;  ///< boxes with fading alpha, drawn after the solids
  /// The enemy units' solids once more (each an entry of `solids` too), flat in the enemy side's
  /// colour at kSeeThroughAlpha: drawn only where something nearer the view hides them, so an
  /// enemy behind a troop shows through it as a tinted shape and one in plain view looks as ever.
  std::array<std::vector<Instance>, kMeshCount> seeThrough;
  float groundY = 0;                ///< top of the ground the shadows lie on
  GroundLook look;                  ///< the ground's pattern, its road and the sky
  /// The road as triangles on the ground (none without a road): first its solid middle (the
  /// `roadMiddle` vertices), drawn before the ground so the ground is not shaded under it, then
  /// its two edges, blended into the ground over it.
  std::vector<RoadVertex> road;
  size_t roadMiddle = 0;
  /// Units drawn whole (each stands for the parts of its kind, none of them in `solids`), the
  /// enemies among them (indices into `posed`, drawn see-through as `seeThrough` is), and the
  /// kinds they are of. Only a collector that poses units (SceneCache::SetPosed) lists them.
  std::vector<PosedInstance> posed;
  std::vector<uint32_t> posedSeeThrough;
  engine::Color posedTint{0, 0, 0, 0};  ///< the colour hidden ones show in (as `seeThrough`'s instances)
  std::shared_ptr<const PosedKinds> kinds;
  size_t SolidCount() const;
  void Clear();
};

/// The pose of an animator: its base layer's current state by name ("Run"/"Ride" run,
/// "Attack"/"Shoot"/"Throw" attack, "Win" cheers), or, without a controller, its bool parameters.
PoseState PoseOf(const engine::Animator* animator, float now);
/// The extra local transform of a look's part in a pose, applied before its size.
glm::mat4 PoseTransform(engine::PoseRole role, const PoseState& pose, float phase, engine::Vec3 size);
/// Local matrices (unit mesh to the look's local space) for one look's shape; a capsule is three.
void ShapeParts(const engine::Look& look, std::vector<std::pair<Mesh, glm::mat4>>& out);
/// The same for a shape of this size.
void ShapeParts(engine::LookShape shape, engine::Vec3 size, std::vector<std::pair<Mesh, glm::mat4>>& out);

/// The triangles of `look`'s road lying on the ground at height `y`, mitred at the bends, in rows
/// a few metres apart: the middle out to `middle` of the half width each side (its vertex count in
/// `middleCount`; its ruts have rows of vertices of their own), then, when `feather` is wider, the
/// edges from there to `feather` of the half width. The middle's outer vertices stand in or out
/// by up to `ragged` of the half width, row by row (the same each time), so its edge is not ruled.
/// The battle draws only the solid middle: blending the edges in costs the software renderer more
/// than it shows.
void RoadTriangles(const GroundLook& look, float y, std::vector<RoadVertex>& out, size_t& middleCount,
                   float middle = 1.0f, float feather = 1.0f, float ragged = 0.07f);

/// The object's world matrix from its position, rotation and lossy scale.
glm::mat4 WorldMatrix(const engine::GameObject& g);

/// How bright an object is drawn beyond its colours: 0 as authored, 1 white (a unit just hit).
/// Read for every object with more than looks on it (a part made of looks alone is no unit), and
/// carried down to the looks below it; none means 0 everywhere.
using FlashOf = std::function<float(const engine::GameObject&)>;
/// The flash of the units the feedback saw hit, at game time `now`; it reads `feedback`, so use
/// it while that lives (one frame's collection).
FlashOf FlashFrom(const game::Feedback& feedback, float now);

/// Collects every visible solid of the scene (objects under a canvas are UI, not world);
/// `fewParticles` (reduced motion) keeps a quarter of each particle system's particles.
void CollectScene(const engine::Scene& scene, float now, DrawList& out, const FlashOf& flash = {},
                  Palette palette = Palette::Standard, bool fewParticles = false);

/// What collecting a scene keeps from one frame to the next: the scene's objects flattened in the
/// order they are drawn, each with the components that draw (found once, not cast every frame),
/// its last world matrix and the instances of its unposed looks. Each frame it checks every entry
/// against its object (alive, the same children, components and parent) and walks afresh only the
/// parts of the scene that changed; an object that has not moved keeps its matrices. The list it
/// collects is the same as CollectScene's without it, entry for entry. Only a speed-up: a copy
/// starts empty.
class SceneCache {
 public:
  SceneCache();
  ~SceneCache();
  SceneCache(const SceneCache&);
  SceneCache& operator=(const SceneCache&);

  /// Objects walked afresh so far (the first frame walks them all); for tests and benchmarks.
  size_t Walked() const;
  /// Entries kept: one for every object of the scene (the UI's too, which the ground is looked for under).
  size_t Entries() const;
  /// Whether units are drawn whole (DrawList::posed, one instance a unit posed in the vertex
  /// shader) where they can be, rather than part by part (the default). The picture is the same
  /// to a pixel's rounding; a unit that cannot be drawn whole (a part hidden or moved, a rider
  /// gone) is drawn part by part.
  void SetPosed(bool on);
  bool Posed() const;

 private:
  friend void CollectScene(const engine::Scene&, float, DrawList&, SceneCache&, const FlashOf&, Palette, bool);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
/// CollectScene with what `cache` kept from the frame before (see SceneCache).
void CollectScene(const engine::Scene& scene, float now, DrawList& out, SceneCache& cache, const FlashOf& flash = {},
                  Palette palette = Palette::Standard, bool fewParticles = false);
/// Collects one object and everything under it (no ground, no shadows), as the scene would draw it.
void CollectObject(const engine::GameObject& object, float now, DrawList& out, Palette palette = Palette::Standard);

struct CameraView {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  engine::Vec2 viewportOrigin{0, 0};  ///< pixels
  engine::Vec2 viewportSize{1, 1};
  engine::Vec3 position{0, 0, 0};
};
/// The GL matrices of a camera on a screen of this size (the world is left-handed, with the
/// camera looking along its +z; GL looks along -z, so the view flips z).
CameraView ViewOf(const engine::Camera& camera, engine::Vec2 screen);

}  // namespace app::render
