// The player's controls on the real battle scene: pause, speed, the settings panel and the
// first-run hint, pressed through the real UI as a player would.
#include "app/Scenario.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;

// Each test writes a scenario as JSON text, hands it to Run, and checks the report that comes
// back: the dumps in the order they were taken, the preferences at the end, the log and the frame
// count. gtest builds a new fixture for each test, so tests share no preferences, but runs within
// one test do unless they pass their own folder.
class ControlsTest : public ::testing::Test {
 protected:
  // The log echo is switched for the whole process, not for this object, so the destructor turns
  // it on again for whatever test runs next.
  ControlsTest() {
    game::RegisterGameTypes();
    engine::Log::SetEcho(false);
  }
  ~ControlsTest() override { engine::Log::SetEcho(true); }

  /// Runs a scenario on the real battle scene with its preferences in `prefs` (the test's own by default).
  engine::Json Run(const std::string& text, const std::filesystem::path& prefs = {}) {
    // Assets are the game's default ones, not the small test scenes. An empty `prefs` path selects
    // the fixture's folder, so a second Run in the same test starts from what the first one
    // stored.
    app::RunOptions o;
    o.assetsFolder = BATTLE_DEFAULT_ASSETS;
    o.prefsFolder = prefs.empty() ? prefs_.path : prefs;
    return app::RunScenario(app::ParseScenario(text, "controls-test.json"), o);
  }
  // Returns the text of the ScenarioError the run threw. A run that succeeds gives a fixed phrase
  // instead, so a test that searches for an expected message then fails and prints that phrase.
  // Other exceptions pass through.
  std::string Failure(const std::string& text) {
    try {
      Run(text);
    } catch (const app::ScenarioError& e) {
      return e.what();
    }
    return "(no failure)";
  }
  // Finds a dumped object by its full path. The pointer leads into `dump` itself, so it is valid
  // only as long as that report lives; null means the dump holds no such path.
  static const engine::Json* Object(const engine::Json& dump, const std::string& path) {
    for (const auto& o : dump["state"]["objects"])
      if (o["path"] == path) return &o;
    return nullptr;
  }
  // Looks at activeInHierarchy, so a panel under an inactive parent counts as hidden. A path that
  // is not in the dump also reads as not shown.
  static bool Shown(const engine::Json& dump, const std::string& path) {
    const engine::Json* o = Object(dump, path);
    return o && (*o)["activeInHierarchy"].get<bool>();
  }
  // Declared per fixture, so every Run without a folder of its own in the same test reads and
  // writes here.
  TempDir prefs_;
};

// The battle up to a placed troop and the army on its way.
constexpr const char* kStart = R"({"frames": 2}, {"press": "TapToPlayButton"},
    {"press": "MeeleButton"}, {"pointer": "down", "world": [0, 0, -5]}, {"pointer": "hold", "seconds": 0.05},
    {"pointer": "up"}, {"frames": 150})";

TEST_F(ControlsTest, APausedBattleStandsStillForAHundredFramesAndResumes) {
  // kStart is a bare list of steps without brackets or a trailing comma, so it is spliced between
  // the opening of the array and a comma.
  const engine::Json r = Run(std::string(R"({"scene": "Battle", "steps": [)") + kStart + R"(,
    {"press": "PauseButton"}, {"dump": "paused"}, {"frames": 100}, {"dump": "later"},
    {"press": "ResumeButton"}, {"frames": 10}, {"dump": "resumed"}]})");
  const auto& d = r["dumps"];
  EXPECT_TRUE(Shown(d[0], "Canvas/PausePanel"));
  // Compares the whole state, frame counter and game time included, so a single step taken during
  // the hundred paused frames would show.
  EXPECT_EQ(d[0]["state"], d[1]["state"]) << "a paused frame changed the battle";
  EXPECT_FALSE(Shown(d[2], "Canvas/PausePanel"));
  // The resume press is a paused frame, then ten frames of game time.
  EXPECT_EQ(d[2]["state"]["frame"].get<int64_t>(), d[1]["state"]["frame"].get<int64_t>() + 10);
  // Ten steps of 0.02 s make 0.2 s of game time; the hundred paused frames add nothing.
  EXPECT_NEAR(d[2]["state"]["time"].get<double>() - d[1]["state"]["time"].get<double>(), 0.2, 1e-9);
}

