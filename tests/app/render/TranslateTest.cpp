// The drawn text in the player's language: the shipped tables (every English template in every
// language, with its numbers), the plural forms, a table that cannot be used, and the shipped
// screens: every text they draw is in the English table, English draws what the scene says, and a
// press on the settings row draws the next language from the next frame on.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/Bot.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "app/render/FrameList.h"
#include "app/render/ScreenMoments.h"
#include "app/render/Translate.h"
#include "app/render/UiList.h"
#include "feel/LevelCards.h"
#include "feel/LevelHint.h"
#include "feel/LossTip.h"
#include "feel/Settings.h"
#include "feel/ShopGoal.h"
#include "platform/EventSystem.h"
#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace {

using app::render::Plural;
using app::render::Strings;

constexpr engine::Vec2 kPhone{540, 960};

std::filesystem::path Shipped() { return testing_support::ShippedAssets(); }

// The code serves both as the file's name and as the language whose plural rules apply. The table
// is read from disk on each call, and one that cannot be used throws and fails the test.
Strings Table(const std::string& code) { return Strings::Load(Shipped() / "lang" / (code + ".json"), code); }

// A multiset ignores order but keeps count: "{1}: {0}" matches "{0} of {1}", while a translation
// that uses {0} twice does not match a text that has it once.
std::multiset<int32_t> Numbers(const std::string& text) {
  const std::vector<int32_t> p = app::render::Placeholders(text);
  return {p.begin(), p.end()};
}

