/*
 * Turns game events into sounds, vibration and music through one mixer. The constructor loads the
 * bank, looks up the sound ids, subscribes the handlers and joins the engine's frame hooks; the
 * destructor leaves both. Most handlers play at once, but blows wait in a list until Late, which
 * drops those a projectile's landing already accounts for. State changes choose the music, and
 * during a fight Late turns the fading activity into the music's swell.
 */
#include "feel/SoundFeel.h"

#include <algorithm>
#include <cmath>

#include "feel/Settings.h"
#include "feel/SoundBank.h"
#include "flow/GameController.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace game {

namespace {
// Beyond this the level falls as 12 / distance: 24 units give 0.5, and from 40 units on
// kFarthestLevel holds it at 0.3.
constexpr float kNearDistance = 12;  // world units from the camera heard at full level
constexpr float kFarthestLevel = 0.3f;
constexpr float kPanWidth = 0.75f;   // the screen's edges are heard this far to the side
constexpr int32_t kPlacementBuzz = 15;
constexpr int32_t kShatterBuzz = 120;
// The swell: the fight's events fade with this time constant (seconds), and a fight is at its
// height at this many events a second (blows, falls and shots: a clash of two dozen units makes
// 15 to 20).
constexpr float kActivityFade = 1.5f;
// The swell rises linearly between the calm and busy rates: 1 event a second gives 0, 6.5 gives
// 0.5 and 12 or more give 1.
constexpr float kCalmRate = 1.0f;
constexpr float kBusyRate = 12.0f;

engine::MixerDef GameMix() {
  engine::MixerDef def;
  def.calmMusic = 0.35f;
  return def;
}

// Loads the bank and hands the mixer on, so the ids are looked up by name only once the sounds are
// there.
const engine::AudioMixer& Loaded(engine::AudioMixer& mixer) {
  LoadSoundBank(mixer);
  return mixer;
}
}  // namespace

SoundFeel::SoundFeel(engine::Engine& engine, std::unique_ptr<engine::AudioOutput> output)
    : engine_(engine), mixer_(std::move(output), GameMix()), ids_(Loaded(mixer_)) {
  Listen(true);
  engine_.AddFrameHook(this);
  ReadSettings();
}

// Keeps the order of kTroopKinds, since OnPlacement uses the placed kind as an index into this
// array.
std::array<int32_t, kTroopKinds.size()> SoundFeel::Ids::PlacementIds(const engine::AudioMixer& bank) {
  std::array<int32_t, kTroopKinds.size()> ids{};
  for (size_t i = 0; i < kTroopKinds.size(); ++i) ids[i] = bank.Find(kTroopKinds[i].sound);
  return ids;
}

SoundFeel::~SoundFeel() {
  engine_.RemoveFrameHook(this);
  Listen(false);
}

// Subscribing and unsubscribing share this one list, so a handler added here is also removed by
// the destructor.
void SoundFeel::Listen(bool on) {
  const auto wire = [this, on](auto& slot, auto handler) { game::Wire(on, slot, *this, handler); };
  using F = FeelEvents;
  wire(F::hit, &SoundFeel::OnHit);
  wire(F::death, &SoundFeel::OnDeath);
  wire(F::projectileLaunch, &SoundFeel::OnLaunch);
  wire(F::projectileLand, &SoundFeel::OnLand);
  wire(F::placement, &SoundFeel::OnPlacement);
  wire(F::purchase, &SoundFeel::OnPurchase);
  wire(F::gateShatter, &SoundFeel::OnShatter);
  wire(F::approachAlert, &SoundFeel::OnAlert);
  wire(F::wave, &SoundFeel::OnWave);
  wire(F::stateChange, &SoundFeel::OnState);
  wire(F::buttonPress, &SoundFeel::OnPress);
  wire(LevelStars::arrived, &SoundFeel::OnStar);
}

