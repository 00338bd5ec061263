/*
 * Decides anew in each Update whether the pointing hand is visible and where it stands. The tests
 * run in order: the stored settings, then a first placement, which is saved and ends the hint,
 * then whether the battle is on screen without the shop. If all pass, the hand bobs over the
 * buttons, or over the field once a kind is selected.
 */
#include "feel/Onboarding.h"

#include <cmath>

#include "battle/GameManager.h"
#include "battle/TroopKinds.h"
#include "deploy/CubeController.h"
#include "feel/Settings.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/RectTransform.h"
#include "platform/Trig.h"

namespace game {

void Onboarding::Describe(engine::TypeBuilder<Onboarding>& t) {
  t.Field("hand", &Onboarding::hand)
      .Field("gameplayPanel", &Onboarding::gameplayPanel)
      .Field("buttonsMark", &Onboarding::buttonsMark)
      .Field("buttonsPoint", &Onboarding::buttonsPoint)
      .Field("fieldPoint", &Onboarding::fieldPoint)
      .Field("bob", &Onboarding::bob);
}

void Onboarding::Show(bool shown) {
  engine::GameObject* h = hand.Get();
  // Update calls this every frame, so the object is touched only when its state has to change.
  if (h && h->ActiveSelf() != shown) h->SetActive(shown);
}

void Onboarding::Start() { Show(false); }

// Just above the marked button, wherever the layout puts it: the hand is anchored at the middle of
// the canvas's bottom edge, in the canvas's reference pixels.
engine::Vec2 Onboarding::ButtonsPoint(const engine::GameObject& h) const {
  const engine::GameObject* mark = buttonsMark.Get();
  const auto rect = mark ? engine::ScreenRectOf(*mark) : std::nullopt;
  const engine::Canvas* canvas = engine::CanvasOf(h);
  if (!rect || rect->IsEmpty() || !canvas) return buttonsPoint;
  const engine::Vec2 screen = engine::Engine::Current().screenSize;
  const float scale = canvas->ScaleFactor(screen);
  // Guards the divisions below; the negated form also catches NaN.
  if (!(scale > 0)) return buttonsPoint;
  const engine::Vec2 above{rect->Center().x, rect->max.y + rect->Size().y * 0.35f};
  // From screen pixels to reference pixels, with x measured from the middle. On a screen 1080 wide
  // at scale 2, the point (270, 370) becomes (-135, 185).
  return {(above.x - screen.x * 0.5f) / scale, above.y / scale};
}

void Onboarding::Update() {
  engine::Engine& eng = engine::Engine::Current();
  if (ReadSetting(eng.Prefs(), settings::kOnboardingPlaced) || !ReadSetting(eng.Prefs(), settings::kHints)) {
    Show(false);
    return;
  }
  const CubeController* placer = CubeController::instance.Get();
  // Stands before the panel and shop tests, so the placement is saved even when the hand would be
  // hidden anyway. From the next frame the stored 1 ends Update at its first test.
  if (placer && !placer->SpawnedGo.empty()) {
    eng.Prefs().SetInt(settings::kOnboardingPlaced.key, 1);
    Show(false);
    return;
  }
  const engine::GameObject* panel = gameplayPanel.Get();
  const GameManager* manager = GameManager::instance.Get();
  // Nor while the shop's sheet stands where the hand would point.
  const engine::GameObject* shop = manager ? manager->UpgradePanel.Get() : nullptr;
  if (!panel || !panel->ActiveInHierarchy() || !manager || (shop && shop->ActiveInHierarchy())) {
    Show(false);
    return;
  }
  const bool chosen = AnyKindSelected(*manager);
  Show(true);
  engine::GameObject* h = hand.Get();
  auto* rect = h ? h->GetComponent<engine::RectTransform>() : nullptr;
  if (!rect) return;
  const float lift = bob * static_cast<float>(engine::SinD(eng.Time() * 2 * 3.14159265358979 * 1.2));
  rect->anchoredPosition = (chosen ? fieldPoint : ButtonsPoint(*h)) + engine::Vec2(0, lift);
}

}  // namespace game
