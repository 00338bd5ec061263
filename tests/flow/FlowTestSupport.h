#pragma once
// Shared set-up of the game-flow tests: an engine with a fresh preferences folder and the test
// assets, reached by path through the shared lookups of TestSupport.h.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "GameModule.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "TestSupport.h"

namespace game::testing {

namespace fs = std::filesystem;

using TempFolder = testing_support::TempDir;

struct EngineOptions {
  std::string platform = "Android";
  std::map<std::string, std::string> settings;
  std::map<std::string, int32_t> prefs;
  fs::path assets = BATTLE_TEST_ASSETS;
};

/// An engine on its own preferences folder, muted log, game types registered.
class FlowEngine {
 public:
  explicit FlowEngine(const EngineOptions& options = {}) {
    engine::EngineDef def;
    def.assetsFolder = options.assets;
    def.prefsFolder = prefs_.path;
    def.platform = options.platform;
    def.settings = options.settings;
    engine_ = std::make_unique<engine::Engine>(def);
    for (const auto& [k, v] : options.prefs) engine_->Prefs().SetInt(k, v);
  }
  ~FlowEngine() { engine_.reset(); }

  engine::Engine& operator*() { return *engine_; }
  engine::Engine* operator->() { return engine_.get(); }

  engine::GameObject& Obj(const std::string& path) { return testing_support::Obj(*engine_, path); }
  template <class T>
  T& Comp(const std::string& path) {
    return testing_support::Comp<T>(*engine_, path);
  }
  bool Active(const std::string& path) { return testing_support::Active(*engine_, path); }

 private:
  testing_support::QuietGame quiet_;
  TempFolder prefs_;
  std::unique_ptr<engine::Engine> engine_;
};

/// Writes a scene file `<folder>/scenes/<name>.json` so a test can load a variant of its own.
inline void WriteScene(const fs::path& assets, const std::string& name, const std::string& json) {
  fs::create_directories(assets / "scenes");
  std::ofstream(assets / "scenes" / (name + ".json"), std::ios::binary) << json;
}

}  // namespace game::testing