TEST_F(ControlsTest, KeysPauseAndResumeAndClosePanels) {
  // Escape closes one layer at a time: the first press closes the settings panel and leaves the
  // pause panel up, the second resumes. The one frame after it lets game time move, which the last
  // check relies on.
  const engine::Json r = Run(R"({"scene": "Battle", "steps": [{"frames": 2},
    {"key": "P"}, {"dump": "home"}, {"press": "TapToPlayButton"},
    {"key": "P"}, {"dump": "paused"}, {"press": "SettingsButton"}, {"key": "Escape"}, {"dump": "closed"},
    {"key": "Escape"}, {"frames": 1}, {"dump": "resumed"}]})");
  const auto& d = r["dumps"];
  EXPECT_FALSE(Shown(d[0], "Canvas/PausePanel")) << "the home screen has nothing to pause";
  EXPECT_TRUE(Shown(d[1], "Canvas/PausePanel"));
  EXPECT_FALSE(Shown(d[2], "Canvas/SettingsPanel"));
  EXPECT_TRUE(Shown(d[2], "Canvas/PausePanel"));
  EXPECT_FALSE(Shown(d[3], "Canvas/PausePanel"));
  EXPECT_GT(d[3]["state"]["time"].get<double>(), d[2]["state"]["time"].get<double>());
}

TEST_F(ControlsTest, WaitsEndWhileTheGameIsPaused) {
  const std::string paused = R"({"scene": "Battle", "steps": [{"frames": 2}, {"press": "TapToPlayButton"},
    {"press": "PauseButton"}, )";
  // Game time stands still during a pause, so neither kind of wait could come to its end. The run
  // has to stop with an error instead of hanging.
  for (const std::string step : {R"({"wait": 1})", R"({"until": "Fail", "timeout": 2})"}) {
    SCOPED_TRACE(step);
    const std::string message = Failure(paused + step + "]}");
    // Steps are counted from 0: frames, play, pause, then the wait at index 3.
    EXPECT_NE(message.find("steps[3]"), std::string::npos) << message;
    EXPECT_NE(message.find("the game is paused"), std::string::npos) << message;
  }
}

TEST_F(ControlsTest, RestartReloadsTheLevelUnpaused) {
  // The restart is pressed from the pause panel, so this also shows that the pause does not
  // outlive the reload: three frames later the home screen is up, as on a first load.
  const engine::Json r = Run(std::string(R"({"scene": "Battle", "steps": [)") + kStart + R"(,
    {"press": "PauseButton"}, {"press": "RestartButton"}, {"frames": 3}, {"dump": "again"}]})");
  const auto& d = r["dumps"][0];
  EXPECT_TRUE(Shown(d, "Canvas/HomePanel"));
  EXPECT_FALSE(Shown(d, "Canvas/PausePanel"));
  EXPECT_FALSE(Shown(d, "Canvas/GameplayPanel"));
}