// A template as drawn, with a 7 for each number.
std::string Drawn(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only braces with nothing but digits between them count as a number's place. "Time  {0}:{1}"
    // becomes "Time  7:7", while "{}" and "{a}" are copied as they are.
    const size_t close = text.find('}', i);
    if (text[i] == '{' && close != std::string::npos && close > i + 1 &&
        text.find_first_not_of("0123456789", i + 1) == close) {
      out += '7';
      // Moves to the closing brace; the loop's own step then goes past it.
      i = close;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Compares the tables both ways: a template missing from a language fails, and so does an entry
// that English does not have.
TEST(Translate, EveryLanguageHasEveryEnglishTemplateWithItsNumbersAndNothingElse) {
  const Strings english = Table("en");
  ASSERT_FALSE(english.Entries().empty());
  for (const auto& [text, forms] : english.Entries()) {
    ASSERT_EQ(forms.size(), 1u) << text;
    EXPECT_EQ(forms.at(Plural::Other), text) << "the English table draws each template as it is";
    // A key must be what TemplateOf makes of a drawn text, or no lookup would find it. A key with
    // a bare number such as "Level 3" would fail, since that text turns into "Level {0}".
    EXPECT_EQ(app::render::TemplateOf(Drawn(text)).text, text) << "a drawn text goes back to its template";
  }
  for (const game::Language& language : game::settings::kLanguages) {
    SCOPED_TRACE(language.code);
    const Strings table = Table(language.code);
    EXPECT_EQ(table.Code(), language.code);
    for (const auto& [text, forms] : english.Entries()) {
      const auto it = table.Entries().find(text);
      if (it == table.Entries().end()) {
        // Records the failure and goes on, so one run names all the missing translations of a
        // language.
        ADD_FAILURE() << "no translation of \"" << text << "\"";
        continue;
      }
      for (const auto& [plural, form] : it->second) {
        // Holds for each plural form on its own: a "one" form that spells the number out and
        // leaves {0} away fails as well.
        EXPECT_EQ(Numbers(form), Numbers(text)) << "\"" << text << "\" as " << app::render::PluralName(plural) << ": \"" << form << "\"";
        EXPECT_FALSE(form.empty()) << text;
      }
    }
    for (const auto& entry : table.Entries())
      EXPECT_TRUE(english.Entries().contains(entry.first)) << "\"" << entry.first << "\" is drawn nowhere in English";
  }
}

TEST(Translate, PluralFormsFollowEachLanguagesCategories) {
  struct Case {
    const char* code;
    uint64_t n;
    Plural expected;
  };
  // The cases sit where a simple rule goes wrong. In Russian 21 takes One but 11 and 111 take
  // Many, and 22 takes Few but 12 takes Many; zero is One in French and Brazilian Portuguese but
  // Other in English; Japanese and Chinese use Other even for 1.
  const Case cases[] = {
      {"ru", 1, Plural::One},    {"ru", 2, Plural::Few},     {"ru", 5, Plural::Many},   {"ru", 11, Plural::Many},
      {"ru", 12, Plural::Many},  {"ru", 21, Plural::One},    {"ru", 22, Plural::Few},   {"ru", 0, Plural::Many},
      {"ru", 111, Plural::Many}, {"fr", 0, Plural::One},     {"fr", 1, Plural::One},    {"fr", 2, Plural::Other},
      {"pt-BR", 0, Plural::One}, {"pt-BR", 2, Plural::Other}, {"en", 0, Plural::Other}, {"en", 1, Plural::One},
      {"es", 1, Plural::One},    {"de", 2, Plural::Other},   {"ja", 1, Plural::Other},  {"zh-Hans", 1, Plural::Other},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::render::PluralOf(c.code, c.n), c.expected) << c.code << " " << c.n;
}

TEST(Translate, ATextBecomesItsTemplateAndComesBackWithItsOwnNumbersInTheirForms) {
  struct Split {
    const char* drawn;
    const char* text;
    std::vector<std::string> numbers;
  };
  // A comma between digits belongs to the number, so "1,250" is one number, but the commas in "1,
  // 2," stay in the text. A colon or a point separates two numbers. Numbers are kept as written,
  // which saves the leading zero of "05".
  const Split splits[] = {
      {"$1,250 more: stone wall", "${0} more: stone wall", {"1,250"}},
      {"Time  1:05", "Time  {0}:{1}", {"1", "05"}},
      {"4.5", "{0}.{1}", {"4", "5"}},
      {"1, 2,", "{0}, {1},", {"1", "2"}},
      {"TAP TO PLAY", "TAP TO PLAY", {}},
  };
  for (const Split& s : splits) {
    const app::render::TextTemplate t = app::render::TemplateOf(s.drawn);
    EXPECT_EQ(t.text, s.text) << s.drawn;
    EXPECT_EQ(t.numbers, s.numbers) << s.drawn;
  }
  // The numbers go where the translation puts them, the form chosen by the first.
  testing_support::TempDir dir;
  // The stream is a temporary, closed at the end of this statement, so the table is complete on
  // disk before Load reads it. "Cash {0}" is left without "few" and "many" on purpose for the
  // fallback below.
  std::ofstream(dir.path / "ru.json") << R"({"name": "Русский", "strings": {
      "{0} of {1}": "{1}: {0}",
      "Enemies defeated  {0}": {"one": "{0} враг", "few": "{0} врага", "many": "{0} врагов", "other": "{0} врага"},
      "Cash {0}": {"one": "один {0}", "other": "{0}"}}})";
  const Strings ru = Strings::Load(dir.path / "ru.json", "ru");
  // "3 of 1,000" swaps its numbers and keeps the comma. 25 takes "many" and 21 takes "one". 7
  // would take "many", which "Cash {0}" does not have, so "other" is drawn. A text without an
  // entry comes back unchanged.
  const std::pair<const char*, const char*> drawn[] = {
      {"3 of 1,000", "1,000: 3"},        {"Enemies defeated  1", "1 враг"},   {"Enemies defeated  3", "3 врага"},
      {"Enemies defeated  25", "25 врагов"}, {"Enemies defeated  21", "21 враг"}, {"Cash 7", "7"},
      {"Never written", "Never written"},
  };
  for (const auto& [english, shown] : drawn) EXPECT_EQ(ru.Translate(english), shown) << english;
}

