#pragma once
// Where a UI element sits on screen, relative to its parent's rectangle: anchors (fractions of
// the parent), a pivot (fraction of the element), an offset of the pivot from the anchors and a
// size added to the anchors' span, in reference pixels of the canvas. The object's local scale
// scales the element (and its children) about its pivot, so a panel scaled to 0 covers nothing.
#include <optional>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace engine {

class GameObject;
class Canvas;

struct ScreenRect {
  Vec2 min{0, 0};  ///< screen pixels, origin bottom left
  Vec2 max{0, 0};
  Vec2 Center() const { return (min + max) * 0.5f; }
  Vec2 Size() const { return max - min; }
  bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  bool IsEmpty() const { return !(max.x > min.x && max.y > min.y); }
};

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};  ///< pivot offset from the anchor reference point, reference pixels
  Vec2 sizeDelta{100, 100};     ///< size beyond the anchors' span, reference pixels

  static void Describe(TypeBuilder<RectTransform>& t);
};

/// The canvas an object is laid out on: on it or its nearest ancestor; nullptr outside any canvas.
Canvas* CanvasOf(const GameObject& object);

/// The element's rectangle in screen pixels, or none when it is not under a canvas. An object
/// without a RectTransform between the canvas and the element stretches over its parent.
std::optional<ScreenRect> ScreenRectOf(const GameObject& object);

}  // namespace engine
