#pragma once
// A service that runs in a fixed place of the frame (UI events, navigation, animation...). The
// places are the phases listed at the top of platform/Engine.h; a hook is added with
// Engine::AddFrameHook and removed before it goes.
namespace engine {

class FrameHook {
 public:
  virtual ~FrameHook() = default;
  virtual void BeforeStart() {}  ///< phase 3
  virtual void Late(float /*dt*/) {}  ///< phase 8
  virtual void AfterPresent() {}  ///< after a presented frame (see Engine.h's top): look, change nothing
  virtual void SceneUnloaded() {}
};

}  // namespace engine
