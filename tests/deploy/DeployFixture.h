#pragma once
// A running engine on the deployment test scene (tests/assets/scenes/Deploy.json), with its own
// preferences folder, and helpers that touch the screen the way a player does: through the input
// source, the main camera and the UI raycast.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "battle/GameManager.h"
#include "GameModule.h"
#include "TestSupport.h"
#include "deploy/CubeController.h"
#include "deploy/RestoreButtonHealth.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"

namespace game::testing {

class DeployScene : public ::testing::Test {
 protected:
  void TearDown() override { engine_.reset(); }

  /// Starts an engine with only these stored values and loads a scene (not yet stepped).
  engine::Engine& Start(const std::map<std::string, int32_t>& prefs = {}, const std::string& scene = "Deploy") {
    engine_.reset();
    engine::EngineDef def;
    def.assetsFolder = BATTLE_TEST_ASSETS;
    def.prefsFolder = prefsFolder_.path;
    engine_ = std::make_unique<engine::Engine>(def);
    engine_->Prefs().DeleteAll();
    for (const auto& [k, v] : prefs) engine_->Prefs().SetInt(k, v);
    engine_->LoadScene(scene);
    return *engine_;
  }
  /// Loads the scene again in the same engine (a new attempt; preferences carry over).
  void Reload() { engine_->LoadScene(engine_->ActiveSceneName()); }

  engine::Engine& E() { return *engine_; }
  engine::GameObject& Obj(const std::string& path) { return testing_support::Obj(*engine_, path); }
  template <class T>
  T& Comp(const std::string& path) {
    return testing_support::Comp<T>(*engine_, path);
  }
  GameManager& Manager() { return *GameManager::instance.Get(); }
  CubeController& Placement() { return *CubeController::instance.Get(); }
  RestoreButtonHealth& Bar(const std::string& button) {
    return Comp<RestoreButtonHealth>("Canvas/ActionButtonsPanel/" + button);
  }

  engine::Vec2 ScreenOf(engine::Vec3 world) {
    const engine::Vec3 s = engine::Camera::main->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  engine::Vec2 CentreOf(const std::string& path) { return engine::ScreenRectOf(Obj(path))->Center(); }

  /// A tap on a UI element's centre: down for one frame, up the next.
  void Tap(const std::string& path) {
    const engine::Vec2 at = CentreOf(path);
    engine_->GetInputSource().PointerDown(at);
    engine_->Step();
    engine_->GetInputSource().PointerUp(at);
    engine_->Step();
  }
  void Down(engine::Vec2 at) {
    engine_->GetInputSource().PointerDown(at);
    engine_->Step();
  }
  void MoveTo(engine::Vec2 at) {
    engine_->GetInputSource().PointerMove(at);
    engine_->Step();
  }
  void Up() {
    engine_->GetInputSource().PointerUp(engine_->GetInputSource().PointerPosition());
    engine_->Step();
  }

 private:
  testing_support::QuietGame quiet_;
  testing_support::TempDir prefsFolder_;
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace game::testing
