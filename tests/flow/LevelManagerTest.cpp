/*
 * Checks how a level is chosen from the stored counter or from TestLevel, activated, and given the
 * player and camera at its marks. Most cases write a generated scene into a temporary assets
 * folder and load it with an engine of their own, so the number of levels, the marks and the
 * references can vary freely. The choice is made while the scene loads; the frame-rate cap waits
 * for the first frame. The later tests follow the counter through losses, wins and reloads, up to
 * its largest value.
 */
#include "flow/LevelManager.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "flow/FlowTestSupport.h"
#include "flow/GameController.h"
#include "nlohmann/json.hpp"

namespace game {
namespace {

using testing::EngineOptions;
using testing::FlowEngine;
using testing::TempFolder;
using testing::WriteScene;

// Counters from 0 up wrap by remainder: 7 of 5 gives 2, and 2147483647 of 5 also gives 2. A
// negative counter or an empty list gives no index at all, so the caller has to choose what to do.
TEST(LevelIndexTest, WrapsCountersOntoTheLevelsAndRefusesWhatNamesNoLevel) {
  struct Case {
    int64_t n;
    size_t count;
    std::optional<size_t> expected;
  };
  const Case cases[] = {
      {0, 5, 0}, {4, 5, 4}, {5, 5, 0}, {7, 5, 2}, {12, 5, 2}, {0, 1, 0}, {3, 1, 0},
      {std::numeric_limits<int32_t>::max(), 5, 2},
      {-1, 5, std::nullopt}, {-7, 5, std::nullopt}, {0, 0, std::nullopt}, {3, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " of " + std::to_string(c.count));
    EXPECT_EQ(LevelManager::LevelIndex(c.n, c.count), c.expected);
  }
}

/// A scene with `levels` levels (marks at x = 10 * index), a player and a camera.
struct SceneShape {
  int levels = 5;
  // -1 turns test mode off and lets the stored counter choose. It is not the same as other
  // negative values: -3 counts as test mode and draws a warning.
  int32_t testLevel = -1;
  bool marks = true;   // each level has its playerSpawn and cameraPosition
  bool player = true;  // the manager has its player and camera references
};

std::string LevelScene(const SceneShape& shape) {
  using nlohmann::json;
  json levelRoots = json::array();
  json entries = json::array();
  for (int i = 0; i < shape.levels; ++i) {
    const std::string root = "Levels/Level" + std::to_string(i);
    // Levels are written inactive, so one that is active after the load was switched on by the
    // manager. The x of 10 * i makes each level's marks distinct: level 2 has its spawn at x 20.
    levelRoots.push_back({{"name", "Level" + std::to_string(i)}, {"active", false},
                          {"children", {{{"name", "Spawn"}, {"position", {10 * i, 0, 1}}, {"rotation", {0, 90, 0}}},
                                        {{"name", "Cam"}, {"position", {10 * i, 12, -8}}}}}});
    json entry = {{"levelData", root}};
    // Without marks the keys are left out rather than written empty, so the entry's references
    // stay unset while its levelData still names the level.
    if (shape.marks) {
      entry["playerSpawn"] = root + "/Spawn";
      entry["cameraPosition"] = root + "/Cam";
    }
    entries.push_back(entry);
  }
  json manager = {{"type", "LevelManager"}, {"levels", entries}, {"TestLevel", shape.testLevel}};
  if (shape.player) {
    manager["player"] = "Player";
    manager["camera"] = "Camera";
  }
  // A brace list of name and value pairs becomes a JSON object, and other lists become arrays. The
  // extra braces around a lone component are what keep "components" an array. The player and
  // camera start at places that match no mark, so a test can see whether they were moved.
  json scene = {{"objects",
                 {{{"name", "GameController"}, {"components", {{{"type", "GameController"}}}}},
                  {{"name", "LevelManager"}, {"components", {manager}}},
                  {{"name", "Player"}, {"position", {0, 0, -20}}},
                  {{"name", "Camera"}, {"position", {0, 30, -30}}},
                  {{"name", "Levels"}, {"children", levelRoots}}}}};
  return scene.dump(2);
}

TEST(LevelManagerTest, ChoosesActivatesAndPlacesOnCreation) {
  struct Case {
    const char* name;
    SceneShape shape;
    std::optional<int32_t> stored;
    int expectedLevel;     // -1: no level active
    bool placed;           // player and camera moved to the level's marks
    const char* warning;   // part of the one warning expected, or nullptr
  };
  // Test mode activates its level but leaves the player and camera where the scene put them, so
  // placed is false in those rows. A negative value falls back to level 0 with a warning in both
  // modes, and only the stored counter's fallback also places the player and camera.
  const Case cases[] = {
      {"empty store", {}, std::nullopt, 0, true, nullptr},
      {"counter 4", {}, 4, 4, true, nullptr},
      {"counter 5 wraps", {}, 5, 0, true, nullptr},
      {"counter 7 wraps", {}, 7, 2, true, nullptr},
      {"TestLevel 2 ignores the counter", {.testLevel = 2}, 4, 2, false, nullptr},
      {"TestLevel 7 wraps", {.testLevel = 7}, std::nullopt, 2, false, nullptr},
      {"negative TestLevel", {.testLevel = -3}, 4, 0, false, "TestLevel is -3, which names no level; playing level 0"},
      {"negative stored counter", {}, -2, 0, true, "\"LevelNumber\" is -2, which names no level; playing level 0"},
      {"no levels", {.levels = 0}, 3, -1, false, "the scene lists no levels"},
      {"no levels in test mode", {.levels = 0, .testLevel = 1}, std::nullopt, -1, false, "the scene lists no levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder assets;
    WriteScene(assets.path, "Rotation", LevelScene(c.shape));
    EngineOptions options;
    options.assets = assets.path;
    if (c.stored) options.prefs["LevelNumber"] = *c.stored;
    FlowEngine eng(options);
    // The capture starts before the load and no frame is stepped, so the warnings counted below
    // are those of the level choice.
    engine::LogCapture log;
    eng->LoadScene("Rotation");

    for (int i = 0; i < c.shape.levels; ++i)
      EXPECT_EQ(eng.Active("Levels/Level" + std::to_string(i)), i == c.expectedLevel) << "level " << i;
    const auto& manager = eng.Comp<LevelManager>("LevelManager");
    EXPECT_EQ(LevelManager::Instance.Get(), &manager);
    if (c.expectedLevel >= 0) {
      EXPECT_EQ(manager.currentLevel.levelData.Get(), &eng.Obj("Levels/Level" + std::to_string(c.expectedLevel)));
    } else {
      EXPECT_FALSE(manager.currentLevel.levelData.IsSet());
    }
    const engine::Vec3 player = eng.Obj("Player").Position();
    const engine::Vec3 camera = eng.Obj("Camera").Position();
    if (c.placed) {
      EXPECT_EQ(player, engine::Vec3(10.0f * static_cast<float>(c.expectedLevel), 0, 1));
      EXPECT_EQ(camera, engine::Vec3(10.0f * static_cast<float>(c.expectedLevel), 12, -8));
      // The angle is compared with a tolerance because it is converted from a stored rotation,
      // which can round.
      EXPECT_NEAR(eng.Obj("Player").EulerAngles().y, 90.0f, 1e-3f);
    } else {
      EXPECT_EQ(player, engine::Vec3(0, 0, -20));
      EXPECT_EQ(camera, engine::Vec3(0, 30, -30));
    }
    std::vector<std::string> warnings;
    for (const auto& l : log.Lines())
      if (l.kind == engine::LogKind::Warning) warnings.push_back(l.text);
    if (c.warning) {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    } else {
      EXPECT_TRUE(warnings.empty());
    }
  }
}

// The level must still be activated when nothing can be placed, and without a log line, unlike a
// counter that names no level. With the manager's references gone, the Player and Camera objects
// remain in the scene, so their untouched positions can still be checked.
TEST(LevelManagerTest, MissingMarksOrObjectsSkipOnlyThatPlacement) {
  struct Case {
    const char* name;
    SceneShape shape;
  };
  for (const Case& c : {Case{"level without marks", {.marks = false}}, Case{"no player or camera", {.player = false}}}) {
    SCOPED_TRACE(c.name);
    TempFolder assets;
    WriteScene(assets.path, "Rotation", LevelScene(c.shape));
    EngineOptions options;
    options.assets = assets.path;
    options.prefs["LevelNumber"] = 1;
    FlowEngine eng(options);
    engine::LogCapture log;
    eng->LoadScene("Rotation");
    eng->Step();
    EXPECT_TRUE(eng.Active("Levels/Level1"));
    EXPECT_EQ(eng.Obj("Player").Position(), engine::Vec3(0, 0, -20));
    EXPECT_EQ(eng.Obj("Camera").Position(), engine::Vec3(0, 30, -30));
    EXPECT_TRUE(log.Lines().empty());
  }
}

TEST(LevelManagerTest, CapsTheFrameRateOnItsFirstFrame) {
  FlowEngine eng;
  eng->LoadScene("Levels");
  EXPECT_EQ(eng->targetFrameRate, -1);
  eng->Step();
  EXPECT_EQ(eng->targetFrameRate, 60);
}

TEST(LevelManagerTest, AWinAdvancesTheCounterALossDoesNotAndTheReloadChoosesFromIt) {
  FlowEngine eng;
  eng->LoadScene("Levels");
  eng->Step();
  GameController::changeGameState.Invoke(GameState::Fail);
  // A loss must not write the key at all, not even as 0.
  EXPECT_FALSE(eng->Prefs().HasKey("LevelNumber"));
  eng->LoadScene("Levels");  // a loss replays the same level
  EXPECT_TRUE(eng.Active("Levels/Level0"));
  eng->Step();
  GameController::changeGameState.Invoke(GameState::Complete);
  EXPECT_EQ(eng->Prefs().GetInt("LevelNumber"), 1);
  EXPECT_TRUE(eng.Active("Levels/Level0"));  // the next level waits for the next load
  eng->LoadScene("Levels");
  EXPECT_TRUE(eng.Active("Levels/Level1"));
  EXPECT_FALSE(eng.Active("Levels/Level0"));
}

TEST(LevelManagerTest, TestModeStillCountsWinsAndTheCounterStopsAtItsTop) {
  {
    TempFolder assets;
    WriteScene(assets.path, "Rotation", LevelScene({.testLevel = 2}));
    EngineOptions options;
    options.assets = assets.path;
    options.prefs["LevelNumber"] = 4;
    FlowEngine eng(options);
    eng->LoadScene("Rotation");
    eng->Step();
    GameController::changeGameState.Invoke(GameState::Complete);
    EXPECT_EQ(eng->Prefs().GetInt("LevelNumber"), 5);
    eng->LoadScene("Rotation");
    // The counter is now 5, which would wrap to level 0 of 5; seeing Level2 shows that TestLevel
    // still decides after a win.
    EXPECT_TRUE(eng.Active("Levels/Level2"));
  }
  {
    EngineOptions options;
    // At the top of int32_t a win has to leave the counter alone. One more would overflow, and a
    // negative counter names no level.
    options.prefs["LevelNumber"] = std::numeric_limits<int32_t>::max();
    FlowEngine eng(options);
    eng->LoadScene("Levels");
    eng->Step();
    GameController::changeGameState.Invoke(GameState::Complete);
    EXPECT_EQ(eng->Prefs().GetInt("LevelNumber"), std::numeric_limits<int32_t>::max());
  }
}

}  // namespace
}  // namespace game
