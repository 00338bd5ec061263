/*
 * Hands the engine's component classes to the type registry, each paired with a text name, in one
 * function that keeps no state of its own.
 */
#include "platform/PlatformTypes.h"

#include "platform/Animation.h"
#include "platform/Fracture.h"
#include "platform/Look.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/EventSystem.h"
#include "platform/Navigation.h"
#include "platform/Particles.h"
#include "platform/Physics.h"
#include "platform/RectTransform.h"
#include "platform/SkinnedMeshRenderer.h"
#include "platform/UI.h"

namespace engine {

// Nothing here registers during static initialisation; the names are added when this function is
// called. Each string is written separately from its template argument, so renaming a class leaves
// its registered name unchanged.
void RegisterPlatformTypes() {
  // The base Collider has pure virtual methods and cannot be instantiated, so the concrete shapes
  // are listed instead.
  TypeRegistry::Register<SphereCollider>("SphereCollider");
  TypeRegistry::Register<BoxCollider>("BoxCollider");
  TypeRegistry::Register<CapsuleCollider>("CapsuleCollider");
  TypeRegistry::Register<Rigidbody>("Rigidbody");
  TypeRegistry::Register<Animator>("Animator");
  TypeRegistry::Register<NavMeshAgent>("NavMeshAgent");
  TypeRegistry::Register<NavSurface>("NavSurface");
  TypeRegistry::Register<NavObstacle>("NavObstacle");
  TypeRegistry::Register<ParticleSystem>("ParticleSystem");
  TypeRegistry::Register<FracturableBody>("FracturableBody");
  TypeRegistry::Register<FracturePiece>("FracturePiece");
  TypeRegistry::Register<Look>("Look");
  // These strings omit the engine namespace, so another type registered as "Text" would use the
  // same name.
  TypeRegistry::Register<Text>("Text");
  TypeRegistry::Register<Image>("Image");
  TypeRegistry::Register<Slider>("Slider");
  TypeRegistry::Register<Button>("Button");
  TypeRegistry::Register<Camera>("Camera");
  TypeRegistry::Register<Canvas>("Canvas");
  TypeRegistry::Register<RectTransform>("RectTransform");
  TypeRegistry::Register<EventSystem>("EventSystem");
  TypeRegistry::Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
}

}  // namespace engine
