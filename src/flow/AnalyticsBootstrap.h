#pragma once
// Starts the analytics service when the scene is created. On iOS the user is asked for tracking
// authorization first and the service starts when the answer comes, whatever it is; elsewhere it
// starts at once. The game never waits for the answer: reports sent meanwhile are held by the client.
#include "platform/Analytics.h"
#include "platform/Component.h"
#include "platform/TypeInfo.h"

namespace game {

class AnalyticsBootstrap : public engine::Component, public engine::TrackingListener {
 public:
  static constexpr const char* kPromptPlatform = "iOS";

  static void Describe(engine::TypeBuilder<AnalyticsBootstrap>& t);
  void Awake() override;

  void OnTrackingNotDetermined() override;
  void OnTrackingRestricted() override;
  void OnTrackingDenied() override;
  void OnTrackingAuthorized() override;
};

}  // namespace game