TEST(Translate, ATableThatCannotBeUsedIsRefusedNamingTheFileAndThePlace) {
  testing_support::TempDir dir;
  // Each table is wrong in one way, and the message must name the place. The first one breaks off
  // after 26 characters, so the error is reported at column 27, just past the end.
  const std::pair<const char*, const char*> cases[] = {
      {"{\"name\": \"X\", \"strings\": {", "line 1, column 27"},
      {R"(["a"])", "expected an object with \"name\" and \"strings\""},
      {R"({"strings": {}})", "\"name\": expected the language's own name"},
      {R"({"name": "X", "strings": []})", "\"strings\": expected an object"},
      {R"({"name": "X", "strings": {"A": 3}})", "strings[\"A\"]: expected text or an object of plural forms"},
      {R"({"name": "X", "strings": {"A {0}": {"one": "B {0}"}}})", "strings[\"A {0}\"]: a plural object needs its \"other\" form"},
      {R"({"name": "X", "strings": {"A {0}": {"some": "B", "other": "C"}}})", "strings[\"A {0}\"]: \"some\" is no plural form"},
      {R"({"name": "X", "strings": {"A {0}": {"other": "B {1}"}}})", "strings[\"A {0}\"][\"other\"]: {1} stands for no number"},
      {R"({"name": "X", "strings": {"A": "B {0}"}})", "strings[\"A\"]: {0} stands for no number"},
  };
  for (const auto& [text, message] : cases) {
    const std::filesystem::path file = dir.path / "xx.json";
    // Overwrites the same file for each case and closes it at once, so Load reads this case's text
    // in full.
    std::ofstream(file) << text;
    try {
      Strings::Load(file, "xx");
      // Reached only when Load did not throw. An exception of another type is not caught below and
      // fails the test too.
      ADD_FAILURE() << text << " was taken";
    } catch (const app::render::StringsError& e) {
      const std::string what = e.what();
      // Searching backwards from position 0 can only match at the start, so this checks that the
      // message begins with the file's path.
      EXPECT_EQ(what.rfind(file.string() + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(message), std::string::npos) << what;
    }
  }
  // A missing table draws English, said once.
  const engine::LogEchoScope echo{false};
  engine::LogCapture log;
  // The folder holds xx.json but no de.json. Asking twice shows that the second call gives no
  // table either, yet adds no second line to the log.
  EXPECT_EQ(app::render::StringsOf(dir.path, "de"), nullptr);
  EXPECT_EQ(app::render::StringsOf(dir.path, "de"), nullptr);
  size_t said = 0;
  // The comparison adds 1 for a line that has the words and 0 for one that does not.
  for (const auto& line : log.Lines()) said += line.text.find("drawn in English") != std::string::npos;
  EXPECT_EQ(said, 1u);
}

// ---- the shipped screens --------------------------------------------------------------------------

// The shipped battle on a phone, on a store of its own, with the automatic player until a press.
struct Screen : testing_support::QuietGame, screen_moments::Screen {
  // The platform's language and the stored numbers go to the base's constructor, so they are given
  // before the scene is loaded. The bases are built in the order listed, QuietGame first.
  Screen(int32_t level, bool withBot, const std::string& platformLanguage = "",
         const std::vector<std::pair<std::string, int32_t>>& stored = {})
      : screen_moments::Screen(kPhone, withBot, level, "Battle", platformLanguage, stored) {}
  // Serves a win and a loss alike: which one comes depends on the level and on whether the
  // automatic player is there. Returns false when the battle does not end, and the caller's
  // assertion reports it.
  bool End() {
    Play();
    if (!PlayTo("end")) return false;
    Hold(2.5);  // the end screen's numbers have counted up
    return true;
  }
  // Collects a whole new frame on each call, feedback included, so a preference changed between
  // two calls shows up without running the game. The texts keep the frame's order, which lets two
  // calls be compared index by index.
  std::vector<app::render::UiCommand> Texts() {
    app::render::Frame frame;
    app::render::CollectFrame(session->Engine(), kPhone, &session->Feedback(), "", frame);
    std::vector<app::render::UiCommand> out;
    std::copy_if(frame.ui.begin(), frame.ui.end(), std::back_inserter(out),
                 [](const app::render::UiCommand& c) { return c.kind == app::render::UiCommand::Kind::Text; });
    return out;
  }
};

// One state of the game to draw and how to get there. A false from reach means that a press or an
// ending failed, and the test stops instead of checking the wrong screen.
struct Moment {
  const char* name;
  std::function<bool(Screen&)> reach;
  int32_t level = 1;
  bool bot = true;
  std::vector<std::pair<std::string, int32_t>> stored = {};  ///< in the store before the scene loads
};

// In the entries that run the battle first, the comma drops RunFor's result and the press decides.
// A loss is had by leaving the automatic player out. Add a moment here when a screen gains texts
// that none of these show.
const Moment kMoments[] = {
    {"the home screen", [](Screen&) { return true; }},
    {"the settings", [](Screen& s) { return s.Press("HomeSettingsButton"); }},
    {"the home screen's shop", [](Screen& s) { return s.Press("HomeShopButton"); }},
    {"the battle's shop sheet", [](Screen& s) { return s.session->TapToPlay() && (s.RunFor(3), s.Press("UpgradeButton")); }},
    {"the pause panel", [](Screen& s) { return s.session->TapToPlay() && (s.RunFor(1), s.Press("PauseButton")); }},
    {"a win", [](Screen& s) { return s.End(); }},
    {"a loss", [](Screen& s) { return s.End(); }, 1, false},
    {"the card of a new enemy", [](Screen&) { return true; }, 12},
    {"the tip of a loss", [](Screen& s) { return s.End(); }, 12, false},
    {"the home screen's shop at the top unit levels",
     [](Screen& s) { return s.Press("HomeShopButton"); }, 1, true,
     {{"Player_CurrentLevelMelee", 6}, {"Player_CurrentLevelRanged", 6}, {"Player_CurrentLevelHurdle", 6}}},
    {"the settings, every row turned over",
     [](Screen& s) {
       // The panel must be open before its rows can be pressed. After a first failed press the &&
       // skips the remaining rows, and the moment counts as not reached.
       bool all = s.Press("HomeSettingsButton");
       for (const char* row : {"SoundToggle", "VolumeUpButton", "MusicToggle", "VibrationToggle", "ColourBlindToggle",
                               "ShowFpsToggle", "SpeedToggle", "HintsToggle", "ScreenShakeToggle", "ReduceMotionToggle",
                               "LeftHandedToggle", "TextSizeToggle"})
         all = all && s.Press(row);
       return all;
     }},
};

TEST(Translate, EveryTextTheShippedScreensDrawIsInTheEnglishTableAndEnglishDrawsItAsWritten) {
  const Strings english = Table("en");
  std::set<std::string> seen;
  for (const Moment& m : kMoments) {
    engine::LogCapture quiet;
    // English chosen over the platform's German: every text is drawn as the scene and the feedback say.
    Screen s(m.level, m.bot, "de", m.stored);
    // Index 0 is English. It is stored before the moment is reached, so the platform's German must
    // give way to the player's choice.
    s.session->Engine().Prefs().SetInt(game::settings::kLanguageKey, 0);
    ASSERT_TRUE(m.reach(s)) << m.name << " is not reached";
    const auto texts = s.Texts();
    EXPECT_GE(texts.size(), 3u) << m.name;
    const auto hud = app::render::CollectUi(s.Scene(), kPhone);
    // CollectUi gives the scene's own texts, while the frame may add the feedback's. A frame with
    // fewer texts than the scene has lost some on the way.
    size_t hudTexts = 0;
    for (const auto& c : hud) hudTexts += c.kind == app::render::UiCommand::Kind::Text;
    EXPECT_GE(texts.size(), hudTexts) << m.name;
    for (const auto& c : texts) {
      // The english field holds the source of a text that was looked up, so it must be empty while
      // English itself is drawn.
      EXPECT_TRUE(c.english.empty()) << m.name << ": \"" << c.text << "\" was looked up in English";
      // The table has templates, not finished texts: "Time  1:05" has to be looked for as "Time
      // {0}:{1}".
      const std::string t = app::render::TemplateOf(c.text).text;
      EXPECT_TRUE(english.Entries().contains(t)) << m.name << ": \"" << c.text << "\" (as \"" << t << "\") is not in en.json";
      // Gathered over all the moments, for the check after the loop that the telling texts of
      // these screens did come up.
      seen.insert(t);
    }
    // The same frame in Russian draws the same texts, every one of them looked up, each in its place.
    s.session->Engine().Prefs().SetInt(game::settings::kLanguageKey, *game::LanguageIndex("ru"));
    // No game frame runs between the two collections, so both show the same instant and entry i is
    // the same text in both. The sizes must be equal before the indices are used.
    const auto russian = s.Texts();
    ASSERT_EQ(russian.size(), texts.size()) << m.name;
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(russian[i].english, texts[i].text) << m.name;
      EXPECT_EQ(russian[i].rect.min, texts[i].rect.min) << m.name << ": " << texts[i].text;
    }
  }
  // The moments reached what they stand for.
  for (const char* shown : {"TAP TO PLAY", "PAUSED", "VICTORY", "DEFEAT", "Time  {0}:{1}", "Horsemen broke the gate.",
                            "Stone throwers", "Max Level", "SOUND: OFF", "LEFT-HANDED: ON", "{0} FPS", "LANGUAGE: ENGLISH"})
    EXPECT_TRUE(seen.contains(shown)) << shown;
}

