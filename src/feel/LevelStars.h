#pragma once
// Stars for a won level: 3 when no troop fell and the gate took no hit, 2 when at most half of
// the troops placed fell, 1 for any other win. The best of each level is kept under
// "Progress.Stars.<level>" (the level's root object, "Level5"); a replay can raise it, never
// lower it, and a loss writes nothing.
//
// The component counts from the feel events (placements, troop deaths) and the state change to
// Complete, where it reads the hit points of the gate's "Finish"; it only reads the battle. It
// shows the earned stars arriving one by one on the complete screen once that screen is up, and
// on the home screen the total over all levels and the stars of the level the next battle plays.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "flow/FeelEvents.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Slot.h"
#include "platform/TypeInfo.h"
#include "platform/UI.h"

namespace engine {
class Preferences;
}

namespace game {

class HealthSystem;

/// One earned star popping in on the complete screen (its sound is heard from it).
struct StarArrivalEvent {
  int32_t index = 1;   ///< 1, 2 or 3: the chime rises with it
  int32_t earned = 1;  ///< how many this win earned
};

class LevelStars : public engine::Component {
 public:
  static constexpr int32_t kMaxStars = 3;
  static constexpr std::string_view kKeyPrefix = "Progress.Stars.";

  /// The stars a battle earns: 0 unless won.
  static int32_t StarsFor(bool won, int32_t troopsPlaced, int32_t troopsLost, bool gateHit);
  static std::string KeyOf(std::string_view level) { return std::string(kKeyPrefix) + std::string(level); }
  /// The stored best of `level`, 0 to 3; nothing stored, or a value out of range, reads 0.
  static int32_t Best(const engine::Preferences& prefs, std::string_view level);
  /// Keeps `stars` for `level` when it beats the stored best; returns the best now stored. A
  /// value out of range in the store is reported and replaced by any win.
  static int32_t Record(engine::Preferences& prefs, std::string_view level, int32_t stars);
  /// A star's scale `t` seconds into its pop of `seconds`: from 0 past 1 and back (an ease out
  /// with a small overshoot), 1 from the end on.
  static float PopScale(float t, float seconds);

  /// Raised as each earned star arrives.
  static inline engine::Slot<const StarArrivalEvent&> arrived;

  engine::Ref<engine::GameObject> completePanel;  ///< the stars arrive once it shows
  std::vector<engine::Ref<engine::GameObject>> completeStars;  ///< the gold stars, hidden until they arrive
  std::vector<engine::Ref<engine::GameObject>> homeStars;      ///< the next level's gold stars, shown as earned
  engine::Ref<engine::Text> homeTotal;                         ///< "12 / 60"
  float firstDelay = 0.35f;  ///< seconds from the complete screen to the first star
  float interval = 0.35f;    ///< seconds between two stars
  float popSeconds = 0.3f;

  static void Describe(engine::TypeBuilder<LevelStars>& t);
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  int32_t Earned() const { return earned_; }

 private:
  void Listen(bool on);
  void OnPlacement(const PlacementEvent& e);
  void OnDeath(const DeathEvent& e);
  void OnShatter(const GateShatterEvent& e);
  void OnState(const StateChangeEvent& e);
  void ShowHome();
  void Arrive(double now);

  std::string level_;  ///< the root object's name of the level this scene plays
  engine::Ref<HealthSystem> gate_;  ///< the hit points of the gate's "Finish", the army's goal
  int32_t gateHealth_ = 0;           ///< ... as the battle found them
  std::unordered_set<uint64_t> standing_;  ///< the placed troops not fallen yet, by object id
  int32_t placed_ = 0;  ///< troops placed (walls are no troops)
  int32_t lost_ = 0;
  bool gateHit_ = false;
  bool ended_ = false;    ///< the battle was won or lost: nothing more counts
  int32_t earned_ = 0;    ///< set on the win
  double shownAt_ = -1;   ///< game time the complete screen showed
  int32_t popped_ = 0;    ///< stars that finished their pop
  int32_t arrivedCount_ = 0;
};

}  // namespace game
