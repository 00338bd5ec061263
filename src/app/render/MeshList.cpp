/*
 * Builds the unit shapes as vertex and index lists, each fitting a cube of side 1 about the
 * origin. UnitMesh, FarMesh and LeastMesh pick a shape and its level of detail, then call the box,
 * sphere, round or disc builder, which fills a local Builder and returns its mesh, so calls share
 * no state. Index arithmetic relies on the order in which vertices were added, so the vertex loops
 * and the triangle loops must change together. BuildPosedKind takes all three forms of each shape
 * and bakes them into a unit's near, far and least meshes.
 */
#include "app/render/MeshList.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace app::render {
namespace {

constexpr float kTwoPi = 6.2831853f;

struct Builder {
  MeshData mesh;
  // The returned index has 16 bits, so one mesh can hold at most 65536 vertices before indices
  // wrap.
  uint16_t Add(glm::vec3 pos, glm::vec3 normal) {
    mesh.vertices.push_back({pos, normal});
    return static_cast<uint16_t>(mesh.vertices.size() - 1);
  }
  // The order of the corners sets which way the triangle faces: (b - a) x (c - a) must point
  // outwards.
  void Tri(uint16_t a, uint16_t b, uint16_t c) { mesh.indices.insert(mesh.indices.end(), {a, b, c}); }
};

// Dividing as floats matters: 3 of 12 sides gives a quarter turn, where integers would give 0.
// `sides` must not be 0.
float Angle(int k, int sides) { return static_cast<float>(k) / static_cast<float>(sides) * kTwoPi; }

}  // namespace

MeshData BoxMesh() {
  Builder b;
  // Four vertices for each face, 24 in all, because corners shared between faces could not keep
  // flat normals.
  const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a)
    for (float sign : {-1.0f, 1.0f}) {
      const glm::vec3 n = axes[a] * sign;
      // u x w is +axes[a]: this order turns towards n on the positive face, the other on the negative.
      const glm::vec3 u = axes[(a + 1) % 3] * 0.5f, w = axes[(a + 2) % 3] * 0.5f;
      // For a = 0 and sign = 1, u is (0, 0.5, 0) and w is (0, 0, 0.5), so p0 is (0.5, -0.5, -0.5).
      const glm::vec3 c = n * 0.5f;
      const uint16_t p0 = b.Add(c - u - w, n), p1 = b.Add(c + u - w, n), p2 = b.Add(c + u + w, n), p3 = b.Add(c - u + w, n);
      if (sign > 0) {
        b.Tri(p0, p1, p2);
        b.Tri(p0, p2, p3);
      } else {
        b.Tri(p0, p2, p1);
        b.Tri(p0, p3, p2);
      }
    }
  return b.mesh;
}

MeshData SphereMesh(int slices, int stacks) {
  Builder b;
  // A point on the sphere of radius 1, which is also its normal there; j = 0 is the top pole and j
  // = `stacks` the bottom one.
  const auto at = [&](int i, int j) {
    const float theta = static_cast<float>(j) / static_cast<float>(stacks) * 3.14159265f;
    const float phi = Angle(i, slices);
    return glm::vec3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
  };
  // Rows hold slices + 1 vertices, the last repeating the first, so i + 1 needs no wrapping. With
  // 12 slices, row 1 starts at index 13.
  const auto index = [&](int i, int j) { return static_cast<uint16_t>(j * (slices + 1) + i); };
  for (int j = 0; j <= stacks; ++j)
    for (int i = 0; i <= slices; ++i) {
      const glm::vec3 p = at(i, j);
      b.Add(p * 0.5f, p);
    }
  for (int j = 0; j < stacks; ++j)
    for (int i = 0; i < slices; ++i) {
      // The first triangle of the top row and the second of the bottom row meet in a pole.
      if (j > 0) b.Tri(index(i, j), index(i + 1, j), index(i + 1, j + 1));
      // Dropping the pole triangles leaves 2 * slices * (stacks - 1): 144 for 12 by 7. A single
      // stack would give none.
      if (j < stacks - 1) b.Tri(index(i, j), index(i + 1, j + 1), index(i, j + 1));
    }
  return b.mesh;
}

