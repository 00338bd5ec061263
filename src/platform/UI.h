#pragma once
// User interface elements: text labels, images with a picture and a colour, sliders and buttons.
// Panels are plain scene objects shown and hidden through their active flag. A button press
// calls an operation by name on its target object, as the scene binds it.
#include <string>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Slot.h"
#include "platform/TypeInfo.h"

namespace engine {

class Text : public Component {
 public:
  std::string text;
  float fontSize = 32;  ///< reference pixels on a 1080 x 1920 screen
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;  ///< the label takes part in the UI raycast (blocks touches under it)
  static void Describe(TypeBuilder<Text>& t);
};

class Image : public Component {
 public:
  std::string sprite;  ///< picture name; empty draws a plain rectangle of `color`
  Color color{1, 1, 1, 1};
  Vec2 nativeSize{100, 100};  ///< the picture's own size in reference pixels
  Vec2 size{100, 100};        ///< drawn size
  bool raycastTarget = true;  ///< the image takes part in the UI raycast (blocks touches under it)
  static void Describe(TypeBuilder<Image>& t);
  /// Draws the picture at its own size (and lays the element out at that size).
  void SetNativeSize();
};

class Slider : public Component {
 public:
  float minValue = 0;
  float maxValue = 1;
  float value = 0;  ///< kept within [minValue, maxValue] when set through SetValue
  static void Describe(TypeBuilder<Slider>& t);
  void SetValue(float v);
  void SetMaxValue(float v);
};

/// A press that a button took (told before its bound operation runs).
struct ButtonPressEvent {
  Ref<GameObject> button;
};

class Button : public Component {
 public:
  /// Every press taken by any button; for feedback (a click sound), never for the game's rules.
  static inline engine::Slot<const ButtonPressEvent&> pressed;

  bool interactable = true;
  Ref<GameObject> onClickTarget;  ///< the object whose components receive the call
  std::string onClickOp;          ///< operation called by name on a press
  int32_t presses = 0;            ///< presses taken (for tests and the state dump)
  static void Describe(TypeBuilder<Button>& t);
  /// A press: calls the bound operation when the button is enabled and interactable.
  bool Press();
};

}  // namespace engine
