/*
 * Looks up a component's registered type and reports changes of its enabled flag to the scene
 * host.
 */
#include "platform/Component.h"

#include <stdexcept>

#include "platform/GameObject.h"
#include "platform/SceneHost.h"
#include "platform/TypeInfo.h"

namespace engine {

Component::~Component() = default;

const TypeInfo& Component::Type() const {
  if (type_ == 0) throw std::logic_error("a component made outside an object has no type");
  return TypeRegistry::At(type_ - 1u);
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The flag is set before this call because EnabledChanged reads it.
  if (SceneHost* h = owner_ ? owner_->Host() : SceneHost::Running()) h->EnabledChanged(*this);
}

}  // namespace engine
