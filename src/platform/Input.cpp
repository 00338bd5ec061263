/*
 * Gathers pointer and key events arriving between frames into one state per frame. The pointer
 * methods set flags that stay up until Latch consumes them, and Input's static queries read
 * whichever state was last handed over.
 */
#include "platform/Input.h"

namespace engine {

void InputSource::PointerDown(Vec2 position) {
  position_ = position;
  // A repeated press while already down is not a new one.
  if (!down_) pressedSinceLatch_ = true;
  down_ = true;
}

void InputSource::PointerMove(Vec2 position) { position_ = position; }

void InputSource::PointerUp(Vec2 position) {
  position_ = position;
  if (down_) releasedSinceLatch_ = true;
  down_ = false;
}

InputState InputSource::Latch() {
  InputState s;
  s.pointerPosition = position_;
  s.pointerDown = pressedSinceLatch_;
  // A press and release between two frames still counts as a press in this frame, then a release next.
  if (pressedSinceLatch_ && releasedSinceLatch_ && !down_) {
    // For a quick tap this latch reports down and held; the next reports only up.
    s.pointerHeld = true;
    pressedSinceLatch_ = false;
    releasedSinceLatch_ = true;  // deliver the release next frame
    s.keysDown = std::move(pendingKeys_);
    pendingKeys_.clear();
    return s;
  }
  s.pointerHeld = down_;
  s.pointerUp = releasedSinceLatch_ && !down_;
  pressedSinceLatch_ = false;
  releasedSinceLatch_ = false;
  s.keysDown = std::move(pendingKeys_);
  // A moved-from set has unspecified contents, so it is emptied explicitly.
  pendingKeys_.clear();
  return s;
}

bool Input::GetMouseButtonDown(int button) { return button == 0 && state_->pointerDown; }
bool Input::GetMouseButton(int button) { return button == 0 && state_->pointerHeld; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && state_->pointerUp; }
Vec2 Input::MousePosition() { return state_->pointerPosition; }
bool Input::GetKeyDown(KeyCode key) { return state_->keysDown.count(static_cast<int32_t>(key)) > 0; }
bool Input::GetKeyDown(int32_t keyCode) { return state_->keysDown.count(keyCode) > 0; }

}  // namespace engine
