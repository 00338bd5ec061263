/*
 * Passes a scene name to the engine's asynchronous load, either the one set in the scene or the
 * active scene's.
 */
#include "flow/SceneLoad.h"

#include "platform/Engine.h"

namespace game {

void SceneLoad::Describe(engine::TypeBuilder<SceneLoad>& t) {
  t.Field("sceneName", &SceneLoad::sceneName).Op("LoadScene", &SceneLoad::LoadScene).Op("ReloadScene", &SceneLoad::ReloadScene);
}

void SceneLoad::LoadScene() {
  if (sceneName.empty()) return;
  engine::Engine::Current().LoadSceneAsync(sceneName);
}

void SceneLoad::ReloadScene() {
  engine::Engine& engine = engine::Engine::Current();
  // The name is kept, so after this a LoadScene that used to do nothing loads this scene.
  if (sceneName.empty()) sceneName = engine.ActiveSceneName();
  engine.LoadSceneAsync(sceneName);
}

}  // namespace game
