#include "app/render/DrawList.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/render/ContentSides.h"
#include "app/render/PosedList.h"
#include "combat/HealthSystem.h"
#include "feel/Feedback.h"
#include "feel/Settings.h"
#include "feel/GroundStyle.h"
#include "platform/Animation.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Fracture.h"
#include "platform/GameObject.h"
#include "platform/Particles.h"
#include "platform/Physics.h"
#include "platform/Scene.h"

namespace app::render {
namespace {

using engine::Vec3;
constexpr float kPi = 3.14159265f;

bool Contains(std::string_view s, std::string_view word) {
  // State names come from content; match whole words case-sensitively as the states are named.
  return s.find(word) != std::string_view::npos;
}

// The first match wins, so a name holding both "Run" and "Attack" counts as an attack. The test is
// case-sensitive: "Horserun" does not match "Run" and falls through to Idle.
PoseKind KindOfState(std::string_view state) {
  if (Contains(state, "Win")) return PoseKind::Win;
  if (Contains(state, "Attack") || Contains(state, "Shoot") || Contains(state, "Throw")) return PoseKind::Attack;
  if (Contains(state, "Run") || Contains(state, "Ride")) return PoseKind::Run;
  return PoseKind::Idle;
}

// Mixes the bits of x with no stored state. The same input gives the same number in each frame,
// which lets AddParticles recompute a particle's path instead of remembering it.
uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}
float Unit(uint32_t h) { return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff); }

glm::mat4 Scaled(const glm::mat4& m, Vec3 s) { return glm::scale(m, s); }

// The ground the shadows fall on: the highest top of the colliders on the "GD" layer, and the
// style of the first of them that has one.
struct GroundInfo {
  bool found = false;
  float top = 0;
  const game::GroundStyle* style = nullptr;
  glm::mat4 styleWorld{1.0f};
};

engine::Color Opaque(engine::Color c) { return {c.r, c.g, c.b, 1}; }

GroundLook LookOf(const game::GroundStyle& style, const glm::mat4& world) {
  GroundLook look;
  look.pattern = static_cast<int32_t>(style.pattern);
  look.accent = Opaque(style.accent);
  look.road = Opaque(style.roadColor);
  look.skyTop = Opaque(style.skyTop);
  look.skyHorizon = Opaque(style.skyHorizon);
  // Shadows take the ground's own darker shade (blue on snow, brown on earth).
  look.shadow = {look.accent.r * 0.22f, look.accent.g * 0.22f, look.accent.b * 0.22f, 1};
  look.roadHalfWidth = std::max(style.roadWidth, 0.1f) * 0.5f;
  const size_t n = std::min(style.road.size(), GroundLook::kMaxRoadPoints);
  if (n >= 2)
    for (size_t i = 0; i < n; ++i) {
      const glm::vec4 p = world * glm::vec4(style.road[i].x, 0, style.road[i].y, 1);
      look.roadLine.push_back({p.x, p.z});
    }
  return look;
}

// Whether a layer is the ground's ("GD"), asked of the layer names once per layer and frame.
class GroundLayers {
 public:
  bool Is(int layer) {
    if (layer < 0 || layer >= static_cast<int>(known_.size())) return engine::Layers::LayerToName(layer) == "GD";
    int8_t& k = known_[static_cast<size_t>(layer)];
    if (k < 0) k = engine::Layers::LayerToName(layer) == "GD" ? 1 : 0;
    return k == 1;
  }

 private:
  std::array<int8_t, 32> known_ = [] {
    std::array<int8_t, 32> a{};
    a.fill(-1);
    return a;
  }();
};

struct Collector {
  float now;
  DrawList& out;
  const FlashOf* flash = nullptr;
  bool shadows = true;
  Palette palette = Palette::Standard;
  std::vector<std::pair<Mesh, glm::mat4>> parts;
  float glow = 0;  ///< the flash of the unit being visited
  /// The animator nearest above the object being visited (its own included): what poses its looks.
  const engine::Animator* animator = nullptr;
  GroundLayers groundLayers;
  bool fewParticles = false;  ///< reduced motion: a quarter of each system's particles
  bool enemy = false;         ///< the object being visited is (part of) an enemy unit

  engine::Color tint{0, 0, 0, 0};  ///< the see-through enemies' colour in this palette (SeeThroughTint)

  engine::Color SeeThroughTint() const {
    const engine::Color& e = SideColoursOf(palette).enemy;
    return {e.r, e.g, e.b, kSeeThroughAlpha};
  }
  void AddSeeThrough(Mesh mesh, const glm::mat4& model) {
    out.seeThrough[static_cast<size_t>(mesh)].push_back({model, tint});
  }

  void AddShadow(const glm::mat4& world, const engine::Look& look) {
    // A flattened blob under the look's centre, as wide as the look's footprint.
    const glm::vec4 c = world * glm::vec4(look.offset, 1.0f);
    const Vec3 sx = Vec3(world * glm::vec4(look.size.x, 0, 0, 0));
    const Vec3 sz = Vec3(world * glm::vec4(0, 0, look.size.z, 0));
    AddShadowAt(Vec3(c), sx, sz);
  }
  // The blob of a footprint with its centre at `c` and sides `sx` and `sz` in the world.
  void AddShadowAt(Vec3 c, Vec3 sx, Vec3 sz) {
    const float w = std::max(glm::length(sx), 0.05f) * 1.25f;
    const float d = std::max(glm::length(sz), 0.05f) * 1.25f;
    const float height = c.y - out.groundY;
    if (height < -0.5f || height > 12.0f) return;  // under the ground or far above: no blob
    const float fade = std::clamp(1.0f - height / 12.0f, 0.2f, 1.0f);
    glm::mat4 m = glm::translate(glm::mat4(1.0f), Vec3(c.x, out.groundY + 0.02f, c.z));
    m = glm::scale(m, Vec3(w * (1.2f - 0.2f * fade), 1, d * (1.2f - 0.2f * fade)));
    out.shadows.push_back({m, {0, 0, 0, 0.4f * fade}});
  }

  void AddLook(const engine::GameObject& g, const engine::Look& look, const glm::mat4& world) {
    PoseState pose;
    if (look.pose != engine::PoseRole::None) pose = PoseOf(animator, now);
    const glm::mat4 posed = glm::translate(world, look.offset) * PoseTransform(look.pose, pose, look.phase, look.size);
    parts.clear();
    ShapeParts(look, parts);
    engine::Color color = InPalette(look.color, palette);
    if (glow > 0) {
      const float k = std::min(glow, 1.0f) * 0.75f;
      color = {color.r + (1 - color.r) * k, color.g + (1 - color.g) * k, color.b + (1 - color.b) * k, color.a};
    }
    // The field itself is drawn with the ground's pattern (tiles, the road), not as a plain solid.
    const bool ground = look.shape == engine::LookShape::Box && groundLayers.Is(g.layer);
    for (const auto& [mesh, local] : parts) {
      (ground ? out.ground : out.solids[static_cast<size_t>(mesh)]).push_back({posed * local, color});
      if (enemy && !ground) AddSeeThrough(mesh, posed * local);
    }
    if (look.castShadow && shadows) AddShadow(world, look);
  }

  void AddGroundFromCollider(const engine::GameObject& g, const glm::mat4& world) {
    const auto* box = g.GetComponent<engine::BoxCollider>();
    if (!box) return;
    glm::mat4 m = glm::translate(world, box->center);
    out.ground.push_back({Scaled(m, box->size), {0.42f, 0.62f, 0.30f, 1}});
  }

