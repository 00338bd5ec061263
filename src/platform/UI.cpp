/*
 * Registers the elements' fields by name with the type builder and carries out their few actions.
 * Sizes and slider values are changed directly on the component, while a button press goes out
 * twice: first to the shared `pressed` listeners, then by name to the bound target.
 */
#include "platform/UI.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/RectTransform.h"

namespace engine {

void Text::Describe(TypeBuilder<Text>& t) {
  t.Field("text", &Text::text).Field("fontSize", &Text::fontSize).Field("color", &Text::color).Field("raycastTarget", &Text::raycastTarget);
}

void Image::Describe(TypeBuilder<Image>& t) {
  t.Field("sprite", &Image::sprite).Field("color", &Image::color).Field("nativeSize", &Image::nativeSize).Field("size", &Image::size).Field("raycastTarget", &Image::raycastTarget);
}

void Image::SetNativeSize() {
  size = nativeSize;
  // An element without a RectTransform still gets the new drawn size.
  if (auto* rect = Owner().GetComponent<RectTransform>()) rect->sizeDelta = nativeSize;
}

void Slider::Describe(TypeBuilder<Slider>& t) {
  t.Field("minValue", &Slider::minValue).Field("maxValue", &Slider::maxValue).Field("value", &Slider::value);
}

// The inner max keeps the upper bound from falling below the lower, which std::clamp requires:
// with min 0 and max -5, every value becomes 0.
void Slider::SetValue(float v) { value = std::clamp(v, minValue, std::max(minValue, maxValue)); }

void Slider::SetMaxValue(float v) {
  maxValue = v;
  // Clamps again, so lowering the maximum from 10 to 5 pulls a value of 8 down to 5.
  SetValue(value);
}

void Button::Describe(TypeBuilder<Button>& t) {
  t.Field("interactable", &Button::interactable)
      .Field("onClickTarget", &Button::onClickTarget)
      .Field("onClickOp", &Button::onClickOp)
      .Field("presses", &Button::presses);
}

bool Button::Press() {
  if (!IsActiveAndEnabled() || !interactable) return false;
  ++presses;
  pressed.Invoke(ButtonPressEvent{&Owner()});
  GameObject* target = onClickTarget.Get();
  // True means the press was taken, even when nothing is bound to it.
  if (!target || onClickOp.empty()) return true;
  if (target->SendMessage(onClickOp) == 0)
    Log::Warning("button " + Owner().Path() + ": no component of " + target->Path() + " has the operation \"" + onClickOp + "\"");
  return true;
}

}  // namespace engine
