#include "platform/Component.h"

#include "platform/GameObject.h"
#include "platform/SceneHost.h"

namespace engine {

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (SceneHost* h = owner_ ? owner_->Host() : SceneHost::Running()) h->EnabledChanged(*this);
}

}  // namespace engine
