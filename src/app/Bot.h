#pragma once
// The automatic player. It uses only what a player has: it presses controls through the UI (a
// finger down on the control's centre, up the next frame) and holds, drags and releases the
// finger on the ground, and goes on after each result. It plays at one of two strengths:
// - expert: places troops where they meet the army, lays hurdle walls across the enemies' path and
//   spends the cash on a plan of upgrades (the second template of both troop kinds, then walls),
//   unless it is told to keep away from the shop;
// - novice: one kind (melee), no walls, no purchases, and a pause between its presses.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Math.h"
#include "platform/Random.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace game {
class GameManager;
struct TroopKind;
}  // namespace game

namespace app {

enum class BotSkill { Expert, Novice };

/// "expert" or "novice"; nothing for any other name.
std::optional<BotSkill> BotSkillNamed(std::string_view name);

class Bot {
 public:
  /// `plays`: false makes a bot that only taps to play and goes on after each result.
  /// `shops`: false keeps it out of the shop (it never opens it, so it buys nothing).
  Bot(engine::Engine& engine, uint64_t seed, bool plays = true, BotSkill skill = BotSkill::Expert, bool shops = true);
  /// Feeds the input of the coming frame. Call once before every Engine::Step().
  void BeforeFrame();
  /// UI presses made so far.
  int PressesMade() const { return presses_; }

 private:
  struct Action {
    int frames = 1;                   // frames this action holds the input for
    std::function<void(int)> frame;   // called with the frame index 0..frames-1
    int next = 0;
  };
  void Plan();
  void PlanBattle();
  void PlanNovice();
  /// Where the defended gate stands in this level (the goal the army marches on).
  engine::Vec3 Gate() const;
  bool QueuePress(const std::string& objectName);
  void QueueDrag(engine::Vec3 from, engine::Vec3 to, float seconds);
  bool Visible(const std::string& name) const;
  /// True when the kind is already chosen; otherwise presses its control (chosen next frames).
  bool Select(const game::GameManager& manager, const game::TroopKind& kind);
  bool TryUpgrade();
  engine::GameObject* Find(const std::string& name) const;
  void Trace(const std::string& what) const;

  engine::Engine& engine_;
  engine::Random random_;
  bool plays_;
  BotSkill skill_;
  bool shops_;
  double nextPress_ = 0;  // the novice presses no sooner than this
  std::deque<Action> queue_;
  int presses_ = 0;
  double nextUpgradeCheck_ = 0;
  double nextHurdleWall_ = 0;
  std::optional<float> lastWallZ_;  // where the latest wall was laid across the field
  int rangedTurn_ = 0;
  bool trace_;  // BATTLE_BOT_TRACE set: every decision goes to standard error
};

}  // namespace app
