// What teaches a new player, on the real battle scene: the card of a new enemy kind on the home
// screen, the walls pulse, and the tip the fail screen picks from the battle.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "TestSupport.h"
#include "app/Bot.h"
#include "app/Scenario.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "combat/BreakableDamage.h"
#include "feel/LevelCards.h"
#include "feel/LossTip.h"
#include "feel/UnitPicture.h"
#include "feel/WallsPulse.h"
#include "platform/Preferences.h"
#include "platform/UI.h"

namespace {

using testing_support::ShippedSessionOptions;

// The shipped battle at a level (1 and up) on a store of its own holding `stored`, on its first frames.
struct Shipped {
  // Declared before the session, so it is destroyed after it: the folder that holds the store
  // outlives the session that uses it.
  testing_support::TempDir prefs;
  std::unique_ptr<app::Session> session;

  // Every preference is written before Load, so the scene already finds them on its first frames.
  // The entries in `stored` go in after the level and win over it if they name the same key. A
  // failed load throws, because a constructor cannot use a fatal assertion.
  explicit Shipped(int32_t level, const std::map<std::string, int32_t>& stored = {}) {
    game::RegisterGameTypes();
    session = std::make_unique<app::Session>(ShippedSessionOptions(prefs.path));
    // The stored number counts from zero while the scene's names count from one: level 10 is
    // stored as 9 and plays "Level10".
    session->Engine().Prefs().SetInt("LevelNumber", level - 1);
    for (const auto& [key, value] : stored) session->Engine().Prefs().SetInt(key, value);
    session->SetScreen({540, 960});
    std::string error;
    if (!session->Load(error)) throw std::runtime_error(error);
    Frames(2);
  }
  engine::Engine& E() { return session->Engine(); }
  // Each frame is a fixed 0.02 s, so 50 of them make a second of game time.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) session->Frame(0.02);
  }
  engine::GameObject& Obj(const std::string& path) { return testing_support::Obj(E(), path); }
  template <class T>
  T& Comp(const std::string& path) {
    return testing_support::Comp<T>(E(), path);
  }
  // The fatal assertion leaves only this helper: after a refused press the frame is skipped, but
  // the calling test goes on. The frame after a good press lets the scene react before the caller
  // looks.
  void Press(const std::string& path) {
    ASSERT_TRUE(Comp<engine::Button>(path).Press()) << path;
    Frames(1);
  }
  void Play() {
    session->TapToPlay();
    Frames(3);
  }
  bool CardShown() { return Obj("Canvas/HomePanel/LevelCard").ActiveInHierarchy(); }
  std::string CardName() { return Comp<engine::Text>("Canvas/HomePanel/LevelCard/Name").text; }
  const engine::GameObject* Pictured() { return Comp<game::UnitPicture>("Canvas/HomePanel/LevelCard/Picture").unit.Get(); }
};

// A unit's kind is the template it is named after: its name without the number.
std::string KindOf(const std::string& unit) {
  // Digits come off the end only: "EnemySoldier12" gives "EnemySoldier", and a name without a
  // number stays whole. The cast matters because isdigit is undefined for a negative char.
  std::string k = unit;
  while (!k.empty() && std::isdigit(static_cast<unsigned char>(k.back()))) k.pop_back();
  return k;
}

