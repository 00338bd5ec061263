/*
 * Picks the coming level's cards once in Start and then, in Update, shows one of them while the
 * home screen is up. CardsFor filters the content by level and stored stars, CardAt turns elapsed
 * time into a position in that selection, and Show copies the card's texts and unit into the
 * scene. With no selection Update does nothing, so the card stays hidden as Start left it.
 */
#include "feel/LevelCards.h"

#include <cmath>
#include <utility>

#include "feel/Settings.h"
#include "feel/UnitPicture.h"
#include "flow/LevelManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

namespace game {

void LevelCards::Describe(engine::TypeBuilder<LevelCards>& t) {
  t.Field("card", &LevelCards::card)
      .Field("picture", &LevelCards::picture)
      .Field("nameText", &LevelCards::nameText)
      .Field("tipText", &LevelCards::tipText)
      .Field("tip2Text", &LevelCards::tip2Text)
      .Field("cards", &LevelCards::cards)
      .Field("cycle", &LevelCards::cycle);
}

std::string LevelCards::StarsKey(const engine::GameObject& level) { return kStarsPrefix + level.name; }

std::vector<size_t> LevelCards::CardsFor(const std::vector<LevelCard>& cards, const engine::GameObject* level,
                                         const engine::Preferences& prefs) {
  std::vector<size_t> out;
  if (!level || prefs.GetInt(StarsKey(*level), 0) >= 1) return out;
  for (size_t i = 0; i < cards.size(); ++i)
    if (cards[i].level.Get() == level && cards[i].unit.Get()) out.push_back(i);
  return out;
}

// The negated comparisons also send NaN to the first card and keep the division from a zero cycle.
// With 3 cards of 4 seconds, 9 seconds is turn 2 and gives card 2; 13 seconds is turn 3 and wraps
// to card 0.
size_t LevelCards::CardAt(size_t count, double seconds, float cycle) {
  if (count <= 1 || !(cycle > 0) || !(seconds > 0)) return 0;
  const double turn = std::floor(seconds / cycle);
  return static_cast<size_t>(std::fmod(turn, static_cast<double>(count)));
}

// The level and its progress are read once: the level rotation chose on creation, and a level is
// only won from the battle, which ends in a reload.
void LevelCards::Start() {
  engine::Engine& eng = engine::Engine::Current();
  for (size_t i = 0; i < cards.size(); ++i)
    if (!cards[i].level.Get() || !cards[i].unit.Get())
      engine::Log::Warning("LevelCards on " + Owner().Path() + ": cards[" + std::to_string(i) + "] (\"" + cards[i].name +
                           "\") names no " + (cards[i].level.Get() ? "unit" : "level") + "; it is never shown");
  const LevelManager* levels = LevelManager::Instance.Get();
  open_ = CardsFor(cards, levels ? levels->currentLevel.levelData.Get() : nullptr, eng.Prefs());
  start_ = eng.Time();
  if (engine::GameObject* c = card.Get(); c && c->ActiveSelf()) c->SetActive(false);
}

// The index counts within open_, whose entries in turn index cards. shown_ starts at the largest
// size_t, so the first call always fills the card, and later calls for the same index write
// nothing.
void LevelCards::Show(size_t index) {
  if (index == shown_ || index >= open_.size() || open_[index] >= cards.size()) return;
  shown_ = index;
  const LevelCard& c = cards[open_[index]];
  for (auto [label, text] : {std::pair{&nameText, &c.name}, std::pair{&tipText, &c.tip}, std::pair{&tip2Text, &c.tip2}})
    if (engine::Text* t = label->Get()) t->text = *text;
  if (UnitPicture* p = picture.Get()) p->unit = c.unit;
}

void LevelCards::Update() {
  if (open_.empty()) return;  // most levels bring nothing new
  engine::GameObject* c = card.Get();
  if (!c) return;
  // The parent screen is tested, not the card, because the card is switched off by this very
  // method and could never come back on.
  const engine::GameObject* screen = c->Parent();
  engine::Engine& eng = engine::Engine::Current();
  // The hints setting is read every frame: the settings panel opens over the home screen.
  const bool wanted = screen && screen->ActiveInHierarchy() && ReadSetting(eng.Prefs(), settings::kHints);
  if (wanted) Show(CardAt(open_.size(), eng.Time() - start_, cycle));
  if (c->ActiveSelf() != wanted) c->SetActive(wanted);
}

}  // namespace game
