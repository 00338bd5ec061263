#include "app/render/PosedList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/render/MeshList.h"

namespace app::render {
namespace {

constexpr float kPi = 3.14159265f;

uint64_t Mix(uint64_t h, uint32_t v) { return (h ^ v) * 1099511628211ULL; }
uint64_t Mix(uint64_t h, float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return Mix(h, bits);
}
uint64_t Mix(uint64_t h, engine::Vec3 v) { return Mix(Mix(Mix(h, v.x), v.y), v.z); }

// Whether a matrix's turn and scale are a turn times one scale for every axis: such a matrix
// turns a part's own axes into axes at right angles again, so a turn about one of them stays a turn.
bool Similar(const glm::mat3& m) {
  const float a = glm::dot(m[0], m[0]), b = glm::dot(m[1], m[1]), c = glm::dot(m[2], m[2]);
  const float most = std::max({a, b, c});
  if (!(most > 1e-12f)) return false;
  const float slack = most * 1e-4f;
  return std::fabs(a - b) <= slack && std::fabs(a - c) <= slack && std::fabs(glm::dot(m[0], m[1])) <= slack &&
         std::fabs(glm::dot(m[0], m[2])) <= slack && std::fabs(glm::dot(m[1], m[2])) <= slack;
}

float PivotOf(engine::PoseRole role, engine::Vec3 size) {
  // Where PoseTransform turns a part: legs at the hip (their top), weapons at the grip (their
  // bottom), heads about their middle.
  if (role == engine::PoseRole::Leg) return size.y * 0.5f;
  if (role == engine::PoseRole::Weapon) return -size.y * 0.5f;
  return 0;
}

// `undersides`: whether triangles facing down in the unit's space (soles, the bottoms of hems)
// are kept; the view looks down on the field, so a unit a few pixels tall never shows them.
void AddPart(PosedMesh& into, const MeshData& mesh, const PosedPart& p, bool undersides = true) {
  const glm::mat3 l(p.rest);
  // The inverse transpose of rest's turn and scale turns the unit mesh's normals into the unit's space.
  const glm::mat3 normals = glm::transpose(glm::inverse(l));
  const glm::vec3 part(static_cast<float>(p.channel), static_cast<float>(p.slot), 0.0f);
  const glm::vec4 color(p.color.r, p.color.g, p.color.b, p.color.a);
  // A mirrored part turns its triangles inside out: they are wound back, so every triangle of a
  // kind faces out in the unit's space as the unit meshes' do.
  const bool mirrored = glm::determinant(l) < 0;
  const auto at = [&](uint16_t i) { return glm::vec3(p.rest * glm::vec4(mesh.vertices.at(i).pos, 1.0f)); };
  constexpr uint32_t kUnused = ~0u;
  std::vector<uint32_t> index(mesh.vertices.size(), kUnused);  // each mesh vertex's in `into`
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    std::array<uint16_t, 3> t{mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]};
    if (mirrored) std::swap(t[1], t[2]);
    if (!undersides) {
      // The unit meshes wind their triangles clockwise seen from outside (GL_CW faces front).
      const glm::vec3 outward = glm::cross(at(t[2]) - at(t[0]), at(t[1]) - at(t[0]));
      const float length = glm::length(outward);
      if (length > 0 && outward.y < -0.7f * length) continue;
    }
    for (const uint16_t v : t) {
      if (index.at(v) == kUnused) {
        index[v] = static_cast<uint32_t>(into.vertices.size());
        into.vertices.push_back({at(v), glm::normalize(normals * mesh.vertices[v].normal), color, p.pivot, p.axis, p.lift, part});
      }
      into.indices.push_back(index[v]);
    }
  }
}

}  // namespace

size_t PosedShape::Hash() const {
  uint64_t h = 14695981039346656037ULL;
  h = Mix(h, static_cast<uint32_t>(palette));
  for (const Node& n : nodes) {
    h = Mix(Mix(Mix(h, static_cast<uint32_t>(n.parent)), n.position), n.scale);
    h = Mix(Mix(Mix(Mix(h, n.rotation.w), n.rotation.x), n.rotation.y), n.rotation.z);
    h = Mix(Mix(h, static_cast<uint32_t>(n.slot)), n.lookCount);
  }
  for (const Part& p : looks) {
    h = Mix(Mix(Mix(h, static_cast<uint32_t>(p.shape)), p.size), p.offset);
    h = Mix(Mix(Mix(Mix(h, p.color.r), p.color.g), p.color.b), p.color.a);
    h = Mix(Mix(Mix(h, static_cast<uint32_t>(p.pose)), p.phase), static_cast<uint32_t>(p.castShadow));
  }
  return static_cast<size_t>(h ^ (h >> 32));
}

