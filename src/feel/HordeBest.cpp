/*
 * Fills the label once, in Start, from the stored best; a best stored later does not change the
 * text already written.
 */
#include "feel/HordeBest.h"

#include "combat/HordeWaves.h"
#include "platform/Engine.h"

namespace game {

void HordeBest::Describe(engine::TypeBuilder<HordeBest>& t) {
  t.Field("label", &HordeBest::label).Field("none", &HordeBest::none);
}

void HordeBest::Start() {
  if (engine::Text* text = label.Get())
    text->text = HordeWaves::BestLine(HordeWaves::StoredBest(engine::Engine::Current().Prefs()), none);
}

}  // namespace game
