/*
 * Copies one slider's range and value onto another at start and on every update, unless either is
 * unset or both are the same.
 */
#include "feel/SharedBar.h"

namespace game {

void SharedBar::Describe(engine::TypeBuilder<SharedBar>& t) {
  t.Field("source", &SharedBar::source).Field("bar", &SharedBar::bar);
}

void SharedBar::Start() { Update(); }

void SharedBar::Update() {
  const engine::Slider* from = source.Get();
  engine::Slider* to = bar.Get();
  if (!from || !to || from == to) return;
  to->minValue = from->minValue;
  to->maxValue = from->maxValue;
  to->value = from->value;
}

}  // namespace game