std::optional<PosedKind> BuildPosedKind(const PosedShape& shape) {
  PosedKind kind;
  kind.shape = shape;
  // Each object's place in the unit's space, as the product of the places above it.
  std::vector<glm::mat4> places(shape.nodes.size(), glm::mat4(1.0f));
  std::vector<std::pair<Mesh, glm::mat4>> shapes;
  std::vector<float> roundSides;
  for (size_t i = 0; i < shape.nodes.size(); ++i) {
    const PosedShape::Node& n = shape.nodes[i];
    if (n.parent >= static_cast<int32_t>(i)) return std::nullopt;  // a parent comes before what is under it
    if (n.parent >= 0) {
      glm::mat4 m = glm::translate(glm::mat4(1.0f), n.position) * glm::mat4_cast(n.rotation);
      places[i] = places[static_cast<size_t>(n.parent)] * glm::scale(m, n.scale);
    }
    if (!Similar(glm::mat3(places[i]))) return std::nullopt;
    if (n.firstLook + n.lookCount > shape.looks.size()) return std::nullopt;
    for (uint32_t k = n.firstLook; k < n.firstLook + n.lookCount; ++k) {
      const PosedShape::Part& look = shape.looks[k];
      glm::mat4 frame = places[i];  // the look's own frame: its object's, moved by its offset
      frame[3] = places[i] * glm::vec4(look.offset, 1.0f);
      const glm::mat3 l(frame);
      const float handed = glm::determinant(l) < 0 ? -1.0f : 1.0f;
      shapes.clear();
      ShapeParts(look.shape, look.size, shapes);
      const engine::Color color = InPalette(look.color, shape.palette);
      for (const auto& [mesh, local] : shapes) {
        PosedPart p;
        p.mesh = mesh;
        p.rest = frame * local;
        p.role = look.pose;
        p.phase = look.phase;
        p.slot = n.slot;
        if (look.pose != engine::PoseRole::None) {
          const auto same = [&](const PosedKind::Channel& c) { return c.role == look.pose && c.phase == look.phase && c.slot == n.slot; };
          const auto c = std::find_if(kind.channels.begin(), kind.channels.end(), same);
          p.channel = static_cast<int32_t>(c - kind.channels.begin());
          if (c == kind.channels.end()) {
            if (kind.channels.size() >= PosedKind::kMostChannels) return std::nullopt;
            kind.channels.push_back({look.pose, look.phase, n.slot});
          }
        }
        p.pivot = glm::vec3(frame * glm::vec4(0, PivotOf(look.pose, look.size), 0, 1));
        p.axis = glm::normalize(l[0]) * handed;
        p.lift = l[1];
        p.color = color;
        kind.parts.push_back(p);
        if (mesh == Mesh::Sphere || mesh == Mesh::Cylinder || mesh == Mesh::Cone) {
          const glm::mat3 r(p.rest);
          const float side2 = std::max({glm::dot(r[0], r[0]), glm::dot(r[1], r[1]), glm::dot(r[2], r[2])});
          roundSides.push_back(std::sqrt(side2));
        }
      }
      if (look.castShadow) {
        const glm::mat3 at(places[i]);
        kind.shadows.push_back({glm::vec3(places[i] * glm::vec4(look.offset, 1.0f)), at * glm::vec3(look.size.x, 0, 0),
                                at * glm::vec3(0, 0, look.size.z)});
      }
    }
  }
  if (!roundSides.empty()) {
    // The middle one: a unit is drawn far when half its round parts are small for their distance.
    const size_t at = roundSides.size() / 2;
    std::nth_element(roundSides.begin(), roundSides.begin() + static_cast<std::ptrdiff_t>(at), roundSides.end());
    kind.roundSide = roundSides[at];
  }
  std::array<MeshData, kMeshCount> nearMeshes, farMeshes, leastMeshes;
  for (size_t m = 0; m < kMeshCount; ++m) {
    nearMeshes[m] = UnitMesh(static_cast<Mesh>(m));
    farMeshes[m] = FarMesh(static_cast<Mesh>(m));
    leastMeshes[m] = LeastMesh(static_cast<Mesh>(m));
  }
  const float dropBelow = kind.roundSide * PosedKind::kLeastDropShare;
  for (const PosedPart& p : kind.parts) {
    AddPart(kind.mesh, nearMeshes[static_cast<size_t>(p.mesh)], p);
    AddPart(kind.far, farMeshes[static_cast<size_t>(p.mesh)], p);
    const glm::mat3 r(p.rest);
    const float side = std::sqrt(std::max({glm::dot(r[0], r[0]), glm::dot(r[1], r[1]), glm::dot(r[2], r[2])}));
    if (side >= dropBelow) AddPart(kind.least, leastMeshes[static_cast<size_t>(p.mesh)], p, false);
  }
  return kind;
}

