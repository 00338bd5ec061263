/*
 * Keeps pending work in one flat list and runs it against a game clock that moves when Advance or
 * SetNow is given a new time. An entry is either one operation looked up by name or a sequence
 * with a position in its steps. RunEntry carries an entry as far as the clock allows, and whatever
 * is unfinished goes back into the list to be resumed by a later Advance.
 */
#include "platform/Scheduler.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/TypeInfo.h"

namespace engine {

Sequence& Sequence::Wait(double seconds) {
  steps_.push_back(Step{seconds, nullptr});
  return *this;
}

Sequence& Sequence::Then(std::function<void()> action) {
  steps_.push_back(Step{0, std::move(action)});
  return *this;
}

// Even with a zero delay nothing runs inside this call: the entry waits for the next Advance.
void Scheduler::Invoke(Component& owner, std::string operation, double delay) {
  Entry e;
  e.id = nextId_++;
  e.owner = &owner;
  e.due = now_ + delay;
  e.operation = std::move(operation);
  entries_.push_back(std::move(e));
}

uint64_t Scheduler::Start(Component& owner, Sequence sequence) {
  Entry e;
  e.id = nextId_++;
  e.owner = &owner;
  e.due = now_;
  e.sequence = std::move(sequence);
  const uint64_t id = e.id;
  // Leading zero-time actions run at once, as a coroutine's first part does.
  if (!RunEntry(e)) entries_.push_back(std::move(e));
  return id;
}

void Scheduler::Cancel(uint64_t sequenceId) {
  std::erase_if(entries_, [&](const Entry& e) { return e.id == sequenceId; });
}

void Scheduler::CancelAll(const Component& owner) {
  std::erase_if(entries_, [&](const Entry& e) { return e.owner.Id() == owner.Id(); });
}

bool Scheduler::RunEntry(Entry& e) {
  if (!e.owner) return true;
  // An entry without steps is a delayed call by name; the operation is looked up when it falls
  // due, not when it is scheduled.
  if (e.sequence.steps_.empty()) {
    if (e.due > now_) return false;
    if (const OpInfo* op = e.owner->Type().FindOp(e.operation)) {
      op->call(*e.owner);
    } else {
      Log::Warning("delayed call: " + e.owner->Type().name + " has no operation \"" + e.operation + "\"");
    }
    return true;
  }
  while (e.next < e.sequence.steps_.size()) {
    if (e.due > now_) return false;
    // Checked before each step, because the previous action may have destroyed the owner.
    if (!e.owner) return true;
    // The position moves on before the action runs, so a resumed sequence never repeats a step.
    Sequence::Step& step = e.sequence.steps_[e.next++];
    if (step.action) {
      step.action();
    } else {
      // Counts from the previous due time, not from the clock, so late frames do not add up: two
      // one-second waits started at 0 fall due at 1 and 2, even if the first is noticed at 1.3. A
      // wait with no step after it finishes the entry at once.
      e.due = e.due + step.wait;
    }
  }
  return true;
}

void Scheduler::Advance(double now) {
  now_ = now;
  // Run due entries earliest first; entries added while running wait for the next frame.
  std::vector<uint64_t> ids;
  {
    std::vector<const Entry*> due;
    for (const Entry& e : entries_)
      if (e.due <= now_) due.push_back(&e);
    std::stable_sort(due.begin(), due.end(), [](const Entry* a, const Entry* b) { return a->due < b->due; });
    for (const Entry* e : due) ids.push_back(e->id);
  }
  for (uint64_t id : ids) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
    if (it == entries_.end()) continue;  // cancelled by an earlier entry
    // Taken out of the list before it runs, since its action may schedule more work and reallocate
    // the storage.
    Entry taken = std::move(*it);
    entries_.erase(it);
    if (!RunEntry(taken)) entries_.push_back(std::move(taken));
  }
}

void Scheduler::Purge() {
  std::erase_if(entries_, [](const Entry& e) { return !e.owner; });
}

}  // namespace engine
