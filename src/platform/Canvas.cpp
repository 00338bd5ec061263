#include "platform/Canvas.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Canvas::Describe(TypeBuilder<Canvas>& t) {
  t.Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("expand", &Canvas::expand)
      .Field("sortingOrder", &Canvas::sortingOrder);
}

float Canvas::ScaleFactor(Vec2 screen) const {
  const Vec2 ref = glm::max(referenceResolution, Vec2(1, 1));
  const Vec2 s = glm::max(screen, Vec2(1, 1));
  // Blending in log space keeps a 2x wider and 2x shorter screen at scale 1 when matching halfway.
  if (expand) return std::min(s.x / ref.x, s.y / ref.y);  // every screen shows the whole layout
  const float logWidth = std::log2(s.x / ref.x);
  const float logHeight = std::log2(s.y / ref.y);
  const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

}  // namespace engine
