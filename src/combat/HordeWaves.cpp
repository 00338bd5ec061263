#include "combat/HordeWaves.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "battle/GameManager.h"
#include "combat/HealthSystem.h"
#include "flow/FeelEvents.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"

namespace game {

engine::Ref<HordeWaves> HordeWaves::instance;

namespace {
constexpr float kColumnStep = 2.2f;  // across a rank, as the levels' formations stand
constexpr float kRowShift = 0.6f;    // every second rank stands a little aside
constexpr float kRowDepth = 2.4f;    // from one rank to the next
std::string Number(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}
const char* const kKindFields[HordeWave::kKinds] = {"soldier", "horseman", "thrower", "archer", "brute", "knight"};
}  // namespace

int32_t HordeWave::Total() const {
  int64_t total = 0;
  for (int32_t c : counts) total += c;
  return static_cast<int32_t>(total);
}

void HordeWaves::Describe(engine::TypeBuilder<HordeWaves>& t) {
  t.Field("soldier", &HordeWaves::soldier)
      .Field("horseman", &HordeWaves::horseman)
      .Field("thrower", &HordeWaves::thrower)
      .Field("archer", &HordeWaves::archer)
      .Field("brute", &HordeWaves::brute)
      .Field("knight", &HordeWaves::knight)
      .Field("enemyContainer", &HordeWaves::enemyContainer)
      .Field("spawnZ", &HordeWaves::spawnZ)
      .Field("halfWidth", &HordeWaves::halfWidth)
      .Field("rankSeconds", &HordeWaves::rankSeconds)
      .Field("pauseSeconds", &HordeWaves::pauseSeconds)
      .Field("firstWave", &HordeWaves::firstWave)
      .Field("blockRanks", &HordeWaves::blockRanks)
      .Field("waveLabel", &HordeWaves::waveLabel)
      .Field("notice", &HordeWaves::notice)
      .Field("reachedText", &HordeWaves::reachedText)
      .Field("bestText", &HordeWaves::bestText);
}

HordeWave HordeWaves::WaveOf(int32_t n) {
  n = std::max(n, 1);
  HordeWave w;
  // Grown by multiplying, not by pow: the desktop's and the browser's C libraries may round pow
  // apart in its last bit, and a wave must bring the same army on both.
  double grown = kFirstCount;
  for (int32_t i = 1; i < n && grown < kMostCount; ++i) grown *= kGrowth;
  grown = std::round(grown);
  const int32_t total = static_cast<int32_t>(std::min(grown, static_cast<double>(kMostCount)));
  // Every fifth wave brings bosses: a brute at 5, 15, 25..., a knight at 10, 20, 30..., one more
  // of them every twenty waves.
  if (n % 5 == 0) w.counts[n % 10 == 5 ? HordeWave::Brute : HordeWave::Knight] = 1 + n / 20;
  // Horsemen from wave 3, stone throwers from wave 5, mounted archers from wave 6: each a share of
  // the wave that grows to its most; the soldiers are the rest.
  const auto share = [&](int32_t from, double step, double most) {
    return n < from ? 0 : static_cast<int32_t>(total * std::min(most, step * (n - from + 1)));
  };
  w.counts[HordeWave::Horseman] = share(3, 0.04, 0.30);
  w.counts[HordeWave::Thrower] = share(5, 0.02, 0.10);
  w.counts[HordeWave::Archer] = share(6, 0.02, 0.10);
  const int32_t others = w.Total();
  w.counts[HordeWave::Soldier] = std::max(0, total - others);
  w.health = std::min(kMostHealth, 1 + kHealthStep * static_cast<float>(std::min(n, kMostWave) - 1));
  return w;
}

int32_t HordeWaves::StoredBest(const engine::Preferences& prefs) {
  const int32_t stored = prefs.GetInt(kBestKey, 0);
  if (stored >= 0 && stored <= kMostWave) return stored;
  engine::Log::Warning(std::string("Horde: ") + kBestKey + " holds " + std::to_string(stored) + ", outside 0.." +
                       std::to_string(kMostWave) + "; read as 0 until a wave is reached");
  return 0;
}

std::string HordeWaves::BestLine(int32_t best, const std::string& none) {
  return best > 0 ? "BEST: WAVE " + std::to_string(best) : none;
}

void HordeWaves::Awake() { instance = this; }

void HordeWaves::Start() {
  // The content's numbers, each held to its range with a warning naming it and this object.
  const auto hold = [this](const char* field, auto& value, bool ok, auto fallback, const char* range) {
    if (ok) return;
    engine::Log::Warning("HordeWaves on " + Owner().Path() + ": " + field + " is " + Number(value) + ", not " + range +
                         "; using " + Number(fallback));
    value = fallback;
  };
  hold("rankSeconds", rankSeconds, rankSeconds > 0 && std::isfinite(rankSeconds), 0.6f, "above 0");
  hold("halfWidth", halfWidth, halfWidth >= 0 && halfWidth <= kMostHalfWidth, 0.0f, "from 0 to 1000");
  hold("pauseSeconds", pauseSeconds, pauseSeconds >= 0 && std::isfinite(pauseSeconds), 0.0f, "0 or more");
  hold("spawnZ", spawnZ, std::isfinite(spawnZ), 40.0f, "a number");
  hold("firstWave", firstWave, firstWave >= 1 && firstWave <= kMostWave, 1, "from 1 to 1000000");
  hold("blockRanks", blockRanks, blockRanks >= 1 && blockRanks <= kMostBlock, 1, "from 1 to 100");
  if (GameManager* gm = GameManager::instance.Get()) gm->HoldField();
  best_ = StoredBest(engine::Engine::Current().Prefs());
}

void HordeWaves::Update() {
  GameManager* gm = GameManager::instance.Get();
  if (!gm || phase_ == Phase::Ended) return;
  if (phase_ == Phase::Waiting) {
    if (!gm->levelStarted) return;
    gm->levelStarted = false;  // consumed, as the levels' spawn manager does
    if (engine::GameObject* army = enemyContainer.Get()) army->SetActive(true);
    Announce(firstWave);
    return;
  }
  if (gm->levelFail) {
    End();
    return;
  }
  const double now = engine::Time::NowPrecise();
  switch (phase_) {
    case Phase::Pause:
      if (now < nextAt_) return;
      if (engine::GameObject* n = notice.Get()) n->SetActive(false);
      phase_ = Phase::March;
      nextAt_ = now;
      [[fallthrough]];
    case Phase::March:
      if (now < nextAt_) return;
      // The first block stands ready at once; each rank after it enters behind the block, which
      // walks about a rank's depth in rankSeconds.
      for (int32_t r = rank_ == 0 ? blockRanks : 1; r > 0 && phase_ == Phase::March; --r)
        MarchRank(static_cast<float>(std::min(rank_, blockRanks - 1)) * kRowDepth);
      nextAt_ = now + rankSeconds;
      return;
    case Phase::Fight:
      if (FieldClear()) Announce(wave_ < kMostWave ? wave_ + 1 : wave_);
      return;
    default: return;
  }
}

void HordeWaves::Announce(int32_t n) {
  wave_ = n;
  current_ = WaveOf(n);
  kind_ = kindOut_ = rank_ = sent_ = 0;
  if (n > best_) {
    best_ = n;
    // Kept as soon as it is reached: a game left in the middle keeps it too.
    engine::Engine::Current().Prefs().SetInt(kBestKey, n);
  }
  const std::string number = std::to_string(n);
  if (engine::Text* label = waveLabel.Get()) label->text = "Wave " + number;
  if (engine::GameObject* shown = notice.Get()) {
    if (auto* text = shown->GetComponent<engine::Text>()) text->text = "WAVE " + number;
    shown->SetActive(true);
  }
  FeelEvents::wave.Invoke(WaveEvent{n, current_.Total()});
  phase_ = Phase::Pause;
  nextAt_ = engine::Time::NowPrecise() + pauseSeconds;
}

engine::GameObject* HordeWaves::TemplateOf(int32_t kind) {
  engine::Ref<engine::GameObject>* fields[HordeWave::kKinds] = {&soldier, &horseman, &thrower, &archer, &brute, &knight};
  engine::GameObject* t = fields[kind]->Get();
  if (!t && !warned_[kind]) {
    warned_[kind] = true;
    engine::Log::Warning("HordeWaves on " + Owner().Path() + ": " + kKindFields[kind] +
                         " names no template; the waves march without that kind");
  }
  return t;
}

void HordeWaves::MarchRank(float back) {
  engine::Scene* scene = Owner().OwnerScene();
  engine::GameObject* container = enemyContainer.Get();
  const int32_t columns = static_cast<int32_t>(std::floor(2 * halfWidth / kColumnStep)) + 1;
  // A short rank (a small wave, or a wave's last) stands in the middle of the field.
  const int32_t count = std::min(columns, current_.Total() - sent_);
  const float shift = rank_ % 2 ? kRowShift : 0;
  const engine::Quat facing = engine::FromEuler({0, 180, 0});  // towards the gate
  const engine::Vec3 base = container ? container->Position() : engine::Vec3(0);
  for (int32_t col = 0; col < count; ++col) {
    while (kind_ < HordeWave::kKinds && kindOut_ >= current_.counts[kind_]) {
      ++kind_;
      kindOut_ = 0;
    }
    if (kind_ >= HordeWave::kKinds) break;
    ++kindOut_;
    ++sent_;
    engine::GameObject* original = TemplateOf(kind_);
    if (!original || !scene) continue;
    const float x = (static_cast<float>(col) - static_cast<float>(count - 1) / 2) * kColumnStep + shift;
    engine::GameObject* unit = scene->TryInstantiate(*original, base + engine::Vec3{x, 0, spawnZ + back}, facing, container);
    if (!unit) continue;  // the scene is full (it said so): the wave is smaller
    ++spawnedAll_;
    if (auto* health = unit->GetComponent<HealthSystem>(); health && health->Health > 0)
      health->Health = static_cast<int32_t>(std::clamp(std::round(static_cast<double>(health->Health) * current_.health), 0.0,
                                                       static_cast<double>(std::numeric_limits<int32_t>::max())));
  }
  ++rank_;
  if (sent_ >= current_.Total()) {
    phase_ = Phase::Fight;
    lastRankFrame_ = engine::Time::FrameCount();
  }
}

bool HordeWaves::FieldClear() const {
  // The last rank lists itself as it starts, on the frame after it entered.
  if (engine::Time::FrameCount() <= lastRankFrame_) return false;
  const GameManager* gm = GameManager::instance.Get();
  return gm && gm->targetsForPlayer.empty();
}

void HordeWaves::End() {
  phase_ = Phase::Ended;
  if (engine::GameObject* n = notice.Get()) n->SetActive(false);
  if (engine::Text* t = reachedText.Get()) t->text = "WAVE " + std::to_string(wave_) + " REACHED";
  if (engine::Text* t = bestText.Get()) t->text = BestLine(best_, "");
}

}  // namespace game
