#include "flow/LevelManager.h"

#include <limits>

#include "flow/GameController.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

namespace game {

engine::Ref<LevelManager> LevelManager::Instance;

void LevelManager::Describe(engine::TypeBuilder<LevelManager>& t) {
  t.Field("brickBreakParticles", &LevelManager::brickBreakParticles)
      .Field("levels", &LevelManager::levels)
      .Field("player", &LevelManager::player)
      .Field("camera", &LevelManager::camera)
      .Field("currentLevel", &LevelManager::currentLevel)
      .Field("levelsId", &LevelManager::levelsId)
      .Field("TestLevel", &LevelManager::TestLevel)
      .Op("ActiveLevel", &LevelManager::ActiveLevel)
      .Op("ActiveGivenLevel", &LevelManager::ActiveGivenLevel)
      .Op("OnLevelComplete", &LevelManager::OnLevelComplete);
}

std::optional<size_t> LevelManager::LevelIndex(int64_t n, size_t count) {
  if (count == 0 || n < 0) return std::nullopt;
  const auto index = static_cast<uint64_t>(n);
  return static_cast<size_t>(index > count - 1 ? index % count : index);
}

int32_t LevelManager::StoredCounter(const std::string& key) { return engine::Engine::Current().Prefs().GetInt(key, 0); }

void LevelManager::Awake() {
  Instance = this;
  if (TestLevel == -1) {
    ActiveLevel();
  } else {
    ActiveGivenLevel();
  }
  GameController::onLevelComplete().Subscribe(*this, &LevelManager::OnLevelComplete);
}

// Set here rather than on creation: touch placement asks for its own cap on its first frame, and
// the scene's order of components decides which request stands.
void LevelManager::Start() { engine::Engine::Current().targetFrameRate = 60; }

bool LevelManager::ChooseLevel(int64_t n, const std::string& what) {
  if (levels.empty()) {
    // Nothing to map to: better an empty battlefield than an index past the end.
    engine::Log::Warning("LevelManager on " + Owner().Path() + ": the scene lists no levels; no level is activated");
    return false;
  }
  std::optional<size_t> index = LevelIndex(n, levels.size());
  if (!index) {
    engine::Log::Warning("LevelManager on " + Owner().Path() + ": " + what + " is " + std::to_string(n) +
                         ", which names no level; playing level 0");
    index = 0;
  }
  currentLevel = levels[*index];
  if (engine::GameObject* root = currentLevel.levelData.Get()) root->SetActive(true);
  return true;
}

void LevelManager::ActiveLevel() {
  const int32_t counter = StoredCounter(levelsId);
  if (!ChooseLevel(counter, "the level counter \"" + levelsId + "\"")) return;
  engine::GameObject* spawn = currentLevel.playerSpawn.Get();
  if (engine::GameObject* p = player.Get(); p && spawn) p->SetPositionAndRotation(spawn->Position(), spawn->Rotation());
  engine::GameObject* mark = currentLevel.cameraPosition.Get();
  if (engine::GameObject* c = camera.Get(); c && mark) c->SetPositionAndRotation(mark->Position(), mark->Rotation());
}

void LevelManager::ActiveGivenLevel() { ChooseLevel(TestLevel, "TestLevel"); }

void LevelManager::OnLevelComplete() {
  const int32_t counter = StoredCounter(levelsId);
  // The counter only grows; at the top of its range it stays rather than wrap to a negative level.
  if (counter == std::numeric_limits<int32_t>::max()) return;
  engine::Engine::Current().Prefs().SetInt(levelsId, counter + 1);
}

}  // namespace game