// What the game's components can write beyond what the screens above show (the shop at its top
// levels is one of them): every tip of a loss,
// every hint and caption of the shop's entries at every unit level, every card of a new enemy.
TEST(Translate, EveryTextTheComponentsCanWriteIsInTheEnglishTable) {
  const Strings english = Table("en");
  std::vector<std::string> texts;
  // Takes Boss as the highest cause: one added after it in the enum would not be visited until
  // this bound is moved.
  for (int32_t breaker = 0; breaker <= static_cast<int32_t>(game::LossCause::Boss); ++breaker)
    for (int32_t used = 0; used < 32; ++used) {
      // The five low bits of used fill the five fields, so 32 values try every combination. For 13
      // (binary 01101) they are 1, 0, 1, true, false. With two texts each, a cause adds 64
      // entries, repeats included.
      const game::LossSummary s{static_cast<game::LossCause>(breaker), used & 1, (used >> 1) & 1, (used >> 2) & 1,
                                ((used >> 3) & 1) != 0, ((used >> 4) & 1) != 0};
      const game::LossAdvice advice = game::PickLossTip(s);
      texts.push_back(advice.causeText);
      texts.push_back(advice.remedyText);
    }
  testing_support::TempDir prefs;
  engine::LogCapture quiet;
  const auto session = testing_support::ShippedBattle(prefs.path, 1, kPhone);
  // A std::function, because the lambda calls itself by name. It does not ask whether an object is
  // active, so components on hidden panels are visited as well.
  std::function<void(const engine::GameObject&)> visit = [&](const engine::GameObject& g) {
    // Only hints tied to a button are taken. Their texts are made for levels 1 to 8 without
    // playing up to them, with the goal's caption at 0 and at 1250.
    if (const auto* hint = g.GetComponent<game::LevelHint>(); hint && hint->button.Get())
      for (int32_t level = 1; level <= 8; ++level)
        for (const std::string& text : {hint->HintFor(level), game::GoalCaption(0, hint->NameFor(level)),
                                        game::GoalCaption(1250, hint->NameFor(level))})
          texts.push_back(text);
    // Takes all cards at once, whichever level would show them.
    if (const auto* cards = g.GetComponent<game::LevelCards>())
      for (const game::LevelCard& c : cards->cards) texts.insert(texts.end(), {c.name, c.tip, c.tip2});
    for (size_t i = 0; i < g.ChildCount(); ++i)
      if (const engine::GameObject* child = g.Child(i)) visit(*child);
  };
  for (const auto& root : session->Engine().ActiveScene().Roots()) visit(*root);
  // A lower bound, so that the check below cannot pass on a list that stayed almost empty.
  EXPECT_GE(texts.size(), 200u);
  for (const std::string& text : texts) {
    const std::string t = app::render::TemplateOf(text).text;
    EXPECT_TRUE(english.Entries().contains(t)) << "\"" << text << "\" (as \"" << t << "\") is not in en.json";
  }
}

