#pragma once
// The component behind the controls that load the next scene or reload the current one. A reload
// is how the game moves on: the level counter chooses the next level, or the same one after a loss.
#include <string>

#include "platform/Component.h"
#include "platform/TypeInfo.h"

namespace game {

class SceneLoad : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<SceneLoad>& t);

  /// Loads `sceneName` in the background; does nothing while it is empty.
  void LoadScene();
  /// Loads `sceneName` again, first taking the active scene's name when it is empty.
  void ReloadScene();

  const std::string& SceneName() const { return sceneName; }

 private:
  std::string sceneName;  // set in the scene; filled from the active scene by the first reload
};

}  // namespace game