TEST(LevelCards, TheFirstLevelOfEveryNewEnemyKindOpensOnItsCardAndNoOtherLevelDoes) {
  engine::LogCapture quiet;
  Shipped s(1);
  // From the armies as the scene holds them: each kind the first level's army lacks, at the first
  // level that has it.
  std::map<std::string, std::set<std::string>> expected;  // level -> kinds
  // Kinds met on the levels already walked, which is what makes a later kind new.
  std::set<std::string> seen;
  // The level count is not written down here: the walk ends at the first number without an Enemies
  // object, so levels must be numbered without a gap.
  for (int32_t n = 1;; ++n) {
    const engine::GameObject* army = s.E().ActiveScene().Find("Level" + std::to_string(n) + "/Enemies");
    if (!army) break;
    std::set<std::string> kinds;
    for (size_t i = 0; i < army->ChildCount(); ++i) kinds.insert(KindOf(army->Child(i)->name));
    // Level 1 is left out because every kind would be new there. A kind first met on level 5 is
    // expected on Level5 and on no later level.
    for (const std::string& k : kinds)
      if (n > 1 && !seen.count(k)) expected["Level" + std::to_string(n)].insert(k);
    // Must follow the comparison above: added earlier, a level's own kinds would count as seen and
    // nothing would ever be new.
    seen.insert(kinds.begin(), kinds.end());
  }
  // Keeps the test from passing on nothing: if the walk found no armies, an empty expectation
  // would match an empty list of cards.
  ASSERT_GE(expected.size(), 3u) << "the campaign brings new kinds";
  std::map<std::string, std::set<std::string>> cards;
  for (const game::LevelCard& c : s.Comp<game::LevelCards>("Canvas/Teaching").cards) {
    ASSERT_NE(c.level.Get(), nullptr);
    ASSERT_NE(c.unit.Get(), nullptr);
    EXPECT_TRUE(c.unit.Get()->IsTemplate()) << c.name << " is drawn from its template";
    EXPECT_FALSE(c.name.empty() || c.tip.empty() || c.tip2.empty()) << c.unit.Get()->name;
    cards[c.level.Get()->name].insert(c.unit.Get()->name);
  }
  // Equality works both ways: a new kind without its card fails, and so does a card on a level
  // that brings nothing new. Sets make the order of the cards irrelevant.
  EXPECT_EQ(cards, expected);
}

TEST(LevelCards, TheComingLevelShowsItsCardUntilWonOrTheHintsAreOff) {
  engine::LogCapture quiet;
  {
    Shipped s(10);
    EXPECT_TRUE(s.CardShown());
    EXPECT_EQ(s.CardName(), "Boss: the Black Knight");
    EXPECT_EQ(s.Comp<engine::Text>("Canvas/HomePanel/LevelCard/Tip").text, "A boss on horseback charges in:");
    ASSERT_NE(s.Pictured(), nullptr);
    // Compares addresses, so the picture must point at the template itself and not at a spawned
    // unit of the same kind.
    EXPECT_EQ(s.Pictured(), s.E().ActiveScene().Template("EnemyBossKnight"));
    s.Play();
    EXPECT_FALSE(s.CardShown()) << "the card is the home screen's";
  }
  struct Case {
    int32_t level;
    std::map<std::string, int32_t> stored;
    bool shown;
  };
  // The star cases separate a win on this level from a stored zero and from stars on its
  // neighbour. Level 30 comes round to the tenth because a round is twenty levels: 30 - 20 = 10.
  const Case cases[] = {
      {3, {}, false},                                // soldiers and nothing new
      {10, {{"Progress.Stars.Level10", 1}}, false},  // won once
      {10, {{"Progress.Stars.Level10", 0}}, true},   // played, not won
      {10, {{"Progress.Stars.Level9", 3}}, true},    // another level's stars
      {10, {{"Settings.Hints", 0}}, false},
      {30, {}, true},                                // the tenth level again, in the second round
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    // A new session on an empty store for each case, so no star or setting carries over to the
    // next.
    Shipped s(c.level, c.stored);
    EXPECT_EQ(s.CardShown(), c.shown);
  }
}

TEST(LevelCards, TheHintsToggleOnTheHomeScreenTakesTheCardAwayAndBack) {
  engine::LogCapture quiet;
  Shipped s(10);
  ASSERT_TRUE(s.CardShown());
  s.Press("Canvas/HomePanel/HomeSettingsButton");
  s.Press("Canvas/SettingsPanel/HintsToggle");
  EXPECT_FALSE(s.CardShown());
  EXPECT_EQ(s.Comp<engine::Text>("Canvas/SettingsPanel/HintsToggle/HintsLabel").text, "HINTS: OFF");
  s.Press("Canvas/SettingsPanel/HintsToggle");
  EXPECT_TRUE(s.CardShown());
  EXPECT_EQ(s.Comp<engine::Text>("Canvas/SettingsPanel/HintsToggle/HintsLabel").text, "HINTS: ON");
}

TEST(LevelCards, ALevelWithTwoNewKindsShowsTheirCardsInTurn) {
  engine::LogCapture quiet;
  Shipped s(5);
  const float cycle = s.Comp<game::LevelCards>("Canvas/Teaching").cycle;
  std::set<std::string> names, pictured;
  // Four turns for two cards, so each gets its chance whichever comes first. The sets drop
  // repeats, yet a third card would still show up in them.
  for (int turn = 0; turn < 4; ++turn) {
    names.insert(s.CardName());
    pictured.insert(s.Pictured()->name);
    // The cast rounds down, so the extra frame carries the wait past the end of a turn. A cycle of
    // 2 s, for instance, would wait 100 + 1 frames.
    s.Frames(static_cast<int>(cycle / 0.02f) + 1);
  }
  EXPECT_EQ(names, (std::set<std::string>{"Horsemen", "Boss: the Brute"}));
  EXPECT_EQ(pictured, (std::set<std::string>{"EnemyHorseman", "EnemyBossBrute"}));
}