  void AddParticles(const engine::GameObject& g, const engine::ParticleSystem& p) {
    if (!p.isPlaying || p.count <= 0) return;
    const float t = std::clamp(p.time / std::max(p.duration, 1e-3f), 0.0f, 1.0f);
    const float travel = 1.0f - (1.0f - t) * (1.0f - t);  // fast out, slowing down
    const Vec3 origin = g.Position();
    const int32_t count = ThinnedParticles(std::min<int32_t>(p.count, 256), fewParticles);
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t h = Hash(g.Id().index * 2654435761U + static_cast<uint32_t>(i) * 40503U);
      const float yaw = Unit(h) * 2 * kPi;
      const float up = 0.2f + 0.8f * Unit(Hash(h));
      const float reach = 0.4f + 0.6f * Unit(Hash(h + 1));
      const Vec3 dir = glm::normalize(Vec3(std::cos(yaw), up, std::sin(yaw)));
      Vec3 at = origin + dir * (p.spread * reach * travel);
      at.y -= 0.8f * p.spread * t * t;  // a little gravity
      const float s = std::max(p.size * (1.0f - 0.5f * t), 0.01f);
      glm::mat4 m = glm::translate(glm::mat4(1.0f), at);
      m = glm::rotate(m, yaw + t * 4.0f, Vec3(0.3f, 1, 0.2f));
      engine::Color c = p.color;
      c.a *= 1.0f - t;
      out.particles.push_back({Scaled(m, Vec3(s)), c});
    }
  }

  void Visit(const engine::GameObject& g, bool hideLooks) {
    if (!g.ActiveSelf() || g.GetComponent<engine::Canvas>()) return;
    const glm::mat4 world = WorldMatrix(g);
    if (const auto* body = g.GetComponent<engine::FracturableBody>(); body && body->demolished) hideLooks = true;
    const float outerGlow = glow;
    const bool outerEnemy = enemy;
    const engine::Animator* outerAnimator = animator;
    if (const auto* health = g.GetComponent<game::HealthSystem>(); health && health->isPlayerForce) enemy = true;
    if (const auto* own = g.GetComponent<engine::Animator>()) animator = own;
    // A part that is only looks is no unit: the flash is asked of the others alone.
    const bool onlyLooks = std::all_of(g.Components().begin(), g.Components().end(),
                                       [](const auto& c) { return typeid(*c) == typeid(engine::Look); });
    if (flash && *flash && !onlyLooks)
      if (const float f = (*flash)(g); f > glow) glow = f;
    bool hasLook = false;
    for (const auto& c : g.Components()) {
      if (!c->IsEnabled()) continue;
      if (const auto* look = dynamic_cast<const engine::Look*>(c.get())) {
        hasLook = true;
        if (!hideLooks) AddLook(g, *look, world);
      } else if (const auto* piece = dynamic_cast<const engine::FracturePiece*>(c.get())) {
        out.solids[static_cast<size_t>(Mesh::Box)].push_back({Scaled(world, Vec3(piece->size)), piece->color});
      } else if (const auto* ps = dynamic_cast<const engine::ParticleSystem*>(c.get())) {
        AddParticles(g, *ps);
      }
    }
    if (!hasLook && groundLayers.Is(g.layer)) AddGroundFromCollider(g, world);
    for (size_t i = 0; i < g.ChildCount(); ++i)
      if (const engine::GameObject* child = g.Child(i)) Visit(*child, hideLooks);
    glow = outerGlow;
    enemy = outerEnemy;
    animator = outerAnimator;
  }
};

void FindGround(const engine::GameObject& g, GroundInfo& info, GroundLayers& layers) {
  if (!g.ActiveSelf()) return;
  if (layers.Is(g.layer)) {
    if (const auto* box = g.GetComponent<engine::BoxCollider>()) {
      const glm::mat4 m = WorldMatrix(g);
      const float top = (m * glm::vec4(box->center + Vec3(0, box->size.y * 0.5f, 0), 1.0f)).y;
      info.top = info.found ? std::max(info.top, top) : top;
      info.found = true;
    }
    if (!info.style)
      if (const auto* style = g.GetComponent<game::GroundStyle>(); style && style->IsEnabled()) {
        info.style = style;
        info.styleWorld = WorldMatrix(g);
      }
  }
  for (size_t i = 0; i < g.ChildCount(); ++i)
    if (const engine::GameObject* child = g.Child(i)) FindGround(*child, info, layers);
}

constexpr SideColours kStandard{
    content::kTroop, content::kTroopDark, content::kEnemy, content::kEnemyDark,
    {0.22f, 0.62f, 1.0f, 1}, {0.95f, 0.22f, 0.28f, 1}, {1.0f, 0.55f, 0.5f, 1},  {1.0f, 0.93f, 0.35f, 1}};
// A deep blue against a bright orange: blue against yellow for red-green vision, blue-green
// against pink-red for blue-yellow vision, and a wide lightness gap for every eye. The dark
// shades keep the models' two-tone look. Hurt troops' numbers are a pale blue, not salmon,
// which red-green vision cannot tell from the enemies' yellow.
constexpr SideColours kColourBlind{
    {0.10f, 0.25f, 0.70f, 1}, {0.03f, 0.14f, 0.42f, 1}, {1.0f, 0.60f, 0.05f, 1}, {0.75f, 0.38f, 0.0f, 1},
    {0.25f, 0.50f, 1.0f, 1},  {1.0f, 0.65f, 0.10f, 1},  {0.60f, 0.80f, 1.0f, 1}, {1.0f, 0.93f, 0.35f, 1}};

bool SameColour(engine::Color a, engine::Color b) {
  // The content's colours come through JSON; a little slack covers the float rounding.
  return std::fabs(a.r - b.r) < 2e-3f && std::fabs(a.g - b.g) < 2e-3f && std::fabs(a.b - b.b) < 2e-3f;
}

}  // namespace

bool ReduceMotionFor(const engine::Preferences& prefs) {
  return game::ReadSetting(prefs, game::settings::kReduceMotion) == 1;
}

Palette PaletteFor(const engine::Preferences& prefs) {
  return game::ReadSetting(prefs, game::settings::kColourBlind) == 1 ? Palette::ColourBlind : Palette::Standard;
}

const SideColours& SideColoursOf(Palette palette) {
  return palette == Palette::ColourBlind ? kColourBlind : kStandard;
}

// Only the four body and trim colours are matched, against the standard set. Bars and damage
// numbers take theirs straight from SideColoursOf.
engine::Color InPalette(engine::Color authored, Palette palette) {
  if (palette == Palette::Standard) return authored;
  const SideColours& to = SideColoursOf(palette);
  const std::pair<engine::Color, engine::Color> map[] = {
      {kStandard.troop, to.troop}, {kStandard.troopDark, to.troopDark}, {kStandard.enemy, to.enemy}, {kStandard.enemyDark, to.enemyDark}};
  for (const auto& [from, into] : map)
    if (SameColour(authored, from)) return {into.r, into.g, into.b, authored.a};
  return authored;
}

size_t DrawList::SolidCount() const {
  size_t n = 0;
  for (const auto& s : solids) n += s.size();
  return n;
}

void DrawList::Clear() {
  for (auto& s : solids) s.clear();
  for (auto& s : seeThrough) s.clear();
  posed.clear();
  posedSeeThrough.clear();
  kinds.reset();
  posedTint = {0, 0, 0, 0};
  ground.clear();
  shadows.clear();
  particles.clear();
  groundY = 0;
  look = GroundLook{};
  road.clear();
  roadMiddle = 0;
}

