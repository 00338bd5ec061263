/*
 * Switches a component on or off and tells the running engine, if any, about real changes.
 */
#include "platform/Component.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace engine {

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (Engine* e = Engine::TryCurrent()) e->EnabledChanged(*this);
}

}  // namespace engine
