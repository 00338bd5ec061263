/*
 * Passes the engine's component types one by one to the registration macro, all in one function,
 * so nothing is registered until that function is called.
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

// The bare type names resolve because this function sits inside namespace engine; a type added
// here needs its header among the includes above.
void RegisterPlatformTypes() {
  // Only the three concrete shapes are listed: their base, Collider, has pure virtual methods and
  // cannot be instantiated.
  BATTLE_REGISTER_TYPE(SphereCollider);
  BATTLE_REGISTER_TYPE(BoxCollider);
  BATTLE_REGISTER_TYPE(CapsuleCollider);
  BATTLE_REGISTER_TYPE(Rigidbody);
  BATTLE_REGISTER_TYPE(Animator);
  BATTLE_REGISTER_TYPE(NavMeshAgent);
  BATTLE_REGISTER_TYPE(NavSurface);
  BATTLE_REGISTER_TYPE(NavObstacle);
  BATTLE_REGISTER_TYPE(ParticleSystem);
  BATTLE_REGISTER_TYPE(FracturableBody);
  BATTLE_REGISTER_TYPE(FracturePiece);
  BATTLE_REGISTER_TYPE(Look);
  BATTLE_REGISTER_TYPE(Text);
  BATTLE_REGISTER_TYPE(Image);
  BATTLE_REGISTER_TYPE(Slider);
  BATTLE_REGISTER_TYPE(Button);
  BATTLE_REGISTER_TYPE(Camera);
  BATTLE_REGISTER_TYPE(Canvas);
  BATTLE_REGISTER_TYPE(RectTransform);
  BATTLE_REGISTER_TYPE(EventSystem);
  BATTLE_REGISTER_TYPE(SkinnedMeshRenderer);
}

}  // namespace engine