void RoadTriangles(const GroundLook& look, float y, std::vector<RoadVertex>& out, size_t& middleCount, float middle,
                   float feather, float ragged) {
  out.clear();
  middleCount = 0;
  const std::vector<engine::Vec2>& p = look.roadLine;
  if (p.size() < 2) return;
  const auto side = [](engine::Vec2 d) {
    const float len = glm::length(d);
    return len > 1e-5f ? engine::Vec2(d.y, -d.x) / len : engine::Vec2(0, 0);
  };
  // Each point's mitred direction across the road, as long as a half width.
  std::vector<engine::Vec2> across(p.size());
  for (size_t i = 0; i < p.size(); ++i) {
    const engine::Vec2 in = i > 0 ? side(p[i] - p[i - 1]) : side(p[1] - p[0]);
    const engine::Vec2 next = i + 1 < p.size() ? side(p[i + 1] - p[i]) : in;
    engine::Vec2 n = in + next;
    const float len = glm::length(n);
    n = len > 1e-5f ? n / len : in;
    // The mitre keeps the road its width through a bend; a sharp bend's is held to twice it.
    across[i] = n * (look.roadHalfWidth / std::max(glm::dot(n, in), 0.5f));
  }
  // Rows along the road at most 12 m apart, each across at the given fractions of the
  // half width, so the shader works out the road's dust and ruts per vertex (and few triangles:
  // a software rasteriser pays for each one that crosses many of the screen's tiles).
  constexpr float kStep = 12.0f;
  constexpr std::array<float, 9> kMiddle{-1.0f, -0.64f, -0.54f, -0.44f, 0.0f, 0.44f, 0.54f, 0.64f, 1.0f};
  constexpr std::array<float, 3> kEdge{0.0f, 0.5f, 1.0f};
  struct Row {
    engine::Vec2 at, across;
    float left = 1, right = 1;  // how far the middle's outer vertices reach, as a share
  };
  std::vector<Row> rows;
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    const int steps = std::max(1, static_cast<int>(std::ceil(glm::length(p[i + 1] - p[i]) / kStep)));
    for (int k = 0; k < steps; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(steps);
      rows.push_back({p[i] + (p[i + 1] - p[i]) * t, across[i] + (across[i + 1] - across[i]) * t});
    }
  }
  rows.push_back({p.back(), across.back()});
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].left = 1 + ragged * (2 * Unit(Hash(static_cast<uint32_t>(i) * 2 + 1)) - 1);
    rows[i].right = 1 + ragged * (2 * Unit(Hash(static_cast<uint32_t>(i) * 2 + 2)) - 1);
  }
  const auto vertex = [&](const Row& r, float k) {
    const float reach = std::fabs(k) == middle ? k * (k < 0 ? r.left : r.right) : k;
    return RoadVertex{r.at.x + r.across.x * reach, y, r.at.y + r.across.y * reach, k};
  };
  const auto strip = [&](float from, float to) {
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
      const RoadVertex a = vertex(rows[i], from), b = vertex(rows[i], to), c = vertex(rows[i + 1], to), d = vertex(rows[i + 1], from);
      out.insert(out.end(), {a, b, c, a, c, d});
    }
  };
  for (size_t j = 0; j + 1 < kMiddle.size(); ++j) strip(kMiddle[j] * middle, kMiddle[j + 1] * middle);
  middleCount = out.size();
  if (feather <= middle) return;
  for (size_t j = 0; j + 1 < kEdge.size(); ++j) {
    const float from = middle + (feather - middle) * kEdge[j], to = middle + (feather - middle) * kEdge[j + 1];
    strip(-to, -from);
    strip(from, to);
  }
}

// The game time serves as pose time until a state time replaces it, so idle breathing runs without
// an animator too. A missing or disabled animator means Idle, and among the bools win beats
// attack, which beats run.
PoseState PoseOf(const engine::Animator* animator, float now) {
  PoseState pose{PoseKind::Idle, now};
  if (!animator || !animator->IsEnabled()) return pose;
  if (!animator->controller.name.empty() && !animator->currentStates.empty()) {
    pose.kind = KindOfState(animator->currentStates[0]);
    if (!animator->stateTimes.empty()) pose.time = animator->stateTimes[0];
    return pose;
  }
  if (animator->GetBool("win"))
    pose.kind = PoseKind::Win;
  else if (animator->GetBool("attack"))
    pose.kind = PoseKind::Attack;
  else if (animator->GetBool("run") || animator->GetBool("Horserun") || animator->GetBool("ride"))
    pose.kind = PoseKind::Run;
  return pose;
}

glm::mat4 PoseTransform(engine::PoseRole role, const PoseState& pose, float phase, Vec3 size) {
  // phase shifts a part in seconds. Legs swing 2.2 times a second, so a phase of about 0.227, half
  // a cycle, puts one leg opposite the other.
  const float t = pose.time + phase;
  const glm::mat4 id(1.0f);
  const auto about = [&](float pivotY, float degrees) {
    // Turns the part about a horizontal axis through a point of its own height (a hip, a grip).
    glm::mat4 m = glm::translate(id, Vec3(0, pivotY, 0));
    m = glm::rotate(m, glm::radians(degrees), Vec3(1, 0, 0));
    return glm::translate(m, Vec3(0, -pivotY, 0));
  };
  switch (role) {
    case engine::PoseRole::Leg:
      if (pose.kind == PoseKind::Run) return about(size.y * 0.5f, 35.0f * std::sin(t * 2 * kPi * 2.2f));
      return id;
    case engine::PoseRole::Weapon:
      if (pose.kind == PoseKind::Attack) {
        // A quick strike and a slower recovery, about once a second.
        const float cycle = std::fmod(std::max(t, 0.0f) * 1.4f, 1.0f);
        // swing rises to 1 over the first 0.3 of the cycle and falls back over the rest: 0.15 and
        // 0.65 both give 0.5. The angle thus runs from 20 degrees to -60 and back, about the
        // weapon's lower end.
        const float swing = cycle < 0.3f ? cycle / 0.3f : 1.0f - (cycle - 0.3f) / 0.7f;
        return about(-size.y * 0.5f, -80.0f * swing + 20.0f);
      }
      if (pose.kind == PoseKind::Win) return about(-size.y * 0.5f, -30.0f * std::fabs(std::sin(t * 2 * kPi)));
      return id;
    case engine::PoseRole::Body:
      if (pose.kind == PoseKind::Run)
        return glm::translate(id, Vec3(0, 0.08f * std::fabs(std::sin(t * 2 * kPi * 2.2f)), 0));
      if (pose.kind == PoseKind::Win)
        return glm::translate(id, Vec3(0, 0.45f * std::fabs(std::sin(t * kPi * 1.6f)), 0));
      return glm::translate(id, Vec3(0, 0.02f * std::sin(t * 2 * kPi * 0.5f), 0));  // breathing
    case engine::PoseRole::Head:
      if (pose.kind == PoseKind::Win)
        return glm::translate(id, Vec3(0, 0.45f * std::fabs(std::sin(t * kPi * 1.6f)), 0));
      if (pose.kind == PoseKind::Attack) return about(0, 10.0f * std::sin(t * 2 * kPi * 1.4f));
      return id;
    case engine::PoseRole::None:
      break;
  }
  return id;
}

void ShapeParts(const engine::Look& look, std::vector<std::pair<Mesh, glm::mat4>>& out) {
  ShapeParts(look.shape, look.size, out);
}

