/*
 * Registers the component's mesh name and blend shape list as named fields.
 */
#include "platform/SkinnedMeshRenderer.h"

namespace engine {

void SkinnedMeshRenderer::Describe(TypeBuilder<SkinnedMeshRenderer>& t) {
  t.Field("sharedMesh", &SkinnedMeshRenderer::sharedMesh).Field("blendShapes", &SkinnedMeshRenderer::blendShapes);
}

}  // namespace engine
