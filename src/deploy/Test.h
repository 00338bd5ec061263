#pragma once
// A diagnostic: on the first frame, logs the character meshes under its object and the names of
// their blend shapes, as warning lines.
#include "platform/Component.h"
#include "platform/TypeInfo.h"

namespace game {

class Test : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<Test>&) {}
  void Start() override;
};

}  // namespace game