void ShapeParts(engine::LookShape shape, Vec3 s, std::vector<std::pair<Mesh, glm::mat4>>& out) {
  const glm::mat4 id(1.0f);
  switch (shape) {
    case engine::LookShape::Box: out.push_back({Mesh::Box, glm::scale(id, s)}); break;
    case engine::LookShape::Sphere: out.push_back({Mesh::Sphere, glm::scale(id, s)}); break;
    case engine::LookShape::Cylinder: out.push_back({Mesh::Cylinder, glm::scale(id, s)}); break;
    case engine::LookShape::Cone: out.push_back({Mesh::Cone, glm::scale(id, s)}); break;
    case engine::LookShape::Capsule: {
      // Round caps as tall as the capsule is wide (or the whole height when it is squat).
      const float cap = std::min(s.x, s.y);
      const float middle = s.y - cap;
      if (middle > 1e-4f) out.push_back({Mesh::Cylinder, glm::scale(id, Vec3(s.x, middle, s.z))});
      for (float sign : {-1.0f, 1.0f})
        out.push_back({Mesh::Sphere, glm::scale(glm::translate(id, Vec3(0, sign * middle * 0.5f, 0)), Vec3(s.x, cap, s.z))});
      break;
    }
  }
}

glm::mat4 WorldMatrix(const engine::GameObject& g) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), g.Position());
  m = m * glm::mat4_cast(g.Rotation());
  return glm::scale(m, g.LossyScale());
}

FlashOf FlashFrom(const game::Feedback& feedback, float now) {
  return [&feedback, now](const engine::GameObject& g) { return feedback.Flash(g.Id(), now); };
}

void CollectScene(const engine::Scene& scene, float now, DrawList& out, const FlashOf& flash, Palette palette,
                  bool fewParticles) {
  out.Clear();
  GroundInfo ground;
  GroundLayers layers;
  for (const auto& root : scene.Roots()) FindGround(*root, ground, layers);
  out.groundY = ground.found ? ground.top : 0.0f;
  if (ground.style) {
    out.look = LookOf(*ground.style, ground.styleWorld);
    RoadTriangles(out.look, out.groundY + 0.01f, out.road, out.roadMiddle);
  }
  Collector c{now, out, nullptr, true, palette, {}, 0, nullptr, {}, fewParticles};
  c.tint = c.SeeThroughTint();
  c.groundLayers = layers;
  c.flash = &flash;
  for (const auto& root : scene.Roots()) c.Visit(*root, false);
}

void CollectObject(const engine::GameObject& object, float now, DrawList& out, Palette palette) {
  out.Clear();
  Collector c{now, out, nullptr, true, palette, {}, 0, nullptr, {}, false};
  c.tint = c.SeeThroughTint();
  c.shadows = false;
  if (const engine::GameObject* above = object.Parent()) c.animator = above->GetComponentInParent<engine::Animator>();
  c.Visit(object, false);
}

// --- Collecting with what was kept from the frame before ------------------------------------

struct SceneCache::Impl {
  // A component that draws, in its object's order: a look, a piece of a demolished body, or a
  // particle system.
  enum class Kind : uint8_t { Look, Piece, Particles };
  // One of a look's parts: its mesh scaled by `scale` and raised by `rise` (ShapeParts's parts
  // are all of this form), so it is put on the posed look by scaling columns, not by a product.
  struct Part {
    Mesh mesh = Mesh::Box;
    Vec3 scale{1, 1, 1};
    float rise = 0;
  };
  struct Item {
    Kind kind = Kind::Look;
    bool known = false;  // the look's parts were worked out, for this shape and size
    uint8_t parts = 0;
    engine::LookShape shape = engine::LookShape::Box;
    Vec3 size{0, 0, 0};
    const engine::Component* component = nullptr;      // valid while `id` resolves to it
    engine::ObjectId id;
    std::array<Part, 3> part{};
    // The look's blob shadow as last worked out, and for what (the object's placement, the
    // look's offset and size, the ground's height); `shadowShown`: whether it had one.
    uint64_t shadowPlacement = 0;
    Vec3 shadowOffset{0, 0, 0}, shadowSize{0, 0, 0};
    float shadowGround = 0;
    bool shadowShown = false;
    Instance shadow;
  };
  // Laid out with what every frame reads first (a few cache lines), what only checks and poses
  // read after.
  struct Node {
    glm::mat4 world{1.0f};   // the world matrix as last worked out,
    Vec3 position{0, 0, 0};  // from this
    Vec3 scale{0, 0, 0};
    engine::Quat rotation{1, 0, 0, 0};
    uint64_t placement = 0;  // moves on whenever `world` changes (0: never placed)
    int32_t parent = -1;
    uint32_t end = 0;        // one past the last entry of its subtree
    bool canvas = false;     // a canvas: UI from here down, not world
    bool flashable = false;  // more than looks on it: a unit (or part of one) that may flash
    // This frame's: what the walk carries down.
    bool hide = false;
    bool enemy = false;  // (part of) an enemy unit
    float glow = 0;
    int32_t poser = -1;  // the entry whose animator poses this one's looks
    // Its own components that change how it or what is under it is drawn (ids checked each frame).
    const engine::Animator* animator = nullptr;
    const engine::FracturableBody* body = nullptr;
    const engine::BoxCollider* box = nullptr;
    const game::GroundStyle* style = nullptr;
    const game::HealthSystem* health = nullptr;
    uint32_t firstItem = 0, itemCount = 0;  // its items in `items`
    engine::ObjectId id;
    engine::ObjectId animatorId, bodyId, boxId, styleId, healthId;
    size_t children = 0, components = 0;
    // The animator's pose once asked this frame.
    uint64_t poseFrame = 0;
    PoseState pose;
    PoseKind stateKind = PoseKind::Idle;
    std::string state;  // the state whose kind `stateKind` is
    // Drawn whole (a unit): its kind in `kinds`, or -1; not tried again before frame `posedRetry`.
    int32_t posedKind = -1;
    uint64_t posedRetry = 0;
    size_t posedHash = 0;  // the hash of the shape it was last read in (0: never read)
  };

  const engine::Scene* scene = nullptr;
  std::vector<Node> nodes;                         // depth first, each before what is under it
  std::vector<const engine::GameObject*> objects;  // this frame's object of each entry
  std::vector<uint32_t> grounds;  // the entries with a ground collider or style
  // Every entry's items, in the order of the entries as of the last compaction (new ones at the
  // end, and those of entries gone or walked afresh left behind until then).
  std::vector<Item> items;

  std::span<Item> ItemsOf(const Node& n) { return {items.data() + n.firstItem, n.itemCount}; }
  std::span<const Item> ItemsOf(const Node& n) const { return {items.data() + n.firstItem, n.itemCount}; }

  // Puts the items back in the entries' order, without those no entry uses, once they are half.
  void Compact() {
    size_t used = 0;
    for (const Node& n : nodes) used += n.itemCount;
    if (used * 2 >= items.size()) return;
    std::vector<Item> kept;
    kept.reserve(used);
    for (Node& n : nodes) {
      const auto first = static_cast<uint32_t>(kept.size());
      const std::span<const Item> own = ItemsOf(n);
      kept.insert(kept.end(), own.begin(), own.end());
      n.firstItem = first;
    }
    items = std::move(kept);
  }
  size_t walked = 0;
  uint64_t frame = 0;
  uint64_t placements = 0;
  // What the registry and the hierarchy had made, destroyed and moved when the entries were
  // last checked: while these stay, no entry can be out of date.
  size_t made = 0;
  uint64_t destroyed = 0, reparented = 0;
  bool changed = false;  // entries were walked afresh or dropped since `grounds` was listed

