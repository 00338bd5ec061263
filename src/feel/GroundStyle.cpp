/*
 * Registers the style's fields, sky and road included, under their names; the component has no
 * behaviour of its own beyond this data.
 */
#include "feel/GroundStyle.h"

namespace game {

void GroundStyle::Describe(engine::TypeBuilder<GroundStyle>& t) {
  t.Field("pattern", &GroundStyle::pattern)
      .Field("accent", &GroundStyle::accent)
      .Field("roadColor", &GroundStyle::roadColor)
      .Field("skyTop", &GroundStyle::skyTop)
      .Field("skyHorizon", &GroundStyle::skyHorizon)
      .Field("roadWidth", &GroundStyle::roadWidth)
      .Field("road", &GroundStyle::road);
}

}  // namespace game