TEST(WallsPulse, TheWallsControlGlowsWhereWallsAnswerTheArmyUntilPressedOnce) {
  engine::LogCapture quiet;
  const std::string walls = "Canvas/ActionButtonsPanel/ObstacleButton";
  {
    Shipped s(5);
    auto& pulse = s.Comp<game::WallsPulse>("Canvas/Teaching");
    EXPECT_EQ(pulse.strength, 0) << "not on the home screen";
    s.Play();
    float brightest = 0;
    // The strength rises and falls, so one reading could land on a dim moment; the highest of 60
    // readings over 1.2 s is kept. The loop's increment steps the session, so each reading comes
    // before its frame.
    for (int i = 0; i < 60; ++i, s.Frames(1)) brightest = std::max(brightest, pulse.strength);
    EXPECT_GT(brightest, 0.9f);
    // Drawn beside the control: its own transform is the battle's, untouched.
    EXPECT_EQ(s.Obj(walls).LocalScale(), engine::Vec3(1, 1, 1));
    s.Press(walls);
    EXPECT_EQ(s.E().Prefs().GetInt("Onboarding.WallsPressed", 0), 1);
    s.Frames(1);
    EXPECT_EQ(pulse.strength, 0);
  }
  struct Case {
    int32_t level;
    std::map<std::string, int32_t> stored;
    bool glows;
  };
  const Case cases[] = {
      {3, {}, false},  // foot soldiers only
      {5, {}, true},
      {5, {{"Onboarding.WallsPressed", 1}}, false},
      {5, {{"Settings.Hints", 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    Shipped s(c.level, c.stored);
    s.Play();
    float brightest = 0;
    for (int i = 0; i < 60; ++i, s.Frames(1)) brightest = std::max(brightest, s.Comp<game::WallsPulse>("Canvas/Teaching").strength);
    // Any glow at all counts here, so a case that should not glow must read zero on all 60 frames.
    EXPECT_EQ(brightest > 0, c.glows);
  }
}

// The army is released, then one unit of a kind is put on the gate's doorstep: it breaks the gate.
TEST(LossTip, TheKindThatBrokeTheGateIsTheCause) {
  engine::LogCapture quiet;
  const std::pair<const char*, game::LossCause> cases[] = {
      {"EnemySoldier", game::LossCause::Soldiers},     {"EnemyThrower", game::LossCause::Throwers},
      {"EnemyHorseman", game::LossCause::Horsemen},    {"EnemyHorseArcher", game::LossCause::HorseArchers},
      {"EnemyBossBrute", game::LossCause::Boss},       {"EnemyBossKnight", game::LossCause::Boss},
  };
  // Each kind needs a session of its own, because the gate broken by one would already be down for
  // the next. Both bosses share one cause.
  for (const auto& [kind, cause] : cases) {
    SCOPED_TRACE(kind);
    Shipped s(20);
    s.Play();
    const engine::GameObject& army = s.Obj("Level20/Enemies");
    engine::GameObject* unit = nullptr;
    // Takes the first unit whose whole kind matches and then stops, so "EnemyHorseArcher" is never
    // taken for "EnemyHorseman".
    for (size_t i = 0; i < army.ChildCount() && !unit; ++i)
      if (KindOf(army.Child(i)->name) == kind) unit = army.Child(i);
    ASSERT_NE(unit, nullptr);
    // One unit away from the gate along z. Three frames are only 0.06 s, which leaves the breaking
    // to this unit and not to those still on their way.
    unit->SetPosition(s.Obj("Level20/Gate").Position() + engine::Vec3(0, 0, 1));
    s.Frames(3);
    // Checked before the cause, so that a gate still standing is reported as such and not as a
    // wrong breaker.
    ASSERT_TRUE(s.Comp<game::BreakableDamage>("Level20/Gate").HasBroken);
    EXPECT_EQ(s.Comp<game::LossTip>("Canvas/Teaching").Summary().breaker, cause);
  }
}

TEST(LossTip, TheFailScreenSaysWhatBrokeTheGateAndWhatWasLeftUnused) {
  engine::LogCapture quiet;
  game::RegisterGameTypes();
  struct Case {
    const char* placed;  // scenario steps after tap to play
    const char* remedy;
  };
  const Case cases[] = {
      {"", "Pick a troop below, then hold a finger on the field."},
      // A swordsman and a wall, far off to the sides: the army still gets through, and archers
      // are what foot soldiers call for next.
      {R"({"press": "MeeleButton"}, {"pointer": "down", "world": [14, 0.5, -6]}, {"pointer": "up"},
          {"press": "ObstacleButton"}, {"pointer": "down", "world": [-14, 0.5, -6]}, {"pointer": "up"},)",
       "Archers thin the ranks: put some before the gate."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remedy);
    testing_support::TempDir prefs;
    app::RunOptions o;
    o.assetsFolder = BATTLE_DEFAULT_ASSETS;
    o.prefsFolder = prefs.path;
    // LevelNumber 3 is the fourth level. The case's steps are spliced in before the wait for Fail,
    // so a case that has any must end with a comma; an empty one leaves the list valid. The dumps
    // are read by position below: 0 is the battle, 1 the fail screen.
    const std::string text = std::string(R"({"scene": "Battle", "prefs": {"LevelNumber": 3}, "steps": [{"frames": 2},
        {"press": "TapToPlayButton"}, {"dump": {"label": "battle", "paths": ["Canvas/FailPanel/LossTip"]}}, )") +
                             c.placed + R"( {"until": "Fail", "timeout": 120}, {"wait": 1.6},
        {"dump": {"label": "fail", "paths": ["Canvas/FailPanel"]}}]})";
    const engine::Json r = app::RunScenario(app::ParseScenario(text, "teaching-test.json"), o);
    // Returns a reference into the report, which outlives both lambdas. A missing path throws with
    // its name, since there is no object to hand back.
    const auto object = [&](size_t dump, const std::string& path) -> const engine::Json& {
      for (const auto& g : r["dumps"][dump]["state"]["objects"])
        if (g["path"] == path) return g;
      throw std::runtime_error("no " + path + " in dump " + std::to_string(dump));
    };
    // Reads the fail screen's dump only. An object without a Text component gives an empty string,
    // which then fails the comparison by its wording.
    const auto text_of = [&](const std::string& path) {
      for (const auto& comp : object(1, path)["components"])
        if (comp["type"] == "Text") return comp["text"].get<std::string>();
      return std::string();
    };
    // The tip's own switch is asked here: under a hidden panel activeInHierarchy would be false
    // whatever the tip itself was set to. After the loss the question is whether it really shows,
    // so its parents count too.
    EXPECT_FALSE(object(0, "Canvas/FailPanel/LossTip")["activeSelf"].get<bool>()) << "no tip during the battle";
    EXPECT_TRUE(object(1, "Canvas/FailPanel/LossTip")["activeInHierarchy"].get<bool>());
    EXPECT_EQ(text_of("Canvas/FailPanel/LossTip/Cause"), "Foot soldiers broke the gate.");
    EXPECT_EQ(text_of("Canvas/FailPanel/LossTip/Remedy"), c.remedy);
  }
}