  // --- Units drawn whole (PosedList.h) ---
  bool whole = false;  // units drawn whole
  std::shared_ptr<PosedKinds> kinds = std::make_shared<PosedKinds>();
  std::unordered_multimap<size_t, int32_t> kindOf;  // by the shape's hash: a kind, or -1 for a shape refused
  std::vector<PosedShape> refused;                  // shapes no kind can be built of (BuildPosedKind)
  PosedShape shape;                                 // the unit being read
  static constexpr size_t kMostKinds = 64;
  // A unit that cannot be drawn whole is drawn part by part, and tried again this many frames later.
  static constexpr uint64_t kRetryFrames = 30;

  // Reads the unit at entry `i` into `shape`; false when it cannot be drawn whole (WalkUnit).
  bool ReadUnit(size_t i, Palette palette, int32_t& rider) {
    shape.nodes.clear();
    shape.looks.clear();
    shape.palette = palette;
    struct Into {
      PosedShape& to;
      uint32_t Looks() const { return static_cast<uint32_t>(to.looks.size()); }
      bool Look(const PosedShape::Part& p) {
        to.looks.push_back(p);
        return true;
      }
      bool Node(const PosedShape::Node& n) {
        to.nodes.push_back(n);
        return true;
      }
    } into{shape};
    return WalkUnit(i, rider, into) && !shape.looks.empty();
  }

  // Whether the unit at entry `i` reads as `known` does, read and compared as it goes (a frame's
  // check of a unit against its kind, with nothing written).
  bool UnitIs(size_t i, const PosedShape& known, Palette palette, int32_t& rider) {
    if (known.palette != palette) return false;
    struct Against {
      const PosedShape& known;
      uint32_t look = 0, node = 0;
      uint32_t Looks() const { return look; }
      bool Look(const PosedShape::Part& p) { return look < known.looks.size() && known.looks[look++] == p; }
      bool Node(const PosedShape::Node& n) { return node < known.nodes.size() && known.nodes[node++] == n; }
    } against{known};
    return WalkUnit(i, rider, against) && against.node == known.nodes.size() && against.look == known.looks.size();
  }

  // Walks the unit at entry `i`, handing `sink` each look and then its object (false from the
  // sink stops the walk): false when it is not all looks in place (an object of it hidden, a look
  // turned off, a part that is more than looks, a body that breaks). A rider (an animator's
  // object right under the unit's own: it turns on the saddle as it aims) ends the walk: it is a
  // unit of its own, and `rider` is its entry (else -1).
  template <class Sink>
  bool WalkUnit(size_t i, int32_t& rider, Sink& sink) {
    const Node& root = nodes[i];
    rider = -1;
    for (size_t j = i; j < root.end; ++j) {
      const Node& n = nodes[j];
      const engine::GameObject& g = *objects[j];
      if (!g.ActiveSelf() || n.canvas || n.body) return false;
      PosedShape::Node rec;
      if (j > i) {
        if (n.animator) {
          if (n.parent != static_cast<int32_t>(i)) return false;  // an animator deeper down
          rider = static_cast<int32_t>(j);
          return true;
        }
        if (n.flashable) return false;  // it may flash on its own
        rec.parent = n.parent - static_cast<int32_t>(i);
        rec.position = g.LocalPosition();
        rec.rotation = g.LocalRotation();
        rec.scale = g.LocalScale();
      }
      rec.firstLook = sink.Looks();
      for (const Item& it : ItemsOf(n)) {
        if (it.kind != Kind::Look || !it.component->IsEnabled()) return false;
        const auto& look = static_cast<const engine::Look&>(*it.component);
        if (!sink.Look({look.shape, look.size, look.offset, look.color, look.pose, look.phase, look.castShadow})) return false;
      }
      rec.lookCount = sink.Looks() - rec.firstLook;
      if (!sink.Node(rec)) return false;
    }
    return true;
  }

  // The kind of `shape`, built the first time it is seen when `build`; -1 when it has none.
  int32_t KindOfShape(size_t h, bool build) {
    const auto [from, to] = kindOf.equal_range(h);
    for (auto it = from; it != to; ++it) {
      const PosedShape& known = it->second >= 0 ? kinds->kinds[static_cast<size_t>(it->second)].shape
                                                : refused[static_cast<size_t>(-it->second - 1)];
      if (known == shape) return std::max(it->second, -1);
    }
    if (!build || kinds->kinds.size() >= kMostKinds) return -1;
    std::optional<PosedKind> built = BuildPosedKind(shape);
    if (!built) {
      if (refused.size() < kMostKinds) {
        refused.push_back(shape);
        kindOf.emplace(h, -static_cast<int32_t>(refused.size()));
      }
      return -1;
    }
    kinds->kinds.push_back(std::move(*built));
    const auto k = static_cast<int32_t>(kinds->kinds.size() - 1);
    kindOf.emplace(h, k);
    return k;
  }

  // Draws the unit at entry `i` whole, when it can be: true when it did, with `next` the entry the
  // collection goes on from (its rider's, which is a unit of its own, or the end of the unit).
  bool AddPosed(Collector& c, size_t i, size_t& next) {
    Node& n = nodes[i];
    if (n.posedRetry > frame) return false;
    int32_t rider = -1;
    // Most frames a unit is as its kind has it: checked in place. Otherwise it is read afresh.
    const bool same = n.posedKind >= 0 && UnitIs(i, kinds->kinds[static_cast<size_t>(n.posedKind)].shape, c.palette, rider);
    const bool read = same || ReadUnit(i, c.palette, rider);
    if (read && !same) {
      // A shape no kind has yet is built once the unit reads the same two frames in a row: a unit
      // growing in, or changing over some frames, makes no kind of each step (nor runs out of
      // memory making them); it is read again the next frame meanwhile.
      const size_t h = shape.Hash();
      const bool again = n.posedHash == h;
      n.posedKind = KindOfShape(h, again);
      n.posedHash = h;
      if (n.posedKind < 0 && !again) {
        n.posedRetry = frame + 1;
        return false;
      }
    }
    const engine::GameObject& g = *objects[i];
    const Vec3 sc = g.LossyScale();
    // Its parts are placed by the unit's matrix: only a unit scaled alike on every axis is placed
    // as its parts' own world matrices place them.
    const bool even = std::fabs(sc.x - sc.y) <= 1e-5f * std::fabs(sc.x) && std::fabs(sc.x - sc.z) <= 1e-5f * std::fabs(sc.x);
    if (!read || n.posedKind < 0 || !even) {
      n.posedKind = -1;
      n.posedRetry = frame + kRetryFrames;
      return false;
    }
    Place(n, g);
    const PosedKind& kind = kinds->kinds[static_cast<size_t>(n.posedKind)];
    PosedInstance p;
    p.model = n.world;
    p.kind = static_cast<uint32_t>(n.posedKind);
    p.poses[0] = p.poses[1] = PoseAt(n, c.now);
    p.glow[0] = p.glow[1] = n.glow;
    next = rider >= 0 ? static_cast<size_t>(rider) : n.end;
    if (n.enemy) c.out.posedSeeThrough.push_back(static_cast<uint32_t>(c.out.posed.size()));
    c.out.posed.push_back(p);
    const glm::mat3 turn(p.model);
    for (const PosedShadow& s : kind.shadows)
      c.AddShadowAt(Vec3(p.model * glm::vec4(s.centre, 1.0f)), turn * s.sideX, turn * s.sideZ);
    return true;
  }

