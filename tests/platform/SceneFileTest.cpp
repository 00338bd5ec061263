// Scene files: what a good file builds, how a bad one is refused, and scene switching.
#include <fstream>

#include "TestSupport.h"
#include "flow/GameController.h"
#include "platform/Physics.h"

namespace {
using namespace testing_support;

class SceneFileTest : public EngineTest {};

// The file is refused with every piece in the message, and nothing of it is left behind.
void ExpectRefused(const std::string& json, const std::vector<const char*>& expected) {
  SCOPED_TRACE(json.substr(0, 80));
  const size_t liveBefore = engine::Object::LiveCount();
  try {
    engine::Scene::Parse(json, "Bad", "bad.json", TestAssets());
    ADD_FAILURE() << "accepted";
  } catch (const engine::SceneError& e) {
    const std::string msg = e.what();
    for (const char* piece : expected) EXPECT_NE(msg.find(piece), std::string::npos) << msg.substr(0, 300);
  }
  EXPECT_EQ(engine::Object::LiveCount(), liveBefore);
}

TEST_F(SceneFileTest, BadFilesAreRefusedWithFilePlaceAndProblem) {
  struct Case {
    const char* json;
    std::vector<const char*> expected;  // every piece must appear in the message
  };
  const std::vector<Case> cases = {
      {"{\"objects\": [\n  {\"name\": \"A\",}\n]}", {"bad.json", "line 2", "not valid JSON"}},
      {R"([1, 2])", {"bad.json", "the top level", "expected an object"}},
      {R"({"objects": [{"tag": "x"}]})", {"objects[0]", "needs a \"name\""}},
      {R"({"objects": [{"name": "A", "colour": 3}]})", {"objects[0] \"A\"", "\"colour\"", "unknown key"}},
      {R"({"objects": [{"name": "A", "position": [1, 2]}]})", {"\"position\"", "expected [x, y, z]"}},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]}]})",
       {"objects[0] \"A\" > children[0] \"B\" > components[0]", "unknown component type \"Nope\""}},
      {R"({"objects": [{"name": "A", "components": [{"type": "GameManager", "currentCash": "lots"}]}]})",
       {"(GameManager)", "field \"currentCash\"", "expected an integer"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "GameManager", "currentCash": 9999999999}]}]})",
       {"field \"currentCash\"", "32-bit"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "GameManager", "cash": 1}]}]})",
       {"field \"cash\"", "unknown field of GameManager"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "GameManager", "CashPanel": "Nowhere/Panel"}]}]})",
       {"field \"CashPanel\"", "no object at path \"Nowhere/Panel\""}},
      {R"({"objects": [{"name": "A", "components": [{"type": "GameManager", "PlayerCash": "A"}]}]})",
       {"field \"PlayerCash\"", "carries no component"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "GameManager", "DeathParticle": {"template": "Boom"}}]}]})",
       {"no template named \"Boom\""}},
      {R"({"templates": ["../secrets.json"], "objects": []})", {"templates[0]", "inside the assets folder"}},
      {R"({"templates": ["templates/missing.json"], "objects": []})", {"cannot read template file"}},
      {R"({"templates": [{"name": "T"}, {"name": "T"}], "objects": []})", {"a second template named \"T\""}},
      {R"({"objects": [{"name": "A", "components": [{"type": "PlayerForce", "enemyType": "Dragon"}]}]})",
       {"field \"enemyType\"", "expected one of Meele_Force"}},
  };
  for (const Case& c : cases) ExpectRefused(c.json, c.expected);
}

// Files that parse but are built to hurt: each is refused in a moment with the file, the place and
// the limit, and leaves nothing behind.
TEST_F(SceneFileTest, HostileFilesAreRefusedAtTheirLimit) {
  auto nested = [](int depth, const char* top) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
      open += std::string(i ? R"(, "children": [{"name": "N")" : R"({"name": "N")");
      close += i ? "}]" : "";
    }
    return std::string("{\"") + top + "\": [" + open + close + "}]}";
  };
  std::string wide = R"({"templates": [{"name": "Huge", "children": [)";
  for (size_t i = 0; i <= engine::Scene::kMaxObjects; ++i) wide += std::string(i ? "," : "") + R"({"name": "c"})";
  wide += "]}]}";
  struct Case {
    std::string json;
    std::vector<const char*> expected;
  };
  const std::vector<Case> cases = {
      {nested(300, "objects"), {"bad.json", "objects[0] \"N\" > children[0] \"N\" > children[0]", "more than 256 levels deep"}},
      {nested(257, "templates"), {"templates[0] \"N\" > children[0]", "more than 256 levels deep"}},
      {wide, {"templates[0] \"Huge\" > children[99999]", "more than 100000 objects"}},
      {std::string(R"({"templates": ["templates/units.json\u0000.txt"]})"), {"templates[0]", "NUL"}},
      {R"({"templates": ["scenes"]})", {"templates[0]", "not a file"}},
  };
  for (const Case& c : cases) ExpectRefused(c.json, c.expected);
  // At the limit the file is good.
  EXPECT_NO_THROW(engine::Scene::Parse(nested(256, "objects"), "Deep", "deep.json", TestAssets()));
}

