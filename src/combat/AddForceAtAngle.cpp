/*
 * A key press in Update sets Isforce and has AddForce schedule the timer that clears it; on each
 * frame in between, the body receives the vector from PushForce.
 */
#include "combat/AddForceAtAngle.h"
#include "platform/Scheduler.h"
#include "platform/Trig.h"

#include <cmath>

#include "platform/Engine.h"
#include "platform/Input.h"

namespace game {

void AddForceAtAngle::Describe(engine::TypeBuilder<AddForceAtAngle>& t) {
  t.Field("rb", &AddForceAtAngle::rb)
      .Field("force", &AddForceAtAngle::force)
      .Field("angle", &AddForceAtAngle::angle)
      .Field("Isforce", &AddForceAtAngle::Isforce)
      .Op("AddForce", &AddForceAtAngle::AddForce);
}

engine::Vec3 AddForceAtAngle::PushForce() const {
  const float a = glm::radians(angle);
  // Sine feeds Y and cosine feeds Z: force 10 at 30 degrees gives about (0, 5, 8.66).
  return {0, force * engine::Sin(a), force * engine::Cos(a)};
}

void AddForceAtAngle::Update() {
  if (engine::Input::GetKeyDown(engine::KeyCode::A) && !Isforce) {
    Isforce = true;
    AddForce();
  }
  if (Isforce)
    if (engine::Rigidbody* body = rb.Get()) body->AddForce(PushForce());
}

void AddForceAtAngle::AddForce() {
  // Only clears the flag later; called on its own, it starts no push.
  engine::Engine::Current().GetScheduler().Start(*this, engine::Sequence().Wait(kPushSeconds).Then([this] { Isforce = false; }));
}

}  // namespace game
