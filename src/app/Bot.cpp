#include "app/Bot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "battle/GameManager.h"
#include "battle/TroopKinds.h"
#include "deploy/RestoreButtonHealth.h"
#include "deploy/UpgradeReferanceScript.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/EventSystem.h"
#include "platform/GameObject.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace app {

namespace {
constexpr float kHoldSeconds = 0.12f;    // a short press on the ground places one troop
constexpr float kMeleeReach = 18;        // metres in front of the gate where melee troops still go
constexpr float kNearGate = 5.5f;        // the nearest to the gate a finger reaches above the action row
constexpr double kNovicePause = 1.0;     // seconds a novice takes between two presses

/// The expert's shopping list, in order: the horse knights and the horse archers with the bomb
/// throwers first (the second template of each troop kind), then sturdier walls, then whatever
/// the cash still reaches.
struct Purchase {
  const char* entry;
  int32_t upTo;  // buy while the button's level is below this
};
constexpr Purchase kShoppingList[] = {{"MeleeUpgrade", 3}, {"RangedUpgrade", 3}, {"HurdleUpgrade", 6},
                                      {"MeleeUpgrade", 6}, {"RangedUpgrade", 6}};
}  // namespace

std::optional<BotSkill> BotSkillNamed(std::string_view name) {
  if (name == "expert") return BotSkill::Expert;
  if (name == "novice") return BotSkill::Novice;
  return std::nullopt;
}

Bot::Bot(engine::Engine& engine, uint64_t seed, bool plays, BotSkill skill, bool shops)
    : engine_(engine),
      random_(seed ^ 0xB07),
      plays_(plays),
      skill_(skill),
      shops_(shops),
      trace_(std::getenv("BATTLE_BOT_TRACE") != nullptr) {}

engine::Vec3 Bot::Gate() const {
  // The goal of the attack stands just behind the gate.
  engine::GameObject* goal = engine_.HasScene() ? engine_.ActiveScene().FindWithTag("Finish") : nullptr;
  return goal ? goal->Position() + engine::Vec3{0, 0, 1} : engine::Vec3{0, 0, -10};
}

void Bot::Trace(const std::string& what) const {
  if (trace_) std::cerr << "bot t=" << engine_.Time() << ": " << what << "\n";
}

engine::GameObject* Bot::Find(const std::string& name) const {
  if (!engine_.HasScene()) return nullptr;
  return engine_.ActiveScene().FindByName(name);
}

bool Bot::Visible(const std::string& name) const {
  engine::GameObject* g = Find(name);
  return g && g->ActiveInHierarchy();
}

bool Bot::QueuePress(const std::string& objectName) {
  engine::GameObject* g = Find(objectName);
  if (!g || !g->ActiveInHierarchy()) return false;
  auto* button = g->GetComponent<engine::Button>();
  const auto rect = engine::ScreenRectOf(*g);
  if (!button || !button->IsEnabled() || !button->interactable || !rect || rect->IsEmpty()) {
    Trace("cannot press " + objectName + " now");
    return false;
  }
  const engine::Vec2 at = rect->Center();
  if (engine::ButtonAt(engine_.ActiveScene(), at) != button) {  // covered: a person could not press it
    const auto hits = engine::RaycastAllUI(engine_.ActiveScene(), at);
    Trace("press " + objectName + ": covered by " + (hits.empty() ? std::string("nothing") : hits.front()->Path()));
    return false;
  }
  Trace("press " + objectName);
  engine::InputSource& input = engine_.GetInputSource();
  queue_.push_back({1, [&input, at](int) { input.PointerDown(at); }});
  queue_.push_back({1, [&input, at](int) { input.PointerUp(at); }});
  ++presses_;
  return true;
}

