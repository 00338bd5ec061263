/*
 * Runs a battle scene's shared state: the cash, the selected unit kind, the two target lists and
 * the win. Awake publishes the manager through `instance`, and the tap event then marks the level
 * started. Each Update drops destroyed targets and then tests for a clear field; a win goes
 * through CompleteLevel, which latches the flag before CallLevelComplete plays the animations and
 * announces the new game state. Button handlers all funnel into Select. The free functions at the
 * end reach the lists through `instance`, so they depend on Awake having run.
 */
#include "battle/GameManager.h"

#include <algorithm>

#include "battle/MountedUnit.h"
#include "battle/TroopKinds.h"
#include "flow/GameController.h"
#include "flow/UIManager.h"
#include "platform/Animation.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/Tween.h"

namespace game {

// Awake overwrites this without a check, so the manager that woke last holds it. Readers go
// through Get() and test for null.
engine::Ref<GameManager> GameManager::instance;

// Each string is registered beside a member pointer, so renaming a C++ member leaves the
// registered name as it was, while editing the string changes it. The private latches armyListed_
// and fieldHeld_ are not registered here.
void GameManager::Describe(engine::TypeBuilder<GameManager>& t) {
  t.Field("UpgradePanel", &GameManager::UpgradePanel)
      .Field("CashPanel", &GameManager::CashPanel)
      .Field("ActionButtonsPanel", &GameManager::ActionButtonsPanel)
      .Field("MelleAttackChar", &GameManager::MelleAttackChar)
      .Field("PanelForceChar", &GameManager::PanelForceChar)
      .Field("EquippedForceChar", &GameManager::EquippedForceChar)
      .Field("MelleAttackChar_L2", &GameManager::MelleAttackChar_L2)
      .Field("PanelForceChar_L2", &GameManager::PanelForceChar_L2)
      .Field("EquippedForceChar_L2", &GameManager::EquippedForceChar_L2)
      .Field("MelleAttackChar_L3", &GameManager::MelleAttackChar_L3)
      .Field("PanelForceChar_L3", &GameManager::PanelForceChar_L3)
      .Field("EquippedForceChar_L3", &GameManager::EquippedForceChar_L3)
      .Field("MelleAttackCharBool", &GameManager::MelleAttackCharBool)
      .Field("PanelForceCharBool", &GameManager::PanelForceCharBool)
      .Field("EquippedForceCharBool", &GameManager::EquippedForceCharBool)
      .Field("HurdlesBool", &GameManager::HurdlesBool)
      .Field("targetsForEnemy", &GameManager::targetsForEnemy)
      .Field("targetsForPlayer", &GameManager::targetsForPlayer)
      .Field("SpawnParticle", &GameManager::SpawnParticle)
      .Field("DeathParticle", &GameManager::DeathParticle)
      .Field("EnemyHitParticleParticle", &GameManager::EnemyHitParticleParticle)
      .Field("ActionButtons", &GameManager::ActionButtons)
      .Field("MeeleButton", &GameManager::MeeleButton)
      .Field("ArrowsButton", &GameManager::ArrowsButton)
      .Field("ObstacleButton", &GameManager::ObstacleButton)
      .Field("currentCash", &GameManager::currentCash)
      .Field("PlayerCash", &GameManager::PlayerCash)
      .Field("levelStarted", &GameManager::levelStarted)
      .Field("levelFail", &GameManager::levelFail)
      .Field("levelComplete", &GameManager::levelComplete)
      .Field("ReviewLevelStatus", &GameManager::ReviewLevelStatus)
      .Field("GameStartedTime", &GameManager::GameStartedTime)
      .Op("LoadCash", &GameManager::LoadCash)
      .Op("SaveCash", &GameManager::SaveCash)
      .Op("CallLevelComplete", &GameManager::CallLevelComplete)
      .Op("MelleSelectedCharacterButton", &GameManager::MelleSelectedCharacterButton)
      .Op("PanelSelectedCharacterButton", &GameManager::PanelSelectedCharacterButton)
      .Op("EquippedSelectedCharacterButton", &GameManager::EquippedSelectedCharacterButton)
      .Op("HurdleButton", &GameManager::HurdleButton)
      .Op("ActivaeUpgradeUI", &GameManager::ActivaeUpgradeUI)
      .Op("DeactivaeUpgradeUI", &GameManager::DeactivaeUpgradeUI);
}

void GameManager::Awake() {
  instance = this;
  UIManager::tappedToPlay.Subscribe(*this, &GameManager::OnTappedToPlay);
}

// Must name the same object and method as the Subscribe in Awake, so the event does not keep
// calling a destroyed manager.
void GameManager::OnDestroy() { UIManager::tappedToPlay.Unsubscribe(*this, &GameManager::OnTappedToPlay); }

void GameManager::OnTappedToPlay() {
  if (instance.Get() != this) return;  // only the current scene's manager starts its battle
  levelStarted = true;
  if (engine::GameObject* cash = CashPanel.Get()) cash->SetActive(true);
  // This panel is shown and hidden by scale, not by SetActive: CallLevelComplete sets it to zero
  // again.
  if (engine::GameObject* buttons = ActionButtonsPanel.Get()) buttons->SetLocalScale({1.425f, 2.87f, 1.0f});
}

void GameManager::Start() { LoadCash(); }

void GameManager::Update() {
  // Purging comes first because the field test relies on empty(): a destroyed target still listed
  // would make the field look occupied.
  PurgeRegistries();
  CompleteIfFieldClear();
}

void GameManager::CompleteIfFieldClear() {
  if (!targetsForPlayer.empty()) {
    // Remembers that targets were listed at least once. Without it, a list still empty on the
    // first frame would count as a win; with it, 0 entries, then 5, then 0 completes only at the
    // last step.
    armyListed_ = true;
    return;
  }
  if (!armyListed_ || levelComplete || levelFail) return;
  // A troop standing sees it in its own frame, as it always has.
  bool troopStanding = false;
  if (engine::Scene* scene = Owner().OwnerScene())
    scene->ForEach([&](engine::GameObject& g) {
      // The visit goes on over the remaining objects after a hit, so the flag turns them into
      // early returns and keeps a later disabled troop from overwriting a true result.
      if (troopStanding || g.IsDestroyPending()) return;
      if (auto* troop = g.GetComponent<MountedUnit>()) troopStanding = troop->Record().IsActiveAndEnabled();
    });
  if (troopStanding) return;
  CompleteLevel();
}

void GameManager::CompleteLevel() {
  // A held field returns without setting levelComplete, so Update asks again each frame until the
  // hold ends.
  if (levelComplete || levelFail || fieldHeld_) return;
  // Set before the call, so anything that re-enters here during the win announcement returns at
  // the guard.
  levelComplete = true;
  CallLevelComplete();
}

void GameManager::PurgeRegistries() {
  targetsForPlayer.RemoveDestroyed();
  // After a failed level this list is no longer purged here, so its readers must expect entries
  // whose Get() is null.
  if (!levelFail) targetsForEnemy.RemoveDestroyed();
}

void GameManager::LoadCash() {
  currentCash = engine::Engine::Current().Prefs().GetInt(kCashKey, kFirstRunCash);
  RefreshCashLabel();
}

void GameManager::SaveCash() {
  // Stores currentCash as it stands: change the field first, then call this, which also brings the
  // label up to date.
  engine::Engine::Current().Prefs().SetInt(kCashKey, currentCash);
  RefreshCashLabel();
}

void GameManager::RefreshCashLabel() {
  if (engine::Text* label = PlayerCash.Get()) label->text = "$" + std::to_string(currentCash);
}

void GameManager::CallLevelComplete() {
  const std::vector<TargetRegistry::Entry> troops = targetsForEnemy.Entries();  // a copy: animation setters must not see the list change
  for (const auto& entry : troops) {
    engine::GameObject* troop = entry.Get();
    if (!troop) continue;
    engine::GameObject* animated = troop;
    // For a mounted troop with a rider the win animation belongs to the rider; without one it
    // falls back to the troop itself.
    if (auto* record = troop->GetComponent<MountedUnit>())
      if (engine::GameObject* rider = record->Rider()) animated = rider;
    if (auto* anim = animated->GetComponent<engine::Animator>()) anim->SetBool("win", true);
  }
  if (engine::GameObject* panel = ActionButtonsPanel.Get()) panel->SetLocalScale({0, 0, 0});
  GameController::changeGameState.Invoke(GameState::Complete);
}

// ---- unit-type selection ----------------------------------------------------------------------

namespace {
// Child 0 of an action button carries its normal look, child 1 its selected look.
void ShowLook(engine::Button* button, bool selected) {
  if (!button) return;
  engine::GameObject& g = button->Owner();
  if (auto* normal = engine::ComponentOf<engine::Image>(g.Child(0))) normal->SetEnabled(!selected);
  if (auto* picked = engine::ComponentOf<engine::Image>(g.Child(1))) picked->SetEnabled(selected);
}
}  // namespace

void GameManager::Select(PlacedKind kind) {
  const TroopKind* chosen = TroopKindOf(kind);
  // Compares addresses, so TroopKindOf must return an element of kTroopKinds itself, not a copy. A
  // null result clears every flag.
  for (const TroopKind& k : kTroopKinds) (this->*k.selected) = (&k == chosen);
  // All buttons go back to the normal look before the chosen one is marked, so no earlier
  // selection stays lit.
  for (const auto& b : ActionButtons) ShowLook(b.Get(), false);
  engine::Button* button = chosen ? (this->*chosen->button).Get() : nullptr;
  if (!button) return;
  ShowLook(button, true);
  ButtonScaleEffect(&button->Owner());
  // Off while the pulse runs; the callback given to the tween in ButtonScaleEffect turns it on
  // again.
  button->SetEnabled(false);
}

void GameManager::MelleSelectedCharacterButton() { Select(PlacedKind::Melee); }
void GameManager::PanelSelectedCharacterButton() { Select(PlacedKind::Ranged); }
void GameManager::EquippedSelectedCharacterButton() { Select(PlacedKind::Equipped); }
void GameManager::HurdleButton() { Select(PlacedKind::Hurdle); }

void GameManager::ButtonScaleEffect(engine::GameObject* g) {
  if (!g) return;
  // The callback runs later, so it captures a handle and looks the object up then, instead of
  // keeping a raw pointer to a button that may be gone.
  engine::Ref<engine::GameObject> target(g);
  engine::Engine::Current().GetTweens().ScaleSteps(
      *g, ButtonPulse(),
      [target] {
        if (auto* b = engine::ComponentOf<engine::Button>(target.Get())) b->SetEnabled(true);
      },
      this);
}

void GameManager::ToggleUpgradePanel() {
  engine::GameObject* panel = UpgradePanel.Get();
  if (!panel) return;
  panel->SetActive(!panel->ActiveInHierarchy());
}

void GameManager::ActivaeUpgradeUI() { ToggleUpgradePanel(); }
void GameManager::DeactivaeUpgradeUI() { ToggleUpgradePanel(); }

// The pointer leads into the manager itself, so fetch it again when needed rather than storing it
// beyond the manager's life. Null means there is no current manager.
TargetRegistry* PlayerTargets() {
  GameManager* gm = GameManager::instance.Get();
  return gm ? &gm->targetsForPlayer : nullptr;
}

TargetRegistry* EnemyTargets() {
  GameManager* gm = GameManager::instance.Get();
  return gm ? &gm->targetsForEnemy : nullptr;
}

void UnlistAndDestroy(TargetRegistry* registry, engine::GameObject& target) {
  // A null or empty list skips the destruction too. With one entry listed, the first call removes
  // and destroys it; a second call for another object then does nothing.
  if (!registry || registry->empty()) return;
  // Removing it now shortens the list at once, without waiting for the next PurgeRegistries.
  // Whether the target was listed is not checked: it is destroyed either way.
  registry->Remove(&target);
  engine::Destroy(&target);
}

}  // namespace game
