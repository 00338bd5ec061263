#pragma once
// Either hand: with "Settings.LeftHanded" on, the action row and the controls beside it stand
// mirrored left-right, so the left thumb reaches them as the right one does by default. Each
// listed object's rectangle is mirrored in its parent (its anchors, pivot and position across
// the middle), from the authored layout kept at the scene's creation; off again, that layout is
// put back. The battle's sheet of the shop mirrors its own columns (ShopSheet reads the setting
// when it lays itself out) and is laid out again here when the setting changes.
//
// It moves UI only, when the scene starts and when the setting is toggled, never per frame: no
// scale (the action panel's scale is the battle's), no size, nothing the battle keeps. A touch,
// the automatic player and a replay all press the controls where they are drawn.
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace game {

class ShopSheet;

class HandMirror : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> objects;  ///< UI elements mirrored in their parents
  engine::Ref<ShopSheet> sheet;                          ///< laid out again when the hand changes

  static void Describe(engine::TypeBuilder<HandMirror>& t);
  void Awake() override;

  /// Lays the objects out for the stored hand (and the sheet too, once the scene has started).
  void Apply();
  bool Mirrored() const { return mirrored_; }

 private:
  struct Authored {
    engine::Vec2 anchorMin, anchorMax, pivot, anchoredPosition;
  };
  void Lay(bool left);
  std::vector<Authored> authored_;  ///< one per object
  std::vector<bool> usable_;
  bool mirrored_ = false;
};

}  // namespace game
