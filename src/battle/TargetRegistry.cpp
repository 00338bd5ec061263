#include "battle/TargetRegistry.h"

#include <algorithm>
#include <limits>

namespace game {

TargetRegistry& TargetRegistry::operator=(const TargetRegistry& other) {
  if (this != &other) {
    entries_ = other.entries_;
    Changed();
  }
  return *this;
}

TargetRegistry& TargetRegistry::operator=(TargetRegistry&& other) noexcept {
  if (this != &other) {
    entries_ = std::move(other.entries_);
    other.entries_.clear();
    other.Changed();
    Changed();
  }
  return *this;
}

void TargetRegistry::Add(Entry entry) {
  entries_.push_back(entry);
  Changed();
}

bool TargetRegistry::Contains(const engine::GameObject* object) const {
  if (!object) return false;
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& r) { return r.Id() == object->Id(); });
}

bool TargetRegistry::Remove(const engine::GameObject* object) {
  if (!object) return false;
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& r) { return r.Id() == object->Id(); });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  Changed();
  return true;
}

void TargetRegistry::RemoveDestroyed() {
  if (std::erase_if(entries_, [](const Entry& r) { return !r; }) > 0) Changed();
}

void TargetRegistry::Clear() {
  entries_.clear();
  Changed();
}

bool TargetRegistry::Fresh() const {
  return scan_.valid && scan_.version == version_ && scan_.transformEpoch == engine::GameObject::PositionEpoch() &&
         scan_.destroyed == engine::Object::DestroyedCount();
}

void TargetRegistry::Gather() const {
  const size_t n = entries_.size();
  const size_t padded = (n + kScanBlock - 1) / kScanBlock * kScanBlock;
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  scan_.xs.assign(padded, kNaN);
  scan_.ys.assign(padded, kNaN);
  scan_.zs.assign(padded, kNaN);
  for (size_t i = 0; i < n; ++i) {
    if (const engine::GameObject* g = entries_[i].Get()) {
      g->WatchPosition();
      const engine::Vec3 p = g->Position();
      scan_.xs[i] = p.x;
      scan_.ys[i] = p.y;
      scan_.zs[i] = p.z;
    }
  }
  scan_.version = version_;
  scan_.transformEpoch = engine::GameObject::PositionEpoch();
  scan_.destroyed = engine::Object::DestroyedCount();
  scan_.valid = true;
  ++scan_.gathers;
}

int32_t TargetRegistry::ClosestIndex(engine::Vec3 from, float range) const {
  if (!Fresh()) Gather();
  ++scan_.queries;
  scan_.entries += entries_.size();
  return ClosestInPacked(scan_.xs.data(), scan_.ys.data(), scan_.zs.data(), entries_.size(), from, range);
}

engine::GameObject* TargetRegistry::Closest(engine::Vec3 from, float range) const {
  const int32_t index = ClosestIndex(from, range);
  return index < 0 ? nullptr : entries_[static_cast<size_t>(index)].Get();
}

}  // namespace game
