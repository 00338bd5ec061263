#pragma once
// What the player should notice about the battle, heard from the feel events and read from the
// battle after every frame, never written back: which units are hurt (health bars), which were
// just hit (flashes), how much each hit took (floating numbers), who fell where (puffs, and the
// "+10" of every paid death), where a troop or wall was just placed (dust), when the gate broke,
// and the tally of the attempt for the end screens. The battle is the same with or without it.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace game {

class TargetRegistry;
struct HitEvent;

/// A combatant the player may want to read: a troop or an enemy unit.
struct UnitMark {
  engine::Ref<engine::GameObject> object;
  bool enemy = false;
  int32_t maxHealth = 1;  ///< the health it had when first seen (or the most it has shown since)
  int32_t health = 1;
  double lastHit = -1e9;  ///< game time of the latest hit
  engine::Vec3 position{0, 0, 0};  ///< world position at the latest look
  float HealthFraction() const;
};

/// Something short-lived at a point of the world, born at a game time.
struct Burst {
  enum class Kind : int32_t { Damage, Cash, Death, Dust, Shatter };
  Kind kind = Kind::Damage;
  engine::Vec3 world{0, 0, 0};
  double born = 0;
  int32_t amount = 0;  ///< hit points taken (Damage) or cash paid (Cash)
  bool enemy = false;  ///< the side it concerns (the unit hit, fallen or placed)
  uint32_t seed = 0;   ///< varies the look of otherwise equal bursts
  engine::ObjectId victim{};  ///< whose hit points a Damage number counts
  bool killing = false;     ///< a Damage number whose hits took the last hit points
};

/// The attempt so far, for the end screens.
struct Tally {
  int32_t enemiesKilled = 0;
  int32_t troopsLost = 0;
  int32_t cashEarned = 0;
  double startTime = -1;  ///< game time of the first frame of the battle (-1 before tap to play)
  double endTime = -1;    ///< game time the battle was won or lost (-1 while it runs)
  double shownTime = -1;  ///< game time an end screen first showed (-1 before)
  double Seconds(double now) const;
  /// The cash earned as the end screen counts it up: from 0 when the screen shows to the whole
  /// amount kCountSeconds later, quickly at first and settling at the end.
  int32_t CashCounted(double now) const;
  static constexpr double kCountSeconds = 1.0;
};

class Feedback {
 public:
  static constexpr double kFlashSeconds = 0.16;
  static constexpr double kDamageSeconds = 0.9;
  static constexpr double kCashSeconds = 0.8;
  static constexpr double kPuffSeconds = 0.6;
  static constexpr double kDustSeconds = 0.5;
  static constexpr double kShatterSeconds = 1.2;
  static constexpr size_t kMaxBursts = 512;  ///< the oldest go first when a huge battle makes more
  /// Hits on one unit within this long of its number's first are summed into that number.
  static constexpr double kDamageSumSeconds = 0.25;
  static constexpr size_t kMaxDamageNumbers = 12;  ///< on screen at once; the oldest go first

  Feedback();
  ~Feedback();
  Feedback(const Feedback&) = delete;
  Feedback& operator=(const Feedback&) = delete;

  /// Takes in what the frame told and reads the battle after it. A new scene (a reload) starts
  /// a fresh memory.
  void Observe(const engine::Engine& engine);
  void Reset();

  const std::unordered_map<uint32_t, UnitMark>& Units() const { return units_; }
  const std::vector<Burst>& Bursts() const { return bursts_; }
  const Tally& GetTally() const { return tally_; }
  /// 1 right after a hit on this object, fading to 0 over kFlashSeconds.
  float Flash(engine::ObjectId id, double now) const;
  /// Game time of the first hit on a troop or an enemy unit in this attempt.
  std::optional<double> FirstHit() const { return firstHit_; }
  double Now() const { return now_; }

 private:
  struct Listener;
  void Add(Burst b);
  void AddDamage(const HitEvent& e);
  void Expire();
  void TakeEvents();
  void TrackUnits(const TargetRegistry& registry, bool enemy);

  std::unique_ptr<Listener> listener_;  ///< what the frame told since the last look
  std::unordered_map<uint32_t, UnitMark> units_;  ///< by object slot index
  std::vector<Burst> bursts_;
  Tally tally_;
  std::optional<double> firstHit_;
  engine::ObjectId manager_;  ///< the battle manager of the scene seen last
  double now_ = 0;
  uint32_t seed_ = 1;
};

}  // namespace game
