/*
 * Turns battle events and the state of the battle into unit marks, short-lived bursts and a tally.
 * Events pile up in the Listener until Observe runs; it sets now_, which the private steps use as
 * their clock, and starts afresh when the GameManager is a different one. It then updates the
 * tally's times and the unit marks before TakeEvents drains the Listener, so a hit on a unit first
 * listed this frame finds its mark. Expire comes last and drops bursts past their lifetime.
 */
#include "feel/Feedback.h"

#include <algorithm>
#include <cmath>

#include "battle/GameManager.h"
#include "combat/HealthSystem.h"
#include "flow/FeelEvents.h"
#include "flow/UIManager.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace game {

float UnitMark::HealthFraction() const {
  if (maxHealth <= 0) return 0;
  return std::clamp(static_cast<float>(health) / static_cast<float>(maxHealth), 0.0f, 1.0f);
}

double Tally::Seconds(double now) const {
  if (startTime < 0) return 0;
  return std::max(0.0, (endTime >= 0 ? endTime : now) - startTime);
}

// A cubic ease-out: half a second after the screen shows, t is 0.5 and eased is 1 - 0.125 = 0.875,
// so 200 earned reads 175.
int32_t Tally::CashCounted(double now) const {
  if (shownTime < 0) return 0;
  const double t = std::clamp((now - shownTime) / kCountSeconds, 0.0, 1.0);
  const double eased = 1.0 - (1.0 - t) * (1.0 - t) * (1.0 - t);
  return static_cast<int32_t>(std::lround(static_cast<double>(cashEarned) * eased));
}

// The subscriber of the feel events: it only copies what it hears, and the next look takes it.
struct Feedback::Listener : engine::Object {
  std::vector<HitEvent> hits;
  std::vector<DeathEvent> deaths;
  std::vector<PlacementEvent> placements;
  std::vector<GateShatterEvent> shatters;
  static constexpr size_t kMaxHeld = 4096;  ///< a frame with more is a huge battle: keep the first

  void OnHit(const HitEvent& e) {
    if (hits.size() < kMaxHeld) hits.push_back(e);
  }
  void OnDeath(const DeathEvent& e) {
    if (deaths.size() < kMaxHeld) deaths.push_back(e);
  }
  void OnPlacement(const PlacementEvent& e) {
    if (placements.size() < kMaxHeld) placements.push_back(e);
  }
  void OnGateShatter(const GateShatterEvent& e) {
    if (shatters.size() < kMaxHeld) shatters.push_back(e);
  }
  void Clear() {
    hits.clear();
    deaths.clear();
    placements.clear();
    shatters.clear();
  }
};

Feedback::Feedback() : listener_(std::make_unique<Listener>()) {
  FeelEvents::hit.Subscribe(*listener_, &Listener::OnHit);
  FeelEvents::death.Subscribe(*listener_, &Listener::OnDeath);
  FeelEvents::placement.Subscribe(*listener_, &Listener::OnPlacement);
  FeelEvents::gateShatter.Subscribe(*listener_, &Listener::OnGateShatter);
}

// Unsubscribing has to happen here, while listener_ still exists; members are destroyed after this
// body.
Feedback::~Feedback() {
  FeelEvents::hit.Unsubscribe(*listener_, &Listener::OnHit);
  FeelEvents::death.Unsubscribe(*listener_, &Listener::OnDeath);
  FeelEvents::placement.Unsubscribe(*listener_, &Listener::OnPlacement);
  FeelEvents::gateShatter.Unsubscribe(*listener_, &Listener::OnGateShatter);
}

void Feedback::Reset() {
  units_.clear();
  bursts_.clear();
  tally_ = {};
  firstHit_.reset();
  manager_ = {};
}

// The seed steps by a linear congruential rule whose unsigned arithmetic may wrap. New bursts go
// on the back, so the front is the oldest and makes way when the list is full.
void Feedback::Add(Burst b) {
  b.seed = seed_ = seed_ * 1664525u + 1013904223u;
  if (bursts_.size() >= kMaxBursts) bursts_.erase(bursts_.begin());
  bursts_.push_back(b);
}

void Feedback::AddDamage(const HitEvent& e) {
  // A unit hit again within a quarter second shows one number, the sum, rather than a clump.
  const engine::ObjectId victim = e.victim.Id();
  // The window runs from the number's first hit and is not extended: hits at 0, 0.2 and 0.3
  // seconds give one number for the first two and a new one for the third. A victim with an empty
  // id is not merged.
  if (victim)
    for (Burst& b : bursts_)
      if (b.kind == Burst::Kind::Damage && b.victim == victim && now_ - b.born <= kDamageSumSeconds) {
        b.amount = b.amount > INT32_MAX - e.amount ? INT32_MAX : b.amount + e.amount;
        b.killing = b.killing || e.killing;
        return;
      }
  Burst b{Burst::Kind::Damage, e.position, now_, e.amount, e.side == FeelSide::Enemy};
  b.victim = victim;
  b.killing = e.killing;
  Add(b);
  // At most a dozen numbers: the oldest makes way.
  size_t numbers = 0;
  // One call adds at most one number, so one erase restores the limit; the new number is at the
  // back and stays.
  for (const Burst& d : bursts_) numbers += d.kind == Burst::Kind::Damage ? 1 : 0;
  if (numbers > kMaxDamageNumbers)
    bursts_.erase(std::find_if(bursts_.begin(), bursts_.end(), [](const Burst& d) { return d.kind == Burst::Kind::Damage; }));
}

