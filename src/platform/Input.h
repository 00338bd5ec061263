#pragma once
// Input of one frame: the primary pointer (a finger or the left mouse button) and the keys that
// went down. A source fills the next frame's state: scripted in tests and scenarios, the window or
// the touch screen in the front ends. The engine latches each frame's state from its source into
// a state it hands down to Input once, whose static queries read it there.
#include <cstdint>
#include <set>

#include "platform/Math.h"

namespace engine {

enum class KeyCode : int32_t { A = 97, L = 108, Space = 32, Escape = 27 };

struct InputState {
  bool pointerDown = false;  ///< pressed in this frame
  bool pointerHeld = false;  ///< held in this frame (the press frame included, the release frame not)
  bool pointerUp = false;    ///< released in this frame
  Vec2 pointerPosition{0, 0};  ///< screen pixels, origin bottom left
  std::set<int32_t> keysDown;
};

/// Feeds raw pointer and key events; Latch() turns them into the state of the next frame.
class InputSource {
 public:
  void PointerDown(Vec2 position);
  void PointerMove(Vec2 position);
  void PointerUp(Vec2 position);
  void KeyDown(KeyCode key) { pendingKeys_.insert(static_cast<int32_t>(key)); }
  void KeyDown(int32_t key) { pendingKeys_.insert(key); }
  bool IsPointerDown() const { return down_; }
  /// A release the game has not seen yet (it shows in the next frame): a new press must wait.
  bool ReleasePending() const { return releasedSinceLatch_; }
  Vec2 PointerPosition() const { return position_; }
  /// The state for the frame that starts now.
  InputState Latch();

 private:
  bool down_ = false;
  bool pressedSinceLatch_ = false;
  bool releasedSinceLatch_ = false;
  Vec2 position_{0, 0};
  std::set<int32_t> pendingKeys_;
};

class Input {
 public:
  static bool GetMouseButtonDown(int button = 0);
  static bool GetMouseButton(int button = 0);
  static bool GetMouseButtonUp(int button = 0);
  static Vec2 MousePosition();
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyDown(int32_t keyCode);

  /// Where the running engine keeps the state it latches at the start of every frame (called by
  /// the engine only: when it starts to run, and with its predecessor's when it goes). The queries
  /// read it there, so a frame's latch needs no copy.
  static void Hand(const InputState& state) { state_ = &state; }
  /// No engine runs: nothing is pressed.
  static void HandNothing() { state_ = &kNothing; }

 private:
  static inline const InputState kNothing{};
  static inline const InputState* state_ = &kNothing;
};

}  // namespace engine
