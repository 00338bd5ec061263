/*
 * Turns game events into JSON lines for a local sink and answers tracking requests through the
 * engine's frame hook. The Add calls build an event and pass it to Send, which holds it until
 * Initialize has run and afterwards gives it straight to Deliver. Deliver stamps the session and
 * sequence number, appends to the file when one is set, and keeps a bounded copy in memory.
 * Tracking requests take a separate path: they queue up and Late answers them on a later frame.
 */
#include "platform/Analytics.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <random>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace engine {
namespace {

// Indexed by the enum's numeric value, so the order here must match TrackingStatus.
constexpr std::array<std::string_view, 4> kTrackingNames{"notDetermined", "restricted", "denied", "authorized"};

std::string NewSessionId() {
  // Sessions of different launches must not collide; they need not be reproducible.
  std::random_device rd;
  // The clock is mixed in so that launches still differ where random_device yields a repeatable
  // sequence.
  std::seed_seq seed{rd(), rd(), static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
  std::mt19937_64 gen(seed);
  // Two 64-bit values at 16 hex digits each, plus the terminating zero: 33 characters.
  char buf[33];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(gen()),
                static_cast<unsigned long long>(gen()));
  return buf;
}

}  // namespace

std::string_view TrackingStatusName(TrackingStatus status) {
  // A negative value becomes a huge index here, so the one bound check covers both ends.
  const auto i = static_cast<size_t>(status);
  return i < kTrackingNames.size() ? kTrackingNames[i] : std::string_view("unknown");
}

std::optional<TrackingStatus> TrackingStatusFromName(std::string_view name) {
  for (size_t i = 0; i < kTrackingNames.size(); ++i)
    if (kTrackingNames[i] == name) return static_cast<TrackingStatus>(i);
  return std::nullopt;
}

Analytics::Analytics(Engine& engine) : engine_(engine) {
  // A fixed session id (setting "analyticsSession") makes runs comparable line by line.
  session_ = engine_.Setting("analyticsSession");
  if (session_.empty()) session_ = NewSessionId();
  // Read once, at construction; the tracking answer, by contrast, is looked up again for each
  // request.
  filePath_ = engine_.Setting("analyticsFile");
}

Analytics::~Analytics() = default;

Analytics& Analytics::Current() { return Engine::Current().GetAnalytics(); }

void Analytics::Initialize() {
  if (initialized_) return;
  // Set before anything is delivered, so an event sent from here on is no longer held.
  initialized_ = true;
  Json line = Json::object();
  line["kind"] = "initialize";
  if (lastAnswer_) {
    line["tracking"] = std::string(TrackingStatusName(*lastAnswer_));
  } else {
    // No request has been answered yet; an answer that comes later does not alter this line.
    line["tracking"] = nullptr;
  }
  line["time"] = engine_.Time();
  Deliver(std::move(line));
  std::vector<Json> held;
  // The initialize line takes sequence number 1 and the held events follow it, though their times
  // may be earlier than its own.
  held.swap(held_);
  for (Json& e : held) Deliver(std::move(e));
}

void Analytics::RequestTracking(Ref<Component> owner, TrackingListener* listener) {
  requests_.push_back(TrackingRequest{owner, listener, engine_.FrameCount()});
}

TrackingStatus Analytics::Answer() const {
  const std::string name = engine_.Setting("trackingAnswer", "authorized");
  if (auto status = TrackingStatusFromName(name)) return *status;
  Log::Warning("analytics: the tracking answer \"" + name +
               "\" is not one of notDetermined, restricted, denied, authorized; answering notDetermined");
  return TrackingStatus::NotDetermined;
}

void Analytics::Late(float /*dt*/) {
  if (requests_.empty()) return;
  // Answers come on a frame after the request; a listener may ask again while being answered.
  std::vector<TrackingRequest> due;
  std::erase_if(requests_, [&](TrackingRequest& r) {
    // A request made in frame 10 stays queued through frame 10 and is answered in frame 11 at the
    // earliest.
    if (r.frame >= engine_.FrameCount()) return false;
    due.push_back(r);
    return true;
  });
  for (TrackingRequest& r : due) {
    // Tested right before each callback, because an earlier listener in this loop may have
    // destroyed a later one.
    if (!r.owner) continue;  // the listener went with its scene
    const TrackingStatus answer = Answer();
    // Stored before the callback, so a listener that calls Initialize from it gets this answer
    // into the initialize line.
    lastAnswer_ = answer;
    switch (answer) {
      case TrackingStatus::NotDetermined: r.listener->OnTrackingNotDetermined(); break;
      case TrackingStatus::Restricted: r.listener->OnTrackingRestricted(); break;
      case TrackingStatus::Denied: r.listener->OnTrackingDenied(); break;
      case TrackingStatus::Authorized: r.listener->OnTrackingAuthorized(); break;
    }
  }
}

void Analytics::AddProgressionEvent(ProgressionStatus status, std::string progression01, std::string progression02) {
  Json e = Json::object();
  e["kind"] = "progression";
  e["status"] = static_cast<int32_t>(status);
  e["progression01"] = std::move(progression01);
  e["progression02"] = std::move(progression02);
  e["time"] = engine_.Time();
  Send(std::move(e));
}

void Analytics::AddAdEvent(AdAction action, AdType type, std::string adNetwork, std::string placement) {
  Json e = Json::object();
  e["kind"] = "ad";
  e["action"] = static_cast<int32_t>(action);
  e["type"] = static_cast<int32_t>(type);
  e["network"] = std::move(adNetwork);
  e["placement"] = std::move(placement);
  e["time"] = engine_.Time();
  Send(std::move(e));
}

void Analytics::Send(Json event) {
  if (initialized_) {
    Deliver(std::move(event));
  } else {
    held_.push_back(std::move(event));
  }
}

void Analytics::Deliver(Json event) {
  Json line = Json::object();
  line["session"] = session_;
  line["seq"] = ++sequence_;
  // The event's fields go in after the stamp, so an event with a "session" or "seq" key of its own
  // would replace it.
  for (auto it = event.begin(); it != event.end(); ++it) line[it.key()] = std::move(it.value());
  if (!filePath_.empty() && !fileFailed_) {
    // Opened at the first delivery and in append mode, so lines from earlier runs stay in the
    // file.
    if (!file_.is_open()) file_.open(filePath_, std::ios::app | std::ios::binary);
    if (file_) {
      file_ << line.dump() << '\n';
      file_.flush();  // a killed app keeps what it reported
    }
    // Catches a failed open as well as a failed write. The flag is never reset, so there is one
    // warning and no retry.
    if (!file_) {
      fileFailed_ = true;
      Log::Warning("analytics: cannot write to \"" + filePath_ + "\"; events are kept in memory only");
    }
  }
  delivered_.push_back(std::move(line));
  ++deliveredCount_;
  // The 201st delivery drops the first line from memory, while deliveredCount_ goes on to 201.
  if (delivered_.size() > kKeptInMemory) delivered_.pop_front();
}

Json Analytics::Delivered() const {
  Json out = Json::array();
  for (const Json& e : delivered_) out.push_back(e);
  return out;
}

}  // namespace engine