// The hints only read the battle: the shipped scene and the same scene without a single teaching
// object play the same battle, frame for frame (placements, walls, purchases, a loss and a reload).
TEST(Teaching, TheBattleIsTheSameWithoutAnyOfIt) {
  engine::LogCapture quiet;
  game::RegisterGameTypes();
  testing_support::TempDir stripped;
  // The scene is edited in a copy, so the shipped assets stay as they are for the other run.
  std::filesystem::copy(testing_support::ShippedAssets(), stripped.path, std::filesystem::copy_options::recursive);
  const std::filesystem::path file = stripped.path / "scenes" / "Battle.json";
  engine::Json scene = engine::Json::parse(std::ifstream(file));
  // Removes the first child of that name and tells whether there was one. It returns straight
  // after the erase, which invalidates the loop's iterator.
  const auto drop = [](engine::Json& children, const char* name) {
    for (auto it = children.begin(); it != children.end(); ++it)
      if ((*it)["name"] == name) {
        children.erase(it);
        return true;
      }
    return false;
  };
  bool found = false;
  for (auto& root : scene["objects"])
    if (root["name"] == "Canvas") {
      found = drop(root["children"], "Teaching");
      for (auto& panel : root["children"]) {
        // The drop stands before `&& found` so that it runs even when an earlier one failed; the
        // other way round, short-circuiting would skip the removal.
        if (panel["name"] == "HomePanel") found = drop(panel["children"], "LevelCard") && found;
        if (panel["name"] == "FailPanel") found = drop(panel["children"], "LossTip") && found;
      }
    }
  ASSERT_TRUE(found) << "the scene's teaching objects moved";
  // The temporary stream closes at the end of this statement, so the file is fully written before
  // a session loads it.
  std::ofstream(file) << scene.dump(1);

  // Plays 2500 frames, 50 s of game time, and returns a digest of the field every 25 frames (100
  // in all) with the level number stored at the end. Both runs get an empty store and a bot made
  // with the same arguments, so the assets are the only difference.
  const auto play = [](const std::filesystem::path& assets) {
    testing_support::TempDir prefs;
    app::SessionOptions o = ShippedSessionOptions(prefs.path);
    o.engine.assetsFolder = assets;
    app::Session session(o);
    // The fifth level: it has cards to show and makes the walls control glow, so the shipped run
    // has hints at work that could disturb the battle.
    session.Engine().Prefs().SetInt("LevelNumber", 4);
    session.SetScreen({540, 960});
    std::string error;
    if (!session.Load(error)) throw std::runtime_error(error);
    engine::Engine& e = session.Engine();
    app::Bot bot(e, 7, true, app::BotSkill::Novice);
    std::vector<uint64_t> digests;
    for (int i = 0; i < 2500; ++i) {
      // The bot acts before the step, so what it does takes part in the same frame.
      bot.BeforeFrame();
      e.Step(0.02);
      if (i % 25) continue;
      uint64_t h = 1469598103934665603ull;
      e.ActiveScene().ForEach([&](engine::GameObject& g) {
        // The canvas is left out, because the stripped scene lacks objects there and would differ
        // without the battle having changed.
        if (g.Root()->name == "Canvas") return;
        const engine::Vec3 p = g.Position();
        for (float v : {p.x, p.y, p.z}) {
          uint32_t bits;
          // The float's raw bits are hashed, with no tolerance: a position that drifts in its last
          // bit already changes the digest.
          std::memcpy(&bits, &v, sizeof bits);
          // Multiplying after each xor makes the digest depend on the order of the values, so two
          // units that swap places show. The active flag goes in too, which catches a unit
          // switched off where it stands. Unsigned overflow simply wraps.
          h = (h ^ bits ^ static_cast<uint32_t>(g.ActiveInHierarchy())) * 1099511628211ull;
        }
      });
      digests.push_back(h);
    }
    return std::make_pair(digests, e.Prefs().GetInt("LevelNumber", -1));
  };
  const auto shipped = play(testing_support::ShippedAssets());
  const auto alone = play(stripped.path);
  // Digests are compared in order, so the first unequal entry tells when the battles parted, to
  // within 25 frames.
  EXPECT_EQ(shipped, alone);
}


