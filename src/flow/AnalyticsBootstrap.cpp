/*
 * Awake either starts the service itself or passes this component on as listener, and then one of
 * the four callbacks makes the Initialize call. The two branches exclude each other, so Awake
 * never both asks and starts.
 */
#include "flow/AnalyticsBootstrap.h"

#include "platform/Engine.h"

namespace game {

// There are no fields to register, as the component has no data of its own.
void AnalyticsBootstrap::Describe(engine::TypeBuilder<AnalyticsBootstrap>&) {}

void AnalyticsBootstrap::Awake() {
  engine::Analytics& analytics = engine::Analytics::Current();
  if (engine::Engine::Current().Platform() == kPromptPlatform) {
    analytics.RequestTrackingAuthorization(*this);
  } else {
    analytics.Initialize();
  }
}

// The answer changes nothing in the game: every outcome starts the service.
void AnalyticsBootstrap::OnTrackingNotDetermined() { engine::Analytics::Current().Initialize(); }
void AnalyticsBootstrap::OnTrackingRestricted() { engine::Analytics::Current().Initialize(); }
void AnalyticsBootstrap::OnTrackingDenied() { engine::Analytics::Current().Initialize(); }
void AnalyticsBootstrap::OnTrackingAuthorized() { engine::Analytics::Current().Initialize(); }

}  // namespace game
