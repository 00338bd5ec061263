#pragma once
// The first-run hint: until the player's first placement ever ("Onboarding.Placed"), a pointing
// hand bobs over the action buttons during the battle (not while the shop is open), and over the
// field once a kind is chosen.
// It only reads the battle (the selection flags, the placements) and moves its own picture.
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace game {

class Onboarding : public engine::Component {
 public:
  engine::Ref<engine::GameObject> hand;          ///< a UI element of the canvas; never a touch target
  engine::Ref<engine::GameObject> gameplayPanel;  ///< the hint shows only while the battle is on screen
  engine::Ref<engine::GameObject> buttonsMark;  ///< the action button the hand points at first, from just above it
  engine::Vec2 buttonsPoint{0, 0};  ///< the hand's anchored position over the buttons when there is no mark, reference pixels
  engine::Vec2 fieldPoint{0, 0};    ///< ... and over the field
  float bob = 14;                   ///< reference pixels up and down

  static void Describe(engine::TypeBuilder<Onboarding>& t);
  void Start() override;
  void Update() override;

 private:
  void Show(bool shown);
  engine::Vec2 ButtonsPoint(const engine::GameObject& hand) const;
};

}  // namespace game