void Bot::QueueDrag(engine::Vec3 from, engine::Vec3 to, float seconds) {
  engine::Camera* camera = engine::Camera::main.Get();
  if (!camera) return;
  // The finger goes where these points are seen on the ground, which stands as high as the goal.
  from.y = to.y = Gate().y;
  Trace("drag (" + std::to_string(from.x) + ", " + std::to_string(from.z) + ") to (" + std::to_string(to.x) + ", " +
        std::to_string(to.z) + ")");
  const int frames = std::max(1, static_cast<int>(std::lround(seconds / engine_.Def().fixedDeltaTime)));
  engine::InputSource& input = engine_.GetInputSource();
  queue_.push_back({frames + 1, [&input, from, to, frames](int i) {
                      engine::Camera* cam = engine::Camera::main.Get();
                      if (!cam) return;
                      const float t = std::min(1.0f, static_cast<float>(i) / static_cast<float>(frames));
                      const engine::Vec3 s = cam->WorldToScreenPoint(glm::mix(from, to, t));
                      const engine::Vec2 at{s.x, s.y};
                      if (i == 0)
                        input.PointerDown(at);
                      else if (i == frames)
                        input.PointerUp(at);
                      else
                        input.PointerMove(at);
                    }});
}

bool Bot::Select(const game::GameManager& manager, const game::TroopKind& kind) {
  if (manager.*kind.selected) return true;
  QueuePress(kind.control);
  return false;
}

bool Bot::TryUpgrade() {
  game::GameManager* gm = game::GameManager::instance.Get();
  if (!gm) return false;
  if (engine_.Time() < nextUpgradeCheck_) return Visible("UpgradePanel");  // shopping: wait inside
  nextUpgradeCheck_ = engine_.Time() + 4;
  for (const Purchase& want : kShoppingList) {
    engine::GameObject* g = Find(want.entry);
    if (!g) continue;
    auto* shop = g->GetComponent<game::UpgradeReferanceScript>();
    if (!shop) continue;
    const game::RestoreButtonHealth* bar = game::BarOf(shop->referanceButton);
    if (!bar || bar->CurrentLevel < 1 || bar->CurrentLevel > 5 || bar->CurrentLevel >= want.upTo) continue;
    const int32_t* price = shop->PriceAt(bar->CurrentLevel);
    if (!price || gm->currentCash < *price) break;  // save up for it rather than buy something else
    if (!Visible("UpgradePanel")) {
      QueuePress("UpgradeButton");
      nextUpgradeCheck_ = engine_.Time() + 0.3;  // buy on the next look, once the panel is open
      return true;
    }
    QueuePress(want.entry);
    nextUpgradeCheck_ = engine_.Time() + 0.4;  // the entry is locked while it pulses
    return true;
  }
  if (!Visible("UpgradePanel")) return false;
  QueuePress("CloseUpgradeButton");
  return true;
}