  // Appends `g` and everything under it, numbered from `base`.
  // What an entry keeps of its object's own components.
  void Fill(Node& n, const engine::GameObject& g) {
    n.components = g.Components().size();
    n.canvas = g.GetComponent<engine::Canvas>() != nullptr;
    n.flashable = !std::all_of(g.Components().begin(), g.Components().end(),
                               [](const auto& c) { return typeid(*c) == typeid(engine::Look); });
    const auto keep = [](const auto* c, engine::ObjectId& id) {
      id = c ? c->Id() : engine::ObjectId{};
      return c;
    };
    n.animator = keep(g.GetComponent<engine::Animator>(), n.animatorId);
    n.body = keep(g.GetComponent<engine::FracturableBody>(), n.bodyId);
    n.box = keep(g.GetComponent<engine::BoxCollider>(), n.boxId);
    n.style = keep(g.GetComponent<game::GroundStyle>(), n.styleId);
    n.health = keep(g.GetComponent<game::HealthSystem>(), n.healthId);
    n.firstItem = static_cast<uint32_t>(items.size());
    n.itemCount = 0;
    for (const auto& c : g.Components()) {
      Item it;
      if (dynamic_cast<const engine::Look*>(c.get()))
        it.kind = Kind::Look;
      else if (dynamic_cast<const engine::FracturePiece*>(c.get()))
        it.kind = Kind::Piece;
      else if (dynamic_cast<const engine::ParticleSystem*>(c.get()))
        it.kind = Kind::Particles;
      else
        continue;
      it.id = c->Id();
      it.component = c.get();
      items.push_back(it);
      ++n.itemCount;
    }
    changed = true;
  }

  // Appends `g` and everything under it, numbered from `base`.
  void Append(const engine::GameObject& g, int32_t parent, size_t base, std::vector<Node>& into,
              std::vector<const engine::GameObject*>& objs) {
    const size_t at = into.size();
    ++walked;
    Node n;
    n.id = g.Id();
    n.parent = parent;
    n.children = g.ChildCount();
    Fill(n, g);
    into.push_back(std::move(n));
    objs.push_back(&g);
    const auto self = static_cast<int32_t>(base + at);
    for (size_t i = 0; i < g.ChildCount(); ++i)
      if (const engine::GameObject* child = g.Child(i)) Append(*child, self, base, into, objs);
    into[at].end = static_cast<uint32_t>(base + into.size());
  }

  // Puts `fresh` (numbered from `from` already) in place of the entries [from, to), whose parent
  // is `parent`, and renumbers what follows.
  void Splice(size_t from, size_t to, int32_t parent, std::vector<Node>& fresh, std::vector<const engine::GameObject*>& objs) {
    const auto delta = static_cast<int64_t>(fresh.size()) - static_cast<int64_t>(to - from);
    // What follows moves once: the overlap is assigned in place, the rest inserted or erased.
    const size_t overlap = std::min(fresh.size(), to - from);
    std::move(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(overlap), nodes.begin() + static_cast<std::ptrdiff_t>(from));
    std::copy(objs.begin(), objs.begin() + static_cast<std::ptrdiff_t>(overlap), objects.begin() + static_cast<std::ptrdiff_t>(from));
    const auto cut = static_cast<std::ptrdiff_t>(from + overlap), last = static_cast<std::ptrdiff_t>(to);
    if (fresh.size() > overlap) {
      nodes.insert(nodes.begin() + cut, std::make_move_iterator(fresh.begin() + static_cast<std::ptrdiff_t>(overlap)),
                   std::make_move_iterator(fresh.end()));
      objects.insert(objects.begin() + cut, objs.begin() + static_cast<std::ptrdiff_t>(overlap), objs.end());
    } else {
      nodes.erase(nodes.begin() + cut, nodes.begin() + last);
      objects.erase(objects.begin() + cut, objects.begin() + last);
    }
    changed = true;
    if (delta == 0) return;
    const auto shift = [&](auto v) { return static_cast<decltype(v)>(static_cast<int64_t>(v) + delta); };
    for (size_t j = from + fresh.size(); j < nodes.size(); ++j) {
      nodes[j].end = shift(nodes[j].end);
      if (nodes[j].parent >= static_cast<int32_t>(to)) nodes[j].parent = shift(nodes[j].parent);
    }
    for (int32_t a = parent; a >= 0; a = nodes[static_cast<size_t>(a)].parent) {
      Node& up = nodes[static_cast<size_t>(a)];
      up.end = shift(up.end);
    }
  }

  void Drop(size_t from, size_t to, int32_t parent) {
    std::vector<Node> none;
    std::vector<const engine::GameObject*> objs;
    Splice(from, to, parent, none, objs);
  }

  // Whether an entry's own components are still the ones it keeps; `resolve`: whether they are
  // looked up too (only needed when something was destroyed).
  bool SameOwn(const Node& n, const engine::GameObject& g, bool resolve) const {
    if (g.Components().size() != n.components) return false;
    if (!resolve) return true;
    for (const auto& [id, kept] : {std::pair<engine::ObjectId, const void*>{n.animatorId, n.animator},
                                   {n.bodyId, n.body}, {n.boxId, n.box}, {n.styleId, n.style},
                                   {n.healthId, n.health}})
      if (id && engine::Object::Resolve(id) != kept) return false;
    for (const Item& it : ItemsOf(n))
      if (engine::Object::Resolve(it.id) != it.component) return false;
    return true;
  }

  // Lists the children of `parent` (the entry `k`, or the scene's roots for -1) again in their
  // order, in one splice: kept entries stay (unchecked: the walk after checks them), entries of
  // objects no longer there go, new objects are walked. Only what lies between the children that
  // still begin and end the list as before is touched.
  template <class ChildAt>
  void Reconcile(int32_t k, size_t count, const engine::GameObject* parent, ChildAt childAt) {
    const size_t begin = k >= 0 ? static_cast<size_t>(k) + 1 : 0;
    const size_t last = k >= 0 ? static_cast<size_t>(nodes[static_cast<size_t>(k)].end) : nodes.size();
    if (k >= 0) nodes[static_cast<size_t>(k)].children = count;
    std::vector<const engine::GameObject*> wanted;
    wanted.reserve(count);
    for (size_t c = 0; c < count; ++c)
      if (const engine::GameObject* child = childAt(c)) wanted.push_back(child);
    std::vector<size_t> starts;  // where each kept child's entries begin
    for (size_t j = begin; j < last; j = nodes[j].end) starts.push_back(j);
    size_t head = 0, tail = 0;  // children matching the entries from the front, from the back
    while (head < wanted.size() && head < starts.size() && nodes[starts[head]].id == wanted[head]->Id()) ++head;
    while (tail + head < wanted.size() && tail + head < starts.size() &&
           nodes[starts[starts.size() - 1 - tail]].id == wanted[wanted.size() - 1 - tail]->Id())
      ++tail;
    if (head == wanted.size() && head == starts.size()) return;
    const size_t first = head < starts.size() ? starts[head] : last;
    const size_t stop = tail > 0 ? starts[starts.size() - tail] : last;
    std::vector<Node> kids;
    std::vector<const engine::GameObject*> objs;
    size_t j = first;
    for (size_t c = head; c + tail < wanted.size(); ++c) {
      const engine::GameObject* child = wanted[c];
      // Entries before this child's go unless their object is still a child here (later in
      // the order: this one is walked in before it).
      while (j < stop && nodes[j].id != child->Id()) {
        const auto* was = static_cast<const engine::GameObject*>(engine::Object::Resolve(nodes[j].id));
        if (was && was->Parent() == parent) break;
        j = nodes[j].end;
      }
      const size_t at = first + kids.size();
      if (j < stop && nodes[j].id == child->Id()) {
        // Kept: moved over as it is, renumbered.
        const size_t from = j, to = nodes[j].end;
        const auto delta = static_cast<int64_t>(at) - static_cast<int64_t>(from);
        for (size_t e = from; e < to; ++e) {
          Node& n = nodes[e];
          n.end = static_cast<uint32_t>(static_cast<int64_t>(n.end) + delta);
          if (n.parent >= static_cast<int32_t>(from)) n.parent = static_cast<int32_t>(n.parent + delta);
          kids.push_back(std::move(n));
          objs.push_back(objects[e]);
        }
        j = to;
      } else {
        Append(*child, k, first, kids, objs);
      }
    }
    Splice(first, stop, k, kids, objs);
  }