MeshData RoundMesh(int sides, float topRadius) {
  Builder b;
  const float slope = 0.5f - topRadius;  // radius lost over the height of 1
  const glm::vec3 up(0, 1, 0), down(0, -1, 0);
  const auto ring = [&](int k) { return glm::vec3(std::cos(Angle(k, sides)), 0, std::sin(Angle(k, sides))); };
  // The side runs inwards by `slope` for each 1 upwards, so (1, slope) outwards and up is at right
  // angles to it. A cylinder's slope is 0; a cone's is 0.5, giving about (0.894, 0.447).
  const auto sideNormal = [&](int k) { return glm::normalize(ring(k) + glm::vec3(0, slope, 0)); };
  const auto bottom = [&](int k) { return ring(k) * 0.5f + glm::vec3(0, -0.5f, 0); };
  const auto top = [&](int k) { return ring(k) * topRadius + glm::vec3(0, 0.5f, 0); };
  // The side: a ring of smooth vertices at the bottom and, for a cylinder, at the top; a cone's
  // tip takes the normal of each side's far edge, so it has one vertex per side.
  const uint16_t sideBottom = static_cast<uint16_t>(b.mesh.vertices.size());
  for (int k = 0; k <= sides; ++k) b.Add(bottom(k), sideNormal(k));
  const uint16_t sideTop = static_cast<uint16_t>(b.mesh.vertices.size());
  if (topRadius > 0)
    for (int k = 0; k <= sides; ++k) b.Add(top(k), sideNormal(k));
  for (int i = 0; i < sides; ++i) {
    const auto b0 = static_cast<uint16_t>(sideBottom + i), b1 = static_cast<uint16_t>(sideBottom + i + 1);
    if (topRadius > 0) {
      const auto t0 = static_cast<uint16_t>(sideTop + i), t1 = static_cast<uint16_t>(sideTop + i + 1);
      b.Tri(b0, t1, b1);
      b.Tri(b0, t0, t1);
    } else {
      // Add runs before Tri is entered, so the tip vertex exists when its index is stored.
      b.Tri(b0, b.Add(top(i + 1), sideNormal(i + 1)), b1);
    }
  }
  // The caps, flat.
  const uint16_t bottomCentre = b.Add({0, -0.5f, 0}, down);
  // Taken only now, since the cone's loop above adds a varying number of vertices. The caps repeat
  // the rim's positions because their normals differ from the side's.
  const uint16_t bottomRing = static_cast<uint16_t>(b.mesh.vertices.size());
  for (int k = 0; k <= sides; ++k) b.Add(bottom(k), down);
  for (int i = 0; i < sides; ++i)
    b.Tri(bottomCentre, static_cast<uint16_t>(bottomRing + i), static_cast<uint16_t>(bottomRing + i + 1));
  if (topRadius > 0) {
    const uint16_t topCentre = b.Add({0, 0.5f, 0}, up);
    const uint16_t topRing = static_cast<uint16_t>(b.mesh.vertices.size());
    for (int k = 0; k <= sides; ++k) b.Add(top(k), up);
    for (int i = 0; i < sides; ++i)
      b.Tri(topCentre, static_cast<uint16_t>(topRing + i + 1), static_cast<uint16_t>(topRing + i));
  }
  return b.mesh;
}

MeshData DiscMesh(int sides) {
  Builder b;
  const glm::vec3 up(0, 1, 0);
  const uint16_t centre = b.Add({0, 0, 0}, up);
  for (int k = 0; k <= sides; ++k) b.Add({std::cos(Angle(k, sides)) * 0.5f, 0, std::sin(Angle(k, sides)) * 0.5f}, up);
  // The centre is vertex 0 and the ring starts at 1, so the first triangle is 0, 2, 1, which faces
  // up.
  for (int i = 0; i < sides; ++i) b.Tri(centre, static_cast<uint16_t>(centre + i + 2), static_cast<uint16_t>(centre + i + 1));
  return b.mesh;
}

MeshData UnitMesh(Mesh which) {
  switch (which) {
    case Mesh::Box: return BoxMesh();
    case Mesh::Sphere: return SphereMesh(12, 7);
    case Mesh::Cylinder: return RoundMesh(14, 0.5f);
    case Mesh::Cone: return RoundMesh(14, 0.0f);
    case Mesh::Disc: return DiscMesh(16);
  }
  // Reached only by a value without a case above.
  return BoxMesh();
}

// The far sphere has 48 triangles against 144, the far cylinder 32 against 56.
MeshData FarMesh(Mesh which) {
  switch (which) {
    case Mesh::Sphere: return SphereMesh(8, 4);
    case Mesh::Cylinder: return RoundMesh(8, 0.5f);
    case Mesh::Cone: return RoundMesh(8, 0.0f);
    case Mesh::Box:
    case Mesh::Disc: break;
  }
  return UnitMesh(which);
}

MeshData LeastMesh(Mesh which) {
  // Scales a box about its centre: 0.8 cubed is 0.512, near the sphere's 0.524, and 0.886 squared
  // is 0.785, the area of the cylinder's round section.
  const auto squeezed = [](glm::vec3 by) {
    MeshData box = BoxMesh();
    for (MeshVertex& v : box.vertices) v.pos *= by;  // axis-aligned faces keep their normals
    return box;
  };
  switch (which) {
    case Mesh::Sphere: return squeezed(glm::vec3(0.8f));                // about a sphere's volume
    case Mesh::Cylinder: return squeezed(glm::vec3(0.886f, 1, 0.886f));  // about its side's outline
    case Mesh::Cone: return RoundMesh(4, 0.0f);
    case Mesh::Box:
    case Mesh::Disc: break;
  }
  return UnitMesh(which);
}

}  // namespace app::render
