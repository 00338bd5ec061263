#pragma once
// `battle play`: whole levels of the battle, played by the automatic player (or by nobody),
// with a progress line per second of game time and a summary after each level.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/Bot.h"

namespace engine {
class Engine;
}

namespace app {

/// What one finished level came to.
struct LevelResult {
  std::string level;    ///< the level's root object
  int32_t counter = 0;  ///< the stored level counter when it started
  std::string outcome;  ///< "won", "lost" or "stuck"
  double seconds = 0;   ///< game time from tap to play to the result
  int enemiesKilled = 0, enemiesTotal = 0;
  int troopsLost = 0, troopsPlaced = 0;
  std::map<std::string, int> placements;  ///< by template
  int32_t cash = 0;
  int32_t stars = 0;    ///< the stars a win earned (0 after a loss, or in a scene that gives none)
  std::vector<std::string> holdouts;  ///< for a stuck level: who was still standing, and where
  int32_t wave = 0;     ///< the Horde's wave reached (0 in the levels' battle)
  int32_t bestWave = 0; ///< the Horde's best wave, this game's included
};

struct PlayOptions {
  int levels = 3;                       ///< levels to finish (won or lost) before stopping [>= 1]
  uint64_t seed = 1;
  double dt = 0.02;                     ///< seconds per frame
  bool bot = true;                      ///< false: nobody plays, the army must break through
  BotSkill skill = BotSkill::Expert;    ///< how well the automatic player plays
  bool shop = true;                     ///< false: the automatic player never opens the shop
  /// After a lost level go on to the next one, as after a win (the runner moves the stored level
  /// counter on before the retry reloads the scene): N levels are then N different levels, each
  /// played once, which is how the difficulty curve is measured. Cash and unit levels carry on.
  bool nextAfterLoss = false;
  bool json = false;                    ///< JSON lines instead of text
  bool progress = true;                 ///< the line per second of game time
  double levelTimeout = 300;            ///< seconds of game time before a level (or a Horde wave) counts as stuck
  std::string scene = "Battle";
  std::filesystem::path assetsFolder;
  std::filesystem::path prefsFolder;    ///< empty: the default per-user folder
  std::filesystem::path record;         ///< not empty: write the battle's replay here at the end
  /// Called with each finished level; with it set, Play keeps only the latest result, so a run of
  /// any number of levels holds the same memory.
  std::function<void(const LevelResult&)> onLevel;
};


/// A problem of the preferences store, told once as it happens; `unsaved` marks the closing line
/// of a run whose last save failed (its latest changes are not on disk).
using StoreWarning = std::function<void(const std::string& line, bool unsaved)>;

/// Plays; `onFrame` (may be empty) runs after every frame, e.g. for a renderer. Returns the
/// results of the finished levels (only the last one when `options.onLevel` is set). Throws
/// SceneError when the scene cannot be loaded, has no battle, or its battle never starts.
std::vector<LevelResult> Play(const PlayOptions& options, const std::function<void(engine::Engine&)>& onFrame = {},
                              const std::function<void(const std::string&)>& print = {},
                              const StoreWarning& storeWarning = {});

/// Throws SceneError naming `scene` and what it lacks when the loaded scene has no battle for
/// `Play` to play: a game state controller, a level manager with an active level and the
/// screens' tap to play.
void RequireBattle(engine::Engine& eng, const std::string& scene);

/// One line per level: its name, the level number shown to the player, the army's size, the
/// outcome and the seconds from tap to play to the result.
std::string CurveTable(const std::vector<LevelResult>& results);

/// The command: prints progress and summaries; returns the exit status.
int RunPlay(const PlayOptions& options);

}  // namespace app
