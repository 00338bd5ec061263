#include "combat/DestroyObject.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scheduler.h"

namespace game {

void DestroyObject::Describe(engine::TypeBuilder<DestroyObject>& t) {
  t.Field("DestroyTimeDelay", &DestroyObject::DestroyTimeDelay);
}

void DestroyObject::Start() {
  // The sequence belongs to this component, so it dies with the object if something else ends it first.
  engine::Engine::Current().GetScheduler().Start(*this, engine::Sequence().Wait(DestroyTimeDelay).Then([this] {
    engine::Destroy(&Owner());
  }));
}

}  // namespace game
