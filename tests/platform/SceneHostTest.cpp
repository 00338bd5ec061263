// What the engine hands down: a scene's changes reach the engine that holds it (not whichever
// engine was made last), and the clock and input the static helpers read are the running
// engine's, handed back to the engine before when a later one goes.
#include "TestSupport.h"
#include "platform/Input.h"
#include "platform/Preferences.h"
#include "platform/SceneHost.h"
#include "platform/Time.h"

namespace {
using namespace testing_support;
using engine::GameObject;
using engine::Ref;

// Borrowed, not owned: it points at the running fixture's notes and is null outside a fixture's
// life, when Note records nothing.
std::vector<std::string>* g_notes = nullptr;

class HostProbe : public engine::Component {
 public:
  // Hooks that run before a label is set record this default, which the last test relies on.
  std::string label = "probe";
  static void Describe(engine::TypeBuilder<HostProbe>& t) { t.Field("label", &HostProbe::label); }
  // Notes read like "unit.OnDisable". The label is read at each call, so relabelling a probe
  // changes only its later notes.
  void Note(const char* hook) {
    if (g_notes) g_notes->push_back(label + "." + hook);
  }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
};

class SceneHostTest : public EngineTest {
 protected:
  SceneHostTest() {
    // Must come before a test parses JSON that names "HostProbe".
    engine::TypeRegistry::Register<HostProbe>("HostProbe");
    g_notes = &notes;
  }
  // Runs before notes and the base fixture are destroyed, so a probe that dies with them finds
  // null instead of a dead vector.
  ~SceneHostTest() override { g_notes = nullptr; }

  /// A second engine, made after the fixture's, with a folder of its own.
  std::unique_ptr<engine::Engine> Second() {
    engine::EngineDef def;
    def.prefsFolder = secondPrefs.path;
    def.assetsFolder = TestAssets();
    return std::make_unique<engine::Engine>(def);
  }

  std::vector<std::string> notes;
  TempDir secondPrefs;
};

TEST_F(SceneHostTest, ChangesReachTheEngineThatHoldsTheSceneWhileALaterOneLives) {
  engine::Scene& scene = LoadJson(R"({"objects": [
    {"name": "Unit", "components": [{"type": "HostProbe", "label": "unit"}]},
    {"name": "Doomed", "components": [{"type": "HostProbe", "label": "doomed"}]}
  ], "templates": [{"name": "Shot", "components": [{"type": "HostProbe", "label": "shot"}]}]})");
  // Gets the first Awake, OnEnable and Start over with, so that after the clear only the changes
  // below leave notes.
  Eng().Step();
  const auto later = Second();
  notes.clear();

  Obj("Unit").SetActive(false);
  Obj("Unit").SetActive(true);
  Obj("Unit").GetComponent<HostProbe>()->SetEnabled(false);
  // Checked before another Step: the hooks run inside the calls themselves.
  EXPECT_EQ(notes, (std::vector<std::string>{"unit.OnDisable", "unit.OnEnable", "unit.OnDisable"}));

  Ref<GameObject> doomed(&Obj("Doomed"));
  // Only marks the object. It still updates in the next frame and goes at that frame's end.
  engine::Destroy(doomed.Get());
  scene.Instantiate(*scene.Template("Shot"), {0, 0, 0}, engine::Identity());
  // Drops the clone's Awake and OnEnable, so the list below begins at its Start.
  notes.clear();
  Eng().Step();
  EXPECT_FALSE(doomed);  // the holding engine destroyed it at the end of its frame
  // Start comes ahead of the frame's updates, and the clone updates after the older object. "unit"
  // is missing because its probe was disabled above.
  EXPECT_EQ(notes, (std::vector<std::string>{"shot.Start", "doomed.Update", "shot.Update", "doomed.OnDisable", "doomed.OnDestroy"}));
  EXPECT_EQ(later->FrameCount(), 0);
}

