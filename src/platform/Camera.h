#pragma once
// The camera the player looks through: a perspective projection from its object's pose onto a
// viewport of the screen. Placement turns a finger's screen point into a ray through the world
// with it, and scenarios turn world points into screen points for scripted touches.
#include <optional>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace engine {

struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};  ///< unit length
};

/// The size of the screen in pixels, as the front end last reported it (phones differ).
struct Screen {
  static Vec2 Size();
  static void SetSize(Vec2 pixels);
};

class Camera : public Component {
 public:
  /// The camera of the scene: the one tagged "MainCamera", else the first camera that woke.
  static Ref<Camera> main;

  float fieldOfView = 60;      ///< vertical, in degrees. (0, 180)
  float nearClipPlane = 0.3f;  ///< distance of the near plane, where rays start. [> 0]
  float farClipPlane = 1000;
  Vec2 viewportOrigin{0, 0};   ///< bottom left of the viewport, as fractions of the screen
  Vec2 viewportSize{1, 1};     ///< size of the viewport, as fractions of the screen. (0, 1]

  /// What a view rig adds to the object's pose, for drawing and for touches alike (so a touch
  /// lands on the point drawn under the finger). Not scene state: no field, no digest, no file;
  /// a freshly loaded camera starts without one.
  struct ViewOffset {
    Vec3 shift{0, 0, 0};  ///< world metres added to the position
    Quat turn{1, 0, 0, 0};  ///< turned after the object's rotation (in the camera's own axes)
    float zoom = 1;         ///< times the field of view: below 1 a longer lens. (0, 1]
    bool IsNone() const;
  };
  ViewOffset viewOffset;

  static void Describe(TypeBuilder<Camera>& t);
  void Awake() override;
  void OnDestroy() override;

  /// The pose the camera is drawn from: the object's pose with the view offset.
  Vec3 DrawnPosition() const;
  Quat DrawnRotation() const;
  float DrawnFieldOfView() const;
  /// The ray from the near plane through a screen point (pixels, origin bottom left).
  Ray ScreenPointToRay(Vec2 screenPoint) const;
  /// Pixels of a world point (x, y) and its depth in front of the camera (z, negative behind it).
  Vec3 WorldToScreenPoint(Vec3 world) const;

 private:
  void ViewportPixels(Vec2& origin, Vec2& size) const;
};

}  // namespace engine