// Two steps per presented frame, never a longer step: the same input at the same steps gives the
// same battle, to the bit.
TEST_F(ControlsTest, ABattleAtTwiceTheSpeedIsTheSameBattle) {
  // Both runs play the same seed and opening at normal speed, then 1200 steps: 1200 frames at one
  // step each, or 600 at two. Each has its own preferences folder, because the fast run stores its
  // speed and a shared folder could pass that on.
  auto battle = [&](bool fast) {
    const std::string speed = fast ? R"({"call": {"object": "Canvas/Controls", "op": "ToggleSpeed"}}, {"frames": 600})"
                                   : R"({"frames": 1200})";
    TempDir fresh;
    return Run(std::string(R"({"scene": "Battle", "seed": 5, "steps": [)") + kStart + ", " + speed + R"(, {"dump": "end"}]})",
               fresh.path);
  };
  engine::Json slow = battle(false), fast = battle(true);
  auto& a = slow["dumps"][0]["state"];
  auto& b = fast["dumps"][0]["state"];
  // Equal counters show that the speed call adds no step of its own; otherwise the two dumps would
  // be taken at different moments and the comparison below would mean nothing.
  EXPECT_EQ(a["frame"], b["frame"]);
  EXPECT_EQ(a["time"], b["time"]);
  // Only the labels of the speed button and of the settings panel (refreshed by the speed change) differ.
  bool speedLabel = false;
  // The loop uses one index for both lists, so a difference in length has to end the test here.
  ASSERT_EQ(a["objects"].size(), b["objects"].size());
  for (size_t i = 0; i < a["objects"].size(); ++i)
    if (a["objects"][i] != b["objects"][i]) {
      const std::string path = a["objects"][i]["path"];
      speedLabel = speedLabel || path == "Canvas/GameplayPanel/SpeedButton/Label";
      // rfind with position 0 matches only at the start of the path, so it serves as a "starts
      // with" test.
      EXPECT_TRUE(path == "Canvas/GameplayPanel/SpeedButton/Label" || path.rfind("Canvas/SettingsPanel/", 0) == 0)
          << path << " differs at 2x";
    }
  // The label must have differed, which shows that the speed change reached the display and that
  // the loop really compared something.
  EXPECT_TRUE(speedLabel);
  EXPECT_EQ(fast["prefs"]["Settings.Speed"], 2);
  EXPECT_FALSE(slow["prefs"].contains("Settings.Speed")) << "the controls left alone store nothing";
}

TEST_F(ControlsTest, EverySettingIsWrittenAtOnceAndKept) {
  struct Case {
    const char* press;
    const char* key;
    int32_t stored;
    const char* label;
    const char* text;
  };
  // Each row is one press from the defaults. The two volume rows show a default of 80 and steps of
  // 10: up gives 90, down gives 70. The hints row writes the same key that the first placement
  // sets, so 1 there means the hints are off.
  const Case cases[] = {
      {"SoundToggle", "Settings.Sound", 0, "Canvas/SettingsPanel/SoundToggle/SoundLabel", "SOUND: OFF"},
      {"VolumeUpButton", "Settings.SoundVolume", 90, "Canvas/SettingsPanel/VolumeRow/VolumeLabel", "VOLUME: 90"},
      {"VolumeDownButton", "Settings.SoundVolume", 70, "Canvas/SettingsPanel/VolumeRow/VolumeLabel", "VOLUME: 70"},
      {"MusicToggle", "Settings.Music", 0, "Canvas/SettingsPanel/MusicToggle/MusicLabel", "MUSIC: OFF"},
      {"VibrationToggle", "Settings.Vibration", 0, "Canvas/SettingsPanel/VibrationToggle/VibrationLabel", "VIBRATION: OFF"},
      {"ColourBlindToggle", "Settings.ColourBlind", 1, "Canvas/SettingsPanel/ColourBlindToggle/ColourBlindLabel",
       "COLOUR-BLIND COLOURS: ON"},
      {"ShowFpsToggle", "Settings.ShowFps", 1, "Canvas/SettingsPanel/ShowFpsToggle/ShowFpsLabel", "FRAME RATE: ON"},
      {"SpeedToggle", "Settings.Speed", 2, "Canvas/SettingsPanel/SpeedToggle/SpeedLabel", "SPEED: 2x"},
      {"HintsToggle", "Onboarding.Placed", 1, "Canvas/SettingsPanel/HintsToggle/HintsLabel", "HINTS: OFF"},
      {"TextSizeToggle", "Settings.TextSize", 125, "Canvas/SettingsPanel/TextSizeToggle/TextSizeLabel", "TEXT SIZE: 125%"},
      {"LanguageButton", "Settings.Language", 1, "Canvas/SettingsPanel/LanguageButton/LanguageLabel", "LANGUAGE: SPANISH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    // A new folder for each row keeps one press from changing where the next starts; with a shared
    // one, volume down after volume up would give 80, not 70.
    TempDir fresh;
    // The path filter leaves only the label in the dump, which is why the check below can take
    // objects[0]; its text is on the second component.
    const engine::Json r = Run(std::string(R"({"scene": "Battle", "steps": [{"frames": 2}, {"press": "HomeSettingsButton"},
          {"press": ")") + c.press + R"("}, {"dump": {"label": "set", "paths": [")" + c.label + R"("]}}]})",
                               fresh.path);
    // Opens the folder afresh after the run has ended, so the check sees what was written out and
    // not a value held in memory. The fallback of -1 is no row's expected value, so a missing key
    // fails.
    engine::Preferences stored(fresh.path);
    EXPECT_EQ(stored.GetInt(c.key, -1), c.stored);
    EXPECT_EQ(r["dumps"][0]["state"]["objects"][0]["components"][1]["text"], c.text);
  }
  // Kept: the next load reads them (the frame-rate display shows, the speed is 2x).
  const engine::Json r = Run(R"({"scene": "Battle", "prefs": {"Settings.ShowFps": 1, "Settings.Speed": 2},
    "steps": [{"frames": 2}, {"dump": {"label": "load", "paths": ["Canvas/FpsLabel"]}}]})");
  EXPECT_TRUE(Shown(r["dumps"][0], "Canvas/FpsLabel"));
  // The report counts steps, not presented frames: 2 frames at 2x are 4.
  EXPECT_EQ(r["frames"], 4);
}

