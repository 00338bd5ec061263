#pragma once
// The root of a screen-space UI. Its elements are laid out in reference pixels and the whole
// canvas is scaled to the real screen, blending between fitting the width and fitting the height,
// so the same layout fits every phone. Canvases with a higher sorting order are drawn on top.
#include <cstdint>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace engine {

class Canvas : public Component {
 public:
  /// The portrait phone screen layouts are made for, unless a canvas names its own.
  static constexpr Vec2 kPortraitReference{1080, 1920};
  Vec2 referenceResolution = kPortraitReference;  ///< the screen the layout was made for, pixels. [> 0 each]
  float matchWidthOrHeight = 0.5f;       ///< 0: scale by width, 1: by height, between: blended. [0, 1]
  bool expand = false;                   ///< scale so the whole reference area fits (overrides the match)
  int32_t sortingOrder = 0;

  Canvas() { ++epoch_; }
  ~Canvas() override { ++epoch_; }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  static void Describe(TypeBuilder<Canvas>& t);
  /// Screen pixels per reference pixel on a screen of this size.
  float ScaleFactor(Vec2 screen) const;
  /// Moves on whenever a canvas is made or destroyed anywhere. With GameObject::ParentEpoch, a
  /// list of the objects that carry a canvas knows whether it may still hold. Never goes back.
  static uint64_t Epoch() { return epoch_; }

 private:
  static inline uint64_t epoch_ = 0;
};

}  // namespace engine
