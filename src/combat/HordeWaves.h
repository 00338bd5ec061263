#pragma once
// The Horde: one field held against waves that grow without end. Tap to play starts wave 1; each
// wave begins with a short pause under a "WAVE N" notice, then marches in rank by rank from the
// far end of the field, cloned from the same enemy templates the levels' armies are made of (only
// their hit points grow with the wave). When the last of a wave falls the next one is announced;
// the field is never won (the battle manager is told to hold it), so it ends when the gate breaks.
// The best wave reached is kept under "Horde.BestWave" and only rises.
#include <array>
#include <cstdint>
#include <string>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "platform/TypeInfo.h"
#include "platform/UI.h"

namespace game {

/// What wave n brings: how many of each enemy template, in marching order, and how much their hit
/// points are multiplied.
struct HordeWave {
  enum Kind : int32_t { Soldier = 0, Horseman, Thrower, Archer, Brute, Knight, kKinds };
  std::array<int32_t, kKinds> counts{};
  float health = 1;  ///< hit points times this

  int32_t Total() const;
};

class HordeWaves : public engine::Component {
 public:
  /// The running Horde (none in the levels' battle, and none once it is destroyed).
  static engine::Ref<HordeWaves> instance;

  static constexpr const char* kBestKey = "Horde.BestWave";
  // The growth of the waves, in one place: wave n brings about kFirstCount * kGrowth^(n-1)
  // enemies (6, 8, 11, ... 102 at wave 10, 2,376 at wave 20), never more than kMostCount; hit
  // points rise by kHealthStep a wave up to kMostHealth times the template's.
  static constexpr double kFirstCount = 6;
  static constexpr double kGrowth = 1.37;
  static constexpr int32_t kMostCount = 3000;
  static constexpr float kHealthStep = 0.06f;
  static constexpr float kMostHealth = 4;
  /// The highest wave kept: a stored best above it (or below 0) is damaged and reads as 0.
  static constexpr int32_t kMostWave = 1000000;
  static constexpr int32_t kMostBlock = 100;
  static constexpr float kMostHalfWidth = 1000;

  // The enemy templates, one per kind of HordeWave.
  engine::Ref<engine::GameObject> soldier, horseman, thrower, archer, brute, knight;
  engine::Ref<engine::GameObject> enemyContainer;  ///< the clones go under it; woken at tap to play
  float spawnZ = 40;        ///< the front rank's place, along the container's z; they march on the gate from there
  int32_t blockRanks = 1;   ///< a wave's first ranks enter at once, one behind the other; the rest behind them [Limit: 1..kMostBlock]
  float halfWidth = 20;     ///< a rank spans the field's width from -halfWidth to +halfWidth [Limit: 0..kMostHalfWidth]
  float rankSeconds = 0.6f;  ///< between two ranks of a wave [Limit: > 0]
  float pauseSeconds = 3;   ///< the notice before a wave marches [Limit: >= 0]
  int32_t firstWave = 1;    ///< the wave tap to play announces (a later one shows a big wave at once) [Limit: 1..kMostWave]
  engine::Ref<engine::Text> waveLabel;    ///< "Wave N" beside the pause button
  engine::Ref<engine::GameObject> notice;  ///< shown with "WAVE N" (its Text) during the pause
  engine::Ref<engine::Text> reachedText;  ///< the end screen's "WAVE N REACHED"
  engine::Ref<engine::Text> bestText;     ///< the end screen's best

  static void Describe(engine::TypeBuilder<HordeWaves>& t);
  void Awake() override;
  void Start() override;
  void Update() override;

  /// The wave formula (n from 1; n below 1 reads as 1).
  static HordeWave WaveOf(int32_t n);
  /// The stored best wave, 0 when none; a damaged value reads as 0 with a warning naming the key.
  static int32_t StoredBest(const engine::Preferences& prefs);
  /// The best as shown to the player: "BEST: WAVE 9", or `none` before the first Horde.
  static std::string BestLine(int32_t best, const std::string& none);

  /// The wave reached (0 before tap to play).
  int32_t Wave() const { return wave_; }
  /// Every enemy this Horde cloned, all waves.
  int32_t Spawned() const { return spawnedAll_; }
  /// The best wave, this game's included.
  int32_t Best() const { return best_; }
  bool Ended() const { return phase_ == Phase::Ended; }

 private:
  enum class Phase { Waiting, Pause, March, Fight, Ended };
  void Announce(int32_t n);
  void MarchRank(float back);  // `back`: metres behind spawnZ
  bool FieldClear() const;
  void End();
  engine::GameObject* TemplateOf(int32_t kind);

  Phase phase_ = Phase::Waiting;
  int32_t wave_ = 0;
  int32_t best_ = 0;
  HordeWave current_;
  int32_t kind_ = 0;      // the kind marching next, and how many of it are out
  int32_t kindOut_ = 0;
  int32_t spawnedAll_ = 0;
  int32_t sent_ = 0;      // of this wave, out so far (a kind without its template counts as out)
  int32_t rank_ = 0;      // ranks of this wave out so far
  double nextAt_ = 0;     // when the pause ends or the next rank enters
  int64_t lastRankFrame_ = 0;
  std::array<bool, HordeWave::kKinds> warned_{};
};

}  // namespace game
