#pragma once
// The analytics client: what the game hands to an outside analytics service. One client lives in
// each engine and outlives scene loads, as a phone's analytics session does.
//
// Delivery goes to a local sink: one JSON object a line, appended to the file named by the
// setting "analyticsFile" (empty: no file), and kept in memory for reports and tests. A network
// transport can take the sink's place behind the same calls. Events sent before Initialize() are
// held and delivered in the order they were sent once the client is initialized; each keeps the
// game time at which it was sent.
//
// Tracking authorization is simulated: the setting "trackingAnswer" ("notDetermined",
// "restricted", "denied", "authorized"; default "authorized") is the user's answer, and it
// reaches the listener on the frame after the request, as a prompt's answer would.
#include <concepts>
#include <cstdint>
#include <deque>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/FrameHook.h"
#include "platform/TypeInfo.h"

namespace engine {

class Engine;

/// Progression status codes in the service's own numbering.
enum class ProgressionStatus : int32_t { Undefined = 0, Start = 1, Complete = 2, Fail = 3 };
/// Ad action codes in the service's own numbering (only the ones the game uses are named).
enum class AdAction : int32_t { Undefined = 0, Show = 2, RewardReceived = 4 };
/// Ad type codes in the service's own numbering (only the ones the game uses are named).
enum class AdType : int32_t { Undefined = 0, RewardedVideo = 2, Interstitial = 4 };

enum class TrackingStatus : int32_t { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

/// "notDetermined", "restricted", "denied", "authorized".
std::string_view TrackingStatusName(TrackingStatus status);
std::optional<TrackingStatus> TrackingStatusFromName(std::string_view name);

/// Receives the answer to a tracking-authorization request: exactly one callback per request.
class TrackingListener {
 public:
  virtual ~TrackingListener() = default;
  virtual void OnTrackingNotDetermined() = 0;
  virtual void OnTrackingRestricted() = 0;
  virtual void OnTrackingDenied() = 0;
  virtual void OnTrackingAuthorized() = 0;
};

class Analytics final : public FrameHook {
 public:
  explicit Analytics(Engine& engine);
  ~Analytics() override;
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  /// The client of the running engine.
  static Analytics& Current();

  /// Starts the session and delivers what was held. A second call changes nothing.
  void Initialize();
  bool IsInitialized() const { return initialized_; }

  /// Asks the user for tracking authorization. The listener is a component: if it is destroyed
  /// before the answer arrives (a scene reload), the answer is dropped, never sent to a dead object.
  template <class L>
    requires std::derived_from<L, Component> && std::derived_from<L, TrackingListener>
  void RequestTrackingAuthorization(L& listener) {
    RequestTracking(Ref<Component>(&listener), static_cast<TrackingListener*>(&listener));
  }

  void AddProgressionEvent(ProgressionStatus status, std::string progression01, std::string progression02);
  void AddAdEvent(AdAction action, AdType type, std::string adNetwork, std::string placement);

  /// The delivered events, in delivery order (a JSON array of the lines written to the sink):
  /// the last kKeptInMemory of them, so a long session's copy in memory stays bounded (a level
  /// delivers about two; the sink file keeps them all).
  Json Delivered() const;
  static constexpr size_t kKeptInMemory = 200;
  /// How many events were delivered since the start, those no longer kept in memory included.
  size_t DeliveredCount() const { return deliveredCount_; }
  size_t PendingCount() const { return held_.size(); }
  const std::string& SessionId() const { return session_; }

  void Late(float dt) override;

 private:
  struct TrackingRequest {
    Ref<Component> owner;
    TrackingListener* listener = nullptr;  // the same object as `owner`; used only while it lives
    int64_t frame = 0;                     // the frame the request was made in
  };
  void RequestTracking(Ref<Component> owner, TrackingListener* listener);
  void Send(Json event);
  void Deliver(Json event);
  TrackingStatus Answer() const;

  Engine& engine_;
  bool initialized_ = false;
  std::string session_;
  std::string filePath_;
  std::ofstream file_;
  bool fileFailed_ = false;
  int64_t sequence_ = 0;
  std::vector<Json> held_;
  std::deque<Json> delivered_;
  size_t deliveredCount_ = 0;
  std::vector<TrackingRequest> requests_;
  std::optional<TrackingStatus> lastAnswer_;
};

}  // namespace engine
