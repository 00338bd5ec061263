#pragma once
// The battle's sound: listens to the feedback events and starts the sounds of the bank through
// the mixer, with the stereo position of the event on the screen and a level that falls with its
// distance from the camera; plays the home and battle loops by game state, the stings on victory
// and defeat and a chime for each star arriving on the complete screen, and asks the phone for a
// buzz on placements and the gate's shatter. The fight swells the mix: the blows, falls and
// shots of the last second or two lift the battle's music and a bed of drums and brass under it,
// so a big clash is heard well above the march.
//
// It lives beside the engine, outside every scene (nothing in the state of the battle knows it),
// and runs on game time: a paused battle is a paused mix. Sound and music follow the stored
// settings "Settings.Sound", "Settings.SoundVolume", "Settings.Music" and "Settings.Vibration",
// read every frame, so a settings panel takes effect at once.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/TroopKinds.h"
#include "feel/LevelStars.h"
#include "flow/FeelEvents.h"
#include "platform/Audio.h"
#include "platform/FrameHook.h"
#include "platform/Object.h"

namespace engine {
class Engine;
}

namespace game {

class SoundFeel : public engine::Object, public engine::FrameHook {
 public:
  struct Started {
    std::string name;
    int64_t frame = 0;
  };

  /// Hooks into `engine`'s frame, which must outlive it; a null output when none is given.
  explicit SoundFeel(engine::Engine& engine, std::unique_ptr<engine::AudioOutput> output = nullptr);
  ~SoundFeel() override;
  SoundFeel(const SoundFeel&) = delete;
  SoundFeel& operator=(const SoundFeel&) = delete;

  engine::AudioMixer& Mixer() { return mixer_; }
  /// Keeps the name and frame of every sound started (scenario reports); off by default, so a
  /// long session keeps nothing.
  void RecordStarts(bool on) { record_ = on; }
  const std::vector<Started>& StartedSounds() const { return started_; }
  int64_t StartCount() const { return starts_; }
  /// How hard the fight is heard, in [0, 1] (the mixer's swell).
  float Swell() const { return mixer_.Swell(); }
  /// The front end's own pause (a hidden page): the mix stops and resumes in place. The player's
  /// pause of the battle pauses it too, on its own.
  void SetPaused(bool paused);
  /// The phone's buzz for `milliseconds`, where it has one (set by the page).
  std::function<void(int32_t milliseconds)> vibrate;

  /// Every frame, paused or not: the settings and the pause.
  void BeforeStart() override;
  /// Frames that run: the hits of the frame, and the mixer's clock.
  void Late(float dt) override;

 private:
  void OnHit(const HitEvent& e);
  void OnDeath(const DeathEvent& e);
  void OnLaunch(const ProjectileLaunchEvent& e);
  void OnLand(const ProjectileLandEvent& e);
  void OnPlacement(const PlacementEvent& e);
  void OnPurchase(const PurchaseEvent& e);
  void OnShatter(const GateShatterEvent& e);
  void OnAlert(const ApproachAlertEvent& e);
  void OnWave(const WaveEvent& e);
  void OnState(const StateChangeEvent& e);
  void OnPress(const engine::ButtonPressEvent& e);
  void OnStar(const StarArrivalEvent& e);

  void Listen(bool on);  // subscribes to every event, or unsubscribes
  /// Starts a sound heard from a world position (or, without one, from the middle at full level).
  void Play(int32_t sound, const engine::Vec3* at = nullptr);
  void Buzz(int32_t milliseconds);
  void ReadSettings();

  engine::Engine& engine_;
  engine::AudioMixer mixer_;
  bool record_ = false;
  std::vector<Started> started_;
  int64_t starts_ = 0;
  bool vibration_ = true;
  bool frontPaused_ = false;
  bool fighting_ = false;  // in a battle (the bed plays)
  float activity_ = 0;     // the fight's events, each fading over a second or two
  void Fought(float weight) {
    if (fighting_) activity_ += weight;
  }
  // Hits wait for the end of the frame: a projectile that made the hit says so right after it,
  // and its own sound stands for the hit.
  struct PendingHit {
    engine::ObjectId victim;
    engine::Vec3 at;
    bool hurdle;
  };
  std::vector<PendingHit> pendingHits_;
  std::vector<engine::ObjectId> struckByProjectile_;

  // Every id is looked up by the name written beside it: no list of ids and list of names can
  // fall out of step, and a sound added here cannot be left without its name.
  struct Ids {
    explicit Ids(const engine::AudioMixer& loaded) : bank(loaded) {}
    static std::array<int32_t, kTroopKinds.size()> PlacementIds(const engine::AudioMixer& bank);
    const engine::AudioMixer& bank;  // the mixer above, loaded before the ids are made
    std::array<int32_t, kTroopKinds.size()> placement = PlacementIds(bank);  // by row of the kinds' table
    int32_t swordHit = bank.Find("sword_hit");
    int32_t arrowRelease = bank.Find("arrow_release");
    int32_t arrowHit = bank.Find("arrow_hit");
    int32_t gunShot = bank.Find("gun_shot");
    int32_t stoneThrow = bank.Find("stone_throw");
    int32_t stoneLand = bank.Find("stone_land");
    int32_t bombLaunch = bank.Find("bomb_launch");
    int32_t bombExplode = bank.Find("bomb_explode");
    int32_t death = bank.Find("death");
    int32_t hurdleHit = bank.Find("hurdle_hit");
    int32_t gateShatter = bank.Find("gate_shatter");
    int32_t alert = bank.Find("alert");
    int32_t button = bank.Find("button");
    int32_t purchase = bank.Find("purchase");
    int32_t noCoins = bank.Find("no_coins");
    int32_t victory = bank.Find("victory");
    int32_t defeat = bank.Find("defeat");
    std::array<int32_t, 3> stars{bank.Find("star1"), bank.Find("star2"), bank.Find("star3")};  ///< by star, rising
    int32_t musicHome = bank.Find("music_home");
    int32_t musicBattle = bank.Find("music_battle");
    int32_t bedBattle = bank.Find("bed_battle");
  };
  const Ids ids_;
};

}  // namespace game
