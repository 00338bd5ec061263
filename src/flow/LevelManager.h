#pragma once
// The level rotation: every level lives in the one battle scene under a root of its own. On
// creation the manager picks one from the stored level counter (or the fixed TestLevel), activates
// it and moves the player object and the camera to its marks. Every win raises the counter by one;
// the choice follows on the next load of the scene, so the levels repeat in a cycle.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flow/LevelInfo.h"
#include "platform/Component.h"
#include "platform/TypeInfo.h"

namespace game {

class LevelManager : public engine::Component {
 public:
  /// The singleton: set on creation, replaced by the next scene's manager; reads none once destroyed.
  static engine::Ref<LevelManager> Instance;

  static constexpr const char* kDefaultLevelsId = "LevelNumber";

  engine::Ref<engine::GameObject> brickBreakParticles;  ///< kept for the scene data; nothing uses it
  LevelInfo currentLevel;                 ///< copy of the chosen entry of `levels`; empty until chosen
  std::string levelsId = kDefaultLevelsId;  ///< preferences key of the level counter
  int32_t TestLevel = -1;                 ///< -1: choose by the counter; otherwise always this level index

  static void Describe(engine::TypeBuilder<LevelManager>& t);
  void Awake() override;
  void Start() override;

  void ActiveLevel();
  void ActiveGivenLevel();
  void OnLevelComplete();

  /// The level index for a number n among `count` levels: n itself while it is in range, else
  /// n modulo count. None when no index exists (no levels, or a negative n).
  static std::optional<size_t> LevelIndex(int64_t n, size_t count);
  /// The stored counter under `key`, 0 when absent.
  static int32_t StoredCounter(const std::string& key);
  /// The levels in play order, as the scene lists them (read-only: for what is shown beside them).
  const std::vector<LevelInfo>& Levels() const { return levels; }

 private:
  /// Chooses the level for n (`what` names n's source in warnings) and activates its root.
  bool ChooseLevel(int64_t n, const std::string& what);

  std::vector<LevelInfo> levels;          // the levels in play order
  engine::Ref<engine::GameObject> player;  // placed at the chosen level's playerSpawn
  engine::Ref<engine::GameObject> camera;  // placed at the chosen level's cameraPosition
};

}  // namespace game