TEST(Translate, TheLanguageRowDrawsTheNextLanguageAtOnceWhileTheSceneKeepsItsEnglish) {
  engine::LogCapture quiet;
  Screen s(1, false);
  ASSERT_TRUE(s.Press("HomeSettingsButton"));
  // Reads the text stored in the scene's component, not what is drawn. It is expected to stay
  // English throughout.
  const auto label = [&] { return testing_support::Comp<engine::Text>(s.session->Engine(), "Canvas/SettingsPanel/LanguageButton/LanguageLabel").text; };
  // Finds a drawn text by its English source. When nothing was looked up the english field is
  // empty, and the text itself is the source.
  const auto drawn = [&](const std::string& english) {
    for (const auto& c : s.Texts())
      if ((c.english.empty() ? c.text : c.english) == english) return c.text;
    // Returned in place of an empty text, so that a failed comparison says plainly what went
    // wrong.
    return std::string("(not drawn)");
  };
  EXPECT_EQ(label(), "LANGUAGE: ENGLISH");
  EXPECT_EQ(drawn("CLOSE"), "CLOSE");
  // In the order the row goes through them: the entry at i is what press i + 1 must give, and the
  // eighth press is back at English.
  const std::pair<const char*, const char*> steps[] = {
      {"LANGUAGE: SPANISH", "CERRAR"}, {"LANGUAGE: PORTUGUESE (BRAZIL)", "FECHAR"}, {"LANGUAGE: FRENCH", "FERMER"},
      {"LANGUAGE: GERMAN", "SCHLIESSEN"}, {"LANGUAGE: RUSSIAN", "ЗАКРЫТЬ"}, {"LANGUAGE: JAPANESE", "閉じる"},
      {"LANGUAGE: CHINESE (SIMPLIFIED)", "关闭"}, {"LANGUAGE: ENGLISH", "CLOSE"}};
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(steps)); ++i) {
    ASSERT_TRUE(s.Press("LanguageButton"));
    EXPECT_EQ(label(), steps[i].first);
    // The row's own label is drawn through the table like other texts, so each of its eight
    // wordings needs an entry.
    EXPECT_TRUE(Table("en").Entries().contains(label()));
    EXPECT_EQ(drawn("CLOSE"), steps[i].second);
    // The stored index runs 1, 2 and so on to 7, then back to 0. The fallback of -1 keeps a
    // missing value from passing for English, which is 0.
    EXPECT_EQ(s.session->Engine().Prefs().GetInt(game::settings::kLanguageKey, -1), (i + 1) % 8);
    // Only the drawing is translated: the component's text must still be the English source after
    // each press, as it is the key for the next lookup.
    EXPECT_EQ(testing_support::Comp<engine::Text>(s.session->Engine(), "Canvas/SettingsPanel/CloseSettingsButton/Label").text,
              "CLOSE");
  }
}