// The text size goes 100, 125, 150 % and round again to 100.
TEST_F(ControlsTest, TheTextSizeGoesRoundItsThreeSizes) {
  const std::string label = "Canvas/SettingsPanel/TextSizeToggle/TextSizeLabel";
  std::string steps = R"({"frames": 2}, {"press": "HomeSettingsButton"})";
  for (int i = 0; i < 3; ++i)
    steps += R"(, {"press": "TextSizeToggle"}, {"dump": {"label": "after", "paths": [")" + label + R"("]}})";
  const engine::Json r = Run(R"({"scene": "Battle", "steps": [)" + steps + "]}");
  ASSERT_EQ(r["dumps"].size(), 3u);
  const char* shown[] = {"TEXT SIZE: 125%", "TEXT SIZE: 150%", "TEXT SIZE: 100%"};
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(r["dumps"][i]["state"]["objects"][0]["components"][1]["text"], shown[i]) << i;
  // Three presses lead back to the starting size, and that 100 is stored like any other choice.
  EXPECT_EQ(r["prefs"]["Settings.TextSize"], 100);
}

TEST_F(ControlsTest, ABadStoredSettingIsReportedPlayedAsTheDefaultAndKept) {
  // A text size between the three is as bad as one out of range.
  const engine::Json r = Run(R"({"scene": "Battle", "prefs": {"Settings.Speed": 7, "Settings.SoundVolume": -3,
    "Settings.TextSize": 110}, "steps": [{"frames": 3}]})");
  // A step count of 3 for 3 frames means one step per frame; 2x would give 6.
  EXPECT_EQ(r["frames"], 3) << "a stored speed of 7 plays at 1x";
  int warnings = 0;
  for (const auto& l : r["log"])
    if (l["kind"] == "warning" && l["text"].get<std::string>().rfind("setting Settings.", 0) == 0) ++warnings;
  // One warning for each of the three bad values. The prefix keeps unrelated warnings out of the
  // count.
  EXPECT_EQ(warnings, 3) << r["log"].dump();
  EXPECT_NE(r["log"].dump().find("Settings.TextSize holds 110, outside 100..150 in steps of 25; using 100"), std::string::npos)
      << r["log"].dump();
  // The defaults are used for play only and not written back, so the bad values are still there
  // after the run.
  EXPECT_EQ(r["prefs"]["Settings.Speed"], 7);
  EXPECT_EQ(r["prefs"]["Settings.SoundVolume"], -3);
  EXPECT_EQ(r["prefs"]["Settings.TextSize"], 110);
}

