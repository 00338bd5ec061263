/*
 * Registers the effect reference under its field name; there is no other behaviour.
 */
#include "deploy/UIparticleHandler.h"

#include "platform/GameObject.h"

namespace game {

void UIparticleHandler::Describe(engine::TypeBuilder<UIparticleHandler>& t) {
  t.Field("UIParticle", &UIparticleHandler::UIParticle);
}

}  // namespace game
