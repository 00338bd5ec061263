/*
 * Works out the label's text every frame and assigns it only when it differs. With a button the
 * text follows that button's current unit level through HintFor; without one it follows the stored
 * level counter.
 */
#include "feel/LevelHint.h"

#include <algorithm>
#include <limits>

#include "deploy/RestoreButtonHealth.h"
#include "flow/UIManager.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"

namespace game {

void LevelHint::Describe(engine::TypeBuilder<LevelHint>& t) {
  t.Field("label", &LevelHint::label)
      .Field("button", &LevelHint::button)
      .Field("prefix", &LevelHint::prefix)
      .Field("hints", &LevelHint::hints)
      .Field("top", &LevelHint::top);
}

std::string LevelHint::NameFor(int32_t level) const {
  // The first hint is what unit level 2 gives, so a button at level n shows the nth.
  const int64_t index = std::max<int64_t>(level, 1) - 1;
  // Each pass skips one entry. With hints "a|b|c", level 2 skips "a" and returns "b"; level 4 runs
  // out of bars and returns empty, which HintFor turns into top. Levels below 1 count as 1.
  size_t start = 0;
  for (int64_t i = 0; i < index; ++i) {
    const size_t bar = hints.find('|', start);
    if (bar == std::string::npos) return {};
    start = bar + 1;
  }
  const size_t bar = hints.find('|', start);
  return hints.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
}

std::string LevelHint::HintFor(int32_t level) const {
  const std::string name = NameFor(level);
  return name.empty() ? top : prefix + name;
}

void LevelHint::Update() {
  engine::Text* text = label.Get();
  if (!text) return;
  std::string shown;
  if (const engine::GameObject* b = button.Get()) {
    const auto* bar = b->GetComponent<RestoreButtonHealth>();
    if (!bar) return;
    shown = HintFor(bar->CurrentLevel);
  } else {
    const int64_t counter = engine::Engine::Current().Prefs().GetInt(UIManager::kLevelKey, 0);
    // A negative counter leaves the label's present text alone, while a counter of 0 shows level
    // 1.
    if (counter < 0) return;
    // The stored counter may hold anything; the label never overflows.
    const int64_t next = counter < std::numeric_limits<int32_t>::max() ? counter + 1 : counter;
    shown = prefix + "Level " + std::to_string(next);
  }
  if (text->text != shown) text->text = shown;
}

}  // namespace game