TEST(Translate, ThePlatformsLanguageIsDrawnUntilThePlayerChoosesAndADamagedChoiceReadsAsIt) {
  struct Case {
    const char* platform;
    int32_t stored;  ///< -1: nothing stored
    const char* close;
  };
  // Index 3 is French and wins over the platform's Russian. 99 and -7 are outside the eight
  // languages, so they count as no choice and the platform decides; with no platform language
  // either, English is drawn. The negative case is -7 because -1 already means that nothing is
  // stored.
  const Case cases[] = {{"", -1, "CLOSE"}, {"ru", -1, "ЗАКРЫТЬ"}, {"ru", 3, "FERMER"}, {"ru", 99, "ЗАКРЫТЬ"}, {"ja", -7, "閉じる"}};
  for (const Case& c : cases) {
    engine::LogCapture quiet;
    Screen s(1, false, c.platform);
    // Stored after the game has started, so the value must be read when the texts are drawn and
    // not just at startup.
    if (c.stored != -1) s.session->Engine().Prefs().SetInt(game::settings::kLanguageKey, c.stored);
    ASSERT_TRUE(s.Press("HomeSettingsButton"));
    std::string close = "(not drawn)";
    for (const auto& c2 : s.Texts())
      if ((c2.english.empty() ? c2.text : c2.english) == "CLOSE") close = c2.text;
    EXPECT_EQ(close, c.close) << c.platform << " " << c.stored;
  }
}

}  // namespace
