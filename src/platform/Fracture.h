#pragma once
// The fracture package: a fracturable body can be activated and demolished. Demolishing hides the
// object's own look and replaces it with pieces that fly apart as small rigid bodies and settle
// on the ground.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace engine {

class FracturableBody : public Component {
 public:
  int32_t pieces = 8;        ///< pieces made by a demolition [0, 64]
  float pieceSize = 0.4f;    ///< edge of one piece in world units [> 0]
  float force = 4;           ///< how fast pieces fly apart, world units per second [>= 0]
  Color color{0.6f, 0.5f, 0.4f, 1};
  bool activated = false;
  bool demolished = false;   ///< the renderer draws the pieces, not the object, once this is set

  static void Describe(TypeBuilder<FracturableBody>& t);
  void Activate() { activated = true; }
  /// Breaks the body apart once; later calls do nothing.
  void Demolish();
};

/// One piece of a demolished body: falls, bounces a little and comes to rest.
class FracturePiece : public Component {
 public:
  Vec3 velocity{0, 0, 0};
  Vec3 spin{0, 0, 0};     ///< degrees per second about each axis
  float groundY = 0;      ///< where it comes to rest
  float size = 0.4f;
  Color color{0.6f, 0.5f, 0.4f, 1};
  bool settled = false;

  static void Describe(TypeBuilder<FracturePiece>& t);
  void Update() override;
};

}  // namespace engine