// Content that clones without end: a spawner in a template that clones its own template fills the
// scene up to its cap, says so once, and the game goes on; a huge spawn count makes the most one
// spawner makes.
TEST_F(SceneFileTest, RunawayClonesStopAtTheCaps) {
  engine::LogCapture log;
  LoadJson(R"({"templates": [
      {"name": "Self", "components": [{"type": "SpawnPrefabs", "prefab": {"template": "Self"}, "spawnCount": 10}]},
      {"name": "Token"}],
    "objects": [{"name": "Seed", "components": [{"type": "SpawnPrefabs", "prefab": {"template": "Self"}, "spawnCount": 1}]},
                {"name": "Many", "components": [{"type": "SpawnPrefabs", "prefab": {"template": "Token"}, "spawnCount": 2147483647}]}]})");
  for (int frame = 0; frame < 8; ++frame) Eng().Step();
  const engine::Scene& scene = Eng().ActiveScene();
  EXPECT_LE(scene.ObjectCount(), engine::Scene::kMaxObjects);
  EXPECT_GT(scene.ObjectCount(), engine::Scene::kMaxObjects - 10);
  int tokens = 0;
  for (const auto& r : scene.Roots()) tokens += r->name == "Token(Clone)";
  EXPECT_EQ(tokens, engine::Scene::kMaxClonesPerCall);
  std::vector<std::string> warnings;
  for (const auto& l : log.Lines())
    if (l.kind == engine::LogKind::Warning) warnings.push_back(l.text);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("spawnCount 2147483647 is more than the 10000"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("the most it may hold is 100000"), std::string::npos) << warnings[1];
  Eng().Step();  // a full scene still runs its frames
}

TEST_F(SceneFileTest, GoodFileBuildsObjectsComponentsAndTemplates) {
  engine::Scene& s = LoadFile("Tiny");
  EXPECT_EQ(s.Name(), "Tiny");
  ASSERT_NE(s.Find("Ground"), nullptr);
  EXPECT_EQ(engine::Layers::LayerToName(s.Find("Ground")->layer), "GD");
  ASSERT_NE(s.Template("Dot"), nullptr);
  EXPECT_TRUE(s.Template("Dot")->IsTemplate());
  EXPECT_FALSE(s.Template("Dot")->ActiveInHierarchy());
}

TEST_F(SceneFileTest, AsyncLoadSwitchesAtTheEndOfTheFrameOldSceneFirst) {
  LoadFile("Tiny");
  engine::Ref<engine::GameObject> oldGround(&Obj("Ground"));
  Eng().Step();
  EXPECT_EQ(game::GameController::changeGameState.Count(), 1u);
  Eng().LoadSceneAsync("Tiny");
  EXPECT_TRUE(oldGround);  // nothing happens before the end of the frame
  Eng().Step();
  EXPECT_FALSE(oldGround);
  EXPECT_EQ(Eng().ActiveSceneName(), "Tiny");
  // The old controller emptied the slots before the new one subscribed.
  EXPECT_EQ(game::GameController::changeGameState.Count(), 1u);
}

TEST_F(SceneFileTest, ABadSceneNeverReplacesTheGoodOne) {
  LoadFile("Tiny");
  engine::Ref<engine::GameObject> ground(&Obj("Ground"));
  EXPECT_THROW(Eng().LoadScene("Broken"), engine::SceneError);
  EXPECT_TRUE(ground);
  Eng().LoadSceneAsync("Broken");
  Eng().Step();
  EXPECT_TRUE(ground);
  EXPECT_EQ(Eng().ActiveSceneName(), "Tiny");
  EXPECT_EQ(log_.Lines().back().kind, engine::LogKind::Error);
  EXPECT_NE(log_.Lines().back().text.find("Broken.json"), std::string::npos);
  // Names that would reach outside the scenes folder are refused outright.
  EXPECT_THROW(Eng().LoadScene("../scenes/Tiny"), engine::SceneError);
  EXPECT_THROW(Eng().LoadScene("Missing"), engine::SceneError);
}

TEST_F(SceneFileTest, AReloadReadsAChangedFileAfreshAndAnUnchangedOneFromWhatWasParsed) {
  // Own assets: a scene naming a template file, both rewritten between loads.
  TempDir assets;
  std::filesystem::create_directories(assets.path / "scenes");
  std::filesystem::create_directories(assets.path / "templates");
  auto write = [&](const std::string& rel, const std::string& text) {
    std::ofstream(assets.path / rel, std::ios::binary | std::ios::trunc) << text;
  };
  auto scene = [](const char* object) {
    return std::string(R"({"templates": ["templates/t.json"], "objects": [{"name": ")") + object +
           R"(", "children": [{"name": "Unit", "template": "Guard"}]}]})";
  };
  write("scenes/S.json", scene("First"));
  write("templates/t.json", R"({"templates": [{"name": "Guard", "children": [{"name": "Shield"}]}]})");
  engine::EngineDef def;
  def.assetsFolder = assets.path;
  engine::Engine& e = MakeEngine(def);
  e.LoadScene("S");
  EXPECT_NE(e.ActiveScene().Find("First/Unit/Shield"), nullptr);
  e.LoadScene("S");  // unchanged: the same content again
  EXPECT_NE(e.ActiveScene().Find("First/Unit/Shield"), nullptr);
  // A changed scene file and a changed template file are read again (a different size, so the
  // change shows whatever the clock's resolution).
  write("scenes/S.json", scene("Second"));
  write("templates/t.json", R"({"templates": [{"name": "Guard", "children": [{"name": "Flag"}]}]})");
  e.LoadScene("S");
  EXPECT_EQ(e.ActiveScene().Find("First"), nullptr);
  EXPECT_NE(e.ActiveScene().Find("Second/Unit/Flag"), nullptr);
  // A template file turned bad is refused even though the scene file is unchanged.
  write("templates/t.json", R"({"templates": [ )");
  EXPECT_THROW(e.LoadScene("S"), engine::SceneError);
  EXPECT_NE(e.ActiveScene().Find("Second/Unit/Flag"), nullptr);
}

}  // namespace