void Feedback::Expire() {
  // Lifetimes differ by kind, so the whole list is scanned: a Shatter can outlast a Damage number
  // born after it.
  std::erase_if(bursts_, [&](const Burst& b) {
    double life = kPuffSeconds;
    switch (b.kind) {
      case Burst::Kind::Damage: life = kDamageSeconds; break;
      case Burst::Kind::Cash: life = kCashSeconds; break;
      case Burst::Kind::Dust: life = kDustSeconds; break;
      case Burst::Kind::Shatter: life = kShatterSeconds; break;
      case Burst::Kind::Death: break;
    }
    return now_ - b.born > life;
  });
}

float Feedback::Flash(engine::ObjectId id, double now) const {
  const auto it = units_.find(id.index);
  // The map is keyed by slot index alone, so the full id is compared too: the slot may by now
  // belong to another object. A hit 0.04 seconds ago gives 1 - 0.04 / 0.16 = 0.75.
  if (it == units_.end() || it->second.object.Id() != id) return 0;
  const double age = now - it->second.lastHit;
  if (age < 0 || age > kFlashSeconds) return 0;
  return static_cast<float>(1.0 - age / kFlashSeconds);
}

void Feedback::TakeEvents() {
  Listener& l = *listener_;
  for (const HitEvent& e : l.hits) {
    // Hits on other sides still get a number but cause no flash and do not set firstHit_; a hit of
    // 0 on a unit does the reverse.
    const bool unit = e.side == FeelSide::Troop || e.side == FeelSide::Enemy;
    if (e.amount > 0) AddDamage(e);
    if (!unit) continue;
    if (!firstHit_) firstHit_ = now_;
    if (const auto it = units_.find(e.victim.Id().index); it != units_.end() && it->second.object.Id() == e.victim.Id())
      it->second.lastHit = now_;
  }
  for (const DeathEvent& e : l.deaths) {
    const bool enemy = e.side == FeelSide::Enemy;
    if (e.side == FeelSide::Troop || enemy) {
      Add({Burst::Kind::Death, e.position, now_, 0, enemy});
      ++(enemy ? tally_.enemiesKilled : tally_.troopsLost);
    }
    if (e.cash > 0) {
      Add({Burst::Kind::Cash, e.position, now_, e.cash, enemy});
      tally_.cashEarned += e.cash;
    }
  }
  for (const PlacementEvent& e : l.placements) Add({Burst::Kind::Dust, e.position, now_, 0, false});
  for (const GateShatterEvent& e : l.shatters) Add({Burst::Kind::Shatter, e.position, now_, 0, false});
  l.Clear();
}

void Feedback::TrackUnits(const TargetRegistry& registry, bool enemy) {
  for (const auto& ref : registry) {
    const engine::GameObject* g = ref.Get();
    if (!g) continue;
    const auto* health = g->GetComponent<HealthSystem>();
    if (!health) continue;
    auto [it, fresh] = units_.try_emplace(g->Id().index);
    UnitMark& m = it->second;
    // A new entry, or a slot now used by another object, starts over, with a maximum of at least 1
    // so HealthFraction has a divisor.
    if (fresh || m.object.Id() != g->Id()) {
      m = UnitMark{};
      m.object = ref;
      m.enemy = enemy;
      m.maxHealth = std::max(health->Health, 1);
    }
    m.position = g->Position();
    m.health = health->Health;
    m.maxHealth = std::max(m.maxHealth, m.health);
  }
}

void Feedback::Observe(const engine::Engine& engine) {
  now_ = engine.Time();
  const GameManager* gm = GameManager::instance.Get();
  if (!gm || gm->Id() != manager_) {
    // A freshly loaded scene (or none): nothing seen before belongs to this attempt.
    Reset();
    if (gm) manager_ = gm->Id();
  }
  // The tally's times are set once: the tests for a negative value keep later frames from moving
  // them until Reset.
  if (gm && tally_.startTime < 0 && !gm->targetsForPlayer.empty()) tally_.startTime = now_;
  if (gm && tally_.startTime >= 0 && tally_.endTime < 0 && (gm->levelComplete || gm->levelFail)) tally_.endTime = now_;
  if (gm && tally_.shownTime < 0)
    if (const UIManager* ui = UIManager::instance.Get())
      for (const auto* panel : {&ui->competePanel, &ui->levelFailPanel})
        if (const engine::GameObject* p = panel->Get(); p && p->ActiveInHierarchy()) tally_.shownTime = now_;
  if (gm) {
    // Units listed now, with the health they have now; the rest have left the field.
    std::erase_if(units_, [](const auto& entry) { return !entry.second.object; });
    // The lists are named for the side that aims at them: targetsForEnemy holds the troops, hence
    // false.
    TrackUnits(gm->targetsForEnemy, false);
    TrackUnits(gm->targetsForPlayer, true);
  }
  TakeEvents();
  Expire();
}

}  // namespace game
