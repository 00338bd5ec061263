#pragma once
// Delayed calls of an operation by name and timed sequences (wait, then act, in steps). Both
// belong to a component: when it is destroyed they are dropped without running, so a scene
// reload cancels whatever the old scene had pending.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"

namespace engine {

/// A timed sequence: steps that wait a number of seconds of game time or run an action.
class Sequence {
 public:
  Sequence& Wait(double seconds);
  Sequence& Then(std::function<void()> action);

 private:
  friend class Scheduler;
  struct Step {
    double wait = 0;
    std::function<void()> action;
  };
  std::vector<Step> steps_;
};

class Scheduler {
 public:
  /// Calls `operation` by name on `owner` after `delay` seconds of game time.
  void Invoke(Component& owner, std::string operation, double delay);
  /// Starts a sequence owned by `owner`; its first wait counts from now.
  uint64_t Start(Component& owner, Sequence sequence);
  void Cancel(uint64_t sequenceId);
  /// Drops everything `owner` has pending.
  void CancelAll(const Component& owner);
  /// Runs what is due at game time `now`, earliest first (ties in the order they were scheduled).
  void Advance(double now);
  /// Forgets entries whose owner is gone (they would never run anyway).
  void Purge();
  size_t PendingCount() const { return entries_.size(); }

  void SetNow(double now) { now_ = now; }

 private:
  struct Entry {
    uint64_t id = 0;
    Ref<Component> owner;
    double due = 0;
    std::string operation;  // a delayed call by name, or
    Sequence sequence;      // a sequence resumed at `next`
    size_t next = 0;
  };
  bool RunEntry(Entry& e);  // true when the entry is finished
  std::vector<Entry> entries_;
  uint64_t nextId_ = 1;
  double now_ = 0;
};

}  // namespace engine