// A stored language the list does not have is reported by its key and read as the platform's;
// the language row then goes on from there.
TEST_F(ControlsTest, ADamagedLanguageIsReportedAndReadAsThePlatformsUntilTheRowIsPressed) {
  const std::string label = R"({"dump": {"label": "%", "paths": ["Canvas/SettingsPanel/LanguageButton/LanguageLabel"]}})";
  const engine::Json r = Run(R"({"scene": "Battle", "settings": {"language": "ru"}, "prefs": {"Settings.Language": 42},
    "steps": [{"frames": 2}, {"press": "HomeSettingsButton"}, )" + label + R"(, {"press": "LanguageButton"}, )" + label + "]}");
  const auto warnings = [](const engine::Json& run) {
    std::vector<std::string> out;
    for (const auto& l : run["log"])
      if (l["kind"] == "warning") out.push_back(l["text"]);
    return out;
  };
  // Compares the full list, so any further warning in the run fails the test too.
  EXPECT_EQ(warnings(r), std::vector<std::string>{"setting Settings.Language holds 42, no language (0..7); using ru"});
  EXPECT_EQ(r["dumps"][0]["state"]["objects"][0]["components"][1]["text"], "LANGUAGE: RUSSIAN");
  EXPECT_EQ(r["dumps"][1]["state"]["objects"][0]["components"][1]["text"], "LANGUAGE: JAPANESE");
  // The languages are numbered from 0 in the order the message below lists them: ru is 5, so one
  // press moves on to ja, 6, and replaces the stored 42.
  EXPECT_EQ(r["prefs"]["Settings.Language"], 6);
  // A platform's language that is none of the game's is said, and English stands for it.
  TempDir fresh;
  // Needs its own folder: the first run left 6 stored in the shared one, and a valid stored
  // language would be used in place of the platform's.
  const engine::Json other = Run(R"({"scene": "Battle", "settings": {"language": "tlh"},
    "steps": [{"frames": 2}, {"press": "HomeSettingsButton"}, )" + label + "]}", fresh.path);
  EXPECT_EQ(warnings(other), std::vector<std::string>{"the platform's language \"tlh\" (setting \"language\") is none of "
                                                     "the game's languages (en, es, pt-BR, fr, de, ru, ja, zh-Hans); using en"});
  EXPECT_EQ(other["dumps"][0]["state"]["objects"][0]["components"][1]["text"], "LANGUAGE: ENGLISH");
}

TEST_F(ControlsTest, TheHandPointsAtTheButtonsThenTheFieldUntilTheFirstPlacement) {
  const std::string hand = R"({"dump": {"label": "%", "paths": ["Canvas/OnboardingHand"]}})";
  // Fills in the dump's label only; the checks go by the order of the dumps.
  auto at = [&](const char* label) {
    std::string s = hand;
    s.replace(s.find('%'), 1, label);
    return s;
  };
  const engine::Json r = Run(R"({"scene": "Battle", "steps": [{"frames": 2}, )" + at("home") +
                             R"(, {"press": "TapToPlayButton"}, )" + at("buttons") + R"(, {"press": "MeeleButton"}, )" +
                             at("field") + R"(, {"pointer": "down", "world": [0, 0, -5]}, {"pointer": "up"}, {"frames": 2}, )" +
                             at("placed") + "]}");
  const auto& d = r["dumps"];
  // Copies the hand's anchoredPosition out of a dump that holds just that object. Element 1 is the
  // height, which is what tells the buttons from the field.
  auto anchored = [](const engine::Json& dump) {
    for (const auto& c : dump["state"]["objects"][0]["components"])
      if (c["type"] == "RectTransform") return c["anchoredPosition"];
    return engine::Json();
  };
  EXPECT_FALSE(Shown(d[0], "Canvas/OnboardingHand"));
  EXPECT_TRUE(Shown(d[1], "Canvas/OnboardingHand"));
  EXPECT_TRUE(Shown(d[2], "Canvas/OnboardingHand"));
  EXPECT_LT(anchored(d[1])[1].get<double>(), 500) << "over the action buttons";
  EXPECT_GT(anchored(d[2])[1].get<double>(), 700) << "over the field";
  EXPECT_FALSE(Shown(d[3], "Canvas/OnboardingHand"));
  EXPECT_EQ(r["prefs"]["Onboarding.Placed"], 1);
  // Once placed, never again.
  const engine::Json again = Run(R"({"scene": "Battle", "steps": [{"frames": 2}, {"press": "TapToPlayButton"}, )" +
                                 at("later") + "]}");
  EXPECT_FALSE(Shown(again["dumps"][0], "Canvas/OnboardingHand"));
}

}  // namespace