void Bot::PlanBattle() {
  if (skill_ == BotSkill::Novice) {
    PlanNovice();
    return;
  }
  game::GameManager* gm = game::GameManager::instance.Get();
  if (!gm) return;
  // Kept out of the shop it never opens the panel, so the battle below is all it plans.
  if (shops_ && TryUpgrade()) return;
  if (Visible("UpgradePanel")) {
    QueuePress("CloseUpgradeButton");
    return;
  }
  // The enemy nearest the gate leads the attack.
  engine::GameObject* lead = nullptr;
  for (const auto& r : gm->targetsForPlayer)
    if (engine::GameObject* e = r.Get()) {
      if (!lead || e->Position().z < lead->Position().z) lead = e;
    }
  if (!lead) {
    Trace("no enemy listed");
    return;
  }
  const engine::Vec3 at = lead->Position();
  const engine::Vec3 gate = Gate();
  using game::BotRole;
  const game::TroopKind* front = game::KindForBotRole(BotRole::Front);
  const game::TroopKind* back = game::KindForBotRole(BotRole::Back);
  const game::TroopKind* spare = game::KindForBotRole(BotRole::BackSpare);
  const game::TroopKind* wall = game::KindForBotRole(BotRole::Wall);
  game::RestoreButtonHealth* melee = front ? game::BarOf(gm->*front->bar) : nullptr;
  game::RestoreButtonHealth* ranged = back ? game::BarOf(gm->*back->bar) : nullptr;
  game::RestoreButtonHealth* walls = wall ? game::BarOf(gm->*wall->bar) : nullptr;
  const float jitter = random_.Range(-2.5f, 2.5f);

  // A wall across the path when the army comes close and the bar is full.
  if (walls && walls->value >= walls->totalValue - 0.01f && at.z < 26 && engine_.Time() >= nextHurdleWall_) {
    if (!Select(*gm, *wall)) return;
    const float z = std::clamp(at.z - 7.0f, gate.z + 6, 14.0f);
    QueueDrag({at.x - 5.5f, 0, z}, {at.x + 5.5f, 0, z}, 0.6f);
    nextHurdleWall_ = engine_.Time() + 6;
    lastWallZ_ = z;
    return;
  }
  // Ranged troops stand back, near the gate, where they reach the leaders.
  if (ranged && ranged->value >= ranged->Capacity && (!melee || melee->value < melee->Capacity || rangedTurn_ % 2 == 0)) {
    // Every third back-line placement is the spare kind (the gunner).
    const game::TroopKind& kind = spare && (rangedTurn_ / 2) % 3 == 2 ? *spare : *back;
    // Both kinds pulse the shared button; wait until it is back before choosing again.
    if (const engine::Button* pulsed = (gm->*kind.button).Get(); pulsed && !pulsed->IsEnabled()) return;
    if (!Select(*gm, kind)) return;
    const engine::Vec3 spot{std::clamp((at.x + gate.x) * 0.5f + jitter, -12.0f, 12.0f), 0,
                            gate.z + random_.Range(kNearGate, kNearGate + 3)};
    QueueDrag(spot, spot, kHoldSeconds);
    ++rangedTurn_;
    return;
  }
  // Melee troops go where they meet the army.
  if (melee && melee->value >= melee->Capacity) {
    if (!Select(*gm, *front)) return;
    // No further out than a thumb reaches on a portrait screen: the middle of the picture.
    float z = std::clamp(at.z - 8.0f, gate.z + kNearGate, gate.z + kMeleeReach);
    // Placement keeps a gap around what stands: a spot next to the wall would place nothing.
    if (lastWallZ_ && std::fabs(z - *lastWallZ_) < 2.0f) z = *lastWallZ_ - 2.5f;
    const engine::Vec3 spot{std::clamp(at.x + jitter, -14.0f, 14.0f), 0, z};
    QueueDrag(spot, spot, kHoldSeconds);
    ++rangedTurn_;
    return;
  }
}

void Bot::PlanNovice() {
  game::GameManager* gm = game::GameManager::instance.Get();
  if (!gm || engine_.Time() < nextPress_) return;
  engine::GameObject* lead = nullptr;
  for (const auto& r : gm->targetsForPlayer)
    if (engine::GameObject* e = r.Get()) {
      if (!lead || e->Position().z < lead->Position().z) lead = e;
    }
  if (!lead) return;
  const game::TroopKind* front = game::KindForBotRole(game::BotRole::Front);
  game::RestoreButtonHealth* melee = front ? game::BarOf(gm->*front->bar) : nullptr;
  if (!melee || melee->value < melee->Capacity) return;
  nextPress_ = engine_.Time() + kNovicePause;
  if (!Select(*gm, *front)) return;
  // A novice puts its troops down in front of the gate, wherever the army happens to be heading.
  const engine::Vec3 gate = Gate();
  const engine::Vec3 at = lead->Position();
  const engine::Vec3 spot{std::clamp(at.x + random_.Range(-3.0f, 3.0f), -14.0f, 14.0f), 0,
                          std::clamp(at.z - 6.0f, gate.z + kNearGate, gate.z + 12)};
  QueueDrag(spot, spot, kHoldSeconds);
}

void Bot::Plan() {
  if (Visible("TapToPlayButton")) {
    lastWallZ_.reset();  // a new attempt: no wall stands yet
    QueuePress("TapToPlayButton");
    return;
  }
  if (Visible("NextLevelButton")) {
    QueuePress("NextLevelButton");
    return;
  }
  if (Visible("RetryButton")) {
    QueuePress("RetryButton");
    return;
  }
  if (plays_ && Visible("GameplayPanel")) PlanBattle();
}

void Bot::BeforeFrame() {
  if (queue_.empty()) Plan();
  if (queue_.empty()) return;
  Action& a = queue_.front();
  a.frame(a.next++);
  if (a.next >= a.frames) queue_.pop_front();
}

}  // namespace app
