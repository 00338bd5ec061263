#include "platform/PlatformTypes.h"

#include "platform/Animation.h"
#include "platform/Navigation.h"
#include "platform/Particles.h"
#include "platform/Physics.h"
#include "platform/UI.h"

namespace engine {

void RegisterPlatformTypes() {
  TypeRegistry::Register<SphereCollider>("SphereCollider");
  TypeRegistry::Register<BoxCollider>("BoxCollider");
  TypeRegistry::Register<CapsuleCollider>("CapsuleCollider");
  TypeRegistry::Register<Rigidbody>("Rigidbody");
  TypeRegistry::Register<Animator>("Animator");
  TypeRegistry::Register<NavMeshAgent>("NavMeshAgent");
  TypeRegistry::Register<ParticleSystem>("ParticleSystem");
  TypeRegistry::Register<Text>("Text");
  TypeRegistry::Register<Image>("Image");
  TypeRegistry::Register<Slider>("Slider");
  TypeRegistry::Register<Button>("Button");
}

}  // namespace engine
