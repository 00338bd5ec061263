/*
 * Moves the listed UI elements between their authored rectangles and the mirror image of these.
 * Awake records the authored values before its first Lay, and Lay works from that record for
 * either hand, so repeated switching adds up no error. Apply is the later entry point and acts
 * only when the stored hand differs from the one laid out.
 */
#include "feel/HandMirror.h"

#include <string>

#include "feel/Settings.h"
#include "feel/ShopSheet.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/RectTransform.h"

namespace game {

void HandMirror::Describe(engine::TypeBuilder<HandMirror>& t) {
  t.Field("objects", &HandMirror::objects).Field("sheet", &HandMirror::sheet);
}

void HandMirror::Awake() {
  // Both lists match objects index for index, and skipped entries keep usable_ false so that Lay
  // passes over them.
  authored_.assign(objects.size(), Authored{});
  usable_.assign(objects.size(), false);
  for (size_t i = 0; i < objects.size(); ++i) {
    const engine::GameObject* g = objects[i].Get();
    const auto* rect = g ? g->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect) {
      engine::Log::Warning("HandMirror on " + Owner().Path() + ": object " + std::to_string(i) + " (" +
                           (g ? g->Path() : std::string("no object")) +
                           ") is not a UI element with a RectTransform; it stays where it is for either hand");
      continue;
    }
    authored_[i] = {rect->anchorMin, rect->anchorMax, rect->pivot, rect->anchoredPosition};
    usable_[i] = true;
  }
  Lay(ReadSetting(engine::Engine::Current().Prefs(), settings::kLeftHanded) != 0);
}

void HandMirror::Apply() {
  const bool left = ReadSetting(engine::Engine::Current().Prefs(), settings::kLeftHanded) != 0;
  if (left == mirrored_) return;
  Lay(left);
  if (ShopSheet* s = sheet.Get()) s->Apply(s->InSheet());
}

void HandMirror::Lay(bool left) {
  mirrored_ = left;
  for (size_t i = 0; i < objects.size() && i < usable_.size(); ++i) {
    engine::GameObject* g = usable_[i] ? objects[i].Get() : nullptr;
    auto* rect = g ? g->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect) continue;
    const Authored& a = authored_[i];
    rect->anchorMin = a.anchorMin;
    rect->anchorMax = a.anchorMax;
    rect->pivot = a.pivot;
    rect->anchoredPosition = a.anchoredPosition;
    if (!left) continue;
    // Across the parent's middle: an element anchored to the left edge is anchored to the right.
    rect->anchorMin.x = 1.0f - a.anchorMax.x;
    // The minimum comes from the authored maximum and the reverse, which keeps them in order:
    // anchors 0.1 to 0.3 become 0.7 to 0.9, and an x of 40 becomes -40.
    rect->anchorMax.x = 1.0f - a.anchorMin.x;
    rect->pivot.x = 1.0f - a.pivot.x;
    rect->anchoredPosition.x = -a.anchoredPosition.x;
  }
}

}  // namespace game