TEST_F(SceneHostTest, ClockAndInputAreTheRunningEnginesAndComeBackWhenALaterOneGoes) {
  LoadJson(R"({"objects": []})");
  // Never released, so the button still counts as held once the later engine is gone.
  Eng().GetInputSource().PointerDown({10, 20});
  Eng().Step();
  Eng().Step();
  ASSERT_EQ(engine::Time::FrameCount(), 2);
  ASSERT_TRUE(engine::Input::GetMouseButton());
  {
    const auto later = Second();
    // Making the engine is enough to take over the statics; it has not stepped yet.
    EXPECT_EQ(engine::Time::FrameCount(), 0);
    EXPECT_EQ(engine::Time::NowPrecise(), 0.0);
    EXPECT_FALSE(engine::Input::GetMouseButton());
    later->GetInputSource().KeyDown(engine::KeyCode::Space);
    later->Step(0.5);
    EXPECT_EQ(engine::Time::FrameCount(), 1);
    EXPECT_EQ(engine::Time::DeltaTime(), 0.5f);
    EXPECT_TRUE(engine::Input::GetKeyDown(engine::KeyCode::Space));
  }
  // Still 2: the later engine's single step of 0.5 left no mark on this clock.
  EXPECT_EQ(engine::Time::FrameCount(), 2);
  EXPECT_EQ(engine::Time::NowPrecise(), Eng().Time());
  EXPECT_EQ(engine::Time::DeltaTime(), Eng().DeltaTime());
  EXPECT_TRUE(engine::Input::GetMouseButton());
  EXPECT_EQ(engine::Input::MousePosition(), engine::Vec2(10, 20));
  EXPECT_FALSE(engine::Input::GetKeyDown(engine::KeyCode::Space));
}

// A store that cannot even be read: the engine that would use it fails while it is being made.
class UnreadableStore : public engine::StoreFiles {
 public:
  std::string Read(const std::filesystem::path&, size_t, std::string&, Kind&) override {
    // Throws rather than returning an error text, so the failure leaves through the engine's
    // constructor.
    throw std::runtime_error("the disk went away");
  }
  std::string Create(const std::filesystem::path&, int&) override { return {}; }
  std::string Write(int, std::string_view) override { return {}; }
  std::string Sync(int) override { return {}; }
  std::string Close(int) override { return {}; }
  std::string Rename(const std::filesystem::path&, const std::filesystem::path&) override { return {}; }
  std::string SyncFolder(const std::filesystem::path&) override { return {}; }
  bool Remove(const std::filesystem::path&) override { return false; }
  bool Exists(const std::filesystem::path&) override { return true; }
  std::filesystem::path Resolve(const std::filesystem::path& file) override { return file; }
  std::string CreateFolders(const std::filesystem::path&) override { return {}; }
};

TEST_F(SceneHostTest, AnEngineThatFailsWhileBeingMadeHandsTheRunBack) {
  engine::Scene& scene = LoadJson(R"({"objects": [{"name": "Unit", "components": [{"type": "HostProbe", "label": "unit"}]}]})");
  Eng().Step();
  engine::EngineDef def;
  def.prefsFolder = secondPrefs.path;
  def.prefsFiles = std::make_shared<UnreadableStore>();
  // C++ runs no destructor for an object whose constructor threw, so the hand-back cannot depend
  // on the engine's own.
  EXPECT_THROW(engine::Engine{def}, std::runtime_error);

  // Nothing points at the engine that never was: the fixture's runs on, clock, input and scene.
  EXPECT_EQ(engine::Engine::TryCurrent(), &Eng());
  EXPECT_EQ(engine::SceneHost::Running(), &Eng());
  EXPECT_EQ(engine::Time::FrameCount(), 1);
  notes.clear();
  scene.Instantiate(Obj("Unit"), {0, 0, 0}, engine::Identity());
  Eng().Step();
  // The clone copies the label, so both probes write "unit". The original started in the first
  // Step, hence one Start but two Updates.
  EXPECT_EQ(notes, (std::vector<std::string>{"unit.Awake", "unit.OnEnable", "unit.Start", "unit.Update", "unit.Update"}));
}

TEST_F(SceneHostTest, ASceneBuiltBeforeItIsHandedOverWakesWhatIsAddedAtOnce) {
  Eng();
  auto loose = std::make_unique<engine::Scene>("Loose");
  GameObject& g = loose->CreateObject("G");
  // Awake and OnEnable have run by the time AddComponent returns, so they note "probe"; the new
  // label shows from Start on.
  g.AddComponent<HostProbe>().label = "g";
  EXPECT_EQ(notes, (std::vector<std::string>{"probe.Awake", "probe.OnEnable"}));
  Eng().SetScene(std::move(loose));
  Eng().Step();
  // The hand-over repeats neither Awake nor OnEnable; Start waits for the engine's first Step.
  EXPECT_EQ(notes, (std::vector<std::string>{"probe.Awake", "probe.OnEnable", "g.Start", "g.Update"}));
}

}  // namespace
