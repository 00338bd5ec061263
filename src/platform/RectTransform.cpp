/*
 * Turns anchors, pivots, offsets and scales into a rectangle in screen pixels. ScreenRectOf climbs
 * from the element to the nearest canvas, then works back down, each level's rectangle being the
 * parent rectangle of the next.
 */
#include "platform/RectTransform.h"

#include <algorithm>
#include <vector>

#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/GameObject.h"

namespace engine {

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
  t.Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
}

namespace {
struct Layout {
  Vec2 anchorMin{0, 0}, anchorMax{1, 1}, pivot{0.5f, 0.5f}, anchoredPosition{0, 0}, sizeDelta{0, 0};
};
}  // namespace

Canvas* CanvasOf(const GameObject& object) { return object.GetComponentInParent<Canvas>(); }

std::optional<ScreenRect> ScreenRectOf(const GameObject& object) {
  std::vector<const GameObject*> chain;  // from the element up to (not including) its canvas
  const GameObject* at = &object;
  Canvas* canvas = nullptr;
  for (; at; at = at->Parent()) {
    if ((canvas = at->GetComponent<Canvas>())) break;
    chain.push_back(at);
  }
  if (!canvas) return std::nullopt;

  // Each level keeps its rectangle in its own unscaled units and a map to screen pixels:
  // screen = offset + scale * local.
  const float factor = canvas->ScaleFactor(Screen::Size());
  // An object that carries the canvas itself has an empty chain and gets the whole screen. With a
  // factor of 2, a 1920x1080 screen starts as 960x540 units.
  Vec2 rectMin{0, 0};
  Vec2 rectMax = Screen::Size() / factor;
  Vec2 offset{0, 0};
  Vec2 scale{factor, factor};
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const GameObject& g = **it;
    Layout l;  // no RectTransform: stretch over the parent
    if (const RectTransform* rt = g.GetComponent<RectTransform>())
      l = Layout{rt->anchorMin, rt->anchorMax, rt->pivot, rt->anchoredPosition, rt->sizeDelta};
    const Layout* rt = &l;
    const Vec2 parentSize = rectMax - rectMin;
    const Vec2 anchorLo = rectMin + parentSize * rt->anchorMin;
    const Vec2 anchorHi = rectMin + parentSize * rt->anchorMax;
    // On one axis, with a parent from 0 to 200, both anchors 0.5, pivot 0, offset 10 and sizeDelta
    // 100: the anchors meet at 100, the pivot lands on 110 and the rectangle runs from 110 to 210.
    const Vec2 size = (anchorHi - anchorLo) + rt->sizeDelta;
    const Vec2 pivotPos = anchorLo + (anchorHi - anchorLo) * rt->pivot + rt->anchoredPosition;
    rectMin = pivotPos - size * rt->pivot;
    rectMax = rectMin + size;
    const Vec2 own{g.LocalScale().x, g.LocalScale().y};
    // Keeps the pivot's pixel fixed while scaling, and needs the scale from before this level.
    // From offset 0 and scale 1, pivot 110 and own scale 0.5 give offset 55, and 55 + 0.5 * 110 is
    // 110 again.
    offset = offset + scale * pivotPos * (Vec2(1, 1) - own);
    scale = scale * own;
  }
  const Vec2 a = offset + scale * rectMin;
  const Vec2 b = offset + scale * rectMax;
  // A negative scale or size swaps the corners, so they are sorted.
  return ScreenRect{glm::min(a, b), glm::max(a, b)};
}

}  // namespace engine
