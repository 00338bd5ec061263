#pragma once
// The closest-target query that every sensor runs once per frame over one target registry:
// go through the list in order; an entry qualifies when its object still exists and its
// straight-line distance (all three axes, not squared) is at most `range`; the smallest distance
// wins and the earlier entry wins a tie. Health plays no part.
//
// Many sensors scan the same registry in one frame, and reading each entry's world position
// through its handle costs far more than the arithmetic. So the positions of a registry are
// gathered once into packed arrays (TargetScan) that every sensor reading that registry shares,
// and gathered again as soon as the list, the world position of a listed object (its own
// position, an ancestor's transform, its place in the hierarchy) or any object's life has changed.
// The packed scan gives the same answer as the entry-by-entry definition, bit for bit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace game {

using TargetList = std::vector<engine::Ref<engine::GameObject>>;

/// The query as defined, one entry at a time: the index of the winner, or -1.
int32_t ClosestTargetPlain(const TargetList& registry, engine::Vec3 from, float range);

/// The scan over packed positions. Entries that are not candidates hold NaN. `count` entries are
/// read, and the arrays must be readable up to `count` rounded up to a multiple of 8.
int32_t ClosestInPacked(const float* xs, const float* ys, const float* zs, size_t count, engine::Vec3 from,
                        float range);

/// Packed world positions of one registry, kept while nothing they depend on changes.
class TargetScan {
 public:
  /// The query over `registry`: the index of the winner, or -1.
  int32_t Closest(const TargetList& registry, engine::Vec3 from, float range);
  /// Forgets the gathered positions (the next query gathers them again).
  void Invalidate() { valid_ = false; }
  /// How many times positions were gathered (tests and benchmarks look at it).
  uint64_t Gathers() const { return gathers_; }

 private:
  bool Fresh(const TargetList& registry) const;
  void Gather(const TargetList& registry);

  std::vector<float> xs_, ys_, zs_;  // padded to a multiple of 8 with NaN
  std::vector<engine::ObjectId> ids_;
  uint64_t transformEpoch_ = 0;
  uint64_t destroyed_ = 0;
  uint64_t gathers_ = 0;
  bool valid_ = false;
};

/// What the sensors call: the winner's object, or nullptr. Uses the battle manager's shared scan
/// when `registry` is one of its two registries, the plain definition otherwise.
engine::GameObject* ClosestTarget(const TargetList& registry, engine::Vec3 from, float range);

}  // namespace game
