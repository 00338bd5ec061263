#include "feel/Feedback.h"

#include <algorithm>

#include "battle/GameManager.h"
#include "combat/BreakableDamage.h"
#include "combat/HealthSystem.h"
#include "flow/LevelManager.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace feel {

float UnitMark::HealthFraction() const {
  if (maxHealth <= 0) return 0;
  return std::clamp(static_cast<float>(health) / static_cast<float>(maxHealth), 0.0f, 1.0f);
}

double Tally::Seconds(double now) const {
  if (startTime < 0) return 0;
  return std::max(0.0, (endTime >= 0 ? endTime : now) - startTime);
}

void Feedback::Reset() {
  units_.clear();
  bursts_.clear();
  tally_ = {};
  firstHit_.reset();
  manager_ = {};
  lastCash_ = 0;
  gateBroken_ = false;
}

void Feedback::Add(Burst b) {
  b.seed = seed_ = seed_ * 1664525u + 1013904223u;
  if (bursts_.size() >= kMaxBursts) bursts_.erase(bursts_.begin());
  bursts_.push_back(b);
}

void Feedback::Expire() {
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
  if (it == units_.end() || it->second.object.Id() != id) return 0;
  const double age = now - it->second.lastHit;
  if (age < 0 || age > kFlashSeconds) return 0;
  return static_cast<float>(1.0 - age / kFlashSeconds);
}

void Feedback::Observe(const engine::Engine& engine) {
  now_ = engine.Time();
  const game::GameManager* gm = game::GameManager::instance.Get();
  if (!gm) {
    Reset();
    return;
  }
  if (gm->Id() != manager_) {
    // A freshly loaded scene: nothing seen before belongs to this attempt.
    Reset();
    manager_ = gm->Id();
    lastCash_ = gm->currentCash;
  }
  if (tally_.startTime < 0 && !gm->targetsForPlayer.empty()) tally_.startTime = now_;
  if (tally_.startTime >= 0 && tally_.endTime < 0 && (gm->levelComplete || gm->levelFail)) tally_.endTime = now_;

  // Units still listed: placed, hurt or healed since the last look.
  std::unordered_map<uint32_t, bool> seen;
  const auto look = [&](const game::Registry& list, bool enemy) {
    for (const auto& ref : list) {
      const engine::GameObject* g = ref.Get();
      if (!g) continue;
      const auto* health = g->GetComponent<game::HealthSystem>();
      if (!health) continue;
      seen[g->Id().index] = true;
      auto [it, fresh] = units_.try_emplace(g->Id().index);
      UnitMark& m = it->second;
      if (fresh || m.object.Id() != g->Id()) {
        m = UnitMark{};
        m.object = ref;
        m.enemy = enemy;
        m.maxHealth = m.health = std::max(health->Health, 1);
        // A troop that appears after the battle began was just placed.
        if (!enemy && tally_.startTime >= 0) Add({Burst::Kind::Dust, g->Position(), now_, 0, false});
      }
      m.position = g->Position();
      if (health->Health < m.health) {
        Add({Burst::Kind::Damage, m.position, now_, m.health - std::max(health->Health, 0), enemy});
        m.lastHit = now_;
        if (!firstHit_) firstHit_ = now_;
      }
      m.health = health->Health;
      m.maxHealth = std::max(m.maxHealth, m.health);
    }
  };
  look(gm->targetsForEnemy, false);
  look(gm->targetsForPlayer, true);

  // Units no longer listed fell (or left the field): a puff where they were last seen.
  for (auto it = units_.begin(); it != units_.end();) {
    if (seen.count(it->first)) {
      ++it;
      continue;
    }
    const UnitMark& m = it->second;
    Add({Burst::Kind::Death, m.position, now_, 0, m.enemy});
    ++(m.enemy ? tally_.enemiesKilled : tally_.troopsLost);
    it = units_.erase(it);
  }

  // Every paid death: "+10" flies from a fallen unit (or the middle of the fight) to the cash.
  const int32_t paid = gm->currentCash - lastCash_;
  lastCash_ = gm->currentCash;
  if (paid > 0 && tally_.startTime >= 0) {
    tally_.cashEarned += paid;
    const int32_t each = game::HealthSystem::kCashPerDeath;
    const size_t deaths = std::min<size_t>(static_cast<size_t>(paid / each), 64);
    std::vector<engine::Vec3> where;
    for (auto b = bursts_.rbegin(); b != bursts_.rend() && where.size() < deaths; ++b)
      if (b->kind == Burst::Kind::Death && b->born == now_) where.push_back(b->world);
    for (size_t i = 0; i < deaths; ++i)
      Add({Burst::Kind::Cash, where.empty() ? engine::Vec3(0, 0, 0) : where[i % where.size()], now_, each, true});
  }

  // The gate breaking: one shatter where it stood.
  if (!gateBroken_) {
    const game::LevelManager* levels = game::LevelManager::Instance.Get();
    const engine::GameObject* level = levels ? levels->currentLevel.levelData.Get() : nullptr;
    const engine::GameObject* gate = level ? level->Find("Gate") : nullptr;
    const auto* breakable = gate ? gate->GetComponent<game::BreakableDamage>() : nullptr;
    if (breakable && breakable->HasBroken) {
      gateBroken_ = true;
      Add({Burst::Kind::Shatter, gate->Position(), now_, 0, false});
    }
  }
  Expire();
}

}  // namespace feel
