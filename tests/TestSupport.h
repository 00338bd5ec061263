#pragma once
// Shared fixtures: an engine with a fresh preferences folder, scenes from inline JSON or from
// tests/assets, and the lookups by path every fixture uses (Obj, Comp, Active).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GameModule.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ScratchFolder.h"

namespace testing_support {

inline std::filesystem::path TestAssets() { return BATTLE_TEST_ASSETS; }

/// A file's bytes as they are ("" when it cannot be read).
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

/// The store's file holding nothing but this much cash, as the store writes it.
inline std::string CashFile(int32_t cash) { return "{\n  \"Cash\": " + std::to_string(cash) + "\n}\n"; }

/// The game's types registered and the engine's log kept off the console while it lives (a
/// failing test still shows what it captured).
struct QuietGame {
  QuietGame() { game::RegisterGameTypes(); }
  engine::LogEchoScope echo{false};
};

/// The object at `path` in the engine's active scene. A missing one throws with the path, which
/// fails the test at that line rather than crashing it later.
inline engine::GameObject& Obj(engine::Engine& e, const std::string& path) {
  engine::GameObject* g = e.ActiveScene().Find(path);
  if (!g) throw std::runtime_error("test scene has no object " + path);
  return *g;
}
/// Component T of the object at `path`; a missing object or component throws with the path.
template <class T>
T& Comp(engine::Engine& e, const std::string& path) {
  T* c = Obj(e, path).GetComponent<T>();
  if (!c) throw std::runtime_error("test object " + path + " lacks the component");
  return *c;
}
inline bool Active(engine::Engine& e, const std::string& path) { return Obj(e, path).ActiveSelf(); }

/// What a shell command printed on its standard output (add 2>&1 for standard error too) and its
/// exit status (-1 when it did not exit by itself).
struct CommandResult {
  int status;
  std::string out;
};

inline CommandResult Shell(const std::string& cmd) {
  CommandResult r{0, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {-1, "popen failed"};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

/// A folder under the system's temporary folder, removed with everything in it.
struct TempDir : engine::ScratchFolder {
  TempDir() : ScratchFolder("battle-test") {}
};

/// An engine on fixed 0.02 s frames with its own preferences, quiet unless a test fails.
class EngineTest : public ::testing::Test {
 protected:

  engine::Engine& MakeEngine(engine::EngineDef def = {}) {
    engine_.reset();
    if (def.prefsFolder.empty()) def.prefsFolder = prefs_.path;
    if (def.assetsFolder == "assets") def.assetsFolder = TestAssets();
    engine_ = std::make_unique<engine::Engine>(def);
    return *engine_;
  }
  engine::Engine& Eng() {
    if (!engine_) MakeEngine();
    return *engine_;
  }
  /// Loads a scene from inline JSON and wakes it.
  engine::Scene& LoadJson(const std::string& json) {
    Eng().SetScene(engine::Scene::Parse(json, "Inline", "inline.json", TestAssets()));
    return Eng().ActiveScene();
  }
  engine::Scene& LoadFile(const std::string& name) {
    Eng().LoadScene(name);
    return Eng().ActiveScene();
  }
  engine::GameObject& Obj(const std::string& path) { return testing_support::Obj(Eng(), path); }
  template <class T>
  T& Comp(const std::string& path) {
    return testing_support::Comp<T>(Eng(), path);
  }

  QuietGame quiet_;
  TempDir prefs_;
  engine::LogCapture log_;
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace testing_support
