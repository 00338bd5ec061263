/*
 * Counts placed and fallen troops from the feel events, turns them into stars on a win and stores
 * the result if it beats the level's best. Awake connects the handlers; Start notes the level's
 * name and the gate's hit points and fills in the home screen. The events feed the counters until
 * Complete or Fail sets ended_, which freezes them. A win sets earned_; Update then waits for the
 * complete panel and has Arrive animate the stars.
 */
#include "feel/LevelStars.h"

#include <algorithm>

#include "combat/HealthSystem.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"

namespace game {
namespace {

// An index used again with another generation gives another key, so standing_ takes it for a
// different troop.
uint64_t Key(engine::ObjectId id) { return (uint64_t{id.index} << 32) | id.generation; }

bool InRange(int32_t stars) { return stars >= 0 && stars <= LevelStars::kMaxStars; }

}  // namespace

void LevelStars::Describe(engine::TypeBuilder<LevelStars>& t) {
  t.Field("completePanel", &LevelStars::completePanel)
      .Field("completeStars", &LevelStars::completeStars)
      .Field("homeStars", &LevelStars::homeStars)
      .Field("homeTotal", &LevelStars::homeTotal)
      .Field("firstDelay", &LevelStars::firstDelay)
      .Field("interval", &LevelStars::interval)
      .Field("popSeconds", &LevelStars::popSeconds);
}

int32_t LevelStars::StarsFor(bool won, int32_t troopsPlaced, int32_t troopsLost, bool gateHit) {
  if (!won) return 0;
  // A gate hit alone costs one star: with 0 lost the next test holds and gives 2. Of 5 placed, 2
  // lost gives 4 <= 5, so 2 stars; 3 lost gives 6 > 5, so 1.
  if (troopsLost <= 0 && !gateHit) return 3;
  // In 64 bits: twice a huge count must not wrap.
  if (int64_t{troopsLost} * 2 <= int64_t{troopsPlaced}) return 2;
  return 1;
}

int32_t LevelStars::Best(const engine::Preferences& prefs, std::string_view level) {
  const int32_t stored = prefs.GetInt(KeyOf(level), 0);
  return InRange(stored) ? stored : 0;
}

int32_t LevelStars::Record(engine::Preferences& prefs, std::string_view level, int32_t stars) {
  const int32_t best = Best(prefs, level);
  // Best reads a damaged value as 0, so even 1 star gets past this test and overwrites it.
  if (stars <= best || !InRange(stars)) return best;
  prefs.SetInt(KeyOf(level), stars);
  return stars;
}

float LevelStars::PopScale(float t, float seconds) {
  // The negated test also catches a NaN duration, and a zero one never reaches the division.
  if (!(seconds > 0) || t >= seconds) return 1;
  if (!(t > 0)) return 0;
  // x runs from -1 to 0. At -1 the terms cancel to 0; at -0.5 they give 1 - 0.338 + 0.425, about
  // 1.09; the peak is about 1.1, near x = -0.42.
  const float x = t / seconds - 1;
  constexpr float kOvershoot = 1.70158f;
  return 1 + (kOvershoot + 1) * x * x * x + kOvershoot * x * x;
}

void LevelStars::Listen(bool on) {
  const auto wire = [this, on](auto& slot, auto handler) { game::Wire(on, slot, *this, handler); };
  using F = FeelEvents;
  wire(F::placement, &LevelStars::OnPlacement);
  wire(F::death, &LevelStars::OnDeath);
  wire(F::gateShatter, &LevelStars::OnShatter);
  wire(F::stateChange, &LevelStars::OnState);
}

void LevelStars::Awake() { Listen(true); }

void LevelStars::OnDestroy() { Listen(false); }

void LevelStars::Start() {
  // The level manager chose the level on its creation: its name and the gate are known now.
  if (const LevelManager* levels = LevelManager::Instance.Get())
    if (const engine::GameObject* root = levels->currentLevel.levelData.Get()) level_ = root->name;
  if (const engine::Scene* scene = Owner().OwnerScene())
    if (engine::GameObject* finish = scene->FindWithTag("Finish"))
      if (HealthSystem* health = finish->GetComponent<HealthSystem>()) {
        // OnState compares the hit points at the win with these. If no such gate is found, only a
        // shatter can mark it as hit.
        gate_ = health;
        gateHealth_ = health->Health;
      }
  for (const auto& star : completeStars)
    if (engine::GameObject* g = star.Get()) {
      g->SetActive(false);
      g->SetLocalScale({0, 0, 1});
    }
  ShowHome();
}

void LevelStars::ShowHome() {
  const engine::Preferences& prefs = engine::Engine::Current().Prefs();
  int32_t total = 0, most = 0;
  if (const LevelManager* levels = LevelManager::Instance.Get())
    for (const LevelInfo& info : levels->Levels()) {
      const engine::GameObject* root = info.levelData.Get();
      if (!root) continue;
      const std::string key = KeyOf(root->name);
      if (const int32_t stored = prefs.GetInt(key, 0); !InRange(stored))
        engine::Log::Warning("stars: " + key + " holds " + std::to_string(stored) + ", outside 0.." +
                             std::to_string(kMaxStars) + "; counted as 0 until the level is won again");
      total += Best(prefs, root->name);
      most += kMaxStars;
    }
  if (engine::Text* text = homeTotal.Get()) text->text = std::to_string(total) + " / " + std::to_string(most);
  const int32_t next = level_.empty() ? 0 : Best(prefs, level_);
  for (size_t i = 0; i < homeStars.size(); ++i)
    if (engine::GameObject* g = homeStars[i].Get()) g->SetActive(static_cast<int32_t>(i) < next);
}

void LevelStars::OnPlacement(const PlacementEvent& e) {
  if (ended_ || e.kind == PlacedKind::Hurdle || !e.placed.IsSet()) return;
  // insert tells whether the key was new, so a repeated event for a standing troop is not counted
  // twice.
  if (standing_.insert(Key(e.placed.Id())).second) ++placed_;
}

void LevelStars::OnDeath(const DeathEvent& e) {
  if (ended_ || e.side != FeelSide::Troop) return;
  // Only a troop that OnPlacement recorded and that still stands counts, so lost_ cannot exceed
  // placed_.
  if (standing_.erase(Key(e.who.Id())) > 0) ++lost_;
}

void LevelStars::OnShatter(const GateShatterEvent&) {
  if (!ended_) gateHit_ = true;
}

void LevelStars::OnState(const StateChangeEvent& e) {
  if (ended_) return;
  if (e.state == GameState::Fail) ended_ = true;  // a loss keeps nothing
  if (e.state != GameState::Complete) return;
  ended_ = true;
  // Whatever hit the gate, its hit points tell.
  if (const HealthSystem* gate = gate_.Get(); gate && gate->Health < gateHealth_) gateHit_ = true;
  earned_ = StarsFor(true, placed_, lost_, gateHit_);
  if (!level_.empty()) Record(engine::Engine::Current().Prefs(), level_, earned_);
}

void LevelStars::Update() {
  if (earned_ == 0 || popped_ >= earned_) return;  // nothing to show, or all shown
  const double now = engine::Engine::Current().Time();
  if (shownAt_ < 0) {
    const engine::GameObject* panel = completePanel.Get();
    // shownAt_ stays negative until the panel is visible, so the delays run from that frame and
    // not from the win.
    if (!panel || !panel->ActiveInHierarchy()) return;
    shownAt_ = now;
  }
  Arrive(now);
}

// Works from the clock, so one long frame can bring in several stars. With the default timings
// they start 0.35, 0.70 and 1.05 s after the panel shows, and each takes 0.30 s.
void LevelStars::Arrive(double now) {
  int32_t finished = 0;
  for (int32_t i = 0; i < earned_; ++i) {
    const auto t = static_cast<float>(now - (shownAt_ + firstDelay + interval * static_cast<float>(i)));
    if (t < 0) break;
    const auto slot = static_cast<size_t>(i);
    engine::GameObject* star = slot < completeStars.size() ? completeStars[slot].Get() : nullptr;
    // Lets each star through once. The event is raised even when the star's slot is empty.
    if (i >= arrivedCount_) {
      arrivedCount_ = i + 1;
      if (star) star->SetActive(true);
      arrived.Invoke(StarArrivalEvent{i + 1, earned_});
    }
    const float s = PopScale(t, popSeconds);
    if (star) star->SetLocalScale({s, s, 1});
    // Counted after the scale is written: PopScale gives 1 from popSeconds on, so the stars are at
    // full size when Update stops calling.
    if (t >= popSeconds) ++finished;
  }
  popped_ = finished;
}

}  // namespace game