void SoundFeel::ReadSettings() {
  // Out-of-range values play as their defaults (the controls report them once).
  const engine::Preferences& prefs = engine_.Prefs();
  // The setting is a percentage: 80 becomes 0.8.
  mixer_.SetVolumes(static_cast<float>(ReadSetting(prefs, settings::kSoundVolume)) / 100.0f, 1, 1);
  mixer_.SetSoundOn(ReadSetting(prefs, settings::kSound) != 0);
  mixer_.SetMusicOn(ReadSetting(prefs, settings::kMusic) != 0);
  vibration_ = ReadSetting(prefs, settings::kVibration) != 0;
}

// Without a position, or without a main camera, the sound plays centred at full level.
void SoundFeel::Play(int32_t sound, const engine::Vec3* at) {
  float gain = 1, pan = 0;
  if (at) {
    if (const engine::Camera* cam = engine::Camera::main.Get()) {
      const engine::Vec3 screen = cam->WorldToScreenPoint(*at);
      const float width = std::max(engine_.screenSize.x, 1.0f);
      // Only points in front of the camera are panned. At three quarters of the width, 0.75 * 2 -
      // 1 gives 0.5, and kPanWidth brings it to 0.375.
      if (screen.z > 0) pan = std::clamp(screen.x / width * 2 - 1, -1.0f, 1.0f) * kPanWidth;
      const float d = glm::length(*at - cam->Owner().Position());
      gain = std::clamp(kNearDistance / std::max(d, 1e-3f), kFarthestLevel, 1.0f);
    }
  }
  // A sound the mixer turns down is neither counted nor recorded.
  if (!mixer_.Play(sound, engine_.Time(), gain, pan)) return;
  ++starts_;
  if (record_) started_.push_back(Started{mixer_.Spec(sound).name, engine_.FrameCount()});
}

void SoundFeel::Buzz(int32_t milliseconds) {
  if (vibration_ && vibrate) vibrate(milliseconds);
}

void SoundFeel::OnHit(const HitEvent& e) {
  Fought(1);
  if (e.killing) return;  // the death is heard instead
  // Held until Late because the landing that explains this blow may be reported after it in the
  // same frame.
  pendingHits_.push_back(PendingHit{e.victim.Id(), e.position, e.side == FeelSide::Hurdle});
}

void SoundFeel::OnDeath(const DeathEvent& e) {
  Fought(1.5f);
  if (e.side == FeelSide::Hurdle) Play(ids_.hurdleHit, &e.position);
  else Play(ids_.death, &e.position);
}

void SoundFeel::OnLaunch(const ProjectileLaunchEvent& e) {
  Fought(0.5f);
  switch (e.kind) {
    case ProjectileKind::Arrow: Play(ids_.arrowRelease, &e.position); break;
    case ProjectileKind::Stone: Play(ids_.stoneThrow, &e.position); break;
    case ProjectileKind::Bomb: Play(ids_.bombLaunch, &e.position); break;
    case ProjectileKind::Bullet: Play(ids_.gunShot, &e.position); break;
  }
}

void SoundFeel::OnLand(const ProjectileLandEvent& e) {
  // Noted for every kind of projectile, so Late can leave out the melee sound for this victim.
  if (e.hit.IsSet()) struckByProjectile_.push_back(e.hit.Id());
  switch (e.kind) {
    case ProjectileKind::Arrow:
    case ProjectileKind::Bullet:
      // Arrows and bullets that strike nobody land silently, while a stone is heard either way.
      if (e.hit.IsSet()) Play(ids_.arrowHit, &e.position);
      break;
    case ProjectileKind::Stone: Play(ids_.stoneLand, &e.position); break;
    case ProjectileKind::Bomb:
      if (!e.hit.IsSet()) Play(ids_.bombExplode, &e.position);  // on the way it only knocks units down
      break;
  }
}