PoseMotion MotionOf(engine::PoseRole role, const PoseState& pose, float phase) {
  // PoseTransform's motions, term for term.
  const float t = pose.time + phase;
  const auto degrees = [](float d) { return d * (kPi / 180.0f); };
  PoseMotion m;
  switch (role) {
    case engine::PoseRole::Leg:
      if (pose.kind == PoseKind::Run) m.angle = degrees(35.0f * std::sin(t * 2 * kPi * 2.2f));
      break;
    case engine::PoseRole::Weapon:
      if (pose.kind == PoseKind::Attack) {
        const float cycle = std::fmod(std::max(t, 0.0f) * 1.4f, 1.0f);
        const float swing = cycle < 0.3f ? cycle / 0.3f : 1.0f - (cycle - 0.3f) / 0.7f;
        m.angle = degrees(-80.0f * swing + 20.0f);
      } else if (pose.kind == PoseKind::Win) {
        m.angle = degrees(-30.0f * std::fabs(std::sin(t * 2 * kPi)));
      }
      break;
    case engine::PoseRole::Body:
      if (pose.kind == PoseKind::Run)
        m.rise = 0.08f * std::fabs(std::sin(t * 2 * kPi * 2.2f));
      else if (pose.kind == PoseKind::Win)
        m.rise = 0.45f * std::fabs(std::sin(t * kPi * 1.6f));
      else
        m.rise = 0.02f * std::sin(t * 2 * kPi * 0.5f);
      break;
    case engine::PoseRole::Head:
      if (pose.kind == PoseKind::Win)
        m.rise = 0.45f * std::fabs(std::sin(t * kPi * 1.6f));
      else if (pose.kind == PoseKind::Attack)
        m.angle = degrees(10.0f * std::sin(t * 2 * kPi * 1.4f));
      break;
    case engine::PoseRole::None:
      break;
  }
  return m;
}

glm::vec2 ChannelMotion(const PoseMotion& m) {
  if (m.angle != 0) return {std::sin(m.angle), std::cos(m.angle)};
  return {m.rise, 2.0f};
}

glm::mat4 PosedMotion(const PosedPart& part, const PoseState& pose) {
  if (part.role == engine::PoseRole::None) return glm::mat4(1.0f);
  // As the shader reads its channel: a turn by its sine and cosine about the pivot, or a rise.
  const glm::vec2 v = ChannelMotion(MotionOf(part.role, pose, part.phase));
  glm::mat4 out(1.0f);
  if (v.y > 1.5f) {
    out[3] = glm::vec4(part.lift * v.x, 1.0f);
    return out;
  }
  const glm::vec3 a = part.axis;
  const float c = v.y, s = v.x;
  // Rodrigues' turn of each axis, as the shader turns a point about the pivot.
  for (int i = 0; i < 3; ++i) {
    glm::vec3 e(0.0f);
    e[i] = 1.0f;
    out[i] = glm::vec4(e * c + glm::cross(a, e) * s + a * glm::dot(a, e) * (1.0f - c), 0.0f);
  }
  out[3] = glm::vec4(part.pivot - glm::mat3(out) * part.pivot, 1.0f);
  return out;
}

void ExpandPosed(const PosedKind& kind, const PosedInstance& instance, std::vector<std::pair<Mesh, glm::mat4>>& out) {
  for (const PosedPart& p : kind.parts)
    out.push_back({p.mesh, instance.model * PosedMotion(p, instance.poses[p.slot & 1]) * p.rest});
}

}  // namespace app::render
