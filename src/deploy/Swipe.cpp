/*
 * Records the pointer at press and release and logs the difference; startPos and endPos carry the
 * swipe from one frame to the next.
 */
#include "deploy/Swipe.h"

#include <cstdio>

#include "platform/Input.h"
#include "platform/Log.h"

namespace game {

void Swipe::Describe(engine::TypeBuilder<Swipe>& t) { t.Field("startPos", &Swipe::startPos).Field("endPos", &Swipe::endPos); }

engine::Vec3 Swipe::GetSwipeDirection() const {
  // End minus start: a press at (100, 200) released at (220, 150) gives (120, -50, 0).
  const engine::Vec2 d = endPos - startPos;
  return {d.x, d.y, 0};
}

std::string Swipe::FormatVector(engine::Vec3 v) {
  // %.2f uses the C locale's point: the game never sets another locale.
  char buf[128];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return buf;
}

void Swipe::Update() {
  if (engine::Input::GetMouseButtonDown()) {
    startPos = engine::Input::MousePosition();
  } else if (engine::Input::GetMouseButtonUp()) {
    // Stored before the log call, which reads it back through GetSwipeDirection.
    endPos = engine::Input::MousePosition();
    engine::Log::Info("Swipe direction: " + FormatVector(GetSwipeDirection()));
  }
}

}  // namespace game
