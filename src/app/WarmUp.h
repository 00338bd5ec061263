#pragma once
// A battle played before the game starts, off screen and unheard, so that the browser has its
// optimising compiler's code for the battle's hot paths by the player's first battle. A browser
// runs each function of the game first as its quick baseline compiler makes it, and compiles the
// ones that run hot again, optimised, while they run: left alone, the first seconds of the first
// battle would pay for that (a frame twice as long). The page plays this during its loading
// screen, a few milliseconds of every animation frame, and starts the game once it is over.
//
// Both armies stand in contact range on the battle scene's field (troops from the battle
// manager's templates, enemies from the scene's), and play fixed frames. Its engine keeps its
// preferences apart, plays no sound, and its log lines are not echoed. Only while no other engine lives: the game's managers
// are process-wide, so a game started afterwards starts as it would without the warm-up.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace engine {
class Engine;
}

namespace app {

struct WarmUpOptions {
  std::filesystem::path assetsFolder;  ///< holds scenes/Battle.json
  std::filesystem::path prefsFolder;   ///< a folder of its own: the player's store is never touched
  size_t units = 200;                  ///< on the field, half on each side
  int frames = 60;                     ///< fixed frames played in all (a second of game time)
};

class WarmUp {
 public:
  /// Loads the battle and places the armies. Never throws: a battle that cannot be set up ends
  /// the warm-up at once, and Problem() says why (the game starts all the same).
  explicit WarmUp(WarmUpOptions options);
  ~WarmUp();
  WarmUp(const WarmUp&) = delete;
  WarmUp& operator=(const WarmUp&) = delete;

  /// Plays frames for about `budgetMs` of wall clock (at least one frame) or until the warm-up is
  /// over; true once it is over (its engine is gone by then).
  bool Play(double budgetMs);
  bool Done() const { return !engine_; }
  int FramesPlayed() const { return played_; }
  /// Wall-clock milliseconds spent setting up and playing so far.
  double Milliseconds() const { return spentMs_; }
  const std::string& Problem() const { return problem_; }

 private:
  void Populate();
  void Stop(const std::string& problem);

  WarmUpOptions options_;
  std::unique_ptr<engine::Engine> engine_;
  int played_ = 0;
  double spentMs_ = 0;
  std::string problem_;
};

}  // namespace app