  // Brings the entries up to date with the scene: the roots first (a new root is walked, a root
  // gone is dropped), then each entry in turn; an object whose components changed is looked at
  // again, one whose children changed has them listed again. Nothing is looked at while nothing
  // was made, destroyed or put under another parent anywhere.
  void Refresh(const engine::Scene& s) {
    const size_t nowMade = engine::Object::LiveCount() + engine::Object::DestroyedCount();
    const uint64_t nowDestroyed = engine::Object::DestroyedCount(), nowReparented = engine::GameObject::ParentEpoch();
    const bool same = scene == &s && objects.size() == nodes.size();
    if (same && nowMade == made && nowDestroyed == destroyed && nowReparented == reparented) return;
    // Only made since: every object kept is alive and where it was, only counts can tell.
    const bool resolve = !same || nowDestroyed != destroyed || nowReparented != reparented;
    made = nowMade;
    destroyed = nowDestroyed;
    reparented = nowReparented;
    if (scene != &s) {
      scene = &s;
      nodes.clear();
    }
    objects.assign(nodes.size(), nullptr);
    const auto& roots = s.Roots();
    Reconcile(-1, roots.size(), nullptr, [&](size_t r) { return roots[r].get(); });
    for (size_t i = 0; i < nodes.size();) {
      Node& n = nodes[i];
      const auto* g = static_cast<const engine::GameObject*>(engine::Object::Resolve(n.id));
      const engine::GameObject* parent = n.parent >= 0 ? objects[static_cast<size_t>(n.parent)] : nullptr;
      if (!g || g->Parent() != parent) {
        // Gone, or moved elsewhere: its parent's children are listed again (the roots are
        // already), and looked at again from the first.
        if (n.parent < 0) {
          Drop(i, n.end, -1);
          continue;
        }
        const auto k = static_cast<size_t>(n.parent);
        const engine::GameObject& up = *objects[k];
        Reconcile(n.parent, up.ChildCount(), &up, [&](size_t c) { return up.Child(c); });
        i = k + 1;
        continue;
      }
      objects[i] = g;
      if (!SameOwn(n, *g, resolve)) Fill(n, *g);
      if (g->ChildCount() != n.children)
        Reconcile(static_cast<int32_t>(i), g->ChildCount(), g, [&](size_t c) { return g->Child(c); });
      ++i;
    }
    Compact();
  }

  PoseState PoseAt(Node& n, float now) {
    if (n.poseFrame == frame) return n.pose;
    n.poseFrame = frame;
    const engine::Animator* a = n.animator;
    if (a && a->IsEnabled() && !a->controller.name.empty() && !a->currentStates.empty()) {
      // The state's kind is looked up again only when the state changes.
      if (a->currentStates[0] != n.state) {
        n.state = a->currentStates[0];
        n.stateKind = KindOfState(n.state);
      }
      n.pose = {n.stateKind, a->stateTimes.empty() ? now : a->stateTimes[0]};
    } else {
      n.pose = PoseOf(a, now);
    }
    return n.pose;
  }

  // The pose transforms of the unit being collected (its looks come one after another), each
  // worked out once for all its looks of that role and phase: the body's and the head's do not
  // depend on the look's size, so every body part of a unit shares one.
  struct PoseKey {
    engine::PoseRole role;
    float phase, height;
    bool operator==(const PoseKey&) const = default;
  };
  struct PoseEntry {
    PoseKey key{};
    glm::mat4 transform{1.0f};
    bool lift = false;  // the transform only raises or lowers the look
  };
  int32_t posesOf = -2;  // the poser of `poses` (-1: none), this frame
  uint64_t posesFrame = 0;
  size_t poseCount = 0;
  std::array<PoseEntry, 8> poses{};
  PoseEntry spare;  // the pose of a look past the last of `poses`

  const PoseEntry& Pose(float now, const engine::Look& look, Node* poser) {
    const int32_t who = poser ? static_cast<int32_t>(poser - nodes.data()) : -1;
    if (who != posesOf || posesFrame != frame) {
      posesOf = who;
      posesFrame = frame;
      poseCount = 0;
    }
    const bool sized = look.pose == engine::PoseRole::Leg || look.pose == engine::PoseRole::Weapon;
    const PoseKey key{look.pose, look.phase, sized ? look.size.y : 0.0f};
    for (size_t k = 0; k < poseCount; ++k)
      if (poses[k].key == key) return poses[k];
    const PoseState pose = poser ? PoseAt(*poser, now) : PoseOf(nullptr, now);
    PoseEntry& e = poseCount < poses.size() ? poses[poseCount++] : spare;
    e.key = key;
    e.transform = PoseTransform(look.pose, pose, look.phase, look.size);
    const glm::mat4& m = e.transform;
    e.lift = m[0] == glm::vec4(1, 0, 0, 0) && m[1] == glm::vec4(0, 1, 0, 0) && m[2] == glm::vec4(0, 0, 1, 0) &&
             m[3].x == 0 && m[3].z == 0 && m[3].w == 1;
    return e;
  }

  // The entry's world matrix, worked out again only when its object moved.
  void Place(Node& n, const engine::GameObject& g) {
    const Vec3 p = g.Position(), sc = g.LossyScale();
    const engine::Quat q = g.Rotation();
    if (n.placement != 0 && p == n.position && sc == n.scale && q == n.rotation) return;
    n.placement = ++placements;
    n.position = p;
    n.scale = sc;
    n.rotation = q;
    n.world = WorldMatrix(g);
  }

