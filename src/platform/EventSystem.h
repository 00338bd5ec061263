#pragma once
// Routes the primary pointer to the UI. Each frame, before any Start or Update (phase 3 of the
// frame), a press remembers the button under the finger and a release over that same button
// presses it, as touch screens do: sliding off a button before lifting the finger cancels the
// press. RaycastAll lists every UI element under a screen point, topmost first; placement uses
// it to leave presses on the UI alone. The scene carries one EventSystem.
#include <vector>

#include "platform/Component.h"
#include "platform/FrameHook.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace engine {

class Button;
class GameObject;
class Scene;

/// Every raycast target (enabled Image or Text with raycastTarget, on an active object under an
/// enabled canvas) whose rectangle holds the point, topmost first: higher canvas sorting order
/// first, then later in hierarchy order (drawn later) first.
std::vector<GameObject*> RaycastAllUI(const Scene& scene, Vec2 screenPoint);

/// The button that takes a press at the point: the nearest Button on or above the topmost hit.
Button* ButtonAt(const Scene& scene, Vec2 screenPoint);

class EventSystem : public Component, public FrameHook {
 public:
  static Ref<EventSystem> current;

  Ref<GameObject> pressedObject;  ///< the button the finger went down on; none when not pressing

  static void Describe(TypeBuilder<EventSystem>& t);
  void Awake() override;
  void OnDestroy() override;
  void BeforeStart() override;

  std::vector<GameObject*> RaycastAll(Vec2 screenPoint) const;
  /// Whether any UI element lies under the pointer's position of this frame.
  bool IsPointerOverGameObject() const;

 private:
  bool hooked_ = false;
};

}  // namespace engine
