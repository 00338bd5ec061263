#pragma once
// Draws a skinned character mesh. The simulation only needs to know which mesh it shows and the
// names of that mesh's blend shapes (facial poses and the like), in index order.
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/TypeInfo.h"

namespace engine {

class SkinnedMeshRenderer : public Component {
 public:
  std::string sharedMesh;                ///< mesh asset name
  std::vector<std::string> blendShapes;  ///< blend shape names of the mesh, by index
  static void Describe(TypeBuilder<SkinnedMeshRenderer>& t);
};

}  // namespace engine