class LevelCardsData : public testing_support::EngineTest {};

TEST_F(LevelCardsData, ACardWithoutALevelOrAUnitIsNamedInAWarningAndNeverShown) {
  // One card lacks its level; the other has a level but no unit, so each warning has its own
  // cause.
  LoadJson(R"({"objects": [{"name": "Home", "children": [{"name": "Card"}]},
      {"name": "Cards", "components": [{"type": "LevelCards", "card": "Home/Card",
        "cards": [{"level": null, "unit": null, "name": "Ghost"}, {"level": "Home", "unit": null, "name": "Blank"}]}]}]})");
  Eng().Step();
  std::string log;
  // Joined into one text so that a failed search can print the whole log.
  for (const std::string& line : log_.Texts()) log += line + "\n";
  EXPECT_NE(log.find("LevelCards on Cards: cards[0] (\"Ghost\") names no level"), std::string::npos) << log;
  EXPECT_NE(log.find("cards[1] (\"Blank\") names no unit"), std::string::npos) << log;
  // Asks for "Home", the very level that "Blank" names, so that card can only be left out for its
  // missing unit.
  EXPECT_TRUE(game::LevelCards::CardsFor(Comp<game::LevelCards>("Cards").cards, &Obj("Home"), Eng().Prefs()).empty());
  // Nothing in the scene's text switches the card off, so it is hidden by the component's doing.
  EXPECT_FALSE(Obj("Home/Card").ActiveSelf());
}

}  // namespace
