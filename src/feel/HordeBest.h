#pragma once
// The best Horde wave on a home screen, beside the HORDE button: "BEST: WAVE 9", or `none` before
// the first Horde. It only reads the stored best (HordeWaves keeps it) and writes its own label.
#include <string>

#include "platform/Component.h"
#include "platform/TypeInfo.h"
#include "platform/UI.h"

namespace game {

class HordeBest : public engine::Component {
 public:
  engine::Ref<engine::Text> label;  ///< the label written
  std::string none = "ENDLESS WAVES";

  static void Describe(engine::TypeBuilder<HordeBest>& t);
  void Start() override;
};

}  // namespace game
