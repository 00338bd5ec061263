// The unit meshes: closed where they are solids, no triangle of zero area, every triangle turned
// outwards (the renderer leaves out the ones turned away from the eye), and the sizes the draw
// list's matrices expect.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "app/render/MeshList.h"

namespace {

using app::render::Mesh;
using app::render::MeshData;

// Each mesh in both its forms: the full one and the cheaper one drawn far away.
using Form = MeshData (*)(Mesh);
constexpr Form kForms[] = {app::render::UnitMesh, app::render::FarMesh};

TEST(UnitMeshes, EveryTriangleFacesOutwardsAndNoneIsEmpty) {
  for (const Form form : kForms)
  for (int m = 0; m < static_cast<int>(app::render::kMeshCount); ++m) {
    const MeshData mesh = form(static_cast<Mesh>(m));
    ASSERT_FALSE(mesh.indices.empty()) << m;
    ASSERT_EQ(mesh.indices.size() % 3, 0u) << m;
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const auto& v : mesh.vertices) {
      lo = glm::min(lo, v.pos);
      hi = glm::max(hi, v.pos);
      EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-5f) << m;
    }
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
      for (size_t k = 0; k < 3; ++k) ASSERT_LT(mesh.indices[t + k], mesh.vertices.size()) << m;
      const auto& a = mesh.vertices[mesh.indices[t]];
      const auto& b = mesh.vertices[mesh.indices[t + 1]];
      const auto& c = mesh.vertices[mesh.indices[t + 2]];
      const glm::vec3 face = glm::cross(b.pos - a.pos, c.pos - a.pos);
      EXPECT_GT(glm::length(face), 1e-6f) << "mesh " << m << " triangle " << t / 3;
      // Outwards: the way the vertex normals point, and away from the middle of the solid.
      EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0.0f) << "mesh " << m << " triangle " << t / 3;
      if (static_cast<Mesh>(m) != Mesh::Disc) {
        EXPECT_GT(glm::dot(face, (a.pos + b.pos + c.pos) / 3.0f), 0.0f) << "mesh " << m << " triangle " << t / 3;
      }
    }
    // Box and sphere fill [-0.5, 0.5]^3 (the sphere's rings fall a little inside); cylinder and
    // cone stand from -0.5 to 0.5 with radius 0.5; the disc lies flat.
    EXPECT_NEAR(hi.y, static_cast<Mesh>(m) == Mesh::Disc ? 0.0f : 0.5f, 1e-5f) << m;
    for (float extent : {hi.x, -lo.x, hi.z, -lo.z}) {
      EXPECT_LE(extent, 0.5f + 1e-5f) << m;
      EXPECT_GT(extent, 0.48f) << m;
    }
  }
}

TEST(UnitMeshes, SolidsAreClosed) {
  // Every edge of a closed surface is walked once each way by the two triangles beside it
  // (positions, not indices: a seam or a crease has a vertex on each side).
  for (const Form form : kForms)
  for (Mesh m : {Mesh::Box, Mesh::Sphere, Mesh::Cylinder, Mesh::Cone}) {
    const MeshData mesh = form(m);
    const auto key = [](glm::vec3 p) { return glm::ivec3(glm::round(p * 1e4f)); };
    std::vector<std::pair<glm::ivec3, glm::ivec3>> edges;
    for (size_t t = 0; t < mesh.indices.size(); t += 3)
      for (size_t k = 0; k < 3; ++k)
        edges.emplace_back(key(mesh.vertices[mesh.indices[t + k]].pos), key(mesh.vertices[mesh.indices[t + (k + 1) % 3]].pos));
    for (const auto& [from, to] : edges) {
      size_t forth = 0, back = 0;
      for (const auto& [f, t] : edges) {
        forth += f == from && t == to;
        back += f == to && t == from;
      }
      EXPECT_EQ(forth, back) << "mesh " << static_cast<int>(m) << " has an open edge";
    }
  }
}

}  // namespace
