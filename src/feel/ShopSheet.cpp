/*
 * Switches the panel between its authored layout and the battle sheet. Awake records each place's
 * authored values and then subscribes to state changes; each change calls Apply, which uses the
 * sheet in Gameplay and the recorded values in every other state. The three lists run in parallel
 * by index, and unusable places are skipped both ways.
 */
#include "feel/ShopSheet.h"

#include <string>

#include "feel/Settings.h"
#include "flow/GameController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/RectTransform.h"
#include "platform/UI.h"

namespace game {

void ShopSheet::Describe(engine::TypeBuilder<ShopSheet>& t) { t.Field("places", &ShopSheet::places); }

void ShopSheet::Awake() {
  authored_.assign(places.size(), Authored{});
  usable_.assign(places.size(), false);
  for (size_t i = 0; i < places.size(); ++i) {
    const engine::GameObject* g = places[i].object.Get();
    const auto* rect = g ? g->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect) {
      engine::Log::Warning("ShopSheet on " + Owner().Path() + ": place " + std::to_string(i) + " (" +
                           (g ? g->Path() : std::string("no object")) +
                           ") is not a UI element with a RectTransform; it keeps its layout in battle");
      continue;
    }
    Authored& a = authored_[i];
    // Recorded before Apply first moves anything, as this copy is the only source for putting the
    // layout back.
    a = {rect->anchorMin, rect->anchorMax, rect->pivot, rect->anchoredPosition, rect->sizeDelta, 0, {}, g->ActiveSelf()};
    if (const auto* text = g->GetComponent<engine::Text>()) {
      a.fontSize = text->fontSize;
      a.text = text->text;
    }
    usable_[i] = true;
  }
  FeelEvents::stateChange.Subscribe(*this, &ShopSheet::OnStateChange);
  subscribed_ = true;
}

void ShopSheet::OnDestroy() {
  // Unsubscribes only if Awake got as far as subscribing.
  if (subscribed_) FeelEvents::stateChange.Unsubscribe(*this, &ShopSheet::OnStateChange);
  subscribed_ = false;
}

void ShopSheet::OnStateChange(const StateChangeEvent& e) { Apply(e.state == GameState::Gameplay); }

void ShopSheet::Apply(bool sheet) {
  inSheet_ = sheet;
  // Read on every call, so a changed hand shows at the next layout change.
  const bool left = ReadSetting(engine::Engine::Current().Prefs(), settings::kLeftHanded) != 0;
  for (size_t i = 0; i < places.size() && i < usable_.size(); ++i) {
    engine::GameObject* g = places[i].object.Get();
    auto* rect = g && usable_[i] ? g->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect) continue;
    const SheetPlace& p = places[i];
    const Authored& a = authored_[i];
    if (p.hidden) {
      // Leaving the sheet restores the authored flag, so an object the scene keeps inactive stays
      // inactive.
      const bool shown = !sheet && a.active;
      if (g->ActiveSelf() != shown) g->SetActive(shown);
      continue;
    }
    if (sheet) {
      rect->anchorMin = p.anchorMin;
      rect->anchorMax = p.anchorMax;
      rect->pivot = p.pivot;
      rect->anchoredPosition = p.anchoredPosition;
      rect->sizeDelta = p.sizeDelta;
      if (left && p.mirrors) {
        // The edges swap roles so min stays below max: anchors 0.1 to 0.4 become 0.6 to 0.9.
        // Reading from the place, not the rectangle just written, keeps the first line from
        // spoiling the second.
        rect->anchorMin.x = 1.0f - p.anchorMax.x;
        rect->anchorMax.x = 1.0f - p.anchorMin.x;
        rect->pivot.x = 1.0f - p.pivot.x;
        rect->anchoredPosition.x = -p.anchoredPosition.x;
      }
    } else {
      rect->anchorMin = a.anchorMin;
      rect->anchorMax = a.anchorMax;
      rect->pivot = a.pivot;
      rect->anchoredPosition = a.anchoredPosition;
      rect->sizeDelta = a.sizeDelta;
    }
    if (auto* text = g->GetComponent<engine::Text>(); text && p.fontSize > 0) text->fontSize = sheet ? p.fontSize : a.fontSize;
    // A place without sheet text is left alone in both directions, so text set by other code
    // survives the switch.
    if (auto* text = g->GetComponent<engine::Text>(); text && !p.text.empty()) text->text = sheet ? p.text : a.text;
  }
}

}  // namespace game