  void AddLook(Collector& c, bool groundLayer, const Node& n, Item& it, const engine::Look& look, Node* poser) {
    if (!it.known || look.shape != it.shape || look.size != it.size) {
      it.known = true;
      c.parts.clear();
      ShapeParts(look, c.parts);
      it.parts = static_cast<uint8_t>(std::min(c.parts.size(), it.part.size()));
      for (size_t k = 0; k < it.parts; ++k) {
        const glm::mat4& m = c.parts[k].second;
        it.part[k] = {c.parts[k].first, Vec3(m[0][0], m[1][1], m[2][2]), m[3][1]};
      }
      it.shape = look.shape;
      it.size = look.size;
    }
    // glm::translate(n.world, look.offset), as it works it out.
    glm::mat4 posed = n.world;
    posed[3] = n.world[0] * look.offset.x + n.world[1] * look.offset.y + n.world[2] * look.offset.z + n.world[3];
    if (look.pose != engine::PoseRole::None) {
      const PoseEntry& e = Pose(c.now, look, poser);
      // A lift alone (a body's bob) is one column; anything else the whole product.
      if (e.lift)
        posed[3] = posed[1] * e.transform[3].y + posed[3];
      else
        posed = posed * e.transform;
    }
    engine::Color color = c.palette == Palette::Standard ? look.color : InPalette(look.color, c.palette);
    if (n.glow > 0) {
      const float k = std::min(n.glow, 1.0f) * 0.75f;
      color = {color.r + (1 - color.r) * k, color.g + (1 - color.g) * k, color.b + (1 - color.b) * k, color.a};
    }
    const bool ground = look.shape == engine::LookShape::Box && groundLayer;
    for (size_t k = 0; k < it.parts; ++k) {
      const Part& p = it.part[k];
      glm::mat4 m;
      m[0] = posed[0] * p.scale.x;
      m[1] = posed[1] * p.scale.y;
      m[2] = posed[2] * p.scale.z;
      m[3] = p.rise != 0 ? posed[1] * p.rise + posed[3] : posed[3];
      (ground ? c.out.ground : c.out.solids[static_cast<size_t>(p.mesh)]).push_back({m, color});
      if (n.enemy && !ground) c.AddSeeThrough(p.mesh, m);
    }
    if (!look.castShadow) return;
    if (it.shadowPlacement != n.placement || it.shadowOffset != look.offset || it.shadowSize != look.size ||
        it.shadowGround != c.out.groundY) {
      const size_t before = c.out.shadows.size();
      c.AddShadow(n.world, look);
      it.shadowShown = c.out.shadows.size() > before;
      if (it.shadowShown) it.shadow = c.out.shadows.back();
      it.shadowPlacement = n.placement;
      it.shadowOffset = look.offset;
      it.shadowSize = look.size;
      it.shadowGround = c.out.groundY;
    } else if (it.shadowShown) {
      c.out.shadows.push_back(it.shadow);
    }
  }

  void Collect(const engine::Scene& s, float now, DrawList& out, const FlashOf& flash, Palette palette, bool fewParticles) {
    ++frame;
    Refresh(s);
    out.Clear();
    Collector c{now, out, nullptr, true, palette, {}, 0, nullptr, {}, fewParticles};
    c.tint = c.SeeThroughTint();
    // The ground first (the shadows lie on it): the highest top of the ground's colliders and the
    // first style, in the order of the scene, under canvases too.
    if (changed) {
      grounds.clear();
      for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].box || nodes[i].style) grounds.push_back(static_cast<uint32_t>(i));
      changed = false;
    }
    GroundInfo ground;
    for (const uint32_t i : grounds) {
      const Node& n = nodes[i];
      const engine::GameObject& g = *objects[i];
      if (!g.ActiveInHierarchy() || !c.groundLayers.Is(g.layer)) continue;
      if (n.box) {
        const glm::mat4 m = WorldMatrix(g);
        const float top = (m * glm::vec4(n.box->center + Vec3(0, n.box->size.y * 0.5f, 0), 1.0f)).y;
        ground.top = ground.found ? std::max(ground.top, top) : top;
        ground.found = true;
      }
      if (!ground.style && n.style && n.style->IsEnabled()) {
        ground.style = n.style;
        ground.styleWorld = WorldMatrix(g);
      }
    }
    out.groundY = ground.found ? ground.top : 0.0f;
    if (ground.style) {
      out.look = LookOf(*ground.style, ground.styleWorld);
      RoadTriangles(out.look, out.groundY + 0.01f, out.road, out.roadMiddle);
    }
    const bool flashing = static_cast<bool>(flash);
    if (whole) {
      out.kinds = kinds;
      out.posedTint = c.tint;
    }
    for (size_t i = 0; i < nodes.size();) {
      Node& n = nodes[i];
      const engine::GameObject& g = *objects[i];
      if (!g.ActiveSelf() || n.canvas) {
        i = n.end;
        continue;
      }
      const Node* up = n.parent >= 0 ? &nodes[static_cast<size_t>(n.parent)] : nullptr;
      n.hide = (up && up->hide) || (n.body && n.body->demolished);
      n.glow = up ? up->glow : 0;
      n.enemy = (up && up->enemy) || (n.health && n.health->isPlayerForce);
      n.poser = n.animator ? static_cast<int32_t>(i) : up ? up->poser : -1;
      if (flashing && n.flashable)
        if (const float f = flash(g); f > n.glow) n.glow = f;
      if (size_t next = 0; whole && n.animator && !n.hide && AddPosed(c, i, next)) {
        i = next;
        continue;
      }
      bool hasLook = false, placed = false;
      const auto place = [&] {
        if (!placed) Place(n, g);
        placed = true;
      };
      Node* poser = n.poser >= 0 ? &nodes[static_cast<size_t>(n.poser)] : nullptr;
      const bool groundLayer = n.itemCount > 0 && c.groundLayers.Is(g.layer);
      for (Item& it : ItemsOf(n)) {
        if (!it.component->IsEnabled()) continue;
        switch (it.kind) {
          case Kind::Look:
            hasLook = true;
            if (!n.hide) {
              place();
              AddLook(c, groundLayer, n, it, static_cast<const engine::Look&>(*it.component), poser);
            }
            break;
          case Kind::Piece: {
            place();
            const auto& piece = static_cast<const engine::FracturePiece&>(*it.component);
            out.solids[static_cast<size_t>(Mesh::Box)].push_back({Scaled(n.world, Vec3(piece.size)), piece.color});
            break;
          }
          case Kind::Particles:
            c.AddParticles(g, static_cast<const engine::ParticleSystem&>(*it.component));
            break;
        }
      }
      if (!hasLook && n.box && c.groundLayers.Is(g.layer)) {
        place();
        c.AddGroundFromCollider(g, n.world);
      }
      ++i;
    }
  }
};

SceneCache::SceneCache() : impl_(std::make_unique<Impl>()) {}
SceneCache::~SceneCache() = default;
SceneCache::SceneCache(const SceneCache&) : impl_(std::make_unique<Impl>()) {}
SceneCache& SceneCache::operator=(const SceneCache& other) {
  if (this != &other) impl_ = std::make_unique<Impl>();
  return *this;
}
size_t SceneCache::Walked() const { return impl_->walked; }
void SceneCache::SetPosed(bool on) { impl_->whole = on; }
bool SceneCache::Posed() const { return impl_->whole; }
size_t SceneCache::Entries() const { return impl_->nodes.size(); }

void CollectScene(const engine::Scene& scene, float now, DrawList& out, SceneCache& cache, const FlashOf& flash,
                  Palette palette, bool fewParticles) {
  cache.impl_->Collect(scene, now, out, flash, palette, fewParticles);
}

CameraView ViewOf(const engine::Camera& camera, engine::Vec2 screen) {
  CameraView v;
  // Drawn from where the view rig puts it, as touches are read (see Camera::DrawnPosition).
  v.position = camera.DrawnPosition();
  glm::mat4 pose = glm::translate(glm::mat4(1.0f), v.position) * glm::mat4_cast(camera.DrawnRotation());
  v.view = glm::scale(glm::mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(pose);
  v.viewportOrigin = camera.viewportOrigin * screen;
  v.viewportSize = glm::max(camera.viewportSize * screen, engine::Vec2(1, 1));
  const float fov = std::clamp(camera.DrawnFieldOfView(), 0.01f, 179.0f);
  const float nearPlane = std::max(camera.nearClipPlane, 1e-3f);
  const float farPlane = std::max(camera.farClipPlane, nearPlane * 2);
  v.projection = glm::perspective(glm::radians(fov), v.viewportSize.x / v.viewportSize.y, nearPlane, farPlane);
  return v;
}

}  // namespace app::render