void SoundFeel::OnPlacement(const PlacementEvent& e) {
  const auto row = static_cast<size_t>(e.kind);  // the kinds' rows stand in the order of PlacedKind
  // A kind without a row makes no sound but still vibrates.
  if (row < ids_.placement.size()) Play(ids_.placement[row], &e.position);
  Buzz(kPlacementBuzz);
}

void SoundFeel::OnPurchase(const PurchaseEvent& e) { Play(e.ok ? ids_.purchase : ids_.noCoins); }

void SoundFeel::OnShatter(const GateShatterEvent& e) {
  Play(ids_.gateShatter, &e.position);
  Buzz(kShatterBuzz);
}

void SoundFeel::OnAlert(const ApproachAlertEvent&) { Play(ids_.alert); }
// A Horde wave is announced with the horn of the army's approach.
void SoundFeel::OnWave(const WaveEvent&) { Play(ids_.alert); }

void SoundFeel::OnState(const StateChangeEvent& e) {
  fighting_ = e.state == GameState::Gameplay;
  if (!fighting_) {
    // Dropped at once on leaving the fight, so the next one starts calm; Late does not fade it
    // outside Gameplay.
    activity_ = 0;
    mixer_.SetSwell(0);
  }
  mixer_.SetBed(fighting_ ? ids_.bedBattle : -1);
  switch (e.state) {
    case GameState::Home: mixer_.SetMusic(ids_.musicHome); break;
    case GameState::Gameplay: mixer_.SetMusic(ids_.musicBattle); break;
    case GameState::Complete:
      Play(ids_.victory);
      mixer_.SetMusic(ids_.musicHome);
      break;
    case GameState::Fail:
      Play(ids_.defeat);
      mixer_.SetMusic(ids_.musicHome);
      break;
    default: break;
  }
}

void SoundFeel::OnPress(const engine::ButtonPressEvent&) { Play(ids_.button); }

void SoundFeel::OnStar(const StarArrivalEvent& e) {
  // Stars are counted from 1, so star 1 takes slot 0; an index outside the range plays the nearest
  // star's chime.
  const auto i = static_cast<size_t>(std::clamp<int32_t>(e.index, 1, static_cast<int32_t>(ids_.stars.size())) - 1);
  Play(ids_.stars[i]);
}

void SoundFeel::SetPaused(bool paused) {
  frontPaused_ = paused;
  // Either pause is enough, so lifting this one does not resume sound while the engine is still
  // paused.
  mixer_.SetPaused(frontPaused_ || engine_.Paused());
}

// Reads settings and pause afresh on each call, so changes to them need no event to be heard.
void SoundFeel::BeforeStart() {
  ReadSettings();
  mixer_.SetPaused(frontPaused_ || engine_.Paused());
  mixer_.Pump();
}

void SoundFeel::Late(float dt) {
  if (fighting_) {
    // Exponential fading gives the same result at any frame rate: after 1.5 seconds about 37% is
    // left. A negative dt counts as zero, so activity never grows here.
    activity_ *= std::exp(-std::max(dt, 0.0f) / kActivityFade);
    // A steady rate settles at about rate times kActivityFade, so dividing gives it back: an
    // activity of 18 means 12 events a second.
    const float rate = activity_ / kActivityFade;  // events a second, lately
    mixer_.SetSwell(std::clamp((rate - kCalmRate) / (kBusyRate - kCalmRate), 0.0f, 1.0f));
  }
  for (const PendingHit& h : pendingHits_) {
    // The victim was struck by a projectile since the last pass, and its landing handler has
    // already chosen the sound.
    if (std::find(struckByProjectile_.begin(), struckByProjectile_.end(), h.victim) != struckByProjectile_.end())
      continue;
    Play(h.hurdle ? ids_.hurdleHit : ids_.swordHit, &h.at);
  }
  // Both lists are emptied together; an id left behind would silence a later melee blow on the
  // same victim.
  pendingHits_.clear();
  struckByProjectile_.clear();
  mixer_.Update(engine_.Time());
}

}  // namespace game
