/*
 * Gathers the skinned meshes below the owner into one string, each object name followed by its
 * indented blend shapes, and logs it as a single warning.
 */
#include "deploy/Test.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/SkinnedMeshRenderer.h"

namespace game {

void Test::Start() {
  engine::Log::Warning("hello");
  std::string text;
  for (const engine::SkinnedMeshRenderer* r : Owner().GetComponentsInChildren<engine::SkinnedMeshRenderer>()) {
    text += r->Owner().name + "\n";
    for (const std::string& shape : r->blendShapes) text += "    " + shape + "\n";
  }
  engine::Log::Warning(text);
}

}  // namespace game
