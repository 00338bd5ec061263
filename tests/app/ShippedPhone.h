#pragma once
// The shipped battle on a screen of a size, on a scratch store, for the tests that press its
// controls as a player's finger does.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "TestSupport.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "platform/Engine.h"
#include "platform/EventSystem.h"
#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace testing_support {

struct ShippedPhone {
  static constexpr double kFrame = 0.02;

  QuietGame quiet;
  TempDir prefs;
  std::unique_ptr<app::Session> session;
  engine::Vec2 screen;

  /// The store holds `stored` before the scene loads; `before` runs then too (a recorder starts
  /// there). The first 0.3 s are played: the bars load their levels, the home screen shows.
  explicit ShippedPhone(engine::Vec2 size = {540, 960}, const std::map<std::string, int32_t>& stored = {},
                        const std::function<void(ShippedPhone&)>& before = {})
      : screen(size) {
    session = std::make_unique<app::Session>(ShippedSessionOptions(prefs.path));
    for (const auto& [key, value] : stored) session->Engine().Prefs().SetInt(key, value);
    session->SetScreen(screen);
    if (before) before(*this);
    std::string error;
    if (!session->Load(error)) throw std::runtime_error(error);
    RunFor(0.3);
  }
  engine::Engine& Eng() { return session->Engine(); }
  engine::Scene& Scene() { return Eng().ActiveScene(); }
  void RunFor(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += kFrame) session->Frame(kFrame);
  }
  engine::GameObject& Obj(const std::string& path) { return testing_support::Obj(Eng(), path); }
  bool Shown(const std::string& path) { return Obj(path).ActiveInHierarchy(); }
  engine::ScreenRect Rect(const std::string& path) { return engine::ScreenRectOf(Obj(path)).value(); }
  /// The button that a finger on the centre of `path` would press (none when it is covered).
  const engine::Button* Under(const std::string& path) { return engine::ButtonAt(Scene(), Rect(path).Center()); }
  bool Pressable(const std::string& path) { return Shown(path) && Under(path) == Obj(path).GetComponent<engine::Button>(); }
  /// A player's press: the finger down on the control's centre, up the next frame, then 0.3 s
  /// (an entry of the shop shows its level 0.2 s after the panel first opens).
  void Press(const std::string& path) {
    ASSERT_TRUE(Pressable(path)) << path << " cannot be pressed";
    const engine::Vec2 at = Rect(path).Center();
    session->PointerDown(at);
    session->Frame(kFrame);
    session->PointerUp(at);
    session->Frame(kFrame);
    RunFor(0.3);
  }
};

}  // namespace testing_support
