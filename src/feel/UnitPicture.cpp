/*
 * Registers the drawn unit and its two view angles as named fields.
 */
#include "feel/UnitPicture.h"

namespace game {

void UnitPicture::Describe(engine::TypeBuilder<UnitPicture>& t) {
  t.Field("unit", &UnitPicture::unit).Field("yaw", &UnitPicture::yaw).Field("pitch", &UnitPicture::pitch);
}

}  // namespace game
