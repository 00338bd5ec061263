#pragma once
// The unit meshes the world is drawn from, as plain vertex and index lists (no graphics API):
// shared vertices, no zero-area triangles, and every triangle wound counter-clockwise when seen
// from outside (by the right-hand rule its face points outwards), so the renderer can skip the
// far side of every solid.
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "app/render/DrawList.h"

namespace app::render {

struct MeshVertex {
  glm::vec3 pos, normal;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;  ///< three a triangle
};

/// The mesh the renderer draws for `which` (see `Mesh` for the sizes): box, sphere of 12 slices
/// and 7 stacks, cylinder and cone of 14 sides, disc of 16 sides facing up.
MeshData UnitMesh(Mesh which);
/// The cheaper form of `which` the renderer draws where it is small on the screen (far away):
/// sphere of 8 slices and 4 stacks, cylinder and cone of 8 sides; box and disc as they are.
MeshData FarMesh(Mesh which);
/// The least form of `which`, for units a few pixels tall: a sphere is a box about as wide (so as
/// much of it shows), a cylinder a box as tall, a cone a four-sided pyramid; box and disc as they are.
MeshData LeastMesh(Mesh which);

MeshData BoxMesh();
MeshData SphereMesh(int slices, int stacks);
/// A cylinder (topRadius 0.5) or a cone (topRadius 0), y from -0.5 to 0.5, capped.
MeshData RoundMesh(int sides, float topRadius);
MeshData DiscMesh(int sides);

}  // namespace app::render
